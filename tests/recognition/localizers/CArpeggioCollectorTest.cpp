// The arpeggio collector: pieces broken at a stave line join, the list holds a hundred lines, a line reaching
// into the next stave serves a chord on both staves with the second arpeggio chained after the first, and a line
// serves one chord per stave; through the page's score builder the lines become arpeggios of its chords.

#include "TestPages.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/localizers/CArpeggioCollector.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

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

// The arpeggios of the events of the cursor's stave, in the order the builder lists its chunks (null for an
// event without one).
std::vector<CArpeggioChunk*> StaveArpeggios(CScoreBuilder& builder, int stave) {
    std::vector<CArpeggioChunk*> arpeggios;
    if (!builder.SelectStave(0, stave))
        return arpeggios;
    std::vector<CMeasureChunk*> chunks;
    builder.CollectStaveChunks(chunks, 0);
    for (CMeasureChunk* chunk : chunks)
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            arpeggios.push_back(event->GetArpeggio());
    return arpeggios;
}

TEST(CArpeggioCollectorTest, TheBuilderMakesOneArpeggioPerStaveChainedDownTheSystem) {
    // One line of two staves (lines at rows 200 .. 280 and 500 .. 580); a line at x 480 .. 486 from row 240 of
    // the upper stave down to row 560 of the lower one.
    CRecogResults results;
    CScoreBuilder& builder = *results.NewPage(true, false).builder;
    builder.BeginPage("", 1, test::LetterPage(), 300);
    const TSystemTable table = test::Lines({2});
    builder.BuildSystems(table);
    ISymbolHandOver& handOver = builder;
    // On each stave a chord just right of the line, a second voice's chord beside it that the line has served
    // already, and a chord far to the right.
    const struct {
        int stave;
        int x;
        int top;
    } chords[] = {{0, 501, 235}, {0, 503, 255}, {0, 900, 235}, {1, 501, 535}, {1, 503, 555}, {1, 900, 535}};
    for (const auto& c : chords) {
        ASSERT_TRUE(handOver.SelectStave(0, c.stave));
        const int stem = handOver.AddStemEvent(0, c.x, CDurationChunk::kQuarter, 0, true);
        ASSERT_GE(stem, 0);
        handOver.AddNote(0, stem, 130, -1, 0, {c.x - 9, c.top, c.x + 10, c.top + 10});
        handOver.AddNote(0, stem, 134, -1, 0, {c.x - 9, c.top + 20, c.x + 10, c.top + 30});
    }

    CArpeggioCollector collector;
    collector.SetPage(table, 2);
    ASSERT_TRUE(collector.AddLine({480, 240, 486, 560}, 0));
    EXPECT_TRUE(collector.MakeArpeggios(builder, 0));
    EXPECT_EQ(collector.Count(), 0) << "the lines are gone with the hand-over";

    const std::vector<CArpeggioChunk*> upper = StaveArpeggios(builder, 0);
    const std::vector<CArpeggioChunk*> lower = StaveArpeggios(builder, 1);
    ASSERT_EQ(upper.size(), 3u);
    ASSERT_EQ(lower.size(), 3u);
    ASSERT_NE(upper[0], nullptr);
    ASSERT_NE(lower[0], nullptr);
    EXPECT_EQ(upper[1], nullptr) << "a line serves one chord per stave";
    EXPECT_EQ(lower[1], nullptr);
    EXPECT_EQ(upper[2], nullptr) << "too far right of the line";
    EXPECT_EQ(lower[2], nullptr);
    EXPECT_EQ(upper[0]->GetLower(), lower[0]) << "the lower stave's arpeggio is chained after the upper one's";
    EXPECT_EQ(lower[0]->GetUpper(), upper[0]);
}

TEST(CArpeggioCollectorTest, APageWithoutStavesMakesNothing) {
    CRecogResults results;
    CScoreBuilder& builder = *results.NewPage(true, false).builder;
    builder.BeginPage("", 1, test::LetterPage(), 300);
    CArpeggioCollector collector;
    ASSERT_TRUE(collector.AddLine({480, 240, 486, 560}, 0));
    EXPECT_FALSE(collector.MakeArpeggios(builder, 0));
    EXPECT_EQ(collector.Count(), 0);
}

}  // namespace
}  // namespace corv
