// Inserting, deleting and clearing staves with undo: a new staff gets a hidden measure in every system and the
// geometry of the staff below it; a deleted or cleared staff takes its ossia staves along, and undo gives back the
// saved bytes of before (names, voices and key signatures included), redo those of after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doctables/CMidiInstrument.h"
#include "model/CPasteAssociations.h"
#include "model/EditUndoCheck.h"
#include "model/MeasureContent.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

// The outer transaction the editor opens; the staff edits name their own groups inside it.
constexpr std::int32_t kStaffEdit = 44113;

// Adds an ossia staff of the kind at the index, with measures, directly.
CStaff* AddOssia(TScoreUndoFixture& f, int index, std::int32_t kind) {
    CSystemManager& manager = *f.part->GetSystemManager();
    CStaff* staff = manager.CreateStaff(f.document.Next(), kind, index);
    manager.CreateMeasuresForStaff(manager.IndexOfStaff(staff));
    return staff;
}

TEST(StaffStructureEditsTest, AnInsertedStaffHasAHiddenMeasureInEverySystem) {
    const struct {
        const char* name;
        int index, expectedIndex;
        bool withStaffBelow;
        bool byTheSystemManager;  // the grid's own insert, inside the caller's group, as a score build uses it
    } cases[] = {
        {"at the top", 0, 0, false, false},
        {"between staves, geometry of the staff below", 1, 1, true, false},
        {"past the end appends", 99, 3, false, false},
        {"by the system manager, past the end", 2147483647, 3, false, true},
        {"by the system manager, a negative index appends", -1, 3, false, true},
        {"by the system manager, between staves", 1, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystemManager& manager = *f.part->GetSystemManager();
        CStaff* below = manager.GetStaff(1);
        for (CMeasure* measure : below->GetMeasures())
            measure->SetParam(2, 700);
        CStaff* staff = nullptr;
        CheckEditUndoRedo(f, kStaffEdit, [&] {
            const CStaff* model = c.withStaffBelow ? below : nullptr;
            staff = c.byTheSystemManager ? manager.InsertStaffWithUndo(&f.Recorder(), CStaff::kNormal, c.index, model)
                                         : f.part->InsertStaffWithUndo(&f.Recorder(), c.index, CStaff::kNormal,
                                                                       c.withStaffBelow ? below : nullptr);
            return staff != nullptr;
        });
        staff = manager.GetStaff(c.expectedIndex);
        ASSERT_EQ(manager.GetStaffCount(), 4);
        ASSERT_EQ(staff->GetMeasureCount(), TScoreUndoFixture::kSystems);
        for (const CMeasure* measure : staff->GetMeasures()) {
            ASSERT_NE(measure, nullptr);
            EXPECT_FALSE(measure->IsShown());
            EXPECT_EQ(measure->GetParam(2), c.withStaffBelow ? 700 : CMeasure::kDefaultStaffSpace);
        }
    }
}

TEST(StaffStructureEditsTest, ADeletedStaffTakesItsOssiaStavesAlong) {
    TScoreUndoFixture f(true);
    CSystemManager& manager = *f.part->GetSystemManager();
    // Staves: 0, ossia above, 1 (three sharps from system 2), ossia below, 2.
    AddOssia(f, 1, CStaff::kOssiaAbove);
    AddOssia(f, 3, CStaff::kOssiaBelow);
    CStaff* staff = manager.GetStaff(2);
    staff->SetName("Viola");
    staff->SetGrouping(CStaff::kGroupMember);
    staff->GetVoice(1)->SetVolume(40);
    const TObjectId lastId = manager.GetStaff(4)->GetId();

    CheckEditUndoRedo(f, kStaffEdit, [&] { return staff->DeleteWithUndo(&f.Recorder()); });
    ASSERT_EQ(manager.GetStaffCount(), 2);
    EXPECT_EQ(manager.GetStaff(1)->GetId(), lastId);
    ASSERT_TRUE(f.History().Undo());
    ASSERT_EQ(manager.GetStaffCount(), 5);
    EXPECT_EQ(manager.GetStaff(2)->GetOwnName(), "Viola");
    EXPECT_EQ(manager.GetStaff(2)->GetVoice(1)->GetVolume(), 40);
    EXPECT_TRUE(manager.GetStaff(2)->GetMeasure(2)->OwnsKeySignature());
}

TEST(StaffStructureEditsTest, AClearedStaffEmptiesItsOssiaStavesAndStays) {
    TScoreUndoFixture f(true);
    CSystemManager& manager = *f.part->GetSystemManager();
    // Staves: 0, ossia above, 1, ossia below, 2; the ossia staves get a shown measure with content.
    CStaff* above = AddOssia(f, 1, CStaff::kOssiaAbove);
    CStaff* below = AddOssia(f, 3, CStaff::kOssiaBelow);
    for (CStaff* ossia : {above, below}) {
        CMeasure* measure = ossia->GetMeasure(1);
        measure->SetShown(true);
        (new CTestMark(f.document.Next()))->AttachToMeasure(*measure);
    }
    CStaff* staff = manager.GetStaff(2);
    CheckEditUndoRedo(f, kStaffEdit, [&] { return staff->ClearWithUndo(&f.Recorder()); });
    ASSERT_EQ(manager.GetStaffCount(), 5);
    for (CStaff* cleared : {above, staff, below}) {
        for (const CMeasure* measure : cleared->GetMeasures()) {
            EXPECT_TRUE(measure->GetChunks().empty());
            EXPECT_FALSE(measure->IsShown());
        }
    }
    // The staves beside the run keep their content.
    EXPECT_FALSE(manager.GetStaff(0)->GetMeasure(0)->GetChunks().empty());
    EXPECT_FALSE(manager.GetStaff(4)->GetMeasure(0)->GetChunks().empty());
}

TEST(StaffStructureEditsTest, AnOssiaStaffGoesAloneAndTheLastStaffStays) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CStaff* ossia = AddOssia(f, 2, CStaff::kOssiaBelow);
    CheckEditUndoRedo(f, kStaffEdit, [&] { return ossia->DeleteWithUndo(&f.Recorder()); });
    EXPECT_EQ(manager.GetStaffCount(), 3);

    TScoreUndoFixture single;
    CSystemManager& one = *single.part->GetSystemManager();
    while (one.GetStaffCount() > 1)
        ASSERT_TRUE(one.GetStaff(one.GetStaffCount() - 1)->DeleteWithUndo(&single.Recorder()));
    const std::vector<std::uint8_t> before = SnapshotScore(single.Score());
    EXPECT_FALSE(one.GetStaff(0)->DeleteWithUndo(&single.Recorder()));
    EXPECT_EQ(SnapshotScore(single.Score()), before);
    EXPECT_TRUE(CheckScoreGrid(*single.part).empty());
}

TEST(StaffStructureEditsTest, WithoutHistoryStavesAreInsertedAndDeletedDirectly) {
    TScoreUndoFixture f(true);
    CSystemManager& manager = *f.part->GetSystemManager();
    COperationRecorder loader(nullptr, nullptr, &f.document.m_counter);
    CStaff* staff = f.part->InsertStaffWithUndo(&loader, 1, CStaff::kOssiaAbove, nullptr);
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->GetMeasureCount(), TScoreUndoFixture::kSystems);
    EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
    ASSERT_TRUE(manager.GetStaff(2)->DeleteWithUndo(&loader));
    EXPECT_EQ(manager.GetStaffCount(), 2);
    EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
    EXPECT_EQ(f.History().GetEditCount(), 0);
}

// A staff pasted into another from a later system on fills the target's measures with the source's content,
// inserting the systems the part lacks, and takes the source's grouping and names; undo gives back the bytes
// of before, redo those of after.
TEST(StaffStructureEditsTest, APastedStaffFillsTheTargetAndMakesTheMissingSystems) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CStaff& source = *manager.GetStaff(0);
    CStaff& target = *manager.GetStaff(2);
    source.SetName("Cantus");
    source.SetGrouping(0x300);
    const std::vector<CMeasure*> sourceMeasures = source.GetMeasures();
    std::vector<std::vector<std::string>> expected;
    for (const CMeasure* measure : sourceMeasures)
        expected.push_back(DescribeContent(*measure));
    constexpr int kFrom = 2;
    for (int system = kFrom; system < manager.GetSystemCount(); ++system)
        target.GetMeasure(system)->ClearAllChunks(nullptr, false);

    CheckEditUndoRedo(f, kStaffEdit, [&] {
        CPasteAssociations associations;
        const bool pasted = source.PasteInto(target, &f.Recorder(), associations, kFrom, 0, false);
        EXPECT_EQ(associations.FindStaff(source.GetId()), &target);
        return pasted;
    });
    ASSERT_EQ(manager.GetSystemCount(), kFrom + static_cast<int>(sourceMeasures.size()));
    for (std::size_t i = 0; i < sourceMeasures.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DescribeContent(*target.GetMeasure(kFrom + static_cast<int>(i))), expected[i]);
    }
    EXPECT_EQ(target.GetName(), "Cantus");
    EXPECT_EQ(target.GetGrouping(), 0x300U);

    // Past the end of the part there is no system to start from.
    CPasteAssociations associations;
    f.Recorder().Begin(kStaffEdit);
    EXPECT_FALSE(source.PasteInto(target, &f.Recorder(), associations, manager.GetSystemCount() + 1, 0, false));
    f.Recorder().End();
}

}  // namespace
}  // namespace corv::test
