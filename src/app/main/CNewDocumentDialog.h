#pragma once
// The New Document dialog's window: the controls of the new-score settings bound to the dialog's values and
// rules (app/shell/CNewEmfDlg.h), which decide what each control shows and what OK keeps. The same window adds a
// part to a score ("New Part Settings"), with only the system type and its values to choose.

#include <array>
#include <functional>

#include "app/ui/CDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace corv {

class CNewEmfDlg;
class CPageTemplateList;

class CNewDocumentDialog : public CDialog {
public:
    // `pageSetup` runs the document page setup on a copy of the page-template set and answers its result; without
    // one the button is disabled.
    using TPageSetupRunner = std::function<int(CPageTemplateList&)>;
    explicit CNewDocumentDialog(CNewEmfDlg& model, TPageSetupRunner pageSetup = {}, QWidget* parent = nullptr);

    void accept() override;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void OnSystemTypeChanged(int position);
    void OnTempo();
    void OnPageSetup();
    void UpdateEnabling();

    CNewEmfDlg& m_model;
    TPageSetupRunner m_pageSetup;
    bool m_filling = false;
    QCheckBox* m_useTitle;
    QLineEdit* m_title;
    QCheckBox* m_useComposer;
    QLineEdit* m_composer;
    QLineEdit* m_partName;
    QLabel* m_typeLabel;
    QComboBox* m_type;
    // Staves per system, number of systems, measures in system, staff, system and line spacing.
    std::array<QSpinBox*, 6> m_values{};
    QCheckBox* m_clefs;
    QPushButton* m_pageSetupButton;
    QPushButton* m_tempoButton;
};

}  // namespace corv
