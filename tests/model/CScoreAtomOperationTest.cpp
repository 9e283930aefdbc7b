// Score operations: how an id path resolves (and fails), which score it resolves against, and merging by
// target.

#include "model/CScoreAtomOperation.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/COpMeasureChunkDel.h"
#include "model/CScoreValueOperation.h"
#include "model/ScoreUndoFixture.h"

namespace corv::test {
namespace {

// Exposes the path of an operation for the resolution table; Apply counts its calls.
class COpProbe : public CScoreAtomOperation {
public:
    // The path is written straight into the operation rather than taken from a live object, so a
    // case can name ids that nothing carries, or a measure under a system it does not stand in.
    COpProbe(CScore* root, const TIdPath& ids, int depth) {
        SetScoreRoot(root);
        Ids() = ids;
        SetDepth(depth);
    }
    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override { return nullptr; }
    const TObjectPath& Resolved() { return Objects(); }
    int m_applied = 0;

protected:
    // Execute resolves the path first and comes here only when that worked, so a count of 0 shows
    // that a broken path never reaches the change itself.
    bool Apply() override {
        ++m_applied;
        return true;
    }
};

TEST(CScoreAtomOperationTest, PathsResolveLevelByLevel) {
    TScoreUndoFixture f;
    CSystem* system = f.part->GetSystemManager()->GetSystem(1);
    CStaff* staff = f.part->GetSystemManager()->GetStaff(2);
    CMeasure* measure = system->GetMeasure(2);
    CMeasureChunk* chunk = measure->GetChunks()[1];
    const TObjectId part = f.part->GetId();
    const TObjectId other = f.document.Next();  // an id nothing carries
    using P = CScoreAtomOperation::TIdPath;
    // The ids run from part, system, staff and measure to chunk and the chunk's child; a 0 leaves
    // that level out. Depth says how far below the measure the look-up goes: 0 goes no further
    // than the measure, 1 takes in the chunk and 2 the child as well.
    const struct {
        const char* name;
        P ids;
        int depth;
        bool resolves;
        int deepest;  // the deepest level that must hold its object
    } cases[] = {
        {"the score itself needs no look-up", {0, other, other, other, other, 0, 0}, 1, true, -1},
        {"part", {part, 0, 0, 0, 0, 0, 0}, 0, true, 0},
        {"measure through its system", {part, system->GetId(), 0, measure->GetId(), 0, 0, 0}, 0, true, 3},
        {"measure through its staff", {part, 0, staff->GetId(), measure->GetId(), 0, 0, 0}, 0, true, 3},
        {"chunk at depth 1",
         {part, system->GetId(), staff->GetId(), measure->GetId(), chunk->GetId(), 0, 0},
         1,
         true,
         4},
        {"depth 0 never looks the chunk up", {part, system->GetId(), 0, measure->GetId(), other, 0, 0}, 0, true, 3},
        {"a gone part", {other, 0, 0, 0, 0, 0, 0}, 0, false, -1},
        {"a gone system", {part, other, staff->GetId(), 0, 0, 0, 0}, 0, false, -1},
        {"a gone staff", {part, system->GetId(), other, 0, 0, 0, 0}, 0, false, -1},
        {"a measure of another system",
         {part, f.part->GetSystemManager()->GetSystem(0)->GetId(), 0, measure->GetId(), 0, 0, 0},
         0,
         false,
         -1},
        {"a gone chunk", {part, system->GetId(), 0, measure->GetId(), other, 0, 0}, 1, false, -1},
        {"a child the chunk does not have",
         {part, system->GetId(), 0, measure->GetId(), chunk->GetId(), other, 0},
         2,
         false,
         -1},
    };
    const CScoreObject* expected[] = {f.part, system, staff, measure, chunk};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COpProbe probe(&f.Score(), c.ids, c.depth);
        EXPECT_EQ(probe.Execute(), c.resolves);
        EXPECT_EQ(probe.m_applied, c.resolves ? 1 : 0);
        // With deepest at -1 the loop does not run. Levels whose id is 0 are passed over: the
        // measure found through its system compares levels 0, 1 and 3 and skips the staff.
        for (int level = 0; level <= c.deepest; ++level) {
            if (c.ids[static_cast<std::size_t>(level)] != 0) {
                EXPECT_EQ(probe.Resolved()[static_cast<std::size_t>(level)], expected[level]) << "level " << level;
            }
        }
    }
    // Without a score there is nothing to resolve against, and Execute must answer false rather
    // than reach through the null root.
    COpProbe noScore(nullptr, {0, 0, 0, 0, 0, 0, 0}, 0);
    EXPECT_FALSE(noScore.Execute());
}

TEST(CScoreAtomOperationTest, ATargetScoreReplacesTheDocumentsScore) {
    // The same part id in a second score: operations recorded with that score as target change it.
    TScoreUndoFixture f;
    // Both fixtures number their objects alike, which the test needs: the operation finds its
    // system by id, and the same id must name a system in either score.
    TScoreUndoFixture other;
    CSystem* system = f.part->GetSystemManager()->GetSystem(0);
    CSystem* twin = other.part->GetSystemManager()->GetSystem(0);
    ASSERT_EQ(system->GetId(), twin->GetId());
    const std::int32_t width = system->GetNominalWidth();

    COperationRecorder builder(&f.document, nullptr, &f.document.m_counter);
    builder.SetTargetScore(&other.Score());
    builder.Begin(0);
    // The operation is made from the first score's system, yet the recorder's target decides where
    // its ids are looked up, so the width lands on the twin.
    EXPECT_TRUE(builder.Do(std::make_unique<COpSystemResize>(system, 4321)));
    builder.End();
    EXPECT_EQ(twin->GetNominalWidth(), 4321);
    EXPECT_EQ(system->GetNominalWidth(), width);
}

TEST(CScoreAtomOperationTest, OnlyOperationsOfOneKindOnOnePathMerge) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CSystem* first = manager.GetSystem(0);
    CSystem* second = manager.GetSystem(1);
    COpSystemResize resize(first, 3000);
    // The widths 3000 and 1 differ and still the target is the same: the kind of operation and the
    // path count, not the value.
    EXPECT_TRUE(resize.IsSameTarget(COpSystemResize(first, 1)));
    EXPECT_FALSE(resize.IsSameTarget(COpSystemResize(second, 1)));
    // Merge kind 0 never names the same target.
    COpMeasureParam param(first->GetMeasure(0), 0, 1);
    EXPECT_FALSE(param.IsSameTarget(COpMeasureParam(first->GetMeasure(0), 0, 2)));

    // The drag of one system folds into one operation from the first width to the last.
    const std::int32_t width = first->GetNominalWidth();
    f.Recorder().Begin(44134);
    first->SetWidthWithUndo(&f.Recorder(), 3000);
    second->SetWidthWithUndo(&f.Recorder(), 2500);
    first->SetWidthWithUndo(&f.Recorder(), 3500);
    f.Recorder().End();
    // Three resizes leave two children: the third joins the first although the second system's
    // resize lies between them. The merged child keeps its place, with the first width as old
    // value and 3500 as new; 3000 is gone.
    ASSERT_EQ(f.History().GetCurrent()->GetChildCount(), 2);
    const auto& merged = static_cast<const COpSystemResize&>(f.History().GetCurrent()->GetChild(0));
    EXPECT_EQ(merged.GetOldValue(), width);
    EXPECT_EQ(merged.GetNewValue(), 3500);
    EXPECT_TRUE(f.History().Undo());
    EXPECT_EQ(first->GetNominalWidth(), width);
}

TEST(CScoreAtomOperationTest, InterleavedDragsOfManySystemsEachFoldIntoOneOperation) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    const int systems = manager.GetSystemCount();
    ASSERT_GE(systems, 3);
    std::vector<std::int32_t> widths;
    for (int s = 0; s < systems; ++s)
        widths.push_back(manager.GetSystem(s)->GetNominalWidth());
    // Three rounds over every system, a measure parameter (which never merges) between the rounds.
    f.Recorder().Begin(44134);
    // System 1, for example, goes through 2001, 2101 and 2201, and its one merged operation must
    // end at 2201.
    for (int round = 0; round < 3; ++round) {
        for (int s = 0; s < systems; ++s)
            manager.GetSystem(s)->SetWidthWithUndo(&f.Recorder(), 2000 + 100 * round + s);
        ASSERT_TRUE(f.Recorder().Do(std::make_unique<COpMeasureParam>(manager.GetSystem(0)->GetMeasure(0), 0, round)));
    }
    f.Recorder().End();
    const CMultiOperation& group = *f.History().GetCurrent();
    // One resize for each system plus the three parameters. The first round resizes every system
    // before its parameter is recorded, so the resizes take the children 0 to systems - 1.
    ASSERT_EQ(group.GetChildCount(), systems + 3);
    for (int s = 0; s < systems; ++s) {
        SCOPED_TRACE(s);
        // The cast to a reference throws if the child is of another type, so a wrong order of the
        // children fails here.
        const auto& resize = dynamic_cast<const COpSystemResize&>(group.GetChild(s));
        EXPECT_EQ(resize.GetOldValue(), widths[static_cast<std::size_t>(s)]);
        EXPECT_EQ(resize.GetNewValue(), 2200 + s);
    }
    EXPECT_TRUE(f.History().Undo());
    for (int s = 0; s < systems; ++s)
        EXPECT_EQ(manager.GetSystem(s)->GetNominalWidth(), widths[static_cast<std::size_t>(s)]);
    EXPECT_TRUE(f.History().Redo());
    for (int s = 0; s < systems; ++s)
        EXPECT_EQ(manager.GetSystem(s)->GetNominalWidth(), 2200 + s);
}

}  // namespace
}  // namespace corv::test
