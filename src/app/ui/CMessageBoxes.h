#pragma once
// Message boxes on the UI thread: by string-table id or by text, the OK / Cancel box that worker threads ask for,
// and the window of the checked message box. Each goes to the dialog script instead when one is set. The
// application owns one.

#include <string>

#include "app/shell/CCheckedMessageBox.h"
#include "progress/CUiRequestQueue.h"

class QWidget;

namespace corv {

class IDialogScript;

// Button sets of a plain message box.
enum class EMessageButtons { Ok = 0, OkCancel = 1, YesNoCancel = 3, YesNo = 4 };

class CMessageBoxes : public IUiMessageBoxes, public ICheckedMessageBoxView {
public:
    void SetScript(IDialogScript* script) { m_script = script; }
    IDialogScript* Script() const { return m_script; }
    void SetParent(QWidget* parent) { m_parent = parent; }

    // Answers the standard result of the button pressed (1 OK, 2 Cancel, 6 Yes, 7 No).
    int Show(const std::string& text, const std::string& caption, EMessageIcon icon,
             EMessageButtons buttons = EMessageButtons::Ok);
    // Text from the string table, the program's title as caption.
    int ShowId(int textId, EMessageIcon icon, EMessageButtons buttons = EMessageButtons::Ok);

    int OkCancelBox(const std::string& text, const std::string& caption) override;
    int Exec(const CCheckedMessageBox& box, int& check) override;

private:
    IDialogScript* m_script = nullptr;
    QWidget* m_parent = nullptr;
};

}  // namespace corv
