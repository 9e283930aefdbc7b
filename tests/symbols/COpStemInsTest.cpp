// Inserting and deleting duration chunks in the voice slots of a vertical event, with undo: a deleted rest comes
// back under its id with everything it had, an undone insertion removes exactly the chunk it made, and kinds or
// slots the event cannot take are refused without a trace.

#include "symbols/COpStemIns.h"

#include <gtest/gtest.h>

#include "base/ScoreKinds.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

// The first staff's event of the first system: a quarter rest in slot 0, a dotted eighth in slot 1.
CVerticalEventChunk& FirstEvent(TScoreUndoFixture& fixture) {
    for (CMeasureChunk* chunk : fixture.part->GetSystemManager()->GetSystem(0)->GetMeasure(0)->GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            return *event;
    }
    throw std::logic_error("the fixture has no event");
}

TEST(COpStemInsTest, ADeletedRestComesBackWithItsIdValueSlotAndRecord) {
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        TScoreUndoFixture fixture;
        CVerticalEventChunk& event = FirstEvent(fixture);
        auto* rest = dynamic_cast<CRestChunk*>(event.GetVoiceChunk(slot));
        ASSERT_NE(rest, nullptr);
        const TObjectId id = rest->CScoreObject::GetId();
        const int code = rest->GetDurationCode();
        const auto before = SnapshotScore(fixture.Score());

        fixture.Recorder().Begin(44164);
        ASSERT_TRUE(rest->DeleteWithUndo(&fixture.Recorder()));
        ASSERT_TRUE(fixture.Recorder().End());
        EXPECT_EQ(event.GetVoiceChunk(slot), nullptr);
        ASSERT_TRUE(fixture.History().Undo());

        auto* back = dynamic_cast<CRestChunk*>(event.GetVoiceChunk(slot));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetKind(), kRestKind);
        EXPECT_EQ(back->CScoreObject::GetId(), id);
        EXPECT_EQ(back->GetDurationCode(), code);
        EXPECT_EQ(back->GetVoice(), slot);
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    }
}

TEST(COpStemInsTest, InsertionTakesOnlyDurationKindsIntoAFreeSlot) {
    const struct {
        const char* name;
        TKindCode kind;
        int voice;
        bool inserted;
        int slotGot;
    } cases[] = {
        {"rest into a free slot", kRestKind, 3, true, 3},
        {"rest into the first free slot", kRestKind, -1, true, 2},
        {"rest into a filled slot", kRestKind, 0, false, -1},
        {"rest into no slot", kRestKind, 4, false, -1},
        {"a clef is no duration chunk", kClefKind, 2, false, -1},
        {"a vertical event is no duration chunk", kVerticalEventKind, 2, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        CVerticalEventChunk& event = FirstEvent(fixture);
        const auto before = SnapshotScore(fixture.Score());
        fixture.Recorder().Begin(44164);
        CDurationChunk* chunk = event.InsertDurationChunkWithUndo(&fixture.Recorder(), c.kind, c.voice, 5);
        EXPECT_EQ(fixture.Recorder().End(), c.inserted);
        EXPECT_EQ(chunk != nullptr, c.inserted);
        if (!c.inserted) {
            EXPECT_FALSE(fixture.History().CanUndo());
            EXPECT_EQ(SnapshotScore(fixture.Score()), before);
            continue;
        }
        EXPECT_EQ(event.SlotOf(*chunk), c.slotGot);
        EXPECT_EQ(chunk->GetDurationCode(), 5);
        const auto after = SnapshotScore(fixture.Score());
        // Undo removes exactly the new chunk; redo puts it back into the slot it got.
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(event.GetVoiceChunk(c.slotGot), nullptr);
        EXPECT_NE(event.GetVoiceChunk(0), nullptr);
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), after);
    }
}

TEST(COpStemInsTest, DeletingAnEventBringsItsRestsBackOnUndo) {
    TScoreUndoFixture fixture;
    CVerticalEventChunk& event = FirstEvent(fixture);
    const auto before = SnapshotScore(fixture.Score());
    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(event.Delete(&fixture.Recorder()));
    ASSERT_TRUE(fixture.Recorder().End());
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{});
}

}  // namespace
}  // namespace corv::test
