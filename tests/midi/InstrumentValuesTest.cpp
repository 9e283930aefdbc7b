/*
 * Checks which source wins when an instrument's program, transposition and percussion flag are
 * resolved: the instrument's own value, then the template row its staff names, then a plain
 * default. One staff is pointed first at a filled row and later past the table.
 */
#include "midi/InstrumentValues.h"

#include <gtest/gtest.h>

#include "doctables/CMidiInstrument.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

TEST(InstrumentValuesTest, StaffInstrumentsTakeTheTemplatesValuesUnlessTheyHaveTheirOwn) {
    CScore score;
    score.AddPart(test::MakeGridPart(1, 1));
    CStaff& staff = *static_cast<CPart*>(score.GetPart(0))->GetSystemManager()->GetStaff(0);
    CInstrumentTemplateTable& templates = score.GetInstrumentTemplates();
    const int row = templates.AddTemplate();
    // The row indexes GetAt below, so a negative result has to end the test here.
    ASSERT_GE(row, 0);
    templates.GetAt(row).program = 40;
    templates.GetAt(row).transposition = -12;
    templates.GetAt(row).percussion = 1;
    staff.SetTemplate(row);

    CMidiInstrument instrument;
    EXPECT_EQ(GetEffectiveProgram(instrument, &staff), 40);
    EXPECT_EQ(GetEffectiveTransposition(instrument, &staff), -12);
    EXPECT_TRUE(IsEffectivePercussion(instrument, &staff));
    // Own values 3 and 2 now win over the row's 40 and -12, though the staff still names that row.
    instrument.SetProgram(3);
    instrument.SetTransposition(2);
    EXPECT_EQ(GetEffectiveProgram(instrument, &staff), 3);
    EXPECT_EQ(GetEffectiveTransposition(instrument, &staff), 2);
    instrument.SetCurrentProgram(9);
    EXPECT_EQ(GetEffectiveCurrentProgram(instrument, &staff), 9);

    // A staff whose template has no row falls back as a staff-less instrument's program does.
    CMidiInstrument plain;
    // Five past the row count names no row however many the table holds.
    staff.SetTemplate(templates.GetCount() + 5);
    EXPECT_EQ(GetEffectiveProgram(plain, &staff), 0);
    EXPECT_EQ(GetEffectiveTransposition(plain, &staff), 0);
    EXPECT_FALSE(IsEffectivePercussion(plain, &staff));
    // Without a staff the instrument's own flag counts.
    plain.SetPercussion(true);
    EXPECT_TRUE(IsEffectivePercussion(plain, nullptr));
    EXPECT_EQ(GetEffectiveProgram(plain, nullptr), 0);
}

}  // namespace
}  // namespace corv
