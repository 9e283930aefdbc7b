// The file settings without windows: what they show of a part and the ticks-per-quarter text they take.

#include "app/shell/MidiFileSettingsValues.h"

#include <gtest/gtest.h>

#include "midi/MidiTestModel.h"

namespace corv {
namespace {

// The cases share one values object, so each row starts from the division the row before left:
// refused texts keep the 480 of the first row, and the last one is cut to 32767.
TEST(MidiFileSettingsValuesTest, TheyShowTheFirstBarAndTakeADivisionOfDigitsOnly) {
    test::CMidiTestModel model(3, 1);
    TMidiFileValues values = TMidiFileValues::FromPart(model.Part());
    EXPECT_EQ(values.system.Numerator(), 4);
    EXPECT_EQ(values.system.Denominator(), 4);
    EXPECT_EQ(values.system.keyIndex, 7);
    EXPECT_EQ(values.division, 120);
    const struct {
        const char* text;
        bool taken;
        std::int32_t division;
    } cases[] = {{"480", true, 480},  {"0", false, 480},   {"", false, 480},
                 {"12x", false, 480}, {"-96", false, 480}, {"99999999", true, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(values.LeaveDivision(c.text), c.taken);
        EXPECT_EQ(values.division, c.division);
    }
    // By now the values hold 32767 while the model still has 120, so the check after this call
    // would notice a division written despite the refusal.
    EXPECT_FALSE(ApplyMidiFileSettings(model.Part(), values, nullptr)) << "no change without an edit recorder";
    EXPECT_EQ(model.Midi().GetDivision(), 120);
}

}  // namespace
}  // namespace corv
