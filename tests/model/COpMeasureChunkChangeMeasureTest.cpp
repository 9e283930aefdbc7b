// Moving a measure symbol into another measure keeps its id and position value; undo puts it back at its old
// place in the old measure's list, and a move into its own measure is refused, as is a move of a chunk the measure
// does not save.

#include "model/COpMeasureChunkChangeMeasure.h"

#include <gtest/gtest.h>

#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

TEST(COpMeasureChunkChangeMeasureTest, TheSymbolKeepsIdAndPositionAndUndoPutsItBack) {
    // Every symbol of the measure, among them two marks of one position whose order only the kept index restores.
    for (int index : {0, 1, 2, 3}) {
        SCOPED_TRACE(index);
        TScoreUndoFixture fixture;
        CSystemManager& manager = *fixture.part->GetSystemManager();
        CMeasure& from = *manager.GetSystem(0)->GetMeasure(1);
        CMeasure& to = *manager.GetSystem(2)->GetMeasure(0);
        CMeasureChunk* chunk = from.GetChunks()[static_cast<std::size_t>(index)];
        const TObjectId id = chunk->CScoreObject::GetId();
        const std::int32_t position = chunk->GetPosition();
        const auto before = SnapshotScore(fixture.Score());

        fixture.Recorder().Begin(44164);
        ASSERT_TRUE(chunk->ChangeMeasureWithUndo(&fixture.Recorder(), to));
        ASSERT_TRUE(fixture.Recorder().End());
        EXPECT_EQ(from.FindChunkById(id), nullptr);
        ASSERT_EQ(to.FindChunkById(id), chunk);
        EXPECT_EQ(chunk->GetPosition(), position);
        const auto after = SnapshotScore(fixture.Score());

        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(from.IndexOfChunk(*chunk), index);
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), after);
    }
}

TEST(COpMeasureChunkChangeMeasureTest, AMoveToAMeasureAndPositionIsOneStepEvenInItsOwnMeasure) {
    struct TCase {
        const char* name;
        int system;  // of the destination, on the mark's staff
        std::int32_t shift;
    };
    const TCase cases[] = {
        {"other measure, new position", 2, 0x100},
        {"other measure, same position", 2, 0},
        {"own measure, new position", 0, 0x100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        CSystemManager& manager = *fixture.part->GetSystemManager();
        CMeasure& from = *manager.GetSystem(0)->GetMeasure(1);
        CMeasure& to = *manager.GetSystem(c.system)->GetMeasure(1);
        CMeasureChunk* mark = from.FindFirstChunkOfKind(CTestMark::Kind());
        ASSERT_NE(mark, nullptr);
        const std::int32_t position = mark->GetPosition() + c.shift;
        const auto before = SnapshotScore(fixture.Score());
        const int steps = fixture.History().GetUndoCount();

        fixture.Recorder().Begin(44164);
        ASSERT_TRUE(mark->MoveToMeasureWithUndo(&fixture.Recorder(), to, position));
        ASSERT_TRUE(fixture.Recorder().End());
        EXPECT_EQ(fixture.History().GetUndoCount(), steps + 1);
        EXPECT_GE(to.IndexOfChunk(*mark), 0);
        EXPECT_EQ(mark->GetPosition(), position);
        const auto after = SnapshotScore(fixture.Score());

        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), after);
    }
}

TEST(COpMeasureChunkChangeMeasureTest, AMoveIntoItsOwnMeasureIsRefused) {
    TScoreUndoFixture fixture;
    CMeasure& measure = *fixture.part->GetSystemManager()->GetSystem(0)->GetMeasure(0);
    EXPECT_FALSE(measure.GetChunks().front()->ChangeMeasureWithUndo(&fixture.Recorder(), measure));
}

// A beam's piece is made again from its beam: moved into another bar it would be put back by the next rebuild (a
// change of the staves' geometry), and the move's undo would then find it gone and fail. The move is refused,
// recording nothing, and every step after it still undoes.
TEST(COpMeasureChunkChangeMeasureTest, APieceOfABeamIsNotMovedIntoAnotherMeasure) {
    TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    const auto start = SnapshotScore(fixture.Score());
    CMeasure& measure = *manager.GetSystem(1)->GetMeasure(0);
    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(manager.GetStaff(0)->MakeStandardStaff(&fixture.Recorder()));
    ASSERT_NE(measure.AddNoteAtFraction(&fixture.Recorder(), 60, 0.25, 0x40, 2), nullptr);
    ASSERT_NE(measure.AddNoteAtFraction(&fixture.Recorder(), 64, 0.375, 0x40, 2), nullptr);
    ASSERT_TRUE(manager.GetSystem(1)->AutoBeamWithUndo(&fixture.Recorder()));
    ASSERT_TRUE(fixture.Recorder().End());
    CMeasureChunk* piece = nullptr;
    for (CMeasureChunk* chunk : measure.GetChunks())
        piece = chunk->IsSpanPiece() ? chunk : piece;
    ASSERT_NE(piece, nullptr);
    const auto beamed = SnapshotScore(fixture.Score());
    const int steps = fixture.History().GetUndoCount();

    fixture.Recorder().Begin(44164);
    EXPECT_FALSE(piece->MoveToMeasureWithUndo(&fixture.Recorder(), *manager.GetSystem(2)->GetMeasure(0), 0x1000));
    fixture.Recorder().End();
    EXPECT_EQ(fixture.History().GetUndoCount(), steps);
    EXPECT_GE(measure.IndexOfChunk(*piece), 0);
    EXPECT_EQ(SnapshotScore(fixture.Score()), beamed);

    fixture.Recorder().Begin(44164);
    fixture.part->SetStaffGeometryAll(&fixture.Recorder(), 100, 2100, 2050);
    ASSERT_TRUE(fixture.Recorder().End());
    while (fixture.History().CanUndo())
        ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), start);
}

}  // namespace
}  // namespace corv::test
