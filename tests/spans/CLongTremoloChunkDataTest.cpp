/*
 * Tests a tremolo drawn as beams between two chords. Create links both chords and builds the
 * pieces, one for a shared bar and two across neighbouring bars; losing a chord makes the tremolo
 * incomplete, and the next rebuild then leaves it no pieces. The beam count is also followed
 * through a write and a load.
 */
#include "spans/CLongTremoloChunkData.h"

#include <gtest/gtest.h>

#include "ChordGridFixture.h"
#include "SpanRecordFixtures.h"

namespace corv {
namespace {

using test::kStemUp;
using test::OwnStep;

using CLongTremoloChunkDataTest = test::CChordGridTest;

TEST_F(CLongTremoloChunkDataTest, OnePieceBetweenTwoChordsOfABarAndTipsOnTheNotesSide) {
    CStemChunk* first = Chord(0, 0x1000, OwnStep(4), -kStemUp, CDurationChunk::kHalf);
    CStemChunk* second = Chord(0, 0x5000, OwnStep(2), -kStemUp, CDurationChunk::kHalf);
    CLongTremoloChunkData* tremolo = CLongTremoloChunkData::Create(*first, *second);
    ASSERT_NE(tremolo, nullptr);
    EXPECT_EQ(first->GetTremoloData(), tremolo);
    EXPECT_TRUE(first->IsTremoloStart());
    EXPECT_EQ(tremolo->GetOtherStem(*first), second);
    ASSERT_EQ(tremolo->GetPieces().size(), 1u);
    const CAnchoredSpanPiece& piece = *tremolo->GetPieces()[0];
    EXPECT_EQ(piece.GetLeftX(), first->GetVerticalEvent()->GetX());
    EXPECT_EQ(piece.GetRightX(), second->GetVerticalEvent()->GetX());
    // Both stems point down: the beams meet their lower ends.
    EXPECT_EQ(tremolo->GetTip(0), 0x8800400 - kStemUp);
    EXPECT_EQ(tremolo->GetTip(1), 0x8800200 - kStemUp);
    // Chords already joined by a tremolo are refused with null.
    EXPECT_EQ(CLongTremoloChunkData::Create(*first, *second), nullptr);
}

TEST_F(CLongTremoloChunkDataTest, TheBeamCountIsPropertyTwoAndTheRecordsThirdField) {
    CStemChunk* first = Chord(0, 0x1000, OwnStep(4));
    CStemChunk* second = Chord(0, 0x5000, OwnStep(2));
    CLongTremoloChunkData* tremolo = CLongTremoloChunkData::Create(*first, *second);
    tremolo->SetProperty(CLongTremoloChunkData::kBeamCountProperty, 3);
    // Set by name and read by number, which ties the constant to property 2.
    EXPECT_EQ(tremolo->GetProperty(2), 3);
    const std::vector<std::uint8_t> body = test::WrittenBody(*tremolo);
    ASSERT_EQ(body.size(), 13u + 8 + 1);
    EXPECT_EQ(body.back(), 3);
    CDizReadStream in(body);
    in.SetVersion(kDizVersion);
    CLongTremoloChunkData loaded(1);
    loaded.Load(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(loaded.GetBeamCount(), 3);
}

TEST_F(CLongTremoloChunkDataTest, AChordThatGoesAwayLeavesTheTremoloWithoutPieces) {
    CStemChunk* first = Chord(0, 0x1000, OwnStep(4));
    CStemChunk* second = Chord(1, 0x5000, OwnStep(2));
    CLongTremoloChunkData* tremolo = CLongTremoloChunkData::Create(*first, *second);
    EXPECT_EQ(tremolo->GetPieces().size(), 2u);
    second->RemoveFromVerticalEvent(true);
    // The tremolo learns of the loss without being told by the test, but its pieces are checked
    // only after RebuildPieces.
    EXPECT_FALSE(tremolo->IsComplete());
    EXPECT_TRUE(tremolo->IsHidden());
    tremolo->RebuildPieces();
    EXPECT_TRUE(tremolo->GetPieces().empty());
    tremolo->RemoveChunk(*first);
    EXPECT_EQ(first->GetTremoloData(), nullptr);
}

}  // namespace
}  // namespace corv
