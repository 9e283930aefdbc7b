// The figures of the velocity and tempo controllers: where a velocity and a tempo stand in the band, the ramp a
// hairpin shows, the velocities a drawn line sets, and the steps of an accelerando.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/VelocityTempoLanes.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "spans/CAnchoredSpanData.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

TEST(VelocityTempoLanesTest, VelocitiesAndTemposStandAtTheirLevels) {
    EXPECT_EQ(VelocityLevel(0), kLaneBottom);
    EXPECT_EQ(VelocityLevel(127) - kLaneBottom, 5588);
    EXPECT_EQ(TempoLevel(120), kDefaultTempoLevel);
    EXPECT_EQ(LevelTempo(kLaneBottom), 30);
    EXPECT_EQ(TempoLevel(200) - kLaneBottom, 5610);
    // A level outside the band is brought into it before the conversion.
    EXPECT_EQ(LevelVelocity(kLaneTop + 5000), LevelVelocity(kLaneTop));
    EXPECT_EQ(LevelVelocity(kLaneBottom - 5000), 0);
    EXPECT_EQ(ClampTempo(250), 200);
    EXPECT_EQ(ClampTempo(20), 30);
}

TEST(VelocityTempoLanesTest, AHairpinRampsTheUntouchedEventsOnly) {
    struct TCase {
        std::string name;
        std::int32_t a, b;
        std::int64_t tFirst, tLast, t;
        std::int32_t own;
        std::int32_t shown;
    };
    const std::vector<TCase> cases = {
        {"a quarter of the way up", 50, 105, 0, 1000, 250, 85, 63},
        {"an edited velocity stays", 50, 105, 0, 1000, 250, 90, 90},
        {"down a diminuendo", 105, 50, 0, 1000, 250, 85, 92},
        {"first and last together", 50, 105, 400, 400, 400, 85, 50},
        {"at the end", 50, 105, 0, 1000, 1000, 85, 105},
        // A thousand bars at 0x8000 ticks each: the span times the distance passes 2^31.
        {"a thousand bars long", 0, 127, 0, 1000LL * 0x8000, 500LL * 0x8000, 85, 63},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RampVelocity(c.a, c.b, c.tFirst, c.tLast, c.t, c.own), c.shown);
    }
}

TEST(VelocityTempoLanesTest, ADrawnLineSetsTheVelocitiesUnderIt) {
    EXPECT_EQ(LineVelocityAt(0, 0x7FF900, 1000, 0x800F00, 500), 64);
    // Drawn right to left, each level stays with its x.
    EXPECT_EQ(LineVelocityAt(1000, 0x800F00, 0, 0x7FF900, 500), 64);
    // The staff selector of the own staff is ignored.
    EXPECT_EQ(LineVelocityAt(0, 0x87FF900, 1000, 0x8800F00, 500), 64);
    EXPECT_EQ(LineVelocityAt(0, 0x7FF900, 1000, 0x800F00, 1001), -1);
    EXPECT_EQ(LineVelocityAt(500, 0x7FF900, 500, 0x800F00, 500), -1);
}

TEST(VelocityTempoLanesTest, AnAccelerandoRisesInElevenStepsAndReturns) {
    const std::vector<TTempoPoint> points = AccelerandoPoints(kDefaultTempoLevel, 1000, 3000, 100, 150, 40);
    ASSERT_EQ(points.size(), 12u);
    for (int k = 0; k <= 10; ++k) {
        EXPECT_EQ(points[k].x, 1000 + 200 * k);
        EXPECT_EQ(points[k].level, TempoLevel(120) + 198 * k);
    }
    EXPECT_EQ(LevelTempo(points[10].level), 180);
    EXPECT_EQ(points[11].x, 3040);
    EXPECT_EQ(points[11].level, kDefaultTempoLevel);

    // Percentages from a damaged file: the tempi stay within 30..200.
    const std::vector<TTempoPoint> wild = AccelerandoPoints(kDefaultTempoLevel, 0, 10, 2000000000, -2000000000, 0);
    EXPECT_EQ(LevelTempo(wild.front().level), 200);
    EXPECT_EQ(LevelTempo(wild[10].level), 30);
}

// Two staves of one bar, eight eighth chords each, laid out with their boxes; a hairpin from 50 to 105 on the first
// staff covers its first five chords.
struct TLaneRows {
    CScoreBuilder score;
    TLaneRows() {
        score.AddPart(2, 2);
        for (int staff = 0; staff < 2; ++staff)
            for (int bar = 0; bar < 2; ++bar)
                for (int k = 0; k < 8; ++k)
                    score.Chord(staff, bar, 0x800 + 0x1000 * k, CDurationChunk::kEighth, {kG4});
        score.Hairpin(0, 0, 0x7FF, 0, 0x4801, 1);
        score.Finish();
        for (CMeasureChunk* chunk : score.Bar(0, 0).GetChunks()) {
            if (auto* piece = dynamic_cast<CAnchoredSpanPiece*>(chunk))
                piece->GetSpanData()->RefreshCoveredNotes();
        }
        score.Part().Paginate(false);
        score.Part().GetPage(0)->BuildLayoutBoxes(score.Score().GetLayoutBoxPool());
    }
    CStaffLayout& Row(int index) { return *score.Part().GetPage(0)->GetLine(0)->GetStaff(index); }
    CVerticalEventChunk& Event(int staff, int k) { return score.Event(staff, 0, 0x800 + 0x1000 * k); }
    std::int32_t LevelOf(int staff, int k) {
        CStaffLayout& row = Row(staff);
        const int box = row.FindVelocityBox(Event(staff, k));
        EXPECT_GE(box, 0);
        return box < 0 ? -1 : row.ComputeVelocityLevels()[static_cast<std::size_t>(box)];
    }
};

TEST(VelocityTempoLanesTest, TheVelocityLaneShowsTheHairpinOverUntouchedEvents) {
    TLaneRows rows;
    CStaffLayout& row = rows.Row(0);
    row.BuildVelocityItems();
    // One bar for every event with notes in the two bars.
    EXPECT_EQ(row.GetVelocityItemIndices().size(), 16u);
    // The second of five chords spread over four eighths stands a quarter of the way up from 50 to 105.
    EXPECT_EQ(rows.LevelOf(0, 0), VelocityLevel(50));
    EXPECT_EQ(rows.LevelOf(0, 1), VelocityLevel(63));
    EXPECT_EQ(rows.LevelOf(0, 4), VelocityLevel(105));
    EXPECT_EQ(rows.LevelOf(0, 6), VelocityLevel(kDefaultNoteVelocity));
    EXPECT_EQ(rows.LevelOf(1, 1), VelocityLevel(kDefaultNoteVelocity));
    ASSERT_TRUE(rows.Event(0, 1).SetNotesVelocityWithUndo(nullptr, 90));
    EXPECT_EQ(rows.LevelOf(0, 1), VelocityLevel(90));
    row.ReleaseVelocityItems();
    EXPECT_TRUE(row.GetVelocityItemIndices().empty());
}

TEST(VelocityTempoLanesTest, ALineDrawnOverTheBarsSetsTheirVelocitiesWithUndo) {
    TLaneRows rows;
    CStaffLayout& row = rows.Row(1);
    CTestEditDocument& document = rows.score.Document();
    const std::vector<std::uint8_t> before = SnapshotScore(rows.score.Score());
    EXPECT_FALSE(row.SetVelocitiesAlongLine(&document.m_recorder, 300, kLaneBottom, 300, kLaneTop));
    // A flat line at velocity 100 over the first bar only.
    const std::int32_t level = VelocityLevel(100);
    const std::int32_t barWidth = rows.score.Bar(1, 0).GetSystemWidth();
    document.m_recorder.Begin(44164);
    EXPECT_TRUE(row.SetVelocitiesAlongLine(&document.m_recorder, barWidth, level, 0, level));
    document.m_recorder.End();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(rows.Event(1, k).GetAverageVelocity(), 100) << k;
    EXPECT_EQ(rows.score.Event(1, 1, 0x800).GetAverageVelocity(), kDefaultNoteVelocity);
    EXPECT_EQ(rows.Event(0, 0).GetAverageVelocity(), kDefaultNoteVelocity);
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(rows.score.Score()), before);
}

TEST(VelocityTempoLanesTest, TheTempoLaneStepsAtTheMarksOfTheLine) {
    TLaneRows rows;
    CStaffLayout& row = rows.Row(0);
    row.BuildTempoItems();
    EXPECT_TRUE(row.GetTempoItemIndices().empty());

    // Marks on either staff: the second staff's, at the time of a chord, lands on the first row's chord there.
    rows.score.Metronome(0, 1, 0x800, CDurationChunk::kQuarter, 0, 90);
    rows.score.Metronome(1, 0, 0x2800, CDurationChunk::kQuarter, 0, 150);
    rows.score.Finish();
    rows.score.Part().Paginate(false);
    rows.score.Part().GetPage(0)->BuildLayoutBoxes(rows.score.Score().GetLayoutBoxPool());
    CStaffLayout& first = rows.Row(0);
    first.BuildTempoItems();
    ASSERT_EQ(first.GetTempoItemIndices().size(), 2u);
    const CLayoutBox& early = *first.GetLaneItem(true, 0);
    const CLayoutBox& late = *first.GetLaneItem(true, 1);
    EXPECT_EQ(early.GetY1(), TempoLevel(150));
    EXPECT_EQ(late.GetY1(), TempoLevel(90));
    EXPECT_EQ(early.GetX1(), rows.Event(0, 2).GetX());
    EXPECT_EQ(late.GetX1(), rows.score.Bar(0, 0).GetSystemWidth() + rows.score.Event(0, 1, 0x800).GetX());

    // A drag over the first row's mark deletes it; the other row's mark is not this row's to delete.
    CTestEditDocument& document = rows.score.Document();
    EXPECT_FALSE(first.DeleteTempoMarksBetween(&document.m_recorder, 0, early.GetX1() + 1));
    EXPECT_TRUE(first.DeleteTempoMarksBetween(&document.m_recorder, late.GetX1() + 1, early.GetX1()));
    ASSERT_EQ(first.GetTempoItemIndices().size(), 1u);
    EXPECT_EQ(first.GetLaneItem(true, 0)->GetY1(), TempoLevel(150));
}

}  // namespace
}  // namespace corv::test
