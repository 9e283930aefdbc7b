// The system's passes and edits over its measures: scaling records only what changes and undoes to the same
// bytes, showing skips ossia staves, appending the next bar carries the larger multi-measure rest into a bar
// without events, setting a time signature answers the one in force when it already reads so, and clearing the
// highlight reaches chunks, barlines, jumps and the time signature.

#include <gtest/gtest.h>

#include <vector>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv::test {
namespace {

// Runs the edit in one undo step and checks that undo gives back the bytes from before.
template <typename TEdit>
void EditAndUndo(TScoreUndoFixture& fixture, TEdit edit) {
    CScore& score = fixture.document.m_score;
    const std::vector<std::uint8_t> before = SnapshotScore(score);
    COperationRecorder& recorder = fixture.document.m_recorder;
    recorder.Begin(1);
    const bool done = edit(recorder);
    ASSERT_TRUE(recorder.End());
    ASSERT_TRUE(done);
    ASSERT_TRUE(fixture.document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(score), before);
}

TEST(CSystemPassesTest, ScalingChangesSpacingWidthAndGeometryAndUndoesToTheSameBytes) {
    TScoreUndoFixture fixture;
    CSystem& system = *fixture.part->GetSystemManager()->GetSystem(1);
    system.SetSpacingParam(0, 200);
    CMeasure& measure = *system.GetMeasure(0);
    measure.SetParam(0, 1000);
    measure.SetParam(3, 77);
    const std::int32_t width = system.GetNominalWidth();
    EXPECT_FALSE(system.ScaleWithUndo(&fixture.document.m_recorder, 0));
    EXPECT_FALSE(system.ScaleWithUndo(&fixture.document.m_recorder, -50));

    ASSERT_TRUE(system.ScaleWithUndo(nullptr, 150));
    EXPECT_EQ(system.GetSpacingParam(0), 300);
    EXPECT_EQ(system.GetNominalWidth(), width * 3 / 2);
    EXPECT_EQ(measure.GetParam(0), 1500);
    EXPECT_EQ(measure.GetParam(3), 77) << "the low position is a place, not a size";
    EditAndUndo(fixture, [&](COperationRecorder& recorder) { return system.ScaleWithUndo(&recorder, 50); });
}

TEST(CSystemPassesTest, ShowingAllMeasuresLeavesOssiaStavesAlone) {
    TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    manager.GetStaff(2)->SetOssiaKind(CStaff::kOssiaBelow);
    CSystem& system = *manager.GetSystem(0);
    for (CMeasure* measure : system.GetMeasures())
        measure->SetShown(false);
    EditAndUndo(fixture, [&](COperationRecorder& recorder) { return system.ShowAllMeasuresWithUndo(&recorder); });
    ASSERT_TRUE(system.ShowAllMeasuresWithUndo(nullptr));
    EXPECT_TRUE(system.GetMeasure(0)->IsShown());
    EXPECT_TRUE(system.GetMeasure(1)->IsShown());
    EXPECT_FALSE(system.GetMeasure(2)->IsShown());
}

TEST(CSystemPassesTest, AppendingTheNextBarTakesItsContentAndItsMultiRest) {
    struct TCase {
        const char* name;
        bool clearEvents;
        std::int32_t restCount;
        std::int32_t expectedCount;
    };
    const TCase cases[] = {
        {"bars with events keep no multi-measure rest", false, 4, 0},
        {"bars without events become a rest of the larger count", true, 4, 4},
        {"no rest in either bar", true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        CSystemManager& manager = *fixture.part->GetSystemManager();
        CSystem& system = *manager.GetSystem(0);
        CSystem& next = *manager.GetSystem(1);
        if (c.clearEvents) {
            for (CSystem* each : {&system, &next}) {
                for (CMeasure* measure : each->GetMeasures())
                    measure->DeleteVerticalEventsWithUndo(nullptr);
            }
        }
        next.SetMultiRestCount(c.restCount);
        const std::size_t chunks = system.GetMeasure(0)->GetChunks().size() + next.GetMeasure(0)->GetChunks().size();
        EditAndUndo(fixture,
                    [&](COperationRecorder& recorder) { return system.AppendNextWithUndo(next, &recorder, false); });
        ASSERT_TRUE(system.AppendNextWithUndo(next, nullptr, false));
        EXPECT_EQ(system.GetMeasure(0)->GetChunks().size(), chunks);
        EXPECT_TRUE(next.GetMeasure(0)->GetChunks().empty());
        EXPECT_EQ(system.GetMultiRestCount(), c.expectedCount);
        EXPECT_FALSE(system.AppendNextWithUndo(system, nullptr, false));
    }
}

TEST(CSystemPassesTest, SettingATimeSignatureGivesTheBarItsOwn) {
    TScoreUndoFixture fixture(true);
    CSystemManager& manager = *fixture.part->GetSystemManager();
    // The fixture's signatures: 3/8 from system 0, 6/8 from system 2.
    CSystem& governed = *manager.GetSystem(1);
    CTimeSignatureChunk* inForce = governed.GetTimeSignature();
    ASSERT_NE(inForce, nullptr);
    EXPECT_EQ(governed.SetTimeSignatureWithUndo(&fixture.document.m_recorder, 3, 8), inForce);
    EditAndUndo(fixture, [&](COperationRecorder& recorder) {
        return governed.SetTimeSignatureWithUndo(&recorder, 2, 4) != nullptr;
    });
    COperationRecorder& recorder = fixture.document.m_recorder;
    const auto set = [&](std::int32_t numerator) {
        recorder.Begin(1);
        CTimeSignatureChunk* signature = governed.SetTimeSignatureWithUndo(&recorder, numerator, 4);
        return recorder.End() ? signature : nullptr;
    };
    CTimeSignatureChunk* own = set(2);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, inForce);
    EXPECT_TRUE(governed.OwnsTimeSignature());
    EXPECT_EQ(own->GetNumerator(), 2);
    EXPECT_EQ(manager.GetSystem(0)->GetTimeSignature(), inForce);
    EXPECT_EQ(set(5), own);
    EXPECT_EQ(own->GetNumerator(), 5);
}

TEST(CSystemPassesTest, UnhighlightingReachesChunksBarlinesJumpsAndTheTimeSignature) {
    TScoreUndoFixture fixture(true);
    CSystemManager& manager = *fixture.part->GetSystemManager();
    std::vector<CScoreObject*> objects;
    for (CSystem* system : manager.GetSystems()) {
        objects.push_back(system->GetEndBarline());
        for (CJumpChunk* jump : system->GetEndBarline()->GetJumps())
            objects.push_back(jump);
        if (system->OwnsTimeSignature())
            objects.push_back(system->GetTimeSignature());
        for (CMeasure* measure : system->GetMeasures()) {
            for (CMeasureChunk* chunk : measure->GetChunks())
                objects.push_back(chunk);
        }
    }
    objects.push_back(manager.GetSystem(0)->GetStartBarline());
    for (CScoreObject* object : objects)
        object->Highlight();
    fixture.part->UnhighlightAll();
    for (const CScoreObject* object : objects)
        EXPECT_FALSE(object->IsHighlighted());
}

}  // namespace
}  // namespace corv::test
