// Metronome marks: their tempo arithmetic, and their records on both sides of the display-flag and hidden-flag
// versions.

#include "symbols/CTempoMarkChunk.h"

#include <gtest/gtest.h>

#include "support/CDizFixtureWriter.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

using test::CDizFixtureWriter;

TEST(CTempoMarkChunkTest, BeatsGiveQuarterTempiAndFractions) {
    const struct {
        std::int32_t value, dots, bpm;
        std::int32_t quarterTempo;
        std::int64_t numerator, denominator;
    } cases[] = {
        {4, 0, 120, 120, 1, 4},                 // quarter
        {4, 1, 80, 120, 3, 8},                  // dotted quarter = 80 is 120 quarters
        {4, 2, 60, 105, 7, 16},                 // double-dotted quarter
        {3, 2, 40, 140, 7, 8},                  // double-dotted half
        {5, 0, 120, 60, 1, 8},                  // eighth
        {0, 0, 90, 90, 1, 4},                   // code 0 is read as a quarter
        {1, 0, 30, 240, 2, 1},                  // code 1 lasts eight quarters
        {255, 200, 100, 0, 32767, 1073741824},  // far past any note: bounded, no undefined shifts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " dots " << c.dots);
        CTempoMarkChunk mark(1);
        mark.SetData({c.value, c.dots, c.bpm, true});
        EXPECT_EQ(mark.GetQuarterTempo(), c.quarterTempo);
        std::int64_t numerator = 0, denominator = 0;
        mark.GetBeatFraction(numerator, denominator);
        if (c.value != 255) {
            EXPECT_EQ(numerator, c.numerator);
            EXPECT_EQ(denominator, c.denominator);
        }
        EXPECT_GT(denominator, 0);
    }
}

TEST(CTempoMarkChunkTest, QuarterTempoSetsTheBeatsOfTheMark) {
    CTempoMarkChunk mark(1);
    mark.SetData({4, 1, 80, false});
    ASSERT_TRUE(mark.SetQuarterTempoWithUndo(nullptr, 150));
    EXPECT_EQ(mark.GetData(), (TTempoMarkData{4, 1, 100, false}));
    // A beat too short to have a length has no tempo to set.
    mark.SetData({40, 0, 80, true});
    EXPECT_FALSE(mark.SetQuarterTempoWithUndo(nullptr, 150));
}

// A "temk" record of the version: base body (hidden from 582), value, dots, bpm, second hidden, display (from 522).
std::vector<std::uint8_t> TempoMarkFixture(int version, std::uint32_t staffPosition, bool hidden, bool display) {
    CDizFixtureWriter file(version);
    file.BeginRecord("temk", 9).BE(4, 4).BE(0x1000, 4).BE(staffPosition, 4).BESince(582, hidden ? 1 : 0, 1);
    file.BE(3, 1).BE(1, 1).BE(66, 2).BE(hidden ? 1 : 0, 1).BESince(522, display ? 1 : 0, 1);
    return file.EndRecord().Result();
}

TEST(CTempoMarkChunkTest, RecordsRoundTripOnBothSidesOfTheirVersions) {
    const struct {
        int version;
        bool display;
        bool expectedDisplay;
    } cases[] = {
        {521, false, true},  // no display byte yet: the mark is shown
        {522, false, false}, {581, true, true}, {582, false, false}, {585, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto mark =
            test::ExpectStableRoundTrip<CTempoMarkChunk>(TempoMarkFixture(c.version, 0x8800C00, true, c.display), 9);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetData(), (TTempoMarkData{3, 1, 66, c.expectedDisplay}));
        // Before 582 only the second copy carries the flag, which the mark still reads.
        EXPECT_TRUE(mark->IsHidden());
        EXPECT_EQ(mark->GetPosition(), 0x1000);
    }
}

TEST(CTempoMarkChunkTest, StaffPositionsWithoutAStaffFlagMeanTheOwnStaff) {
    auto mark = test::LoadedRecord<CTempoMarkChunk>(TempoMarkFixture(585, 0x800C00, false, true), 9);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetPitch(), 0x8800C00u);
    auto below = test::LoadedRecord<CTempoMarkChunk>(TempoMarkFixture(585, 0x1800C00, false, true), 9);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetPitch(), 0x1800C00u);
}

}  // namespace
}  // namespace corv
