/*
 * Drives the real colour dialog from a timer, since the call that opens it returns only after it
 * closes. The timer is set first and fires inside the dialog's own event loop, where it finds the
 * active window, acts as the user and closes it. The custom colours are shared by all dialogs of
 * the process.
 */
#include "app/ui/CCVColorDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace corv {
namespace {

class CCVColorDlgTest : public testing::Test {
protected:
    // The colours outlive each dialog, so they are reset on both sides of a test; the expected
    // entry 7 depends on that.
    void SetUp() override { CCVColorDlg::ResetCustomColours(); }
    void TearDown() override { CCVColorDlg::ResetCustomColours(); }
};

TEST_F(CCVColorDlgTest, OkGivesTheChosenColourAndRemembersItCancelKeepsTheColour) {
    std::uint32_t colour = 0x00FF0000;  // blue, as 0x00BBGGRR
    QTimer::singleShot(0, [] {
        auto* window = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->currentColor(), QColor(0, 0, 255));
        window->setCurrentColor(QColor(0x12, 0x34, 0x56));
        window->accept();
    });
    ASSERT_TRUE(CCVColorDlg::Choose(colour, nullptr));
    // Red is the lowest byte, so red 0x12, green 0x34 and blue 0x56 read 0x563412.
    EXPECT_EQ(colour, 0x563412u);
    EXPECT_EQ(CCVColorDlg::CustomColours().Colours()[7], 0x563412u);

    // The next dialog offers the remembered colour among Qt's custom colours; Cancel leaves the colour.
    QTimer::singleShot(0, [] {
        EXPECT_EQ(QColorDialog::customColor(7), QColor(0x12, 0x34, 0x56));
        auto* window = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->setCurrentColor(Qt::green);
        window->reject();
    });
    EXPECT_FALSE(CCVColorDlg::Choose(colour, nullptr));
    EXPECT_EQ(colour, 0x563412u);
}

TEST_F(CCVColorDlgTest, ACustomColourDefinedInTheDialogStaysForTheNextOne) {
    CCVColorDlg dialog(0x000000);
    QTimer::singleShot(0, [] {
        QColorDialog::setCustomColor(8, QColor(1, 2, 3));  // as the dialog's "Add to Custom Colors" does
        QApplication::activeModalWidget()->close();
    });
    // Closing the window without OK returns 2, yet the colour defined meanwhile is still taken
    // over.
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(CCVColorDlg::CustomColours().Colours()[8], 0x030201u);
    EXPECT_EQ(CCVColorDlg::CustomColours().Colours()[9], CCustomColours::kEmpty);
}

}  // namespace
}  // namespace corv
