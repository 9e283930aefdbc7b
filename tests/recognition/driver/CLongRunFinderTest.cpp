// CLongRunFinder: long runs of drawn pages, bridging, merging and the line-spacing estimate.

#include "recognition/driver/CLongRunFinder.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace corv {
namespace {

using test::CTestBitmap;

// 300 dpi: unit 4, sixth inch 50; the centre window of the long-run search is [700, 900).
constexpr int kWidth = 1600;
constexpr int kHeight = 700;

void DrawStave(CTestBitmap& page, int left, int right, int top, int spacing = 20, int thickness = 2) {
    for (int line = 0; line < 5; ++line)
        page.Fill(left, top + line * spacing, right, top + line * spacing + thickness);
}

struct CPage {
    CTestBitmap bitmap{kWidth, kHeight};
    CRleImage image;
    CLongRunList list;

    const CLongRunFinder& Finder() {
        image = test::BuildImage(bitmap);
        finder.emplace(image, TPageScale::For(image, 300));
        return *finder;
    }
    std::optional<CLongRunFinder> finder;
};

TEST(CLongRunFinderTest, DarkBordersAreSkippedThinFullWidthLinesAreNot) {
    const struct {
        const char* name;
        int top, thickness;
        bool kept;
    } cases[] = {
        {"thick dark frame along the top", 16, 20, false},
        {"thick dark frame along the bottom", kHeight - 40, 30, false},
        {"thin full-width line near the top (a cropped stave's line)", 18, 2, true},
        {"thin full-width line near the bottom", kHeight - 20, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPage page;
        page.bitmap.Fill(0, c.top, kWidth, c.top + c.thickness);
        const CLongRunFinder& finder = page.Finder();
        finder.FindLongRuns(page.list);
        bool found = false;
        for (int i = 1; i < page.list.Count(); ++i)
            found |= std::abs(page.list.Run(i).ym - c.top) <= c.thickness;
        EXPECT_EQ(found, c.kept);
    }
}

TEST(CLongRunFinderTest, ThickLinesMergeIntoOneRunPerLine) {
    // Up to a sixth of an inch / 8 rows (6 here) a line is traced as one record; thicker lines than staff
    // lines ever are come apart in pieces the merge estimate takes for the line distance.
    for (int thickness : {1, 3, 5}) {
        SCOPED_TRACE(thickness);
        CPage page;
        DrawStave(page.bitmap, 200, 1400, 200, 24, thickness);
        const CLongRunFinder& finder = page.Finder();
        ASSERT_GT(finder.FindLongRuns(page.list), 1);
        finder.CleanLongRuns(page.list);
        ASSERT_EQ(page.list.Count() - 1, 5);
        EXPECT_EQ(page.list.m_spacing, 0) << "one stave gives four distances; the page spacing needs five";
        for (int i = 1; i <= 5; ++i) {
            EXPECT_LE(page.list.Run(i).x0, 200 + 1);
            EXPECT_GE(page.list.Run(i).x1, 1400 - 1);
        }
    }
}

TEST(CLongRunFinderTest, LinesOutsideTheCentreWindowAndIsolatedLinesAreNoRuns) {
    CPage page;
    page.bitmap.Fill(100, 100, 500, 102);   // never reaches the centre window
    page.bitmap.Fill(300, 600, 1300, 602);  // a title underline, far from every other line
    DrawStave(page.bitmap, 200, 1400, 250);
    const CLongRunFinder& finder = page.Finder();
    finder.FindLongRuns(page.list);
    EXPECT_EQ(page.list.Count() - 1, 6) << "the short line is no long run";
    finder.CleanLongRuns(page.list);
    ASSERT_EQ(page.list.Count() - 1, 5) << "the isolated underline is dropped";
    EXPECT_EQ(page.list.Run(1).ym, 250);
}

TEST(CLongRunFinderTest, BridgedRunLengthCrossesShortGaps) {
    CPage page;
    // Runs of one row: two short ones, a broken line (gap of one pixel), two short ones.
    page.bitmap.Fill(100, 50, 110, 51);
    page.bitmap.Fill(120, 50, 130, 51);
    page.bitmap.Fill(200, 50, 400, 51);
    page.bitmap.Fill(401, 50, 600, 51);
    page.bitmap.Fill(700, 50, 710, 51);
    page.bitmap.Fill(720, 50, 730, 51);
    const CLongRunFinder& finder = page.Finder();
    const struct {
        const char* name;
        int x, length, start;
    } cases[] = {
        {"in the one-pixel gap", 400, 400, 200}, {"in a long run: plain length", 300, 200, 200},
        {"left of the first run", 50, 0, 0},     {"in the first run", 105, 10, 100},
        {"in a wide white gap", 650, 0, 0},      {"beyond the width", kWidth, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProbeRun run = finder.BridgedRunLength(50, c.x);
        EXPECT_EQ(run.length, c.length);
        if (c.length > 0) {
            EXPECT_EQ(run.start, c.start);
        }
    }
    EXPECT_EQ(finder.RunLengthAt(50, 400).length, 0);
}

// Staves stepping through many sizes must not pull the merge distance up to their common middle.
TEST(CLongRunFinderTest, MergeDistanceFollowsTheSmallestStavesOfAMixedPage) {
    CPage page;
    const CLongRunFinder& finder = page.Finder();
    int y = 100;
    for (int spacing : {12, 13, 14, 16, 18, 20, 22}) {
        for (int line = 0; line < 5; ++line, y += spacing) {
            TLongRun run;
            run.x0 = run.xm1 = 200;
            run.x1 = run.xm2 = 1400;
            run.y0 = run.y1 = run.ym = run.firstRow = y;
            ASSERT_TRUE(page.list.Open(run));
        }
        y += 60;
    }
    const int distance = finder.MergeDistance(page.list);
    EXPECT_GT(distance, 0);
    EXPECT_LT(distance, 12);
    const int count = page.list.Count();
    EXPECT_EQ(finder.MergeCloseRuns(page.list), count) << "lines 12 pixels apart stay apart";
}

}  // namespace
}  // namespace corv
