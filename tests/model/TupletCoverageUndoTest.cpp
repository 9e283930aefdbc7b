// A tuplet holds whatever lies between its anchors in its voice: a rest or chord that comes to lie there joins it
// at once, one that is deleted or moved away leaves it, and undoing either edit gives back the saved bytes and
// the members of before.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "spans/CTupletChunkData.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEditName = 44164;
constexpr std::uint32_t kEighthBits = 0x40;
constexpr std::uint32_t kSixteenthBits = 0x20;

// Bar 0 of one staff: three eighths at 0, 0x2000 and 0x4000 in a triplet; bar 1: a quarter chord at 0x1000.
struct TTupletBars {
    CScoreBuilder b;
    std::vector<CDurationChunk*> triplet;
    CTupletChunkData* tuplet = nullptr;

    TTupletBars() {
        b.AddPart(1, 3);
        for (int i = 0; i < 3; ++i)
            triplet.push_back(&b.Chord(0, 0, 0x2000 * i, 5, {kB4}));
        b.Tuplet(0, triplet, 3, 2);
        b.Chord(0, 1, 0x1000, 4, {kC5});
        b.Finish();
        tuplet = dynamic_cast<CTupletChunkData*>(triplet.front()->GetTuplet(0));
    }

    std::size_t Members() const { return tuplet ? tuplet->GetMembers().size() : 0; }
};

// The edit as one step, with the tuplet's member count after it; undo must give back the bytes and the members of
// before, redo those of after.
void EditUndoRedo(TTupletBars& f, std::size_t membersAfter, const std::function<bool(COperationRecorder*)>& edit) {
    CTestEditDocument& document = f.b.Document();
    const std::vector<std::uint8_t> before = SnapshotScore(f.b.Score());
    const std::size_t membersBefore = f.Members();
    document.m_recorder.Begin(kEditName);
    ASSERT_TRUE(edit(&document.m_recorder));
    ASSERT_TRUE(document.m_recorder.End());
    const std::vector<std::uint8_t> after = SnapshotScore(f.b.Score());
    EXPECT_EQ(f.Members(), membersAfter);
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(f.b.Score()), before);
    EXPECT_EQ(f.Members(), membersBefore);
    ASSERT_TRUE(document.m_history.Redo());
    EXPECT_EQ(SnapshotScore(f.b.Score()), after);
    EXPECT_EQ(f.Members(), membersAfter);
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(f.b.Score()), before);
    EXPECT_EQ(f.Members(), membersBefore);
}

TEST(TupletCoverageUndo, WhatComesBetweenTheAnchorsJoinsAndUndoTakesItOut) {
    const struct {
        const char* name;
        std::size_t members;
        std::function<bool(TTupletBars&, COperationRecorder*)> edit;
    } cases[] = {
        {"a rest in the tuplet's voice", 4,
         [](TTupletBars& f, COperationRecorder* r) {
             return f.b.Bar(0, 0).AddRestAtFraction(r, 0.0625, kSixteenthBits, f.tuplet->GetVoice()) != nullptr;
         }},
        {"a chord in the tuplet's voice", 4,
         [](TTupletBars& f, COperationRecorder* r) {
             return f.b.Bar(0, 0).AddNoteAtFraction(r, 67, 0.0625, kSixteenthBits, f.tuplet->GetVoice()) != nullptr;
         }},
        {"a rest in another voice", 3,
         [](TTupletBars& f, COperationRecorder* r) {
             return f.b.Bar(0, 0).AddRestAtFraction(r, 0.0625, kEighthBits, f.tuplet->GetVoice() + 1) != nullptr;
         }},
        {"a member deleted", 2, [](TTupletBars& f, COperationRecorder* r) { return f.triplet[1]->DeleteWithUndo(r); }},
        // With the positions kept, bar 1's chord at 0x1000 lands between the anchors.
        {"the next bar merged in keeping its positions", 4,
         [](TTupletBars& f, COperationRecorder* r) { return f.b.Bar(0, 0).MergeWithUndo(f.b.Bar(0, 1), r, true); }},
        {"the next bar merged in after squeezing both", 3,
         [](TTupletBars& f, COperationRecorder* r) { return f.b.Bar(0, 0).MergeWithUndo(f.b.Bar(0, 1), r, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTupletBars f;
        ASSERT_TRUE(f.tuplet);
        ASSERT_EQ(f.Members(), 3U);
        EditUndoRedo(f, c.members, [&](COperationRecorder* r) { return c.edit(f, r); });
    }
}

// A tuplet's pieces in each bar it crosses are made again from its anchors and never saved. Merging a bar that
// holds a tuplet into the one before it, or splitting it, moves the anchors and columns; after the pieces were
// made again (by a rebuild of the staff's markings, or by the part coming back through the undo of its
// deletion, which makes them under new ids), undo and redo still find everything they name.
TEST(TupletCoverageUndo, MergesAndSplitsUndoAfterTheTupletsPiecesWereMadeAgain) {
    const struct {
        const char* name;
        std::function<bool(CScoreBuilder&, COperationRecorder*)> edit;
    } cases[] = {
        {"merged keeping positions",
         [](CScoreBuilder& b, COperationRecorder* r) { return b.Bar(0, 0).MergeWithUndo(b.Bar(0, 1), r, true); }},
        {"merged squeezing both",
         [](CScoreBuilder& b, COperationRecorder* r) { return b.Bar(0, 0).MergeWithUndo(b.Bar(0, 1), r, false); }},
        {"split in the middle",
         [](CScoreBuilder& b, COperationRecorder* r) {
             CMeasure& bar = b.Bar(0, 1);
             return bar.SplitAtWithUndo(bar.GetSystem()->GetNominalWidth() / 2, b.Bar(0, 2), r);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScoreBuilder b;
        b.AddPart(1, 3);
        b.AddPart(1, 3);
        b.Chord(0, 0, 0x1000, 4, {kC5});
        std::vector<CDurationChunk*> chords;
        for (int i = 0; i < 3; ++i)
            chords.push_back(&b.Chord(0, 1, 0x1000 + 0x2000 * i, 5, {kB4}));
        b.Tuplet(0, chords, 3, 2);
        b.Finish();
        b.Staff(0).RebuildSpanningMarkings();
        CTestEditDocument& document = b.Document();
        // The part goes and comes back, its pieces made anew, and its staff's markings are rebuilt.
        const auto makePiecesAgain = [&] {
            document.m_recorder.Begin(kEditName);
            ASSERT_TRUE(b.Score().DeletePartWithUndo(b.Part(0), &document.m_recorder));
            ASSERT_TRUE(document.m_recorder.End());
            ASSERT_TRUE(document.m_history.Undo());
            b.Staff(0).RebuildSpanningMarkings();
        };
        const std::vector<std::uint8_t> before = SnapshotScore(b.Score());
        document.m_recorder.Begin(kEditName);
        ASSERT_TRUE(c.edit(b, &document.m_recorder));
        ASSERT_TRUE(document.m_recorder.End());
        const std::vector<std::uint8_t> after = SnapshotScore(b.Score());
        makePiecesAgain();
        ASSERT_TRUE(document.m_history.Undo());
        EXPECT_EQ(SnapshotScore(b.Score()), before);
        ASSERT_TRUE(document.m_history.Redo());
        EXPECT_EQ(SnapshotScore(b.Score()), after);
        makePiecesAgain();
        ASSERT_TRUE(document.m_history.Undo());
        EXPECT_EQ(SnapshotScore(b.Score()), before);
    }
}

}  // namespace
}  // namespace corv::test
