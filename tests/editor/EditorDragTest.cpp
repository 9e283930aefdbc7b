// The mouse's drag states: what a press starts in each mode, that every drag ends at state 0 with no undo group
// left open (on release and on a lost grab), a Nudge drag as one undo step, automatic scrolling while a band is
// dragged past the window's edge, and zooming by the mouse.

#include <gtest/gtest.h>

#include <cmath>

#include "base/CMultiOperation.h"
#include "editor/EditorScore.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutPool.h"
#include "layout/CSelectionRect.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/VelocityTempoLanes.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr unsigned kLeft = CScoreEditor::kMouseLeft;
constexpr unsigned kRight = CScoreEditor::kMouseRight;
constexpr int kToolLegato = 16436;

class EditorDrag : public ::testing::Test {
protected:
    void SetUp() override {
        line = editor.GetCurrentLine();
        ASSERT_NE(line, nullptr);
        // The window shows the start of the first line.
        const CPoint corner = s.Device(0, line->GetFirstStaff()->GetLeftX() - 200, line->GetTop());
        s.host.visible = {corner.x, corner.y, corner.x + 30000, corner.y + 30000};
    }
    // Read from the layout of now: a band with a spanning tool inserts its marking, which lays the page out again.
    CPoint InBar(int staff, int bar) const {
        const CStaffLayout& entry = *editor.GetCurrentLine()->GetStaff(staff);
        return s.OnStaff(0, entry, CEditorScore::BarX(entry, bar) + 100);
    }

    CEditorScore s{1, 3, 40, 1, [](CScoreBuilder& b) { b.Hairpin(0, 0, 0x1000, 1, 0x6000, 1); }};
    CScoreEditor& editor = s.Editor();
    const CSystemLayout* line = nullptr;
};

// Press, move and release (or a lost grab) per mode: the state while dragging, and state 0 with no open group
// after.
TEST_F(EditorDrag, DragStatesPerModeAndButton) {
    struct TCase {
        const char* name;
        std::uint32_t mode;
        int tool;
        bool right;
        bool velocity;
        bool tempo;
        int state;
    };
    const TCase cases[] = {
        {"Select, left", 0x100, 0, false, false, false, CScoreEditor::kDragSelect},
        {"Select, right", 0x100, 0, true, false, false, CScoreEditor::kDragMeasures},
        {"Insert with a spanning tool", kModeInsert, kToolLegato, false, false, false, CScoreEditor::kDragSpan},
        {"Zoom, left", kModeZoom, 0, false, false, false, CScoreEditor::kDragZoomRect},
        {"Zoom, right", kModeZoom, 0, true, false, false, CScoreEditor::kDragZoomOut},
        {"velocity controller", kModeInsert, 0, false, true, false, CScoreEditor::kDragVelocity},
        {"tempo controller", kModeInsert, 0, false, false, true, CScoreEditor::kDragTempo},
    };
    for (const bool lostGrab : {false, true}) {
        for (const TCase& c : cases) {
            const std::string name = std::string(c.name) + (lostGrab ? ", grab lost" : "");
            s.host.SetMode(c.mode);
            if (c.tool != 0)
                s.host.palettes.SelectPaletteTool(c.tool);
            editor.SetControllerEditing(c.velocity, c.tempo);
            const CPoint from = InBar(0, 0);
            const CPoint to = InBar(1, 2);
            if (c.right)
                editor.OnRButtonDown(from, kRight);
            else
                editor.OnLButtonDown(from, kLeft);
            editor.OnMouseMove(to, c.right ? kRight : kLeft);
            EXPECT_EQ(editor.GetDragState(), c.state) << name;
            if (lostGrab)
                editor.OnCaptureLost();
            else if (c.right)
                editor.OnRButtonUp(to);
            else
                editor.OnLButtonUp();
            EXPECT_EQ(editor.GetDragState(), CScoreEditor::kDragNone) << name;
            EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0) << name;
            EXPECT_FALSE(s.host.TimerRunning(IScoreEditorHost::kTimerAutoScroll)) << name;
            if (c.tool != 0)
                s.host.palettes.SelectPaletteTool(c.tool);
            editor.SetControllerEditing(false, false);
            editor.ClearSelection(true);
        }
    }
}

// Drawing a line over the velocity bars of a staff: the events under it take the velocity of the line's level, as
// one undo step; the events beyond its end keep theirs.
TEST_F(EditorDrag, ALineDrawnOverTheVelocityBarsSetsTheVelocitiesUnderIt) {
    s.host.SetMode(kModeInsert);
    editor.SetControllerEditing(true, false);
    const CStaffLayout& entry = *line->GetStaff(1);
    const int middle = (entry.GetTopStep() + entry.GetBottomStep()) / 2;
    const int halfBar = (CEditorScore::BarX(entry, 2) - CEditorScore::BarX(entry, 1)) / 2;
    editor.OnLButtonDown(s.OnStaff(0, entry, 10, middle), kLeft);
    editor.OnMouseMove(s.OnStaff(0, entry, CEditorScore::BarX(entry, 1) + halfBar, middle), kLeft);
    editor.OnLButtonUp();
    const int velocity = LevelVelocity(static_cast<std::int32_t>((static_cast<std::uint32_t>(middle) & 0xFFFFU) << 8));
    ASSERT_NE(velocity, kDefaultNoteVelocity);
    EXPECT_EQ(s.builder.Event(1, 0, 0).GetAverageVelocity(), velocity);
    EXPECT_EQ(s.builder.Event(1, 1, 0).GetAverageVelocity(), velocity);
    EXPECT_EQ(s.builder.Event(1, 2, 0).GetAverageVelocity(), kDefaultNoteVelocity);
    EXPECT_EQ(s.builder.Event(0, 0, 0).GetAverageVelocity(), kDefaultNoteVelocity);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(s.builder.Event(1, 0, 0).GetAverageVelocity(), kDefaultNoteVelocity);
    editor.SetControllerEditing(false, false);
}

TEST_F(EditorDrag, AZoomBandZoomsToItsRectangleAndARightClickZoomsOutAroundThePoint) {
    s.host.SetMode(kModeZoom);
    const CPoint from = InBar(0, 0);
    const CPoint to = InBar(1, 1);
    editor.OnLButtonDown(from, kLeft);
    editor.OnMouseMove(to, kLeft);
    editor.OnLButtonUp();
    ASSERT_EQ(s.host.zoomRects.size(), 1U);
    EXPECT_EQ(s.host.zoomRects[0], (CRect{from.x, from.y, to.x, to.y}));

    editor.OnRButtonDown(to, kRight);
    editor.OnRButtonUp(to);
    ASSERT_EQ(s.host.zoomsAround.size(), 1U);
    EXPECT_EQ(s.host.zoomsAround[0].point, to);
    EXPECT_DOUBLE_EQ(s.host.zoomsAround[0].factor, 1 / std::sqrt(2.0));
}

TEST_F(EditorDrag, ABandPastTheEdgeScrollsByHalfTheOvershootPerTickWithItsStartFixed) {
    s.host.SetMode(0x100);
    const CPoint from = InBar(0, 1);
    editor.OnLButtonDown(from, kLeft);
    const CRect visible = s.host.visible;
    editor.OnMouseMove({from.x, visible.bottom + 100}, kLeft);
    ASSERT_TRUE(s.host.TimerRunning(IScoreEditorHost::kTimerAutoScroll));
    EXPECT_EQ(s.host.timers[IScoreEditorHost::kTimerAutoScroll], 0);

    editor.OnTimer(IScoreEditorHost::kTimerAutoScroll);
    EXPECT_EQ(s.host.visible.top, visible.top + 50);
    EXPECT_EQ(s.host.visible.left, visible.left);
    editor.OnTimer(IScoreEditorHost::kTimerAutoScroll);
    EXPECT_EQ(s.host.visible.top, visible.top + 100);
    ASSERT_NE(editor.GetRubberBand(), nullptr);
    EXPECT_EQ(editor.GetRubberBand()->GetStart().docX, from.x);
    EXPECT_EQ(editor.GetRubberBand()->GetStart().docY, from.y);
    // The end follows the scrolled window, inside its bottom edge.
    EXPECT_EQ(editor.GetRubberBand()->GetEnd().docY, s.host.visible.bottom - 2);

    // Back inside the window the timer stops.
    editor.OnMouseMove({from.x, s.host.visible.top + 100}, kLeft);
    EXPECT_FALSE(s.host.TimerRunning(IScoreEditorHost::kTimerAutoScroll));
    editor.OnLButtonUp();
}

// The hairpin's first handle on the first staff, as the window last drew it.
const CDragHandle* FirstHandle(const CStaffLayout& entry, CDragHandlePool& pool) {
    for (const int index : entry.GetDragHandleIndices())
        return &pool[index];
    return nullptr;
}

TEST_F(EditorDrag, ANudgeDragIsOneUndoStepAndALostGrabClosesIt) {
    s.host.SetMode(kModeNudge);
    for (const bool lostGrab : {false, true}) {
        CRecordingDeviceContext dc;
        editor.DrawOverlays(dc);
        const CStaffLayout& entry = *editor.GetCurrentLine()->GetStaff(0);
        const CDragHandle* handle = FirstHandle(entry, s.Score().GetDragHandlePool());
        ASSERT_NE(handle, nullptr);
        const CPoint at{handle->GetDeviceX(), handle->GetDeviceY()};
        const int steps = s.Document().m_history.GetUndoCount();

        editor.OnLButtonDown(at, kLeft);
        ASSERT_EQ(editor.GetDragState(), CScoreEditor::kDragHandle);
        EXPECT_EQ(s.Document().m_recorder.GetDepth(), 1);
        editor.OnMouseMove({at.x + 300, at.y}, kLeft);
        editor.OnMouseMove({at.x + 600, at.y + 100}, kLeft);
        if (lostGrab)
            editor.OnCaptureLost();
        else
            editor.OnLButtonUp();
        EXPECT_EQ(editor.GetDragState(), CScoreEditor::kDragNone);
        EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
        ASSERT_EQ(s.Document().m_history.GetUndoCount(), steps + 1) << lostGrab;
        EXPECT_EQ(s.Document().m_history.GetCurrent()->GetUndoNameId(), CScoreEditor::kUndoEditShape);
    }
}

TEST_F(EditorDrag, APressAwayFromAnyHandleStartsNoNudgeDrag) {
    s.host.SetMode(kModeNudge);
    CRecordingDeviceContext dc;
    editor.DrawOverlays(dc);
    editor.OnLButtonDown(InBar(2, 3), kLeft);
    EXPECT_EQ(editor.GetDragState(), CScoreEditor::kDragNone);
    EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
    editor.OnLButtonUp();
}

// An end handle of a marking, dragged in the editor, takes the end anchor into the bar under the mouse, as one
// step that undo takes back to the old bar and position.
TEST_F(EditorDrag, AMarkingsEndHandleDraggedIntoTheNextBarTakesItsEndAnchorThere) {
    s.host.SetMode(kModeNudge);
    CRecordingDeviceContext dc;
    editor.DrawOverlays(dc);
    const CStaffLayout& entry = *editor.GetCurrentLine()->GetStaff(0);
    CDragHandlePool& pool = s.Score().GetDragHandlePool();
    // A handle that moves the hairpin's end (an opening hairpin's legs), among those of the other symbols.
    const CDragHandle* end = nullptr;
    const CAnchoredSpanPiece* piece = nullptr;
    for (const int index : entry.GetDragHandleIndices()) {
        const auto* owner = dynamic_cast<const CAnchoredSpanPiece*>(pool[index].GetOwner());
        if (owner && !end && (pool[index].GetKind() & kSpanHandleEndAnchor) != 0) {
            end = &pool[index];
            piece = owner;
        }
    }
    ASSERT_TRUE(end && piece->GetSpanData());
    CAnchoredSpanData* hairpin = piece->GetSpanData();
    const std::vector<CMeasure*> bars = entry.GetMeasures();
    ASSERT_GE(bars.size(), 3U);
    ASSERT_EQ(MeasureOfChunk(hairpin->GetEndAnchor()), bars[1]);
    const std::int32_t position = hairpin->GetEndAnchor()->GetPosition();
    const int steps = s.Document().m_history.GetUndoCount();

    const CPoint at{end->GetDeviceX(), end->GetDeviceY()};
    const CPoint to = s.OnStaff(0, entry, (CEditorScore::BarX(entry, 2) + CEditorScore::BarX(entry, 3)) / 2);
    editor.OnLButtonDown(at, kLeft);
    ASSERT_EQ(editor.GetDragState(), CScoreEditor::kDragHandle);
    editor.OnMouseMove({to.x, at.y}, kLeft);
    editor.OnLButtonUp();
    EXPECT_EQ(MeasureOfChunk(hairpin->GetEndAnchor()), bars[2]);
    EXPECT_EQ(MeasureOfChunk(hairpin->GetStartAnchor()), bars[0]) << "the start stays";
    ASSERT_EQ(s.Document().m_history.GetUndoCount(), steps + 1);

    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(MeasureOfChunk(hairpin->GetEndAnchor()), bars[1]);
    EXPECT_EQ(hairpin->GetEndAnchor()->GetPosition(), position);
}

}  // namespace
}  // namespace corv::test
