// The edit recorder: nesting, the one undo step per outermost transaction, abort, failed changes, recorders
// without history, and ids drawn from one counter by several recorders and threads.

#include "base/COperationRecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/COperationHistory.h"
#include "base/CTestOperations.h"

namespace corv::test {
namespace {

// The recorder comes last because it is given the addresses of the members above it, and it is
// destroyed before them.
struct TFixture {
    TCellModel model{{{"x", 1}, {"y", 5}}, {}};
    CCountingDocument document;
    COperationHistory history;
    std::int32_t counter = 0;
    COperationRecorder recorder{&document, &history, &counter};

    bool Set(const char* cell, int value, std::int32_t mergeKind = 0) {
        return recorder.Do(std::make_unique<COpSetCell>(model, cell, value, mergeKind));
    }
};

TEST(COperationRecorderTest, NestedTransactionsMakeOneStepNamedByTheOutermostBegin) {
    TFixture f;
    // Only the outermost Begin returns a group; a nested one returns null and just adds a level,
    // so its name 44040 appears nowhere.
    EXPECT_NE(f.recorder.Begin(44009), nullptr);
    EXPECT_EQ(f.recorder.Begin(44040), nullptr);
    EXPECT_TRUE(f.Set("x", 2));
    EXPECT_TRUE(f.recorder.End());
    // The inner End closes a level without storing anything. The step reaches the history with the
    // End that brings the depth back to 0, and it holds the changes of both levels.
    EXPECT_EQ(f.history.GetEditCount(), 0);
    EXPECT_TRUE(f.Set("y", 6));
    EXPECT_TRUE(f.recorder.End());
    ASSERT_EQ(f.history.GetEditCount(), 1);
    EXPECT_EQ(f.history.GetCurrent()->GetUndoNameId(), 44009);
    EXPECT_EQ(f.history.GetCurrent()->GetChildCount(), 2);
    EXPECT_TRUE(f.document.m_modified);
    EXPECT_EQ(f.recorder.GetDepth(), 0);
}

TEST(COperationRecorderTest, EmptyTransactionLeavesNoStepAndNoModification) {
    TFixture f;
    f.recorder.Begin(44009);
    EXPECT_TRUE(f.recorder.End());
    EXPECT_EQ(f.history.GetEditCount(), 0);
    EXPECT_FALSE(f.document.m_modified);
}

// Without an open transaction there is no group to take the change, so Do refuses it before the
// model is touched, and an End without a Begin reports failure.
TEST(COperationRecorderTest, DoOutsideATransactionIsRefused) {
    TFixture f;
    EXPECT_FALSE(f.Set("x", 2));
    EXPECT_EQ(f.model.cells["x"], 1);
    EXPECT_FALSE(f.recorder.End());
}

// The changes 1 to 2 and 2 to 3 share merge kind 1 and are stored as 1 to 3, so a single undo goes
// straight back to 1.
TEST(COperationRecorderTest, SuccessiveMergeableChangesAreStoredAsOne) {
    TFixture f;
    f.recorder.Begin(44134);
    EXPECT_TRUE(f.Set("x", 2, 1));
    EXPECT_TRUE(f.Set("x", 3, 1));
    f.recorder.End();
    ASSERT_EQ(f.history.GetCurrent()->GetChildCount(), 1);
    const auto& op = static_cast<const COpSetCell&>(f.history.GetCurrent()->GetChild(0));
    EXPECT_EQ(op.GetOld(), 1);
    EXPECT_EQ(op.GetNew(), 3);
    EXPECT_TRUE(f.history.Undo());
    EXPECT_EQ(f.model.cells["x"], 1);
}

TEST(COperationRecorderTest, AbortUndoesEverythingAndClosesAllLevels) {
    TFixture f;
    f.recorder.Begin(44009);
    f.recorder.Begin(44040);
    EXPECT_TRUE(f.Set("x", 2));
    EXPECT_TRUE(f.Set("y", 6));
    // One call closes both levels, so no End may follow for them.
    f.recorder.Abort();
    EXPECT_EQ(f.model.cells, (std::map<std::string, int>{{"x", 1}, {"y", 5}}));
    EXPECT_EQ(f.recorder.GetDepth(), 0);
    EXPECT_EQ(f.history.GetEditCount(), 0);
    // A following Begin opens a new group.
    EXPECT_NE(f.recorder.Begin(44010), nullptr);
    EXPECT_TRUE(f.Set("x", 4));
    EXPECT_TRUE(f.recorder.End());
    EXPECT_EQ(f.history.GetCurrent()->GetUndoNameId(), 44010);
}

TEST(COperationRecorderTest, AChangeThatCannotBeMadeTakesBackTheWholeTransaction) {
    TFixture f;
    f.recorder.Begin(44043);
    f.recorder.Begin(44040);
    EXPECT_TRUE(f.Set("x", 2));
    // The model has no cell "gone", so this change cannot be made. The rollback happens right here
    // and not at the End: x is back at 1 on the next check.
    EXPECT_FALSE(f.Set("gone", 1));
    EXPECT_TRUE(f.recorder.HasFailed());
    EXPECT_EQ(f.model.cells["x"], 1);
    // Later changes of the failed transaction are refused, and no End reports success.
    EXPECT_FALSE(f.Set("y", 9));
    EXPECT_EQ(f.model.cells["y"], 5);
    // The failed transaction keeps its two levels open, so callers still pair each Begin with an
    // End, and both report the failure.
    EXPECT_FALSE(f.recorder.End());
    EXPECT_FALSE(f.recorder.End());
    EXPECT_EQ(f.history.GetEditCount(), 0);
    EXPECT_FALSE(f.document.m_modified);
    // The next transaction starts clean.
    f.recorder.Begin(44009);
    EXPECT_TRUE(f.Set("y", 9));
    EXPECT_TRUE(f.recorder.End());
    EXPECT_EQ(f.history.GetEditCount(), 1);
}

TEST(COperationRecorderTest, WithoutHistoryChangesStayAppliedAndNothingIsKept) {
    TCellModel model{{{"x", 1}}, {}};
    COperationRecorder recorder(nullptr, nullptr, nullptr);
    EXPECT_FALSE(recorder.HasHistory());
    recorder.Begin(44009);
    EXPECT_TRUE(recorder.Do(std::make_unique<COpSetCell>(model, "x", 2)));
    EXPECT_TRUE(recorder.End());
    EXPECT_EQ(model.cells["x"], 2);
    // Abort still rolls back what it was given.
    recorder.Begin(44009);
    EXPECT_TRUE(recorder.Do(std::make_unique<COpSetCell>(model, "x", 3)));
    recorder.Abort();
    // Back to 2 and not to 1: the first transaction had ended, so its change is outside what Abort
    // takes back.
    EXPECT_EQ(model.cells["x"], 2);
    // Its own counter starts at 0.
    EXPECT_EQ(recorder.NewObjectId(), 1);
}

TEST(COperationRecorderTest, OperationsAreBoundToTheRecordersDocument) {
    TFixture f;
    auto op = std::make_unique<COpSetCell>(f.model, "x", 2);
    // The pointer is taken before the move and stays usable because the recorder's open group
    // keeps the operation. It was built without a document, so the binding checked below was made
    // by Do.
    const COpSetCell* raw = op.get();
    f.recorder.Begin(44009);
    ASSERT_TRUE(f.recorder.Do(std::move(op)));
    EXPECT_EQ(raw->GetBoundDocument(), &f.document);
    f.recorder.End();
}

// The shared counter holds the last id handed out, so each recorder goes on where the other
// stopped.
TEST(COperationRecorderTest, RecordersOnOneCounterHandOutDistinctIncreasingIds) {
    std::int32_t counter = 0;
    COperationRecorder first(nullptr, nullptr, &counter);
    COperationRecorder second(nullptr, nullptr, &counter);
    EXPECT_EQ(first.NewObjectId(), 1);
    EXPECT_EQ(second.NewObjectId(), 2);
    EXPECT_EQ(first.NewObjectId(), 3);

    // Recognition workers draw from the document's counter on several threads at once.
    constexpr int kThreads = 4;
    constexpr int kIdsEach = 5000;
    // One list per thread, created before the threads start: each worker appends only to its own,
    // so the lists need no lock and the counter is all that the threads compete for.
    std::vector<std::vector<std::int32_t>> drawn(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied because the loop changes it while the thread runs; the counter and the
        // lists outlive the threads, which are joined below.
        workers.emplace_back([&counter, &drawn, t] {
            COperationRecorder recorder(nullptr, nullptr, &counter);
            for (int i = 0; i < kIdsEach; ++i)
                drawn[static_cast<std::size_t>(t)].push_back(recorder.NewObjectId());
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::set<std::int32_t> all;
    for (const auto& ids : drawn) {
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        all.insert(ids.begin(), ids.end());
    }
    // Equal ids would collapse in the set, so 20000 entries mean that no id was given out twice.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kIdsEach));
    // Three ids were drawn before the threads and 20000 by them. A lost increment would leave the
    // counter below 20003.
    EXPECT_EQ(counter, 3 + kThreads * kIdsEach);
}

}  // namespace
}  // namespace corv::test
