// The tenutos of a stem checked against a neighbour's beams and ledger lines, and the pass over the neighbouring
// stems of a stave.

#include "recognition/notes/StemMarksCheck.h"

#include "StemTestSupport.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

constexpr int kStaveHeight = test::kStemTestStaveHeight;  // a tenth of it, rounded, widens the lines: 8 pixels

CStaveParams Params() {
    return test::DrawnStaveParams();
}

// A stem at x .. x + 3 without heads.
CLocStem StemAt(int left, int top, int bottom) {
    return test::DrawnStem(left, top, bottom, {});
}

TEST(StemMarksCheckTest, ATenutoOnTheLinesRectangleWidenedByATenthOfTheStaveIsCleared) {
    // The tenuto below lies at 100 .. 120 across and 200 .. 204 down, the one above at 40 .. 44.
    const struct {
        const char* name;
        unsigned flags;
        TRect32 lines;
        int result;
        unsigned left;  // the flags after the check
    } cases[] = {
        {"a beam across the tenuto below", kMarkTenutoBelow, {90, 198, 130, 206}, 1, 0},
        {"a beam ending within the widening above it", kMarkTenutoBelow, {90, 185, 130, 193}, 1, 0},
        {"a beam ending one row farther up", kMarkTenutoBelow, {90, 184, 130, 192}, 0, kMarkTenutoBelow},
        {"a beam beginning within the widening below it", kMarkTenutoBelow, {90, 211, 130, 215}, 1, 0},
        {"a beam beside it", kMarkTenutoBelow, {120, 198, 160, 206}, 0, kMarkTenutoBelow},
        {"a ledger line on the tenuto above", kMarkTenutoAbove, {95, 41, 125, 42}, 1, 0},
        {"only the tenuto it meets goes",
         kMarkTenutoAbove | kMarkTenutoBelow | kMarkAccentBelow,
         {90, 198, 130, 206},
         1,
         kMarkTenutoAbove | kMarkAccentBelow},
        {"other marks on the lines stay",
         kMarkStaccatoBelow | kMarkAccentBelow,
         {0, 0, 500, 500},
         0,
         kMarkStaccatoBelow | kMarkAccentBelow},
        {"an empty rectangle meets nothing", kMarkTenutoBelow, {130, 198, 90, 206}, 0, kMarkTenutoBelow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem;
        stem.MarkFlags = c.flags;
        for (int i = 0; i < CLocStem::kMarks; ++i)
            stem.MarkRects[static_cast<std::size_t>(i)] = {100, 200, 120, 204};
        stem.MarkRects[8] = {100, 40, 120, 44};
        EXPECT_EQ(stem.CheckMarksAgainst(c.lines, Params()), c.result);
        EXPECT_EQ(stem.MarkFlags, c.left);
    }
}

std::vector<int> Edges(const TRect32& r) {
    return {r.left, r.top, r.right, r.bottom};
}

TEST(StemMarksCheckTest, TheBeamRectangleCoversTheBeamLinesFoundAtBothEnds) {
    CLocStem stem = StemAt(100, 50, 200);
    EXPECT_TRUE(IsRectEmpty32(stem.BeamRect()));
    stem.BeamLines[1] = {1, 90, 180, 112, 190, 5, 2};
    EXPECT_EQ(Edges(stem.BeamRect()), (std::vector<int>{90, 180, 113, 200}));
    stem.BeamLines[0] = {1, 92, 50, 110, 55, 5, 1};
    EXPECT_EQ(Edges(stem.BeamRect()), (std::vector<int>{90, 50, 113, 200}));
    stem.BeamLines[1].found = 0;
    EXPECT_EQ(Edges(stem.BeamRect()), (std::vector<int>{92, 50, 111, 60}));
}

TEST(StemMarksCheckTest, NeighboursWithinAStaveHeightClearEachOthersTenutosOnTheirLines) {
    CStemTable table;
    table.Params().staveHeight = kStaveHeight;
    // a: ledger lines at rows 60 .. 61; a tenuto below at 350 .. 370, where b's beams end.
    CLocStem a = StemAt(400, 100, 180);
    a.BoundsRect.left = 380;
    a.LedgerCount = 1;
    a.LedgerRect = {380, 60, 410, 61};
    a.MarkFlags = kMarkTenutoBelow;
    a.MarkRects[9] = {350, 150, 370, 154};
    // b, 17 pixels left of a: beams at its bottom end; a tenuto above on a's ledger line.
    CLocStem b = StemAt(360, 120, 200);
    b.BeamLines[1] = {1, 350, 152, 374, 155, 5, 1};
    b.MarkFlags = kMarkTenutoAbove;
    b.MarkRects[8] = {385, 58, 405, 62};
    // c, more than a stave height left of both: its tenuto on a's ledger line is not a's to judge.
    CLocStem c = StemAt(200, 120, 200);
    c.BoundsRect.right = 210;
    c.MarkFlags = kMarkTenutoAbove;
    c.MarkRects[8] = {385, 58, 405, 62};
    table.InsertAt(0, a);
    table.InsertAt(1, b);
    table.InsertAt(2, c);

    EXPECT_EQ(CheckMarksOfNeighbours(table), 2);
    EXPECT_EQ(table.GetStem(0).MarkFlags, 0u);
    EXPECT_EQ(table.GetStem(1).MarkFlags, 0u);
    EXPECT_EQ(table.GetStem(2).MarkFlags, kMarkTenutoAbove);
    EXPECT_EQ(CheckMarksOfNeighbours(table), 0);
}

TEST(StemMarksCheckTest, AStemWithoutBeamsOrLedgerLinesClearsNoMarks) {
    CStemTable table;
    table.Params().staveHeight = kStaveHeight;
    CLocStem a = StemAt(400, 100, 180);
    a.MarkFlags = kMarkTenutoBelow;
    a.MarkRects[9] = {350, 150, 370, 154};
    CLocStem b = StemAt(360, 120, 200);  // its stem and heads cover the tenuto, but they are no lines
    b.BoundsRect = {340, 120, 380, 200};
    b.NotesRect = b.BoundsRect;
    table.InsertAt(0, a);
    table.InsertAt(1, b);
    EXPECT_EQ(CheckMarksOfNeighbours(table), 0);
    EXPECT_EQ(table.GetStem(0).MarkFlags, kMarkTenutoBelow);
}

}  // namespace
}  // namespace corv
