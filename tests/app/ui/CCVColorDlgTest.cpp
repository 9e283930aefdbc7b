#include "app/ui/CCVColorDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace corv {
namespace {

class CCVColorDlgTest : public testing::Test {
protected:
    void SetUp() override { CCVColorDlg::ResetCustomColours(); }
    void TearDown() override { CCVColorDlg::ResetCustomColours(); }
};

TEST_F(CCVColorDlgTest, TheSharedTableStartsPaleAndRemembersEachColourOnce) {
    const CCVColorDlg::TCustomColours first = CCVColorDlg::CustomColours();
    EXPECT_EQ(first[0], 0xF0FFFFu);
    EXPECT_EQ(first[6], 0xF0F0F0u);
    EXPECT_EQ(first[7], CCVColorDlg::kEmptyEntry);
    EXPECT_EQ(first[15], CCVColorDlg::kEmptyEntry);

    CCVColorDlg::RememberCustomColour(0xFFF0F0);  // already there
    EXPECT_EQ(CCVColorDlg::CustomColours(), first);
    CCVColorDlg::RememberCustomColour(0x0000FF);  // the first empty entry
    EXPECT_EQ(CCVColorDlg::CustomColours()[7], 0x0000FFu);
    for (std::uint32_t colour = 1; colour <= 8; ++colour)
        CCVColorDlg::RememberCustomColour(colour);
    EXPECT_EQ(CCVColorDlg::CustomColours()[15], 8u);
    CCVColorDlg::RememberCustomColour(0x123456);  // full: over the first entry
    EXPECT_EQ(CCVColorDlg::CustomColours()[0], 0x123456u);
    EXPECT_EQ(CCVColorDlg::CustomColours()[1], 0xFFF0F0u);
}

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
    EXPECT_EQ(colour, 0x563412u);
    EXPECT_EQ(CCVColorDlg::CustomColours()[7], 0x563412u);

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
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(CCVColorDlg::CustomColours()[8], 0x030201u);
    EXPECT_EQ(CCVColorDlg::CustomColours()[9], CCVColorDlg::kEmptyEntry);
}

}  // namespace
}  // namespace corv
