// The note-head locator and the head rows: heads without a stem drawn on a stave are found with their staff
// positions and ledger lines, boxes that are not heads are refused, and the heads of a glyph become a row of the
// stave's stem table.

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/localizers/CHeadRows.h"
#include "recognition/localizers/CNoteHeadLocator.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

constexpr int kSpace = 20;      // line spacing of the drawn staves
constexpr int kStaveTop = 200;  // top line row; the bottom line is at 280
constexpr int kBottomLine = kStaveTop + 4 * kSpace;

// Staff position `p` (128 the bottom line) as the row of a head's centre.
int RowOf(int p) {
    return kBottomLine - (p - 128) * kSpace / 2;
}

// A whole note centred at (cx, cy): an ellipse ring 36 by 20 pixels around a hole tilted down to the right, as
// engraved at 300 dpi with a spacing of 20.
void DrawWholeNote(CTestBitmap& page, int cx, int cy) {
    const double angle = 0.5;  // the hole's tilt, radians
    for (int y = -12; y <= 12; ++y)
        for (int x = -20; x <= 20; ++x) {
            const double outer = (x * x) / (18.0 * 18.0) + (y * y) / (10.0 * 10.0);
            const double u = x * std::cos(angle) + y * std::sin(angle);
            const double v = -x * std::sin(angle) + y * std::cos(angle);
            const double hole = (u * u) / (8.0 * 8.0) + (v * v) / (5.5 * 5.5);
            if (outer <= 1.0 && hole > 1.0)
                page.Set(cx + x, cy + y, true);
        }
}

// Ledger lines for a head at position p centred at column cx.
void DrawLedgers(CTestBitmap& page, int cx, int p) {
    for (int q = 126; q >= p; q -= 2)
        page.Fill(cx - 25, RowOf(q) - 1, cx + 26, RowOf(q) + 1);
    for (int q = 138; q <= p; q += 2)
        page.Fill(cx - 25, RowOf(q) - 1, cx + 26, RowOf(q) + 1);
}

struct TStavePage {
    CTestBitmap bitmap{1600, 600};
    CRleImage image;
    TSystemTable staves;
    CPageLocalizer localizer;
    CNoteHeadLocator locator;

    TStavePage() {
        bitmap.dpi = 300;
        test::DrawStave(bitmap, 100, 1500, kStaveTop, kSpace, 2);
    }
    void Build() {
        image = test::BuildImage(bitmap);
        staves.count = 1;
        staves.entries[0] = test::StaveEntry(100, 1500, kStaveTop);
        staves.entries[0].typicalBlack = 10;
        localizer.SetStaveGeometry(0, staves.entries[0], TRleBitmapDesc{}, 8, 8);
        locator.Init(image, staves);
    }
    const CStaveParams& Params() { return localizer.GetStemTable(0).Params(); }
};

TEST(CNoteHeadLocatorTest, PositionsOfCentresAgainstTheLines) {
    const std::array<int, 5> lines{200, 220, 240, 260, 280};
    const struct {
        int yc;
        bool onLine;
        int position;
    } cases[] = {
        {290, false, 127},  // half a space under the bottom line, off a line
        {280, true, 128},   // on the bottom line
        {270, false, 129},  // first space
        {240, true, 132},   // middle line
        {200, true, 136},   // top line
        {170, false, 139},  // one and a half spaces above the top line
        {300, true, 126},   // first ledger line below
        {320, true, 124},   // second ledger line below
        {315, true, 124},   // on it, the step cut toward zero to an odd one
        {310, false, 125},  // the space between the first two ledger lines below
        {160, true, 140},   // second ledger line above
        // Between the lines with the flag the other way: the lines decide.
        {251, true, 130},
        {271, false, 129},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yc);
        EXPECT_EQ(CNoteHeadLocator::PositionOf(c.yc, lines, kSpace, c.onLine), c.position);
    }
}

TEST(CNoteHeadLocatorTest, LedgerLinesAHeadNeeds) {
    const struct {
        int position;
        int needed;
    } cases[] = {{126, 1}, {138, 1}, {145, 4}, {117, 5}, {127, 0}, {137, 0}, {128, 0}, {136, 0}, {124, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(CNoteHeadLocator::LedgerLinesNeeded(c.position), c.needed);
        EXPECT_TRUE(CNoteHeadLocator::LedgerLinesFit(c.position, c.needed));
        if (c.needed > 0) {
            EXPECT_FALSE(CNoteHeadLocator::LedgerLinesFit(c.position, 0));
            EXPECT_FALSE(CNoteHeadLocator::LedgerLinesFit(c.position, c.needed + 1));
        } else {
            // One step off the stave a head may stand on a ledger line or not.
            EXPECT_TRUE(CNoteHeadLocator::LedgerLinesFit(c.position, 1));
        }
    }
}

TEST(CNoteHeadLocatorTest, WholeNotesOnAndOffTheStaveAreFoundWithTheirPositions) {
    const struct {
        int x;
        int position;
    } notes[] = {{200, 129}, {300, 131}, {400, 132}, {500, 136}, {600, 139}, {700, 126}, {800, 124}, {900, 141}};
    TStavePage page;
    for (const auto& n : notes) {
        DrawWholeNote(page.bitmap, n.x, RowOf(n.position));
        DrawLedgers(page.bitmap, n.x, n.position);
    }
    page.Build();
    for (const auto& n : notes) {
        SCOPED_TRACE(n.position);
        const int cy = RowOf(n.position);
        int result = 7;
        ASSERT_TRUE(page.locator.LocateHeads({n.x - 19, cy - 11, n.x + 20, cy + 12}, 0, result, page.Params()));
        EXPECT_EQ(result, 0);
        ASSERT_EQ(page.locator.GetHeadCount(), 1);
        EXPECT_EQ(page.locator.GetHeadPosition(0), n.position);
        const TRect32& head = page.locator.GetHead(0);
        EXPECT_NEAR((head.left + head.right) / 2, n.x, 3);
    }
}

TEST(CNoteHeadLocatorTest, BarsOfABreveAreTwoThinEqualStrokesReachingPastTheBox) {
    // A whole note with strokes beside it (a spacing is 20 pixels), and the box a fit would leave around the ring
    // and the strokes.
    const struct {
        const char* name;
        int leftTop, leftBottom;    // rows of the stroke on the left, none when equal
        int rightTop, rightBottom;  // on the right
        int width;                  // of each stroke
        int speck;                  // row, from the centre, of a white pixel in each stroke's middle column; 0 none
        bool breve;
    } cases[] = {
        {"a breve", -15, 15, -15, 15, 3, 0, true},
        {"a stroke on one side only, a half note's stem", -60, 0, 0, 0, 3, 0, false},
        {"strokes of other notes' stems, not alike", -60, 2, -15, 55, 3, 0, false},
        {"strokes no longer than a head", -11, 11, -11, 11, 3, 0, false},
        {"blocks too wide for bars", -15, 15, -15, 15, 9, 0, false},
        // A speck of a noisy scan: the column is the bar's all the same, and the ring starts after the bar's
        // last column, not inside the bar.
        {"a breve with a white speck in each bar", -15, 15, -15, 15, 3, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStavePage page;
        const int cx = 400;
        const int cy = RowOf(131);
        DrawWholeNote(page.bitmap, cx, cy);
        if (c.leftBottom > c.leftTop)
            page.bitmap.Fill(cx - 21 - c.width, cy + c.leftTop, cx - 21, cy + c.leftBottom);
        if (c.rightBottom > c.rightTop)
            page.bitmap.Fill(cx + 21, cy + c.rightTop, cx + 21 + c.width, cy + c.rightBottom);
        if (c.speck != 0) {
            page.bitmap.Set(cx - 21 - c.width / 2 - 1, cy + c.speck, false);
            page.bitmap.Set(cx + 21 + c.width / 2, cy - c.speck, false);
        }
        page.Build();
        int result = 0;
        page.locator.LocateHeads({cx - 19, cy - 11, cx + 20, cy + 12}, 0, result, page.Params());
        TRect32 inner;
        EXPECT_EQ(page.locator.FindBreveBars({cx - 21 - c.width, cy - 10, cx + 21 + c.width, cy + 11}, inner), c.breve);
        if (c.breve) {
            EXPECT_EQ(inner.left, cx - 21);
            EXPECT_EQ(inner.right, cx + 21);
        }
    }
}

// A stave cut from a corpus page: its lines' rows and spacing as the page road measures them there.
struct TCutPage {
    TCutPage(const std::string& name, int x0, int y0, int x1, int y1, const std::array<int, 5>& lines, int spacing,
             int typicalBlack) {
        const CTestBitmap whole = test::LoadCorpusPage(name);
        bitmap = CTestBitmap(x1 - x0, y1 - y0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (whole.Get(x, y))
                    bitmap.Set(x - x0, y - y0, true);
        image = test::BuildImage(bitmap);
        staves.count = 1;
        TStaveEntry& entry = staves.entries[0];
        entry = test::StaveEntry(0, x1 - x0, lines[0] - y0);
        entry.spacing = spacing;
        entry.typicalBlack = typicalBlack;
        for (TStaveSample& sample : entry.samples)
            for (std::size_t l = 0; l < lines.size(); ++l)
                sample.y[l] = lines[l] - y0;
        localizer.SetStaveGeometry(0, entry, TRleBitmapDesc{}, 8, 8);
        locator.Init(image, staves);
    }
    CTestBitmap bitmap{1, 1};
    CRleImage image;
    TSystemTable staves;
    CPageLocalizer localizer;
    CNoteHeadLocator locator;
    const CStaveParams& Params() { return localizer.GetStemTable(0).Params(); }
};

TEST(CNoteHeadLocatorTest, BrevesOfTheCorpusAreHeadsBetweenTheirBars) {
    // Breves cut from the pages of notes without stems, each given as the glyph of the bars and the ring between
    // them. The bars cross the middle rows of the box the fit leaves, so the head tests refuse it; between the
    // bars they pass it as a head, a breve.
    const struct {
        const char* page;
        int x0, y0, x1, y1;        // the glyph, page pixels
        std::array<int, 5> lines;  // stave line rows at the glyph
        int spacing;
        int typicalBlack;
        int position;
    } breves[] = {
        {"stemless-300", 293, 2951, 342, 2981, {2934, 2955, 2976, 2997, 3017}, 21, 12, 133},
        {"stemless-300", 713, 3003, 762, 3033, {2934, 2955, 2976, 2997, 3017}, 21, 12, 128},
        {"stemless-300", 1976, 2878, 2025, 2908, {2934, 2955, 2976, 2997, 3017}, 21, 12, 140},
        {"stemless-200", 475, 2002, 508, 2022, {1956, 1970, 1984, 1998, 2011}, 15, 12, 128},
        {"stemless-600", 3951, 5757, 4048, 5817, {5869, 5911, 5952, 5994, 6035}, 42, 25, 140},
        // a white speck of the noise splits the column in the middle of the left bar: the head starts after the
        // bar, not one column into it, where the bar's last columns count as strokes through the head
        {"stemless-300-noise", 1555, 3044, 1604, 3074, {2934, 2955, 2976, 2997, 3017}, 21, 12, 124},
    };
    for (const auto& b : breves) {
        SCOPED_TRACE(std::string(b.page) + " " + std::to_string(b.x0));
        const int margin = 3 * b.spacing;
        TCutPage page(b.page, b.x0 - margin, b.lines[0] - margin, b.x1 + margin, b.lines[4] + 2 * margin, b.lines,
                      b.spacing, b.typicalBlack);
        const int dx = b.x0 - margin;
        const int dy = b.lines[0] - margin;
        int result = 0;
        ASSERT_TRUE(page.locator.LocateHeads({b.x0 - dx, b.y0 - dy, b.x1 - dx, b.y1 - dy}, 0, result, page.Params()));
        ASSERT_EQ(page.locator.GetHeadCount(), 1);
        EXPECT_EQ(page.locator.GetHeadPosition(0), b.position);
        EXPECT_TRUE(page.locator.IsBreve(0));
        const TRect32& head = page.locator.GetHead(0);
        EXPECT_GT(head.left, b.x0 - dx);
        EXPECT_LT(head.right, b.x1 - dx);
    }
}

// A glyph of a corpus page, cut out with three spacings around its stave, and the heads found in it.
struct TCorpusGlyph {
    const char* page;
    int x0, y0, x1, y1;        // the glyph as the dispatcher offers it, page pixels
    std::array<int, 5> lines;  // stave line rows at the glyph
    int spacing;
    int typicalBlack;
    std::vector<int> positions;  // the heads it must give, in any order
};

void ExpectHeads(const TCorpusGlyph& g) {
    SCOPED_TRACE(std::string(g.page) + " " + std::to_string(g.x0) + "," + std::to_string(g.y0));
    const int margin = 3 * g.spacing;
    const int dx = g.x0 - margin;
    const int dy = std::min(g.y0, g.lines[0]) - margin;
    TCutPage page(g.page, dx, dy, g.x1 + margin, std::max(g.y1, g.lines[4]) + margin, g.lines, g.spacing,
                  g.typicalBlack);
    int result = 0;
    ASSERT_TRUE(page.locator.LocateHeads({g.x0 - dx, g.y0 - dy, g.x1 - dx, g.y1 - dy}, 0, result, page.Params()));
    std::vector<int> found;
    for (int i = 0; i < page.locator.GetHeadCount(); ++i)
        found.push_back(page.locator.GetHeadPosition(i));
    std::sort(found.begin(), found.end());
    std::vector<int> wanted = g.positions;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(found, wanted);
}

TEST(CNoteHeadLocatorTest, HeadsOnLedgerLinesThickerThanTheStavesLinesHaveTheirHole) {
    // At 600 dpi the stave's lines are 5 pixels thick and these ledger lines 10, above the 9 pixels a line
    // through a head could be: the hole of each half was never measured and the heads were lost.
    const TCorpusGlyph glyphs[] = {
        // the lower head of a second on the first ledger line below, one head wide; the upper head is its neighbour
        {"stemless-600", 479, 4229, 556, 4273, {4043, 4084, 4126, 4167, 4209}, 42, 26, {126, 127}},
        // a breve on the second ledger line below, offered as its left bar
        {"stemless-600", 3110, 6089, 3118, 6149, {5869, 5911, 5952, 5994, 6035}, 42, 26, {124}},
    };
    for (const TCorpusGlyph& g : glyphs)
        ExpectHeads(g);
}

TEST(CNoteHeadLocatorTest, BothHeadsOfASecondAreFound) {
    const TCorpusGlyph glyphs[] = {
        // The head in the space is found first; the one on the line below left of it, fitted freely, runs along
        // the line into the first head's rim and is too long; ending at the first head's edge it is a head.
        {"stemless-300", 878, 2062, 931, 2095, {2021, 2042, 2063, 2083, 2104}, 21, 16, {130, 131}},
        // A whole second, the head on the line left: that head is found first, the head in the space above right
        // of it as its neighbour, boxed from line to line.
        {"stemless-300", 1135, 2041, 1211, 2074, {2021, 2042, 2063, 2083, 2104}, 21, 16, {132, 133}},
        // The whole second, lower than two head slots: one slot whose fit is two heads wide; its halves are the
        // heads.
        {"stemless-600", 1094, 4165, 1245, 4232, {4043, 4084, 4126, 4167, 4209}, 42, 26, {128, 129}},
    };
    for (const TCorpusGlyph& g : glyphs)
        ExpectHeads(g);
}

TEST(CNoteHeadLocatorTest, GlyphsThatAreNoHeadsAreRefused) {
    TStavePage page;
    page.bitmap.Fill(300, 245, 336, 255);         // a filled block in a space
    DrawWholeNote(page.bitmap, 500, RowOf(120));  // four spaces under the stave with no ledger line
    page.bitmap.Fill(700, 150, 705, 300);         // a stroke
    page.Build();
    int result = 0;
    for (const TRect32& glyph : {TRect32{300, 245, 336, 255}, TRect32{481, RowOf(120) - 11, 520, RowOf(120) + 12},
                                 TRect32{700, 150, 705, 300}}) {
        SCOPED_TRACE(glyph.left);
        EXPECT_FALSE(page.locator.LocateHeads(glyph, 0, result, page.Params()));
        EXPECT_EQ(page.locator.GetHeadCount(), 0);
    }
    // A stave index past the page's table, and a glyph lower than 0.9 of a spacing.
    DrawWholeNote(page.bitmap, 900, RowOf(131));
    EXPECT_FALSE(page.locator.LocateHeads({881, RowOf(131) - 11, 920, RowOf(131) + 12}, 36, result, page.Params()));
    EXPECT_FALSE(page.locator.LocateHeads({881, RowOf(131) - 8, 920, RowOf(131) + 9}, 0, result, page.Params()));
}

TEST(CNoteHeadLocatorTest, ABoxOpenInItsTopRowHasNoHoleWidth) {
    TStavePage page;
    // A ring 40 wide whose top rim has a gap of 20 (more than 0.4 of the width).
    page.bitmap.Fill(300, 100, 340, 120);
    page.bitmap.Fill(306, 104, 334, 116, false);
    page.bitmap.Fill(310, 100, 330, 104, false);
    page.Build();
    page.locator.SelectStave({300, 100, 340, 120}, 0);
    EXPECT_EQ(page.locator.MeasureHole(300, 100, 340, 120), 0);
    EXPECT_EQ(page.locator.HoleWidth(), -1);
    // Closed, it has one.
    TStavePage closed;
    closed.bitmap.Fill(300, 100, 340, 120);
    closed.bitmap.Fill(306, 104, 334, 116, false);
    closed.Build();
    closed.locator.SelectStave({300, 100, 340, 120}, 0);
    EXPECT_EQ(closed.locator.MeasureHole(300, 100, 340, 120), 1);
    EXPECT_GT(closed.locator.HoleWidth(), 0);
}

TEST(CNoteHeadLocatorTest, TheRowsTestedForAGapAreOneInFromTheTopAndFromTheBottom) {
    // A ring of rows 100 to 119 (its box ends at 120) with a gap of 20 columns (more than 0.4 of its width) cut into
    // some of its rows. A gap in the first or the last row alone, as the end of a slanted line leaves it, does not
    // open the box; one reaching the second row or the last row but one does.
    const struct {
        int gapTop, gapBottom;  // rows of the gap, the bottom exclusive
        int result;
    } cases[] = {{100, 101, 1}, {119, 120, 1}, {100, 102, 0}, {118, 120, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.gapTop) + ".." + std::to_string(c.gapBottom));
        TStavePage page;
        page.bitmap.Fill(300, 100, 340, 120);
        page.bitmap.Fill(306, 104, 334, 116, false);
        page.bitmap.Fill(310, c.gapTop, 330, c.gapBottom, false);
        page.Build();
        page.locator.SelectStave({300, 100, 340, 120}, 0);
        EXPECT_EQ(page.locator.MeasureHole(300, 100, 340, 120), c.result);
        if (c.result == 0)
            EXPECT_EQ(page.locator.HoleWidth(), -1);
        else
            EXPECT_GT(page.locator.HoleWidth(), 0);
    }
}

TEST(CNoteHeadLocatorTest, TrimmingRowsTakesOffTheWhiteRowsAndKeepsEveryInkedOne) {
    // A ring of rows 100 to 119 (its box ends at 120), boxed exactly and with white rows above or below it: only
    // the white rows go, from both ends alike. The row under the box is not the box's own: that it is white says
    // nothing about the box's last row.
    TStavePage page;
    page.bitmap.Fill(300, 100, 340, 120);
    page.bitmap.Fill(306, 104, 334, 116, false);
    page.Build();
    page.locator.SelectStave({300, 100, 340, 120}, 0);
    const struct {
        TRect32 box;
        int top, bottom;  // what the trim leaves
    } cases[] = {
        {{300, 100, 340, 120}, 100, 120},
        {{300, 100, 340, 123}, 100, 120},
        {{300, 97, 340, 120}, 100, 120},
        {{300, 97, 340, 123}, 100, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.top) + ".." + std::to_string(c.box.bottom));
        TRect32 box = c.box;
        page.locator.TrimRows(box);
        EXPECT_EQ(box.top, c.top);
        EXPECT_EQ(box.bottom, c.bottom);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.right, c.box.right);
    }
}

TEST(CNoteHeadLocatorTest, FittingTheSidesKeepsTheFirstAndTheLastInkedColumn) {
    // A ring of columns 300 to 339 (its box ends at 340): however the box starts, the fit ends one past the ring's
    // last column through the middle row, as the box's right edge is exclusive. A stub one row thick running on
    // from the middle of the right rim is shaved off.
    const struct {
        const char* name;
        TRect32 box;
        bool stub;  // columns 340 to 344 of row 110 inked
    } cases[] = {
        {"boxed exactly", {300, 100, 340, 120}, false},
        {"boxed wider on both sides", {290, 100, 360, 120}, false},
        {"a stub right of the rim", {300, 100, 340, 120}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStavePage page;
        page.bitmap.Fill(300, 100, 340, 120);
        page.bitmap.Fill(306, 104, 334, 116, false);
        if (c.stub)
            page.bitmap.Fill(340, 110, 345, 111);
        page.Build();
        page.locator.SelectStave({300, 100, 340, 120}, 0);
        TRect32 box = c.box;
        page.locator.FitSides(box);
        EXPECT_EQ(box.left, 300);
        EXPECT_EQ(box.right, 340);
    }
}

TEST(CNoteHeadLocatorTest, AHandDrawnWholeNoteKeepsItsLastColumnThroughTheMiddleRow) {
    // The first whole note of the Petaluma repeat page at 300 dpi, offered as the dispatcher's glyph. Through its
    // middle row (155) the ring's ink runs from column 589 to 618, so the fitted box is 30 columns wide, 1.36 of
    // the stave's spacing of 22, inside the width bound of a head off a line (more than 1.32). Cut at its last
    // column it was 29 wide (1.318) and too narrow.
    const TRect32 glyph{588, 141, 620, 171};
    const std::array<int, 5> lines{122, 143, 165, 186, 207};
    const int margin = 66;
    TCutPage page("repeats-petaluma-300", glyph.left - margin, lines[0] - margin, glyph.right + margin,
                  lines[4] + margin, lines, 22, 9);
    const int dx = glyph.left - margin;
    const int dy = lines[0] - margin;
    page.locator.SelectStave({glyph.left - dx, glyph.top - dy, glyph.right - dx, glyph.bottom - dy}, 0);
    TRect32 box{glyph.left - dx, glyph.top - dy, glyph.right - dx, glyph.bottom - dy};
    ASSERT_EQ(page.locator.FitBox(box), 1);
    EXPECT_EQ(box.left + dx, 589);
    EXPECT_EQ(box.right + dx, 619);
    EXPECT_EQ(box.top + dy, 141);
    EXPECT_EQ(box.bottom + dy, 170);
    EXPECT_GT((box.right - box.left) / 22.0, 1.32);
}

TEST(CNoteHeadLocatorTest, TrimmingRowsFromTheRightReadsTheBoxsLastColumn) {
    // A ring of rows 100 to 119 and columns 300 to 339, boxed with four white rows above and below it. A stroke
    // runs down the box's first column through those rows, so they are read from the right; ink of the next
    // glyph stands in the column just right of the box (340), which is not the box's own.
    TStavePage page;
    page.bitmap.Fill(300, 100, 340, 120);
    page.bitmap.Fill(306, 104, 334, 116, false);
    page.bitmap.Fill(300, 96, 301, 124);
    page.bitmap.Fill(340, 96, 341, 100);
    page.bitmap.Fill(340, 120, 341, 124);
    page.Build();
    page.locator.SelectStave({300, 96, 340, 124}, 0);
    TRect32 box{300, 96, 340, 124};
    page.locator.TrimRows(box);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(box.bottom, 120);
}

TEST(CNoteHeadLocatorTest, HeadsInASpaceKeepTheRowsOfBothLinesTheyTouch) {
    // Whole notes in a space of the corpus page at 300 dpi, each boxed from the line above to the line below. With
    // the lower line cut short by a row the ink's spread rose just past its bound (0.423 for the lone head, 0.430 and
    // 0.417 for the heads of the chord beside their neighbours), and these heads were lost.
    const TCorpusGlyph glyphs[] = {
        // the lone head in the top space
        {"stemless-300", 1977, 194, 2018, 217, {195, 215, 236, 257, 278}, 21, 16, {135}},
        // a second on the bottom line: the head in the space is found, the one on the line beside it
        {"stemless-300", 548, 2082, 623, 2116, {2021, 2042, 2063, 2083, 2104}, 21, 16, {128, 129}},
        // a chord of a second under the stave and a third above it
        {"stemless-300", 2108, 2082, 2159, 2136, {2021, 2042, 2063, 2083, 2104}, 21, 16, {126, 127, 129}},
    };
    for (const TCorpusGlyph& g : glyphs)
        ExpectHeads(g);
}

// The hole's height is the tallest white column run, clipped to the box, among the columns of the white gap that
// the centre column meets first at or below the box's middle row; run ends are exclusive, so a hole of rows 104 to
// 115 measures 12. The ratio counts the columns whose white run starts higher than the one left of it.
TEST(CNoteHeadLocatorTest, HoleHeightIsTheTallestWhiteColumnOfTheGapBelowTheMiddle) {
    struct TCase {
        const char* name;
        void (*draw)(CTestBitmap&);
        int height, start, end;
        double ratio;
    };
    const TCase cases[] = {
        {"square hole of rows 104 to 115", [](CTestBitmap&) {}, 12, 104, 116, 0.0},
        {"the hole reaches higher and lower in columns right of the centre",
         [](CTestBitmap& b) { b.Fill(325, 102, 330, 118, false); }, 16, 102, 118, 1.0 / 28},
        {"a bar down the centre past the middle row: the gap is the first white row under it, the bar's columns "
         "are black through the middle row",
         [](CTestBitmap& b) { b.Fill(318, 104, 322, 113); }, 12, 104, 116, 1.0 / 28},
        {"no hole", [](CTestBitmap& b) { b.Fill(306, 104, 334, 116); }, 0, -1, -1, 0.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStavePage page;
        page.bitmap.Fill(300, 100, 340, 120);
        page.bitmap.Fill(306, 104, 334, 116, false);
        c.draw(page.bitmap);
        page.Build();
        page.locator.SelectStave({300, 100, 340, 120}, 0);
        int start = -1;
        int end = -1;
        double ratio = -1;
        EXPECT_EQ(page.locator.MeasureHoleHeight(300, 100, 340, 120, start, end, ratio), c.height);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_NEAR(ratio, c.ratio, 1e-9);
    }
}

// The hand-drawn whole notes of the corpus (the first of bar 1 on the Petaluma repeat page at each resolution,
// boxed as the head search fits it; the stave lines run through the box's top and bottom rims): the ring is thick,
// and the tallest white column of its hole lies between the two lines, not across either.
TEST(CNoteHeadLocatorTest, HoleHeightOfAHandDrawnWholeNoteOfTheCorpus) {
    const struct {
        const char* page;
        TRect32 box;
        int height;
        int start;
        int end;
    } cases[] = {
        {"repeats-petaluma-200", {393, 94, 412, 112}, 7, 100, 107},
        {"repeats-petaluma-300", {589, 141, 618, 169}, 10, 151, 161},
        {"repeats-petaluma-600", {1178, 282, 1238, 340}, 19, 303, 322},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const test::CTestBitmap bitmap = test::LoadCorpusPage(c.page);
        ASSERT_GT(bitmap.desc.width, 0);
        const CRleImage image = test::BuildImage(bitmap);
        TSystemTable staves;
        CNoteHeadLocator locator;
        locator.Init(image, staves);
        int start = 0;
        int end = 0;
        double ratio = 0;
        EXPECT_EQ(locator.MeasureHoleHeight(c.box.left, c.box.top, c.box.right, c.box.bottom, start, end, ratio),
                  c.height);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST(CNoteHeadLocatorTest, CrossingsOfAnEmptyBoxAndOfAStrokeThroughTheMiddle) {
    TStavePage page;
    page.bitmap.Fill(318, 100, 322, 140);
    page.Build();
    page.locator.SelectStave({300, 100, 340, 140}, 0);
    EXPECT_EQ(page.locator.CountRowCrossings(340, 100, 300, 140), 0);
    EXPECT_EQ(page.locator.CountRowCrossings(300, 100, 340, 140), 9);
}

TEST(CNoteHeadLocatorTest, TheHigherLeftPlaceIsTriedOnlyAfterAHeadAtTheHigherRight) {
    // A second drawn as a head with its upper neighbour one step up on the left: the higher-right places are
    // empty, so the neighbour is not looked for. With a head at the higher right as well, both are found.
    TStavePage page;
    const int w = 36;
    DrawWholeNote(page.bitmap, 300, RowOf(129));
    DrawWholeNote(page.bitmap, 300 - w, RowOf(130));
    DrawWholeNote(page.bitmap, 600, RowOf(129));
    DrawWholeNote(page.bitmap, 600 - w, RowOf(130));
    DrawWholeNote(page.bitmap, 600 + w, RowOf(130) - 1);
    page.Build();
    int result = 0;
    const int cy = RowOf(129);
    ASSERT_TRUE(page.locator.LocateHeads({281, cy - 11, 320, cy + 12}, 0, result, page.Params()));
    EXPECT_EQ(page.locator.GetHeadCount(), 1);
    ASSERT_TRUE(page.locator.LocateHeads({581, cy - 11, 620, cy + 12}, 0, result, page.Params()));
    EXPECT_GE(page.locator.GetHeadCount(), 2);
}

TEST(CNoteHeadLocatorTest, AnEleventhHeadIsReportedButTheListKeepsTen) {
    // Eleven whole notes at eleven staff positions, each tried in turn within one search: every one is a head,
    // the list holds the first ten with their positions.
    TStavePage page;
    const int first = 124;
    for (int k = 0; k < 11; ++k) {
        DrawWholeNote(page.bitmap, 200 + 100 * k, RowOf(first + k));
        DrawLedgers(page.bitmap, 200 + 100 * k, first + k);
    }
    page.Build();
    int result = 0;
    const int cy = RowOf(first);
    ASSERT_TRUE(page.locator.LocateHeads({181, cy - 11, 220, cy + 12}, 0, result, page.Params()));
    ASSERT_EQ(page.locator.GetHeadCount(), 1);
    for (int k = 1; k < 11; ++k) {
        SCOPED_TRACE(k);
        const int x = 200 + 100 * k;
        const int y = RowOf(first + k);
        TRect32 box{x - 19, y - 11, x + 20, y + 12};
        EXPECT_TRUE(page.locator.TryHead(box, page.Params()));
        EXPECT_EQ(page.locator.GetHeadCount(), std::min(k + 1, CNoteHeadLocator::kMaxHeads));
    }
    for (int k = 0; k < CNoteHeadLocator::kMaxHeads; ++k)
        EXPECT_EQ(page.locator.GetHeadPosition(k), first + k);
}

// The head rows of a stave.

struct TRowPage : TStavePage {
    void AddHead(int x, int position) {
        DrawWholeNote(bitmap, x, RowOf(position));
        DrawLedgers(bitmap, x, position);
    }
    bool Locate(int x, int position) {
        int result = 0;
        const int cy = RowOf(position);
        return locator.LocateHeads({x - 19, cy - 11, x + 20, cy + 12}, 0, result, Params());
    }
};

TEST(CHeadRowsTest, AGlyphJoinsARowLessThanTwoHeadWidthsAwayElseStartsOne) {
    TRowPage page;
    page.AddHead(300, 129);
    page.AddHead(300, 133);
    page.AddHead(600, 129);
    page.Build();
    CHeadRows rows(page.image, page.localizer);
    ASSERT_EQ(rows.StaveCount(), 1);
    ASSERT_TRUE(page.Locate(300, 129));
    const int width = page.locator.GetHead(0).right - page.locator.GetHead(0).left;
    EXPECT_TRUE(rows.AddHeadRow(0, page.locator));
    ASSERT_TRUE(page.Locate(300, 133));
    EXPECT_TRUE(rows.AddHeadRow(0, page.locator));
    EXPECT_EQ(rows.RowCount(0), 1);
    EXPECT_EQ(rows.Row(0, 0).NoteCount, 2);
    // The same position again is not added twice.
    ASSERT_TRUE(page.Locate(300, 129));
    EXPECT_TRUE(rows.AddHeadRow(0, page.locator));
    EXPECT_EQ(rows.Row(0, 0).NoteCount, 2);
    // Far away: a row of its own.
    ASSERT_TRUE(page.Locate(600, 129));
    EXPECT_TRUE(rows.AddHeadRow(0, page.locator));
    EXPECT_EQ(rows.RowCount(0), 2);
    EXPECT_GT(width, 0);
    // Refused: a stave outside the arrays.
    EXPECT_FALSE(rows.AddHeadRow(1, page.locator));
}

TEST(CHeadRowsTest, ARowsMiddleExactlyTwoHeadWidthsAwayStartsANewRowOnePixelNearerJoins) {
    TRowPage page;
    page.Build();
    const struct {
        int left;  // of the second glyph's first head; the row's head spans 300 .. 320, its middle 310
        int rows;
    } cases[] = {{340, 2}, {339, 1}, {260, 2}, {261, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        CHeadRows rows(page.image, page.localizer);
        ASSERT_TRUE(rows.AddHeads(0, {{300, 240, 320, 260}}, {131}));
        // Width 20: the middles 310 and left + 10 lie 40 apart at the first and third case.
        ASSERT_TRUE(rows.AddHeads(0, {{c.left, 220, c.left + 20, 240}}, {133}));
        EXPECT_EQ(rows.RowCount(0), c.rows);
    }
}

TEST(CHeadRowsTest, AFullRowTakesNoMoreHeads) {
    TRowPage page;
    page.Build();
    CHeadRows rows(page.image, page.localizer);
    std::vector<TRect32> heads;
    std::vector<int> positions;
    for (int i = 0; i < 10; ++i) {
        heads.push_back({300, 300 - 10 * i, 320, 320 - 10 * i});
        positions.push_back(120 + i);
    }
    ASSERT_TRUE(rows.AddHeads(0, heads, positions));
    for (int i = 0; i < 10; ++i)
        positions[static_cast<std::size_t>(i)] = 130 + i;
    ASSERT_TRUE(rows.AddHeads(0, heads, positions));
    ASSERT_EQ(rows.RowCount(0), 1);
    EXPECT_EQ(rows.Row(0, 0).NoteCount, CLocStem::kNotes);
}

TEST(CHeadRowsTest, AtMostThreeDotsAreCountedAndNoneWithoutDots) {
    TRowPage page;
    page.AddHead(300, 129);
    page.AddHead(700, 131);
    for (int k = 0; k < 5; ++k)  // five dots right of the first note
        page.bitmap.Fill(327 + 12 * k, RowOf(129) - 3, 333 + 12 * k, RowOf(129) + 3);
    page.Build();
    CHeadRows rows(page.image, page.localizer);
    ASSERT_TRUE(page.Locate(300, 129));
    ASSERT_TRUE(rows.AddHeadRow(0, page.locator));
    ASSERT_TRUE(page.Locate(700, 131));
    ASSERT_TRUE(rows.AddHeadRow(0, page.locator));
    ASSERT_TRUE(rows.Process());
    const CStemTable& table = page.localizer.GetStemTable(0);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.GetStem(0).DotCount, 0);  // the note at 700
    EXPECT_EQ(table.GetStem(1).DotCount, 3);
}

TEST(CHeadRowsTest, LedgerWindowsOfAHead) {
    const struct {
        int position;
        int windows;
    } cases[] = {{128, 0}, {136, 0}, {132, 0}, {127, 2}, {137, 2}, {100, 16}, {80, 20}, {200, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(CHeadRows::LedgerWindows(c.position), c.windows);
    }
}

TEST(CHeadRowsTest, OfTwoHeadsOneStepApartOnEachOtherTheOneInASpaceStays) {
    const struct {
        int secondLeft;  // the first head's left edge is 100, its width 12
        int kept;        // heads left
    } cases[] = {{102, 1}, {103, 2}, {98, 1}, {115, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondLeft);
        CLocStem row;
        row.AppendNote(131, {100, 250, 112, 260});
        row.AppendNote(132, {c.secondLeft, 245, c.secondLeft + 12, 255});
        CHeadRows::DropNeighbourHeads(row);
        ASSERT_EQ(row.NoteCount, c.kept);
        bool has131 = false;
        for (int i = 0; i < row.NoteCount; ++i)
            has131 = has131 || row.GetNote(i).position == 131;
        EXPECT_TRUE(has131);
    }
}

TEST(CHeadRowsTest, ATenutoOnTheLedgerLineOfAHeadRowBesideItIsDropped) {
    // A stem just right of a whole note holds a tenuto below at the row of the note's lower ledger line. Once the
    // head row joins the table, the tenuto is the row's ledger line when the note has ledger lines, and stays when
    // it has none. The stem whose tenuto lies elsewhere keeps it either way.
    const struct {
        int position;
        bool kept;
    } cases[] = {{124, false}, {131, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        TRowPage page;
        page.AddHead(300, c.position);
        page.Build();
        CStemTable& table = page.localizer.GetStemTable(0);
        const int line = RowOf(124);
        CLocStem stem;
        stem.StemRect = {360, 180, 363, 260};
        stem.BoundsRect = {340, 180, 363, 330};
        stem.MarkFlags = kMarkTenutoBelow;
        stem.MarkRects[MarkSlot(kMarkTenutoBelow)] = {285, line - 1, 318, line + 2};
        table.InsertAt(0, stem);
        stem.StemRect = {1200, 180, 1203, 260};
        stem.BoundsRect = {1180, 180, 1203, 330};
        stem.MarkRects[MarkSlot(kMarkTenutoBelow)] = {1180, line - 1, 1200, line + 2};
        table.InsertAt(0, stem);
        CHeadRows rows(page.image, page.localizer);
        ASSERT_TRUE(page.Locate(300, c.position));
        ASSERT_TRUE(rows.AddHeadRow(0, page.locator));
        ASSERT_TRUE(rows.Process());
        ASSERT_EQ(table.Count(), 3);
        EXPECT_EQ(table.GetStem(1).StemRect.left, 360);
        EXPECT_EQ((table.GetStem(1).MarkFlags & kMarkTenutoBelow) != 0, c.kept);
        EXPECT_NE(table.GetStem(0).MarkFlags & kMarkTenutoBelow, 0u);
    }
}

TEST(CHeadRowsTest, RowsGoIntoTheStemTableInOrderOfX) {
    TRowPage page;
    page.AddHead(300, 129);
    page.AddHead(700, 131);
    page.Build();
    // Two stems already in the table, right to left.
    CStemTable& table = page.localizer.GetStemTable(0);
    CLocStem stem;
    stem.StemRect = {900, 180, 903, 260};
    table.InsertAt(0, stem);
    stem.StemRect = {500, 180, 503, 260};
    table.InsertAt(1, stem);
    CHeadRows rows(page.image, page.localizer);
    ASSERT_TRUE(page.Locate(300, 129));
    ASSERT_TRUE(rows.AddHeadRow(0, page.locator));
    ASSERT_TRUE(page.Locate(700, 131));
    ASSERT_TRUE(rows.AddHeadRow(0, page.locator));
    EXPECT_TRUE(rows.Process());
    ASSERT_EQ(table.Count(), 4);
    EXPECT_EQ(table.GetStem(0).StemRect.left, 900);
    EXPECT_NEAR(table.GetStem(1).StemRect.left, 682, 3);
    EXPECT_EQ(table.GetStem(2).StemRect.left, 500);
    EXPECT_NEAR(table.GetStem(3).StemRect.left, 282, 3);
    EXPECT_EQ(table.GetStem(1).HeadAdded, 1);
    EXPECT_EQ(table.GetStem(3).GetNote(0).position, 129);
}

}  // namespace
}  // namespace corv
