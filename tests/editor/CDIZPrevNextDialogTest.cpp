// The navigation dialog base over a laid-out score: the buttons follow the editor's place, the pending-changes
// rule with its preference and box, and the cell locator's columns and rectangles.

#include <gtest/gtest.h>

#include "app/shell/CCheckedMessageBox.h"
#include "editor/CDIZPrevNextDialog.h"
#include "editor/EditorScore.h"
#include "properties/IPropertiesOwner.h"

namespace corv::test {
namespace {

// Presses one button of every box it is shown, with the check box as given, and keeps the box's texts.
class CScriptedBoxes : public ICheckedMessageBoxView {
public:
    // The tick is reported with whichever button is pressed, Cancel included, so a row can check
    // that a cancelled box leaves the preference alone.
    int Exec(const CCheckedMessageBox& box, int& check) override {
        ++shown;
        text = box.Text();
        // Each call replaces the captions, so after several boxes the last one's remain.
        captions = {box.ButtonCaption(0), box.ButtonCaption(1), box.ButtonCaption(2)};
        check = tick ? 1 : 0;
        return press;
    }
    int press = 0;
    bool tick = false;
    int shown = 0;
    std::string text;
    std::vector<std::string> captions;
};

// A concrete dialog over the base's leave logic: the answer of AskApplyChanges becomes the answer
// of PrepareToLeave, and the two counters show how often the base called ApplyChanges and Reload.
class CCountingDialog : public CDIZPrevNextDialog {
public:
    using CDIZPrevNextDialog::CDIZPrevNextDialog;
    bool PrepareToLeave() override { return AskApplyChanges(); }
    void ApplyChanges() override {
        ++applied;
        // The applying side clears the flag itself; the rows that apply and expect no pending
        // changes afterwards rest on this.
        SetChangesPending(false);
    }
    void Reload() override { ++reloads; }
    int applied = 0;
    int reloads = 0;
};

// The preference is registered before a case sets or reads it; 0 is the value at which the box is
// shown.
struct TApp {
    TApp() {
        app.NewPreferenceSet(false);
        app.AddInt(CDIZPrevNextDialog::kPrefPendingChanges, false, 0);
    }
    IPropertiesOwner app;
};

// Each row takes one step to the next part with changes pending, on a score, preference set and
// dialog of its own. For "Apply with the box ticked stores 1", preference 0 shows the box, button
// 0 applies once, the editor goes from part 0 to 1 and the tick stores 1.
TEST(CDIZPrevNextDialogTest, ThePendingChangesRuleAndItsPreference) {
    struct TCase {
        const char* name;
        // 0 asks, 1 applies without asking, 2 discards without asking. A ticked box stores the
        // pressed button plus one, except for Cancel.
        int preference;
        int press;  // button of the box: 0 Apply, 1 Discard, 2 Cancel
        bool tick;
        bool moves;
        int applied;
        // The two ways of discarding differ here: preference 2 leaves the flag set, while the
        // box's Discard button clears it without a call of ApplyChanges.
        bool stillPending;
        bool asked;
        int preferenceAfter;
    };
    const TCase cases[] = {
        {"discard by preference: neither asks nor applies", 2, 0, false, true, 0, true, false, 2},
        {"apply by preference", 1, 0, false, true, 1, false, false, 1},
        {"Apply with the box ticked stores 1", 0, 0, true, true, 1, false, true, 1},
        {"Discard with the box ticked stores 2", 0, 1, true, true, 0, false, true, 2},
        {"Apply unticked keeps asking", 0, 0, false, true, 1, false, true, 0},
        {"Discard unticked keeps asking", 0, 1, false, true, 0, false, true, 0},
        {"Cancel keeps the place and the changes", 0, 2, true, false, 0, true, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two parts are the least that leave a next part to go to from part 0.
        CEditorScore s(2, 1, 4);
        TApp app;
        app.app.SetPrefInt(CDIZPrevNextDialog::kPrefPendingChanges, c.preference);
        CScriptedBoxes boxes;
        boxes.press = c.press;
        boxes.tick = c.tick;
        CCountingDialog dialog(141, &s.Editor(), &app.app, &boxes, nullptr);
        dialog.OnInitDialog();
        ASSERT_EQ(s.Editor().GetCurrentPartIndex(), 0);
        ASSERT_TRUE(dialog.IsNavigationEnabled(CDIZPrevNextDialog::kNextPart));
        dialog.SetChangesPending(true);

        dialog.OnNextPart();

        EXPECT_EQ(s.Editor().GetCurrentPartIndex(), c.moves ? 1 : 0);
        EXPECT_EQ(dialog.reloads, c.moves ? 1 : 0);
        EXPECT_EQ(dialog.applied, c.applied);
        EXPECT_EQ(dialog.HasChangesPending(), c.stillPending);
        EXPECT_EQ(boxes.shown, c.asked ? 1 : 0);
        EXPECT_EQ(app.app.GetPrefInt(CDIZPrevNextDialog::kPrefPendingChanges), c.preferenceAfter);
        // An unshown box leaves its texts empty, so they are compared just for the rows that ask.
        if (c.asked) {
            EXPECT_EQ(boxes.captions, (std::vector<std::string>{"Apply", "Discard", "Cancel"}));
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix.
            EXPECT_EQ(boxes.text.rfind("Some changes were done.", 0), 0U);
        }
    }
}

// With two parts, part 0 has no previous and part 1 no next, so one step forward swaps which of
// the two buttons is enabled.
TEST(CDIZPrevNextDialogTest, TheButtonsFollowTheEditorsPlace) {
    CEditorScore s(2, 1, 4);
    CCountingDialog dialog(312, &s.Editor(), nullptr, nullptr, nullptr);
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.IsNavigationEnabled(CDIZPrevNextDialog::kPrevPart));
    EXPECT_TRUE(dialog.IsNavigationEnabled(CDIZPrevNextDialog::kNextPart));
    // Without pending changes a step needs no box, even without a box to show.
    EXPECT_TRUE(dialog.OnNavigationButton(CDIZPrevNextDialog::kNextPart));
    EXPECT_EQ(s.Editor().GetCurrentPartIndex(), 1);
    EXPECT_TRUE(dialog.IsNavigationEnabled(CDIZPrevNextDialog::kPrevPart));
    EXPECT_FALSE(dialog.IsNavigationEnabled(CDIZPrevNextDialog::kNextPart));
    dialog.OnPrevPart();
    EXPECT_EQ(s.Editor().GetCurrentPartIndex(), 0);
    // One reload for the step forward and one for the step back.
    EXPECT_EQ(dialog.reloads, 2);
    dialog.UpdateNavigationButtons(false);
    // The loop relies on the navigation ids being consecutive, with kPrevPart lowest and kNextPart
    // highest.
    for (int id = CDIZPrevNextDialog::kPrevPart; id <= CDIZPrevNextDialog::kNextPart; ++id)
        EXPECT_FALSE(dialog.IsNavigationEnabled(id));
    // Apply is not a navigation button, so the handler reports it as not handled.
    EXPECT_FALSE(dialog.OnNavigationButton(CDIZPrevNextDialog::kApply));
}

// With neither preferences nor a box there is no answer to the pending changes, which counts as
// staying: the place and the flag are both kept.
TEST(CDIZPrevNextDialogTest, WithoutABoxPendingChangesKeepThePlace) {
    CEditorScore s(2, 1, 4);
    CCountingDialog dialog(183, &s.Editor(), nullptr, nullptr, nullptr);
    dialog.OnInitDialog();
    dialog.SetChangesPending(true);
    dialog.OnNextPart();
    EXPECT_EQ(s.Editor().GetCurrentPartIndex(), 0);
    EXPECT_TRUE(dialog.HasChangesPending());
}

TEST(CDIZPrevNextDialogTest, LocateListCellFindsColumnsAndTheirRectangles) {
    // A dialog font 6 pixels wide on average and 16 high: a stop at 20 units is 30 pixels.
    const CDialogUnits units(6, 16);
    CScrollListBox list(units);
    list.SetWidth(300);
    const int stopArray[] = {20, 40, 60};
    list.SetTabStops(stopArray);
    for (int i = 0; i < 5; ++i)
        list.AddString("a\tb\tc\td");
    list.SetTopIndex(1);
    list.SetCurSel(2);  // the second visible row: y 16..32
    // The trailing 0 is not a stop of its own: points beyond 60 units stay in column 3, which runs
    // to the list's width of 300.
    const int stops[] = {20, 40, 60, 0};
    const CPoint origin{100, 50};
    struct TCase {
        const char* name;
        int x;
        int column;
        int left;
        int right;
    };
    // Stops at 20, 40 and 60 units lie at 30, 60 and 90 pixels. A stop belongs to the column it
    // starts, so x 30 is in column 1 and x 89 is still in column 2.
    const TCase cases[] = {
        {"first column", 5, 0, 0, 30},
        {"a stop starts the next column", 30, 1, 30, 60},
        {"third column", 89, 2, 60, 90},
        {"right of the last stop: the last column", 250, 3, 90, 300},
        {"far right of the row: still the last column", 1000, 3, 90, 300},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TListCell cell;
        CRect rect;
        EXPECT_EQ(LocateListCell(units, list, origin, stops, cell, rect, 1, CPoint{c.x, 20}), c.column);
        EXPECT_EQ(cell.column, c.column);
        EXPECT_EQ(cell.row, 2);
        // The cell is moved by the origin and widened a little. For the third column: left 100 +
        // 60 - 2 = 158, top 64, right 100 + 90 - 3 = 187, bottom 84.
        EXPECT_EQ(rect, (CRect{100 + c.left - 2, 50 + 16 - 2, 100 + c.right - 1 - 2, 50 + 32 + 2}));
        // Mode 0 gives the same rectangle for the column asked.
        TListCell asked{c.column, -1};
        CRect again;
        EXPECT_EQ(LocateListCell(units, list, origin, stops, asked, again, 0, CPoint{}), c.column);
        EXPECT_EQ(again, rect);
    }
    // Without a selected row there is no cell, even though x 5 lies in the first column.
    list.SetCurSel(-1);
    TListCell none;
    CRect rect;
    EXPECT_EQ(LocateListCell(units, list, origin, stops, none, rect, 1, CPoint{5, 5}), -1);
}

TEST(CDIZPrevNextDialogTest, ACellEditorDisablesTheListUntilItEnds) {
    class CRowsDialog : public CCountingDialog {
    public:
        using CCountingDialog::CCountingDialog;
        // Supplies the text that EndCellEdit writes back into the edited row.
        std::string GetRowText(int row) override { return "row " + std::to_string(row) + "\tedited"; }
    };
    CRowsDialog dialog(141, nullptr, nullptr, nullptr, nullptr);
    CScrollListBox list(CDialogUnits(6, 16));
    for (int i = 0; i < 3; ++i)
        list.AddString("old");
    list.SetRowColor(1, MakeRgb(200, 0, 0));
    list.SetCurSel(1);
    dialog.BeginCellEdit(list, 1153, CRect{10, 20, 30, 40});
    EXPECT_EQ(dialog.GetOpenCellEditor(), 1153);
    EXPECT_FALSE(list.IsWindowEnabled());
    EXPECT_EQ(list.GetCurSel(), -1);
    // The last argument names the row to refresh and select again, since BeginCellEdit dropped the
    // selection. Row 1 gets its new text and keeps its color; row 0 stays "old".
    dialog.EndCellEdit(list, 1153, 1);
    EXPECT_EQ(dialog.GetOpenCellEditor(), 0);
    EXPECT_TRUE(list.IsWindowEnabled());
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.GetText(1), "row 1\tedited");
    EXPECT_EQ(list.GetText(0), "old");
    EXPECT_EQ(list.GetRowColor(1), MakeRgb(200, 0, 0));
}

// Horizontal units are quarters of the font's width and vertical ones eighths of its height: 12 *
// 7 / 4 = 21 and 8 * 15 / 8 = 15.
TEST(CDIZPrevNextDialogTest, DialogUnitsScaleByTheFontAndRound) {
    const CDialogUnits units(7, 15);
    EXPECT_EQ(units.ToPixelsX(4), 7);
    EXPECT_EQ(units.ToPixelsX(12), 21);
    EXPECT_EQ(units.ToPixelsX(66), 116);  // 115.5 rounds up
    EXPECT_EQ(units.ToPixelsY(8), 15);
    EXPECT_EQ(units.ToPixelsY(12), 23);  // 22.5 rounds up
    EXPECT_EQ(units.ToPixelsX(0), 0);
}

}  // namespace
}  // namespace corv::test
