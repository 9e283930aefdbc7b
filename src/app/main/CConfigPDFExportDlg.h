#pragma once
// "PDF driver configuration...": shown by a score's Save as PDF while no PDF driver is chosen. Each "Use" button
// chooses its driver (the caller finds whether it is installed and, when not, runs the driver's install command);
// the last button opens the program preferences on the page of the PDF settings. Every button ends the dialog
// with OK; the close box ends it with Cancel and changes nothing.

#include "app/main/SmallEditingDialogs.h"

#include <functional>

class QPushButton;

namespace corv {

class CConfigPDFExportDlg : public CScoreDialog {
public:
    // `useDriver` gets the driver's preference value (1 CutePDF Writer, 2 PDF995, 3 PDFCreator).
    CConfigPDFExportDlg(std::function<void(int)> useDriver, std::function<void()> openPreferences,
                        QWidget* parent = nullptr);

    // The "Use" button of a driver (1 to 3), and "Open preferences for more options...".
    QPushButton* UseButton(int driver) const { return m_use[driver - 1]; }
    QPushButton* PreferencesButton() const { return m_preferences; }

protected:
    void DoDataExchange(CDataExchange&) override {}

private:
    std::function<void(int)> m_useDriver;
    std::function<void()> m_openPreferences;
    QPushButton* m_use[3];
    QPushButton* m_preferences;
};

}  // namespace corv
