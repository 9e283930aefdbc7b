// Moving a rest into another vertical event: it keeps its id, takes the asked (or first free) slot, and undo
// puts it back into its first event in its old slot; a destination without room refuses the move.

#include "symbols/COpDurationChunkChangeVe.h"

#include <gtest/gtest.h>

#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"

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

}  // namespace
}  // namespace corv::test
