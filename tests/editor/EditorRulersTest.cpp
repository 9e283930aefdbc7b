// The ruler markers of the score editor: which markers the current line shows and where, and a dropped marker as
// one undo step that changes its layout value (indents, the gaps and sizes of the staves).

#include <gtest/gtest.h>

#include <vector>

#include "EditorScore.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CViewRuler.h"
#include "layout/CPageSpacingSnapshot.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

class EditorRulers : public ::testing::Test {
protected:
    explicit EditorRulers(int bars = 6) : s{1, 2, bars} {}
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

    CEditorScore s;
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

// A part long enough for several lines.
class EditorRulersManyLines : public EditorRulers {
protected:
    EditorRulersManyLines() : EditorRulers(30) {}
};

// A dropped left indent with the document's "Minimize reformating": every line's bars take their share of the
// line's width as it now is (as nominal widths), in the marker's one step, and the as-scanned mark stays. Without
// it the nominal widths stay and the mark is cleared. Undo gives the bytes back either way.
TEST_F(EditorRulersManyLines, MinimizeReformatingRespacesTheLinesBarsToTheirShares) {
    constexpr std::int32_t kMinimizeReformating = 0x203B;
    CPart& part = *dynamic_cast<CPart*>(s.Score().GetPart(0));
    const auto nominalWidths = [&part] {
        std::vector<std::int32_t> widths;
        for (const CSystem* system : part.GetSystemManager()->GetSystems())
            widths.push_back(system->GetNominalWidth());
        return widths;
    };
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "on" : "off");
        s.Document().GetDocumentProperties()->SetPrefBool(kMinimizeReformating, keep);
        s.Score().SetParam(0, true);
        const auto before = Bytes();
        const auto widths = nominalWidths();
        CPageSpacingSnapshot shares(nullptr, part);
        shares.Capture(true);
        ASSERT_GE(shares.GetLines().size(), 2u);
        const std::int64_t oldWidth = shares.GetLines()[0].lineWidth;

        Move(256, 400);
        const std::int64_t newWidth = editor.GetCurrentLine()->GetSystemsWidth();
        ASSERT_LT(newWidth, oldWidth) << "the line narrowed";
        if (keep) {
            std::vector<std::int32_t> expected;
            for (const auto& line : shares.GetLines()) {
                const double factor = &line == &shares.GetLines()[0] ? double(newWidth) / double(oldWidth) : 1.0;
                for (const std::int32_t width : line.systemWidths)
                    expected.push_back(static_cast<std::int32_t>(factor * width));
            }
            const auto after = nominalWidths();
            ASSERT_EQ(after.size(), expected.size());
            for (std::size_t i = 0; i < after.size(); ++i)
                EXPECT_NEAR(after[i], expected[i], 1) << i;
            EXPECT_NE(after, widths);
            EXPECT_TRUE(s.Score().GetParam(0)) << "the as-scanned mark is kept";
        } else {
            EXPECT_EQ(nominalWidths(), widths);
            EXPECT_FALSE(s.Score().GetParam(0)) << "the as-scanned mark is cleared";
        }
        ASSERT_TRUE(s.Document().m_history.Undo());
        EXPECT_EQ(Bytes(), before);
        EXPECT_TRUE(s.Score().GetParam(0));
    }
}

}  // namespace
}  // namespace corv::test
