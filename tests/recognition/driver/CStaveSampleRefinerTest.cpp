// CStaveSampleRefiner: samples moved onto the middle of the printed lines, ends kept clear of brackets and
// barlines, heavy strokes at the right end, and out-of-order samples dropped.

#include "recognition/driver/CStaveSampleRefiner.h"

#include "TestPages.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// A table of one stave over [left, right) whose samples lie `offset` rows below lines drawn from row `top`.
TSystemTable OneStave(int left, int right, int top, int offset = 0) {
    TSystemTable table;
    table.count = 1;
    table.entries[0] = test::StaveEntry(left, right, top + offset);
    return table;
}

TEST(CStaveSampleRefinerTest, SamplesMoveToTheMiddleOfTheLines) {
    const struct {
        const char* name;
        int thickness;
        int offset;    // where the samples start, relative to the lines' first rows
        int expected;  // the refined y, relative to the lines' first rows
    } cases[] = {
        {"3 rows: the middle row", 3, 0, 1},
        {"4 rows: the upper middle row", 4, 0, 1},
        {"samples two rows low find the band above", 3, 2, 1},
        {"a band of two units is no line: unchanged", 8, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CAnalysisPage page(1600, 500);
        test::DrawStave(page.bitmap, 200, 1400, 200, 20, c.thickness);
        page.Build();
        TSystemTable table = OneStave(200, 1400, 200, c.offset);
        CStaveSampleRefiner(page.image, page.scale).RefineStaveSamples(table);
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 5; ++j)
                EXPECT_EQ(table.entries[0].samples[k].y[j], 200 + 20 * j + c.expected) << k << " " << j;
    }
}

TEST(CStaveSampleRefinerTest, LeftEnds) {
    const struct {
        const char* name;
        int strokeLeft, strokeRight;  // a tall stroke across the stave and 8 rows beyond
        int breakAt;                  // a 3-pixel white cut through all lines (0: none)
        int startX;                   // the stave's left x before refinement
        int expected;
    } cases[] = {
        {"a bracket with white space before the lines: left x at the lines", 180, 190, 0, 185, 200},
        {"no stroke: unchanged", 0, 0, 0, 200, 200},
        {"a bracket touching the lines: unchanged", 190, 200, 0, 190, 190},
        {"a tall stroke inside the stave and a break after it: unchanged", 230, 236, 250, 200, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CAnalysisPage page(1600, 500);
        test::DrawStave(page.bitmap, 200, 1400, 200, 20, 2);
        if (c.strokeRight > 0)
            page.bitmap.Fill(c.strokeLeft, 192, c.strokeRight, 290);
        if (c.breakAt > 0)
            page.bitmap.Fill(c.breakAt, 190, c.breakAt + 3, 300, false);
        page.Build();
        TSystemTable table = OneStave(c.startX, 1400, 200);
        CStaveSampleRefiner(page.image, page.scale).RefineStaveSamples(table);
        EXPECT_EQ(table.entries[0].leftX, c.expected);
        EXPECT_EQ(table.entries[0].samples[0].x, c.expected);
    }
}

TEST(CStaveSampleRefinerTest, RightEnds) {
    const struct {
        const char* name;
        int barLeft, barRight;  // a barline across the stave (0: none)
        int linesEnd;           // where the drawn lines end
        int startX;             // the stave's right x before refinement
        int expected;
    } cases[] = {
        {"lines ending in a barline: the first white column after it", 1396, 1400, 1400, 1400, 1400},
        {"the estimate short of the barline moves past it", 1396, 1400, 1400, 1380, 1400},
        {"a barline after a white gap: the lines' last column", 1396, 1400, 1380, 1400, 1379},
        {"no barline: unchanged", 0, 0, 1400, 1400, 1400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CAnalysisPage page(1600, 500);
        test::DrawStave(page.bitmap, 200, c.linesEnd, 200, 20, 2);
        if (c.barRight > 0)
            page.bitmap.Fill(c.barLeft, 200, c.barRight, 282);
        page.Build();
        TSystemTable table = OneStave(200, c.startX, 200);
        CStaveSampleRefiner(page.image, page.scale).RefineStaveSamples(table);
        EXPECT_EQ(table.entries[0].rightX, c.expected);
        EXPECT_EQ(table.entries[0].samples[4].x, c.expected);
        EXPECT_EQ(table.entries[0].heavyStroke[0], 0);
    }
}

// A final barline whose thick stroke is black over the whole window (beyond the stave's height) after a thin
// one: the stroke's extent runs from the thin stroke's right edge (value 18, the new right x) to just left of
// the thick stroke (value 17).
TEST(CStaveSampleRefinerTest, HeavyStrokeAtTheRightEnd) {
    test::CAnalysisPage page(1600, 500);
    test::DrawStave(page.bitmap, 200, 1400, 200, 20, 2);
    page.bitmap.Fill(1326, 200, 1330, 282);
    page.bitmap.Fill(1340, 150, 1400, 330);
    page.Build();
    TSystemTable table = OneStave(200, 1400, 200);
    CStaveSampleRefiner refiner(page.image, page.scale);
    EXPECT_EQ(refiner.AnalyseRightEnd(table.entries[0], 0), 1);
    const TStaveEntry& entry = table.entries[0];
    EXPECT_EQ(entry.heavyStroke[0], 1337);
    EXPECT_EQ(entry.heavyStroke[1], 1330);
    EXPECT_EQ(entry.rightX, 1330);
    EXPECT_EQ(entry.samples[4].x, 1330);

    // Without a stroke the end is left alone.
    TSystemTable plain = OneStave(200, 1300, 200);
    EXPECT_EQ(refiner.AnalyseRightEnd(plain.entries[0], 0), 0);
    EXPECT_EQ(plain.entries[0].rightX, 1300);
    EXPECT_EQ(plain.entries[0].heavyStroke[0], 0);
}

TEST(CStaveSampleRefinerTest, RemovesSamplesThatDoNotIncrease) {
    const struct {
        const char* name;
        std::vector<int> xs;
        std::vector<int> expected;
    } cases[] = {
        {"in order: kept", {100, 200, 300}, {100, 200, 300}},
        {"two samples at one x: the second goes", {100, 100, 300}, {100, 300}},
        {"an end moved past its neighbours", {100, 400, 300, 350, 500}, {100, 400, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSystemTable table;
        table.count = 1;
        TStaveEntry& entry = table.entries[0];
        entry.sampleCount = static_cast<int>(c.xs.size());
        for (std::size_t k = 0; k < c.xs.size(); ++k) {
            entry.samples[k].x = c.xs[k];
            entry.samples[k].y[0] = static_cast<int>(k);
        }
        entry.rightX = 9999;
        CStaveSampleRefiner::RemoveNonIncreasingSamples(table);
        ASSERT_EQ(entry.sampleCount, static_cast<int>(c.expected.size()));
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(entry.samples[k].x, c.expected[k]);
        EXPECT_EQ(entry.samples[c.expected.size()].x, 0);
        EXPECT_EQ(entry.rightX, c.expected.back());
    }
}

}  // namespace
}  // namespace corv
