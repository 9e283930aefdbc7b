// What the structure commands may do on the current line of a part of three staves, with one of them taken
// out of the line.

#include <gtest/gtest.h>

#include "base/COperationRecorder.h"
#include "editor/EditorScore.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"

namespace corv::test {
namespace {

// The entry of the first line that shows the part's staff `index`, or null.
const CStaffLayout* EntryOf(CScore& score, int index) {
    const CSystemLayout& line = *score.GetPageAt(0)->GetLine(0);
    for (int s = 0; s < line.GetStaffCount(); ++s)
        if (line.GetStaff(s)->GetStaff()->GetNonOssiaIndex() == index)
            return line.GetStaff(s);
    return nullptr;
}

TEST(EditorStructure, StaffInsertionAboveAndBelowInAPartOfThreeStaves) {
    struct TCase {
        const char* name;
        int hidden;  // the staff taken out of the first line, -1 none
        int current;
        bool above;
        bool below;
        bool remove;
    };
    const TCase cases[] = {
        {"first staff, all shown", -1, 0, false, false, true},
        {"second staff, all shown", -1, 1, false, false, true},
        {"third staff, all shown", -1, 2, false, false, true},
        {"second staff with the third hidden: below is still refused", 2, 1, false, false, true},
        {"third staff with the second hidden: above is allowed", 1, 2, true, false, true},
        {"first staff with the second hidden: below is allowed", 1, 0, false, true, true},
        {"second staff with the first hidden", 0, 1, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEditorScore s(1, 3, 2);
        CScoreEditor& editor = s.Editor();
        if (c.hidden >= 0) {
            CStaffLayout* entry = const_cast<CStaffLayout*>(EntryOf(s.Score(), c.hidden));
            ASSERT_NE(entry, nullptr);
            ASSERT_TRUE(entry->HideStaff(&s.Document().m_recorder));
            s.Score().Repaginate();
            ASSERT_EQ(EntryOf(s.Score(), c.hidden), nullptr);
        }
        const CStaffLayout* current = EntryOf(s.Score(), c.current);
        ASSERT_NE(current, nullptr);
        editor.UpdateHover(s.OnStaff(0, *current, 200), false, false);
        ASSERT_EQ(editor.GetCurrentStaff(), current);
        EXPECT_EQ(editor.CanInsertStaffAbove(), c.above);
        EXPECT_EQ(editor.CanInsertStaffBelow(), c.below);
        EXPECT_EQ(editor.CanRemoveStaff(), c.remove);
        EXPECT_FALSE(editor.HasOssia());
        EXPECT_FALSE(editor.CanRemovePart());
    }
}

TEST(EditorStructure, AOneStaffPartAllowsBothInsertionsButNoRemoval) {
    CEditorScore s(2, 1, 2);
    CScoreEditor& editor = s.Editor();
    EXPECT_TRUE(editor.CanInsertStaffAbove());
    EXPECT_TRUE(editor.CanInsertStaffBelow());
    EXPECT_FALSE(editor.CanRemoveStaff());
    EXPECT_TRUE(editor.CanRemovePart());
}

}  // namespace
}  // namespace corv::test

namespace corv::test {
namespace {

TEST(EditorStructure, TheImageInfoIsTheScanRecordedForTheCurrentPage) {
    CEditorScore s(1, 1, 2);
    CScoreEditor& editor = s.Editor();
    std::string path;
    int page = -1;
    EXPECT_FALSE(editor.CanShowImageInfo());
    EXPECT_FALSE(editor.GetImageInfo(path, page));
    CPart& part = *editor.ResyncAndGetCurrent();
    // A file that is not there is still recorded, unloaded.
    part.GetPageImages().SetEntry(0, "/no/such/scan.tif", 2, "", nullptr);
    EXPECT_TRUE(editor.CanShowImageInfo());
    ASSERT_TRUE(editor.GetImageInfo(path, page));
    EXPECT_EQ(path, "/no/such/scan.tif");
    EXPECT_EQ(page, 2);
    EXPECT_EQ(editor.GetPageScrollPosition(), editor.GetCurrentPageOrigin(true));
}

}  // namespace
}  // namespace corv::test
