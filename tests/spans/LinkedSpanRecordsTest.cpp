// The markings that link stems or notes (beams, ties, glissandi, two-note tremolos) through whole part records:
// their values and links survive save, load and save again byte for byte, a marking that lost its members is
// dropped at load with the mend reported, and damaged records never break the load.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ChordGridFixture.h"
#include "model/CScore.h"
#include "spans/CBeamChunkData.h"
#include "spans/CGlissChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CTieChunkData.h"
#include "support/CDizFixtureWriter.h"
#include "support/DamageHarness.h"
#include "support/TestScoreSymbols.h"

namespace corv {
namespace {

using test::kStemUp;
using test::OwnStep;

CPart& PartOf(const CScore& score) {
    return dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
}

template <typename T>
std::vector<T*> Loaded(const CScore& score) {
    std::vector<T*> found;
    for (CLongChunkData* data : PartOf(score).GetSystemManager()->GetStaff(0)->GetSpanningData()) {
        if (auto* family = dynamic_cast<T*>(data))
            found.push_back(family);
    }
    return found;
}

class LinkedSpanRecordsTest : public test::CChordGridTest {
protected:
    // A beam of three chords over the first barline, a tie and a glissando from bar 1 into bar 2, and a
    // tremolo of three beams in bar 3.
    void BuildMarkings() {
        m_beamed = {Chord(0, 0x4000, OwnStep(0)), Chord(0, 0x6000, OwnStep(2)),
                    Chord(1, 0x1000, OwnStep(3), kStemUp, CDurationChunk::kEighth + 1)};
        std::vector<CDurationChunk*> stems(m_beamed.begin(), m_beamed.end());
        m_beam = CBeamChunkData::Create(Staff(), stems);
        m_beam->SetHidden(true);
        m_tieStart = Chord(1, 0x6000, OwnStep(4), -kStemUp, CDurationChunk::kQuarter);
        m_tieEnd = Chord(2, 0x1000, OwnStep(4), -kStemUp, CDurationChunk::kQuarter);
        m_tie = new CTieChunkData(NextId());
        m_tie->SetStaff(&Staff());
        m_tie->AddNote(*m_tieStart->GetLowestNote());
        m_tie->AddNote(*m_tieEnd->GetLowestNote());
        m_tie->SetBelow(false);
        m_gliss = new CGlissChunkData(NextId());
        m_gliss->SetStaff(&Staff());
        m_gliss->AddNote(*m_tieEnd->GetLowestNote());
        m_gliss->AddNote(*Chord(2, 0x5000, OwnStep(9))->GetLowestNote());
        m_tremoloChords = {Chord(3, 0x1000, OwnStep(2), kStemUp, CDurationChunk::kHalf),
                           Chord(3, 0x5000, OwnStep(5), kStemUp, CDurationChunk::kHalf)};
        m_tremolo = CLongTremoloChunkData::Create(*m_tremoloChords[0], *m_tremoloChords[1]);
        m_tremolo->SetProperty(CLongTremoloChunkData::kBeamCountProperty, 3);
        Staff().RebuildSpanningMarkings();
    }

    std::vector<CStemChunk*> m_beamed;
    std::vector<CStemChunk*> m_tremoloChords;
    CBeamChunkData* m_beam = nullptr;
    CTieChunkData* m_tie = nullptr;
    CGlissChunkData* m_gliss = nullptr;
    CLongTremoloChunkData* m_tremolo = nullptr;
    CStemChunk* m_tieStart = nullptr;
    CStemChunk* m_tieEnd = nullptr;
};

TEST_F(LinkedSpanRecordsTest, BeamsTiesGlissandiAndTremolosRoundTripByteForByte) {
    BuildMarkings();
    CScore loaded;
    ASSERT_TRUE(test::LoadPartRecords(loaded, test::SavePartRecords(*m_part)));
    EXPECT_FALSE(PartOf(loaded).WasMendedAfterLoad());
    // The load gives fresh ids, so the second save is the one the third must repeat.
    const std::vector<std::uint8_t> second = test::SavePartRecords(PartOf(loaded));
    CScore again;
    ASSERT_TRUE(test::LoadPartRecords(again, second));
    EXPECT_EQ(test::SavePartRecords(PartOf(again)), second);

    const auto beams = Loaded<CBeamChunkData>(loaded);
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->GetStems().size(), 3u);
    EXPECT_EQ(beams[0]->GetPieces().size(), 2u);
    EXPECT_EQ(beams[0]->GetBeginPosition(), m_beam->GetBeginPosition());
    for (const CDurationChunk* stem : beams[0]->GetStems())
        EXPECT_EQ(stem->GetBeam(), beams[0]);
    const auto ties = Loaded<CTieChunkData>(loaded);
    ASSERT_EQ(ties.size(), 1u);
    ASSERT_TRUE(ties[0]->IsComplete());
    EXPECT_FALSE(ties[0]->GetBelow());
    EXPECT_EQ(ties[0]->GetStartNote()->GetNextTiedNote(), ties[0]->GetEndNote());
    const auto glissandi = Loaded<CGlissChunkData>(loaded);
    ASSERT_EQ(glissandi.size(), 1u);
    EXPECT_EQ(glissandi[0]->GetStartNote(), ties[0]->GetEndNote());
    EXPECT_EQ(glissandi[0]->GetEndNote()->GetGliss(0), glissandi[0]);
    const auto tremolos = Loaded<CLongTremoloChunkData>(loaded);
    ASSERT_EQ(tremolos.size(), 1u);
    EXPECT_EQ(tremolos[0]->GetBeamCount(), 3);
    EXPECT_EQ(tremolos[0]->GetFirstStem()->GetTremoloData(), tremolos[0]);
}

TEST_F(LinkedSpanRecordsTest, AMarkingThatLostItsMembersIsDroppedAtLoadAndTheMendReported) {
    BuildMarkings();
    // A tie without its end note, a beam without stems, a tremolo without its second chord and a glissando
    // without its start note are written with ids of 0, which resolve to nothing.
    m_tie->RemoveNote(*m_tieEnd->GetLowestNote());
    for (CStemChunk* stem : m_beamed)
        m_beam->RemoveStem(*stem);
    m_tremolo->RemoveChunk(*m_tremoloChords[1]);
    m_gliss->RemoveNote(*m_gliss->GetStartNote());
    CScore loaded;
    ASSERT_TRUE(test::LoadPartRecords(loaded, test::SavePartRecords(*m_part)));
    EXPECT_TRUE(PartOf(loaded).WasMendedAfterLoad());
    EXPECT_TRUE(Loaded<CTieChunkData>(loaded).empty());
    EXPECT_TRUE(Loaded<CBeamChunkData>(loaded).empty());
    EXPECT_TRUE(Loaded<CLongTremoloChunkData>(loaded).empty());
    EXPECT_TRUE(Loaded<CGlissChunkData>(loaded).empty());
    test::ForEachVerticalEvent(PartOf(loaded), [](CVerticalEventChunk& event) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (const auto* chord = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(slot))) {
                EXPECT_EQ(chord->GetTremoloData(), nullptr);
                for (const CNoteChunk* note : chord->GetNotes())
                    EXPECT_EQ(note->GetTie(1), nullptr);
            }
        }
    });
}

// Records cut short or with one byte changed: the load refuses the file or loads markings that link only what
// names them and save again, and never reads outside its buffers (the sanitizer build checks).
TEST_F(LinkedSpanRecordsTest, DamagedRecordsNeverBreakTheLoad) {
    BuildMarkings();
    const std::vector<std::uint8_t> valid = test::SavePartRecords(*m_part);
    const auto read = [](std::span<const std::uint8_t> bytes) {
        CScore holder;
        if (!test::LoadPartRecords(holder, {bytes.begin(), bytes.end()}))
            return test::ReadVerdict::Refused;
        // The grid check is left to the grid's own tests: a chord's event read with a position outside its bar
        // loads today (the measure-chunk reader takes the position as it stands), which is not the markings'.
        for (const CBeamChunkData* beam : Loaded<CBeamChunkData>(holder)) {
            for (const CDurationChunk* stem : beam->GetStems())
                EXPECT_EQ(stem->GetBeam(), beam);
        }
        for (const CTieChunkData* tie : Loaded<CTieChunkData>(holder))
            EXPECT_TRUE(tie->IsComplete() && tie->GetStartNote()->GetTie(1) == tie);
        EXPECT_FALSE(test::SavePartRecords(PartOf(holder)).empty());
        return test::ReadVerdict::Loaded;
    };
    ASSERT_EQ(read(valid), test::ReadVerdict::Loaded);
    test::ExpectTruncationsRefused(valid, read, test::RecordEnds(valid));
    EXPECT_GT(test::RunSingleByteCorruptions(valid, read), 0);
}

}  // namespace
}  // namespace corv
