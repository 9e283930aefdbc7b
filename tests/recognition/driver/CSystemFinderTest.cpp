// CSystemFinder: staves joined into systems at their left ends, two-stave pages, systems side by side, and the
// page's skew indicator.

#include "recognition/driver/CSystemFinder.h"

#include "TestPages.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(CSystemFinderTest, SkewIndicator) {
    const struct {
        const char* name;
        std::vector<int> drifts;  // one stave of 2000 pixels each
        int expected;
    } cases[] = {
        {"straight page", {0, 3, -5, 15}, 0},
        {"falling 20 over 2000: 100", {20}, 100},
        {"rising 20 over 2000: -100", {-20}, -100},
        {"falling staves, rounded mean", {20, 30}, (100 + 67 + 1) / 2},
        {"mixed drifts: no direction", {20, -20, 20, -20}, 0},
        {"one straight among four falling", {0, 20, 20, 20, 20}, 100},
        {"two straight among four falling: not enough", {0, 0, 20, 20, 20, 20}, 0},
        {"falling steeply", {50, 50}, 40},
    };
    test::CAnalysisPage page(2400, 400);
    page.Build();
    const CSystemFinder finder(page.image, page.scale);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSystemTable table;
        for (int drift : c.drifts)
            table.entries[table.count++] = test::StaveEntry(200, 2200, 100, drift);
        EXPECT_EQ(finder.ComputeSkewIndicator(table), c.expected);
        EXPECT_EQ(table.skew, c.expected);
        EXPECT_EQ(table.entries[0].drift, c.drifts[0]);
    }
    // A stave no longer than 16 sixths of an inch is not measured.
    TSystemTable shortStave;
    shortStave.entries[shortStave.count++] = test::StaveEntry(200, 1000, 100, 20);
    EXPECT_EQ(finder.ComputeSkewIndicator(shortStave), 0);
    EXPECT_EQ(shortStave.entries[0].drift, 0);
}

TEST(CSystemFinderTest, PairStaves) {
    const struct {
        const char* name;
        std::vector<int> systemFlags;
        std::vector<int> pairFlags;
        bool paired;
    } cases[] = {
        {"most right ends joined: all pairs marked", {4, 8, 4, 8}, {4, 8, 4, 0}, true},
        {"half of them joined: left alone", {4, 8, 4, 8}, {4, 8, 0, 0}, false},
        {"a pair without its system join: left alone", {4, 8, 0, 0}, {4, 8, 4, 8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSystemTable table;
        table.count = static_cast<int>(c.systemFlags.size());
        for (int i = 0; i < table.count; ++i) {
            table.entries[i].systemFlags = c.systemFlags[i];
            table.entries[i].pairFlags = c.pairFlags[i];
        }
        CSystemFinder::PairStaves(table);
        for (int i = 0; i < table.count; ++i) {
            const int expected = c.paired ? (i % 2 == 0 ? kPairJoinedBelow : kPairJoinedAbove) : 0;
            EXPECT_EQ(table.entries[i].pairFlags & expected, expected) << i;
            if (!c.paired) {
                EXPECT_EQ(table.entries[i].pairFlags, c.pairFlags[i]) << i;
            }
        }
    }
}

// Staves joined by a system barline at their start form one system; the left x moves onto the line.
TEST(CSystemFinderTest, JoinsStavesAtTheirLeftEnds) {
    const struct {
        const char* name;
        bool barline;
        bool barNumber;  // a bar number printed above and left of the upper stave's start
    } cases[] = {
        {"a barline from the top to the bottom stave", true, false},
        {"no barline: two systems", false, false},
        {"a bar number above the start does not carry the left x along", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CAnalysisPage page(1600, 600);
        test::DrawStave(page.bitmap, 200, 1400, 100, 20, 2);
        test::DrawStave(page.bitmap, 200, 1400, 300, 20, 2);
        if (c.barline)
            page.bitmap.Fill(200, 100, 203, 382);
        if (c.barNumber)
            page.bitmap.Fill(185, 70, 201, 95);
        page.Build();
        TSystemTable table;
        table.entries[0] = test::StaveEntry(200, 1400, 100);
        table.entries[1] = test::StaveEntry(200, 1400, 300);
        table.count = 2;
        CSystemFinder finder(page.image, page.scale);
        ASSERT_TRUE(finder.GetSystems(table));
        const int mark = c.barline ? kSystemMarkAtLeft : 0;
        EXPECT_EQ(table.entries[0].systemFlags, c.barline ? mark | kSystemJoinedBelow : 0);
        EXPECT_EQ(table.entries[1].systemFlags, c.barline ? mark | kSystemJoinedAbove : 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_GE(table.entries[i].leftX, 200 - 10) << i;
            EXPECT_LE(table.entries[i].leftX, 200) << i;
            EXPECT_EQ(table.entries[i].samples[0].x, c.barline ? table.entries[i].leftX : 200) << i;
        }
    }
}

// Two systems printed side by side on the same lines of the page: the entry is cut at the white gap and a copy
// holds the right-hand system. The gap is found in windows four sixths of an inch wide from the stave's left x;
// the right-hand system starts inside the window that closes the gap.
TEST(CSystemFinderTest, SplitsSideBySideSystems) {
    test::CAnalysisPage page(2400, 400);
    test::DrawStave(page.bitmap, 100, 1000, 100, 20, 2);
    test::DrawStave(page.bitmap, 1250, 2300, 100, 20, 2);
    test::DrawStave(page.bitmap, 100, 2300, 250, 20, 2);  // a full-width stave below stays whole
    page.Build();
    TSystemTable table;
    table.entries[0] = test::StaveEntry(100, 2300, 100);
    table.entries[1] = test::StaveEntry(100, 2300, 250);
    table.count = 2;
    CSystemFinder finder(page.image, page.scale);
    EXPECT_EQ(finder.SplitSideBySideSystems(table), 1);
    ASSERT_EQ(table.count, 3);
    const TStaveEntry& left = table.entries[0];
    const TStaveEntry& right = table.entries[1];
    EXPECT_EQ(left.rightX, 1000);
    EXPECT_EQ(left.splitFlags, kSplitLeftPart | kSplitLeftFirst | kSplitLeftLast);
    EXPECT_EQ(left.samples[left.sampleCount - 1].x, 1000);
    EXPECT_EQ(right.leftX, 1250);
    EXPECT_EQ(right.samples[0].x, 1250);
    EXPECT_EQ(right.samples[right.sampleCount - 1].x, 2300);
    EXPECT_EQ(right.splitFlags, kSplitRightPart | kSplitRightFirst | kSplitRightLast);
    for (int k = 1; k < right.sampleCount; ++k)
        EXPECT_GT(right.samples[k].x, right.samples[k - 1].x);
    EXPECT_EQ(table.entries[2].splitFlags, 0);
    EXPECT_EQ(table.entries[2].leftX, 100);
}

}  // namespace
}  // namespace corv
