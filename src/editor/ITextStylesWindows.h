#pragma once
// The windows of the text style dialogs, as their logic (CTextStylesDlg, CTextStylesLibDialog) asks for them: the
// program shows them, tests answer them with a script. Each Run call shows a dialog modally over the logic it is
// given: the window shows the logic's rows and enable states and passes every press on to it; the logic itself
// finishes the run (OnOK or OnCancel) after the window answers.

#include <string>

#include "app/shell/CCheckedMessageBox.h"

namespace corv {

class CDataFolders;
class CTextStylesDlg;
class CTextStylesLibDialog;
struct tagETextStyle;

class ITextStylesWindows {
public:
    virtual ~ITextStylesWindows() = default;

    // "Text Styles" over the started dialog; true for OK, false for Cancel.
    virtual bool RunStylesDialog(CTextStylesDlg& dialog) = 0;
    // "Text Style Library" over the started dialog; true for OK, false for Cancel.
    virtual bool RunLibraryDialog(CTextStylesLibDialog& dialog) = 0;
    // The font dialog on the style's font and colour; on OK the style holds the chosen ones (every field the
    // dialog does not show stays as it was) and the answer is true.
    virtual bool ChooseFont(tagETextStyle& style) = 0;
    // The new style's name (the box starts empty); false for Cancel.
    virtual bool AskStyleName(std::string& name) = 0;
    // A message with an OK button under the program's title.
    virtual void ShowMessage(const std::string& text, EMessageIcon icon) = 0;
    // A question with Yes and No and a question icon; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // The folders the text style library is read from and written to.
    virtual const CDataFolders& LibraryFolders() const = 0;
};

}  // namespace corv
