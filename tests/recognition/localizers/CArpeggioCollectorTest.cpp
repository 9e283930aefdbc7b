// The arpeggio collector: pieces broken at a stave line join, the list holds a hundred lines, a line reaching
// into the next stave serves a chord on both staves with the second arpeggio chained after the first, and a line
// serves one chord per stave.

#include "TestPages.h"
#include "recognition/localizers/CArpeggioCollector.h"
#include "symbols/CArpeggioChunk.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(CArpeggioCollectorTest, PiecesThatContinueEachOtherJoin) {
    const struct {
        const char* name;
        TRect32 second;
        int lines;
        TRect32 first;  // the first line afterwards
    } cases[] = {
        {"broken at a line below", {100, 242, 104, 280}, 1, {100, 200, 104, 280}},
        {"broken at a line above", {101, 160, 105, 196}, 1, {100, 160, 104, 238}},
        {"a gap as wide as the doubled width", {100, 246, 104, 280}, 2, {100, 200, 104, 238}},
        {"beside it, a doubled width to the right", {108, 242, 112, 280}, 2, {100, 200, 104, 238}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArpeggioCollector collector;
        ASSERT_TRUE(collector.AddLine({100, 200, 104, 238}, 0));
        EXPECT_TRUE(collector.AddLine(c.second, 0));
        EXPECT_DOUBLE_EQ(collector.MeanWidth(), 8);
        ASSERT_EQ(collector.Count(), c.lines);
        const TRect32 r = collector.Line(0).rect;
        EXPECT_EQ(r.top, c.first.top);
        EXPECT_EQ(r.bottom, c.first.bottom);
    }
}

TEST(CArpeggioCollectorTest, AHundredAndFirstLineIsRefused) {
    CArpeggioCollector collector;
    for (int i = 0; i < CArpeggioCollector::kMaxLines; ++i)
        ASSERT_TRUE(collector.AddLine({20 * i, 200, 20 * i + 4, 240}, 0)) << i;
    EXPECT_FALSE(
        collector.AddLine({20 * CArpeggioCollector::kMaxLines, 200, 20 * CArpeggioCollector::kMaxLines + 4, 240}, 0));
    EXPECT_EQ(collector.Count(), CArpeggioCollector::kMaxLines);
    EXPECT_TRUE(collector.AddLine({0, 242, 4, 280}, 0)) << "a piece that continues a line still joins";
    collector.Reset();
    EXPECT_EQ(collector.Count(), 0);
}

TEST(CArpeggioCollectorTest, ALineIntoTheNextStaveServesAChordOnEachOnce) {
    // Four staves of spacing 20 with their top lines at rows 100, 300, 500 and 700.
    TSystemTable staves;
    staves.count = 4;
    for (int s = 0; s < 4; ++s)
        staves.entries[static_cast<std::size_t>(s)] = test::StaveEntry(50, 950, 100 + 200 * s);
    CArpeggioCollector collector;
    collector.SetPage(staves, 4);
    ASSERT_TRUE(collector.AddLine({400, 490, 404, 590}, 2));
    ASSERT_TRUE(collector.AddLine({400, 594, 404, 690}, 2));
    ASSERT_TRUE(collector.AddLine({400, 694, 404, 790}, 2));  // across the gap into stave 3
    ASSERT_EQ(collector.Count(), 1);
    EXPECT_EQ(collector.Line(0).lowest, 2);
    EXPECT_EQ(collector.Line(0).highest, 3);

    TRect32 line{};
    int index = -1;
    const TRect32 chord2{410, 520, 430, 570};
    EXPECT_FALSE(collector.FindForChord(1, {410, 320, 430, 370}, line, index)) << "not on stave 1";
    EXPECT_FALSE(collector.FindForChord(2, {390, 520, 398, 570}, line, index)) << "a chord left of the line";
    EXPECT_FALSE(collector.FindForChord(2, {440, 520, 460, 570}, line, index)) << "a chord too far right";
    ASSERT_TRUE(collector.FindForChord(2, chord2, line, index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(line.bottom, 790);
    CArpeggioChunk first(1);
    collector.Take(index, &first);
    EXPECT_FALSE(collector.FindForChord(2, {412, 530, 432, 560}, line, index)) << "once per stave";

    collector.ClearUsed();
    ASSERT_TRUE(collector.FindForChord(3, {410, 720, 430, 770}, line, index));
    EXPECT_EQ(collector.Line(index).chunk, &first) << "the stave 3 arpeggio is linked after the stave 2 one";
}

}  // namespace
}  // namespace corv
