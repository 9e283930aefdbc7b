// The measure's finders and counters over its columns and voices, the rectangle setter with undo, and handing
// every chunk over to another measure.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEdit = 44040;

// System 0's bars hold a column of two rests at 0x6000; a chord column goes before it at 0x2000.
struct TColumns {
    TScoreUndoFixture f;
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(0)->GetMeasure(1);
    CStemChunk* chord = f.AddChord(measure, 0x2000, 64);
    CVerticalEventChunk* chordColumn = chord->GetVerticalEvent();
    CVerticalEventChunk* restColumn = measure.FindVerticalEventAtPosition(0x6000, false, false);
};

TEST(MeasureQueriesTest, ColumnsAreFoundByPlaceTimeAndNeighbour) {
    TColumns c;
    ASSERT_NE(c.restColumn, nullptr);
    c.measure.RecalcEventTimes(false);
    ASSERT_NE(c.chordColumn->GetTime(), c.restColumn->GetTime());
    EXPECT_EQ(c.measure.FindVerticalEventAtPosition(0x2000, true, true), c.chordColumn);
    EXPECT_EQ(c.measure.FindVerticalEventAtPosition(0x3000, false, false), nullptr);
    EXPECT_EQ(c.measure.FindVerticalEventAtTime(c.restColumn->GetTime(), false), c.restColumn);
    EXPECT_EQ(c.measure.FindPreviousVerticalEvent(c.restColumn), c.chordColumn);
    EXPECT_EQ(c.measure.FindPreviousVerticalEvent(c.chordColumn), nullptr);
    EXPECT_EQ(c.measure.FindPreviousVerticalEvent(nullptr), c.restColumn);
    // A grace column is passed over where the finder is asked to.
    c.chordColumn->SetGrace(true);
    EXPECT_EQ(c.measure.FindVerticalEventAtPosition(0x2000, true, false), nullptr);
    EXPECT_EQ(c.measure.FindPreviousVerticalEvent(c.restColumn), nullptr);
}

TEST(MeasureQueriesTest, VoicesAreWalkedAcrossColumns) {
    TColumns c;
    // The chord (voice 0), then the two rests of the next column, then nothing.
    EXPECT_EQ(c.measure.FindNextVoiceChunk(nullptr), c.chord);
    CDurationChunk* first = c.measure.FindNextVoiceChunk(c.chord);
    ASSERT_EQ(first, c.restColumn->GetVoiceChunk(0));
    EXPECT_EQ(c.measure.FindNextVoiceChunk(first), c.restColumn->GetVoiceChunk(1));
    EXPECT_EQ(c.measure.FindNextVoiceChunk(c.restColumn->GetVoiceChunk(1)), nullptr);

    std::array<bool, 4> used{};
    c.measure.GetVoiceUsage(used);
    EXPECT_EQ(used, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(c.measure.CountUsedVoices(), 2);

    EXPECT_FALSE(c.measure.HasSelection(kRestKind));
    EXPECT_EQ(c.measure.CountVerticalEventsWithSelection(), 0);
    c.restColumn->GetVoiceChunk(1)->Select();
    EXPECT_TRUE(c.measure.HasSelection(kRestKind));
    EXPECT_TRUE(c.measure.HasSelection(0));
    EXPECT_FALSE(c.measure.HasSelection(kStemKind));
    EXPECT_EQ(c.measure.CountVerticalEventsWithSelection(), 1);

    std::vector<std::pair<CNoteBaseChunk*, std::int32_t>> keys;
    c.measure.CollectNoteKeys(keys);
    EXPECT_EQ(keys.size(), c.chord->GetNotes().size());
}

TEST(MeasureQueriesTest, ColumnsTakeThePlacesAnotherBarGivesTheirTimes) {
    TColumns c;
    c.measure.RecalcEventTimes(false);
    CMeasure& other = *c.f.part->GetSystemManager()->GetSystem(0)->GetMeasure(2);
    const std::int32_t chordPlace = other.PositionAtTime(c.chordColumn->GetTime());
    const std::int32_t restPlace = other.PositionAtTime(c.restColumn->GetTime());
    ASSERT_NE(chordPlace, c.chordColumn->GetPosition());
    CheckEditUndoRedo(c.f, kEdit, [&] { return c.measure.AlignEventPositionsWithUndo(&c.f.Recorder(), other); });
    EXPECT_EQ(c.chordColumn->GetPosition(), chordPlace);
    EXPECT_EQ(c.restColumn->GetPosition(), restPlace);
}

TEST(MeasureQueriesTest, AChordsNotesAreWalkedFromTheLowest) {
    TColumns c;
    const CDurationChunk& chord = *c.chord;
    const CNoteBaseChunk* low = chord.GetFirstNote();
    const CNoteBaseChunk* high = chord.GetLastNote();
    ASSERT_NE(low, high);
    EXPECT_EQ(low, c.chord->GetLowestNote());
    EXPECT_EQ(chord.GetNextNote(nullptr), low);
    EXPECT_EQ(chord.GetNextNote(low), high);
    EXPECT_EQ(chord.GetNextNote(high), nullptr);
    EXPECT_EQ(c.restColumn->GetVoiceChunk(0)->GetFirstNote(), nullptr);
}

TEST(MeasureQueriesTest, OnlyALoneWholeRestCounts) {
    TScoreUndoFixture f;
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    // The fixture's one rest is a quarter.
    EXPECT_EQ(measure.GetSingleWholeRest(), nullptr);
    measure.DeleteVerticalEventsWithUndo(nullptr);
    f.Recorder().Begin(kEdit);
    CRestChunk* rest = measure.AddWholeRest(&f.Recorder());
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(measure.GetSingleWholeRest(), rest);
    f.AddChord(measure, 0x1000, 64);
    EXPECT_EQ(measure.GetSingleWholeRest(), nullptr);
}

TEST(MeasureQueriesTest, TheRectangleIsRecordedAndUndone) {
    TScoreUndoFixture f;
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(0)->GetMeasure(0);
    SourceImageRect rect;
    rect.page = 2;
    rect.left = 10;
    rect.right = 90;
    CheckEditUndoRedo(f, kEdit, [&] { return measure.SetSourceImageRectWithUndo(&f.Recorder(), rect); });
    EXPECT_EQ(measure.GetSourceImageRect(), rect);
    // Without a transaction nothing changes.
    EXPECT_FALSE(measure.SetSourceImageRectWithUndo(&f.Recorder(), SourceImageRect{}));
    EXPECT_EQ(measure.GetSourceImageRect(), rect);
}

TEST(MeasureQueriesTest, EveryChunkIsHandedOver) {
    TScoreUndoFixture f;
    CSystem& system = *f.part->GetSystemManager()->GetSystem(0);
    CMeasure& from = *system.GetMeasure(0);
    CMeasure& to = *system.GetMeasure(1);
    const std::size_t moving = from.GetChunks().size();
    const std::size_t staying = to.GetChunks().size();
    std::vector<CScoreObject*> objects;
    from.CollectChunks(objects);
    ASSERT_EQ(objects.size(), moving + 1);
    EXPECT_EQ(objects.back(), &from);
    from.HandOverAllChunks(to);
    EXPECT_TRUE(from.GetChunks().empty());
    EXPECT_EQ(to.GetChunks().size(), moving + staying);
    for (std::size_t i = 0; i < moving; ++i)
        EXPECT_EQ(static_cast<CMeasureChunk*>(objects[i])->GetMeasure(), &to);
}

}  // namespace
}  // namespace corv::test
