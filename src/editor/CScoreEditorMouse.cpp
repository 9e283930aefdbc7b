// The score editor's mouse: what a press, a move and a release of either button do in each edit mode, the drag
// states that join them, automatic scrolling while a band is dragged past the window's edge, and the timers.

#include "app/shell/CPaletteManager.h"
#include "base/COperationRecorder.h"
#include "editor/CScoreEditor.h"
#include "editor/CTextEditor.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CDragHandle.h"
#include "layout/CInsertionCursor.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CSelectionRect.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

#include <algorithm>

namespace corv {

namespace {

// The staff flags of a handle's position, kept when the pointer's position replaces it.
constexpr std::int32_t kHandleStaffFlags = 0x2F000000;

// Either paste bit makes a left press paste. OnLButtonDown asks for replacement when this bit is
// off, so if both bits are on, plain pasting wins.
constexpr std::uint32_t kModePasteOnly = 0x1000;
constexpr std::uint32_t kModePasteReplace = 0x2000;
constexpr std::uint32_t kModeSelectOnly = 0x100;

// The spanning tools: a press with one of them on starts a band over the notes the marking will cover.
bool IsSpanningTool(int tool) {
    // The spanning tools do not form one unbroken range of numbers, so single tools and short
    // ranges are tested together. For example, 16505 passes through the range 16504 to 16507,
    // while 16508 matches nothing and gives false.
    const auto in = [tool](int first, int last) { return tool >= first && tool <= last; };
    return tool == 16436 || tool == 16556 || in(16504, 16507) || tool == 16526 || tool == 16527 || tool == 16552 ||
           in(16546, 16547) || tool == 16440 || in(16498, 16503) || tool == 16561 || tool == 16535;
}

// This tool starts a band only when no symbol lies under the pointer. IsSpanningToolOn therefore
// tests it apart from the list above, together with m_hitBox.
constexpr int kToolSpanWithoutHit = 16534;
// The tempo-change spans, whose band collects on the current staff only.
constexpr int kToolRitardando = 16526;
constexpr int kToolTempoChangeLine = 16552;

}  // namespace

// Walks the numeric span of tool commands and asks the palettes only about those that
// IsSpanningTool accepts. The answer depends on the hover state through m_hitBox, so UpdateHover
// must have run for the current pointer position first, as OnLButtonDown does.
bool CScoreEditor::IsSpanningToolOn() const {
    const CPaletteManager& palettes = m_host.GetPaletteManager();
    for (int tool = kFirstSpanningTool; tool <= kLastSpanningTool; ++tool)
        if (IsSpanningTool(tool) && palettes.IsToolSelected(tool))
            return true;
    return m_hitBox == nullptr && palettes.IsToolSelected(kToolSpanWithoutHit);
}

// DragBand asks this on each move of a span drag, to collect from the current staff instead of
// from everything the band touches.
bool CScoreEditor::IsTempoChangeToolOn() const {
    const CPaletteManager& palettes = m_host.GetPaletteManager();
    return palettes.IsToolSelected(kToolRitardando) || palettes.IsToolSelected(kToolAccelerando) ||
           palettes.IsToolSelected(kToolTempoChangeLine);
}

// Keeps both forms of one point: the client pixels, which scrolling and later redraws need, and
// the document units at 100 percent zoom. With a zoom of 150, a device x of 300 becomes a docX of
// 200; fractions are cut off toward zero.
TViewPoint CScoreEditor::MakeViewPoint(CPoint device) const {
    TViewPoint point;
    point.clientX = device.x;
    point.clientY = device.y;
    const double zoom = GetZoom();
    point.docX = static_cast<int>(device.x * 100.0 / zoom);
    point.docY = static_cast<int>(device.y * 100.0 / zoom);
    return point;
}

CPoint CScoreEditor::ToPagePoint(CPoint device) const {
    const TViewPoint at = MakeViewPoint(device);
    // A negative page index is read as page 0. If the index lies past the painter's pages, the
    // origin stays (0, 0) and the result is the plain document point.
    const auto index = static_cast<std::size_t>(std::max(m_pageIndex, 0));
    const CPoint origin = index < m_painter.Pages().size() ? m_painter.GetPageOrigin(index) : CPoint{};
    return {at.docX - origin.x, at.docY - origin.y};
}

void CScoreEditor::StartBand(CPoint point) {
    // An existing band object is used again and merely restarted. Hit lists are handed its raw
    // pointer through AttachSelection, so the band has to outlive their use of it.
    if (m_rubberBand == nullptr)
        m_rubberBand = std::make_unique<CSelectionRect>();
    m_rubberBand->Begin(MakeViewPoint(point));
    m_bandShown = true;
}

// Groups can be nested, so one End may not be enough; the loop runs until the recorder reports
// depth 0. EndDrag relies on this to leave no group open, whichever way a drag ended.
void CScoreEditor::CloseOpenGroups() {
    while (m_recorder.GetDepth() > 0)
        m_recorder.End();
}

// Switches the drawing of the band and leaves the band itself alone. Without a band the call does
// nothing, so the flag cannot be turned on with nothing to draw.
void CScoreEditor::ShowSelectionRect(int value) {
    if (m_rubberBand != nullptr)
        m_bandShown = value != 0;
}

// --- left button ----------------------------------------------------------------------------------------------

bool CScoreEditor::OnLButtonDown(CPoint point, unsigned flags) {
    // In page preview the Ctrl key is ignored, so a Ctrl+click there does not pick a tool.
    const bool ctrl = (flags & kMouseCtrl) != 0 && !IsPagePreview();
    // While text is being edited, the press belongs to the text editor alone: it returns before
    // the hover, the page or the drag state change.
    if (m_textEditor != nullptr) {
        // A press in the text places the caret; outside it the text is stored.
        if (!m_textEditor->HitTest(point, true))
            CommitTextEdit(true);
        m_host.Invalidate(nullptr);
        return true;
    }
    // A press ends the fret entry; a click on a tablature note may start it again.
    UnmarkNote();
    m_host.ShowPointerPosition(ToPagePoint(point));
    SwitchPageAt(point);
    UpdateHover(point, false, ctrl);
    if (m_staff == nullptr)
        return true;
    m_cursor->firstCountdown = 1;
    // Cleared before the modes are examined, because the insert branch below tests m_dragState to
    // learn whether this same press has started a span.
    m_dragState = kDragNone;
    const std::uint32_t mode = EditMode();
    const bool handOrZoom = (mode & (kModeHand | kModeZoom)) != 0;
    // The controller drags come before the edit modes and replace them, except in the hand and
    // zoom modes. The undo group opened here stays open through the moves and is ended in
    // OnLButtonUp, so the whole drag is one undo step.
    if (m_velocityController && !handOrZoom) {
        m_anchor = MakeViewPoint(point);
        m_controllerFrom = point;
        m_dragState = kDragVelocity;
        m_recorder.Begin(kUndoChangeVelocity);
        return true;
    }
    if (m_tempoController && !handOrZoom) {
        // Tempo is drawn on the first staff of a line. A press on another staff starts no drag but
        // still counts as handled, so it cannot fall through to an edit mode.
        if (m_line != nullptr && m_staff == m_line->GetFirstStaff()) {
            m_anchor = MakeViewPoint(point);
            m_dragState = kDragTempo;
            m_recorder.Begin(kUndoEditTempo);
            StartTempoDrag(point);
            UpdateAllViews();
        }
        return true;
    }
    // Tool picking ends the press here, before any mode branch can insert, delete or select at the
    // same point.
    if (ctrl) {
        PickToolFromScore(point);
        return true;
    }
    if ((mode & kModeInsert) != 0 && InsertTextAt(point))
        return true;
    if ((mode & kModeInsert) != 0 && IsSpanningToolOn()) {
        // The band collects the notes; the release inserts the marking over them.
        m_dragState = kDragSpan;
        // The old selection loses its highlight before it is dropped; once the list is gone,
        // nothing here could tell which boxes to turn off.
        if (m_selection != nullptr)
            m_selection->HighlightAll(*this, false);
        m_selection.reset();
        StartBand(point);
    }
    // With a spanning tool on, the marking is inserted at the release, so the press must not
    // insert anything as well.
    if ((mode & kModeInsert) != 0 && m_dragState != kDragSpan)
        InsertAt(point, true);
    if ((mode & kModeDelete) != 0)
        DeleteAt(point);
    if ((mode & kModeNudge) != 0) {
        CDragHandle* handle = m_staff->FindHandleAt(point.x, point.y);
        DropHitBox();
        if (handle != nullptr) {
            // The handle's identity is kept, not its pointer, since MoveHandle lays the line out
            // again after each step and must then find the handle anew. The group opened below
            // collects all the moves until the release.
            m_handle = handle->GetIdentity();
            m_anchor = MakeViewPoint(point);
            m_dragState = kDragHandle;
            handle->BeginDrag();
            m_recorder.Begin(kUndoEditShape);
            UpdateAllViews();
        }
    }
    if ((mode & kModeVoiceColour) != 0)
        ChangeVoiceAt(point);
    if ((mode & kModeSelectOnly) != 0 && !IsPagePreview()) {
        m_dragState = kDragSelect;
        if (!ctrl)
            m_selection.reset();
        ClearPartMarks();
        // The list built by an earlier drag is dropped before the new band starts, so that
        // DragBand does not compare its first hits with old ones.
        m_building.reset();
        StartBand(point);
        SelectInRect(true, false);
    }
    if ((mode & (kModePasteOnly | kModePasteReplace)) != 0) {
        const bool replace = (mode & kModePasteOnly) == 0;
        // A press on a symbol pastes relative to that symbol; elsewhere the page x decides the
        // place.
        if (m_hitBox != nullptr && m_hitBox->GetOwner() != nullptr)
            PasteAtSymbol(&m_hitBox->GetOwner()->GetLayoutObject(), replace);
        else
            PasteAtPoint(ToPagePoint(point).x, replace);
    }
    if ((mode & kModeZoom) != 0) {
        m_dragState = kDragZoomRect;
        StartBand(point);
    } else {
        EnsureInSync();
        ClearPartHighlights();
    }
    if ((mode & kModeProperties) != 0 && OpenPropertiesAt(point))
        return true;
    return true;
}

bool CScoreEditor::OnMouseMove(CPoint point, unsigned flags) {
    const bool ctrl = (flags & kMouseCtrl) != 0 && !IsPagePreview();
    if (m_textEditor != nullptr) {
        // The text is redrawn only while the left button is held, when the move can change the
        // marked text. The result tells the caller the same thing.
        const bool dragging = (flags & kMouseLeft) != 0;
        m_textEditor->OnMouseMove(point, flags);
        if (dragging)
            m_host.Invalidate(nullptr);
        return dragging;
    }
    EnsureInSync();
    m_host.ShowPointerPosition(ToPagePoint(point));
    UpdateInsertionCursor(point);
    // The button handlers choose the state and this switch only continues it. Most states store
    // the pointer in m_anchor, which AutoScroll and OnCaptureLost read later, when they have no
    // pointer position of their own.
    switch (m_dragState) {
        case kDragNone: {
            m_anchor = MakeViewPoint(point);
            const bool pageChanged = SwitchPageAt(point);
            // Both results are computed before they are joined. Written directly into the ||
            // expression, a page change would skip UpdateHover and leave the hover on the old
            // page.
            const bool staffChanged = UpdateHover(point, false, ctrl);
            UpdateStemDirectionBit(point);
            return pageChanged || staffChanged;
        }
        case kDragHandle:
            return MoveHandle(point);
        case kDragSelect:
        case kDragMeasures:
        case kDragSpan:
            m_anchor = MakeViewPoint(point);
            AutoScrollCheck(point);
            DragBand(point, ctrl);
            return false;
        case kDragZoomRect:
            m_anchor = MakeViewPoint(point);
            AutoScrollCheck(point);
            DrawRubberBand(point);
            return false;
        case kDragVelocity:
            m_anchor = MakeViewPoint(point);
            SetVelocitiesAlongDrag(point);
            return false;
        case kDragTempo:
            m_anchor = MakeViewPoint(point);
            DrawTempoAlongDrag(point);
            return false;
        default:
            m_anchor = MakeViewPoint(point);
            return false;
    }
}

// Returns true while the dragged handle still exists. The handle is looked up twice by its
// identity: before the move, and again after the new layout, which may have removed it.
bool CScoreEditor::MoveHandle(CPoint point) {
    CDragHandle* handle = m_staff != nullptr ? m_staff->FindHandle(m_handle) : nullptr;
    if (handle == nullptr)
        return false;
    const CPoint at = ToPagePoint(point);
    const std::int32_t step = m_staff->YToStep(at.y);
    // The low 16 bits of the step go to bits 8 to 23, and the staff flags of the old position are
    // put back above them. With step 5 and an old position of 0x21000300 the result is 0x21000500.
    // A step of -1 becomes 0xFFFF first, so its sign cannot spill into the flags.
    const auto position = static_cast<std::int32_t>(((static_cast<std::uint32_t>(step) & 0xFFFFU) << 8) |
                                                    (static_cast<std::uint32_t>(handle->GetY()) & kHandleStaffFlags));
    handle->MoveTo(at.x, position, &m_recorder);
    if (m_line != nullptr)
        m_line->Layout(m_score.GetLayoutBoxPool(), m_score.GetDragHandlePool(), false);
    if (m_staff->FindHandle(m_handle) != nullptr)
        return true;
    // The handle vanished in the new layout, so the drag is finished as by a release; otherwise
    // its undo group would stay open with nothing left to move.
    OnLButtonUp();
    return false;
}

void CScoreEditor::DragBand(CPoint point, bool ctrl) {
    if (m_rubberBand == nullptr)
        return;
    // The hits are collected with the pointer's true position. DrawRubberBand, called last, then
    // pulls the end back inside the window for drawing, so the collecting has to come first.
    m_rubberBand->MoveEnd(MakeViewPoint(point));
    auto fresh = std::make_unique<CHitList>();
    fresh->AttachSelection(m_rubberBand.get());
    fresh->SetArea(BandRect());
    if (m_dragState == kDragMeasures) {
        CollectMeasuresInRect(*fresh);
        // Each move starts the delayed update again; OnTimer then refreshes all the views once and
        // stops the timer.
        m_host.StartTimer(IScoreEditorHost::kTimerDelayedUpdate, kDelayedUpdateMs);
    } else if (m_dragState == kDragSpan && IsTempoChangeToolOn()) {
        CollectStaffBoxesInRect(*fresh, EditMode(), SelectedTool());
    } else {
        CollectBoxesInRect(*fresh, EditMode(), SelectedTool(), ctrl);
    }
    // Boxes that the band has left are turned off first, then the new list is lit. m_building
    // keeps the list for the comparison at the next move.
    if (m_building != nullptr) {
        std::unique_ptr<CHitList> gone = m_building->Subtract(*fresh);
        gone->HighlightAll(*this, false);
    }
    fresh->HighlightAll(*this, true);
    m_building = std::move(fresh);
    DrawRubberBand(point);
}

void CScoreEditor::DrawRubberBand(CPoint point) {
    if (m_rubberBand == nullptr)
        return;
    // The band's end stays 1 pixel inside the window's left and top edges and 2 inside its right and bottom.
    const CRect client = m_host.GetVisibleRect();
    // For a window from 0 to 800, x is held between 1 and 798. The inner max matters in a tiny
    // window: with a width of 2 the upper limit would be 0, below the lower limit 1, and
    // std::clamp requires its limits in order.
    const CPoint end{std::clamp(point.x, client.left + 1, std::max(client.left + 1, client.right - 2)),
                     std::clamp(point.y, client.top + 1, std::max(client.top + 1, client.bottom - 2))};
    m_rubberBand->MoveEnd(MakeViewPoint(end));
    m_rubberBand->UpdateDirection();
    m_host.Invalidate(nullptr);
}

void CScoreEditor::AutoScrollCheck(CPoint point) {
    // The timer is stopped first and started again only if the pointer is outside, so moving back
    // into the window ends the scrolling.
    m_host.StopTimer(IScoreEditorHost::kTimerAutoScroll);
    const CRect client = m_host.GetVisibleRect();
    if (point.x < client.left || point.x >= client.right || point.y < client.top + 1 || point.y >= client.bottom - 2)
        m_host.StartTimer(IScoreEditorHost::kTimerAutoScroll, 0);
}

void CScoreEditor::OnLButtonUp() {
    EnsureInSync();
    // The state at the moment of the release is kept in a local, because branches below reset
    // m_dragState before they are done with it.
    const int state = m_dragState;
    if (state == kDragSelect || state == kDragSpan) {
        // The provisional list of the drag is dropped and the final selection is made from the
        // band. State 1 marks a selection made with the left button; OnRButtonUp sets 2.
        m_building.reset();
        SelectInRect(true, false);
        if (m_selection != nullptr)
            m_selection->SetState(1);
    }
    if (state == kDragSelect) {
        if (m_selection != nullptr)
            m_selection->HighlightAll(*this, true);
        EnsureInSync();
        m_rubberBand.reset();
        m_bandShown = false;
        m_dragState = kDragNone;
        m_cursor->firstCountdown = 1;
        ClearPartHighlights();
    } else if (state == kDragSpan) {
        // The spanning marking of the tool that is on goes over the selection.
        InsertSpanningMarkings();
        ClearSelection(true);
    } else if (state == kDragZoomRect && m_rubberBand != nullptr) {
        // A band dragged up or to the left has its edges the wrong way round. Dragging from (300,
        // 200) to (100, 50) still gives left 100, top 50, right 300 and bottom 200.
        const CRect band = BandRect();
        m_host.ZoomToRect({std::min(band.left, band.right), std::min(band.top, band.bottom),
                           std::max(band.left, band.right), std::max(band.top, band.bottom)});
        EnsureInSync();
        m_rubberBand.reset();
        m_bandShown = false;
    } else if (state == kDragHandle && m_recorder.GetDepth() > 0) {
        if (m_part != nullptr)
            m_part->RequestRepaginate();
        EnsureInSync();
        // The systems are resized before End, so that the changes of width belong to the same undo
        // step as the moved handle.
        if (m_line != nullptr)
            m_line->ResizeSystems(&m_recorder, 0);
        ClearPartHighlights();
        m_recorder.End();
        EnsureInSync();
    } else if (state == kDragVelocity || state == kDragTempo) {
        m_dragState = kDragNone;
        m_recorder.End();
        if (state == kDragTempo)
            RefreshPageLines();
        EnsureInSync();
    }
    EndDrag();
}

// The common end of both buttons' drags. It is also reached when no drag was running, and is
// harmless then: it stops the scroll timer and closes whatever group is open.
void CScoreEditor::EndDrag() {
    m_host.StopTimer(IScoreEditorHost::kTimerAutoScroll);
    m_dragState = kDragNone;
    m_cursor->firstCountdown = 3;
    CloseOpenGroups();
}

void CScoreEditor::OnCaptureLost() {
    // Another window took the pointer mid-drag: the drag ends as on a release of its button, so that no undo
    // group stays open and no band is left behind.
    if (m_dragState == kDragMeasures || m_dragState == kDragZoomOut) {
        // OnRButtonUp needs a point, and the last one stored in m_anchor serves. In the zoom-out
        // state this means that the zoom is carried out around that point.
        const TViewPoint at = m_anchor;
        OnRButtonUp({at.clientX, at.clientY});
    } else if (m_dragState != kDragNone) {
        OnLButtonUp();
    } else {
        CloseOpenGroups();
    }
}

// --- right button ---------------------------------------------------------------------------------------------

void CScoreEditor::OnRButtonDown(CPoint point, unsigned flags) {
    const bool ctrl = (flags & kMouseCtrl) != 0;
    if (m_textEditor != nullptr) {
        if (!m_textEditor->HitTest(point, true))
            CommitTextEdit(true);
        else
            ChooseTextStyle();
        m_host.Invalidate(nullptr);
        return;
    }
    SwitchPageAt(point);
    UpdateHover(point, false, false);
    // Right presses do nothing while a controller is being edited, nor outside the staves.
    if (m_staff == nullptr || IsControllerEditing())
        return;
    m_dragState = kDragNone;
    m_cursor->firstCountdown = 1;
    const std::uint32_t mode = EditMode();
    if ((mode & kModeInsert) != 0)
        InsertAt(point, false);
    // Zooming out waits for the release, which supplies the point to zoom around.
    if ((mode & kModeZoom) != 0)
        m_dragState = kDragZoomOut;
    if ((mode & kModeSelectOnly) != 0 && !IsPagePreview()) {
        m_dragState = kDragMeasures;
        if (!ctrl)
            m_selection.reset();
        ClearPartMarks();
        m_building.reset();
        StartBand(point);
        SelectInRect(false, true);
        // The measures under the press are collected at once, so a right click without any
        // movement already selects.
        if (m_selection != nullptr)
            CollectMeasuresInRect(*m_selection);
        UpdateAllViews();
        m_host.StartTimer(IScoreEditorHost::kTimerDelayedUpdate, kDelayedUpdateMs);
    }
}

void CScoreEditor::OnRButtonUp(CPoint point) {
    EnsureInSync();
    if (m_dragState == kDragZoomOut) {
        const TViewPoint at = MakeViewPoint(point);
        m_host.ZoomAround({at.docX, at.docY}, kZoomOutFactor);
    }
    if (m_dragState == kDragSelect || m_dragState == kDragMeasures) {
        if (m_selection == nullptr)
            m_selection = std::make_unique<CHitList>();
        // The list is emptied of candidates and tied to the band before SelectInRect fills it with
        // the final result; the band is released only after that.
        m_selection->ClearCandidates();
        m_selection->AttachSelection(m_rubberBand.get());
        m_building.reset();
        SelectInRect(false, true);
        if (m_selection != nullptr) {
            m_selection->SetState(2);
            m_selection->HighlightAll(*this, true);
        }
        EnsureInSync();
        m_rubberBand.reset();
        m_bandShown = false;
        m_cursor->firstCountdown = 1;
        ClearPartHighlights();
    }
    m_host.StopTimer(IScoreEditorHost::kTimerAutoScroll);
    m_host.StopTimer(IScoreEditorHost::kTimerDelayedUpdate);
    UpdateAllViews();
    EndDrag();
}

bool CScoreEditor::OnMouseLeave() {
    EnsureInSync();
    DropHitBox();
    // The point (-1, -1) stands for no position: UpdateInsertionCursor leaves the cursor hidden
    // for negative coordinates.
    return OnMouseMove({-1, -1}, 0);
}

// --- timers ---------------------------------------------------------------------------------------------------

void CScoreEditor::OnTimer(int id) {
    if (id == IScoreEditorHost::kTimerAutoScroll) {
        AutoScroll();
    } else if (id == IScoreEditorHost::kTimerDelayedUpdate) {
        UpdateAllViews();
        // The delayed update fires once per start; a further move or press has to start it again.
        m_host.StopTimer(IScoreEditorHost::kTimerDelayedUpdate);
    } else if (id == IScoreEditorHost::kTimerCaret) {
        m_caretVisible = !m_caretVisible;
        if (m_textEditor != nullptr)
            m_host.Invalidate(nullptr);
    } else if (id == IScoreEditorHost::kTimerFretMark) {
        m_host.StopTimer(IScoreEditorHost::kTimerFretMark);
        UnmarkNote();
        m_host.Invalidate(nullptr);
    }
}

// Called at each tick while the pointer is past an edge, so the band grows even if the mouse
// stands still. The work is skipped when the view cannot move any further.
void CScoreEditor::AutoScroll() {
    if (m_rubberBand == nullptr)
        return;
    const CRect client = m_host.GetVisibleRect();
    int dx = 0;
    int dy = 0;
    // The scroll speed grows with the distance: half the overshoot per tick. A pointer 30 pixels
    // past the right edge scrolls by 15, while 1 pixel gives 0 through the integer division.
    if (m_anchor.clientX < client.left)
        dx = (m_anchor.clientX - client.left) / 2;
    else if (m_anchor.clientX > client.right)
        dx = (m_anchor.clientX - client.right) / 2;
    if (m_anchor.clientY < client.top)
        dy = (m_anchor.clientY - client.top) / 2;
    else if (m_anchor.clientY > client.bottom)
        dy = (m_anchor.clientY - client.bottom) / 2;
    if (dx == 0 && dy == 0)
        return;
    const CPoint moved = m_host.ScrollBy(dx, dy);
    if (moved.x == 0 && moved.y == 0)
        return;
    // The anchor moves by the distance really scrolled, not the distance asked for, so the end of
    // the band keeps step with the view near the limits of the score.
    m_anchor = MakeViewPoint({m_anchor.clientX + moved.x, m_anchor.clientY + moved.y});
    if (m_dragState == kDragZoomRect)
        DrawRubberBand({m_anchor.clientX, m_anchor.clientY});
    else
        DragBand({m_anchor.clientX, m_anchor.clientY}, false);
}

// --- insertion cursor -----------------------------------------------------------------------------------------

void CScoreEditor::UpdateInsertionCursor(CPoint point) {
    // Hidden first, so that each early return below leaves no cursor behind.
    m_cursor->visible = 0;
    const bool noteTool = m_host.GetPaletteManager().FindSelectedToolInRange(kFirstNoteTool, kLastNoteTool) != 0;
    if ((EditMode() & kModeInsert) == 0 || IsControllerEditing() || !noteTool || point.x < 0 || point.y < 0 ||
        m_staff == nullptr)
        return;
    const CPoint at = ToPagePoint(point);
    int x = at.x;
    // Over a symbol the cursor snaps to 4 units left of its box. Box positions count from the
    // staff's left edge: with the staff at 50 and X1 at 120, x becomes 166, and firstX is stored
    // as 116.
    if (m_hitBox != nullptr && m_hitBox->GetOwner() != nullptr)
        x = m_staff->GetLeftX() + m_hitBox->GetX1() - 4;
    if (x < m_staff->GetLeftX() || x > m_staff->GetRightX())
        return;
    m_cursor->visible = 1;
    m_cursor->firstX = x - m_staff->GetLeftX();
    m_cursor->firstY = at.y;
    m_host.Invalidate(nullptr);
}

void CScoreEditor::UpdateStemDirectionBit(CPoint point) {
    const std::uint32_t mode = EditMode();
    if ((mode & (kModeHand | kModeZoom)) != 0 || m_staff == nullptr)
        return;
    const std::int32_t step = m_staff->YToStep(ToPagePoint(point).y) & 0xFFFF;
    const std::int32_t middle = (m_staff->GetTopStep() + m_staff->GetBottomStep()) / 2 & 0xFFFF;
    const bool inverted = (mode & 0x1) != 0;
    const bool low = step <= middle;
    // Normally a step at or below the middle value clears the bit and a higher one sets it; mode
    // bit 0x1 swaps the two. With steps 2 and 10 at the staff's edges the middle is 6, so step 6
    // clears the bit and step 7 sets it.
    const std::uint32_t bit = inverted != low ? 0 : kModeAlternative;
    // Nothing is sent when the bit already has the right value, which spares a cursor refresh on
    // almost every move.
    if ((mode & kModeAlternative) == bit)
        return;
    m_host.GetPaletteManager().SetEditModeFlags(kModeAlternative, bit);
    m_host.RefreshCursor();
}

}  // namespace corv
