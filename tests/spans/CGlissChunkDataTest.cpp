/*
 * Checks a glissando between two notes: where its line starts and ends beside the heads, how its
 * mark depends on the selected notes, and what pasting it or losing a note does. Gliss joins the
 * notes and builds the pieces, and the notes' own links, slot 1 at the start and slot 0 at the
 * end, have to agree with it.
 */
#include "spans/CGlissChunkData.h"

#include <gtest/gtest.h>

#include "ChordGridFixture.h"
#include "SpanRecordFixtures.h"
#include "model/CPasteAssociations.h"

namespace corv {
namespace {

using test::OwnStep;

class CGlissChunkDataTest : public test::CChordGridTest {
protected:
    CGlissChunkData* Gliss(CNoteChunk& start, CNoteChunk& end) {
        auto* gliss = new CGlissChunkData(NextId());
        gliss->SetStaff(&Staff());
        gliss->AddNote(start);
        gliss->AddNote(end);
        // The pieces come last, once the staff and both notes are set, since a glissando lacking a
        // note gets none.
        gliss->RebuildPieces();
        return gliss;
    }
    CNoteChunk& NoteAt(int bar, std::int32_t position, int steps) {
        return *Chord(bar, position, OwnStep(steps))->GetLowestNote();
    }
};

TEST_F(CGlissChunkDataTest, TheLineStartsAndEndsByTheHeadSides) {
    // The two ends read the side in opposite ways: side 1 gives 0.3 at the start but 1.3 at the
    // end. All four pairs are tried, so an end that depended on the other's side would show.
    const struct {
        std::uint8_t startSide;
        std::uint8_t endSide;
        double startFactor;
        double endFactor;
    } cases[] = {{1, 1, 0.3, 1.3}, {0, 0, 1.3, 0.3}, {1, 0, 0.3, 0.3}, {0, 1, 1.3, 1.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.startSide} << int{c.endSide});
        CNoteChunk& start = NoteAt(0, 0x2000, 0);
        CNoteChunk& end = NoteAt(1, 0x2000, 6);
        start.SetSide(c.startSide);
        end.SetSide(c.endSide);
        CGlissChunkData* gliss = Gliss(start, end);
        EXPECT_EQ(gliss->GetPieces().size(), 2u);
        EXPECT_DOUBLE_EQ(gliss->GetStartFactor(), c.startFactor);
        EXPECT_DOUBLE_EQ(gliss->GetEndFactor(), c.endFactor);
        EXPECT_EQ(start.GetGliss(1), gliss);
        EXPECT_EQ(end.GetGliss(0), gliss);
    }
}

TEST_F(CGlissChunkDataTest, SelectingOnlyTheEndNoteMarksItButNotTheGlissando) {
    CNoteChunk& start = NoteAt(0, 0x2000, 0);
    CNoteChunk& end = NoteAt(0, 0x6000, 6);
    CGlissChunkData* gliss = Gliss(start, end);
    end.Select();
    EXPECT_FALSE(gliss->UpdateMarked());
    EXPECT_TRUE(end.IsMarked());
    // The end note is still selected, so the second check covers both notes together.
    start.Select();
    EXPECT_TRUE(gliss->UpdateMarked());
}

TEST_F(CGlissChunkDataTest, APastedGlissandoJoinsThePastedNotesAndAMissingNoteLeavesNoPieces) {
    CNoteChunk& start = NoteAt(0, 0x2000, 0);
    CNoteChunk& end = NoteAt(0, 0x6000, 6);
    CGlissChunkData* gliss = Gliss(start, end);
    CPasteAssociations pasted;
    CNoteChunk& startCopy = NoteAt(2, 0x2000, 0);
    CNoteChunk& endCopy = NoteAt(2, 0x6000, 6);
    pasted.Register(start.CScoreObject::GetId(), &startCopy);
    pasted.Register(end.CScoreObject::GetId(), &endCopy);
    CGlissChunkData* copy = gliss->PasteTo(Staff(), pasted);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStartNote(), &startCopy);
    EXPECT_EQ(copy->GetEndNote(), &endCopy);

    gliss->RemoveNote(end);
    EXPECT_EQ(end.GetGliss(0), nullptr);
    gliss->RebuildPieces();
    EXPECT_TRUE(gliss->GetPieces().empty());
    EXPECT_FALSE(gliss->IsComplete());
    const std::vector<std::uint8_t> body = test::WrittenBody(*gliss);
    // After the 13 base bytes come two four-byte ids, the start's at 13 and the end's at 17. A
    // missing note keeps its place as zeros, so the record's length does not change.
    ASSERT_EQ(body.size(), 13u + 8);
    EXPECT_EQ(body[17], 0);
    EXPECT_EQ(body[20], 0);
}

}  // namespace
}  // namespace corv
