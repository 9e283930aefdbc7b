// Stroke runs and the found-symbol list: the list caps hold (no entry past 1000 or 3000 words, the overflow
// noted), the found list keeps its order, runs merge across small gaps, and on engraved pages the stroke runs of
// every measure zone, with the found symbols' strips taken out, are what counting the pixels one by one gives.

#include "recognition/notes/StrokeRuns.h"

#include "CorpusPage.h"
#include "TestPages.h"
#include "recognition/driver/TBarlineTable.h"
#include "recognition/notes/StaveZones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

struct TRun {
    int x;
    int width;
    int largest;
    bool operator==(const TRun&) const = default;
};

std::vector<TRun> RunsOf(const TStrokeRunList& list, int from) {
    std::vector<TRun> runs;
    for (int i = from; i < list.NextFree(); i += 4)
        runs.push_back({list.w[i], list.w[i + 1], list.w[i + 2]});
    return runs;
}

TEST(StrokeRunsTest, ColumnRunsOfAProfile) {
    const struct {
        const char* name;
        std::vector<int> profile;
        std::vector<TRun> runs;
    } cases[] = {
        {"every column reaches the threshold", {5, 6, 9, 5}, {{100, 4, 9}}},
        {"two runs", {5, 1, 1, 7, 8, 0}, {{100, 1, 5}, {103, 2, 8}}},
        {"no column reaches it", {1, 2, 4, 0}, {}},
        {"a run at the right end", {0, 0, 5}, {{102, 1, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStrokeRunList list;
        const TRleRect rect{100, 0, static_cast<std::int16_t>(100 + c.profile.size()), 50};
        EXPECT_EQ(CollectColumnRuns(5, rect, c.profile, list), static_cast<int>(c.runs.size()));
        EXPECT_EQ(RunsOf(list, kListFirstEntry), c.runs);
        EXPECT_FALSE(list.overflowed);
    }
}

TEST(StrokeRunsTest, ListsStopAtTheirCapacityAndNoteIt) {
    // 400 one-column runs: the list takes 249 (words 4 .. 999) and refuses the rest.
    std::vector<int> profile;
    for (int k = 0; k < 400; ++k)
        profile.insert(profile.end(), {9, 0});
    TStrokeRunList runs;
    CollectColumnRuns(5, {0, 0, 800, 10}, profile, runs);
    EXPECT_EQ(runs.NextFree(), kStrokeRunListWords);
    EXPECT_EQ(runs.Count(), 249);
    EXPECT_TRUE(runs.overflowed);

    // Two full lists whose runs lie apart would merge into twice the capacity: the merge stops at it.
    std::vector<int> apart;
    for (int k = 0; k < 400; ++k) {
        apart.push_back(9);
        apart.insert(apart.end(), 10, 0);
    }
    TStrokeRunList first;
    TStrokeRunList second;
    CollectColumnRuns(5, {0, 0, 4400, 10}, apart, first);
    CollectColumnRuns(5, {5, 0, 4405, 10}, apart, second);
    TStrokeRunList empty;
    TStrokeRunList merged;
    MergeStrokeRuns(merged, first, second, empty, 1);
    EXPECT_EQ(merged.NextFree(), kStrokeRunListWords);
    EXPECT_TRUE(merged.overflowed);

    TFoundRectList found;
    int inserted = 0;
    for (int k = 0; k < 800; ++k)
        inserted += InsertFoundRect({static_cast<std::int16_t>(k), 0, static_cast<std::int16_t>(k + 1), 5}, found);
    EXPECT_EQ(inserted, 749);
    EXPECT_EQ(found.NextFree(), kFoundRectListWords);
    EXPECT_TRUE(found.overflowed);
    const auto before = found.w;
    EXPECT_EQ(InsertFoundRect({1, 1, 2, 2}, found), 0);
    EXPECT_EQ(found.w, before);
}

TEST(StrokeRunsTest, FoundRectanglesStayOrderedByLeftThenTop) {
    TFoundRectList list;
    const TRleRect inserts[] = {{50, 10, 60, 20}, {20, 5, 30, 9}, {50, 4, 55, 8}, {50, 10, 52, 30}, {90, 0, 95, 5}};
    for (const TRleRect& r : inserts)
        ASSERT_EQ(InsertFoundRect(r, list), 1);
    // The second rectangle at (50, 10) goes in front of the first one with the same left and top.
    const std::vector<std::vector<int>> expected = {
        {20, 5, 30, 9}, {50, 4, 55, 8}, {50, 10, 52, 30}, {50, 10, 60, 20}, {90, 0, 95, 5}};
    std::vector<std::vector<int>> got;
    for (int i = kListFirstEntry; i < list.NextFree(); i += 4)
        got.push_back({list.w[i], list.w[i + 1], list.w[i + 2], list.w[i + 3]});
    EXPECT_EQ(got, expected);
    EXPECT_EQ(list.PassStart(), kListFirstEntry + 4 * 4);  // the last insert went to the end
}

TEST(StrokeRunsTest, RunsOfTheThreeZonesMergeAcrossSmallGaps) {
    // Unit 4: a merged run starts 2 columns early and is 4 columns wider; gaps up to 2 join.
    TStrokeRunList above;
    TStrokeRunList stave;
    TStrokeRunList below;
    TStrokeRunList merged;
    for (TStrokeRunList* l : {&above, &stave, &below, &merged})
        l->MarkPassStart();
    above.Append(100, 3, 40, 7);
    stave.Append(104, 2, 80, 8);  // gap after the first merged run (98 .. 105): 104 - 105 + 4 = 3, apart
    below.Append(300, 2, 12, 9);
    stave.Append(301, 3, 20, 8);  // overlaps the run before it: joins
    EXPECT_EQ(MergeStrokeRuns(merged, above, stave, below, 4), 3);
    const std::vector<TRun> expected = {{98, 7, 10}, {102, 6, 20}, {298, 10, 8}};
    EXPECT_EQ(RunsOf(merged, kListFirstEntry), expected);
}

// A page 40 wide and 60 high whose zones above (rows 0 .. 20) and below (rows 40 .. 60) hold strokes at columns
// 10 and 11, drawn over the given rows; a line spacing of 8, so stretches need more than 4 rows.
std::vector<TRun> StretchesOf(const std::vector<std::pair<int, int>>& strokes) {
    test::CTestBitmap bitmap(40, 60);
    for (const auto& [top, bottom] : strokes)
        bitmap.Fill(10, top, 12, bottom);
    const CRleImage image = test::BuildImage(bitmap);
    TStaveEntry entry;
    entry.spacing = 8;
    TStaveZones zones;
    zones.above = {0, 0, 40, 20};
    zones.below = {0, 40, 40, 60};
    TStrokeRunList merged;
    merged.Append(10, 2, 0, 0);
    EXPECT_EQ(AnalyseStrokeRuns(image, entry, zones, merged, nullptr, nullptr), 1);
    std::vector<TRun> stretches;
    for (int i = kListFirstEntry; i < merged.NextFree(); i += 4)
        stretches.push_back({merged.w[i + 2], merged.w[i + 3], merged.w[i + 1]});  // length, middle row, width
    return stretches;
}

TEST(StrokeRunsTest, RunsBecomeTheirStretchesLongerThanHalfASpacing) {
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> strokes;  // rows [top, bottom)
        std::vector<TRun> stretches;               // length, middle row, width
    } cases[] = {
        {"no ink over the run", {}, {}},
        {"exactly half a spacing", {{2, 6}}, {}},
        {"one row more", {{2, 7}}, {{5, 4, 2}}},
        {"a single white row is bridged", {{2, 5}, {6, 9}}, {{7, 5, 2}}},
        // Columns of 12 rows reach the band's threshold (a spacing, 8): the run widens one column to the left.
        {"two white rows part two stretches", {{2, 8}, {10, 16}}, {{6, 5, 3}, {6, 13, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StretchesOf(c.strokes), c.stretches);
    }
}

// Pixel by pixel: the columns of a zone whose black pixels outside the found symbols' strips reach the
// threshold, as runs {x, width, largest count}.
std::vector<TRun> BruteForceRuns(const CRleImage& image, const TRleRect& zone, const std::vector<TRleRect>& strips,
                                 int threshold) {
    std::vector<TRun> runs;
    int start = -1;
    int largest = 0;
    for (int x = zone.left; x <= zone.right; ++x) {
        int count = -1;
        if (x < zone.right) {
            count = 0;
            for (int y = zone.top; y < zone.bottom; ++y) {
                bool cut = false;
                for (const TRleRect& s : strips)
                    cut = cut || (x >= s.left && x < s.right && y >= s.top && y < s.bottom);
                count += image.IsBlack(x, y) && !cut ? 1 : 0;
            }
        }
        if (count >= threshold) {
            if (start < 0)
                start = x;
            largest = std::max(largest, count);
        } else if (start >= 0) {
            runs.push_back({start, x - start, largest});
            start = -1;
            largest = 0;
        }
    }
    return runs;
}

int ZoneMean(const CRleImage& image, const TRleRect& zone) {
    long sum = 0;
    for (int x = zone.left; x < zone.right; ++x)
        for (int y = zone.top; y < zone.bottom; ++y)
            sum += image.IsBlack(x, y) ? 1 : 0;
    const int n = zone.right - zone.left;
    return static_cast<int>((sum + n / 2) / n);
}

// The strips of the found symbols, built from the rule: each found rectangle met with the zone, a line spacing
// wider on both sides, reaching the zone's far edge, and starting a line spacing right of the strip before it.
std::vector<TRleRect> StripsByRule(const TRleRect& zone, const std::vector<TRleRect>& found, int s, bool toTop,
                                   int width) {
    std::vector<TRleRect> strips;
    for (const TRleRect& f : found) {
        const int left = std::max(zone.left, f.left);
        const int right = std::min(zone.right, f.right);
        const int top = std::max(zone.top, f.top);
        const int bottom = std::min(zone.bottom, f.bottom);
        if (left >= right || top >= bottom)
            continue;
        TRleRect strip{static_cast<std::int16_t>(std::max(0, left - s)),
                       toTop ? zone.top : static_cast<std::int16_t>(top),
                       static_cast<std::int16_t>(std::min(width, right + s)),
                       toTop ? static_cast<std::int16_t>(bottom) : zone.bottom};
        if (!strips.empty())
            strip.left = static_cast<std::int16_t>(std::max<int>(strip.left, strips.back().right + s));
        if (strip.left < strip.right)
            strips.push_back(strip);
    }
    return strips;
}

TEST(StrokeRunsTest, MeasureZoneRunsWithoutFoundSymbolsMatchCountingPixels) {
    for (const std::string name : {"piano-300", "choir-300", "melody-200"}) {
        SCOPED_TRACE(name);
        CPageRecognizer recognizer;
        ASSERT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised);
        TSystemTable table = recognizer.Systems();
        const CRleImage& image = recognizer.Image();
        int compared = 0;
        int runsSeen = 0;
        for (int i = 0; i < table.count; ++i) {
            table.cursor = i;
            table.above = i - 1;
            table.below = i + 1 < table.count ? i + 1 : -1;
            const TStaveEntry& entry = table.entries[i];
            const TBarlineBlock& block = recognizer.Barlines()[i];
            for (int a = block.FirstBarline(); a <= block.NextFree(); ++a) {
                TStaveZones zones;
                if (!ComputeSegmentZones(a, table, block, recognizer.Unit(), image.Height(), zones) ||
                    IsRectEmpty16(zones.above) || IsRectEmpty16(zones.stave))
                    continue;
                // Found symbols: a box over the middle third of the measure reaching above the stave, and one
                // below it over the first quarter.
                const int left = zones.stave.left;
                const int w = zones.stave.right - left;
                const TRleRect upper{static_cast<std::int16_t>(left + w / 3),
                                     static_cast<std::int16_t>(zones.above.top + 3),
                                     static_cast<std::int16_t>(left + 2 * w / 3), zones.stave.bottom};
                const TRleRect lower{static_cast<std::int16_t>(left), zones.below.top,
                                     static_cast<std::int16_t>(left + w / 4),
                                     static_cast<std::int16_t>(zones.below.bottom - 2)};
                TFoundRectList foundUpper;
                TFoundRectList foundLower;
                InsertFoundRect(upper, foundUpper);
                InsertFoundRect(lower, foundLower);
                TZoneStrokeLists lists;
                lists.foundUpper = &foundUpper;
                lists.foundLower = &foundLower;
                ASSERT_EQ(CollectZoneStrokeRuns(image, entry, zones, lists), 1);

                const int s = entry.spacing;
                const struct {
                    const TRleRect& zone;
                    const TStrokeRunList& list;
                    std::vector<TRleRect> found;
                    bool toTop;
                    int base;
                } expect[] = {
                    {zones.above, lists.above, {upper}, true, ZoneMean(image, zones.above)},
                    {zones.stave, lists.stave, {upper}, true, entry.typicalBlack},
                    {zones.below,
                     lists.below,
                     {lower},
                     false,
                     IsRectEmpty16(zones.below) ? 0 : ZoneMean(image, zones.below)},
                };
                for (const auto& e : expect) {
                    if (IsRectEmpty16(e.zone))
                        continue;
                    const auto strips = StripsByRule(e.zone, e.found, s, e.toTop, image.Width());
                    const auto truth = BruteForceRuns(image, e.zone, strips, s / 2 + e.base + s);
                    EXPECT_EQ(RunsOf(e.list, e.list.PassStart()), truth) << "stave " << i << " segment " << a;
                    runsSeen += static_cast<int>(truth.size());
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, 3 * table.count);
        EXPECT_GT(runsSeen, 0);
    }
}

}  // namespace
}  // namespace corv
