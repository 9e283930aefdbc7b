// The ossia check of a staff and the removal of ossia staves that no ossia marking uses, as "Relink parts" and
// the end of recognition run them.

#include <gtest/gtest.h>

#include <vector>

#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

CStaff& AddOssia(TScoreUndoFixture& f, int index) {
    CSystemManager& manager = *f.part->GetSystemManager();
    CStaff* ossia = manager.CreateStaff(f.document.Next(), CStaff::kOssiaBelow, index);
    manager.CreateMeasuresForStaff(index);
    for (CMeasure* measure : ossia->GetMeasures()) {
        measure->SetShown(true);
        InsertMeasureChunk(nullptr, *measure, kClefKind, f.document.Next(), 0);
        InsertMeasureChunk(nullptr, *measure, CTestMark::Kind(), f.document.Next(), 0x2000);
    }
    return *ossia;
}

TEST(OssiaStaffChecksTest, AnOssiaStaffWithoutOssiaPiecesGoesWithUndo) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    AddOssia(f, 1);
    ASSERT_EQ(manager.GetStaffCount(), 4);
    CheckEditUndoRedo(f, 44000, [&] { return manager.DeleteUnusedOssiaStaves(&f.Recorder()); });
    EXPECT_EQ(manager.GetStaffCount(), 3);
    for (const CStaff* staff : manager.GetStaves())
        EXPECT_FALSE(staff->IsOssia());
}

TEST(OssiaStaffChecksTest, TheCheckShowsOnlyTheBarsHoldingAPiece) {
    TScoreUndoFixture f;
    CStaff& ossia = AddOssia(f, 3);
    CMeasure& used = *ossia.GetMeasure(2);
    used.SetShown(false);
    InsertMeasureChunk(nullptr, used, kOssiaPieceKind, f.document.Next(), 0x1000);
    EXPECT_TRUE(ossia.CheckOssiaWithUndo(nullptr));
    for (int bar = 0; bar < ossia.GetMeasureCount(); ++bar) {
        SCOPED_TRACE(bar);
        const CMeasure& measure = *ossia.GetMeasure(bar);
        EXPECT_EQ(measure.IsShown(), bar == 2);
        EXPECT_TRUE(measure.HasChunkOfKind(kClefKind)) << "clefs stay";
        EXPECT_EQ(measure.HasChunkOfKind(CTestMark::Kind()), bar == 2) << "a hidden bar keeps nothing else";
    }
    EXPECT_TRUE(f.part->GetSystemManager()->GetStaff(0)->CheckOssiaWithUndo(nullptr)) << "a normal staff passes";
}

}  // namespace
}  // namespace corv::test
