// Exchanging two measures of a part: each pair trades its slots in staves and systems, a swap done twice (and
// a swap undone) gives back the saved bytes of before, and a side without a measure refuses the swap.

#include "model/COpSwapMeasures.h"

#include <gtest/gtest.h>

#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"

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
