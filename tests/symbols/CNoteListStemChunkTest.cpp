// The note list both stems share: each kind of stem holds only its own kind of head, a head belongs to one stem
// at a time, and the list answers the questions the score asks of a stem's heads.

#include "symbols/CNoteListStemChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

// Runs the same checks over a pair of stems of one kind; `makeHead` creates a head in the stem it is given.
template <class TStem, class TMakeHead>
void CheckOneStemPerHead(TStem& first, TStem& second, CNoteBaseChunk& foreignHead, TMakeHead makeHead) {
    auto* low = makeHead(first, 11, 0);
    auto* high = makeHead(first, 12, 2);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_TRUE(first.HasContent());
    EXPECT_FALSE(second.HasContent());
    EXPECT_EQ(first.GetNotes().size(), 2U);
    EXPECT_EQ(first.FindChildById(12), high);
    EXPECT_EQ(first.FindChildById(99), nullptr);
    const std::vector<CNoteBaseChunk*> collected = first.CollectNotes();
    EXPECT_EQ(collected.size(), 2U);
    EXPECT_NE(std::find(collected.begin(), collected.end(), low), collected.end());

    EXPECT_FALSE(first.AddNote(foreignHead)) << "the other kind's head is refused";
    EXPECT_FALSE(first.HoldsNote(foreignHead));
    EXPECT_EQ(foreignHead.GetStem(), nullptr);

    // A head moves: the first stem lets go of it before the second takes it, so it is owned once.
    ASSERT_TRUE(first.RemoveNote(*high));
    EXPECT_EQ(high->GetStem(), nullptr);
    EXPECT_FALSE(first.RemoveNote(*high)) << "a head the stem does not hold is not removed twice";
    ASSERT_TRUE(second.AddNote(*high));
    EXPECT_EQ(high->GetStem(), &second);
    EXPECT_TRUE(second.HoldsNote(*high));
    EXPECT_FALSE(first.HoldsNote(*high));
    EXPECT_TRUE(second.AddNote(*high)) << "taking a held head again changes nothing";
    EXPECT_EQ(second.GetNotes().size(), 1U);

    // Selection and marking reach every head.
    first.Select();
    EXPECT_TRUE(low->IsSelected());
    first.SetMarked(true);
    EXPECT_TRUE(low->IsMarked());
    first.Deselect();
    EXPECT_FALSE(low->IsSelected());

    std::vector<CScoreObject*> leaves;
    second.CollectLeafObjects(leaves);
    ASSERT_EQ(leaves.size(), 2U);
    EXPECT_EQ(leaves.front(), high) << "the heads come before their stem";
    EXPECT_EQ(leaves.back(), &second);
}

TEST(CNoteListStemChunkTest, ChordsHoldOnlyStaffNotesEachInOneChord) {
    CStemChunk first(1, CDurationChunk::kQuarter, 0);
    CStemChunk second(2, CDurationChunk::kQuarter, 0);
    CTabulatureNoteChunk foreign(50);
    CheckOneStemPerHead(first, second, foreign, [](CStemChunk& chord, TObjectId id, int step) {
        return chord.AddNewNote(id, pitchword::Make(pitchword::kMiddleLine + step, pitchword::kOwnStaff), 0);
    });
}

TEST(CNoteListStemChunkTest, TablatureStemsHoldOnlyTablatureNotesEachInOneStem) {
    CTabulatureStemChunk first(1, CDurationChunk::kQuarter, 0);
    CTabulatureStemChunk second(2, CDurationChunk::kQuarter, 0);
    CNoteChunk foreign(50, 0, 0);
    CheckOneStemPerHead(first, second, foreign, [](CTabulatureStemChunk& stem, TObjectId id, int string) {
        CTabulatureNoteChunk* note = stem.AddNewNote(id);
        note->SetParam(CTabulatureNoteChunk::kParamString, string);
        return note;
    });
}

}  // namespace
}  // namespace corv
