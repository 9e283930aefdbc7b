// Inserting and deleting whole parts with undo: the only part of a score deleted and brought back keeps its
// ids and bytes, and a deletion or insertion that finds another part at its index, or an index out of range,
// fails and changes nothing.

#include "model/COpPartIns.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/COperationRecorder.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/CTestEditDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

// Runs one atomic operation as a transaction of its own, so that in the tests below one Undo or
// Redo covers exactly that operation. The result is true only if both the operation and the
// closing of the transaction succeed. End() stands on the left of && on purpose: with the operands
// swapped, a refused operation would skip it and leave the transaction open for the next Begin().
bool DoAlone(test::CTestEditDocument& document, std::unique_ptr<CAtomOperation> operation) {
    document.m_recorder.Begin(44124);
    const bool done = document.m_recorder.Do(std::move(operation));
    return document.m_recorder.End() && done;
}

TEST(COpPartInsTest, TheOnlyPartDeletedAndUndoneComesBackWithItsIds) {
    test::CTestEditDocument document;
    CPart& part = test::AddGridPart(document, 1, 1);
    // Ids and bytes are copied out before the deletion, so the later checks need not go through
    // the part reference.
    const TObjectId partId = part.GetId();
    const TObjectId staffId = part.GetSystemManager()->GetStaff(0)->GetId();
    const std::vector<std::uint8_t> before = test::SnapshotScore(document.m_score);
    ASSERT_TRUE(DoAlone(document, std::make_unique<COpPartDel>(part)));
    EXPECT_EQ(document.m_score.GetPartCount(), 0);
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(document.m_score), before);
    // The part is looked up afresh by its id, since the undo need not bring back the same object.
    auto* back = dynamic_cast<CPart*>(document.m_score.FindPartById(partId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSystemManager()->GetStaff(0)->GetId(), staffId);
    EXPECT_TRUE(test::CheckScoreGrid(*back).empty());
    // A second round of redo and undo shows that the restored part can be deleted and brought back
    // again, not just once.
    ASSERT_TRUE(document.m_history.Redo());
    EXPECT_EQ(document.m_score.GetPartCount(), 0);
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(document.m_score), before);
}

TEST(COpPartInsTest, APartInsertedBetweenTwoTakesItsIndexAndUndoTakesItOut) {
    test::CTestEditDocument document;
    test::AddGridPart(document, 1, 2);
    test::AddGridPart(document, 2, 1);
    const std::vector<std::uint8_t> before = test::SnapshotScore(document.m_score);
    COperationRecorder& recorder = document.m_recorder;
    // The ids are drawn before the operation is built and handed to it; the first is the part's
    // own, as the check on ids[0] shows.
    TPartIds ids{};
    for (TObjectId& id : ids)
        id = recorder.NewObjectId();
    ASSERT_TRUE(DoAlone(document, std::make_unique<COpPartIns>(&document.m_score, 1, ids)));
    ASSERT_EQ(document.m_score.GetPartCount(), 3);
    EXPECT_EQ(document.m_score.GetPart(1)->GetPartObject().GetId(), ids[0]);
    const std::vector<std::uint8_t> after = test::SnapshotScore(document.m_score);
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(document.m_score), before);
    ASSERT_TRUE(document.m_history.Redo());
    EXPECT_EQ(test::SnapshotScore(document.m_score), after);
}

TEST(COpPartInsTest, AnotherPartAtTheIndexOrAnIndexOutOfRangeIsRefused) {
    test::CTestEditDocument document;
    CPart& first = test::AddGridPart(document, 1, 1);
    CPart& second = test::AddGridPart(document, 1, 1);
    // Only the part id is filled in. The first case pairs it with index 0, where the first part
    // sits, so the ids disagree.
    const TPartIds secondIds{second.GetId(), 0, 0, 0, 0, 0};
    const TPartIds fresh{9001, 9002, 9003, 9004, 9005, 9006};
    const std::vector<std::uint8_t> before = test::SnapshotScore(document.m_score);
    // Each case owns its operation, which is moved out when run. All are built up front against
    // the same two-part score, which holds only while every refusal leaves that score unchanged.
    struct {
        const char* name;
        std::unique_ptr<CAtomOperation> operation;
    } cases[] = {
        {"the second part recorded at the first's index",
         std::make_unique<COpPartDel>(&document.m_score, first.GetPartIndex(), secondIds)},
        {"a deletion past the last part", std::make_unique<COpPartDel>(&document.m_score, 2, secondIds)},
        {"an insertion past the end", std::make_unique<COpPartIns>(&document.m_score, 3, fresh)},
        {"an insertion before the start", std::make_unique<COpPartIns>(&document.m_score, -1, fresh)},
        {"an insertion under a part id in use",
         std::make_unique<COpPartIns>(&document.m_score, 0, TPartIds{first.GetId(), 9002, 9003, 9004, 9005, 9006})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DoAlone(document, std::move(c.operation)));
        EXPECT_EQ(test::SnapshotScore(document.m_score), before);
    }
    // Five refused transactions must leave no undo step behind, not even an empty one.
    EXPECT_FALSE(document.m_history.CanUndo());
}

}  // namespace
}  // namespace corv
