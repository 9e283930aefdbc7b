// Creating, deleting and pasting whole spanning markings through the undo history: one step each, undo gives back
// every value and every end, and without a history nothing is recorded.

#include "spans/COpLongChunkDel.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/COpLongChunkChangeStaff.h"
#include "spans/COpLongChunkCreate.h"
#include "spans/COpLongChunkEndCreate.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// A document with one part of two staves and four bars, a trill, a tuplet and a pedal line on the first staff.
class SpanUndoTest : public testing::Test {
protected:
    void SetUp() override {
        m_part = &test::AddGridPart(m_document, 2, 4);
        m_trill = Add<CTrillChunkData>(0, 0x2000, 2, 0x5000);
        m_trill->SetValue(9);
        m_trill->SetAccidental(0x80);
        m_trill->SetVoice(1);
        m_trill->SetHidden(true);
        m_tuplet = Add<CTupletChunkData>(1, 0x1000, 1, 0x6000);
        m_tuplet->SetDataForCount(5);
        m_tuplet->SetPosition(1, 0x8801400);
        auto* line = new CLongPedalChunkData(m_document.Next());
        line->SetStaff(&Staff(0));
        for (const auto& [slot, position] : {std::pair{1, 0x4000}, std::pair{2, 0x1000}, std::pair{3, 0x6000}}) {
            auto* step = new CLongPedalStepChunk(m_document.Next());
            step->SetPosition(position);
            step->AttachToMeasure(*Staff(0).GetMeasure(slot));
            line->AddStep(*step);
        }
        Staff(0).RebuildSpanningMarkings();
    }

    CStaff& Staff(int index) { return *m_part->GetSystemManager()->GetStaff(index); }

    template <typename T>
    T* Add(int startSlot, std::int32_t start, int endSlot, std::int32_t end) {
        auto* data = new T(m_document.Next());
        data->SetStaff(&Staff(0));
        for (const auto& [kind, slot, position] :
             {std::tuple{data->GetStartKind(), startSlot, start}, std::tuple{data->GetEndKind(), endSlot, end}}) {
            auto* anchor = new CLongChunkEnd(kind, m_document.Next());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(*Staff(0).GetMeasure(slot));
            data->AttachAnchor(*anchor);
        }
        return data;
    }

    // One eighth chord of one note in a new column of the second staff for each (bar, position), in that order;
    // empty when a chord could not be added.
    std::vector<CDurationChunk*> AddEighths(std::initializer_list<std::pair<int, std::int32_t>> columns) {
        std::vector<CDurationChunk*> chords;
        for (const auto& [slot, position] : columns) {
            auto* event = new CVerticalEventChunk(m_document.Next());
            event->SetPosition(position);
            event->AttachToMeasure(*Staff(1).GetMeasure(slot));
            auto* chord = new CStemChunk(m_document.Next(), CDurationChunk::kEighth, 0);
            chord->AddNewNote(m_document.Next(), 0x88004);
            int voice = 0;
            if (!event->AddDurationChunk(*chord, voice)) {
                ADD_FAILURE() << "no chord added in bar " << slot << " at " << position;
                return {};
            }
            chords.push_back(chord);
        }
        return chords;
    }

    CAnchoredSpanData* Span(int staff, std::size_t index) {
        const auto& list = Staff(staff).GetSpanningData();
        return index < list.size() ? dynamic_cast<CAnchoredSpanData*>(list[index]) : nullptr;
    }

    test::CTestEditDocument m_document;
    CPart* m_part = nullptr;
    CTrillChunkData* m_trill = nullptr;
    CTupletChunkData* m_tuplet = nullptr;
};

TEST_F(SpanUndoTest, DeletingWithAHistoryIsOneStepThatUndoRestoresExactly) {
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);
    const struct {
        const char* name;
        std::size_t index;
        int undoName;
    } cases[] = {{"trill", 0, 44077}, {"tuplet", 1, 44082}, {"pedal line", 2, 44132}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAnchoredSpanData* data = Span(0, c.index);
        ASSERT_NE(data, nullptr);
        const TObjectId id = data->GetId();
        ASSERT_TRUE(data->DeleteWithUndo(&m_document.m_recorder));
        EXPECT_EQ(Staff(0).FindSpanningDataById(id), nullptr);
        EXPECT_EQ(m_document.m_history.GetListNameIds(COperationHistory::kCommandUndo).front(), c.undoName);
        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
        const auto* back = dynamic_cast<const CAnchoredSpanData*>(Staff(0).FindSpanningDataById(id));
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->GetPieces().empty());
        // Redo deletes it again, undo brings it back once more.
        ASSERT_TRUE(m_document.m_history.Redo());
        EXPECT_EQ(Staff(0).FindSpanningDataById(id), nullptr);
        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
    }
    const auto* trill = dynamic_cast<const CTrillChunkData*>(Span(0, 0) ? Span(0, 0) : nullptr);
    ASSERT_NE(trill, nullptr);
    EXPECT_EQ(trill->GetValue(), 9);
    EXPECT_EQ(trill->GetAccidental(), 0x80);
    EXPECT_TRUE(trill->IsHidden());
}

// A hairpin deleted and undone comes back under its id with its anchors (ids, bars and places), its velocity ramp,
// its vertical place and its opening; redo takes all of it away again.
TEST_F(SpanUndoTest, AHairpinDeletedAndUndoneComesBackWhole) {
    auto* hairpin = Add<CHairpinChunkData>(1, 0x1800, 3, 0x3000);
    hairpin->SetSubtype(CDynamicsChunkData::kDiminuendo);
    hairpin->SetBeginVelocity(101);
    hairpin->SetEndVelocity(37);
    hairpin->SetBasePitch(0x8801200);
    hairpin->SetProperty0(77);
    Staff(0).RebuildSpanningMarkings();
    const TObjectId id = hairpin->GetId();
    struct TEnd {
        TObjectId id;
        const IChunkMeasure* measure;
        std::int32_t position;
        bool operator==(const TEnd&) const = default;
    };
    auto ends = [](const CAnchoredSpanData& data) {
        std::vector<TEnd> found;
        for (const CLongChunkEnd* end : data.GetEnds())
            found.push_back({end->GetId(), end->GetMeasure(), end->GetPosition()});
        return found;
    };
    const std::vector<TEnd> endsBefore = ends(*hairpin);
    ASSERT_EQ(endsBefore.size(), 2u);
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);

    ASSERT_TRUE(hairpin->DeleteWithUndo(&m_document.m_recorder));
    EXPECT_EQ(Staff(0).FindSpanningDataById(id), nullptr);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
    const auto* back = dynamic_cast<const CHairpinChunkData*>(Staff(0).FindSpanningDataById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ends(*back), endsBefore);
    EXPECT_EQ(back->GetSubtype(), CDynamicsChunkData::kDiminuendo);
    EXPECT_EQ(back->GetBeginVelocity(), 101);
    EXPECT_EQ(back->GetEndVelocity(), 37);
    EXPECT_EQ(back->GetBasePitch(), 0x8801200);
    EXPECT_EQ(back->GetProperty0(), 77);
    EXPECT_FALSE(back->GetPieces().empty());

    ASSERT_TRUE(m_document.m_history.Redo());
    EXPECT_EQ(Staff(0).FindSpanningDataById(id), nullptr);
    EXPECT_EQ(Staff(0).GetMeasure(1)->FindChunkById(endsBefore[0].id), nullptr);
    EXPECT_EQ(Staff(0).GetMeasure(3)->FindChunkById(endsBefore[1].id), nullptr);
}

// An operation whose marking is no longer where its path says fails and changes nothing: a deletion of a marking
// already gone (its inverse would make one that never existed), and a staff move of a marking that left the first
// staff.
TEST_F(SpanUndoTest, OperationsOnAMarkingThatIsNotThereAnswerFalse) {
    COperationRecorder& recorder = m_document.m_recorder;
    auto gone = std::make_unique<COpLongChunkDel>(m_trill);
    auto moved = std::make_unique<COpLongChunkChangeStaff>(m_tuplet, &Staff(1));
    ASSERT_TRUE(m_trill->DeleteWithUndo(&recorder));
    recorder.Begin(44164);
    ASSERT_TRUE(recorder.Do(std::make_unique<COpLongChunkChangeStaff>(m_tuplet, &Staff(1))));
    ASSERT_TRUE(recorder.End());
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);
    const int undos = m_document.m_history.GetUndoCount();
    recorder.Begin(44164);
    EXPECT_FALSE(recorder.Do(std::move(gone)));
    EXPECT_FALSE(recorder.End());
    recorder.Begin(44164);
    EXPECT_FALSE(recorder.Do(std::move(moved)));
    EXPECT_FALSE(recorder.End());
    EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
    EXPECT_EQ(m_document.m_history.GetUndoCount(), undos);
}

// Beams and ties link chords and notes instead of anchors: undoing their deletion links the same ones again.
TEST_F(SpanUndoTest, UndoingTheDeletionOfABeamOrATieLinksItsChordsAndNotesAgain) {
    const std::vector<CDurationChunk*> chords = AddEighths({{0, 0x2000}, {0, 0x6000}, {1, 0x2000}});
    ASSERT_EQ(chords.size(), 3u);
    CBeamChunkData* beam = CBeamChunkData::Create(Staff(1), chords);
    ASSERT_NE(beam, nullptr);
    auto* tie = new CTieChunkData(m_document.Next());
    tie->SetStaff(&Staff(1));
    tie->AddNote(*static_cast<CStemChunk*>(chords[1])->GetLowestNote());
    tie->AddNote(*static_cast<CStemChunk*>(chords[2])->GetLowestNote());
    Staff(1).RebuildSpanningMarkings();
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);
    for (CAnchoredSpanData* data : {static_cast<CAnchoredSpanData*>(beam), static_cast<CAnchoredSpanData*>(tie)}) {
        ASSERT_TRUE(data->DeleteWithUndo(&m_document.m_recorder));
        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
    }
    const auto* restored = dynamic_cast<const CBeamChunkData*>(Staff(1).GetSpanningData().front());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetStems(), chords);
    EXPECT_EQ(chords[0]->GetBeam(), restored);
}

// A beam from the first bar into the second: the next system's content is appended (the second bar's piece moves
// with it and the move keeps the piece's id), then the beam is deleted and the deletion undone. The beam's pieces
// come back under the ids and in the places they had, so the append before it still undoes to the saved score.
TEST_F(SpanUndoTest, AnEditMadeBeforeABeamWasDeletedStillUndoesOnceTheDeletionIsUndone) {
    const std::vector<CDurationChunk*> chords = AddEighths({{0, 0x2000}, {0, 0x6000}, {1, 0x2000}});
    ASSERT_EQ(chords.size(), 3u);
    CBeamChunkData* beam = CBeamChunkData::Create(Staff(1), chords);
    ASSERT_NE(beam, nullptr);
    Staff(1).RebuildSpanningMarkings();
    ASSERT_EQ(beam->GetPieces().size(), 2u);
    const TObjectId beamId = beam->GetId();
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);
    CSystemManager& manager = *m_part->GetSystemManager();
    COperationRecorder& recorder = m_document.m_recorder;

    recorder.Begin(44164);
    ASSERT_TRUE(manager.GetSystem(0)->AppendNextWithUndo(*manager.GetSystem(1), &recorder, false));
    ASSERT_TRUE(recorder.End());
    const std::vector<std::uint8_t> appended = test::SnapshotScore(m_document.m_score);
    // Which pieces the beam has now, by id, and where each stands in its bar's list.
    const auto places = [&] {
        std::vector<std::pair<TObjectId, int>> list;
        const auto* data = dynamic_cast<const CAnchoredSpanData*>(Staff(1).FindSpanningDataById(beamId));
        for (const CAnchoredSpanPiece* piece : data ? data->GetPieces() : std::vector<CAnchoredSpanPiece*>{})
            list.emplace_back(piece->GetPieceId(), MeasureOfChunk(piece)->IndexOfChunk(*piece));
        return list;
    };
    const auto placesAppended = places();
    ASSERT_FALSE(placesAppended.empty());

    ASSERT_TRUE(beam->DeleteWithUndo(&recorder));
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(places(), placesAppended);
    EXPECT_EQ(test::SnapshotScore(m_document.m_score), appended);

    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
    ASSERT_TRUE(m_document.m_history.Redo());
    EXPECT_EQ(test::SnapshotScore(m_document.m_score), appended);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
}

// A piece does not always stand at the bar's end: a layout may place it anywhere after the columns it follows.
// Deleting the beam, or the whole part, and undoing that brings the piece back at the place it had, so the bar's
// list stays as it was.
TEST_F(SpanUndoTest, APieceComesBackAtItsPlaceWhenADeletionIsUndone) {
    const std::vector<CDurationChunk*> chords = AddEighths({{0, 0x2000}, {0, 0x6000}, {1, 0x4000}});
    ASSERT_EQ(chords.size(), 3u);
    // The beam joins the first bar's two chords only: one piece, in the first bar, after both.
    const std::vector<CDurationChunk*> beamed{chords[0], chords[1]};
    CBeamChunkData* beam = CBeamChunkData::Create(Staff(1), beamed);
    ASSERT_NE(beam, nullptr);
    Staff(1).RebuildSpanningMarkings();
    ASSERT_EQ(beam->GetPieces().size(), 1u);
    const TObjectId partId = m_part->GetId();
    const TObjectId beamId = beam->GetId();
    COperationRecorder& recorder = m_document.m_recorder;

    // Looked up afresh each time: undoing a part's deletion makes the part's objects again.
    const auto part = [&] { return dynamic_cast<CPart*>(m_document.m_score.FindPartById(partId)); };
    const auto theBeam = [&] {
        CPart* found = part();
        return found ? dynamic_cast<CAnchoredSpanData*>(
                           found->GetSystemManager()->GetStaff(1)->FindSpanningDataById(beamId))
                     : nullptr;
    };
    CAnchoredSpanPiece* piece = beam->GetPieces().front();
    const std::int32_t moved = 0x7000;
    piece->SetPosition(moved);
    const CMeasure& bar = *MeasureOfChunk(piece);
    ASSERT_LT(chords[1]->GetVerticalEvent()->GetPosition(), moved);
    ASSERT_LT(bar.IndexOfChunk(*chords[1]->GetVerticalEvent()), bar.IndexOfChunk(*piece));
    const std::vector<std::uint8_t> appended = test::SnapshotScore(m_document.m_score);

    const struct {
        const char* name;
        std::function<bool()> remove;
    } deletions[] = {
        {"beam", [&] { return theBeam()->DeleteWithUndo(&recorder); }},
        {"part", [&] { return m_document.m_score.DeletePartWithUndo(*part(), &recorder); }},
    };
    for (const auto& deletion : deletions) {
        SCOPED_TRACE(deletion.name);
        ASSERT_TRUE(deletion.remove());
        ASSERT_TRUE(m_document.m_history.Undo());
        ASSERT_NE(part(), nullptr);
        EXPECT_EQ(test::CheckScoreGrid(*part()), std::vector<std::string>{});
        const CAnchoredSpanData* back = theBeam();
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetPieces().size(), 1u);
        EXPECT_EQ(back->GetPieces().front()->GetPosition(), moved);
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), appended);
    }
}

// Pieces are not saved: layouts make them again, so the pieces of other markings in a bar can differ between the
// time a marking was kept for undo or redo and the time it comes back. Here a slur's piece stands before the
// tuplet's in the middle bar when the tuplet is kept, and is gone when it comes back; the tuplet's piece must still
// come back in order, before its end anchor at the bar's end.
TEST(SpanPiecePlaceTest, APieceComesBackInOrderWhenAnotherMarkingsPieceLeftItsBar) {
    const auto addMarking = [](test::CTestEditDocument& document, CStaff& staff, CAnchoredSpanData* data, int startBar,
                               std::int32_t start, int endBar, std::int32_t end) {
        data->SetStaff(&staff);
        for (const auto& [kind, bar, position] :
             {std::tuple{data->GetStartKind(), startBar, start}, std::tuple{data->GetEndKind(), endBar, end}}) {
            auto* anchor = new CLongChunkEnd(kind, document.Next());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(*staff.GetMeasure(bar));
            data->AttachAnchor(*anchor);
        }
        staff.RebuildSpanningMarkings();
        return data;
    };
    using TStep = std::function<TObjectId(test::CTestEditDocument&, CStaff & target, CStaff & other)>;
    const struct {
        const char* name;
        // Makes the tuplet's step, takes it back and answers the id of the tuplet the next history move brings
        // back on the target staff.
        TStep step;
        bool redo;
    } cases[] = {
        {"deletion undone",
         [&](test::CTestEditDocument& document, CStaff& target, CStaff&) {
             CAnchoredSpanData* tuplet =
                 addMarking(document, target, new CTupletChunkData(document.Next()), 1, 0x5000, 1, 0x8000);
             const TObjectId id = tuplet->GetId();
             EXPECT_TRUE(tuplet->DeleteWithUndo(&document.m_recorder));
             return id;
         },
         false},
        {"paste redone",
         [&](test::CTestEditDocument& document, CStaff& target, CStaff& other) {
             CAnchoredSpanData* source =
                 addMarking(document, other, new CTupletChunkData(document.Next()), 1, 0x5000, 1, 0x8000);
             document.m_recorder.Begin(44164);
             const CAnchoredSpanData* copy = source->PasteWithUndo(target, 0, &document.m_recorder);
             EXPECT_TRUE(document.m_recorder.End());
             const TObjectId id = copy ? copy->GetId() : 0;
             EXPECT_TRUE(document.m_history.Undo());
             return id;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestEditDocument document;
        CPart& part = test::AddGridPart(document, 2, 3);
        CStaff& target = *part.GetSystemManager()->GetStaff(0);
        CStaff& other = *part.GetSystemManager()->GetStaff(1);
        // The slur crosses the middle bar: its piece there is made first and stands first among the pieces.
        CAnchoredSpanData* slur =
            addMarking(document, target, new CSlurChunkData(document.Next()), 0, 0x2000, 2, 0x2000);
        const TObjectId id = c.step(document, target, other);
        ASSERT_NE(id, 0);
        ASSERT_EQ(slur->GetPieces().size(), 3u);
        COpLongChunkDel::ApplyDirect(slur);

        ASSERT_TRUE(c.redo ? document.m_history.Redo() : document.m_history.Undo());
        EXPECT_EQ(test::CheckScoreGrid(part), std::vector<std::string>{});
        const auto* tuplet = dynamic_cast<const CAnchoredSpanData*>(target.FindSpanningDataById(id));
        ASSERT_NE(tuplet, nullptr);
        ASSERT_EQ(tuplet->GetPieces().size(), 1u);
        const CMeasure& bar = *target.GetMeasure(1);
        EXPECT_LT(bar.IndexOfChunk(*tuplet->GetPieces().front()), bar.IndexOfChunk(*tuplet->GetEndAnchor()));
    }
}

// A column moved since the beam last sorted its stems leaves the beam's list out of order; deleting the beam and
// undoing that gives the list back in the order it had, not sorted afresh.
TEST_F(SpanUndoTest, UndoingTheDeletionOfABeamGivesItsStemsBackInTheirOrder) {
    const std::vector<CDurationChunk*> chords = AddEighths({{0, 0x2000}, {0, 0x4000}, {0, 0x6000}});
    ASSERT_EQ(chords.size(), 3u);
    CBeamChunkData* beam = CBeamChunkData::Create(Staff(1), chords);
    ASSERT_NE(beam, nullptr);
    Staff(1).RebuildSpanningMarkings();
    chords[0]->GetVerticalEvent()->SetPosition(0x5000);
    Staff(1).GetMeasure(0)->SortChunks();
    ASSERT_EQ(beam->GetStems(), chords);
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);

    ASSERT_TRUE(beam->DeleteWithUndo(&m_document.m_recorder));
    ASSERT_TRUE(m_document.m_history.Undo());
    const auto* restored = dynamic_cast<const CBeamChunkData*>(Staff(1).GetSpanningData().front());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetStems(), chords);
    EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
}

// A column moved since the beam last sorted its stems leaves the list in memory out of order until the next
// layout sorts it. The file lists the stems in score order either way, so a layout command that re-sorts the
// list, and its undo, give back the bytes from before, and a layout that changes nothing changes no byte.
TEST_F(SpanUndoTest, ABeamWhoseColumnMovedIsWrittenTheSameBeforeAndAfterALayout) {
    using TCommand = void (*)(CPart&, COperationRecorder*);
    const struct {
        const char* name;
        TCommand run;
    } commands[] = {
        {"staff space of the part", [](CPart& part, COperationRecorder* rec) { part.SetStaffSpaceAll(rec, 550); }},
        {"layout scaled", [](CPart& part, COperationRecorder* rec) { part.ScaleAll(rec, 150); }},
        {"first-line indent", [](CPart& part, COperationRecorder* rec) { part.SetFirstLineIndent(rec, 0x400); }},
        {"layout without a history", [](CPart& part, COperationRecorder*) { part.RequestRepaginate(); }},
    };
    int slot = 0;
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        // Each command gets a beam of its own in a bar of its own, its first column moved behind the second.
        const std::vector<CDurationChunk*> chords = AddEighths({{slot, 0x2000}, {slot, 0x4000}, {slot, 0x6000}});
        ASSERT_EQ(chords.size(), 3u);
        CBeamChunkData* beam = CBeamChunkData::Create(Staff(1), chords);
        ASSERT_NE(beam, nullptr);
        Staff(1).RebuildSpanningMarkings();
        chords[0]->GetVerticalEvent()->SetPosition(0x5000);
        Staff(1).GetMeasure(slot++)->SortChunks();
        ASSERT_EQ(beam->GetStems(), chords);
        const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);

        const int undos = m_document.m_history.GetUndoCount();
        m_document.m_recorder.Begin(44164);
        command.run(*m_part, &m_document.m_recorder);
        const bool recorded = m_document.m_recorder.End() && m_document.m_history.GetUndoCount() > undos;
        EXPECT_EQ(beam->GetStems(), (std::vector<CDurationChunk*>{chords[1], chords[0], chords[2]}));
        if (recorded) {
            ASSERT_TRUE(m_document.m_history.Undo());
            EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
            ASSERT_TRUE(m_document.m_history.Redo());
            ASSERT_TRUE(m_document.m_history.Undo());
        }
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
    }
}

TEST_F(SpanUndoTest, WithoutAHistoryTheMarkingGoesAtOnceAndNothingIsRecorded) {
    COperationRecorder plain(&m_document, nullptr, &m_document.m_counter);
    const std::size_t anchors = Staff(0).GetMeasure(0)->GetChunks().size();
    ASSERT_TRUE(m_trill->DeleteWithUndo(&plain));
    EXPECT_EQ(Staff(0).GetSpanningData().size(), 2u);
    // The start anchor went with it (and the bar's piece of it).
    EXPECT_LT(Staff(0).GetMeasure(0)->GetChunks().size(), anchors);
    EXPECT_FALSE(m_document.m_history.CanUndo());
}

TEST_F(SpanUndoTest, TheDirectDeleteOfAnAnchorTakesItFromItsMarkingAndItsMeasure) {
    CLongChunkEnd* start = m_tuplet->GetStartAnchor();
    ASSERT_NE(start, nullptr);
    const TObjectId id = start->GetId();
    CMeasure* measure = MeasureOfChunk(start);
    ASSERT_TRUE(COpLongChunkEndDel::ApplyDirect(*start));
    EXPECT_EQ(m_tuplet->GetStartAnchor(), nullptr);
    EXPECT_EQ(measure->FindChunkById(id), nullptr);
    // A chunk that lies in no measure is left alone.
    CLongChunkEnd loose(m_tuplet->GetStartKind(), m_document.Next());
    EXPECT_FALSE(COpLongChunkEndDel::ApplyDirect(loose));
}

TEST_F(SpanUndoTest, PastingIsOneStepAndStopsAtTheStaffEnd) {
    // One bar and a half later: the tuplet from bar 2 lands in bar 3 and 4.
    m_document.m_recorder.Begin(44164);
    CAnchoredSpanData* copy = m_tuplet->PasteWithUndo(Staff(1), 0x8000 + 0x4000, &m_document.m_recorder);
    EXPECT_TRUE(m_document.m_recorder.End());
    ASSERT_NE(copy, nullptr);
    const auto* tuplet = dynamic_cast<const CTupletChunkData*>(copy);
    ASSERT_NE(tuplet, nullptr);
    EXPECT_EQ(tuplet->GetActualCount(), 5);
    EXPECT_EQ(MeasureOfChunk(copy->GetStartAnchor()), Staff(1).GetMeasure(2));
    EXPECT_EQ(MeasureOfChunk(copy->GetEndAnchor()), Staff(1).GetMeasure(3));
    EXPECT_EQ(copy->GetStartAnchor()->GetPosition(), 0x5000);
    EXPECT_EQ(copy->GetEndAnchor()->GetPosition(), 0x2000);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_TRUE(Staff(1).GetSpanningData().empty());

    // Two bars later the end would fall past the last bar: nothing is made or recorded.
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);
    m_document.m_recorder.Begin(44164);
    EXPECT_EQ(m_tuplet->PasteWithUndo(Staff(1), 2 * 0x8000 + 0x4000, &m_document.m_recorder), nullptr);
    m_document.m_recorder.End();
    EXPECT_TRUE(Staff(1).GetSpanningData().empty());
    EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
}

TEST_F(SpanUndoTest, CreatingAMarkingIsOneStepThatUndoTakesBackWhole) {
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);
    const struct {
        const char* name;
        TKindCode kind;
        int subtype;
    } cases[] = {
        {"ottava bassa", kOctaveLineDataKind, CAll8ChunkData::kOttavaBassa},
        {"diminuendo hairpin", kHairpinDataKind, CDynamicsChunkData::kDiminuendo},
        {"slur", kSlurDataKind, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_document.m_recorder.Begin(44072);
        CAnchoredSpanData* data = CAnchoredSpanData::CreateWithUndo(
            m_document.m_recorder, c.kind, c.subtype, *Staff(1).GetMeasure(1), 0x3000, *Staff(1).GetMeasure(2), 0x2000);
        ASSERT_TRUE(m_document.m_recorder.End());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetKind(), c.kind);
        EXPECT_EQ(data->GetSubtype(), c.subtype);
        EXPECT_EQ(data->GetStaff(), &Staff(1));
        ASSERT_NE(data->GetStartAnchor(), nullptr);
        EXPECT_EQ(MeasureOfChunk(data->GetStartAnchor()), Staff(1).GetMeasure(1));
        EXPECT_EQ(data->GetEndAnchor()->GetPosition(), 0x2000);
        EXPECT_EQ(data->GetPieces().size(), 2u);
        const TObjectId id = data->GetId();
        const TObjectId startId = data->GetStartAnchor()->GetId();
        const TObjectId endId = data->GetEndAnchor()->GetId();
        const std::vector<std::uint8_t> made = test::SnapshotScore(m_document.m_score);
        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
        ASSERT_TRUE(m_document.m_history.Redo());
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), made);
        ASSERT_NE(Staff(1).FindSpanningDataById(id), nullptr);
        ASSERT_TRUE(m_document.m_history.Undo());

        // The direct forms, under the same ids, make the same bytes, and the direct delete takes them away.
        CAnchoredSpanData* direct =
            COpLongChunkCreate::ApplyDirect(Staff(1), c.kind, id, c.subtype, m_document.m_score.GetKindFactory());
        ASSERT_NE(direct, nullptr);
        EXPECT_NE(COpLongChunkEndCreate::ApplyDirect(*direct, *Staff(1).GetMeasure(1), direct->GetStartKind(), startId,
                                                     0x3000),
                  nullptr);
        EXPECT_NE(
            COpLongChunkEndCreate::ApplyDirect(*direct, *Staff(1).GetMeasure(2), direct->GetEndKind(), endId, 0x2000),
            nullptr);
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), made);
        COpLongChunkDel::ApplyDirect(direct);
        EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
    }

    // A staff that already holds the id, or a kind that is no span family's, makes nothing.
    COperationRecorder plain(&m_document, nullptr, &m_document.m_counter);
    for (const auto& [kind, id] :
         {std::pair{kTrillDataKind, m_trill->GetId()}, {kVerticalEventKind, m_document.Next()}}) {
        plain.Begin(0);
        EXPECT_FALSE(plain.Do(std::make_unique<COpLongChunkCreate>(&Staff(0), kind, id, 0)));
        plain.End();
    }
    EXPECT_EQ(Staff(0).GetSpanningData().size(), 3u);
    // A pedal line's ends are steps: it is made without anchors.
    plain.Begin(0);
    CAnchoredSpanData* pedal = CAnchoredSpanData::CreateWithUndo(plain, kLongPedalDataKind, 0, *Staff(1).GetMeasure(0),
                                                                 0x1000, *Staff(1).GetMeasure(1), 0x1000);
    plain.End();
    ASSERT_NE(pedal, nullptr);
    EXPECT_EQ(pedal->GetStartAnchor(), nullptr);
    for (int bar = 0; bar < 2; ++bar) {
        for (const CMeasureChunk* chunk : Staff(1).GetMeasure(bar)->GetChunks())
            EXPECT_FALSE(dynamic_cast<const CLongChunkEnd*>(chunk)) << "no stray anchor in bar " << bar;
    }
}

// Random creations, deletions and pastes of the fixture's markings, with undo and redo, from one seed.
class SpanUndoPropertyTest : public SpanUndoTest {
protected:
    void Run(std::uint32_t seed);
};

void SpanUndoPropertyTest::Run(std::uint32_t seed) {
    using R = std::mt19937;
    const auto pick = [](R& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto anySpan = [&](R& random, CScore& score) -> CAnchoredSpanData* {
        auto& part = dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
        const auto& list = part.GetSystemManager()->GetStaff(pick(random, 2))->GetSpanningData();
        return list.empty() ? nullptr
                            : dynamic_cast<CAnchoredSpanData*>(
                                  list[static_cast<std::size_t>(pick(random, static_cast<int>(list.size())))]);
    };
    const std::vector<test::TUndoAction> actions = {
        {"delete a marking",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             CAnchoredSpanData* data = anySpan(random, score);
             return data && data->DeleteWithUndo(&recorder);
         }},
        {"create a marking",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             static const TKindCode kinds[] = {kOctaveLineDataKind, kTrillDataKind,  kSlurDataKind,
                                               kHairpinDataKind,    kTupletDataKind, kOssiaDataKind};
             auto& part = dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
             CStaff& staff = *part.GetSystemManager()->GetStaff(pick(random, 2));
             const int first = pick(random, 4);
             const int last = first + pick(random, 4 - first);
             return CAnchoredSpanData::CreateWithUndo(recorder, kinds[pick(random, static_cast<int>(std::size(kinds)))],
                                                      pick(random, 2) + 5, *staff.GetMeasure(first),
                                                      0x1000 * pick(random, 8), *staff.GetMeasure(last),
                                                      0x1000 * pick(random, 8)) != nullptr;
         }},
        {"paste a marking",
         [&](R& random, COperationRecorder& recorder, CScore& score) {
             CAnchoredSpanData* data = anySpan(random, score);
             auto& part = dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
             return data && data->PasteWithUndo(*part.GetSystemManager()->GetStaff(pick(random, 2)),
                                                0x2000 * pick(random, 6), &recorder) != nullptr;
         }},
    };
    const test::TUndoRunResult result = test::RunUndoProperty(m_document, actions, seed, 300);
    EXPECT_EQ(result.failure, "");
    EXPECT_GT(result.edits, 0);
    EXPECT_GT(result.undos, 0);
}

TEST_F(SpanUndoPropertyTest, AFixedSequenceUndoesAndRedoesExactly) {
    Run(20261213u);
}

TEST_F(SpanUndoPropertyTest, AFreshSequenceUndoesAndRedoesExactly) {
    Run(test::UndoPropertyRunSeed());
}

}  // namespace
}  // namespace corv
