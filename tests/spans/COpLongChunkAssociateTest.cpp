// Membership and end changes of the markings that link their members directly, through the undo history:
// a stem joining or leaving a beam, a note leaving a tie, a step leaving a pedal line, a beam's ends set by
// hand, by a drag of its handles, by its automatic placement, and beams split and merged. Undo must give back
// exactly the bytes from before, and without a history nothing is recorded.

#include "spans/COpLongChunkAssociate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "base/COperationRecorder.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CBeamChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/COpBeamPitchEx.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kStemUp = CStemChunk::kDefaultStemLength;

// A document with one staff of four bars holding eight eighth chords (two per bar, rising), a beam over the
// first three, a second beam over the next two, a tie between the last two chords' notes and a pedal line of
// three steps.
class SpanMembershipUndoTest : public testing::Test {
protected:
    void SetUp() override {
        m_part = &test::AddGridPart(m_document, 2, 4);
        for (int i = 0; i < 8; ++i)
            m_chords.push_back(Chord(i / 2, 0x1000 + 0x4000 * (i % 2), 0x88000 + i));
        m_beam = CBeamChunkData::Create(Staff(), std::vector<CDurationChunk*>(m_chords.begin(), m_chords.begin() + 3));
        m_second =
            CBeamChunkData::Create(Staff(), std::vector<CDurationChunk*>(m_chords.begin() + 3, m_chords.begin() + 5));
        m_tie = new CTieChunkData(m_document.Next());
        m_tie->SetStaff(&Staff());
        m_tie->AddNote(*m_chords[6]->GetLowestNote());
        m_tie->AddNote(*m_chords[7]->GetLowestNote());
        m_pedal = new CLongPedalChunkData(m_document.Next());
        m_pedal->SetStaff(&Staff());
        for (const auto& [bar, position] : {std::pair{0, 0x2000}, std::pair{1, 0x2000}, std::pair{2, 0x6000}}) {
            auto* step = new CLongPedalStepChunk(m_document.Next());
            step->SetPosition(position);
            step->AttachToMeasure(*Staff().GetMeasure(bar));
            m_pedal->AddStep(*step);
        }
        Staff().RebuildSpanningMarkings();
    }

    CStaff& Staff(int index = 0) { return *m_part->GetSystemManager()->GetStaff(index); }

    CStemChunk* Chord(int bar, std::int32_t position, std::int32_t pitch, int staff = 0) {
        auto* event = new CVerticalEventChunk(m_document.Next());
        event->SetPosition(position);
        event->AttachToMeasure(*Staff(staff).GetMeasure(bar));
        auto chord = std::make_unique<CStemChunk>(m_document.Next(), CDurationChunk::kEighth, 0);
        chord->AddNewNote(m_document.Next(), pitch);
        chord->SetStemLength(kStemUp);
        int slot = 0;
        EXPECT_TRUE(event->AddDurationChunk(*chord, slot));
        return chord.release();
    }

    std::vector<std::uint8_t> Bytes() { return test::SnapshotScore(m_document.m_score); }
    // Runs one edit as one undo step.
    template <typename TEdit>
    bool Step(TEdit edit) {
        m_document.m_recorder.Begin(44164);
        const bool done = edit(m_document.m_recorder);
        return m_document.m_recorder.End() && done;
    }

    test::CTestEditDocument m_document;
    CPart* m_part = nullptr;
    std::vector<CStemChunk*> m_chords;
    CBeamChunkData* m_beam = nullptr;
    CBeamChunkData* m_second = nullptr;
    CTieChunkData* m_tie = nullptr;
    CLongPedalChunkData* m_pedal = nullptr;
};

TEST_F(SpanMembershipUndoTest, LeavingAndJoiningUndoToTheSameBytesAndTheSamePlaces) {
    const std::vector<std::uint8_t> before = Bytes();
    CNoteChunk* start = m_chords[6]->GetLowestNote();
    CNoteChunk* end = m_chords[7]->GetLowestNote();
    CLongPedalStepChunk* inner = m_pedal->GetSteps()[1];

    // The middle stem leaves the beam; the tie loses both notes, start first; the pedal line its inner step.
    ASSERT_TRUE(Step([&](COperationRecorder& r) {
        return m_beam->Deassociate(&r, *m_chords[1]) && m_tie->Deassociate(&r, *start) &&
               m_tie->Deassociate(&r, *end) && m_pedal->Deassociate(&r, *inner);
    }));
    EXPECT_EQ(m_beam->GetStems().size(), 2u);
    EXPECT_EQ(m_chords[1]->GetBeam(), nullptr);
    EXPECT_FALSE(m_tie->IsComplete());
    EXPECT_EQ(start->GetTie(1), nullptr);
    EXPECT_EQ(m_pedal->GetSteps().size(), 2u);
    EXPECT_EQ(inner->GetData(), nullptr);

    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(m_beam->GetStems()[1], m_chords[1]);
    EXPECT_EQ(m_chords[1]->GetBeam(), m_beam);
    // Undone in reverse order, each note goes back to its own place: the start note is the start again.
    EXPECT_EQ(m_tie->GetMember(0), start);
    EXPECT_EQ(m_tie->GetMember(1), end);
    EXPECT_EQ(m_pedal->GetSteps()[1], inner);

    ASSERT_TRUE(m_document.m_history.Redo());
    EXPECT_EQ(m_beam->GetStems().size(), 2u);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);

    // A stem of the other beam joins this one (leaving its own); undo puts it back in its first beam.
    ASSERT_TRUE(Step([&](COperationRecorder& r) {
        return m_second->Deassociate(&r, *m_chords[3]) && m_beam->Associate(&r, *m_chords[3]);
    }));
    EXPECT_EQ(m_beam->GetStems().back(), m_chords[3]);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(m_chords[3]->GetBeam(), m_second);
}

TEST_F(SpanMembershipUndoTest, WhatAFamilyCannotLinkOrDoesNotHoldIsRefused) {
    const std::vector<std::uint8_t> before = Bytes();
    CNoteChunk* note = m_chords[0]->GetLowestNote();
    const struct {
        const char* name;
        std::function<bool(COperationRecorder&)> run;
    } cases[] = {
        {"a note joins a beam", [&](COperationRecorder& r) { return m_beam->Associate(&r, *note); }},
        {"a stem not in the beam leaves it",
         [&](COperationRecorder& r) { return m_beam->Deassociate(&r, *m_chords[5]); }},
        {"a third note joins a full tie", [&](COperationRecorder& r) { return m_tie->Associate(&r, *note); }},
        {"a chord joins a tie", [&](COperationRecorder& r) { return m_tie->Associate(&r, *m_chords[0]); }},
        {"a step of the line joins it again",
         [&](COperationRecorder& r) { return m_pedal->Associate(&r, *m_pedal->GetSteps()[0]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Step(c.run));
        EXPECT_EQ(Bytes(), before);
        EXPECT_FALSE(m_document.m_history.CanUndo());
    }
}

// A slur holds its place by its anchors and links no stem: linking one is refused and leaves nothing to undo.
TEST_F(SpanMembershipUndoTest, AStemLinkedToASlurIsRefused) {
    auto* slur = new CSlurChunkData(m_document.Next());
    slur->SetStaff(&Staff());
    for (const auto& [kind, bar, position] :
         {std::tuple{slur->GetStartKind(), 0, 0x800}, std::tuple{slur->GetEndKind(), 1, 0x6000}}) {
        auto* anchor = new CLongChunkEnd(kind, m_document.Next());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(*Staff().GetMeasure(bar));
        slur->AttachAnchor(*anchor);
    }
    Staff().RebuildSpanningMarkings();
    const std::vector<std::uint8_t> before = Bytes();
    EXPECT_FALSE(Step([&](COperationRecorder& r) { return slur->Associate(&r, *m_chords[1]); }));
    EXPECT_FALSE(Step([&](COperationRecorder& r) { return slur->Deassociate(&r, *m_chords[1]); }));
    EXPECT_EQ(Bytes(), before);
    EXPECT_FALSE(m_document.m_history.CanUndo());
}

TEST_F(SpanMembershipUndoTest, BeamEndsSetByHandOrByADragAreOneStepThatUndoRestores) {
    const std::vector<std::uint8_t> before = Bytes();
    const std::int32_t begin = m_beam->GetBeginPosition();
    const std::int32_t end = m_beam->GetEndPosition();

    // A drag sends many moves of the same end; they fold into one step.
    m_document.m_recorder.Begin(44164);
    for (const std::int32_t y : {0x8800A00, 0x8800B00, 0x8800C00})
        EXPECT_TRUE(m_beam->SetBeginPositionWithUndo(&m_document.m_recorder, y));
    ASSERT_TRUE(m_document.m_recorder.End());
    EXPECT_EQ(m_beam->GetBeginPosition(), 0x8800C00);
    EXPECT_EQ(m_document.m_history.GetListNameIds(COperationHistory::kCommandUndo).size(), 1u);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(m_beam->GetBeginPosition(), begin);
    EXPECT_EQ(m_beam->GetEndPosition(), end);
    EXPECT_EQ(Bytes(), before);

    // An end on the staff below takes the other end there too; undo takes both back.
    ASSERT_TRUE(Step([&](COperationRecorder& r) { return m_beam->SetEndPositionWithUndo(&r, 0x1800400); }));
    EXPECT_EQ(m_beam->GetBeginPosition() & 0x2f000000, 0x1000000);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);

    // Without a history the end is set at once and nothing is recorded.
    COperationRecorder plain(&m_document, nullptr, &m_document.m_counter);
    EXPECT_TRUE(m_beam->SetEndPositionWithUndo(&plain, 0x8801100));
    EXPECT_EQ(m_beam->GetEndPosition(), 0x8801100);
    EXPECT_FALSE(m_document.m_history.CanUndo());
}

TEST_F(SpanMembershipUndoTest, TheFirstAndLastPiecesGiveHandlesThatMoveTheEnds) {
    // The first beam runs over bars 0 and 1: a begin handle on its first piece, an end handle on its last.
    ASSERT_EQ(m_beam->GetPieces().size(), 2u);
    // The score's pools: the pieces hand their handles back to them when they go.
    CDragHandlePool& handles = m_document.m_score.GetDragHandlePool();
    CLayoutBoxPool& boxes = m_document.m_score.GetLayoutBoxPool();
    const int boxIndex = boxes.Alloc();
    CLayoutBox& box = boxes[boxIndex];
    box.SetRect(nullptr, 100, 0x800c00, 900, 0x800e00, 100);
    std::vector<int> first;
    std::vector<int> last;
    auto* firstPiece = static_cast<CBeamChunk*>(m_beam->GetPieces().front());
    auto* lastPiece = static_cast<CBeamChunk*>(m_beam->GetPieces().back());
    firstPiece->CreateDragHandles(handles, first, box);
    lastPiece->CreateDragHandles(handles, last, box);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    const CDragHandle& beginHandle = handles[first.front()];
    const CDragHandle& endHandle = handles[last.front()];
    EXPECT_EQ(beginHandle.GetKind(), CBeamChunk::kBeginHandle);
    EXPECT_EQ(beginHandle.GetX(), 100);
    EXPECT_EQ(beginHandle.GetY(), m_beam->GetBeginPosition());
    EXPECT_EQ(endHandle.GetKind(), CBeamChunk::kEndHandle);
    EXPECT_EQ(endHandle.GetX(), 900);
    EXPECT_EQ(endHandle.GetY(), m_beam->GetEndPosition());

    const std::vector<std::uint8_t> before = Bytes();
    ASSERT_TRUE(Step([&](COperationRecorder& r) {
        lastPiece->DragHandle(handles[last.front()], 0, 0x8801200, &r);
        return true;
    }));
    EXPECT_EQ(m_beam->GetEndPosition(), 0x8801200);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
}

TEST_F(SpanMembershipUndoTest, SplittingAndMergingWithAHistoryAreUndoneExactly) {
    const std::vector<std::uint8_t> before = Bytes();
    CBeamChunkData* rest = nullptr;
    ASSERT_TRUE(Step([&](COperationRecorder& r) { return (rest = m_beam->SplitAfter(*m_chords[0], &r)) != nullptr; }));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(Staff().GetSpanningData().size(), 5u);
    EXPECT_EQ(m_chords[2]->GetBeam(), rest);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(m_chords[2]->GetBeam(), m_beam);

    ASSERT_TRUE(Step([&](COperationRecorder& r) {
        m_beam->MergeFrom(*m_second, &r);
        return true;
    }));
    EXPECT_EQ(m_beam->GetStems().size(), 5u);
    EXPECT_EQ(Staff().GetSpanningData().size(), 3u);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
}

TEST_F(SpanMembershipUndoTest, AfterAStaffChangeABeamFollowsItsStemsOrGoesWhenTheyParted) {
    // A beam listed on the second staff over chords of the first moves to the first staff's list.
    CStemChunk* low = Chord(3, 0x1000, 0x88002);
    CStemChunk* high = Chord(3, 0x5000, 0x88004);
    CBeamChunkData* moved = CBeamChunkData::Create(Staff(1), std::vector<CDurationChunk*>{low, high});
    ASSERT_NE(moved, nullptr);
    CStemChunk* below = Chord(3, 0x3000, 0x88002, 1);
    CBeamChunkData* parted =
        CBeamChunkData::Create(Staff(1), std::vector<CDurationChunk*>{Chord(3, 0x2000, 0x88003), below});
    ASSERT_NE(parted, nullptr);
    const TObjectId movedId = moved->GetId();
    const TObjectId partedId = parted->GetId();
    const std::vector<std::uint8_t> before = Bytes();

    ASSERT_TRUE(Step([&](COperationRecorder& r) { return moved->RecreatePieces(&r); }));
    EXPECT_EQ(moved->GetStaff(), &Staff());
    EXPECT_EQ(Staff(1).FindSpanningDataById(movedId), nullptr);
    EXPECT_FALSE(moved->GetPieces().empty());
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
    EXPECT_NE(Staff(1).FindSpanningDataById(movedId), nullptr);

    // Stems on two staves: the beam goes; undo brings it back with both stems, each found on its own staff.
    ASSERT_TRUE(Step([&](COperationRecorder& r) { return parted->RecreatePieces(&r); }));
    EXPECT_EQ(Staff(1).FindSpanningDataById(partedId), nullptr);
    EXPECT_EQ(below->GetBeam(), nullptr);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
    const auto* back = dynamic_cast<const CBeamChunkData*>(Staff(1).FindSpanningDataById(partedId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStems().size(), 2u);
    EXPECT_EQ(below->GetBeam(), back);

    // A beam whose stems all lie on its own staff stays as it is.
    EXPECT_TRUE(m_beam->RecreatePieces(&m_document.m_recorder));
    EXPECT_EQ(Bytes(), before);
}

TEST_F(SpanMembershipUndoTest, PastingABeamOrATieOverPastedChordsIsOneStepThatUndoRemoves) {
    CPasteAssociations pasted;
    for (int i = 0; i < 3; ++i)
        pasted.Register(m_chords[static_cast<std::size_t>(i)]->CScoreObject::GetId(),
                        Chord(3, 0x1000 + 0x2000 * i, 0x88004 + i));
    pasted.Register(m_chords[6]->GetLowestNote()->GetId(), m_chords[0]->GetLowestNote());
    pasted.Register(m_chords[7]->GetLowestNote()->GetId(), m_chords[1]->GetLowestNote());
    const std::vector<std::uint8_t> before = Bytes();
    for (CAnchoredSpanData* source :
         {static_cast<CAnchoredSpanData*>(m_beam), static_cast<CAnchoredSpanData*>(m_tie)}) {
        CAnchoredSpanData* copy = nullptr;
        ASSERT_TRUE(Step(
            [&](COperationRecorder& r) { return (copy = source->PasteWithUndo(Staff(), pasted, &r)) != nullptr; }));
        EXPECT_TRUE(copy->IsComplete());
        EXPECT_EQ(copy->GetKind(), source->GetKind());
        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(Bytes(), before);
    }
    // Anchored markings link no members: nothing to paste this way.
    EXPECT_EQ(m_pedal->PasteWithUndo(Staff(), pasted, &m_document.m_recorder), nullptr);
}

TEST_F(SpanMembershipUndoTest, PastingABeamOverChordsOfAnotherBeamGivesThemBackOnUndo) {
    // The map names the second beam's chords as the copies of the first beam's first two.
    CPasteAssociations pasted;
    pasted.Register(m_chords[0]->CScoreObject::GetId(), m_chords[3]);
    pasted.Register(m_chords[1]->CScoreObject::GetId(), m_chords[4]);
    const std::vector<std::uint8_t> before = Bytes();
    CAnchoredSpanData* copy = nullptr;
    ASSERT_TRUE(
        Step([&](COperationRecorder& r) { return (copy = m_beam->PasteWithUndo(Staff(), pasted, &r)) != nullptr; }));
    EXPECT_EQ(m_chords[3]->GetBeam(), copy);
    EXPECT_EQ(m_chords[4]->GetBeam(), copy);
    EXPECT_TRUE(m_second->GetStems().empty() || Staff().FindSpanningDataById(m_second->GetId()) == nullptr);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(m_chords[3]->GetBeam(), m_second);
    EXPECT_EQ(m_second->GetStems(), (std::vector<CDurationChunk*>{m_chords[3], m_chords[4]}));
    ASSERT_TRUE(m_document.m_history.Redo());
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
}

// Random beam edits (ends, automatic placement, flips, splits, merges, stems moved between beams) with undo
// and redo, from one seed.
class BeamUndoPropertyTest : public SpanMembershipUndoTest {
protected:
    void Run(std::uint32_t seed);
};

void BeamUndoPropertyTest::Run(std::uint32_t seed) {
    using R = std::mt19937;
    const auto pick = [](R& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto staffOf = [](CScore& score) -> CStaff& {
        auto& part = dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
        return *part.GetSystemManager()->GetStaff(0);
    };
    const auto anyBeam = [&](R& random, CScore& score) -> CBeamChunkData* {
        std::vector<CBeamChunkData*> beams;
        for (CLongChunkData* data : staffOf(score).GetSpanningData()) {
            if (auto* beam = dynamic_cast<CBeamChunkData*>(data))
                beams.push_back(beam);
        }
        return beams.empty() ? nullptr : beams[static_cast<std::size_t>(pick(random, static_cast<int>(beams.size())))];
    };
    const auto anyStem = [&](R& random, CBeamChunkData& beam) -> CDurationChunk* {
        const auto& stems = beam.GetStems();
        return stems.empty() ? nullptr : stems[static_cast<std::size_t>(pick(random, static_cast<int>(stems.size())))];
    };
    const std::vector<test::TUndoAction> actions = {
        {"set an end",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             CBeamChunkData* beam = anyBeam(random, score);
             const std::int32_t y = 0x8800000 + 0x100 * pick(random, 24);
             return beam && (pick(random, 2) == 0 ? beam->SetBeginPositionWithUndo(&recorder, y)
                                                  : beam->SetEndPositionWithUndo(&recorder, y));
         }},
        {"place automatically",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             CBeamChunkData* beam = anyBeam(random, score);
             if (beam)
                 beam->ComputeSlope(&recorder);
             return beam != nullptr;
         }},
        {"flip",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             CBeamChunkData* beam = anyBeam(random, score);
             if (beam)
                 beam->FitToEndStems(&recorder);
             return beam != nullptr;
         }},
        {"split",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             CBeamChunkData* beam = anyBeam(random, score);
             CDurationChunk* stem = beam ? anyStem(random, *beam) : nullptr;
             return stem && (pick(random, 2) == 0 ? beam->SplitAfter(*stem, &recorder)
                                                  : beam->SplitBefore(*stem, &recorder)) != nullptr;
         }},
        {"merge",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             CBeamChunkData* beam = anyBeam(random, score);
             CBeamChunkData* other = anyBeam(random, score);
             if (!beam || !other || beam == other)
                 return false;
             beam->MergeFrom(*other, &recorder);
             return true;
         }},
        {"move a stem to another beam",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             CBeamChunkData* from = anyBeam(random, score);
             CBeamChunkData* to = anyBeam(random, score);
             CDurationChunk* stem = from ? anyStem(random, *from) : nullptr;
             return stem && to != from && from->Deassociate(&recorder, *stem) && to->Associate(&recorder, *stem);
         }},
    };
    const test::TUndoRunResult result = test::RunUndoProperty(m_document, actions, seed, 300);
    EXPECT_EQ(result.failure, "");
    EXPECT_GT(result.edits, 0);
    EXPECT_GT(result.undos, 0);
}

TEST_F(BeamUndoPropertyTest, AFixedSequenceUndoesAndRedoesExactly) {
    Run(20261213u);
}

TEST_F(BeamUndoPropertyTest, AFreshSequenceUndoesAndRedoesExactly) {
    Run(test::UndoPropertyRunSeed());
}

}  // namespace
}  // namespace corv
