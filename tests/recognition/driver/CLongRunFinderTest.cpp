// CLongRunFinder: long runs of drawn pages, bridging, merging and the line-spacing estimate.

#include "recognition/driver/CLongRunFinder.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace corv {
namespace {

using test::CAnalysisPage;
using test::DrawStave;

// The analysis page: 300 dpi, the centre window of the long-run search is [700, 900).
constexpr int kWidth = 1600;
constexpr int kHeight = 700;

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
        CAnalysisPage page;
        CLongRunList list;
        page.bitmap.Fill(0, c.top, kWidth, c.top + c.thickness);
        page.Build();
        const CLongRunFinder& finder = *page.finder;
        finder.FindLongRuns(list);
        bool found = false;
        for (int i = 1; i < list.Count(); ++i)
            found |= std::abs(list.Run(i).ym - c.top) <= c.thickness;
        EXPECT_EQ(found, c.kept);
    }
}

TEST(CLongRunFinderTest, ThickLinesMergeIntoOneRunPerLine) {
    // A line up to a sixth of an inch / 8 rows thick (6 here) is traced as one record. Much thicker lines, thicker
    // than any staff line, come apart in pieces whose distance the merge estimate takes for the line distance.
    for (int thickness : {1, 3, 5}) {
        SCOPED_TRACE(thickness);
        CAnalysisPage page;
        CLongRunList list;
        DrawStave(page.bitmap, 200, 1400, 200, 24, thickness);
        page.Build();
        const CLongRunFinder& finder = *page.finder;
        ASSERT_GT(finder.FindLongRuns(list).value_or(0), 1);
        finder.CleanLongRuns(list);
        ASSERT_EQ(list.Count() - 1, 5);
        EXPECT_EQ(list.m_spacing, 0) << "one stave gives four distances; the page spacing needs five";
        for (int i = 1; i <= 5; ++i) {
            EXPECT_LE(list.Run(i).x0, 200 + 1);
            EXPECT_GE(list.Run(i).x1, 1400 - 1);
        }
    }
}

// A line that ends before the middle of the page is found by the second search through the left quarter (a
// staff may be that short); lines that stand alone are dropped by the cleaning, and the list stays in page order.
TEST(CLongRunFinderTest, ShortAndIsolatedLinesAreFoundThenDropped) {
    CAnalysisPage page;
    CLongRunList list;
    page.bitmap.Fill(100, 100, 500, 102);   // never reaches the centre window
    page.bitmap.Fill(100, 140, 200, 142);   // reaches neither window
    page.bitmap.Fill(300, 600, 1300, 602);  // a title underline, far from every other line
    DrawStave(page.bitmap, 200, 1400, 250);
    page.Build();
    const CLongRunFinder& finder = *page.finder;
    finder.FindLongRuns(list);
    ASSERT_EQ(list.Count() - 1, 7) << "the short line is a long run of the second search";
    EXPECT_EQ(list.Run(1).ym, 100);
    EXPECT_LE(list.Run(1).x1, 500) << "cut to its ink";
    for (int i = 2; i < list.Count(); ++i)
        EXPECT_GT(list.Run(i).ym, list.Run(i - 1).ym);
    finder.CleanLongRuns(list);
    ASSERT_EQ(list.Count() - 1, 5) << "the isolated lines are dropped";
    EXPECT_EQ(list.Run(1).ym, 250);
}

TEST(CLongRunFinderTest, BridgedRunLengthCrossesShortGaps) {
    CAnalysisPage page;
    CLongRunList list;
    // Runs of one row: two short ones, a broken line (gap of one pixel), two short ones.
    page.bitmap.Fill(100, 50, 110, 51);
    page.bitmap.Fill(120, 50, 130, 51);
    page.bitmap.Fill(200, 50, 400, 51);
    page.bitmap.Fill(401, 50, 600, 51);
    page.bitmap.Fill(700, 50, 710, 51);
    page.bitmap.Fill(720, 50, 730, 51);
    page.Build();
    const CLongRunFinder& finder = *page.finder;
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
    CAnalysisPage page;
    CLongRunList list;
    page.Build();
    const CLongRunFinder& finder = *page.finder;
    int y = 100;
    for (int spacing : {12, 13, 14, 16, 18, 20, 22}) {
        for (int line = 0; line < 5; ++line, y += spacing) {
            TLongRun run;
            run.x0 = run.xm1 = 200;
            run.x1 = run.xm2 = 1400;
            run.y0 = run.y1 = run.ym = run.firstRow = y;
            ASSERT_TRUE(list.Open(run));
        }
        y += 60;
    }
    const int distance = finder.MergeDistance(list);
    EXPECT_GT(distance, 0);
    EXPECT_LT(distance, 12);
    const int count = list.Count();
    EXPECT_EQ(finder.MergeCloseRuns(list), count) << "lines 12 pixels apart stay apart";
}

}  // namespace
}  // namespace corv
