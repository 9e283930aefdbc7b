// Automatic beaming by metre: the beat groups of each time signature, and which chords of one voice make
// one beam (quarters split a group, chords already beamed are passed over, single chords get none).

#include "model/BeamGrouping.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv::test {
namespace {

// Checks the two steps of automatic beaming: BeamGroupLength turns a time signature into a group
// length in ticks, and GroupChordsForBeams uses that length to divide a voice's chords into beams.
// Each chord is given as its onset, a code for its note value and whether it is already beamed. A
// beam comes back as a list of indices into the chords passed in, so the expected values below are
// positions, not ticks.
constexpr std::int32_t kEighth = 0x5400;
constexpr std::int32_t kQuarter = 0xA800;

using TGroups = std::vector<std::vector<std::size_t>>;

// `count` chords of one code, one after the other, each lasting `step` ticks.
std::vector<TBeamChord> Chords(int count, std::int32_t step, int code) {
    // Onsets start at 0, which puts the first chord on a group line; none is marked as beamed.
    std::vector<TBeamChord> chords;
    for (int i = 0; i < count; ++i)
        chords.push_back({i * step, code, false});
    return chords;
}

TEST(BeamGroupingTest, GroupLengthFollowsTheTable) {
    // Groups need not divide the bar evenly: 5/4 gives two quarters and 3/16 gives 0x5400, two
    // sixteenths. With a denominator of 0, a numerator of 2 counts as 2/2 and the other rows give
    // a quarter.
    const struct {
        std::int32_t numerator, denominator, ticks;
    } cases[] = {
        {4, 4, kQuarter},     {3, 4, kQuarter},     {2, 4, kQuarter},     {6, 4, 3 * kQuarter},
        {5, 4, 2 * kQuarter}, {2, 2, 2 * kQuarter}, {3, 2, 2 * kQuarter}, {6, 8, 3 * kEighth},
        {9, 8, 3 * kEighth},  {4, 8, 2 * kEighth},  {5, 8, 3 * kEighth},  {12, 8, 3 * kEighth},
        {3, 16, 0x5400},      {4, 0, kQuarter},     {2, 0, 2 * kQuarter}, {0, 0, kQuarter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        EXPECT_EQ(BeamGroupLength(c.numerator, c.denominator), c.ticks);
    }
    EXPECT_EQ(BeamGroupLengthWithoutSignature(), kQuarter);
}

TEST(BeamGroupingTest, EighthsAreBeamedByTheBeatGroupsOfTheMetre) {
    const struct {
        const char* name;
        std::int32_t numerator, denominator;
        int eighths;
        TGroups beams;
    } cases[] = {
        {"4/4", 4, 4, 8, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},  {"6/8", 6, 8, 6, {{0, 1, 2}, {3, 4, 5}}},
        {"3/4", 3, 4, 6, {{0, 1}, {2, 3}, {4, 5}}},          {"2/2", 2, 2, 8, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {"cut time", 2, 0, 8, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chords = Chords(c.eighths, kEighth, 5);
        // In 2/2 a group is four eighths long, 0x15000 ticks, so chords 0 to 3 share a beam and
        // chord 4, whose onset is exactly 0x15000, opens the next.
        EXPECT_EQ(GroupChordsForBeams(chords, BeamGroupLength(c.numerator, c.denominator)), c.beams);
    }
}

TEST(BeamGroupingTest, QuartersSplitRunsAndBeamedChordsArePassedOver) {
    // All rows use a group of four eighths. A quarter or longer note ends the run, while a chord
    // already beamed is skipped without ending it, hence {0, 2, 3}. Eighths at positions 3 and 4
    // are neighbours but lie in different groups.
    const struct {
        const char* name;
        std::vector<TBeamChord> chords;
        TGroups beams;
    } cases[] = {
        // 2/2: a half-note group holds eighth, quarter, eighth: two runs of one, no beam.
        {"quarter between two eighths", {{0, 5, false}, {kEighth, 4, false}, {3 * kEighth, 5, false}}, {}},
        {"eighth already beamed inside a group",
         {{0, 5, false}, {kEighth, 5, true}, {2 * kEighth, 5, false}, {3 * kEighth, 5, false}},
         {{0, 2, 3}}},
        {"single eighth", {{0, 5, false}}, {}},
        {"sixteenths and an eighth", {{0, 6, false}, {0x2A00, 6, false}, {kEighth, 5, false}}, {{0, 1, 2}}},
        {"eighths across the group line", {{3 * kEighth, 5, false}, {4 * kEighth, 5, false}}, {}},
        {"a long note closes the run", {{0, 5, false}, {kEighth, 5, false}, {2 * kEighth, 3, false}}, {{0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupChordsForBeams(c.chords, 2 * kQuarter), c.beams);
    }
}

TEST(BeamGroupingTest, AGroupLengthOfNothingMakesNoBeam) {
    // With a length of kQuarter the same four eighths would give two beams, so the empty result
    // comes from the length alone.
    EXPECT_TRUE(GroupChordsForBeams(Chords(4, kEighth, 5), 0).empty());
    EXPECT_TRUE(GroupChordsForBeams(Chords(4, kEighth, 5), -kQuarter).empty());
}

}  // namespace
}  // namespace corv::test
