/*
 * Checks that 0 or 65 divisions make the saving UpdateData(true) fail and leave the caller's
 * values untouched, while 5 is accepted and written straight into the fourth value of the struct
 * the dialog was built on.
 */
#include "app/main/PaletteCustomDialogs.h"

#include <gtest/gtest.h>

#include <QSpinBox>

namespace corv {
namespace {

TEST(PaletteCustomDialogsTest, RhythmicGroupOutsideItsRangeIsRefusedAndKeepsTheValues) {
    TCustomToolValues values = {2, 4, 4, 3, 1};
    CPalCustomRhytmicGroupDlg dialog(values);
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.Divisions()->value(), 3);
    for (int divisions : {0, 65}) {
        SCOPED_TRACE(divisions);
        dialog.Divisions()->setValue(divisions);
        EXPECT_FALSE(dialog.UpdateData(true));
        EXPECT_EQ(values, (TCustomToolValues{2, 4, 4, 3, 1}));
    }
    dialog.Divisions()->setValue(5);
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(values, (TCustomToolValues{2, 4, 4, 5, 1}));
}

}  // namespace
}  // namespace corv
