// InterpolateStaveLines: the lines of a stave between its samples.

#include "recognition/driver/TSystemTable.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TStaveEntry Entry(std::initializer_list<std::pair<int, int>> samples) {
    TStaveEntry entry;
    int k = 0;
    for (const auto& [x, y] : samples) {
        entry.samples[k].x = x;
        entry.samples[k].lineCount = 5;
        entry.samples[k].last = 100 + k;
        for (int j = 0; j < 5; ++j)
            entry.samples[k].y[j] = y + 20 * j;
        ++k;
    }
    entry.sampleCount = k;
    // The ends come from the first and last pair, so the list needs at least one pair, in order of
    // x.
    entry.leftX = entry.samples[0].x;
    entry.rightX = entry.samples[k - 1].x;
    return entry;
}

TEST(TSystemTableTest, InterpolatesBetweenSamples) {
    const TStaveEntry falling = Entry({{0, 100}, {300, 90}, {600, 90}});
    const TStaveEntry shared = Entry({{0, 100}, {50, 100}, {50, 140}, {300, 140}});
    const struct {
        const char* name;
        const TStaveEntry& entry;
        int x, result, y0, last;
    } cases[] = {
        {"at the left x: sample 1", falling, 0, 0, 100, 100},
        {"left of the stave", falling, -50, 0, 100, 100},
        {"one pixel right of the left x", falling, 1, 1, 100, 100},
        {"half way down a falling line", falling, 150, 1, 95, 100},
        {"a third of the way: truncated toward zero", falling, 100, 1, 97, 100},
        {"at the right x: the last sample", falling, 600, 0, 90, 102},
        {"two samples at one x: the left sample", shared, 50, 1, 100, 100},
    };
    // Result 1 means interpolated, 0 that an end sample was taken as it is. At x 100 the falling
    // line gives 100 - 10 * 100 / 300, where -3.33 becomes -3, hence 97 and not 96.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStaveLines lines;
        lines.x = c.x;
        EXPECT_EQ(InterpolateStaveLines(lines, c.entry), c.result);
        EXPECT_EQ(lines.y[0], c.y0);
        EXPECT_EQ(lines.lineCount, 5);
        EXPECT_EQ(lines.last, c.last);
        EXPECT_EQ(lines.x, c.x);
    }
    TSystemTable table;
    table.entries[1] = falling;
    table.cursor = 1;
    TStaveLines lines;
    // Between the samples at 300 and 600 the top line stays at 90, so the fifth line lies at 90 +
    // 80.
    lines.x = 450;
    EXPECT_EQ(InterpolateCurrentStaveLines(lines, table), 1);
    EXPECT_EQ(lines.y[4], 170);
}

TEST(TSystemTableTest, TwoSamplesInterpolateEverywhereInside) {
    const TStaveEntry entry = Entry({{100, 200}, {1100, 210}});
    for (int x = 101; x < 1100; x += 97) {
        TStaveLines lines;
        lines.x = x;
        EXPECT_EQ(InterpolateStaveLines(lines, entry), 1);
        EXPECT_EQ(lines.y[0], 200 + 10 * (x - 100) / 1000);
    }
}

}  // namespace
}  // namespace corv
