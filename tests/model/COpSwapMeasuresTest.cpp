// Exchanging two measures of a part: each pair trades its slots in staves and systems, a swap done twice (and
// a swap undone) gives back the saved bytes of before, also for notes that move between a clef and none, and a
// side without a measure refuses the swap.

#include "model/COpSwapMeasures.h"

#include <gtest/gtest.h>

#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"

namespace corv::test {
namespace {

TEST(COpSwapMeasuresTest, SwappingTwiceIsTheIdentity) {
    // Staff 2 holds no key signature, so every measure of it may go anywhere on it.
    const struct {
        const char* name;
        int staffA, systemA, staffB, systemB;
    } cases[] = {
        {"across systems", 2, 0, 2, 3},
        {"neighbours", 2, 1, 2, 2},
        {"with itself", 2, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        CSystemManager& manager = *fixture.part->GetSystemManager();
        CStaff* staffA = manager.GetStaff(c.staffA);
        CStaff* staffB = manager.GetStaff(c.staffB);
        CSystem* systemA = manager.GetSystem(c.systemA);
        CSystem* systemB = manager.GetSystem(c.systemB);
        CMeasure* a = systemA->GetMeasure(c.staffA);
        CMeasure* b = systemB->GetMeasure(c.staffB);
        const auto before = SnapshotScore(fixture.Score());

        for (int round = 0; round < 2; ++round) {
            fixture.Recorder().Begin(44164);
            ASSERT_TRUE(fixture.Recorder().Do(std::make_unique<COpSwapMeasures>(staffA, systemA, staffB, systemB)));
            ASSERT_TRUE(fixture.Recorder().End());
            EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{});
            EXPECT_EQ(systemA->GetMeasure(c.staffA), round == 0 ? b : a);
            EXPECT_EQ(staffB->GetMeasure(c.systemB), round == 0 ? a : b);
        }
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        // Undoing the second swap is the first swap again; undoing both is the start.
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(systemA->GetMeasure(c.staffA), b);
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    }
}

// A note under no clef keeps the spelling it was saved with; moved under a clef it is spelled from that clef.
// Swapping it back alone would leave it with the clef's spelling: undo gives it its own back, in either
// direction of the move, and redo the clef's again.
TEST(COpSwapMeasuresTest, UndoGivesANoteMovedUnderAClefItsOwnSpellingBack) {
    const struct {
        const char* name;
        bool fromTheClef;  // the note starts under the clef and moves to the staff without one
    } cases[] = {{"into the clef's staff", false}, {"out of the clef's staff", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        CSystemManager& manager = *fixture.part->GetSystemManager();
        // Staff 0 reads through a bass clef from its first bar on; staff 1 has none.
        auto* clef = InsertClef(nullptr, *manager.GetStaff(0)->GetMeasure(0), 0, fixture.document.Next());
        ASSERT_NE(clef, nullptr);
        clef->SetClefKind(CClefChunk::kBass);
        CMeasure& home = *manager.GetStaff(c.fromTheClef ? 0 : 1)->GetMeasure(1);
        CStemChunk* chord = fixture.AddChord(home, 0x2000, 80);
        CNoteChunk* note = chord->GetNotes().front();
        if (c.fromTheClef) {
            manager.GetStaff(0)->PropagateClefs();
        } else {
            // A spelling no clef of the part would give it.
            note->SetStoredSpelling(50, 1);
        }
        const std::int32_t ownStep = note->GetStep();
        const auto before = SnapshotScore(fixture.Score());

        fixture.Recorder().Begin(44164);
        ASSERT_TRUE(fixture.Recorder().Do(std::make_unique<COpSwapMeasures>(
            manager.GetStaff(0), manager.GetSystem(1), manager.GetStaff(1), manager.GetSystem(1))));
        ASSERT_TRUE(fixture.Recorder().End());
        const auto after = SnapshotScore(fixture.Score());
        if (!c.fromTheClef) {
            EXPECT_NE(note->GetStep(), ownStep);
        }

        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(note->GetStep(), ownStep);
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), after);
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    }
}

TEST(COpSwapMeasuresTest, ASideWithoutAMeasureRefusesTheSwap) {
    TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    CSystem* system = manager.GetSystem(3);
    CMeasure* gone = system->GetMeasure(2);
    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(gone->DeleteWithUndo(&fixture.Recorder()));
    ASSERT_TRUE(fixture.Recorder().End());
    const auto before = SnapshotScore(fixture.Score());
    fixture.Recorder().Begin(44164);
    EXPECT_FALSE(fixture.Recorder().Do(
        std::make_unique<COpSwapMeasures>(manager.GetStaff(2), manager.GetSystem(0), manager.GetStaff(2), system)));
    EXPECT_FALSE(fixture.Recorder().End());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_EQ(fixture.History().GetUndoCount(), 1);
}

}  // namespace
}  // namespace corv::test
