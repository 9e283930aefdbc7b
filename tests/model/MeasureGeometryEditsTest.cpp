// Geometry edits of measures and staves, and the score passes built on them: copying a bar's geometry (scaled
// between normal and ossia staves), unifying the staff geometry, and tidying ossia staves, each undone to the
// saved bytes of before.

#include <gtest/gtest.h>

#include <array>

#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"

namespace corv::test {
namespace {

using TGeometry = std::array<std::int32_t, 6>;  // parameters 0..5

// Reads parameters 0 to 5 into one value, so a test can compare a bar's whole geometry in a single
// EXPECT_EQ. The bound 6 has to match the size of TGeometry.
TGeometry GeometryOf(const CMeasure& measure) {
    TGeometry out{};
    for (int i = 0; i < 6; ++i)
        out[static_cast<std::size_t>(i)] = measure.GetParam(i);
    return out;
}

// Writes the six parameters straight into the measure without a recorder, so it serves as set-up
// before the checked edit and not as an edit to undo.
void SetGeometry(CMeasure& measure, const TGeometry& geometry) {
    for (int i = 0; i < 6; ++i)
        measure.SetParam(i, geometry[static_cast<std::size_t>(i)]);
}

// The fixture with an ossia staff at index 3 (below the three normal ones), its measures shown and empty.
CStaff& AddOssia(TScoreUndoFixture& f) {
    CSystemManager& manager = *f.part->GetSystemManager();
    // The staff has to exist at index 3 before CreateMeasuresForStaff(3) can fill it. Its bars are
    // then set shown, so that the tidying test can tell a bar it hid from one that was hidden from
    // the start.
    CStaff* ossia = manager.CreateStaff(f.document.Next(), CStaff::kOssiaBelow, 3);
    manager.CreateMeasuresForStaff(3);
    for (CMeasure* measure : ossia->GetMeasures())
        measure->SetShown(true);
    return *ossia;
}

TEST(MeasureGeometryEditsTest, CopyingGeometryScalesBetweenNormalAndOssiaStaves) {
    const TGeometry source{2000, 1000, 600, 0x87FF900, 4, 0x8004};
    // Each value differs from the source's at the same index, so a parameter that was wrongly
    // copied or wrongly kept shows in the comparison.
    const TGeometry target{1, 2, 3, 4, 5, 6};
    const struct {
        const char* name;
        int from, to;  // staff indexes; 3 is the ossia staff
        bool geometryOnly;
        // Parameters 0 and 1 scale by 1/4 from normal to ossia and by 4 back, parameter 2 by 3/4
        // and 4/3: 2000 becomes 500 or 8000, and 600 becomes 450 or 800. Parameters 3 to 5 are
        // never scaled.
        TGeometry after;
    } cases[] = {
        {"normal to normal", 0, 1, false, source},
        {"geometry only keeps lines and bottom step", 0, 1, true, {2000, 1000, 600, 0x87FF900, 5, 6}},
        {"normal to ossia: a quarter of the spaces, three quarters of the staff space",
         0,
         3,
         false,
         {500, 250, 450, 0x87FF900, 4, 0x8004}},
        {"ossia to normal: the inverse, in integers", 3, 0, false, {8000, 4000, 800, 0x87FF900, 4, 0x8004}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        // Added in every case, even between normal staves, so that staff index 3 is valid
        // whichever row runs.
        AddOssia(f);
        CSystem& system = *f.part->GetSystemManager()->GetSystem(1);
        SetGeometry(*system.GetMeasure(c.from), source);
        SetGeometry(*system.GetMeasure(c.to), target);
        CheckEditUndoRedo(f, 44000, [&] {
            return system.GetMeasure(c.from)->CopyGeometryTo(*system.GetMeasure(c.to), &f.Recorder(), false,
                                                             c.geometryOnly);
        });
        // Read after the undo and redo check, so the edit has to be in force again when the check
        // returns.
        EXPECT_EQ(GeometryOf(*system.GetMeasure(c.to)), c.after);
    }
}

TEST(MeasureGeometryEditsTest, CopyingWithFlagsTakesTheShownAndRepeatLastFlags) {
    TScoreUndoFixture f;
    CSystem& system = *f.part->GetSystemManager()->GetSystem(2);
    CMeasure& source = *system.GetMeasure(0);
    CMeasure& target = *system.GetMeasure(1);
    // Both flags start out different on source and target, so each one has to be copied for the
    // expectations below to hold.
    source.SetRepeatLast(true);
    target.SetShown(false);
    CheckEditUndoRedo(f, 44000, [&] { return source.CopyGeometryTo(target, &f.Recorder(), true, false); });
    EXPECT_TRUE(target.IsShown());
    EXPECT_TRUE(target.IsRepeatLast());
    // Without flags, or geometry only, they stay as they are.
    target.SetShown(false);
    // The source still has both flags set, so a copy of either would show. The first call below
    // passes no flags; the second asks for them together with geometry only, which takes
    // precedence.
    target.SetRepeatLast(false);
    EXPECT_TRUE(source.CopyGeometryTo(target, nullptr, false, false));
    EXPECT_TRUE(source.CopyGeometryTo(target, nullptr, true, true));
    EXPECT_FALSE(target.IsShown());
    EXPECT_FALSE(target.IsRepeatLast());
}

TEST(MeasureGeometryEditsTest, UnifyingTakesEachNormalStaffsFirstBarButLeavesOssiaStaves) {
    TScoreUndoFixture f;
    CStaff& ossia = AddOssia(f);
    CSystemManager& manager = *f.part->GetSystemManager();
    // The first bar's 500 has to spread along the staff, while the 3000 in the third bar has to
    // give way to the first bar's default space. The ossia staff gets an odd bar as well, which
    // has to survive.
    manager.GetStaff(1)->GetMeasure(0)->SetParam(2, 500);
    manager.GetStaff(1)->GetMeasure(2)->SetParam(0, 3000);
    ossia.GetMeasure(2)->SetParam(2, 300);
    const TGeometry ossiaBefore = GeometryOf(*ossia.GetMeasure(1));
    CheckEditUndoRedo(f, 44000, [&] { return f.Score().UnifyStaffGeometry(&f.Recorder()); });
    for (CMeasure* measure : manager.GetStaff(1)->GetMeasures()) {
        EXPECT_EQ(measure->GetParam(0), CMeasure::kDefaultSpace);
        EXPECT_EQ(measure->GetParam(2), 500);
    }
    EXPECT_EQ(ossia.GetMeasure(2)->GetParam(2), 300);
    EXPECT_EQ(GeometryOf(*ossia.GetMeasure(1)), ossiaBefore);
    // A second run finds nothing to change and reports that by returning false.
    EXPECT_FALSE(f.Score().UnifyStaffGeometry(&f.Recorder())) << "already one geometry per staff";
}

TEST(MeasureGeometryEditsTest, TidyingHidesEmptyOssiaBarsAndDropsAnOssiaStaffLeftWithNone) {
    const struct {
        const char* name;
        bool keepOneBar;
        int stavesAfter;
    } cases[] = {
        {"one bar keeps a symbol", true, 4},
        {"every bar empty", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CStaff& ossia = AddOssia(f);
        if (c.keepOneBar) {
            // The symbol sits in bar 1, so that bar alone stays shown and the ossia staff is kept,
            // giving 3 + 1 = 4 staves.
            auto* mark = new CTestMark(f.document.Next());
            mark->AttachToMeasure(*ossia.GetMeasure(1));
        }
        CheckEditUndoRedo(f, 44000, [&] { return f.Score().TidyOssiaStaves(&f.Recorder()); });
        CSystemManager& manager = *f.part->GetSystemManager();
        // Stops the test on a wrong count, because GetStaff(3) is dereferenced next. The staff is
        // fetched anew from the manager, since tidying may have removed the one that `ossia`
        // refers to.
        ASSERT_EQ(manager.GetStaffCount(), c.stavesAfter);
        if (c.keepOneBar) {
            for (int system = 0; system < TScoreUndoFixture::kSystems; ++system)
                EXPECT_EQ(manager.GetStaff(3)->GetMeasure(system)->IsShown(), system == 1);
        }
    }
    TScoreUndoFixture plain;
    EXPECT_FALSE(plain.Score().TidyOssiaStaves(&plain.Recorder())) << "no ossia staff";
}

TEST(MeasureGeometryEditsTest, ShowingAllMeasuresOfAStaff) {
    TScoreUndoFixture f;
    CStaff& staff = *f.part->GetSystemManager()->GetStaff(2);
    staff.GetMeasure(1)->SetShown(false);
    staff.GetMeasure(3)->SetShown(false);
    CheckEditUndoRedo(f, 44000, [&] { return staff.ShowAllMeasures(&f.Recorder()); });
    for (const CMeasure* measure : staff.GetMeasures())
        EXPECT_TRUE(measure->IsShown());
    // With every bar already shown there is nothing to do, and the call returns false.
    EXPECT_FALSE(staff.ShowAllMeasures(&f.Recorder()));
}

TEST(MeasureGeometryEditsTest, ClearingAMultiMeasureRest) {
    TScoreUndoFixture f;
    CSystem& system = *f.part->GetSystemManager()->GetSystem(1);
    system.SetMultiRestCount(4);
    // The count belongs to the system, so clearing it through the measure of any one staff, here
    // the third, resets it for the whole bar.
    CheckEditUndoRedo(f, 44000, [&] { return system.GetMeasure(2)->ClearMultiRestWithUndo(&f.Recorder()); });
    EXPECT_EQ(system.GetMultiRestCount(), 0);
    // Clearing a plain bar returns true, unlike the passes above that return false when nothing
    // changes. The edit count therefore has to show that no empty step entered the history.
    const int edits = f.History().GetEditCount();
    EXPECT_TRUE(system.GetMeasure(0)->ClearMultiRestWithUndo(&f.Recorder())) << "a plain bar stays plain";
    EXPECT_EQ(f.History().GetEditCount(), edits);
}

}  // namespace
}  // namespace corv::test
