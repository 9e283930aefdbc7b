// CStaveAssembler: starting a stave, filling a missing line, end votes, balancing and the system-table entry.

#include "recognition/driver/CStaveAssembler.h"

#include "TestPages.h"
#include "recognition/driver/CLongRunFinder.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <optional>

namespace corv {
namespace {

using test::CAnalysisPage;
using test::DrawStave;

// Every run gets the same middle stretch, x 650 to 750 at the row of its left end, whatever y1 is.
// Callers therefore pass runs that begin left of 650 and end right of 750.
TLongRun MakeRun(int x0, int y0, int x1, int y1) {
    TLongRun run;
    run.x0 = x0;
    run.y0 = y0;
    run.x1 = x1;
    run.y1 = y1;
    run.xm1 = 650;
    run.xm2 = 750;
    run.ym = run.firstRow = y0;
    return run;
}

TEST(CStaveAssemblerTest, SlopesOfTheFirstTwoRunsDecideTheStart) {
    // Runs 1024 pixels long: a rise of dy pixels is a slope of dy / 1024.
    const struct {
        // The cases sit on both sides of each limit. With equal left ends a slope difference of 4
        // starts a stave and 5 does not; with left ends 250 apart the limit moves to between 8 and
        // 9. The last case has equal slopes, so only the steepness itself can refuse it.
        const char* name;
        int slopeA, slopeB, offsetB;  // offsetB moves run B's ends sideways
        bool starts;
    } cases[] = {
        {"30 and 34", 30, 34, 0, true},
        {"30 and 35", 30, 35, 0, false},
        {"30 and 38, left ends more than 4X apart", 30, 38, 250, true},
        {"30 and 39, left ends more than 4X apart", 30, 39, 250, false},
        {"64 is too steep for a stave line", 64, 64, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAnalysisPage page;
        page.Build();
        const CStaveAssembler& assembler = *page.assembler;
        CLongRunList list;
        list.m_spacing = 20;
        list.m_mergeDistance = 15;
        // 1024 pixels long, or 1024 + 250 with a rise scaled to keep the slope.
        const int slopes[5] = {c.slopeA, c.slopeB, 32, 32, 32};
        for (int i = 0; i < 5; ++i) {
            // For run B only the left end moves, from 400 to 150, while the right end stays at
            // 1424.
            const int length = 1024 + (i == 1 ? c.offsetB : 0);
            // The rise is rounded up so that the slope survives integer division. For slope 38
            // over 1274 pixels the rise is 48, and 48 * 1024 / 1274 is 38.6, cut to 38; a rise of
            // 47 would give only 37.
            const int rise = (slopes[i] * length + 1023) / 1024;
            ASSERT_TRUE(list.Open(MakeRun(400 - (length - 1024), 100 + 20 * i, 1424, 100 + 20 * i + rise)));
            // Runs are numbered from 1 in the order they were opened. This check stops the test if
            // rounding has spoiled the slope a case depends on.
            ASSERT_EQ(CStaveAssembler::Slope(list.Run(i + 1)), slopes[i]);
        }
        TStaveRecord record;
        const int used = assembler.BuildStave(1, record, list);
        EXPECT_EQ(used > 0, c.starts) << used;
    }
}

TEST(CStaveAssemblerTest, AMissingMiddleLineIsFoundWhenItIsThere) {
    // Both passes offer the same four long runs, so a different line count can only come from the
    // pixels of the page.
    for (bool lineOnPage : {true, false}) {
        SCOPED_TRACE(lineOnPage ? "line on the page, its long run dropped" : "line missing from the page");
        CAnalysisPage page;
        DrawStave(page.bitmap, 200, 1400, 200, 20, 2);
        if (!lineOnPage)
            page.bitmap.Fill(200, 240, 1400, 242, false);
        page.Build();
        const CStaveAssembler& assembler = *page.assembler;
        CLongRunList list;
        list.m_spacing = 20;
        list.m_mergeDistance = 15;
        // The run at row 240 is left out in both passes, which leaves a step of 40 between 220 and
        // 260 where the list's spacing is 20.
        for (int y : {200, 220, 260, 280})
            ASSERT_TRUE(list.Open(MakeRun(200, y, 1400, y)));
        TStaveRecord record;
        // The result counts the long runs used, not the lines in the record: it stays 4 even when
        // the fifth line is recovered from the page.
        EXPECT_EQ(assembler.BuildStave(1, record, list), 4);
        EXPECT_EQ(record.LineCount(), lineOnPage ? 5 : 4);
        EXPECT_EQ(record.slot[record.FirstSlot()].FirstY(), 200);
    }
}

TEST(CStaveAssemblerTest, VotesGroupLinesStartingTogether) {
    CAnalysisPage page;
    page.Build();
    const CStaveAssembler& assembler = *page.assembler;
    TStaveRecord record;
    // The end slot is exclusive: slots 4 to 8 hold the five lines.
    record.Header(kStaveFirstSlot) = 4;
    record.Header(kStaveEndSlot) = 9;
    const int lefts[5] = {301, 300, 302, 301, 300};  // within half a unit of each other
    // The right ends step left by two pixels per line: 1400, 1398, 1396, 1394 and 1392.
    for (int k = 0; k < 5; ++k)
        CStaveAssembler::LineFromLongRun(record.slot[4 + k],
                                         MakeRun(lefts[k], 100 + 20 * k, 1400 - 2 * k, 100 + 20 * k), 0);
    // The second argument picks the end, 0 for left and 1 for right. The left ends span only 300
    // to 302, so all five lines share one group and the next group stays empty.
    assembler.VoteStaveEnds(record, 0);
    EXPECT_EQ(record.Header(kLeftOuterX), 301);
    EXPECT_EQ(record.Header(kLeftOuterCount), 5);
    EXPECT_EQ(record.Header(kLeftNextCount), 0);
    assembler.VoteStaveEnds(record, 1);
    // A distance of 2 from the group's first line still joins it, but 4 does not, so the outer
    // group closes after two lines and 1396 opens the next.
    EXPECT_EQ(record.Header(kRightOuterX), 1400);
    EXPECT_EQ(record.Header(kRightOuterCount), 2) << "1400 and 1398; 1396 and below form the next group";
    EXPECT_EQ(record.Header(kRightOuterSlot), 4) << "the right group keeps its first line";
    EXPECT_EQ(record.Header(kRightNextX), 1396);
}

TEST(CStaveAssemblerTest, PaddingAddsGuideLinesOnlyWhereThereIsRoom) {
    const struct {
        const char* name;
        // The lines run from top to top + 80. In the cropped case a line one spacing further out
        // would fall on row 0 or 120 of a page 124 rows high, and none is added.
        int height, top, lines;
    } cases[] = {
        {"room above and below", 700, 200, 7},
        {"tightly cropped stave: no room above or below", 124, 20, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAnalysisPage page(1600, c.height);
        page.Build();
        const CStaveAssembler& assembler = *page.assembler;
        TStaveRecord record = test::StaveRecord(200, 1400, c.top);
        EXPECT_EQ(assembler.BalanceStaveLines(record, 1), c.lines);
        // This call works on the record the previous one has padded. The check of the first row
        // after it shows that the guide lines went and the real top line stayed.
        EXPECT_EQ(assembler.BalanceStaveLines(record, 0), 5) << "the short guide lines are trimmed first";
        EXPECT_EQ(record.slot[record.FirstSlot()].FirstY(), c.top);
    }
}

// The record of the stave drawn over [200, 1400) from row 200 (StaveRecord), with both its ends voted.
TStaveRecord VotedStaveRecord(const CStaveAssembler& assembler) {
    TStaveRecord record = test::StaveRecord(200, 1400, 200);
    assembler.VoteStaveEnds(record, 0);
    assembler.VoteStaveEnds(record, 1);
    return record;
}

TEST(CStaveAssemblerTest, SolidBlackBlockIsNoStave) {
    // The record is the same in both passes, so the refusal must come from looking at the page.
    // The block covers exactly the rows of the stave, 200 to 281.
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid block" : "stave");
        CAnalysisPage page;
        DrawStave(page.bitmap, 200, 1400, 200);
        if (solid)
            page.bitmap.Fill(200, 200, 1400, 282);
        page.Build();
        const CStaveAssembler& assembler = *page.assembler;
        const TStaveRecord record = VotedStaveRecord(assembler);
        TSystemTable table;
        EXPECT_EQ(assembler.AddStaveEntry(table, record), solid ? 0 : 1);
        EXPECT_EQ(table.count, solid ? 0 : 1);
        if (!solid) {
            const TStaveEntry& entry = table.entries[0];
            EXPECT_EQ(entry.sampleCount, 5) << "four-point lines: two levels";
            EXPECT_EQ(entry.leftX, 200);
            EXPECT_EQ(entry.rightX, 1400);
            // Two levels of halving give 2 * 2 + 1 = 5 samples, 300 pixels apart: 200, 500, 800,
            // 1100 and 1400.
            EXPECT_EQ(entry.samples[1].x, 200 + (1200 >> 2));
            EXPECT_EQ(entry.samples[2].x, 800);
            EXPECT_EQ(entry.samples[4].y[4], 280);
        }
    }
}

TEST(CStaveAssemblerTest, TheSystemTableHoldsThirtySixStaves) {
    CAnalysisPage page;
    DrawStave(page.bitmap, 200, 1400, 200);
    page.Build();
    const CStaveAssembler& assembler = *page.assembler;
    // One record can fill the whole table because entries at the same position are neither merged
    // nor refused.
    const TStaveRecord record = VotedStaveRecord(assembler);
    TSystemTable table;
    for (int i = 0; i < kMaxStaves; ++i)
        ASSERT_EQ(assembler.AddStaveEntry(table, record), 1);
    EXPECT_EQ(assembler.AddStaveEntry(table, record), 0) << "a 37th entry is refused, not written past the table";
    EXPECT_EQ(table.count, kMaxStaves);
}

TEST(CStaveAssemblerTest, PolylineYAtUsesTheMiddleSegmentFlat) {
    TStaveLine line;
    line.w[kLineFirst] = kLinePointsStart;
    line.w[kLineEnd] = kLinePointsEnd;
    // Four points stored as x, y pairs: (0, 10), (100, 20), (200, 30) and (300, 50).
    const int points[8] = {0, 10, 100, 20, 200, 30, 300, 50};
    for (int i = 0; i < 8; ++i)
        line.w[kLinePointsStart + i] = static_cast<std::int16_t>(points[i]);
    const struct {
        int x, y;
    } cases[] = {{-5, 10}, {0, 10}, {50, 15}, {150, 20}, {200, 20}, {250, 40}, {300, 50}, {400, 50}};
    // Between the second and third points the second point's y holds, up to and including x 200,
    // which gives 20 and not 30. The last segment then starts from 30, so x 250 gives 30 + 20 / 2
    // = 40. Outside the points the nearest end's y is used.
    for (const auto& c : cases)
        EXPECT_EQ(PolylineYAt(c.x, line), c.y) << c.x;
}

}  // namespace
}  // namespace corv
