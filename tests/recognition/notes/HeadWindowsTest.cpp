// The head windows beside a drawn stem: one per line and per space of the lines found in the strips beside it,
// ledger lines expected where none is printed, none among the beams at a stem end, and on both sides of a stem
// as long as its line list reaches.

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

constexpr int kStaveTop = 200;  // lines at 200, 220, .. 280

struct TWindowPage {
    CTestBitmap bitmap{400, 700};
    TStaveEntry entry = test::StaveEntry(20, 380, kStaveTop);
    CStaveParams params;
    TWindowPage() {
        test::DrawStave(bitmap, 20, 380, kStaveTop);
        entry.typicalBlack = 10;
        params.entry = &entry;
        params.staveHeight = 80;
        params.filledHeadWidth = 24;
    }
    CLocStem Stem(int top, int bottom) {
        bitmap.Fill(200, top, 203, bottom);
        CLocStem stem;
        stem.StemRect = {200, top, 203, bottom};
        return stem;
    }
};

std::vector<int> PositionsOfSide(const CLocStem& stem, int side) {
    std::vector<int> out;
    for (int k = 0; k < stem.WindowCount; ++k)
        if (stem.Windows[static_cast<std::size_t>(k)].side == side)
            out.push_back(stem.Windows[static_cast<std::size_t>(k)].position);
    return out;
}

int CentreOf(const CLocStem& stem, int side, int position) {
    for (int k = 0; k < stem.WindowCount; ++k) {
        const THeadWindow& w = stem.Windows[static_cast<std::size_t>(k)];
        if (w.side == side && w.position == position)
            return (w.rect.top + w.rect.bottom) / 2;
    }
    return -1;
}

std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int p = from; p >= to; --p)
        out.push_back(p);
    return out;
}

TEST(HeadWindowsTest, AStemAboveTheStaveGetsWindowsAtTheExpectedLedgerLinesLeftSideFirst) {
    TWindowPage page;
    CLocStem stem = page.Stem(150, 290);
    const CRleImage image = test::BuildImage(page.bitmap);
    ASSERT_EQ(stem.PlaceHeadWindows(image, page.params), 30);
    // Ledger lines at 180, 160 and 140 are expected, none printed: the search top (140) skips the line at 140
    // itself, and the windows run from the space below it to the space below the bottom line.
    EXPECT_EQ(PositionsOfSide(stem, 0), Range(141, 127));
    EXPECT_EQ(PositionsOfSide(stem, 1), Range(141, 127));
    EXPECT_EQ(stem.Windows[0].side, 0);
    EXPECT_EQ(CentreOf(stem, 0, 140), 160);
    EXPECT_EQ(CentreOf(stem, 1, 139), 170);
    EXPECT_EQ(CentreOf(stem, 0, 128), 280);
    EXPECT_EQ(stem.Windows[0].rect.right, 200);
    EXPECT_EQ(stem.Windows[0].rect.left, 200 - 27);
    EXPECT_EQ(stem.LedgerCount, 0);
}

TEST(HeadWindowsTest, PrintedLedgerLinesAreCountedOutsideTheBeamsOnly) {
    TWindowPage page;
    page.bitmap.Fill(160, 180, 240, 182);  // a ledger line above the stave
    CLocStem stem = page.Stem(150, 290);
    const CRleImage image = test::BuildImage(page.bitmap);
    stem.PlaceHeadWindows(image, page.params);
    EXPECT_EQ(stem.LedgerCount, 1);
    EXPECT_EQ(stem.LedgerRect.top, 180);
    EXPECT_EQ(stem.LedgerRect.bottom, 181);

    // A beam at the top end reaching over the line: the line is the beam's, and no head sits among the beams.
    CLocStem beamed = page.Stem(150, 290);
    beamed.Ends[0].rightBeams = 1;
    beamed.Ends[0].y = 150;
    beamed.Ends[0].yRight = 184;
    beamed.Ends[0].step = 10;
    beamed.PlaceHeadWindows(image, page.params);
    EXPECT_EQ(beamed.LedgerCount, 0);
    EXPECT_EQ(PositionsOfSide(beamed, 0), Range(136, 127));
}

TEST(HeadWindowsTest, TheBarOfASharpBesideTheStemIsNoLedgerLineForTheHeadsAbove) {
    // A down stem whose top head sits right of it on a ledger line above the stave, its sharp left of the stem.
    // The sharp's upper bar lies where the walk up from the top line looks for the ledger line, so the left
    // strip finds a "ledger line" a third of a space above the printed one, the right strip the printed one:
    // as many ledger lines and lines on each side. The windows above the stave stand on the evenly spaced
    // ledger line, the one the head sits on; on the bar, the head's window would be the space above.
    TWindowPage page;
    page.bitmap.Fill(203, 171, 227, 190);  // the head at 138
    page.bitmap.Fill(196, 180, 233, 182);  // its ledger line
    page.bitmap.Fill(176, 160, 179, 198);  // the sharp's strokes
    page.bitmap.Fill(190, 158, 193, 196);
    page.bitmap.Fill(172, 173, 199, 175);  // its bars
    page.bitmap.Fill(172, 186, 199, 188);
    CLocStem stem = page.Stem(171, 290);
    const CRleImage image = test::BuildImage(page.bitmap);
    ASSERT_GT(stem.PlaceHeadWindows(image, page.params), 0);
    EXPECT_EQ(CentreOf(stem, 1, 138), 180);
    EXPECT_EQ(CentreOf(stem, 0, 138), 180);
    EXPECT_EQ(CentreOf(stem, 1, 137), 190);
    EXPECT_EQ(CentreOf(stem, 1, 136), 200);
    EXPECT_EQ(stem.LedgerCount, 1);
    EXPECT_EQ(stem.LedgerRect.top, 180);
}

// A ledger line five rows thick whose bottom row falls one pixel short at the strips' outer ends (a step left by
// turning a skewed page straight): its full rows make a plateau of four, and the window of the head on the line
// stands on the middle of the line's five rows, not a row above it; a window a row high cuts off the bottom of an
// open head's interior, whose contour then reads flatter. A line of four full rows keeps the upper of its two
// middle rows.
TEST(HeadWindowsTest, ALedgerLineOneRowShortOfFullAtItsEndStandsOnItsMiddleRow) {
    const struct {
        int top;
        int bottom;
        bool stepAtTheEnd;
        int centre;
    } cases[] = {
        {178, 183, true, 180},
        {178, 183, false, 180},
        {178, 182, false, 179},
        {178, 182, true, 179},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom << (c.stepAtTheEnd ? " stepped" : ""));
        TWindowPage page;
        page.bitmap.Fill(150, c.top, 250, c.bottom);
        if (c.stepAtTheEnd) {
            // One pixel short in each strip: the strips beside the stem end at columns 168 and 234.
            page.bitmap.Fill(150, c.bottom - 1, 169, c.bottom, false);
            page.bitmap.Fill(234, c.bottom - 1, 250, c.bottom, false);
        }
        CLocStem stem = page.Stem(150, 290);
        const CRleImage image = test::BuildImage(page.bitmap);
        ASSERT_GT(stem.PlaceHeadWindows(image, page.params), 0);
        EXPECT_EQ(stem.LedgerCount, 1);
        EXPECT_EQ(stem.LedgerRect.top, c.centre);
        EXPECT_EQ(CentreOf(stem, 0, 138), c.centre);
    }
}

// A stem as long as one joining chord heads on three staves is searched on both sides: the line list beside it
// (32 lines: 63 positions) bounds the windows, not the window table.
TEST(HeadWindowsTest, AStemOverTheWholePageIsSearchedOnBothSidesAsFarAsItsLinesGo) {
    TWindowPage page;
    CLocStem stem = page.Stem(10, 690);
    const CRleImage image = test::BuildImage(page.bitmap);
    EXPECT_EQ(stem.PlaceHeadWindows(image, page.params), 2 * 63);
    EXPECT_EQ(PositionsOfSide(stem, 0).size(), 63u);
    EXPECT_EQ(PositionsOfSide(stem, 1), PositionsOfSide(stem, 0));
}

TEST(HeadWindowsTest, AStripOfThreeColumnsOrLessHoldsNoLine) {
    TWindowPage page;
    const CRleImage image = test::BuildImage(page.bitmap);
    TStaveLines lines;
    lines.x = 200;
    InterpolateStaveLines(lines, page.entry);
    TLineList list;
    EXPECT_EQ(CLocStem::FindLinesBeside({200, 150, 203, 300}, lines, list, 32, {}, image, page.params), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(CLocStem::FindLinesBeside({180, 150, 220, 300}, lines, list, 32, {}, image, page.params), 0);
    EXPECT_EQ(list.count, 7);  // two expected ledger lines above, the five stave lines
    EXPECT_EQ(list.topPosition, 140);
}

}  // namespace
}  // namespace corv
