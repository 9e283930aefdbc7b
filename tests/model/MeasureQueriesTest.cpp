// The measure's finders and counters over its columns and voices, the rectangle setter with undo, and handing
// every chunk over to another measure.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "properties/PropertyIds.h"
#include "spans/CTieChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

// Every recorded edit in these tests runs under this one id, whether it goes through
// CheckEditUndoRedo or through Begin and End directly.
constexpr std::int32_t kEdit = 44040;

// System 0's bars hold a column of two rests at 0x6000; a chord column goes before it at 0x2000.
struct TColumns {
    // Members are initialised in the order they are declared, and each one here reads an earlier
    // one, so that order must stay. The measure reference and the chunk pointers all reach into
    // the score that f holds.
    TScoreUndoFixture f;
    // A system's measures are indexed by staff, so this is staff 1's bar in system 0. A staff's
    // measures are indexed by system, the other way round.
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(0)->GetMeasure(1);
    CStemChunk* chord = f.AddChord(measure, 0x2000, 64);
    CVerticalEventChunk* chordColumn = chord->GetVerticalEvent();
    CVerticalEventChunk* restColumn = measure.FindVerticalEventAtPosition(0x6000, false, false);
};

TEST(MeasureQueriesTest, ColumnsAreFoundByPlaceTimeAndNeighbour) {
    TColumns c;
    ASSERT_NE(c.restColumn, nullptr);
    // The times are worked out again because the chord was added after the fixture was built. The
    // lookup by time below can only tell the two columns apart if their times differ, which the
    // next assertion makes sure of.
    c.measure.RecalcEventTimes(false);
    ASSERT_NE(c.chordColumn->GetTime(), c.restColumn->GetTime());
    EXPECT_EQ(c.measure.FindVerticalEventAtPosition(0x2000, true, true), c.chordColumn);
    // 0x3000 lies between the columns at 0x2000 and 0x6000. The answer is null, not the nearer
    // column.
    EXPECT_EQ(c.measure.FindVerticalEventAtPosition(0x3000, false, false), nullptr);
    EXPECT_EQ(c.measure.FindVerticalEventAtTime(c.restColumn->GetTime(), false), c.restColumn);
    EXPECT_EQ(c.measure.FindPreviousVerticalEvent(c.restColumn), c.chordColumn);
    EXPECT_EQ(c.measure.FindPreviousVerticalEvent(c.chordColumn), nullptr);
    // A null argument starts the walk from the end of the bar, so it answers the last column.
    // Going before the first column gives null, which ends a backward walk.
    EXPECT_EQ(c.measure.FindPreviousVerticalEvent(nullptr), c.restColumn);
    // A grace column is passed over where the finder is asked to.
    c.chordColumn->SetGrace(true);
    // The same call with true as its last argument found this column above. With the chord column
    // skipped as grace, nothing is left before the rests either, so the next call answers null
    // too.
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

    // The chord and the first rest share voice 0 and the second rest is voice 1. Three chunks in
    // two columns therefore make two used voices.
    std::array<bool, 4> used{};
    c.measure.GetVoiceUsage(used);
    EXPECT_EQ(used, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(c.measure.CountUsedVoices(), 2);

    EXPECT_FALSE(c.measure.HasSelection(kRestKind));
    EXPECT_EQ(c.measure.CountVerticalEventsWithSelection(), 0);
    c.restColumn->GetVoiceChunk(1)->Select();
    EXPECT_TRUE(c.measure.HasSelection(kRestKind));
    // Kind 0 matches a selected chunk of whatever kind, while kStemKind does not match the
    // selected rest.
    EXPECT_TRUE(c.measure.HasSelection(0));
    EXPECT_FALSE(c.measure.HasSelection(kStemKind));
    EXPECT_EQ(c.measure.CountVerticalEventsWithSelection(), 1);

    std::vector<std::pair<CNoteBaseChunk*, std::int32_t>> keys;
    c.measure.CollectNoteKeys(keys);
    // The bar's two rests add no entry; only the chord's notes are collected.
    EXPECT_EQ(keys.size(), c.chord->GetNotes().size());
}

TEST(MeasureQueriesTest, ColumnsTakeThePlacesAnotherBarGivesTheirTimes) {
    TColumns c;
    c.measure.RecalcEventTimes(false);
    CMeasure& other = *c.f.part->GetSystemManager()->GetSystem(0)->GetMeasure(2);
    // The expected places are taken before the edit: each column's own time is looked up in the
    // other bar, which answers the position that time has there.
    const std::int32_t chordPlace = other.PositionAtTime(c.chordColumn->GetTime());
    const std::int32_t restPlace = other.PositionAtTime(c.restColumn->GetTime());
    // If the chord already stood at the expected place, the checks below would pass even if the
    // edit moved nothing.
    ASSERT_NE(chordPlace, c.chordColumn->GetPosition());
    CheckEditUndoRedo(c.f, kEdit, [&] { return c.measure.AlignEventPositionsWithUndo(&c.f.Recorder(), other); });
    EXPECT_EQ(c.chordColumn->GetPosition(), chordPlace);
    EXPECT_EQ(c.restColumn->GetPosition(), restPlace);
}

TEST(MeasureQueriesTest, AChordsNotesAreWalkedFromTheLowest) {
    TColumns c;
    // The walk is made through the CDurationChunk interface, which rests share. That is why a rest
    // can be asked for its first note at the end, and answers null.
    const CDurationChunk& chord = *c.chord;
    const CNoteBaseChunk* low = chord.GetFirstNote();
    const CNoteBaseChunk* high = chord.GetLastNote();
    // The walk needs at least two notes. With one, the lowest would also be the last and the step
    // from low to high would not be tested.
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
    // The bar is emptied with no recorder and before the transaction begins, so only the adding of
    // the whole rest is recorded.
    measure.DeleteVerticalEventsWithUndo(nullptr);
    f.Recorder().Begin(kEdit);
    CRestChunk* rest = measure.AddWholeRest(&f.Recorder());
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(measure.GetSingleWholeRest(), rest);
    // The whole rest is still in the bar, but a chord beside it means it is no longer alone, so
    // the finder answers null.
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
    // Both counts are taken before the handover, because it empties one list and lengthens the
    // other.
    const std::size_t moving = from.GetChunks().size();
    const std::size_t staying = to.GetChunks().size();
    std::vector<CScoreObject*> objects;
    // The pointers are collected first, since the source bar can no longer list its chunks after
    // the handover. The bar adds itself last, which is why there is one more object than chunks.
    from.CollectChunks(objects);
    ASSERT_EQ(objects.size(), moving + 1);
    EXPECT_EQ(objects.back(), &from);
    from.HandOverAllChunks(to);
    EXPECT_TRUE(from.GetChunks().empty());
    EXPECT_EQ(to.GetChunks().size(), moving + staying);
    // The loop stops before the last entry, which is the measure itself and must not be cast to a
    // measure chunk.
    for (std::size_t i = 0; i < moving; ++i)
        EXPECT_EQ(static_cast<CMeasureChunk*>(objects[i])->GetMeasure(), &to);
}

// Staff 0 of every system holds a chord at 0x2000 whose notes ties can join.
struct TChordRow {
    TScoreUndoFixture f;
    std::vector<CStemChunk*> chords;
    TChordRow() {
        // Chords are stored in system order, so the index into chords is also the system number
        // that Bar, Low and High take.
        for (CSystem* system : f.part->GetSystemManager()->GetSystems())
            chords.push_back(f.AddChord(*system->GetMeasure(0), 0x2000, 64));
    }
    CMeasure& Bar(int system) { return *f.part->GetSystemManager()->GetSystem(system)->GetMeasure(0); }
    CNoteChunk* Low(int system) { return chords[static_cast<std::size_t>(system)]->GetNotes()[0]; }
    CNoteChunk* High(int system) { return chords[static_cast<std::size_t>(system)]->GetNotes()[1]; }
    // The pieces are rebuilt last, once the tie has its staff and both of its notes.
    CTieChunkData* Tie(CNoteChunk* from, CNoteChunk* to) {
        auto* tie = new CTieChunkData(f.document.Next());
        tie->SetStaff(f.part->GetSystemManager()->GetStaff(0));
        tie->AddNote(*from);
        tie->AddNote(*to);
        tie->RebuildPieces();
        return tie;
    }
};

TEST(MeasureQueriesTest, TheTieChainReachesEveryBarTheTiedNotesTouch) {
    TChordRow r;
    r.Tie(r.Low(0), r.Low(1));
    r.Tie(r.Low(1), r.Low(2));
    // Each case names the bar to start from and the first and last bars its chain must answer. For
    // example, {1, 0, 2} starts in the middle bar and must reach out both ways.
    struct TCase {
        int system;
        int first;
        int last;
    };
    const auto check = [&](const std::vector<TCase>& cases) {
        for (const TCase& c : cases) {
            // Both pointers start as null, so an output that GetTieChain left unset would fail the
            // comparison.
            CMeasure* first = nullptr;
            CMeasure* last = nullptr;
            r.Bar(c.system).GetTieChain(first, last);
            EXPECT_EQ(first, &r.Bar(c.first)) << "system " << c.system;
            EXPECT_EQ(last, &r.Bar(c.last)) << "system " << c.system;
        }
    };
    // The fourth bar has no tie: its chain is the bar alone.
    check({{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {3, 3, 3}});
    // A tie across two barlines takes the chain on to the fourth bar and back from it in one step.
    const CTieChunkData* across = r.Tie(r.High(1), r.High(3));
    // From the fourth bar the new tie leads to system 1, whose low note is tied back to system 0.
    // The chain therefore runs from 0 to 3, even though the two paths meet in different notes of
    // one chord.
    check({{0, 0, 3}, {2, 0, 3}, {3, 0, 3}});
    // A tie to a note of a hidden chord is hidden, and is not followed.
    r.chords[3]->SetHidden(true);
    ASSERT_TRUE(across->IsHidden());
    // Without the hidden tie the first three bars are again joined only by their low notes, and
    // the fourth bar is alone.
    check({{0, 0, 2}, {2, 0, 2}, {3, 3, 3}});
}

TEST(MeasureQueriesTest, TheNearestImagedNoteIsFoundInTheBarAndItsNeighbours) {
    TChordRow r;
    // Lower notes stacked down the page: the first bar's lowest, the third bar's highest; the second bar's upper
    // note just above its lower one. Notes without a rectangle never qualify.
    r.Low(0)->SetSourceImageRect({100, 300, 110, 308, 0});
    r.Low(1)->SetSourceImageRect({100, 200, 110, 208, 0});
    r.chords[1]->GetNotes()[1]->SetSourceImageRect({100, 180, 110, 188, 0});
    r.Low(2)->SetSourceImageRect({100, 100, 110, 108, 0});
    struct TCase {
        std::int32_t y;
        bool neighbours;
        CNoteChunk* note;
        std::int64_t distance;
    };
    // All cases search from the second bar at x 105, the middle of each rectangle. A distance of 1
    // fits the gap to the rectangle's middle height: 205 against (200 + 208) / 2 = 204. At 305 the
    // bar's own notes are too far away to count, so the answer is null until the neighbours are
    // included.
    const std::vector<TCase> cases = {
        {205, false, r.Low(1), 1},        {185, false, r.chords[1]->GetNotes()[1], 1},
        {305, false, nullptr, INT64_MAX}, {305, true, r.Low(0), 1},
        {105, true, r.Low(2), 1},
    };
    for (const TCase& c : cases) {
        // The distance starts at 0, so the INT64_MAX expected when nothing is found has to be
        // written by the finder.
        std::int64_t distance = 0;
        EXPECT_EQ(r.Bar(1).FindNearestNote(105, c.y, false, false, c.neighbours, distance), c.note) << c.y;
        EXPECT_EQ(distance, c.distance) << c.y;
    }
    // On equal distances the earlier candidate stays: the previous bar's note, and in one column the lower slot.
    r.Low(0)->SetSourceImageRect({100, 200, 110, 208, 0});
    std::int64_t distance = 0;
    EXPECT_EQ(r.Bar(1).FindNearestNote(105, 205, false, false, true, distance), r.Low(0));
    CVerticalEventChunk& column = *r.chords[1]->GetVerticalEvent();
    // This chord goes into voice 1 of the same column, and its note gets the same rectangle as the
    // low note of voice 0, which makes a tie in distance between two slots.
    auto* second = new CStemChunk(r.f.document.Next(), CDurationChunk::kQuarter, 1);
    ASSERT_TRUE(second->SetVerticalEvent(&column));
    second->AddNewNote(r.f.document.Next(), 0x88000)->SetSourceImageRect({100, 200, 110, 208, 0});
    EXPECT_EQ(column.FindNearestNote(105, 205, false, false, distance), r.Low(1));
    EXPECT_EQ(distance, 1);
    // Here x is far from both chords' rectangles. The call must also overwrite the 1 left in
    // distance by the search before it.
    EXPECT_EQ(column.FindNearestNote(500, 205, false, false, distance), nullptr);
    EXPECT_EQ(distance, INT64_MAX);
}

TEST(MeasureQueriesTest, MidiEventsAreFoundByKindAndKey) {
    TScoreUndoFixture f;
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(0)->GetMeasure(0);
    // The event's values are read, changed in valueA only and written back, so its other values
    // stay as constructed. The chunks are sorted after each attachment, because the searches below
    // depend on list order.
    const auto add = [&](CMidiChunk* event, std::int32_t key) {
        CMidiChunkValues values = event->GetValues();
        values.valueA = key;
        event->SetValues(values);
        event->AttachToMeasure(measure);
        measure.SortChunks();
        return event;
    };
    CMidiChunk* volume = add(new CControlEvChunk(f.document.Next()), 7);
    CMidiChunk* bend = add(new CPitchBendChunk(f.document.Next()), 7);
    CMidiChunk* pan = add(new CControlEvChunk(f.document.Next()), 10);
    // A search starts behind the given chunk, or at the list's start for null. Kind 0 accepts each
    // of the MIDI kinds added here and key -1 accepts any key. So searching behind volume for key
    // 7 finds bend with kind 0, but nothing with kControlEventKind, since volume itself is not
    // looked at again.
    struct TCase {
        const CMeasureChunk* after;
        TKindCode kind;
        std::int32_t key;
        CMidiChunk* found;
    };
    // The fixture's marks and rests come first in the list and are never answered, whatever the key.
    const std::vector<TCase> cases = {
        {nullptr, 0, -1, volume},
        {nullptr, kControlEventKind, 10, pan},
        {volume, 0, 7, bend},
        {volume, kControlEventKind, 7, nullptr},
        {bend, kControlEventKind, -1, pan},
        {pan, 0, -1, nullptr},
        {nullptr, kPitchBendKind, 10, nullptr},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(measure.FindMidiChunk(cases[i].after, cases[i].kind, cases[i].key), cases[i].found) << "case " << i;
}

TEST(MeasureQueriesTest, LineStartSignsAreMeasuredWhereTheyAreShown) {
    TScoreUndoFixture f(true);
    CSystemManager& manager = *f.part->GetSystemManager();
    constexpr std::int32_t kUnit = 600;
    // No clef yet on any staff, and staff 2 has no key.
    EXPECT_EQ(manager.GetSystem(0)->GetMeasure(0)->GetStartClefWidth(kUnit), 0);
    EXPECT_EQ(manager.GetSystem(0)->GetMeasure(2)->GetKeySignatureWidth(kUnit, true), 0);

    CMeasure& first = *manager.GetSystem(0)->GetMeasure(0);
    auto* clef = new CClefChunk(f.document.Next());
    clef->AttachToMeasure(first);
    first.SortChunks();
    // The clef stands only in the first bar. Propagating it is what puts it in force in the second
    // system, whose width is expected below.
    first.GetStaff()->PropagateClefs();
    const CKeySignatureChunk& key = *first.GetKeySignature();
    CMeasure& second = *manager.GetSystem(1)->GetMeasure(0);
    // Both bars must be under the same key object, which starts in the first one. The different
    // widths at the end then come from where the key starts, not from a different key.
    ASSERT_EQ(second.GetKeySignature(), &key);
    // The expected 2100 is 3.5 times the unit of 600. Only the second system's bar drops to 0 when
    // the preference limits clefs to the first system.
    struct TCase {
        const CMeasure* measure;
        bool firstSystemOnly;
        std::int32_t clefWidth;
    };
    for (const TCase& c :
         std::vector<TCase>{{&first, false, 2100}, {&first, true, 2100}, {&second, false, 2100}, {&second, true, 0}}) {
        f.document.m_properties.SetPrefInt(kPropClefsFirstSystemOnly, c.firstSystemOnly ? 1 : 0);
        EXPECT_EQ(c.measure->GetStartClefWidth(kUnit), c.clefWidth) << c.firstSystemOnly;
    }
    // The key is measured with its cancelling naturals only where it starts, and always without them on asking.
    EXPECT_EQ(first.GetKeySignatureWidth(kUnit, false), key.GetWidth(kUnit, true));
    EXPECT_EQ(first.GetKeySignatureWidth(kUnit, true), key.GetWidth(kUnit, false));
    // The key is in force here but does not start here, so the plain request gives 0, while the
    // request without naturals still gives the key's width.
    EXPECT_EQ(second.GetKeySignatureWidth(kUnit, false), 0);
    EXPECT_EQ(second.GetKeySignatureWidth(kUnit, true), key.GetWidth(kUnit, false));
    // A key of zero width would let the comparisons above pass without showing anything.
    EXPECT_GT(key.GetWidth(kUnit, false), 0);
}

TEST(MeasureQueriesTest, AMeasureLeavesItsSlotsAndNamesItselfDeleted) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CMeasure* measure = manager.GetSystem(2)->GetMeasure(1);
    EXPECT_EQ(measure->GetScore(), &f.Score());
    // The fixture's score has no MIDI model.
    EXPECT_EQ(measure->GetMidiMeasure(), nullptr);
    std::vector<CScoreObject*> deleted;
    measure->RemoveFromSystemAndStaff(&deleted);
    EXPECT_EQ(deleted, std::vector<CScoreObject*>{measure});
    // The measure leaves both the system's slot and the staff's slot, and the slots stay as empty
    // places. The next system's bar therefore keeps its index 3 on the staff and does not move up
    // to 2.
    EXPECT_EQ(manager.GetSystem(2)->GetMeasure(1), nullptr);
    EXPECT_EQ(manager.GetStaff(1)->GetMeasure(2), nullptr);
    EXPECT_EQ(manager.GetStaff(1)->GetMeasure(3), manager.GetSystem(3)->GetMeasure(1));
}

}  // namespace
}  // namespace corv::test
