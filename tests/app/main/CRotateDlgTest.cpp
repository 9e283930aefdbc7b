/*
 * Checks the rotate dialog's starting values and its data exchange: UpdateData(false) fills the
 * controls from the members, and UpdateData(true) reads them back or refuses.
 */
#include "app/main/CRotateDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

namespace corv {
namespace {

// Matches the whole label including its "&" and returns null if there is none, so the caller
// asserts the first lookup.
QRadioButton* Button(const QWidget& dialog, const char* text) {
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
        if (button->text() == QString::fromLatin1(text))
            return button;
    return nullptr;
}

TEST(CRotateDlgTest, OpensAt45DegreesExpandingAndTakesTheUsersChoice) {
    CRotateDlg dialog;
    ASSERT_TRUE(dialog.UpdateData(false));
    auto* angle = dialog.findChild<QLineEdit*>();
    ASSERT_TRUE(angle);
    EXPECT_EQ(angle->text(), QStringLiteral("45"));
    ASSERT_TRUE(Button(dialog, "E&xpand image"));
    EXPECT_TRUE(Button(dialog, "E&xpand image")->isChecked());
    EXPECT_FALSE(Button(dialog, "&Clip image")->isChecked());

    angle->setText(QStringLiteral("-12.5"));
    Button(dialog, "&Clip image")->setChecked(true);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_DOUBLE_EQ(dialog.m_angle, -12.5);
    EXPECT_EQ(dialog.m_mode, CRotateDlg::kModeClip);

    // Empty text, a word and a number too large for a double are each refused, and m_angle must
    // still hold the -12.5 accepted before.
    for (const char* text : {"", "ten", "1e999"}) {
        angle->setText(QString::fromLatin1(text));
        EXPECT_FALSE(dialog.UpdateData(true)) << text;
        EXPECT_DOUBLE_EQ(dialog.m_angle, -12.5) << "a refused angle changes nothing";
    }
}

}  // namespace
}  // namespace corv
