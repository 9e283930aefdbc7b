// The head tests of a window beside a stem on drawn heads: a slanted filled oval and a hollow one beside a stem
// are read as what they are, a window of white or one crossed by a stroke is no head, and the filled test's early
// decisions (solid black, half white) come before any feature.

#include "StemTestSupport.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

constexpr int kStemX = 200;
constexpr int kCentreY = 200;
constexpr int kSpace = 20;  // line spacing: heads 20 tall, windows 18 tall and 27 wide

// Draws an oval centred at (cx, cy), tilted up to the right; with `hole` its slanted interior stays white.
void DrawHead(CTestBitmap& page, double cx, double cy, bool hole) {
    constexpr double kTilt = -0.35;
    for (int y = static_cast<int>(cy) - 12; y <= static_cast<int>(cy) + 12; ++y)
        for (int x = static_cast<int>(cx) - 15; x <= static_cast<int>(cx) + 15; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double u = dx * std::cos(kTilt) + dy * std::sin(kTilt);
            const double v = -dx * std::sin(kTilt) + dy * std::cos(kTilt);
            const bool outer = (u * u) / (12.5 * 12.5) + (v * v) / (8.5 * 8.5) <= 1;
            const double hu = dx * std::cos(-0.6) + dy * std::sin(-0.6);
            const double hv = -dx * std::sin(-0.6) + dy * std::cos(-0.6);
            const bool inner = (hu * hu) / (10.0 * 10.0) + (hv * hv) / (5.5 * 5.5) <= 1;
            if (outer && !(hole && inner))
                page.Set(x, y, true);
        }
}

CStaveParams Params() {
    CStaveParams params = test::DrawnStaveParams();
    params.filledHeadWidth = 24;
    params.openHeadWidth = 25;
    return params;
}

// The window left of a stem at kStemX, 27 wide and 18 tall, centred on kCentreY.
TRect32 LeftWindow() {
    return {kStemX - 27, kCentreY - 9, kStemX, kCentreY + 9};
}

struct THeadCase {
    const char* what;
    bool draw;
    bool hole;
    int expectedUsed;
    int expectedFilled;
};

TEST(HeadTestsTest, HeadsBesideAStemAreReadByKind) {
    const THeadCase cases[] = {
        {"filled oval", true, false, 1, 1},
        {"hollow oval", true, true, 1, 0},
        {"stem alone", false, false, 0, 0},
    };
    for (const THeadCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBitmap page(400, 400);
        page.Fill(kStemX, kCentreY - 70, kStemX + 3, kCentreY + 2);
        if (c.draw)
            DrawHead(page, kStemX - 11.0, kCentreY, c.hole);  // the head runs into the stem
        const CRleImage image = test::BuildImage(page);
        TStemNote note;
        TRect32 window = LeftWindow();
        const int used = note.TestHead(1, kBottomLinePosition + 1, window, image, Params());
        EXPECT_EQ(used, c.expectedUsed) << "score " << note.score;
        EXPECT_EQ(note.used, c.expectedUsed);
        if (used) {
            EXPECT_EQ(note.filled, c.expectedFilled);
            EXPECT_EQ(note.onLeft, 1);
            EXPECT_EQ(note.head.right, kStemX) << "the head keeps the stem side of its window";
            EXPECT_LE(note.head.right - note.head.left, 27);
            EXPECT_GE(note.head.right - note.head.left, 14);
        }
    }
}

TEST(HeadTestsTest, FilledTestDecidesSolidAndHalfWhiteHeadsBeforeItsFeatures) {
    CTestBitmap page(100, 100);
    page.Fill(20, 20, 44, 38);
    const CRleImage image = test::BuildImage(page);
    TStemNote solid;
    solid.head = {20, 20, 44, 38};
    solid.onLeft = 1;
    const std::vector<int> full(24, 18);
    EXPECT_EQ(solid.TestFilledHead(full, image, Params()), 1);
    EXPECT_EQ(solid.filled, 1);
    EXPECT_DOUBLE_EQ(solid.score, 1.0);

    TStemNote half;
    half.head = {20, 20, 44, 38};
    half.score = -1;
    const std::vector<int> halfWhite(24, 8);
    EXPECT_EQ(half.TestFilledHead(halfWhite, image, Params()), 0);
    EXPECT_EQ(half.used, 0);
    EXPECT_DOUBLE_EQ(half.score, -1) << "rejected before any feature is scored";
}

TEST(HeadTestsTest, WidthsAreMeasuredFromTheStemSide) {
    // A left head: 22 columns of ink ending at the stem (the profile's right end), white beyond.
    std::vector<int> profile(40, 0);
    for (int i = 18; i < 40; ++i)
        profile[static_cast<std::size_t>(i)] = 16;
    TStemNote left;
    left.onLeft = 1;
    EXPECT_EQ(left.MeasureFilledWidth(profile, 40, 24, 18), 23);
    EXPECT_EQ(left.MeasureOpenWidth(profile, 40, 25), 22);
    // The same ink read as a right head starts at the far end: no head beside the stem.
    TStemNote right;
    EXPECT_LT(right.MeasureFilledWidth(profile, 40, 24, 18), 13);
}

// The second opinion on a window the head tests refuse reads the ink, not the window: a head is about as wide as the
// mean head from the window's edge at the stem, and nearly a spacing tall, wherever the window's edges cut it. The
// head here stands a few pixels off the stem, so the head tests refuse it; ink narrower than a head, or running on
// past the window, fills the window's middle as well as a head but is none.
TEST(HeadTestsTest, TheSecondOpinionMeasuresTheInkInTheWindow) {
    struct TInkCase {
        const char* what;
        TRect32 block;  // ink drawn beside the stem, none when empty
        bool head;      // drawn as the filled oval instead
        TRect32 window;
        bool accepted;
    };
    const TRect32 none{};
    const TInkCase cases[] = {
        {"a filled head off the stem, cut above and below",
         none,
         true,
         {kStemX - 27, kCentreY - 6, kStemX, kCentreY + 6},
         true},
        {"ink half a head wide in the window's middle",
         {kStemX - 20, kCentreY - 9, kStemX - 7, kCentreY + 9},
         false,
         LeftWindow(),
         false},
        {"ink running on past the window's far edge",
         {kStemX - 50, kCentreY - 7, kStemX, kCentreY + 8},
         false,
         LeftWindow(),
         false},
    };
    for (const TInkCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBitmap page(400, 400);
        page.Fill(kStemX, kCentreY - 70, kStemX + 3, kCentreY + 2);
        if (c.head)
            DrawHead(page, kStemX - 15.0, kCentreY, false);
        else
            page.Fill(c.block.left, c.block.top, c.block.right, c.block.bottom);
        const CRleImage image = test::BuildImage(page);
        THeadWindow window;
        window.rect = c.window;
        window.position = kBottomLinePosition + 1;
        TStemNote tested;
        bool byHeadTests = true;
        EXPECT_EQ(CLocStem::TestWindow(window, image, Params(), tested, &byHeadTests), c.accepted)
            << "score " << tested.score;
        EXPECT_FALSE(byHeadTests) << "the head tests decided, not the second opinion";
        if (c.accepted) {
            EXPECT_EQ(tested.filled, 1);
        }
    }
}

// Cut from a pitch page turned by -4 degrees, as it reads once the shears have turned it straight: a sharp low under
// a stave, whose left upright (columns 17 to 19) stands as a stem. The window right of it (columns 20 to 47, rows
// 17 to 30), 13 rows tall between two expected lines of the walk through the gap, holds the sharp's upper thick bar,
// which the head tests refuse. Read as a whole window its middle is black nearly throughout, but the bar is 11 rows
// tall and 18 columns wide from the upright: no head (it was read as a filled head below the stave).
TEST(HeadTestsTest, ASharpsThickBarBesideItsUprightIsNoFilledHead) {
    const std::vector<std::string> rows = {
        "................................................................",
        "...........................................#.............##.....",
        "...........................................#####################",
        "..........................##...............#####################",
        "........................###.................#############..#####",  // 650
        "........................###.....................................",
        "........................####....................................",
        "........................####....................................",
        ".........................###....................................",
        ".........................###....................................",  // 655
        ".........................###....................................",
        "..................##.....###....................................",
        "..................##.....###....................................",
        "...................##.....###...................................",
        "...................##.....###...................................",  // 660
        "...................##.....###...................................",
        "..................###.....###...................................",
        "..................###.....###......####.........................",
        "..................###.....####...#######........................",
        "..................###.....##############........................",  // 665
        "..................###....###############........................",
        "...............#..######################........................",
        "..............##########################...#.............##...##",
        "..........##############################...#####################",
        "........###############################....#####################",  // 670
        ".......################################.....####################",
        ".......###############################..................########",
        "........#############################..................#########",
        "........##########################....................##########",
        "........#######################......................###########",  // 675
        ".......#######################......................############",
        "......########.#######...#####......................############",
        "......######.....###....######.....................#############",
        ".................###....#####.....................##############",
        ".................###....#####....................###############",  // 680
        ".................###....####....................################",
        ".................###....####....................################",
        ".................###....####....................################",
        ".................###....####....................################",
        ".................###....####...................#################",  // 685
        ".................###....#####....#####.........#################",
        ".................###....##############.........#################",
        ".................####.#################.........################",
        ".............##..######################..........###############",
        "............###########################..........###############",  // 690
        ".........##############################...........##############",
        "......#################################............#############",
        ".....##################################.............###########.",
        ".....#################################...............##...###...",
        ".....################################...........................",  // 695
        ".....#############################..............................",
        ".....########################...................................",
        ".....########################...................................",
        "......###############....####...................................",
        "......#######..#.####....####...................................",  // 700
        ".......###.......####....####...................................",
        "..................###.....###...................................",
        "..................###.....####..................................",
        "..................###.....####..................................",
        ".................###.....####...................................",  // 705
        ".................###......###...................................",
        "................###......####...................................",
        "................###......##.....................................",
        "................###.............................................",
        "................###.............................................",  // 710
        ".................##.............................................",
        ".................##.............................................",
        ".................#..............................................",
        "................................................................",
        "................................................................",  // 715
    };
    TStaveEntry entry;
    entry.spacing = 21;
    entry.typicalBlack = 15;
    CStaveParams params;
    params.entry = &entry;
    params.staveHeight = 84;
    params.filledHeadWidth = 24;
    params.openHeadWidth = 25;
    const CRleImage image = test::BuildImage(test::FromRows(rows));
    THeadWindow window;
    window.rect = {20, 17, 47, 30};
    window.side = 1;
    window.position = 164;
    TStemNote tested;
    bool byHeadTests = true;
    EXPECT_FALSE(CLocStem::TestWindow(window, image, params, tested, &byHeadTests))
        << "read as a " << (tested.filled ? "filled" : "open") << " head, score " << tested.score;
    EXPECT_FALSE(byHeadTests);
}

}  // namespace
}  // namespace corv
