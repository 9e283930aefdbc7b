// Permuting the voices of a vertical event: the inverse permutation, and undo and redo through the history.

#include "symbols/COpVeReorderVoices.h"

#include <gtest/gtest.h>

#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"

namespace corv::test {
namespace {

using TOrder = COpVeReorderVoices::TOrder;

// The first staff's event of the first system: rests in slots 0 and 1.
CVerticalEventChunk& FirstEvent(TScoreUndoFixture& fixture) {
    // Chunks of other types fail the cast and are skipped; the first vertical event found is
    // returned.
    for (CMeasureChunk* chunk : fixture.part->GetSystemManager()->GetSystem(0)->GetMeasure(0)->GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            return *event;
    }
    // A reference cannot say "none", so a fixture without an event ends the test with an
    // exception.
    throw std::logic_error("the fixture has no event");
}

// Lists the chunk ids by slot, with 0 for an empty one, and on every call also checks that a
// chunk's own voice agrees with the slot it sits in. The test thus repeats that check after the
// reorder, the undo and the redo.
std::array<TObjectId, 4> SlotIds(const CVerticalEventChunk& event) {
    std::array<TObjectId, 4> ids{};
    for (int slot = 0; slot < 4; ++slot) {
        const CDurationChunk* chunk = event.GetVoiceChunk(slot);
        ids[static_cast<std::size_t>(slot)] = chunk ? chunk->CScoreObject::GetId() : 0;
        if (chunk) {
            EXPECT_EQ(chunk->GetVoice(), slot) << "a chunk was not told its slot";
        }
    }
    return ids;
}

TEST(COpVeReorderVoicesTest, EachPermutationIsUndoneByItsInverse) {
    const struct {
        const char* name;
        // Each entry names the old slot whose chunk moves into this position. With rests A and B
        // in slots 0 and 1, the rotation {1, 2, 3, 0} gives B, empty, empty, A; its inverse {3, 0,
        // 1, 2} then puts A back into slot 0 and B into slot 1.
        TOrder order;
        TOrder inverse;
    } cases[] = {
        {"identity", {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"rotation", {1, 2, 3, 0}, {3, 0, 1, 2}},
        {"swap of the first two", {1, 0, 2, 3}, {1, 0, 2, 3}},
        {"reversal", {3, 2, 1, 0}, {3, 2, 1, 0}},
        {"three-cycle", {2, 0, 1, 3}, {1, 2, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(COpVeReorderVoices::Invert(c.order), c.inverse);
        TScoreUndoFixture fixture;
        CVerticalEventChunk& event = FirstEvent(fixture);
        const auto before = SlotIds(event);
        const auto bytesBefore = SnapshotScore(fixture.Score());
        fixture.Recorder().Begin(44164);
        // The identity has to succeed and be recorded too, since the undo below is expected to
        // work for every case.
        ASSERT_TRUE(event.ReorderVoicesWithUndo(&fixture.Recorder(), c.order));
        ASSERT_TRUE(fixture.Recorder().End());
        const auto after = SlotIds(event);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(after[static_cast<std::size_t>(slot)],
                      before[static_cast<std::size_t>(c.order[static_cast<std::size_t>(slot)])]);
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SlotIds(event), before);
        EXPECT_EQ(SnapshotScore(fixture.Score()), bytesBefore);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SlotIds(event), after);
    }
}

TEST(COpVeReorderVoicesTest, AListThatIsNoPermutationChangesNothingAndRecordsNothing) {
    // The first list stays in range but uses slot 0 twice and leaves out 3; the others step
    // outside 0 to 3, one above and one below.
    for (const TOrder& order : {TOrder{0, 0, 1, 2}, TOrder{0, 1, 2, 4}, TOrder{-1, 1, 2, 3}}) {
        TScoreUndoFixture fixture;
        CVerticalEventChunk& event = FirstEvent(fixture);
        const auto bytesBefore = SnapshotScore(fixture.Score());
        fixture.Recorder().Begin(44164);
        EXPECT_FALSE(event.ReorderVoicesWithUndo(&fixture.Recorder(), order));
        // End reports false because the refused reorder left nothing in the group to record.
        EXPECT_FALSE(fixture.Recorder().End());
        EXPECT_FALSE(fixture.History().CanUndo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), bytesBefore);
    }
}

}  // namespace
}  // namespace corv::test
