// Deleting a bar or a column whose chords are beamed: the chords leave their beam inside the same transaction,
// so the deletion goes ahead, and undo gives back the saved bytes, the beam included.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kDeleteBar = 44043;

// Makes the first staff standard and puts two beamed eighths into voice 2 of its bar in the given system.
CMeasure& BeamedBar(TScoreUndoFixture& f, int system) {
    CSystemManager& manager = *f.part->GetSystemManager();
    f.Recorder().Begin(kDeleteBar);
    EXPECT_TRUE(manager.GetStaff(0)->MakeStandardStaff(&f.Recorder()));
    CMeasure& measure = *manager.GetSystem(system)->GetMeasure(0);
    EXPECT_NE(measure.AddNoteAtFraction(&f.Recorder(), 60, 0.25, 0x40, 2), nullptr);
    EXPECT_NE(measure.AddNoteAtFraction(&f.Recorder(), 64, 0.375, 0x40, 2), nullptr);
    EXPECT_TRUE(manager.GetSystem(system)->AutoBeamWithUndo(&f.Recorder()));
    EXPECT_TRUE(f.Recorder().End());
    return measure;
}

TEST(BeamedBarDeletionTest, ABarWithABeamIsDeletedWholeAndComesBack) {
    TScoreUndoFixture f;
    CSystem& system = *f.part->GetSystemManager()->GetSystem(1);
    BeamedBar(f, 1);
    CheckEditUndoRedo(f, kDeleteBar, [&] { return system.DeleteWithUndo(&f.Recorder()); });
}

TEST(BeamedBarDeletionTest, ABarWithABeamIsClearedAndComesBack) {
    TScoreUndoFixture f;
    CMeasure& measure = BeamedBar(f, 2);
    CheckEditUndoRedo(f, kDeleteBar, [&] { return measure.ClearContentWithUndo(&f.Recorder(), true); });
}

// A beam's piece is made from the beam and cannot come back alone: selected and deleted, it takes the whole beam
// along (its chords stay, out of the beam), and undo gives the beam back.
TEST(BeamedBarDeletionTest, ASelectedBeamPieceTakesItsBeamAlong) {
    TScoreUndoFixture f;
    CMeasure& measure = BeamedBar(f, 1);
    CMeasureChunk* piece = nullptr;
    std::vector<CDurationChunk*> chords;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->IsSpanPiece())
            piece = chunk;
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk)) {
            if (CDurationChunk* chord = event->GetVoiceChunk(2); chord && chord->IsInBeam())
                chords.push_back(chord);
        }
    }
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(chords.size(), 2u);
    piece->Select();
    CheckEditUndoRedo(f, kDeleteBar,
                      [&] { return f.part->GetSystemManager()->DeleteSelectionWithUndo(&f.Recorder()); });
    for (const CMeasureChunk* chunk : measure.GetChunks())
        EXPECT_FALSE(chunk->IsSpanPiece());
    for (const CDurationChunk* chord : chords) {
        EXPECT_FALSE(chord->IsInBeam());
        EXPECT_GE(measure.IndexOfChunk(*chord->GetVerticalEvent()), 0);
    }
}

}  // namespace
}  // namespace corv::test
