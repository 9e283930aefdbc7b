// Simple measure symbols and guitar chords inserted and deleted with and without undo: a deleted symbol comes back
// under its id, kind, number and position, at its old place among symbols of the same position, with the values
// its deletion recorded, so that undo gives back the saved bytes and redo those after the deletion; the
// operations refuse kinds and targets they cannot serve and change nothing then.

#include "symbols/MeasureSymbolOperations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEdit = 44164;

CMeasure& MeasureAt(TScoreUndoFixture& fixture, int staff, int system) {
    return *fixture.part->GetSystemManager()->GetStaff(staff)->GetMeasure(system);
}

// The fixture's measures hold test marks at 0x1000 and twice at 0x4000: a symbol at 0x4000 sits among them.
constexpr std::int32_t kSharedPosition = 0x4000;

// The ids of the measure's chunks in list order.
std::vector<TObjectId> ChunkIds(const CMeasure& measure) {
    std::vector<TObjectId> ids;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        ids.push_back(chunk->CScoreObject::GetId());
    return ids;
}

// A symbol of every kind with values that differ from a new symbol's: its staff position, hidden flag, text and
// the kind's own value, made without a history, then moved before the test marks of its position.
CSimpleMeasureChunk* MakeDressedSymbol(TScoreUndoFixture& fixture, CMeasure& measure, TKindCode kind) {
    COperationRecorder plain(&fixture.document, nullptr, &fixture.document.m_counter);
    CSimpleMeasureChunk* symbol = InsertSimpleMeasureChunk(&plain, measure, kind, 2, kSharedPosition);
    if (!symbol)
        return nullptr;
    symbol->SetPitch(0x8801300);
    symbol->SetHidden(true);
    symbol->SetUncommonName("sub.");
    if (auto* dynamic = dynamic_cast<CDynaSymbolChunk*>(symbol))
        dynamic->SetVolume(101);
    if (auto* tempo = dynamic_cast<CTempoSymbolChunk*>(symbol))
        tempo->SetTempo(77);
    measure.MoveChunkToSavedIndex(*symbol, 1);
    return symbol;
}

TEST(MeasureSymbolOperationsTest, EachSimpleKindDeletedComesBackWithItsIdPlaceAndValues) {
    for (const TKindCode kind :
         {kBreathKind, kDynamicKind, kExpressionKind, kRehearsalKind, kPedalKind, kTempoWordKind}) {
        SCOPED_TRACE(KindToString(kind));
        TScoreUndoFixture fixture;
        CMeasure& measure = MeasureAt(fixture, 1, 2);
        CSimpleMeasureChunk* symbol = MakeDressedSymbol(fixture, measure, kind);
        ASSERT_NE(symbol, nullptr);
        const TObjectId id = symbol->CScoreObject::GetId();
        const std::vector<TObjectId> order = ChunkIds(measure);
        const auto before = SnapshotScore(fixture.Score());

        ASSERT_TRUE(symbol->Delete(&fixture.Recorder()));
        EXPECT_EQ(measure.FindChunkById(id), nullptr);
        const auto after = SnapshotScore(fixture.Score());
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        EXPECT_EQ(ChunkIds(measure), order);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), after);
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    }
}

TEST(MeasureSymbolOperationsTest, ADeletedGuitarChordReturnsItsRecordByteForByte) {
    TScoreUndoFixture fixture;
    CMeasure& measure = MeasureAt(fixture, 0, 1);
    COperationRecorder plain(&fixture.document, nullptr, &fixture.document.m_counter);
    CGuitarChordChunk* chord = InsertGuitarChord(&plain, measure, kSharedPosition, fixture.document.Next());
    ASSERT_NE(chord, nullptr);
    CGuitarChordData data;
    data.root = 0x42;
    data.bass = 0x05;
    data.SetKind("m");
    data.SetSecond("7");
    data.SetThird("b9");
    data.size = 0x64;
    data.firstFret = 3;
    for (std::size_t string = 0; string < data.strings.size(); ++string)
        data.strings[string] = static_cast<std::uint16_t>(0x101 * string);
    chord->SetChord(data, 3);
    chord->SetPitch(0x8802000);
    chord->SetHidden(true);
    measure.MoveChunkToSavedIndex(*chord, 1);
    const TObjectId id = chord->CScoreObject::GetId();
    const std::vector<TObjectId> order = ChunkIds(measure);
    const auto before = SnapshotScore(fixture.Score());

    ASSERT_TRUE(chord->Delete(&fixture.Recorder()));
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_EQ(ChunkIds(measure), order);
    auto* back = dynamic_cast<CGuitarChordChunk*>(measure.FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->GetChord() == data);
    EXPECT_EQ(back->GetDisplayMode(), 3);
}

// Without a history each edit happens at once; given the same ids it leaves the bytes the recorded edit leaves.
TEST(MeasureSymbolOperationsTest, WithoutAHistoryInsertAndDeleteGiveTheRecordedBytes) {
    TScoreUndoFixture recorded;
    TScoreUndoFixture direct;
    COperationRecorder plain(&direct.document, nullptr, &direct.document.m_counter);
    for (auto [fixture, recorder] : {std::pair{&recorded, &recorded.Recorder()}, std::pair{&direct, &plain}}) {
        recorder->Begin(kEdit);
        CSimpleMeasureChunk* dynamic =
            InsertSimpleMeasureChunk(recorder, MeasureAt(*fixture, 0, 0), kDynamicKind, 9, 0x2000);
        ASSERT_NE(dynamic, nullptr);
        EXPECT_EQ(dynamic->GetSymbolNumber(), 9);
        ASSERT_NE(InsertSimpleMeasureChunk(recorder, MeasureAt(*fixture, 2, 3), kRehearsalKind, 12, 0x3000), nullptr);
        ASSERT_NE(InsertGuitarChord(recorder, MeasureAt(*fixture, 1, 1), 0x5000, recorder->NewObjectId()), nullptr);
        ASSERT_TRUE(dynamic->Delete(recorder));
        recorder->End();
    }
    EXPECT_EQ(SnapshotScore(recorded.Score()), SnapshotScore(direct.Score()));
}

// Each refused operation takes its transaction back: nothing changes and no step is kept.
TEST(MeasureSymbolOperationsTest, KindsAndTargetsOutsideTheOperationsAreRefused) {
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    CMeasure& measure = MeasureAt(fixture, 0, 0);
    recorder.Begin(kEdit);
    CGuitarChordChunk* chord = InsertGuitarChord(&recorder, measure, 0x1000, recorder.NewObjectId());
    CSimpleMeasureChunk* breath = InsertSimpleMeasureChunk(&recorder, measure, kBreathKind, 0, 0x2000);
    ASSERT_TRUE(recorder.End());
    ASSERT_NE(chord, nullptr);
    ASSERT_NE(breath, nullptr);
    const TObjectId breathId = breath->CScoreObject::GetId();
    const TObjectId chordId = chord->CScoreObject::GetId();
    const auto refused = [&](std::unique_ptr<CAtomOperation> operation) {
        const auto before = SnapshotScore(fixture.Score());
        const int steps = fixture.History().GetUndoCount();
        recorder.Begin(kEdit);
        const bool done = recorder.Do(std::move(operation));
        const bool ended = recorder.End();
        return !done && !ended && SnapshotScore(fixture.Score()) == before && fixture.History().GetUndoCount() == steps;
    };

    // A clef is no simple symbol; an id the measure holds is not taken twice.
    EXPECT_TRUE(
        refused(std::make_unique<COpSimpleMeasureChunkIns>(&measure, kClefKind, 1, recorder.NewObjectId(), 0x3000)));
    EXPECT_TRUE(refused(std::make_unique<COpSimpleMeasureChunkIns>(&measure, kBreathKind, 0, breathId, 0x3000)));
    EXPECT_TRUE(refused(std::make_unique<COpGuitarChordChunkIns>(&measure, chordId, 0x3000)));
    EXPECT_EQ(COpSimpleMeasureChunkIns::ApplyDirect(measure, {kClefKind, 1, 0x3000}, recorder.NewObjectId()), nullptr);
    EXPECT_EQ(COpGuitarChordChunkIns::ApplyDirect(measure, 0, 0x3000), nullptr);

    // Each deletion serves its own family only: the two symbols change places under each other's ids.
    auto symbolDelete = std::make_unique<COpSimpleMeasureChunkDel>(breath);
    auto chordDelete = std::make_unique<COpGuitarChordChunkDel>(chord);
    ASSERT_TRUE(breath->Delete(nullptr));
    ASSERT_TRUE(chord->Delete(nullptr));
    ASSERT_NE(COpGuitarChordChunkIns::ApplyDirect(measure, breathId, 0x2000), nullptr);
    ASSERT_NE(COpSimpleMeasureChunkIns::ApplyDirect(measure, {kBreathKind, 0, 0x1000}, chordId), nullptr);
    EXPECT_TRUE(refused(std::move(symbolDelete)));
    EXPECT_TRUE(refused(std::move(chordDelete)));
}

}  // namespace
}  // namespace corv::test
