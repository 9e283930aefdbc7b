// Where the score editor stands in the score without any window: its page, line and staff follow the layout
// after edits that re-paginate, navigation steps across pages and parts, and which staves it shows as active.

#include <gtest/gtest.h>

#include "editor/EditorScore.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/FakeProperties.h"
#include "layout/ViewMode.h"
#include "model/CScore.h"

namespace corv::test {
namespace {

constexpr std::int32_t kPrefShowActiveStaff = 65;

// Two parts of three staves and 200 bars: two pages or more each.
class EditorPlace : public ::testing::Test {
protected:
    CEditorScore s{2, 3, 200, 1};
    CScoreEditor& editor = s.Editor();
};

TEST_F(EditorPlace, TheScoreHasPagesInBothParts) {
    ASSERT_EQ(editor.GetPartCount(), 2);
    EXPECT_GE(editor.GetPageCount(), 2);
    EXPECT_EQ(editor.GetCurrentPageListIndex(), 0);
    EXPECT_NE(editor.GetCurrentStaff(), nullptr);
}

TEST_F(EditorPlace, AStoredPageBeyondTheListClampsToTheLastPageAndItsLine) {
    // The last line of the last page, then the second part goes away.
    editor.GoToLocation(1, s.Score().GetPageCount());
    while (editor.GetCurrentLineIndex() < editor.GetCurrentPage()->GetLineCount() - 1)
        editor.GoToNextSystem();
    const int storedLine = editor.GetCurrentLineIndex();
    ASSERT_TRUE(s.Score().DeletePart(1));
    s.Score().Repaginate();

    EXPECT_EQ(editor.GetCurrentPageListIndex(), s.Score().GetPageCount() - 1);
    const CScorePage* last = s.Score().GetPageAt(s.Score().GetPageCount() - 1);
    EXPECT_EQ(editor.GetCurrentPage(), last);
    EXPECT_EQ(editor.GetCurrentLineIndex(), std::min(storedLine, last->GetLineCount() - 1));
    EXPECT_EQ(editor.GetCurrentLine(), last->GetLine(editor.GetCurrentLineIndex()));
}

TEST_F(EditorPlace, PreviousSystemFromAPagesFirstLineIsThePreviousPagesLastLine) {
    editor.GoToLocation(1, 2);
    ASSERT_EQ(editor.GetCurrentPageListIndex(), 1);
    ASSERT_EQ(editor.GetCurrentLineIndex(), 0);
    editor.GoToPreviousSystem();
    EXPECT_EQ(editor.GetCurrentPageListIndex(), 0);
    EXPECT_EQ(editor.GetCurrentLineIndex(), s.Score().GetPageAt(0)->GetLineCount() - 1);
    // The very first line has nothing before it.
    editor.GoToLocation(1, 1);
    editor.GoToPreviousSystem();
    EXPECT_EQ(editor.GetCurrentPageListIndex(), 0);
    EXPECT_EQ(editor.GetCurrentLineIndex(), 0);
}

TEST_F(EditorPlace, PartStepsStopAtTheFirstAndTheLastPart) {
    EXPECT_FALSE(editor.HasPreviousPart());
    editor.GoToPreviousPart();
    EXPECT_EQ(editor.GetCurrentPartIndex(), 0);

    editor.GoToNextPart();
    EXPECT_EQ(editor.GetCurrentPartIndex(), 1);
    EXPECT_EQ(editor.GetCurrentPageIndex(), 0);
    const int page = editor.GetCurrentPageListIndex();
    EXPECT_FALSE(editor.HasNextPart());
    editor.GoToNextPart();
    EXPECT_EQ(editor.GetCurrentPartIndex(), 1);
    EXPECT_EQ(editor.GetCurrentPageListIndex(), page);

    editor.GoToPreviousPart();
    EXPECT_EQ(editor.GetCurrentPartIndex(), 0);
    // The page before the second part's first: the first part's last.
    EXPECT_EQ(editor.GetCurrentPageListIndex(), page - 1);
}

TEST_F(EditorPlace, NavigationScrollsTheNewLineToTheWindowsTopLeft) {
    editor.GoToNextPage();
    ASSERT_FALSE(s.host.scrolls.empty());
    const CStaffLayout& first = *editor.GetCurrentLine()->GetFirstStaff();
    const CPoint expected =
        s.Device(editor.GetCurrentPageListIndex(), first.GetLeftX(), first.StepToY(first.GetTopStep()));
    EXPECT_EQ(s.host.scrolls.back(), expected);
}

TEST_F(EditorPlace, AnEditThatRepaginatesIsSeenByTheNextQuery) {
    const int pages = editor.GetPageCount();
    ASSERT_GT(pages, 1);
    s.Score().SetViewMode(ViewMode::LongView);
    EXPECT_EQ(editor.GetPageCount(), 1);
    EXPECT_EQ(editor.GetCurrentPage(), s.Score().GetPageAt(0));
}

TEST_F(EditorPlace, EditingAGraphicalControllerPutsThePalettesAsideUntilItIsHidden) {
    s.host.SetMode(kModeInsert);
    editor.SelectVelocityController();
    editor.SetControllerDisplay(3);
    EXPECT_TRUE(editor.IsVelocityController());
    EXPECT_TRUE(editor.IsControllerLineView());
    EXPECT_TRUE(editor.IsControllerEditing());
    EXPECT_EQ(s.host.palettes.EditMode() & kExclusiveModes, 0U);
    // No hover while the controller is edited.
    EXPECT_FALSE(editor.IsStaffActive(editor.GetCurrentStaff()));
    editor.SetControllerDisplay(0);
    EXPECT_TRUE(editor.IsControllerInvisible());
    EXPECT_FALSE(editor.IsControllerEditing());
    EXPECT_EQ(s.host.palettes.EditMode() & kExclusiveModes, kModeInsert);
    editor.SelectTempoController();
    EXPECT_TRUE(editor.IsNotVelocityController());
    EXPECT_TRUE(editor.IsTempoController());
}

// Show Active Staff: which staves show in full colour, by mode and state, for the current staff and another.
TEST_F(EditorPlace, ShowActiveStaffTable) {
    CTestProperties app;
    app.Bool(kPrefShowActiveStaff, true);
    s.host.appProperties = &app;
    const CSystemLayout& line = *editor.GetCurrentLine();
    const CStaffLayout* current = editor.GetCurrentStaff();
    const CStaffLayout* other = line.GetStaff(1) != current ? line.GetStaff(1) : line.GetStaff(2);

    struct TCase {
        const char* name;
        std::uint32_t mode;
        bool preview;
        bool playing;
        bool capsLock;
        bool otherActive;
    };
    const TCase cases[] = {
        {"Select", 0x100, false, false, false, false},
        {"Hand", kModeHand, false, false, false, true},
        {"Zoom", kModeZoom, false, false, false, true},
        {"playing", kModeInsert, false, true, false, true},
        {"page preview", kModeInsert, true, false, false, true},
        {"Caps Lock in Hand", kModeHand, false, false, true, false},
        {"Caps Lock in page preview", kModeInsert, true, false, true, true},
    };
    for (const TCase& c : cases) {
        s.host.SetMode(c.mode);
        s.host.pagePreview = c.preview;
        s.host.playing = c.playing;
        s.host.capsLock = c.capsLock;
        EXPECT_TRUE(editor.IsStaffActive(current)) << c.name;
        EXPECT_EQ(editor.IsStaffActive(other), c.otherActive) << c.name;
    }

    // While the selection's picture is drawn every staff is active.
    s.host.SetMode(kModeInsert);
    s.host.pagePreview = false;
    s.host.playing = false;
    s.host.capsLock = false;
    bool activeWhileDrawn = false;
    s.host.onPicture = [&] { activeWhileDrawn = editor.IsBitmapRender() && editor.IsStaffActive(other); };
    editor.CopyAreaAsBitmap({0, 0, 400, 300});
    EXPECT_TRUE(activeWhileDrawn);
    EXPECT_FALSE(editor.IsStaffActive(other));

    // Without the preference every staff is active.
    CTestProperties plain;
    plain.Bool(kPrefShowActiveStaff, false);
    s.host.appProperties = &plain;
    EXPECT_TRUE(editor.IsStaffActive(other));
}

}  // namespace
}  // namespace corv::test
