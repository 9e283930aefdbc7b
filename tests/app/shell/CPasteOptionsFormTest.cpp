// The paste options dialog's state and handlers without a window: what it shows for the clipboard's options,
// and that every click writes into the clipboard at once.

#include <gtest/gtest.h>

#include "app/shell/CPasteOptionsForm.h"
#include "model/CScoreClipboard.h"

namespace corv {
namespace {

using Form = CPasteOptionsForm;

TEST(CPasteOptionsFormTest, AfterPasteReplaceItOpensOnReplaceWithThePositionsDisabled) {
    CScoreClipboard clipboard;
    clipboard.GetOptions().replace = 1;
    Form form(clipboard);
    form.OnInitDialog();
    EXPECT_TRUE(form.IsChecked(Form::kReplace));
    EXPECT_FALSE(form.IsChecked(Form::kMerge));
    EXPECT_FALSE(form.IsChecked(Form::kInsert));
    EXPECT_FALSE(form.IsEnabled(Form::kBeforeBarline));
    EXPECT_FALSE(form.IsEnabled(Form::kAfterBarline));
    EXPECT_TRUE(form.IsChecked(Form::kShowDialog));
}

TEST(CPasteOptionsFormTest, InsertEnablesThePositionsAndTheOtherModesDisableThemKeepingTheSide) {
    CScoreClipboard clipboard;
    Form form(clipboard);
    form.OnInitDialog();
    EXPECT_TRUE(form.IsChecked(Form::kMerge));
    form.Click(Form::kInsert);
    EXPECT_TRUE(form.IsEnabled(Form::kBeforeBarline));
    EXPECT_TRUE(form.IsEnabled(Form::kAfterBarline));
    form.Click(Form::kAfterBarline);
    EXPECT_EQ(clipboard.GetOptions().beforeBarline, 0);
    EXPECT_EQ(clipboard.GetOptions().insertNewBars, 1);
    for (const int mode : {Form::kMerge, Form::kReplace}) {
        form.Click(mode);
        EXPECT_FALSE(form.IsEnabled(Form::kBeforeBarline));
        EXPECT_FALSE(form.IsEnabled(Form::kAfterBarline));
        EXPECT_EQ(clipboard.GetOptions().beforeBarline, 0);
        EXPECT_EQ(clipboard.GetOptions().insertNewBars, 0);
        EXPECT_EQ(clipboard.GetOptions().replace, mode == Form::kReplace ? 1 : 0);
    }
    // A disabled position button takes no click.
    form.Click(Form::kBeforeBarline);
    EXPECT_EQ(clipboard.GetOptions().beforeBarline, 0);
}

TEST(CPasteOptionsFormTest, UncheckingTheShowBoxTurnsTheDialogOffAtOnce) {
    CScoreClipboard clipboard;
    Form form(clipboard);
    form.OnInitDialog();
    form.Click(Form::kShowDialog);
    // Cancel changes nothing the handlers wrote: the flag is off until Paste switches it on again.
    EXPECT_EQ(clipboard.GetShowPasteDialog(), 0);
    clipboard.SetShowPasteDialog(1);
    EXPECT_EQ(clipboard.GetShowPasteDialog(), 1);
}

TEST(CPasteOptionsFormTest, InsertAndReplaceBothSetOpensInInsertMode) {
    CScoreClipboard clipboard;
    clipboard.GetOptions().insertNewBars = 1;
    clipboard.GetOptions().replace = 1;
    clipboard.GetOptions().beforeBarline = 0;
    Form form(clipboard);
    form.OnInitDialog();
    EXPECT_TRUE(form.IsChecked(Form::kInsert));
    EXPECT_FALSE(form.IsChecked(Form::kReplace));
    EXPECT_TRUE(form.IsEnabled(Form::kBeforeBarline));
    EXPECT_TRUE(form.IsChecked(Form::kAfterBarline));
}

}  // namespace
}  // namespace corv
