// Moving a rest or chord into another vertical event: it keeps its id, takes the asked (or first free) slot, and undo
// puts it back into its first event in its old slot; a destination without room refuses the move. A chord's
// accidentals follow it into its new bar, and a remembered first voice that a move fixed is unset again by undo.

#include "symbols/COpDurationChunkChangeVe.h"

#include <gtest/gtest.h>

#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/NoteUndoFixture.h"

namespace corv::test {
namespace {

CVerticalEventChunk& EventOf(TScoreUndoFixture& fixture, int system, int staff) {
    for (CMeasureChunk* chunk : fixture.part->GetSystemManager()->GetSystem(system)->GetMeasure(staff)->GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            return *event;
    }
    throw std::logic_error("the fixture has no event there");
}

TEST(COpDurationChunkChangeVeTest, TheRestMovesAndComesBackToItsSlot) {
    // Even systems' events hold rests in slots 0 and 1, odd systems' in slot 0 only.
    const struct {
        const char* name;
        int fromSystem, fromSlot, toSystem, voice;
        bool moved;
        int slotGot;
    } cases[] = {
        {"to a free slot", 0, 1, 1, 3, true, 3},
        {"to the first free slot", 0, 0, 1, -1, true, 1},
        {"into its own event", 2, 1, 2, -1, false, -1},
        {"to a filled slot", 1, 0, 0, 1, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        CVerticalEventChunk& from = EventOf(fixture, c.fromSystem, 0);
        CVerticalEventChunk& to = EventOf(fixture, c.toSystem, 0);
        CDurationChunk* rest = from.GetVoiceChunk(c.fromSlot);
        ASSERT_NE(rest, nullptr);
        const auto before = SnapshotScore(fixture.Score());
        fixture.Recorder().Begin(44164);
        const bool moved = rest->MoveToVerticalEventWithUndo(&fixture.Recorder(), to, c.voice);
        const bool ended = fixture.Recorder().End();
        EXPECT_EQ(moved, c.moved);
        if (!c.moved) {
            EXPECT_FALSE(fixture.History().CanUndo());
            EXPECT_EQ(rest->GetVerticalEvent(), &from);
            EXPECT_EQ(SnapshotScore(fixture.Score()), before);
            continue;
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(to.GetVoiceChunk(c.slotGot), rest);
        EXPECT_EQ(from.SlotOf(*rest), -1);
        const auto after = SnapshotScore(fixture.Score());
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(from.GetVoiceChunk(c.fromSlot), rest);
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), after);
    }
}

TEST(COpDurationChunkChangeVeTest, AMovedChordsSharpHoldsInItsNewBarAndLeavesTheOld) {
    TNoteUndoFixture fixture;
    CStaff& staff = *fixture.part->GetSystemManager()->GetStaff(0);
    auto* clef = new CClefChunk(fixture.document.Next());
    clef->SetClefKind(CClefChunk::kTreble);
    clef->AttachToMeasure(*staff.GetMeasure(0));
    staff.GetMeasure(0)->SortChunks();
    staff.PropagateClefs();
    // A plain F4 late in each of the two bars, after the events the chord leaves and enters.
    CNoteChunk* later[2] = {};
    for (int system : {0, 1}) {
        auto* event = new CVerticalEventChunk(fixture.document.Next());
        event->SetPosition(0x7000);
        event->AttachToMeasure(*staff.GetMeasure(system));
        later[system] = AddChordTo(*event, CDurationChunk::kQuarter, {{kF4, 0}}, [&] {
                            return fixture.document.Next();
                        })->GetNotes()[0];
        staff.GetMeasure(system)->RecalcPitches();
    }
    ASSERT_EQ(later[0]->GetCachedMidiKey(), 66);
    ASSERT_EQ(later[1]->GetCachedMidiKey(), 65);
    const auto before = SnapshotScore(fixture.Score());

    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(fixture.first->MoveToVerticalEventWithUndo(&fixture.Recorder(), fixture.EventOf(1), 2));
    ASSERT_TRUE(fixture.Recorder().End());
    EXPECT_EQ(later[0]->GetCachedMidiKey(), 65);
    EXPECT_EQ(later[1]->GetCachedMidiKey(), 66);
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(later[0]->GetCachedMidiKey(), 66);
    EXPECT_EQ(later[1]->GetCachedMidiKey(), 65);
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
}

// Taking a slot fixes a chunk's remembered first voice when it has none; undo must clear it again.
TEST(COpDurationChunkChangeVeTest, AnUnsetRememberedVoiceIsUnsetAgainAfterUndo) {
    using TEdit = bool (*)(TNoteUndoFixture & fixture);
    const struct {
        const char* name;
        TEdit edit;
    } cases[] = {
        {"to another slot", [](TNoteUndoFixture& f) { return f.first->SetVoiceWithUndo(&f.Recorder(), 3); }},
        {"to another event",
         [](TNoteUndoFixture& f) { return f.first->MoveToVerticalEventWithUndo(&f.Recorder(), f.EventOf(1), 3); }},
        {"voices reordered",
         [](TNoteUndoFixture& f) {
             return f.EventOf(0).ReorderVoicesWithUndo(&f.Recorder(), {2, 1, 0, 3});
         }},
        {"deleted", [](TNoteUndoFixture& f) { return f.first->DeleteWithUndo(&f.Recorder()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNoteUndoFixture fixture;
        fixture.first->SetParam(CDurationChunk::kParamOrderKey, 0);
        const auto before = SnapshotScore(fixture.Score());
        fixture.Recorder().Begin(44164);
        ASSERT_TRUE(c.edit(fixture));
        ASSERT_TRUE(fixture.Recorder().End());
        const auto after = SnapshotScore(fixture.Score());
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), after);
    }
}

}  // namespace
}  // namespace corv::test
