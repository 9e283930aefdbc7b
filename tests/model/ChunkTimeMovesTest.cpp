// Tempo marks, tempo words, pedal marks and controller events moved to a time, as the MIDI model moves them when
// their events are edited: into the staff's measure of another system when asked, then to the measure's
// position for the time (controller events: their stored time); a visiting pedal copy moves its pedal mark, whose
// copies follow; undo gives the bytes back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

CMeasure& MeasureAt(TScoreUndoFixture& fixture, int staff, int system) {
    return *fixture.part->GetSystemManager()->GetStaff(staff)->GetMeasure(system);
}

CMeasure& OwnMeasure(const CMeasureChunk& chunk) {
    return dynamic_cast<CMeasure&>(chunk.GetMeasure()->GetMeasureObject());
}

// Records one move in its own step and answers what it answered.
template <typename TMove>
bool Recorded(TScoreUndoFixture& fixture, TMove move) {
    fixture.Recorder().Begin(44164);
    const bool moved = move();
    fixture.Recorder().End();
    return moved;
}

TEST(ChunkTimeMovesTest, TempoChangesMoveToThePositionOfTheTimeInTheAskedSystem) {
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    recorder.Begin(44164);
    CTempoMarkChunk* mark = InsertTempoMark(&recorder, MeasureAt(fixture, 1, 0), 0x1000, recorder.NewObjectId());
    auto* word = dynamic_cast<CTempoSymbolChunk*>(
        InsertSimpleMeasureChunk(&recorder, MeasureAt(fixture, 2, 1), kTempoWordKind, 3, 0x2000));
    ASSERT_TRUE(recorder.End());
    ASSERT_TRUE(mark && word);
    const auto before = SnapshotScore(fixture.Score());
    CSystemManager& manager = *fixture.part->GetSystemManager();

    const struct {
        const char* name;
        ITempoChange* change;
        CMeasureChunk* chunk;
        int system;  // -1: stay in the measure
        int staff;
        std::int32_t time;
    } cases[] = {
        {"mark in its own measure", mark, mark, -1, 1, 0x15000},
        {"mark into the third system", mark, mark, 2, 1, 0x8000},
        {"word into the first system", word, word, 0, 2, 0x2A000},
        {"word at the start", word, word, -1, 2, 0},
    };
    for (const auto& c : cases) {
        CSystem* system = c.system < 0 ? nullptr : manager.GetSystem(c.system);
        ASSERT_TRUE(Recorded(fixture, [&] { return c.change->MoveToTimeWithUndo(&recorder, system, c.time); }))
            << c.name;
        CMeasure& measure = OwnMeasure(*c.chunk);
        EXPECT_EQ(measure.GetStaff()->GetIndex(), c.staff) << c.name;
        if (system) {
            EXPECT_EQ(measure.GetSystem(), system) << c.name;
        }
        EXPECT_EQ(c.chunk->GetPosition(), measure.PositionFromTime(c.time)) << c.name;
        EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{}) << c.name;
    }
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
}

TEST(ChunkTimeMovesTest, AVisitingPedalMovesItsPedalMarkAndTheCopiesFollow) {
    TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    manager.GetStaff(0)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupStart);
    manager.GetStaff(1)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupEnd);
    COperationRecorder& recorder = fixture.Recorder();
    recorder.Begin(44164);
    auto* pedal = dynamic_cast<CPedalChunk*>(
        InsertSimpleMeasureChunk(&recorder, MeasureAt(fixture, 0, 0), kPedalKind, CPedalBaseChunk::kPedalDown, 0x1000));
    ASSERT_TRUE(recorder.End());
    ASSERT_NE(pedal, nullptr);
    ASSERT_EQ(pedal->GetVisitingPedals().size(), 1u);
    const auto before = SnapshotScore(fixture.Score());

    CVisitingPedalChunk* copy = pedal->GetVisitingPedals().front();
    ASSERT_TRUE(Recorded(fixture, [&] { return copy->MoveToTimeWithUndo(&recorder, manager.GetSystem(1), 0x8000); }));
    EXPECT_EQ(&OwnMeasure(*pedal), &MeasureAt(fixture, 0, 1));
    const std::int32_t position = MeasureAt(fixture, 0, 1).PositionFromTime(0x8000);
    EXPECT_EQ(pedal->GetPosition(), position);
    ASSERT_EQ(pedal->GetVisitingPedals().size(), 1u);
    EXPECT_EQ(&OwnMeasure(*pedal->GetVisitingPedals().front()), &MeasureAt(fixture, 1, 1));
    EXPECT_EQ(pedal->GetVisitingPedals().front()->GetPosition(), position);

    // Within its bar, past the marks at 0x1000 and 0x4000: the copy keeps its measure's chunks in order.
    ASSERT_TRUE(Recorded(fixture, [&] { return pedal->MoveToTimeWithUndo(&recorder, nullptr, 0); }));
    ASSERT_TRUE(Recorded(fixture, [&] { return pedal->MoveToTimeWithUndo(&recorder, nullptr, 0x20000); }));
    EXPECT_EQ(pedal->GetVisitingPedals().front()->GetPosition(), pedal->GetPosition());
    EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{});

    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
}

// Every MIDI event symbol moves the same way: into the staff's measure of the asked system, then to the time; a
// controller event does it through its controller interface.
TEST(ChunkTimeMovesTest, MidiEventsTakeTheTimeAndRefuseAMissingMeasure) {
    const struct {
        const char* name;
        TKindCode kind;
    } kinds[] = {
        {"controller", kControlEventKind},
        {"pitch bend", kPitchBendKind},
        {"program change", kProgramChangeKind},
        {"meta event", kMetaEventKind},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        TScoreUndoFixture fixture;
        COperationRecorder& recorder = fixture.Recorder();
        CMidiChunkValues values;
        values.kind = k.kind;
        values.time = 0x1000;
        values.valueA = 7;
        values.valueB = 90;
        recorder.Begin(44164);
        CMidiChunk* chunk = InsertMidiChunk(&recorder, MeasureAt(fixture, 2, 0), recorder.NewObjectId(), values);
        ASSERT_TRUE(recorder.End());
        ASSERT_NE(chunk, nullptr);
        const auto before = SnapshotScore(fixture.Score());
        CSystemManager& manager = *fixture.part->GetSystemManager();

        auto* controller = dynamic_cast<CControlEvChunk*>(chunk);
        ASSERT_EQ(controller != nullptr, k.kind == kControlEventKind);
        ASSERT_TRUE(Recorded(fixture, [&] {
            return controller ? static_cast<IControlChange*>(controller)
                                    ->MoveToTimeWithUndo(&recorder, manager.GetSystem(3), 0x9000)
                              : chunk->MoveToTimeWithUndo(&recorder, manager.GetSystem(3), 0x9000);
        }));
        EXPECT_EQ(&OwnMeasure(*chunk), &MeasureAt(fixture, 2, 3));
        EXPECT_EQ(chunk->GetValues().time, 0x9000);
        EXPECT_EQ(chunk->GetValues().valueA, 7);
        EXPECT_EQ(chunk->GetValues().valueB, 90);
        // The same time again changes nothing.
        const int undos = fixture.History().GetUndoCount();
        ASSERT_TRUE(Recorded(fixture, [&] { return chunk->MoveToTimeWithUndo(&recorder, nullptr, 0x9000); }));
        EXPECT_EQ(fixture.History().GetUndoCount(), undos);
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    }

    // A symbol outside any measure moves nowhere.
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    CSystemManager& manager = *fixture.part->GetSystemManager();
    CControlEvChunk loose(fixture.document.Next());
    EXPECT_FALSE(loose.MoveToTimeWithUndo(&recorder, manager.GetSystem(0), 0));
    CPitchBendChunk looseBend(fixture.document.Next());
    EXPECT_FALSE(looseBend.MoveToTimeWithUndo(&recorder, nullptr, 0));
    CTempoMarkChunk looseMark(fixture.document.Next());
    EXPECT_FALSE(looseMark.MoveToTimeWithUndo(&recorder, nullptr, 0));
}

// A MIDI symbol given a time goes to the place of that time between the bar's columns, the list kept in order;
// outside a measure it stays at the bar's start.
TEST(ChunkTimeMovesTest, AMidiSymbolGivenATimeGoesToThePlaceOfThatTime) {
    TScoreUndoFixture fixture;
    CMeasure& measure = MeasureAt(fixture, 1, 1);
    measure.RecalcEventTimes(false);
    CMidiChunkValues values;
    values.kind = kControlEventKind;
    CMidiChunk* chunk = InsertMidiChunk(nullptr, measure, fixture.document.Next(), values);
    ASSERT_NE(chunk, nullptr);
    CMeasureChunk* column = measure.FindFirstChunkOfKind(kVerticalEventKind);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->GetPosition(), 0x6000);
    ASSERT_LT(measure.IndexOfChunk(*chunk), measure.IndexOfChunk(*column));

    // The column at 0x6000 sounds at tick 0; from there to the bar's end (a whole note) the places run evenly.
    const std::int32_t half = measure.GetMeasureLength() / 2;
    chunk->SetTime(half);
    EXPECT_EQ(chunk->GetValues().time, half);
    EXPECT_EQ(chunk->GetPosition(), 0x7000);
    EXPECT_GT(measure.IndexOfChunk(*chunk), measure.IndexOfChunk(*column));
    chunk->SetTime(0);
    EXPECT_EQ(chunk->GetPosition(), 0);
    EXPECT_LT(measure.IndexOfChunk(*chunk), measure.IndexOfChunk(*column));

    CPitchBendChunk loose(fixture.document.Next());
    loose.SetPosition(0x3000);
    loose.SetTime(0x4000);
    EXPECT_EQ(loose.GetValues().time, 0x4000);
    EXPECT_EQ(loose.GetPosition(), 0);
}

// A tempo change takes a tempo in quarter notes per minute: a metronome mark converts it to its beat unit, a
// tempo word keeps it as it is. Each is one step that undo takes back.
TEST(ChunkTimeMovesTest, TempoChangesTakeAQuarterTempoInTheirOwnTerms) {
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    recorder.Begin(44164);
    CTempoMarkChunk* mark = InsertTempoMark(&recorder, MeasureAt(fixture, 1, 0), 0x1000, recorder.NewObjectId());
    auto* word = dynamic_cast<CTempoSymbolChunk*>(
        InsertSimpleMeasureChunk(&recorder, MeasureAt(fixture, 2, 1), kTempoWordKind, 3, 0x2000));
    ASSERT_TRUE(recorder.End());
    ASSERT_TRUE(mark && word);
    mark->SetData({4, 1, 80, true});
    const auto before = SnapshotScore(fixture.Score());

    const struct {
        const char* name;
        ITempoChange* change;
        std::int32_t quarterTempo;
    } cases[] = {
        // 150 quarters are 100 dotted quarters.
        {"dotted-quarter mark", mark, 150},
        {"word", word, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Recorded(fixture, [&] { return c.change->SetQuarterTempoWithUndo(&recorder, c.quarterTempo); }));
        EXPECT_EQ(c.change->GetQuarterTempo(), c.quarterTempo);
    }
    EXPECT_EQ(mark->GetData().beatsPerMinute, 100);
    EXPECT_EQ(word->GetTempo(), 96);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
}

}  // namespace
}  // namespace corv::test
