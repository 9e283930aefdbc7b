// The ossia check of a staff and the removal of ossia staves that no ossia marking uses, as "Relink parts" and
// the end of recognition run them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/ScoreKinds.h"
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

// Without a piece of an ossia marking, every shown bar keeps only its clefs and is hidden.
TEST(OssiaStaffChecksTest, TheCheckHidesTheBarsOfAnUnusedOssiaStaff) {
    TScoreUndoFixture f;
    CStaff& ossia = AddOssia(f, 3);
    CheckEditUndoRedo(f, 44000, [&] { return !ossia.CheckOssiaWithUndo(&f.Recorder()); });
    for (int bar = 0; bar < ossia.GetMeasureCount(); ++bar) {
        SCOPED_TRACE(bar);
        const CMeasure& measure = *ossia.GetMeasure(bar);
        EXPECT_FALSE(measure.IsShown());
        EXPECT_TRUE(measure.HasChunkOfKind(kClefKind)) << "clefs stay";
        EXPECT_FALSE(measure.HasChunkOfKind(CTestMark::Kind()));
    }
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    EXPECT_TRUE(f.part->GetSystemManager()->GetStaff(0)->CheckOssiaWithUndo(&f.Recorder()));
    EXPECT_EQ(SnapshotScore(f.Score()), before) << "a normal staff passes unchanged";
}

// An unused ossia staff that cannot be deleted (here the part's only staff) is left as it is: hiding its bars and
// then failing to delete it would report a refusal after changing the score.
TEST(OssiaStaffChecksTest, AnUnusedOssiaStaffThatCannotGoIsLeftUntouched) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CStaff& ossia = AddOssia(f, 1);
    for (CStaff* staff : std::vector<CStaff*>(manager.GetStaves())) {
        if (staff != &ossia)
            manager.RemoveStaff(staff);
    }
    ASSERT_EQ(manager.GetStaffCount(), 1);
    ASSERT_FALSE(ossia.CanDeleteWithUndo());
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    const int edits = f.History().GetEditCount();
    f.Recorder().Begin(44000);
    EXPECT_TRUE(manager.DeleteUnusedOssiaStaves(&f.Recorder()));
    f.Recorder().End();
    EXPECT_EQ(f.History().GetEditCount(), edits) << "nothing recorded";
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    for (const CMeasure* measure : ossia.GetMeasures())
        EXPECT_TRUE(measure->IsShown());
}

}  // namespace
}  // namespace corv::test
