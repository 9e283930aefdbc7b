// The Staff Spacing dialog on a laid-out score without windows: values applied while typed inside one open
// transaction, OK as one undo step, Cancel giving the line back, and the copies to the following systems and to
// all of them.

#include <gtest/gtest.h>

#include "base/CMultiOperation.h"
#include "base/COperationHistory.h"
#include "editor/CENFSpacingDlg.h"
#include "editor/EditorScore.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

// Six pixels a character, rows 16 high: columns 3 and 4 of the list start at 141 and 215 pixels.
const CDialogUnits kUnits(6, 16);
// Both are x positions for OnListClick. 150 lies between 141 and 215, so it hits column 3, the
// space above a staff; 250 lies past 215 and hits column 4, the space below. With rows 16 high, y
// 4 is the first staff and y 20 the second.
constexpr int kAboveX = 150;
constexpr int kBelowX = 250;

// Puts the display unit into the preferences before a test builds its dialog on them. Unit 0 shows
// tenths of an inch and unit 1 millimetres, so a stored 2743 reads 3.0 or 7.6.
struct TSpacingFixture {
    explicit TSpacingFixture(int units = 0) : s(1, 2, 60) {
        app.NewPreferenceSet(false);
        app.AddInt(CENFSpacingDlg::kPrefDisplayUnits, false, units);
        part = s.Editor().ResyncAndGetCurrent();
    }
    // Comparing the saved records catches a stray change anywhere in what the part saves, not just
    // in the values a test sets.
    std::vector<std::uint8_t> Bytes() { return SavePartRecords(*part); }
    COperationHistory& History() { return s.Document().m_history; }
    CSystemManager& Manager() { return *part->GetSystemManager(); }

    CEditorScore s;
    IPropertiesOwner app;
    CPart* part = nullptr;
};

std::int32_t Param(const CMeasure& measure, int index) {
    return measure.GetParam(index);
}

TEST(CENFSpacingDlgTest, TypedSystemSpacingChangesTheScoreAtOnceAndCancelGivesTheLineBack) {
    TSpacingFixture f;
    const auto before = f.Bytes();
    const int undoBefore = f.History().GetUndoCount();
    CENFSpacingDlg dialog(&f.s.Editor(), &f.app, nullptr, kUnits);
    dialog.OnInitDialog();
    // Filling the controls on opening must not pass for typing, or the score would change before
    // the user does anything.
    EXPECT_EQ(f.Bytes(), before);

    dialog.SetEditText(CENFSpacingDlg::kEditSystemSpacing, "9");
    CSystem* first = f.s.Editor().GetCurrentLine()->GetFirstSystem();
    // An inch is 9144 units and the fraction is dropped: 9 tenths give 8229.6, stored as 8229, and
    // 9.5 tenths give 8686.8, stored as 8686.
    EXPECT_EQ(first->GetSpacingParam(0), 8229);  // 9 tenths of an inch
    EXPECT_NE(f.Bytes(), before);
    dialog.SetEditText(CENFSpacingDlg::kEditSystemSpacing, "9.5");
    EXPECT_EQ(f.s.Editor().GetCurrentLine()->GetFirstSystem()->GetSpacingParam(0), 8686);

    // Two values were applied by now. Cancel has to take both back, add no undo step and leave the
    // recorder closed.
    dialog.OnCancel();
    EXPECT_EQ(dialog.GetResult(), CDIZPrevNextDialog::kIdCancel);
    EXPECT_EQ(f.Bytes(), before);
    EXPECT_EQ(f.History().GetUndoCount(), undoBefore);
    EXPECT_FALSE(f.s.Document().m_recorder.IsRecording());
}

TEST(CENFSpacingDlgTest, TwoStavesChangedThenOkAreOneStep) {
    TSpacingFixture f;
    const auto before = f.Bytes();
    const int undoBefore = f.History().GetUndoCount();
    CENFSpacingDlg dialog(&f.s.Editor(), &f.app, nullptr, kUnits);
    dialog.OnInitDialog();

    dialog.OnListClick(CPoint{kAboveX, 4});
    ASSERT_TRUE(dialog.IsEditShown(CENFSpacingDlg::kEditAbove));
    dialog.SetEditText(CENFSpacingDlg::kEditAbove, "5.0");
    // A click while the editor is open only closes it; OK with it open does the same and stays.
    dialog.OnListClick(CPoint{kBelowX, 20});
    EXPECT_FALSE(dialog.IsEditShown(CENFSpacingDlg::kEditAbove));
    dialog.OnListClick(CPoint{kBelowX, 20});
    ASSERT_TRUE(dialog.IsEditShown(CENFSpacingDlg::kEditBelow));
    dialog.SetEditText(CENFSpacingDlg::kEditBelow, "6.0");
    // The first OK finds the edit for the space below still open, so it closes that and the dialog
    // stays. The second one ends the dialog and commits.
    dialog.OnOK();
    EXPECT_FALSE(dialog.HasEnded());
    dialog.OnOK();
    EXPECT_EQ(dialog.GetResult(), CDIZPrevNextDialog::kIdOk);

    const CSystemLayout* line = f.s.Editor().GetCurrentLine();
    // The row picks the staff and the column the measure parameter: 0 is above, 1 below. 5.0
    // tenths are exactly 4572, and 6.0 tenths are 5486.4, stored as 5486.
    EXPECT_EQ(Param(*line->GetStaff(0)->GetMeasures().front(), 0), 4572);
    EXPECT_EQ(Param(*line->GetStaff(1)->GetMeasures().front(), 1), 5486);
    ASSERT_EQ(f.History().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(f.History().GetCurrent()->GetUndoNameId(), kUndoChangeSpacing);
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.Bytes(), before);
}

TEST(CENFSpacingDlgTest, NextSystemsCopiesTheValuesOnButTheTopOffsetOnlyToThisLine) {
    TSpacingFixture f;
    CScoreEditor& editor = f.s.Editor();
    ASSERT_TRUE(editor.HasNextSystem());
    CENFSpacingDlg dialog(&editor, &f.app, nullptr, kUnits);
    dialog.OnInitDialog();
    // Leaves the first line so that some systems lie before the current one. Without them the
    // branch for untouched systems below would never run.
    dialog.OnNextSystem();
    CSystemLayout* line = editor.GetCurrentLine();
    const int firstOfLine = f.Manager().IndexOfSystem(line->GetFirstSystem());
    ASSERT_GT(firstOfLine, 0);
    // System 0 stands in for the systems the top offset must not reach, which relies on them
    // starting with equal offsets.
    const std::int32_t topBefore = f.Manager().GetSystem(0)->GetSpacingParam(4);

    dialog.OnListClick(CPoint{kAboveX, 4});
    dialog.SetEditText(CENFSpacingDlg::kEditAbove, "5.0");
    // Closes the cell's edit only, so the dialog is still there for the two values typed next.
    dialog.OnOK();
    dialog.SetEditText(CENFSpacingDlg::kEditSystemSpacing, "8.0");
    dialog.SetEditText(CENFSpacingDlg::kEditTopOffset, "12");
    dialog.SetCopyTarget(CENFSpacingDlg::kCopyNextSystems);
    dialog.OnCopy();
    dialog.OnOK();

    const CStaff* top = f.Manager().GetNonOssiaStaff(0);
    for (int i = 0; i < f.Manager().GetSystemCount(); ++i) {
        SCOPED_TRACE(i);
        const CSystem* system = f.Manager().GetSystem(i);
        const CMeasure* measure = top->GetMeasures()[static_cast<std::size_t>(i)];
        // The copy runs forward only: systems before the line must have neither the 8.0 tenths
        // (7315) nor the 5.0 tenths (4572).
        if (i < firstOfLine) {
            EXPECT_NE(system->GetSpacingParam(0), 7315);
            EXPECT_NE(Param(*measure, 0), 4572);
            EXPECT_EQ(system->GetSpacingParam(4), topBefore);
        } else {
            EXPECT_EQ(system->GetSpacingParam(0), 7315);
            EXPECT_EQ(Param(*measure, 0), 4572);
            // 12 tenths give 10972.8, stored as 10972, and only in the line's first system. The
            // line's other systems keep the old offset just as the later lines do.
            EXPECT_EQ(system->GetSpacingParam(4), i == firstOfLine ? 10972 : topBefore);
        }
    }
}

TEST(CENFSpacingDlgTest, AllSystemsTakeTheLinesSpacingAndEveryMeasureItsStaffsValues) {
    TSpacingFixture f;
    CENFSpacingDlg dialog(&f.s.Editor(), &f.app, nullptr, kUnits);
    dialog.OnInitDialog();
    dialog.OnNextSystem();
    dialog.OnListClick(CPoint{kBelowX, 20});
    dialog.SetEditText(CENFSpacingDlg::kEditBelow, "4.0");
    dialog.OnOK();
    dialog.SetEditText(CENFSpacingDlg::kEditSystemSpacing, "7.0");
    // Counted after typing but before the copy and OK. The one step expected later therefore holds
    // the typed values and the copy together.
    const int undoBefore = f.History().GetUndoCount();
    dialog.SetCopyTarget(CENFSpacingDlg::kCopyAllSystems);
    dialog.OnCopy();
    dialog.OnOK();
    EXPECT_EQ(f.History().GetUndoCount(), undoBefore + 1);
    const CStaff* second = f.Manager().GetNonOssiaStaff(1);
    const CStaff* first = f.Manager().GetNonOssiaStaff(0);
    // This staff's space above was not edited. Its first bar gives the value its other bars must
    // show, so a copy that mixed up the staves would be noticed.
    const std::int32_t firstAbove = Param(*first->GetMeasures().front(), 0);
    for (int i = 0; i < f.Manager().GetSystemCount(); ++i) {
        SCOPED_TRACE(i);
        // The values were typed on the second line, yet the loop starts at system 0, since this
        // copy also runs backwards. 7.0 tenths become 6400 and 4.0 tenths 3657.
        EXPECT_EQ(f.Manager().GetSystem(i)->GetSpacingParam(0), 6400);
        EXPECT_EQ(Param(*second->GetMeasures()[static_cast<std::size_t>(i)], 1), 3657);
        EXPECT_EQ(Param(*first->GetMeasures()[static_cast<std::size_t>(i)], 0), firstAbove);
    }
}

TEST(CENFSpacingDlgTest, DisplayUnitsAndSpinSteps) {
    struct TCase {
        int units;
        const char* shown;
    };
    for (const TCase& c : {TCase{1, "\t7.6\t"}, TCase{0, "\t3.0\t"}}) {
        SCOPED_TRACE(c.units);
        TSpacingFixture f(c.units);
        for (CMeasure* measure : f.Manager().GetNonOssiaStaff(0)->GetMeasures())
            measure->SetParam(0, 2743);
        CENFSpacingDlg dialog(&f.s.Editor(), &f.app, nullptr, kUnits);
        dialog.OnInitDialog();
        // The tabs on both sides make the match cover a whole cell, so a cell reading 17.6 would
        // not pass for 7.6.
        EXPECT_NE(dialog.GetList().GetText(0).find(c.shown), std::string::npos) << dialog.GetList().GetText(0);
        // A millimetre is 360 units, so 7.6 gives 2736 and not the stored 2743: one decimal loses
        // 7 units on the way back. In tenths of an inch, 3.0 returns to 2743.
        EXPECT_EQ(dialog.FromDisplay(c.units == 1 ? 7.6 : 3.0), c.units == 1 ? 2736 : 2743);
        dialog.OnCancel();
    }

    TSpacingFixture f;
    CENFSpacingDlg dialog(&f.s.Editor(), &f.app, nullptr, kUnits);
    dialog.OnInitDialog();
    const int top = dialog.GetSpinPos(CENFSpacingDlg::kSpinTopOffset);
    dialog.OnSpinDelta(CENFSpacingDlg::kSpinTopOffset, 3);
    EXPECT_EQ(dialog.GetEditText(CENFSpacingDlg::kEditTopOffset), std::to_string(top + 3));
    // A step far past the range stops at the upper limit of 3200 and is not refused.
    dialog.OnSpinDelta(CENFSpacingDlg::kSpinTopOffset, 100000);
    EXPECT_EQ(dialog.GetEditText(CENFSpacingDlg::kEditTopOffset), "3200");
    dialog.OnListClick(CPoint{kAboveX + 150, 4});  // column 5, the staff space
    ASSERT_TRUE(dialog.IsEditShown(CENFSpacingDlg::kEditStaffSpace));
    const int space = dialog.GetSpinPos(CENFSpacingDlg::kSpinStaffSpace);
    dialog.OnSpinDelta(CENFSpacingDlg::kSpinStaffSpace, 1);
    char expected[32];
    // This spin counts hundredths while the edit shows two decimals: from position 175, one step
    // up would show 1.76.
    std::snprintf(expected, sizeof expected, "%.2f", (space + 1) / 100.0);
    EXPECT_EQ(dialog.GetEditText(CENFSpacingDlg::kEditStaffSpace), expected);
    // Text that is not a number keeps the value from before.
    dialog.SetEditText(CENFSpacingDlg::kEditStaffSpace, "abc");
    EXPECT_EQ(dialog.GetSpinPos(CENFSpacingDlg::kSpinStaffSpace), space + 1);
    dialog.OnCancel();
}

}  // namespace
}  // namespace corv::test
