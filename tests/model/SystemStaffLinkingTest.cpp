// Part linking with undo: moving a bar's staves into another bar (onto its free staff, or onto a new staff when
// the other bar shows its last staff) and re-linking a bar's shown measures to other staves. Undo gives back
// the saved bytes of before, redo those of after.

#include <gtest/gtest.h>

#include <vector>

#include "model/EditUndoCheck.h"
#include "support/CUndoPropertyHarness.h"

namespace corv::test {
namespace {

// Runs two bar-level linking edits on a score of three staves and tells measures apart by id,
// because a measure keeps its id while its staff index changes. Ids are therefore read before the
// edit. Where CheckEditUndoRedo drives the edit, it leaves the redone state behind, and the
// expectations after it read that state.
constexpr std::int32_t kRelinkParts = 44102;

TEST(SystemStaffLinkingTest, RelinkingMovesTheShownMeasuresToTheOrderedStaves) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CSystem* system = manager.GetSystem(1);
    system->GetMeasure(0)->SetShown(false);
    const TObjectId second = system->GetMeasure(1)->GetId();
    const TObjectId third = system->GetMeasure(2)->GetId();
    const TObjectId hidden = system->GetMeasure(0)->GetId();
    // Staff 0 is hidden, so the shown measures are those of staves 1 and 2. They go to staves 0
    // and 1 in that order, and the hidden measure is left with staff 2.
    const std::vector<int> order = {0, 1};

    CheckEditUndoRedo(f, kRelinkParts, [&] { return system->RelinkStavesWithUndo(order, &f.Recorder(), 0); });
    EXPECT_EQ(system->GetMeasure(0)->GetId(), second);
    EXPECT_EQ(system->GetMeasure(1)->GetId(), third);
    EXPECT_EQ(system->GetMeasure(2)->GetId(), hidden);
    EXPECT_FALSE(system->GetMeasure(2)->IsShown());
}

TEST(SystemStaffLinkingTest, RelinkingStopsAtASystemWithAnotherCount) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    // Two entries do not fit system 0, which shows three measures, so even the starting system is
    // left alone. The call still returns true: stopping is not a failure.
    const std::vector<int> order = {0, 2};
    f.Recorder().Begin(kRelinkParts);
    EXPECT_TRUE(manager.GetSystem(0)->RelinkStavesWithUndo(order, &f.Recorder(), CSystem::kRelinkOnward));
    f.Recorder().End();
    EXPECT_EQ(SnapshotScore(f.Score()), before);
}

TEST(SystemStaffLinkingTest, StavesMoveIntoTheFreeStaffOrANewOne) {
    const struct {
        const char* name;
        bool targetShowsAll;
        int staves;
    } cases[] = {
        {"onto the first hidden staff after the last shown", false, 3},
        {"onto a new staff", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystemManager& manager = *f.part->GetSystemManager();
        CSystem* target = manager.GetSystem(0);
        CSystem* source = manager.GetSystem(1);
        // With only staff 0 shown, staff 1 is free and three staves suffice. With all three shown,
        // a fourth staff is made and the measure arrives at index 3.
        if (!c.targetShowsAll) {
            target->GetMeasure(1)->SetShown(false);
            target->GetMeasure(2)->SetShown(false);
        }
        source->GetMeasure(1)->SetShown(false);
        source->GetMeasure(2)->SetShown(false);
        const TObjectId moved = source->GetMeasure(0)->GetId();

        CheckEditUndoRedo(f, kRelinkParts, [&] { return source->MoveStavesIntoWithUndo(*target, &f.Recorder()); });
        EXPECT_EQ(manager.GetSystemCount(), TScoreUndoFixture::kSystems - 1);
        ASSERT_EQ(manager.GetStaffCount(), c.staves);
        const CMeasure* arrived = target->GetMeasure(c.targetShowsAll ? 3 : 1);
        EXPECT_EQ(arrived->GetId(), moved);
        EXPECT_TRUE(arrived->IsShown());
    }
}

}  // namespace
}  // namespace corv::test
