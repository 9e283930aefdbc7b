#include "app/main/CTempoDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

namespace corv {
namespace {

TEST(CTempoDlgTest, ShowsTheTempoAndOkTakesWhatTheUserSet) {
    int beatUnit = 3;
    bool dotted = true;
    int rate = 66;
    CTempoDlg dialog(beatUnit, dotted, rate);
    ASSERT_TRUE(dialog.UpdateData(false));
    auto* unit = dialog.findChild<QComboBox*>();
    auto* dot = dialog.findChild<QCheckBox*>();
    auto* spin = dialog.findChild<QSpinBox*>();
    ASSERT_TRUE(unit && dot && spin);
    EXPECT_EQ(unit->currentText(), QStringLiteral("Half"));
    EXPECT_TRUE(dot->isChecked());
    EXPECT_EQ(spin->value(), 66);

    unit->setCurrentIndex(unit->findText(QStringLiteral("Eighth")));
    dot->setChecked(false);
    spin->setValue(144);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(beatUnit, 5);
    EXPECT_FALSE(dotted);
    EXPECT_EQ(rate, 144);
}

TEST(CTempoDlgTest, ARateOutsideTheRangeIsRefusedAndChangesNothing) {
    int beatUnit = 9;  // no unit of the list: shown as a quarter
    bool dotted = false;
    int rate = 120;
    CTempoDlg dialog(beatUnit, dotted, rate);
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.findChild<QComboBox*>()->currentText(), QStringLiteral("Quarter"));
    dialog.findChild<QCheckBox*>()->setChecked(true);
    dialog.findChild<QSpinBox*>()->setValue(CTempoDlg::kMaxBeatsPerMinute + 1);
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(beatUnit, 9);
    EXPECT_FALSE(dotted);
    EXPECT_EQ(rate, 120);
}

}  // namespace
}  // namespace corv
