// Inserting and deleting note heads with undo: a deleted note comes back under its id with every value it had, an
// undone insertion removes exactly the note it made, a chord deleted with its notes comes back whole, and what
// cannot be done (a tied note, a note whose chord is gone) is refused without a trace.

#include "symbols/COpNoteIns.h"

#include <gtest/gtest.h>

#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/COpNoteDel.h"
#include "symbols/NoteUndoFixture.h"

namespace corv::test {
namespace {

// The two setters run before the snapshot and outside Begin and End, so the deletion is the one
// step in the history and the undo has to bring back velocity 33 and head kind 3 by itself.
TEST(COpNoteInsTest, ADeletedNoteComesBackUnderItsIdWithEveryValue) {
    TNoteUndoFixture fixture;
    CNoteChunk* note = fixture.first->GetNotes()[1];
    note->SetVelocity(33);
    note->SetHeadKind(3);
    // Read while the note is still in its chord: from the deletion on, the test finds the note by
    // this id and does not use the old pointer again.
    const TObjectId id = note->CScoreObject::GetId();
    const auto before = SnapshotScore(fixture.Score());

    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(note->DeleteWithUndo(&fixture.Recorder()));
    ASSERT_TRUE(fixture.Recorder().End());
    EXPECT_EQ(fixture.first->GetNotes().size(), 2u);
    EXPECT_EQ(fixture.first->FindChildById(id), nullptr);
    const auto after = SnapshotScore(fixture.Score());

    ASSERT_TRUE(fixture.History().Undo());
    // The test does not rely on undo bringing back the same object, so it looks the note up
    // afresh; the cast is needed because the values below are those of a CNoteChunk.
    auto* back = dynamic_cast<CNoteChunk*>(fixture.first->FindChildById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStem(), fixture.first);
    EXPECT_EQ(back->GetPitch(), kF4);
    EXPECT_EQ(back->GetAccidental(), 0x80);
    EXPECT_EQ(back->GetStoredVelocity(), 33);
    EXPECT_EQ(back->GetHeadKind(), 3);
    // The whole score is compared as well, which catches a change in something the single checks
    // above do not name.
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    ASSERT_TRUE(fixture.History().Redo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), after);
}

// The chord goes from three notes to four and back to three, and redo must make the note again
// under the id it had the first time.
TEST(COpNoteInsTest, UndoingAnInsertionRemovesExactlyTheNewNote) {
    TNoteUndoFixture fixture;
    const auto before = SnapshotScore(fixture.Score());
    fixture.Recorder().Begin(44164);
    // At the pitch of a note the chord holds already: the two are told apart by id only.
    CNoteChunk* made = CreateNote(&fixture.Recorder(), *fixture.first, kF4);
    ASSERT_TRUE(fixture.Recorder().End());
    ASSERT_NE(made, nullptr);
    const TObjectId id = made->CScoreObject::GetId();
    EXPECT_EQ(made->GetPitch(), kF4);
    EXPECT_EQ(fixture.first->GetNotes().size(), 4u);
    const auto after = SnapshotScore(fixture.Score());

    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(fixture.first->FindChildById(id), nullptr);
    ASSERT_EQ(fixture.first->GetNotes().size(), 3u);
    // The older F4 sits at index 1 with accidental 0x80. Finding it there after the undo shows
    // that the new F4 was taken out, and not the one that shares its pitch.
    EXPECT_EQ(fixture.first->GetNotes()[1]->GetAccidental(), 0x80);
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    ASSERT_TRUE(fixture.History().Redo());
    EXPECT_NE(fixture.first->FindChildById(id), nullptr);
    EXPECT_EQ(SnapshotScore(fixture.Score()), after);
}

// The second chord starts with one note, so the counts run 1, 2, 1. Creating and deleting both
// work through a recorder that has no history, while a null recorder makes CreateNote return null
// and add nothing.
TEST(COpNoteInsTest, WithoutAHistoryTheNoteIsMadeDirectlyAndWithoutARecorderNotAtAll) {
    TNoteUndoFixture fixture;
    // All three pointers are null, and the recorder is used without Begin or End, so the edits
    // take effect at once.
    COperationRecorder plain(nullptr, nullptr, nullptr);
    CNoteChunk* made = CreateNote(&plain, *fixture.second, kC5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPitch(), kC5);
    EXPECT_EQ(fixture.second->GetNotes().size(), 2u);
    EXPECT_TRUE(made->DeleteWithUndo(&plain));
    EXPECT_EQ(fixture.second->GetNotes().size(), 1u);
    EXPECT_EQ(CreateNote(nullptr, *fixture.second, kC5), nullptr);
    // The fixture has a history of its own, and none of these edits may turn up in it.
    EXPECT_FALSE(fixture.History().CanUndo());
}

TEST(COpNoteInsTest, AChordDeletedWithItsNotesComesBackWhole) {
    TNoteUndoFixture fixture;
    const auto before = SnapshotScore(fixture.Score());
    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(fixture.first->DeleteWithUndo(&fixture.Recorder()));
    ASSERT_TRUE(fixture.Recorder().End());
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{});
    // The chord is fetched again from voice slot 2 of the first event, which also checks that it
    // returned to its slot; fixture.first is not used after the deletion.
    auto* chord = dynamic_cast<CStemChunk*>(fixture.EventOf(0).GetVoiceChunk(2));
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->GetNotes().size(), 3u);
}

// The untied case is the control: the same two deletions that a tie blocks must succeed without
// one, so a refusal can only come from the tie.
TEST(COpNoteInsTest, RefusedDeletionsLeaveNoTrace) {
    const struct {
        const char* name;
        void (*prepare)(TNoteUndoFixture& fixture, CTestTie& tie);
    } cases[] = {
        // The tie would not come back with the note; deleting the chord is refused for the same reason.
        {"tied note",
         [](TNoteUndoFixture& f, CTestTie& tie) { tie.Tie(*f.first->GetNotes()[2], *f.second->GetNotes()[0]); }},
        {"untied note", [](TNoteUndoFixture&, CTestTie&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNoteUndoFixture fixture;
        CTestTie tie(fixture.document.Next());
        c.prepare(fixture, tie);
        // Read after prepare has run; every expectation below depends on it, so one loop body
        // serves both cases.
        const bool tied = tie.IsComplete();
        const auto before = SnapshotScore(fixture.Score());
        // The null entry is a marker, not a chunk to delete: the first pass deletes the whole
        // first chord, the second pass the first note of the second chord. With the tie in place
        // these are its two ends, so the refusal is tested from both sides.
        for (CDurationChunk* chunk :
             {static_cast<CDurationChunk*>(fixture.first), static_cast<CDurationChunk*>(nullptr)}) {
            fixture.Recorder().Begin(44164);
            const bool deleted = chunk ? chunk->DeleteWithUndo(&fixture.Recorder())
                                       : fixture.second->GetNotes()[0]->DeleteWithUndo(&fixture.Recorder());
            const bool recorded = fixture.Recorder().End();
            EXPECT_EQ(deleted, !tied);
            EXPECT_EQ(recorded, !tied);
            if (!tied) {
                // The undo empties the history again and restores the score, so the second pass
                // starts from the same state as the first and can be compared with the same
                // snapshot.
                ASSERT_TRUE(fixture.History().Undo());
            }
            EXPECT_FALSE(fixture.History().CanUndo());
            EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        }
    }
}

TEST(COpNoteInsTest, AnOperationWhoseChordIsGoneFailsAndChangesNothing) {
    TNoteUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    // Both operations are built while the second chord and its note still exist, because they are
    // given pointers to them. They stay owned by the test and are never handed to the recorder.
    auto deletion = std::make_unique<COpNoteDel>(fixture.second->GetNotes()[0]);
    auto insertion = std::make_unique<COpNoteIns>(fixture.second, fixture.document.Next());
    recorder.Begin(44164);
    ASSERT_TRUE(fixture.second->DeleteWithUndo(&recorder));
    ASSERT_TRUE(recorder.End());
    // Taken after the chord's deletion, so the score without the chord is what the failed
    // operations must leave as it is.
    const auto before = SnapshotScore(fixture.Score());
    // The chord's own deletion is already counted here; the two direct Execute calls must not add
    // to it.
    const int steps = fixture.History().GetUndoCount();
    for (auto* operation :
         {static_cast<CAtomOperation*>(deletion.get()), static_cast<CAtomOperation*>(insertion.get())}) {
        operation->ResetResolved();
        EXPECT_FALSE(operation->Execute());
    }
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_EQ(fixture.History().GetUndoCount(), steps);
}

// Drags of a note's parameter and of a chord's stem length; other changes stay apart.
TEST(COpNoteInsTest, SuccessiveChangesOfOneValueFoldIntoOneStep) {
    using TEdit = bool (*)(TNoteUndoFixture & fixture, int step);
    const struct {
        const char* name;
        TEdit edit;
        // How many children the group must hold after both edits: 1 when the second folds into the
        // first, 2 when they stay apart.
        int operations;
    } cases[] = {
        {"velocity twice",
         [](TNoteUndoFixture& f, int step) {
             // Gives 40, then 41, so the second edit is a real change of the same value.
             return f.first->GetNotes()[0]->SetRawVelocityWithUndo(&f.Recorder(), 40 + step);
         },
         1},
        {"velocity then pitch",
         [](TNoteUndoFixture& f, int step) {
             // Same note but two different values, so the edits must not fold.
             CNoteChunk* note = f.first->GetNotes()[0];
             return step == 0 ? note->SetRawVelocityWithUndo(&f.Recorder(), 40)
                              : note->SetPitchWithUndo(&f.Recorder(), kB4, true);
         },
         2},
        {"stem length twice",
         [](TNoteUndoFixture& f, int step) { return f.first->SetStemLengthWithUndo(&f.Recorder(), 256 * (3 + step)); },
         1},
        {"stem lengths of two chords",
         [](TNoteUndoFixture& f, int step) {
             // Both edits set 256 * 5 = 1280, but on different chords; the same kind of value is
             // not enough for folding.
             return (step == 0 ? f.first : f.second)->SetStemLengthWithUndo(&f.Recorder(), 256 * 5);
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNoteUndoFixture fixture;
        const auto before = SnapshotScore(fixture.Score());
        // Both edits go into this one group, and its child count is read after End so that it
        // covers them both.
        CMultiOperation* group = fixture.Recorder().Begin(44164);
        ASSERT_TRUE(c.edit(fixture, 0));
        ASSERT_TRUE(c.edit(fixture, 1));
        ASSERT_TRUE(fixture.Recorder().End());
        EXPECT_EQ(group->GetChildCount(), c.operations);
        // One undo must pass over both edits: after velocities 40 and 41 the note returns to the
        // value it had before 40, not to 40.
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    }
}

}  // namespace
}  // namespace corv::test
