#pragma once
// The paste options dialog without its window: the state of its two radio groups (bar mode: merge, insert,
// replace; where inserted bars go: before or after the barline) and of its check box, and the handlers that
// write every choice into the score clipboard at once, so a choice stays in force even when the dialog is
// cancelled. The dialog (CDialogPaste) shows this state and passes its clicks here.

#include <map>

namespace corv {

class CScoreClipboard;

class CPasteOptionsForm {
public:
    // Control ids, in tab order after OK (1) and Cancel (2).
    static constexpr int kBeforeBarline = 2042;
    static constexpr int kAfterBarline = 2043;
    static constexpr int kMerge = 2045;
    static constexpr int kInsert = 2044;
    static constexpr int kReplace = 2099;
    static constexpr int kShowDialog = 2041;

    explicit CPasteOptionsForm(CScoreClipboard& clipboard) : m_clipboard(clipboard) {}

    // The controls as the clipboard's options set them.
    void OnInitDialog();
    // A click on a control: a radio button becomes the checked one of its group, the check box toggles; then
    // the control's handler runs. Disabled controls ignore clicks.
    void Click(int control);
    void OnBarModeClicked();
    void OnPositionClicked();
    void OnShowDialogClicked();

    bool IsChecked(int control) const;
    bool IsEnabled(int control) const;

private:
    void SetChecked(int control, bool checked) { m_checked[control] = checked; }
    void EnablePosition(bool enabled);

    CScoreClipboard& m_clipboard;
    std::map<int, bool> m_checked;
    std::map<int, bool> m_enabled;
};

}  // namespace corv
