#pragma once
// The paste options dialog: how a paste at a barline treats the bars already there (merge, insert before or
// after the barline, replace) and whether it is shown before each paste. Its state and handlers are the
// window-free CPasteOptionsForm, which writes every choice into the score clipboard at once; the clipboard
// pastes only when the dialog ends with OK. Built on the stack for one paste by CPasteOptionsAsker.

#include <map>

#include "app/shell/CPasteOptionsForm.h"
#include "app/ui/CDialog.h"
#include "model/CScoreClipboard.h"

class QAbstractButton;

namespace corv {

class CDialogPaste : public CDialog {
public:
    explicit CDialogPaste(CScoreClipboard& clipboard, QWidget* parent = nullptr);

    // The control of that id (CPasteOptionsForm's ids, 1 OK, 2 Cancel), or null.
    QAbstractButton* Control(int id) const;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    // The buttons' handlers: OK and Cancel end the dialog, the others pass the click to the form.
    void OnClicked(int id);
    void OnBarModeClicked(int id);
    void OnPositionClicked(int id);
    void OnShowDialogClicked();
    // The controls show the form's checks and enabled states.
    void ShowForm();

    CPasteOptionsForm m_form;
    std::map<int, QAbstractButton*> m_controls;
};

// What the application hands the clipboard: each question runs one modal dialog without a parent window.
class CPasteOptionsAsker : public IPasteOptionsDialog {
public:
    bool Run(CScoreClipboard& clipboard) override;
};

}  // namespace corv
