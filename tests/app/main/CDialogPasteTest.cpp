// The paste options dialog on the offscreen platform: clicks on its buttons, which are enabled, and that
// choices made before Cancel stay in the clipboard.

#include "app/main/CDialogPaste.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace corv {
namespace {

using Form = CPasteOptionsForm;

// The replace option is set before the dialog is built because the form's first state is checked
// against it: Replace is on, and both barline positions stay disabled until Insert is chosen.
TEST(CDialogPasteTest, RadioClicksEnableThePositionsAndCancelKeepsTheChoices) {
    CScoreClipboard clipboard;
    clipboard.GetOptions().replace = 1;
    CDialogPaste dialog(clipboard);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Paste options dialog"));
    ASSERT_NE(dialog.Control(Form::kReplace), nullptr);
    EXPECT_TRUE(dialog.Control(Form::kReplace)->isChecked());
    EXPECT_FALSE(dialog.Control(Form::kBeforeBarline)->isEnabled());
    EXPECT_FALSE(dialog.Control(Form::kAfterBarline)->isEnabled());

    dialog.Control(Form::kInsert)->click();
    EXPECT_TRUE(dialog.Control(Form::kInsert)->isChecked());
    EXPECT_FALSE(dialog.Control(Form::kReplace)->isChecked());
    EXPECT_TRUE(dialog.Control(Form::kBeforeBarline)->isEnabled());
    dialog.Control(Form::kAfterBarline)->click();
    EXPECT_TRUE(dialog.Control(Form::kAfterBarline)->isChecked());
    EXPECT_FALSE(dialog.Control(Form::kBeforeBarline)->isChecked());
    dialog.Control(Form::kShowDialog)->click();
    EXPECT_FALSE(dialog.Control(Form::kShowDialog)->isChecked());

    // DoModal blocks in its own event loop, so the click on button 2 is queued beforehand and runs
    // once that loop turns. With the dialog as context, Qt drops the call if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.Control(2)->click(); });
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(clipboard.GetOptions().insertNewBars, 1);
    EXPECT_EQ(clipboard.GetOptions().replace, 0);
    EXPECT_EQ(clipboard.GetOptions().beforeBarline, 0);
    EXPECT_EQ(clipboard.GetShowPasteDialog(), 0);
}

TEST(CDialogPasteTest, OkAnswersTheAsker) {
    CScoreClipboard clipboard;
    CPasteOptionsAsker asker;
    // Run takes only the clipboard, so the test has no pointer to the dialog and searches the
    // top-level widgets for a visible one from inside the modal loop. Clicking button 1 makes Run
    // answer true.
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = dynamic_cast<CDialogPaste*>(widget); dialog && dialog->isVisible())
                dialog->Control(1)->click();
        }
    });
    EXPECT_TRUE(asker.Run(clipboard));
}

}  // namespace
}  // namespace corv
