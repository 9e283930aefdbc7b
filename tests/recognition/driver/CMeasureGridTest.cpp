// CMeasureGrid: lining up the barline lists of a system and cutting it into bars, on hand-made tables.

#include "recognition/driver/CMeasureGrid.h"

#include "recognition/driver/TSystemTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

// Pixels per unit. The tests start from a tolerance of 5 * 4 = 20 pixels, and the last one expects
// a barline one unit wide from a default TPageScale, so both have to agree on 4.
constexpr int kUnit = 4;

// A table of `staves` joined staves over x 100 .. 2000, 80 pixels tall each.
TSystemTable System(int staves) {
    TSystemTable table;
    table.count = staves;
    for (int i = 0; i < staves; ++i) {
        // Stave i has its lines at 200 * i + 100 + 20 * k, so stave 1 runs from y 300 to 380 and
        // 120 pixels stay free between neighbours.
        TStaveEntry& e = table.entries[i];
        e.leftX = 100;
        e.rightX = 2000;
        e.spacing = 20;
        e.sampleCount = 2;
        // Both samples get the same line positions, which makes the stave level from its left end
        // to its right end.
        for (TStaveSample* s : {&e.samples[0], &e.samples[1]}) {
            s->lineCount = 5;
            for (int k = 0; k < 5; ++k)
                s->y[k] = 200 * i + 100 + 20 * k;
        }
        e.samples[0].x = 100;
        e.samples[1].x = 2000;
        // The outer staves are joined on one side only: of three staves the first has just the
        // flag below, the middle one both, the last just the flag above. A single stave gets 0 and
        // is a system of its own.
        e.systemFlags = (i > 0 ? kSystemJoinedAbove : 0) | (i + 1 < staves ? kSystemJoinedBelow : 0);
    }
    return table;
}

// Entries count from 1, so slot 0 is left untouched and the next free index is one past the last
// barline: {500, 900} fills entries 1 and 2 and sets it to 3. All entries get the same kind; a
// test that mixes kinds overwrites them afterwards.
void SetBarlines(TBarlineBlock& block, const std::vector<int>& lefts, int width = 4, int kind = kBarlineThin) {
    for (std::size_t k = 0; k < lefts.size(); ++k)
        block[static_cast<int>(k) + 1] = {static_cast<std::int16_t>(lefts[k]), 0,
                                          static_cast<std::int16_t>(lefts[k] + width), 0,
                                          static_cast<std::uint16_t>(kind)};
    block.SetNextFree(static_cast<int>(lefts.size()) + 1);
}

// Reads the same 1-based range back. Only the left x is returned, so comparisons made with it do
// not cover widths or kinds.
std::vector<int> Lefts(const TBarlineBlock& block) {
    std::vector<int> lefts;
    for (int k = 1; k < block.NextFree(); ++k)
        lefts.push_back(block[k].left);
    return lefts;
}

TEST(CMeasureGridTest, AlignBarlinesMakesTheStavesOfASystemAgree) {
    const struct {
        const char* name;
        std::vector<std::vector<int>> found;     // per stave
        std::vector<std::vector<int>> expected;  // per stave after alignment
    } cases[] = {
        {"a barline on one stave of four is removed", {{500, 900}, {500}, {500}, {500}}, {{500}, {500}, {500}, {500}}},
        {"a barline missing at the end of one stave is inserted at the smallest x, a unit wide",
         {{500, 900}, {500, 902}, {500, 901}, {500}},
         {{500, 900}, {500, 902}, {500, 901}, {500, 900}}},
        {"a barline missing inside one stave: nothing inserted there, the stave's next one holds the place",
         {{500, 900, 1300}, {500, 1300}, {500, 900, 1300}, {500, 900, 1300}},
         {{500, 900, 1300}, {500, 1300, 1300}, {500, 900, 1300}, {500, 900, 1300}}},
        {"a stave with one barline fewer at the end gets it from the others",
         {{300, 600, 900, 1200}, {300, 600, 900, 1200, 1500}, {300, 600, 900, 1200, 1500}},
         {{300, 600, 900, 1200, 1500}, {300, 600, 900, 1200, 1500}, {300, 600, 900, 1200, 1500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.found.size());
        const TSystemTable table = System(n);
        TBarlineTable barlines;
        for (int i = 0; i < n; ++i)
            SetBarlines(barlines[i], c.found[i]);
        // AlignBarlines may raise the tolerance it is handed, so each case starts again from 20.
        // With four staves the rule gives 4 * (1 + 2) = 12, so 20 stands, and 900, 901 and 902
        // count as one barline.
        int tolerance = 5 * kUnit;
        CMeasureGrid::AlignBarlines(table, barlines, 0, n, kUnit, tolerance);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Lefts(barlines[i]), c.expected[i]) << "stave " << i;
    }
}

// T = max(T, u * (n / 4 + n / 2)): nine units for twelve staves.
TEST(CMeasureGridTest, ToleranceGrowsWithTheSystemAndNeverShrinks) {
    // The integer divisions give 12 / 4 + 12 / 2 = 9 units, 36 pixels, which replaces the starting
    // 20.
    TSystemTable table = System(12);
    TBarlineTable barlines;
    int tolerance = 5 * kUnit;
    CMeasureGrid::AlignBarlines(table, barlines, 0, 12, kUnit, tolerance);
    EXPECT_EQ(tolerance, 9 * kUnit);
    // Two staves alone would give 4 * (0 + 1) = 4 pixels; the 36 from the larger system must
    // survive.
    CMeasureGrid::AlignBarlines(table, barlines, 0, 2, kUnit, tolerance);
    EXPECT_EQ(tolerance, 9 * kUnit);
}

// The strokes of a group stand 10 to 12 pixels apart and the bars around it are at least 400 wide,
// so each group must end up as one boundary with one code.
TEST(CMeasureGridTest, BoundaryCodesOfBarlineGroups) {
    const struct {
        const char* name;
        std::vector<int> lefts;
        std::vector<int> kinds;
        int code;
        int type;
    } cases[] = {
        {"single thin", {900}, {kBarlineThin}, kBarCodeSingle, 1},
        {"thin then thick", {900, 912}, {kBarlineThin, kBarlineThick}, kBarCodeFinal, 3},
        {"thin with dots then thick: end repeat",
         {900, 912},
         {kBarlineThin | kBarlineRepeatDots, kBarlineThick},
         kBarCodeRepeatEnd,
         5},
        {"thick then thin with dots: start repeat",
         {900, 912},
         {kBarlineThick, kBarlineThin | kBarlineRepeatDots},
         kBarCodeRepeatStart,
         4},
        {"thin, thin: double", {900, 910}, {kBarlineThin, kBarlineThin}, kBarCodeDouble, 2},
        {"thin, thick, thin", {900, 910, 922}, {kBarlineThin, kBarlineThick, kBarlineThin}, kBarCodeTriple, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSystemTable table = System(1);
        TBarlineTable barlines;
        // The opening at the stave's left x, a bar, the group, another bar, the closing barline.
        std::vector<int> lefts = {100, 500};
        lefts.insert(lefts.end(), c.lefts.begin(), c.lefts.end());
        lefts.push_back(1400);
        lefts.push_back(1996);
        SetBarlines(barlines[0], lefts);
        // Entries 1 and 2 hold the barlines at 100 and 500, so the group begins at entry 3.
        for (std::size_t k = 0; k < c.kinds.size(); ++k)
            barlines[0][3 + static_cast<int>(k)].kind = static_cast<std::uint16_t>(c.kinds[k]);
        TPageScale scale;
        CMeasureGrid grid(scale);
        int tolerance = 5 * kUnit;
        grid.BuildMeasureGrid(table, barlines, tolerance);
        ASSERT_EQ(grid.Systems().size(), 1u);
        const TGridSystem& system = grid.Systems()[0];
        // The opening barline is not counted as a boundary: 500, the group, 1400 and 1996 make
        // four, which puts the group at index 1.
        ASSERT_EQ(system.boundaries.size(), 4u);
        EXPECT_EQ(system.boundaries[1].code, c.code);
        EXPECT_EQ(CMeasureGrid::BarlineTypeFromCode(system.boundaries[1].code), c.type);
        EXPECT_EQ(system.bars, std::vector<int>{4});
    }
}

// The list starts at 500 although the stave starts at 100. Building the grid must put an opening
// barline into the caller's table as entry 1, moving the others up, so that the bars are 100 to
// 500, 500 to 900 and 900 to 1996.
TEST(CMeasureGridTest, EveryStaveOpensWithABarline) {
    const TSystemTable table = System(1);
    TBarlineTable barlines;
    SetBarlines(barlines[0], {500, 900, 1996});
    TPageScale scale;
    CMeasureGrid grid(scale);
    int tolerance = 5 * kUnit;
    grid.BuildMeasureGrid(table, barlines, tolerance);
    ASSERT_GE(barlines[0].NextFree(), 2);
    EXPECT_EQ(barlines[0][1].left, 100);
    EXPECT_EQ(barlines[0][1].right, 100 + kUnit);
    EXPECT_EQ(grid.Systems()[0].bars, std::vector<int>{3});
}

}  // namespace
}  // namespace corv
