// Profile peak runs, the stave's spaces inside a box and the union of packed rectangles: the run's bounds and
// peak on crafted profiles (a start at the threshold, dips at and just above 5/6 of it, ties), the next run in
// both directions, and bands clipped to a box that holds one space only.

#include "recognition/notes/PeakRuns.h"

#include "TestPages.h"
#include "recognition/driver/TSystemTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

TEST(PeakRunsTest, FindPeakRunBoundsAndPeak) {
    const struct {
        const char* name;
        std::vector<int> values;
        int threshold;
        int start;
        int peak;  // -1: no run
        int first, last, peakIndex;
    } cases[] = {
        {"a start exactly at the threshold gives no run", {0, 12, 12, 0}, 12, 1, -1, 0, 0, 0},
        {"a run between two low values", {0, 13, 20, 15, 0}, 12, 2, 20, 1, 3, 2},
        {"leftwards the first of equal peaks wins", {0, 20, 14, 20, 13, 0}, 12, 3, 20, 1, 4, 3},
        {"a dip to exactly 5t/6 ends the run", {0, 30, 30, 20, 30, 0}, 24, 1, 30, 1, 2, 1},
        {"a dip just above 5t/6 is bridged", {0, 30, 31, 21, 35, 0}, 24, 1, 35, 1, 4, 4},
        {"shallow values past a quarter of t end the run", {0, 13, 11, 11, 11, 11, 13, 0}, 12, 1, 13, 1, 4, 1},
        {"a run reaching the profile's end", {0, 0, 13, 14}, 12, 2, 14, 2, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int index = c.start;
        int last = -5;
        int peakIndex = -5;
        const int peak = FindPeakRun(c.values, static_cast<int>(c.values.size()), c.threshold, index, last, peakIndex);
        EXPECT_EQ(peak, c.peak);
        if (c.peak < 0) {
            EXPECT_EQ(index, c.start);
            continue;
        }
        EXPECT_EQ(index, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(peakIndex, c.peakIndex);
    }
}

TEST(PeakRunsTest, NextPeakRunWalksTheRunsBothWays) {
    const std::vector<int> values = {0, 20, 20, 0, 0, 0, 18, 0, 0, 25, 25, 25, 0};
    const int count = static_cast<int>(values.size());
    int index = -1;
    int last = 0;
    int peakIndex = 0;
    std::vector<std::pair<int, int>> runs;
    while (NextPeakRun(values, count, 10, index, last, peakIndex, false) > 0) {
        runs.emplace_back(index, last);
        index = last;
    }
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{1, 2}, {6, 6}, {9, 11}}));
    EXPECT_EQ(index, count);

    index = 9;
    EXPECT_EQ(NextPeakRun(values, count, 10, index, last, peakIndex, true), 18);
    EXPECT_EQ(index, 6);
    index = 1;
    EXPECT_EQ(NextPeakRun(values, count, 10, index, last, peakIndex, true), -1) << "no start left of the first";
    EXPECT_EQ(index, -1);
    index = count - 1;
    EXPECT_EQ(NextPeakRun(values, count, 10, index, last, peakIndex, false), -1) << "a start past the end";
    EXPECT_EQ(index, count);
}

TEST(PeakRunsTest, StaveSpaceBandsFollowTheLinesAndClipToTheBox) {
    TSystemTable table;
    table.count = 1;
    table.entries[0] = test::StaveEntry(100, 1000, 200);  // lines at 200, 220 .. 280
    const int unit = 4;
    TSpaceBands bands;
    StaveSpaceBands(table, unit, {300, 190, 400, 300}, bands);
    const TSpaceBands whole = {{{14, 26}, {34, 46}, {54, 66}, {74, 86}}};
    EXPECT_EQ(bands, whole);
    // A box inside the second space only: its bands are clipped to the box, the others empty or inverted.
    StaveSpaceBands(table, unit, {300, 226, 400, 236}, bands);
    EXPECT_EQ(bands[1][0], 0);
    EXPECT_EQ(bands[1][1], 9);
    EXPECT_GT(bands[0][0], bands[0][1]);
    EXPECT_GT(bands[3][0], bands[3][1]);
}

TEST(PeakRunsTest, UnionOfPackedRects) {
    const auto pack = [](int a, int b) {
        return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 16);
    };
    const TRleRect u = CPageRecognizer::UnionOfPackedRects(pack(10, 20), pack(30, 40), pack(5, 25), pack(35, 38));
    EXPECT_EQ(u.left, 5);
    EXPECT_EQ(u.top, 20);
    EXPECT_EQ(u.right, 35);
    EXPECT_EQ(u.bottom, 40);
}

}  // namespace
}  // namespace corv
