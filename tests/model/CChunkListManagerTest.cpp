// The chunk list views over real measures: collecting by kind (accumulating), keeping one staff or one column,
// the stable score orders (a chord without a column first, voices of one column in collected order, notes of
// a chord by pitch), and the values of empty views.

#include "model/CChunkListManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "model/ScoreUndoFixture.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

struct TViewFixture {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CVerticalEventChunk* column = nullptr;  // system 1, staff 0, at 0x2000: two chords
    std::vector<CStemChunk*> stems;         // S0 (system 0), S1 and S2 (the column), S3 (staff 1)
    std::vector<CNoteChunk*> notes;         // n0 in S0; n1, n2 in S1; n3 in S2; n4 in S3
    std::unique_ptr<CStemChunk> loose = std::make_unique<CStemChunk>(999, CDurationChunk::kEighth, 0);
    CRestChunk* rest = nullptr;

    CVerticalEventChunk* AddEvent(int system, int staff, std::int32_t position) {
        auto* event = new CVerticalEventChunk(f.document.Next());
        event->SetPosition(position);
        event->AttachToMeasure(*manager.GetSystem(system)->GetMeasure(staff));
        return event;
    }
    CStemChunk* AddChord(CVerticalEventChunk* event, std::vector<std::int32_t> pitches) {
        auto* stem = new CStemChunk(f.document.Next(), CDurationChunk::kEighth, 0);
        EXPECT_TRUE(stem->SetVerticalEvent(event));
        for (std::int32_t pitch : pitches) {
            auto* note = new CNoteChunk(f.document.Next(), pitch, 0);
            EXPECT_TRUE(stem->AddNote(*note));
            notes.push_back(note);
        }
        stems.push_back(stem);
        return stem;
    }

    TViewFixture() {
        // The fixture's rests stand at 0x6000, after its marks.
        auto* event = dynamic_cast<CVerticalEventChunk*>(manager.GetSystem(0)->GetMeasure(0)->GetChunks().back());
        rest = dynamic_cast<CRestChunk*>(event->GetVoiceChunk(0));
        AddChord(AddEvent(0, 0, 0x7000), {0x80000});
        column = AddEvent(1, 0, 0x2000);
        AddChord(column, {0x89000, 0x87000});
        AddChord(column, {0x86000});
        AddChord(AddEvent(1, 1, 0x1000), {0x90000});
    }

    // A selection in a jumbled order, with objects no view collects.
    std::vector<CScoreObject*> Selection() {
        return {stems[1], manager.GetSystem(1)->GetMeasure(0)->GetChunks()[0],
                stems[2], loose.get(),
                rest,     stems[3],
                stems[0], column,
                notes[1], notes[4],
                notes[0], notes[2],
                notes[3]};
    }
};

TEST(CChunkListManagerTest, CollectTakesTheViewsKindsAndAccumulates) {
    TViewFixture v;
    const std::vector<CScoreObject*> selection = v.Selection();
    CStemListManager stems;
    CDurationChunkListManager durations;
    CNoteChunkListManager notes;
    CVeListManager events;
    EXPECT_EQ(stems.Collect(selection), 5);
    EXPECT_EQ(durations.Collect(selection), 6);
    EXPECT_EQ(notes.Collect(selection), 5);
    EXPECT_EQ(events.Collect(selection), 1);
    EXPECT_EQ(stems.Collect(selection), 5);
    EXPECT_EQ(stems.GetCount(), 10);
    const std::vector<CScoreObject*> nothing = {v.manager.GetSystem(1)->GetMeasure(0)->GetChunks()[0]};
    EXPECT_EQ(events.Collect(nothing), 0);
    EXPECT_EQ(events.GetCount(), 1);
}

TEST(CChunkListManagerTest, ChordsOfOneStaffSortByColumnKeepingVoiceOrder) {
    TViewFixture v;
    const std::vector<CScoreObject*> selection = v.Selection();
    CStemListManager view;
    view.Collect(selection);
    // Without KeepStaff the chord in no column sorts first.
    view.Sort();
    EXPECT_EQ(view.Front(), v.loose.get());

    CStemListManager staff;
    staff.Collect(selection);
    EXPECT_EQ(staff.KeepStaff(*v.manager.GetStaff(0)), 3);
    staff.Sort();
    EXPECT_EQ(staff.GetItems(), (std::vector<CScoreObject*>{v.stems[0], v.stems[1], v.stems[2]}));
    EXPECT_EQ(staff.Back(), v.stems[2]);
    EXPECT_EQ(staff.GetTopExtreme(),
              std::max(v.stems[0]->GetVerticalEvent()->GetTopExtreme(), v.column->GetTopExtreme()));
    EXPECT_EQ(staff.GetBottomExtreme(),
              std::min(v.stems[0]->GetVerticalEvent()->GetBottomExtreme(), v.column->GetBottomExtreme()));

    CDurationChunkListManager durations;
    durations.Collect(selection);
    EXPECT_EQ(durations.KeepStaff(*v.manager.GetStaff(0)), 4);
    durations.Sort();
    EXPECT_EQ(durations.Front(), v.rest);  // system 0 at 0x6000, before the chord at 0x7000
}

TEST(CChunkListManagerTest, NotesSortByColumnThenPitchAndOneColumnGivesTheRange) {
    TViewFixture v;
    CNoteChunkListManager view;
    view.Collect(v.Selection());
    EXPECT_EQ(view.KeepStaff(*v.manager.GetStaff(0)), 4);
    view.Sort();
    EXPECT_EQ(view.GetItems(), (std::vector<CScoreObject*>{v.notes[0], v.notes[3], v.notes[2], v.notes[1]}));
    EXPECT_EQ(view.KeepVerticalEvent(*v.column), 3);
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    view.GetPitchRange(lowest, highest);
    EXPECT_EQ(lowest, 0x86000);
    EXPECT_EQ(highest, 0x89000);
}

TEST(CChunkListManagerTest, EventsSortByMeasureAndEmptyViewsGiveTheirLimits) {
    TViewFixture v;
    CVeListManager events;
    std::vector<CScoreObject*> list = {v.column, v.stems[3]->GetVerticalEvent(), v.stems[0]->GetVerticalEvent()};
    EXPECT_EQ(events.Collect(list), 3);
    EXPECT_EQ(events.KeepStaff(*v.manager.GetStaff(0)), 2);
    events.Sort();
    EXPECT_EQ(events.GetItems(), (std::vector<CScoreObject*>{v.stems[0]->GetVerticalEvent(), v.column}));

    CNoteChunkListManager notes;
    std::int32_t lowest = 0;
    std::int32_t highest = 1;
    notes.GetPitchRange(lowest, highest);
    EXPECT_EQ(lowest, INT_MAX);
    EXPECT_EQ(highest, 0);
    const CVeListManager noEvents;
    EXPECT_EQ(noEvents.GetTopExtreme(), 0);
    EXPECT_EQ(noEvents.GetBottomExtreme(), INT_MAX);
    const CDurationChunkListManager noChords;
    EXPECT_EQ(noChords.GetTopExtreme(), 0);
    EXPECT_EQ(noChords.GetBottomExtreme(), INT_MAX);
}

}  // namespace
}  // namespace corv::test
