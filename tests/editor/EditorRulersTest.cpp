// The ruler markers of the score editor: which markers the current line shows and where, and a dropped marker as
// one undo step that changes its layout value (indents, the gaps and sizes of the staves).

#include <gtest/gtest.h>

#include <vector>

#include "EditorScore.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CViewRuler.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

class EditorRulers : public ::testing::Test {
protected:
    void Update() { editor.UpdateRulerMarkers(vertical, horizontal); }
    const CStaffLayout& Entry(int index) { return *editor.GetCurrentLine()->GetStaff(index); }
    std::vector<std::uint8_t> Bytes() { return SavePartRecords(*dynamic_cast<CPart*>(s.Score().GetPart(0))); }
    // Drops the marker `distance` units from where it stands, as one undo step.
    void Move(int identifier, int distance) {
        Update();
        const int at = identifier < 1024 || identifier >= 3072 ? horizontal.MarkerPosition(identifier)
                                                               : vertical.MarkerPosition(identifier);
        ASSERT_GE(at, 0) << identifier;
        const int steps = s.Document().m_history.GetUndoCount();
        editor.MoveRulerMarker(identifier, at + distance);
        EXPECT_EQ(s.Document().m_history.GetUndoCount(), steps + 1) << identifier;
        EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
    }

    CEditorScore s{1, 2, 6};
    CScoreEditor& editor = s.Editor();
    CViewRuler vertical{true};
    CViewRuler horizontal{false};
};

TEST_F(EditorRulers, TheLineAndItsStavesShowTheirMarkers) {
    Update();
    const CSystemLayout& line = *editor.GetCurrentLine();
    for (const int id : {256, 512, 768})
        EXPECT_GE(horizontal.MarkerPosition(id), 0) << id;
    EXPECT_EQ(vertical.MarkerPosition(1024), line.GetTop() + line.GetTopOffset());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(vertical.MarkerPosition(1280 + i), line.GetStaffTop(&Entry(i))) << i;
        EXPECT_EQ(vertical.MarkerPosition(1536 + i), line.GetStaffTop(&Entry(i)) + Entry(i).GetStaffHeight()) << i;
    }
    EXPECT_EQ(vertical.MarkerPosition(1792), -1) << "only under the last staff";
    EXPECT_GE(vertical.MarkerPosition(1793), 0);
    EXPECT_EQ(vertical.MarkerPosition(2048), -1) << "margins only in page preview";

    for (const std::uint32_t mode : {kModeZoom, kModeHand}) {
        s.host.SetMode(mode);
        Update();
        EXPECT_EQ(horizontal.MarkerPosition(256), -1) << mode;
        EXPECT_EQ(vertical.MarkerPosition(1280), -1) << mode;
    }
}

TEST_F(EditorRulers, DroppedStaffMarkersChangeTheGapsAndSizesOfTheStaves) {
    const auto before = Bytes();
    const int above = Entry(1).GetSpaceAbove();
    const int below = Entry(0).GetSpaceBelow();
    const int top = editor.GetCurrentLine()->GetStaffTop(&Entry(1));

    // The second staff's top line down by 10: the gap grows by 10, shared between the two staves.
    Move(1281, 10);
    EXPECT_EQ(Entry(1).GetSpaceAbove(), (above + below + 10) / 2);
    EXPECT_EQ(Entry(0).GetSpaceBelow(), (above + below + 10) / 2);
    EXPECT_EQ(editor.GetCurrentLine()->GetStaffTop(&Entry(1)), top + 10 - (above + below + 10) % 2);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), before);

    // A staff-size marker dropped above its staff's top line gives the smallest staff space.
    Update();
    Move(1536, -Entry(0).GetStaffHeight() - 50);
    EXPECT_EQ(Entry(0).GetStaffSpace(), 2);
    ASSERT_TRUE(s.Document().m_history.Undo());

    // The size marker down by a staff height: the staff space doubles.
    const int space = Entry(0).GetStaffSpace();
    Move(1536, Entry(0).GetStaffHeight());
    EXPECT_EQ(Entry(0).GetStaffSpace(), 2 * space);
    ASSERT_TRUE(s.Document().m_history.Undo());

    // The space under the last staff, never below 0.
    const int last = Entry(1).GetSpaceBelow();
    Move(1793, 40);
    EXPECT_EQ(Entry(1).GetSpaceBelow(), last + 40);
    ASSERT_TRUE(s.Document().m_history.Undo());
    Move(1793, -last - 500);
    EXPECT_EQ(Entry(1).GetSpaceBelow(), 0);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), before);
}

TEST_F(EditorRulers, DroppedIndentMarkersMoveTheLinesEdges) {
    const auto before = Bytes();
    const int left = editor.GetCurrentLine()->GetLeftIndent();
    Move(256, 300);
    EXPECT_EQ(editor.GetCurrentLine()->GetLeftIndent(), left + 300);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), before);

    const int right = editor.GetCurrentLine()->GetRightIndent();
    Move(512, -200);
    EXPECT_EQ(editor.GetCurrentLine()->GetRightIndent(), right + 200);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), before);

    const int offset = editor.GetCurrentLine()->GetTopOffset();
    Move(1024, 120);
    EXPECT_EQ(editor.GetCurrentLine()->GetTopOffset(), offset + 120);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), before);

    // A marker kind the rulers never show changes nothing but still closes its step.
    editor.MoveRulerMarker(0x7700, 10);
    EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
    EXPECT_EQ(Bytes(), before);
}

}  // namespace
}  // namespace corv::test
