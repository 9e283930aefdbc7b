/*
 * Checks the arithmetic that ties a system's time signature to ticks: bar and beat lengths, start
 * ticks, score time, and the split of a duration into bars, beats and ticks. A model is built with
 * a number of systems, signatures are set on some of them, and the results are read back through
 * the same or later systems. The figures rest on a division of 120 ticks per quarter unless a test
 * changes it, so a 4/4 bar is 480 ticks.
 */
#include "midi/CMidiSystem.h"

#include <gtest/gtest.h>

#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestModel;

TEST(CMidiSystemTest, ANewSystemIsOneBarOfFourFour) {
    CMidiTestModel model(1);
    const CMidiSystem& system = model.System(0);
    EXPECT_EQ(system.GetTimeSignature(), (TMidiTimeSignature{4, 4, 120, 8}));
    EXPECT_EQ(system.GetMeasureCount(), 1);
    EXPECT_EQ(system.GetStartTick(), 0);
    EXPECT_EQ(system.GetTicksPerMeasure(), 480);
    EXPECT_EQ(system.GetTicksPerBeat(), 120);
    std::int32_t remainder = 0;
    // 250 ticks hold two whole beats of 120, and the 10 left over come back through the reference
    // argument.
    EXPECT_EQ(system.TicksToBeats(250, remainder), 2);
    EXPECT_EQ(remainder, 10);
}

TEST(CMidiSystemTest, SignaturesAndBarCountsTheGridCannotHoldAreRefused) {
    CMidiTestModel model(2);
    CMidiSystem& system = model.System(0);
    const TMidiTimeSignature refused[] = {
        {0, 4, 24, 8}, {4, 0, 24, 8}, {-3, 4, 24, 8}, {4, 256, 24, 8}, {4, -4, 24, 8}};
    for (const TMidiTimeSignature& signature : refused) {
        // Each attempt starts from 4/4, so a bar length still at 480 shows that a refusal left the
        // old signature in place.
        EXPECT_FALSE(system.SetTimeSignature(signature)) << signature.numerator << "/" << signature.denominator;
        EXPECT_EQ(system.GetTicksPerMeasure(), 480);
    }
    // At division 1 an eighth is shorter than a tick.
    ASSERT_TRUE(model.Midi().SetDivision(1));
    // A whole note is 4 ticks here, so an eighth would be half a tick, while the quarter of the
    // next signature is exactly 1.
    EXPECT_FALSE(system.SetTimeSignature({3, 8, 24, 8}));
    EXPECT_TRUE(system.SetTimeSignature({3, 4, 24, 8}));
    EXPECT_EQ(system.GetTicksPerMeasure(), 3);
    ASSERT_TRUE(model.Midi().SetDivision(120));
    system.SetMeasureCount(0);
    EXPECT_EQ(system.GetMeasureCount(), 1);
    system.SetMeasureCount(-3);
    EXPECT_EQ(system.GetMeasureCount(), 1);
}

TEST(CMidiSystemTest, ASignatureRunsUntilASystemWithItsOwn) {
    CMidiTestModel model(4);
    // Set before system 0 on purpose: the later 3/4 must spread to system 1 and stop here. The
    // starts then add up as 360, 720 and 720 + 240 = 960.
    ASSERT_TRUE(model.System(2).SetTimeSignature({2, 4, 24, 8}));
    ASSERT_TRUE(model.System(0).SetTimeSignature({3, 4, 24, 8}));
    EXPECT_EQ(model.System(1).GetNumerator(), 3);
    EXPECT_EQ(model.System(2).GetNumerator(), 2);
    EXPECT_EQ(model.System(3).GetNumerator(), 2);
    EXPECT_EQ(model.System(1).GetStartTick(), 360);
    EXPECT_EQ(model.System(2).GetStartTick(), 720);
    EXPECT_EQ(model.System(3).GetStartTick(), 960);
    // The change shows as an event at the start of each system where it happens, and only there.
    EXPECT_NE(model.System(0).GetTimeSignatureEvent(), nullptr);
    EXPECT_EQ(model.System(1).GetTimeSignatureEvent(), nullptr);
    EXPECT_NE(model.System(2).GetTimeSignatureEvent(), nullptr);
}

TEST(CMidiSystemTest, ScoreTimeConvertsInSixtyFourBits) {
    CMidiTestModel model(1);
    const CMidiSystem& system = model.System(0);
    const std::int64_t whole = CMidiSystem::kScoreUnitsPerWhole;
    EXPECT_EQ(system.ScoreTimeToTicks(whole), 480);
    // Three eighths of a whole note: 480 * 3 / 8 = 180 ticks.
    EXPECT_EQ(system.ScoreTimeToTicks(whole / 8 * 3), 180);
    EXPECT_EQ(system.TicksToScoreTime(480), whole);
    // A long bar at a fine division: 32 bits would wrap in the multiplication.
    ASSERT_TRUE(model.Midi().SetDivision(960));
    EXPECT_EQ(system.ScoreTimeToTicks(whole * 64), 64 * 3840);
}

TEST(CMidiSystemTest, DurationsSplitIntoBarsBeatsAndTicksAndBack) {
    CMidiTestModel model(5);
    // 4/4, 4/4, 3/4, 3/4, then 4/4 again.
    ASSERT_TRUE(model.System(2).SetTimeSignature({3, 4, 24, 8}));
    ASSERT_TRUE(model.System(4).SetTimeSignature({4, 4, 24, 8}));
    struct TCase {
        int system;
        std::int32_t duration;
        std::int32_t bars, beats, ticks;
    };
    // From system 0, 1210 ticks use up two 4/4 bars (960) and leave 250, which is two beats and 10
    // ticks. The last row runs past the final system, whose 4/4 goes on being used for all six
    // bars.
    const TCase cases[] = {
        {0, 0, 0, 0, 0},    {0, 130, 0, 1, 10},        {0, 480, 1, 0, 0},  {0, 960, 2, 0, 0},
        {0, 1200, 2, 2, 0}, {0, 1210, 2, 2, 10},       {0, 1320, 3, 0, 0}, {0, 960 + 720 + 5, 4, 0, 5},
        {2, 400, 1, 0, 40}, {4, 480 * 6 + 7, 6, 0, 7},
    };
    for (const TCase& c : cases) {
        // No row expects -1, so an output that is not written fails the comparison.
        std::int32_t bars = -1;
        std::int32_t beats = -1;
        std::int32_t ticks = -1;
        const CMidiSystem& system = model.System(c.system);
        system.SplitDuration(0, c.duration, bars, beats, ticks);
        EXPECT_EQ(bars, c.bars) << c.system << " " << c.duration;
        EXPECT_EQ(beats, c.beats) << c.system << " " << c.duration;
        EXPECT_EQ(ticks, c.ticks) << c.system << " " << c.duration;
        EXPECT_EQ(system.PositionToDuration(0, bars, beats, ticks), c.duration) << c.system << " " << c.duration;
    }
}

}  // namespace
}  // namespace corv
