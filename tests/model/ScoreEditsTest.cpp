// The score's document tables replaced with undo, and whole parts inserted and deleted with undo: each edit is
// one step, undo gives back the saved bytes from before it and the objects under their ids, redo the bytes from
// after it.

#include "model/ScoreEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CScoreValueOperation.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

// Runs the edit as one step of its own and checks undo and redo against the bytes around it.
void ExpectOneStepThatUndoesExactly(CTestEditDocument& document, const std::function<bool()>& edit) {
    const std::vector<std::uint8_t> before = SnapshotScore(document.m_score);
    // The edits may open a step themselves; this outer one gathers whatever they record, so that a
    // single Undo must take it all back.
    document.m_recorder.Begin(44164);
    // The result is kept instead of asserted here, because a failed assertion would return with
    // the step still open.
    const bool done = edit();
    // End stands first in the condition so that it runs even when the edit has failed.
    ASSERT_TRUE(document.m_recorder.End() && done);
    const std::vector<std::uint8_t> after = SnapshotScore(document.m_score);
    // An edit that changed no bytes would pass all the undo checks below without proving anything.
    ASSERT_NE(after, before);
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(document.m_score), before);
    ASSERT_TRUE(document.m_history.Redo());
    EXPECT_EQ(SnapshotScore(document.m_score), after);
    // The helper ends with the edit undone and still ready for redo. Callers rely on this: some go
    // on from the old state, others call Redo first to get the edited one.
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(document.m_score), before);
}

// The list is cleared first, so nothing a new list may hold gets mixed into the plan.
CDrumTrackList DrumPlan(const char* name, std::int32_t first) {
    CDrumTrackList list;
    list.Clear();
    list.InsertFrom(name, first);
    return list;
}

TEST(ScoreEditsTest, TheDocumentTablesAreReplacedAsWholesAndComeBackWhole) {
    TScoreUndoFixture f;
    CPart& second = AddGridPart(f.document, 2, 2);
    CScore& score = f.Score();
    // The drum track gets a part outside any step, so the edits below have a part to move away
    // from and undo has one to return to.
    score.SetDrumTrack(nullptr, f.part);
    COperationRecorder& recorder = f.Recorder();
    {
        SCOPED_TRACE("the drum track played nowhere, then on the second part");
        ExpectOneStepThatUndoesExactly(
            f.document, [&] { return SetDrumTrackWithUndo(score, &recorder, DrumPlan("Rock", 2), nullptr); });
        EXPECT_EQ(score.GetDrumTrackPart(), f.part);
        ExpectOneStepThatUndoesExactly(
            f.document, [&] { return SetDrumTrackWithUndo(score, &recorder, DrumPlan("Waltz", 0), &second); });
        EXPECT_EQ(score.GetDrumTrackPart(), f.part);
    }
    {
        SCOPED_TRACE("a text style added and another changed; undo gives back the element count");
        // The default styles are loaded before the helper takes its snapshot, so they belong to
        // the state undo returns to. They also supply the elements 0 and 2 used below.
        score.GetTextStyles().SetDefaultStyles();
        // This is a copy: the score keeps its own styles until the whole list is handed over
        // inside the step.
        CETextStyleMgr styles = score.GetTextStyles();
        tagETextStyle extra = styles.GetAt(0);
        extra.SetName("Chorus");
        styles.Add(extra);
        styles.GetAt(2).lfHeight = -40;
        // The count comes from the score and not from the working copy, which already has the
        // added style.
        const int count = score.GetTextStyles().GetSize();
        ExpectOneStepThatUndoesExactly(f.document, [&] { return SetTextStylesWithUndo(score, &recorder, styles); });
        EXPECT_EQ(score.GetTextStyles().GetSize(), count);
    }
    {
        SCOPED_TRACE("the score's voices: a template renamed and one added");
        CInstrumentTemplateTable table = score.GetInstrumentTemplates();
        // The table is a copy too, so the new template reaches the score only through the edit
        // below.
        table.SetName(table.AddTemplate(), "Viola");
        ExpectOneStepThatUndoesExactly(f.document,
                                       [&] { return SetInstrumentTemplatesWithUndo(score, &recorder, table); });
    }
}

TEST(ScoreEditsTest, AGoneDrumTrackPartFailsTheEditAndLeavesTheScore) {
    TScoreUndoFixture f;
    CPart& second = AddGridPart(f.document, 1, 1);
    CScore& score = f.Score();
    // The operation is built while its part is still in the score but runs after the part has
    // gone, so it has to notice the loss at the time it is done.
    auto late = std::make_unique<COpScoreDrumTrack>(&score, DrumPlan("Rock", 0), &second);
    // This deletion takes no recorder, so it happens outside any step.
    ASSERT_TRUE(f.Score().DeletePart(second.GetPartIndex()));
    const std::vector<std::uint8_t> before = SnapshotScore(score);
    f.Recorder().Begin(44164);
    EXPECT_FALSE(f.Recorder().Do(std::move(late)));
    // A step whose operation failed makes End report false as well, and the snapshot must be
    // unchanged afterwards.
    EXPECT_FALSE(f.Recorder().End());
    EXPECT_EQ(SnapshotScore(score), before);
}

// The fixture's part (three staves, four systems, symbols, signatures and jumps) with a name, parameters and
// the drum track set, and a second part behind it.
struct TTwoPartScore {
    TScoreUndoFixture f{true};
    CPart* second = nullptr;

    TTwoPartScore() {
        second = &AddGridPart(f.document, 2, 3);
        f.part->SetName("Strings");
        // The four parameters get the values 10 to 13, all different, so that they can be told
        // apart.
        for (int index = 0; index < 4; ++index)
            f.part->SetParam(index, 10 + index);
        f.Score().SetDrumTrack(nullptr, f.part);
    }
};

TEST(ScoreEditsTest, ADeletedPartComesBackWholeUnderItsIdsAndPlaysTheDrumTrackAgain) {
    TTwoPartScore s;
    CScore& score = s.f.Score();
    // The ids are stored as plain values before the edit, since the objects they are read from are
    // about to be deleted.
    const TObjectId partId = s.f.part->GetId();
    const TObjectId lastStaffId = s.f.part->GetSystemManager()->GetStaff(2)->GetId();
    const TObjectId lastSystemId = s.f.part->GetSystemManager()->GetLastSystem()->GetId();
    ExpectOneStepThatUndoesExactly(s.f.document,
                                   [&] { return s.f.Score().DeletePartWithUndo(*s.f.part, &s.f.Recorder()); });
    // The helper has left the deletion undone, so the part is in the score again. It is looked up
    // by id, and s.f.part is not used from here on.
    auto* back = dynamic_cast<CPart*>(score.FindPartById(partId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPartIndex(), 0);
    EXPECT_EQ(back->GetName(), "Strings");
    EXPECT_NE(back->GetSystemManager()->FindStaffById(lastStaffId), nullptr);
    EXPECT_NE(back->GetSystemManager()->FindSystemById(lastSystemId), nullptr);
    EXPECT_EQ(score.GetDrumTrackPart(), back);
    EXPECT_TRUE(CheckScoreGrid(*back).empty());

    // On its own the deletion is a step of its own name.
    ASSERT_TRUE(s.f.Score().DeletePartWithUndo(*back, &s.f.Recorder()));
    // No outer step is open this time, so the name is the one the deletion gives itself.
    EXPECT_EQ(s.f.History().GetCurrent()->GetUndoNameId(), kUndoDeletePart);
    ASSERT_EQ(score.GetPartCount(), 1);
    EXPECT_EQ(score.GetPart(0), s.second);
    // The drum track does not pass to the remaining part; it is left without one.
    EXPECT_EQ(score.GetDrumTrackPart(), nullptr);
}

TEST(ScoreEditsTest, TheLastPartAndTheOnlyPartAreDeletedAndUndoneToTheSameBytes) {
    TTwoPartScore s;
    ExpectOneStepThatUndoesExactly(s.f.document,
                                   [&] { return s.f.Score().DeletePartWithUndo(*s.second, &s.f.Recorder()); });
    // The helper ended with the second part restored. Redo removes it again, which makes the
    // fixture's part the only one, and the next edit takes the score down to no parts and back.
    ASSERT_TRUE(s.f.History().Redo());
    ASSERT_EQ(s.f.Score().GetPartCount(), 1);
    ExpectOneStepThatUndoesExactly(s.f.document,
                                   [&] { return s.f.Score().DeletePartWithUndo(*s.f.part, &s.f.Recorder()); });
}

TEST(ScoreEditsTest, WithoutAHistoryAPartGoesAtOnceAndAPartOutsideTheScoreIsRefused) {
    TTwoPartScore s;
    // This part was never added to the score, so the deletion must refuse it even though the
    // recorder has a history.
    CPart stray(9999);
    EXPECT_FALSE(s.f.Score().DeletePartWithUndo(stray, &s.f.Recorder()));
    // The second argument is the history; with null there, the deletion is carried out directly.
    COperationRecorder loader(nullptr, nullptr, &s.f.document.m_counter);
    EXPECT_TRUE(s.f.Score().DeletePartWithUndo(*s.second, &loader));
    EXPECT_EQ(s.f.Score().GetPartCount(), 1);
    // Neither the setup, the refused call nor the direct deletion may have left a step behind.
    EXPECT_FALSE(s.f.History().CanUndo());
}

TEST(ScoreEditsTest, APartInsertedWithUndoIsMinimalAndUndoTakesItOut) {
    TTwoPartScore s;
    CPart* inserted = nullptr;
    ExpectOneStepThatUndoesExactly(s.f.document, [&] {
        // The pointer only tells whether the insertion worked. After the helper's undo and redo
        // the part is fetched by index instead, as the pointer may no longer match the part in the
        // score.
        inserted = s.f.Score().InsertPartWithUndo(&s.f.Recorder(), 1);
        return inserted != nullptr;
    });
    ASSERT_TRUE(s.f.History().Redo());
    ASSERT_EQ(s.f.Score().GetPartCount(), 3);
    CPart& part = dynamic_cast<CPart&>(s.f.Score().GetPart(1)->GetPartObject());
    EXPECT_EQ(part.GetSystemManager()->GetStaffCount(), 1);
    EXPECT_EQ(part.GetSystemManager()->GetSystemCount(), 1);
    // With three parts index 3 would still append, so 4 is the first index that is refused.
    EXPECT_EQ(s.f.Score().InsertPartWithUndo(&s.f.Recorder(), 4), nullptr);
}

// The page templates change only through a recorder that keeps a history.
TEST(ScoreEditsTest, APartsPageTemplatesAreReplacedWithUndoAndStayWithoutAHistory) {
    TScoreUndoFixture f;
    CPageTemplateList templates = f.part->GetPageTemplates();
    // Scaling changes the copy only, and it makes sure the edit has a difference to write.
    templates.ScaleAll(150);
    ExpectOneStepThatUndoesExactly(f.document,
                                   [&] { return f.part->SetPageTemplatesWithUndo(&f.Recorder(), templates); });
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    COperationRecorder plain(&f.document, nullptr, &f.document.m_counter);
    // The templates here are still the scaled ones while the score is back in its old state, so a
    // call that applied them anyway would show in the snapshot.
    EXPECT_FALSE(f.part->SetPageTemplatesWithUndo(&plain, templates));
    EXPECT_FALSE(f.part->SetPageTemplatesWithUndo(nullptr, templates));
    EXPECT_EQ(SnapshotScore(f.Score()), before);
}

TEST(ScoreEditsTest, APartsNameAndParametersChangeWithUndoAndAnIndexOutsideChangesNothing) {
    TScoreUndoFixture f;
    CPart& part = *f.part;
    COperationRecorder& recorder = f.Recorder();
    ExpectOneStepThatUndoesExactly(f.document, [&] { return part.SetNameWithUndo(&recorder, "Horns"); });
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        // The value 1 must differ from what the fixture holds at each index, or the helper's check
        // for changed bytes fails. Each round ends undone, so the next starts from the same bytes.
        ExpectOneStepThatUndoesExactly(f.document, [&] { return part.SetParamWithUndo(&recorder, index, 1); });
    }
    // Index 4 is no parameter: the operation keeps 0 as its old value and leaves the bytes.
    const COpPartParam outside(&part, 4, 77);
    EXPECT_EQ(outside.GetOldValue(), 0);
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    // The direct form must ignore the index as well, and reading it back gives 0 instead of 77.
    COpPartParam::ApplyDirect(part, 4, 77);
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    EXPECT_EQ(part.GetParam(4), 0);
    // Without a history the name and parameter change at once, as the direct forms make them.
    COperationRecorder plain(&f.document, nullptr, &f.document.m_counter);
    ASSERT_TRUE(part.SetNameWithUndo(&plain, "Brass"));
    ASSERT_TRUE(part.SetParamWithUndo(&plain, 2, 450));
    EXPECT_EQ(part.GetName(), "Brass");
    EXPECT_EQ(part.GetParam(2), 450);
}

// A name or parameter change whose part has left the score fails and changes nothing.
TEST(ScoreEditsTest, APartOperationWhosePartIsGoneFails) {
    TScoreUndoFixture f;
    CPart& second = AddGridPart(f.document, 1, 1);
    // Both operations are made while the part is still in the score, then run after it was
    // deleted.
    auto name = std::make_unique<COpPartName>(&second, "Gone");
    auto param = std::make_unique<COpPartParam>(&second, 1, 1);
    ASSERT_TRUE(f.Score().DeletePart(second.GetPartIndex()));
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    f.Recorder().Begin(44164);
    EXPECT_FALSE(f.Recorder().Do(std::move(name)));
    EXPECT_FALSE(f.Recorder().End());
    // The failed step is closed, so the second operation gets one of its own and its failure is
    // seen separately. The single comparison at the end covers both.
    f.Recorder().Begin(44164);
    EXPECT_FALSE(f.Recorder().Do(std::move(param)));
    EXPECT_FALSE(f.Recorder().End());
    EXPECT_EQ(SnapshotScore(f.Score()), before);
}

}  // namespace
}  // namespace corv::test
