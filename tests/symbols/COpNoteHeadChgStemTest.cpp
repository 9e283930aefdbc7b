// Moving a note head under another chord with undo: the note keeps its id and values, undo puts it back under
// its first chord, and a move the chords cannot take is refused without a trace.

#include "symbols/COpNoteHeadChgStem.h"

#include <gtest/gtest.h>

#include "support/CUndoPropertyHarness.h"
#include "symbols/NoteUndoFixture.h"

namespace corv::test {
namespace {

TEST(COpNoteHeadChgStemTest, ANoteMovedToAnotherChordComesBackOnUndo) {
    TNoteUndoFixture fixture;
    CNoteChunk* note = fixture.first->GetNotes()[1];
    const TObjectId id = note->CScoreObject::GetId();
    const auto before = SnapshotScore(fixture.Score());

    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(note->ChangeStemWithUndo(&fixture.Recorder(), *fixture.second));
    ASSERT_TRUE(fixture.Recorder().End());
    EXPECT_EQ(note->GetStem(), fixture.second);
    EXPECT_EQ(fixture.second->FindChildById(id), note);
    EXPECT_EQ(fixture.first->GetNotes().size(), 2u);
    EXPECT_EQ(note->GetAccidental(), 0x80);
    const auto after = SnapshotScore(fixture.Score());

    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(note->GetStem(), fixture.first);
    EXPECT_EQ(fixture.second->FindChildById(id), nullptr);
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    ASSERT_TRUE(fixture.History().Redo());
    EXPECT_EQ(note->GetStem(), fixture.second);
    EXPECT_EQ(SnapshotScore(fixture.Score()), after);
}

TEST(COpNoteHeadChgStemTest, MovesTheChordsCannotTakeAreRefused) {
    TNoteUndoFixture fixture;
    const auto before = SnapshotScore(fixture.Score());
    CNoteChunk* note = fixture.first->GetNotes()[0];
    fixture.Recorder().Begin(44164);
    EXPECT_FALSE(note->ChangeStemWithUndo(&fixture.Recorder(), *fixture.first));
    fixture.Recorder().End();
    EXPECT_FALSE(fixture.History().CanUndo());

    // A destination deleted after the operation was made: the move fails and the note stays where it was.
    auto move = std::make_unique<COpNoteHeadChgStem>(note, fixture.second);
    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(fixture.second->DeleteWithUndo(&fixture.Recorder()));
    ASSERT_TRUE(fixture.Recorder().End());
    const auto afterDeletion = SnapshotScore(fixture.Score());
    EXPECT_FALSE(move->Execute());
    EXPECT_EQ(note->GetStem(), fixture.first);
    EXPECT_EQ(SnapshotScore(fixture.Score()), afterDeletion);
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
}

}  // namespace
}  // namespace corv::test
