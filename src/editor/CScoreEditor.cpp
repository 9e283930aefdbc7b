/*
 * Turns a stored position (page, line and staff index) into pointers to the score's page, part,
 * line and staff, and scrolls and draws the view around them. The pointers and the painter's
 * layout hold while m_stamp equals the score's change counter; Resync rebuilds them from the
 * indices, and the queries reach it through EnsureInSync. Navigation changes the indices and then
 * resyncs or drops the stamp. SetCurrentFromBox goes the other way, from a layout box to pointers
 * and indices. Resync forgets the hit box, so a box has to be used before it.
 */
#include "editor/CScoreEditor.h"

#include "app/shell/CPaletteManager.h"
#include "editor/CTextEditor.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CInsertionCursor.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CSelectionRect.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "platform/gdi/CDeviceContext.h"
#include "properties/IPropertiesOwner.h"
#include "symbols/CTextChunk.h"

#include <algorithm>
#include <climits>

namespace corv {

namespace {

// Application preferences the editor reads.
constexpr std::int32_t kPrefShowActiveStaff = 65;
constexpr std::int32_t kPrefColourPrinting = 1539;

constexpr std::uint32_t kModeHiddenSymbols = 0x10000;

// Box drawing flag: the box stands on the active staff.
constexpr int kDrawActiveStaff = 8;
constexpr ColorRef kBandColour = MakeRgb(0, 0, 200);

}  // namespace

// The cursor keeps the painter's address, so m_painter must stay declared before m_cursor. The
// stamp starts at 0, which makes the first query read the layout.
CScoreEditor::CScoreEditor(CScore& score, COperationRecorder& recorder, IScoreEditorHost& host)
    : m_score(score),
      m_recorder(recorder),
      m_host(host),
      m_painter(&score.GetTextStyles().Styles(), host.GetAppProperties()),
      m_cursor(std::make_unique<CInsertionCursor>(&m_painter)) {
    m_painter.SetZoom(100);
}

CScoreEditor::~CScoreEditor() {
    // An entry still open is dropped: its text symbol is drawn again as it was.
    m_textEditor.reset();
    // m_textSymbol can also be null or the vertical event of a lyric entry; the cast then gives
    // null and no flag is touched.
    if (auto* text = dynamic_cast<CTextChunk*>(m_textSymbol))
        text->SetBeingEdited(false);
    if (m_hitBox != nullptr)
        m_hitBox->UnhighlightOwner();
}

// A zoom of zero or less is ignored, which also keeps GetZoom usable as a divisor in
// CopyAreaAsBitmap.
void CScoreEditor::SetZoom(double zoom) {
    if (zoom <= 0)
        return;
    m_painter.SetZoom(zoom);
    m_stamp = 0;
}

// --- keeping in step -----------------------------------------------------------------------------------------

bool CScoreEditor::IsInSync() const {
    // A stamp of 0 means out of step whatever the counter says, so setting it to 0 is enough to
    // force a rebuild at the next access. While the score's counter is itself 0, every check
    // answers false.
    return m_stamp != 0 && m_stamp == m_score.GetChangeCounter();
}

// Settles the indices from the outside in: page, then line on that page, then staff in that line.
// A false answer, for a score without pages or a page without lines, leaves m_stamp untouched.
bool CScoreEditor::Resync() {
    const int pages = m_score.GetPageCount();
    // Pages may have gone since the last visit: index 7 in a score of 5 pages becomes 4.
    if (m_pageIndex >= pages)
        m_pageIndex = pages - 1;
    if (m_pageIndex < 0)
        return false;
    m_page = m_score.GetPageAt(m_pageIndex);
    m_part = m_page->GetPart();
    m_partIndex = m_part != nullptr ? m_part->GetPartIndex() : 0;
    if (m_page->GetLineCount() == 0)
        return false;
    // The clamp is also relied on by GoToPreviousSystem, which passes INT_MAX to mean the last
    // line.
    m_lineIndex = std::min(m_lineIndex, m_page->GetLineCount() - 1);
    m_line = m_page->GetLine(m_lineIndex);
    // A line without staves makes the index -1, which the next statement turns into a null staff.
    if (m_line != nullptr && m_staffIndex >= m_line->GetStaffCount())
        m_staffIndex = m_line->GetStaffCount() - 1;
    m_staff = m_line != nullptr && m_staffIndex >= 0 ? m_line->GetStaff(m_staffIndex) : nullptr;

    // The layout boxes are rebuilt with the pages: any box pointer kept from before is gone.
    m_painter.ResetLayout(static_cast<std::uint32_t>(m_score.GetViewMode()));
    m_score.BuildPainterLayout(m_painter);
    // Read after the layout is built, so a counter moved by the building itself would not leave
    // the editor out of step.
    m_stamp = m_score.GetChangeCounter();
    m_hitBox = nullptr;
    return true;
}

void CScoreEditor::ResyncIfNeeded() {
    // The request goes first so that a counter it moves is noticed by the check below.
    if (m_part != nullptr)
        m_part->RequestRepaginate();
    if (!IsInSync())
        Resync();
}

bool CScoreEditor::EnsureInSync() {
    return IsInSync() || Resync();
}

// Needed after the indices changed, because the score's counter doesn't move then and IsInSync
// would still answer true with the old pointers.
void CScoreEditor::ForceResync() {
    m_stamp = 0;
    if (m_score.GetChangeCounter() != 0)
        Resync();
}

void CScoreEditor::RefreshView() {
    m_host.RebuildRulerMarkers();
    m_host.Invalidate(nullptr);
}

void CScoreEditor::UpdateAllViews() {
    m_host.UpdateAllViews(0);
}

// --- queries --------------------------------------------------------------------------------------------------

int CScoreEditor::GetPartCount() {
    EnsureInSync();
    return m_score.GetPartCount();
}

int CScoreEditor::GetCurrentPartIndex() {
    EnsureInSync();
    return m_partIndex;
}

int CScoreEditor::GetPageCount() {
    EnsureInSync();
    return m_part != nullptr ? m_part->GetPageCount() : 0;
}

int CScoreEditor::GetCurrentPageIndex() {
    EnsureInSync();
    return m_page != nullptr ? m_page->GetPageIndex() : -1;
}

int CScoreEditor::GetCurrentPageListIndex() {
    EnsureInSync();
    return m_pageIndex;
}

int CScoreEditor::GetCurrentLineIndex() {
    EnsureInSync();
    return m_lineIndex;
}

int CScoreEditor::GetCurrentStaffIndex() {
    EnsureInSync();
    return m_staffIndex;
}

CSize CScoreEditor::GetCurrentPageSize() {
    EnsureInSync();
    return m_page != nullptr ? CSize{m_page->GetWidth(), m_page->GetHeight()} : CSize{};
}

// The number counts within the part and starts at 1, so the first page of a later part is "1"
// again.
std::string CScoreEditor::GetCurrentPageName() {
    EnsureInSync();
    return m_page != nullptr ? std::to_string(m_page->GetPageIndex() + 1) : "?";
}

CSize CScoreEditor::GetScoreExtent() {
    EnsureInSync();
    return {m_painter.Scale(m_painter.LayoutRight()), m_painter.Scale(m_painter.LayoutBottom())};
}

CPoint CScoreEditor::GetCurrentPageOrigin(bool deviceUnits) {
    EnsureInSync();
    // A negative page index is raised to 0 before the cast, which would otherwise make it a huge
    // unsigned value. An index past the painter's pages gives the zero point.
    const auto index = static_cast<std::size_t>(std::max(m_pageIndex, 0));
    if (index >= m_painter.Pages().size())
        return {};
    return deviceUnits ? m_painter.GetPageDeviceOrigin(index) : m_painter.GetPageOrigin(index);
}

bool CScoreEditor::IsLastPage() {
    EnsureInSync();
    return m_pageIndex >= m_score.GetPageCount() - 1;
}

CPart* CScoreEditor::ResyncAndGetCurrent() {
    EnsureInSync();
    return m_part;
}

CScorePage* CScoreEditor::GetCurrentPage() {
    EnsureInSync();
    return m_page;
}

CSystemLayout* CScoreEditor::GetCurrentLine() {
    EnsureInSync();
    return m_line;
}

CStaffLayout* CScoreEditor::GetCurrentStaff() {
    EnsureInSync();
    return m_staff;
}

std::uint32_t CScoreEditor::EditMode() const {
    return m_host.GetPaletteManager().EditMode();
}

int CScoreEditor::SelectedTool() const {
    return m_host.GetPaletteManager().GetSelectedPaletteTool();
}

bool CScoreEditor::IsPagePreview() const {
    return m_host.IsPagePreview();
}

bool CScoreEditor::IsNudgeMode() const {
    return (EditMode() & kModeNudge) != 0;
}

bool CScoreEditor::IsHiddenSymbolsMode() const {
    return (EditMode() & kModeHiddenSymbols) != 0;
}

bool CScoreEditor::IsPropertiesMode() const {
    return (EditMode() & kModeProperties) != 0;
}

bool CScoreEditor::IsStaffLocked() const {
    return (EditMode() & kModeTemporaryTool) != 0 || m_host.IsCapsLockOn();
}

// The order of the tests decides. Preview and pictures treat every staff as active, and controller
// editing none. The staff lock comes before the preference, so it works with the preference off.
// After that a line dialog widens the answer to the current line, and hand mode, zoom mode or
// playback to every staff.
bool CScoreEditor::IsStaffActive(const CStaffLayout* entry) {
    if (IsPagePreview() || m_bitmapRender)
        return true;
    if (IsControllerEditing())
        return false;
    EnsureInSync();
    if (IsStaffLocked() && entry != m_staff)
        return false;
    const IPropertiesOwner* app = m_host.GetAppProperties();
    if (app == nullptr || !app->GetPrefBool(kPrefShowActiveStaff))
        return true;
    if (m_lineDialog)
        return entry != nullptr && entry->GetLine() == m_line;
    if ((EditMode() & (kModeHand | kModeZoom)) != 0 || m_host.IsPlaying())
        return true;
    return entry == m_staff;
}

void CScoreEditor::SetControllerEditing(bool velocity, bool tempo) {
    m_velocityController = velocity;
    m_tempoController = tempo;
}

// m_controller holds the kind in its high four bits and the display in its low four: 0x12 is
// velocity in display 2, and display 3 makes it 0x13. Displays outside 0 to 3 are ignored.
void CScoreEditor::SetControllerDisplay(int display) {
    if (display < 0 || display > 3)
        return;
    const bool editing = display >= 2;
    // Read before m_controller is overwritten, or the change into or out of editing could not be
    // seen.
    const bool wasEditing = GetControllerDisplay() >= 2;
    m_controller = (m_controller & 0xF0) | display;
    CPaletteManager& palettes = m_host.GetPaletteManager();
    // Tools are saved only on entering displays 2 or 3 and restored only on leaving them. A change
    // from 2 to 3 does neither, since saving again would replace the user's tools with the cleared
    // ones.
    if (editing && !wasEditing) {
        palettes.SaveToolState();
        palettes.ClearPaletteSelection(true);
        palettes.SetEditModeFlags(kExclusiveModes, 0);
    } else if (!editing && wasEditing) {
        palettes.RestoreToolState();
    }
    m_velocityController = IsVelocityController() && display != 0;
    m_tempoController = IsTempoController() && display != 0;
    m_host.RefreshCursor();
}

// Swaps the kind and keeps the display, 0x22 becoming 0x12. Setting the same display again leaves
// the palettes alone and only works out the two controller flags anew.
void CScoreEditor::SelectVelocityController() {
    m_controller = (m_controller & 0x0F) | kControllerVelocity;
    SetControllerDisplay(GetControllerDisplay());
}

void CScoreEditor::SelectTempoController() {
    m_controller = (m_controller & 0x0F) | kControllerTempo;
    SetControllerDisplay(GetControllerDisplay());
}

// --- navigation -----------------------------------------------------------------------------------------------

bool CScoreEditor::HasNextPart() {
    EnsureInSync();
    return m_partIndex < m_score.GetPartCount() - 1;
}

bool CScoreEditor::HasPreviousPart() {
    EnsureInSync();
    return m_partIndex > 0;
}

bool CScoreEditor::HasNextPage() {
    EnsureInSync();
    if (m_part == nullptr || m_page == nullptr)
        return false;
    // The last page of a part still has a next page when another part follows, so page moves run
    // across part borders.
    return m_partIndex < m_score.GetPartCount() - 1 || m_page->GetPageIndex() < m_part->GetPageCount() - 1;
}

bool CScoreEditor::HasPreviousPage() {
    EnsureInSync();
    return m_page != nullptr && (m_partIndex >= 1 || m_page->GetPageIndex() > 0);
}

bool CScoreEditor::HasNextSystem() {
    // HasNextPage must be called first: it brings m_page and m_lineIndex in step before they are
    // read here.
    return HasNextPage() || (m_page != nullptr && m_lineIndex < m_page->GetLineCount() - 1);
}

bool CScoreEditor::HasPreviousSystem() {
    EnsureInSync();
    return m_page != nullptr && (m_partIndex > 0 || m_page->GetPageIndex() > 0 || m_lineIndex > 0);
}

void CScoreEditor::Moved() {
    // The callers have changed only indices. The resync comes before the scroll, which measures
    // with the new line and the painter's page origins.
    ForceResync();
    ScrollToCurrentLine(0, nullptr);
}

void CScoreEditor::GoToNextSystem() {
    // Called for its resync as well as its answer, so it stands before the test of m_page.
    const bool nextPage = HasNextPage();
    if (m_page == nullptr)
        return;
    const bool lastLine = m_lineIndex >= m_page->GetLineCount() - 1;
    if (!nextPage && lastLine)
        return;
    if (lastLine) {
        ++m_pageIndex;
        m_lineIndex = 0;
    } else {
        ++m_lineIndex;
    }
    Moved();
}

void CScoreEditor::GoToPreviousSystem() {
    EnsureInSync();
    if (m_page == nullptr || (m_pageIndex == 0 && m_lineIndex == 0))
        return;
    if (m_lineIndex == 0) {
        --m_pageIndex;
        // Stands for the last line of the page before, whose line count isn't known yet; Resync
        // cuts it down, to 2 on a page of 3 lines.
        m_lineIndex = INT_MAX;
    } else {
        --m_lineIndex;
    }
    Moved();
}

void CScoreEditor::GoToNextPage() {
    if (!HasNextPage())
        return;
    ++m_pageIndex;
    m_lineIndex = 0;
    Moved();
}

void CScoreEditor::GoToPreviousPage() {
    if (!HasPreviousPage())
        return;
    --m_pageIndex;
    m_lineIndex = 0;
    Moved();
}

void CScoreEditor::GoToNextPart() {
    if (!HasNextPart())
        return;
    // m_pageIndex counts through the pages of all parts, so the page after this part's last one
    // opens the next part: last page 4 leads to 5.
    m_pageIndex = m_score.GetPageIndex(m_part->GetLastPage()) + 1;
    m_lineIndex = 0;
    Moved();
}

void CScoreEditor::GoToPreviousPart() {
    if (!HasPreviousPart())
        return;
    // Lands on the last page of the part before, at its first line: a part starting at page 5
    // leads to page 4.
    m_pageIndex = m_score.GetPageIndex(m_part->GetFirstPage()) - 1;
    m_lineIndex = 0;
    Moved();
}

// Needs no upper bound, since Resync clamps the index. Unlike GoToNextPage it doesn't scroll and
// leaves the resync to the next access.
void CScoreEditor::NextPage() {
    ++m_pageIndex;
    m_stamp = 0;
}

void CScoreEditor::PreviousPage() {
    if (m_pageIndex > 0)
        --m_pageIndex;
    m_stamp = 0;
}

void CScoreEditor::GoToLocation(int kind, int number) {
    EnsureInSync();
    m_lineIndex = 0;
    if (kind == 0) {
        auto* part = dynamic_cast<CPart*>(m_score.GetPart(number - 1));
        if (part == nullptr || part->GetFirstPage() == nullptr)
            return;
        m_pageIndex = m_score.GetPageIndex(part->GetFirstPage());
    } else if (kind == 1) {
        if (number < 1 || number > m_score.GetPageCount())
            return;
        m_pageIndex = number - 1;
    } else if (kind == 2 && m_part != nullptr) {
        // Searches the current part only. When no line holds the bar, the page stays and its first
        // line becomes current, because m_lineIndex was set to 0 above.
        for (int p = 0; p < m_part->GetPageCount(); ++p) {
            const CScorePage* page = m_part->GetPage(p);
            if (const CSystemLayout* line = page->FindLineByBarNumber(number)) {
                m_pageIndex = m_score.GetPageIndex(page);
                m_lineIndex = page->IndexOfLine(line);
                break;
            }
        }
    }
    Moved();
}

bool CScoreEditor::SwitchPageAt(CPoint point) {
    EnsureInSync();
    const TViewPoint at = MakeViewPoint(point);
    const int index = m_painter.PageAtPoint({at.docX, at.docY});
    // A negative index means that the point is on no page. The line index is kept through the
    // switch and clamped by Resync if the new page has fewer lines.
    if (index < 0 || index == m_pageIndex)
        return false;
    const CScorePage* before = m_page;
    m_pageIndex = index;
    ForceResync();
    return m_page != before;
}

// Sets pointers and indices together without a resync, which would rebuild the boxes and clear the
// hit box just stored. A box that doesn't lead to a staff, line and page changes nothing.
void CScoreEditor::SetCurrentFromBox(CLayoutBox* box) {
    auto* entry = box != nullptr ? dynamic_cast<CStaffLayout*>(box->GetLayoutItem()) : nullptr;
    CSystemLayout* line = entry != nullptr ? entry->GetLine() : nullptr;
    CScorePage* page = line != nullptr ? line->GetPage() : nullptr;
    if (page == nullptr)
        return;
    m_hitBox = box;
    m_staff = entry;
    m_line = line;
    m_page = page;
    m_part = page->GetPart();
    m_partIndex = m_part != nullptr ? m_part->GetPartIndex() : 0;
    m_pageIndex = m_score.GetPageIndex(page);
    m_lineIndex = page->IndexOfLine(line);
    m_staffIndex = line->IndexOfStaff(entry);
}

void CScoreEditor::ScrollToBox(CLayoutBox* box, bool onlyCurrentPart, const CRect* visible, bool wholeLine) {
    EnsureInSync();
    auto* entry = box != nullptr ? dynamic_cast<CStaffLayout*>(box->GetLayoutItem()) : nullptr;
    CSystemLayout* line = entry != nullptr ? entry->GetLine() : nullptr;
    CScorePage* page = line != nullptr ? line->GetPage() : nullptr;
    if (page == nullptr || (onlyCurrentPart && page->GetPart() != m_part))
        return;
    // All three indices are taken before ForceResync, which rebuilds the layout boxes; `box` must
    // not be used after it.
    m_pageIndex = m_score.GetPageIndex(page);
    m_lineIndex = page->IndexOfLine(line);
    m_staffIndex = line->IndexOfStaff(entry);
    ForceResync();
    if (wholeLine)
        ScrollToCurrentLine(0, visible);
    else
        ScrollToCurrentStaff(0, visible);
}

// --- scrolling ------------------------------------------------------------------------------------------------

CRect CScoreEditor::EntryRect(const CStaffLayout& entry) const {
    // ScrollToEntries checks m_pageIndex against the painter's pages before it calls this.
    const CPoint origin = m_painter.GetPageOrigin(static_cast<std::size_t>(m_pageIndex));
    const int left = m_painter.Scale(origin.x + entry.GetLeftX());
    const int right = m_painter.Scale(origin.x + entry.GetRightX());
    const int top = m_painter.Scale(origin.y + entry.StepToY(entry.GetTopStep()));
    const int bottom = m_painter.Scale(origin.y + entry.StepToY(entry.GetBottomStep()));
    return {left, top, right, bottom};
}

// Works on the span from the top of `first` to two staff heights below the line's last staff. A
// missing line or staff, or a page the painter doesn't have, means no scrolling.
void CScoreEditor::ScrollToEntries(const CStaffLayout* first, int margin, const CRect* visible) {
    if (m_line == nullptr || first == nullptr || m_line->GetStaffCount() == 0 ||
        static_cast<std::size_t>(m_pageIndex) >= m_painter.Pages().size())
        return;
    const CRect top = EntryRect(*first);
    const CStaffLayout& lastEntry = *m_line->GetLastStaff();
    const CRect last = EntryRect(lastEntry);
    const int bottom = last.bottom + 2 * m_painter.Scale(lastEntry.GetStaffHeight());
    const int marginX = m_painter.Scale(margin);
    if (visible == nullptr) {
        m_host.ScrollTo({top.left + marginX, top.top});
        return;
    }
    CPoint target{visible->left, visible->top};
    // The goal is the staff's left edge a tenth of the width inside the view. With a view from
    // 1000 to 2000 and no margin, a left edge at 2500 scrolls to 2400, while one at 1500 gives
    // 1400, which is already in view, and x stays.
    const int x = top.left - visible->Width() / 10 + marginX;
    if (x <= visible->left || x >= visible->right)
        target.x = x;
    if (top.top < visible->top || bottom > visible->bottom) {
        const int height = bottom - top.top;
        // A span that fits gets a sixth of the spare height above it: 300 high in a view of 900
        // with its top at 2000 scrolls to 1900. A taller one starts at the top edge, so its first
        // staff shows.
        target.y = height < visible->Height() ? top.top - (visible->Height() - height) / 6 : top.top;
    }
    if (target.x != visible->left || target.y != visible->top)
        m_host.ScrollTo(target);
}

void CScoreEditor::ScrollToCurrentLine(int margin, const CRect* visible) {
    EnsureInSync();
    ScrollToEntries(m_line != nullptr ? m_line->GetFirstStaff() : nullptr, margin, visible);
}

void CScoreEditor::ScrollToCurrentStaff(int margin, const CRect* visible) {
    EnsureInSync();
    ScrollToEntries(m_staff, margin, visible);
}

// --- drawing --------------------------------------------------------------------------------------------------

void CScoreEditor::DrawScore(CDeviceContext& dc, const CRect& clip, bool printing) {
    EnsureInSync();
    const IPropertiesOwner* app = m_host.GetAppProperties();
    // Printing, page preview and the clipboard picture count as finished output. They are drawn
    // black unless the colour preference is on, and also when there are no application properties
    // to ask.
    const bool rendered = printing || IsPagePreview() || m_bitmapRender;
    const bool black = rendered && (app == nullptr || !app->GetPrefBool(kPrefColourPrinting));
    // In Properties mode the current line shows its staff handles.
    m_score.DrawPages(m_painter, dc, clip, black, rendered, IsPropertiesMode() ? m_line : nullptr);
}

void CScoreEditor::DrawOverlays(CDeviceContext& dc) {
    // Out of step, m_line and m_hitBox may point at things that no longer exist, so nothing is
    // drawn over the pages.
    if (!IsInSync())
        return;
    if (IsNudgeMode() && m_line != nullptr) {
        // The handles of the current line, where a Nudge press finds them.
        m_painter.Begin(&dc, false, false);
        for (int s = 0; s < m_line->GetStaffCount(); ++s) {
            CStaffLayout& entry = *m_line->GetStaff(s);
            // Handles are built on first need and then reused by later paints.
            if (!entry.HandlesBuilt())
                entry.BuildHandles(m_score.GetDragHandlePool());
            entry.DrawHandles(m_painter);
        }
        m_painter.End();
    }
    if (m_hitBox != nullptr && m_staff != nullptr) {
        m_painter.Begin(&dc, false, false);
        m_hitBox->DrawOwnerBoxes(m_painter, m_staff, kDrawActiveStaff);
        m_painter.End();
    }
    if (m_rubberBand != nullptr && m_bandShown) {
        const TViewPoint start = m_rubberBand->GetStart();
        const TViewPoint end = m_rubberBand->GetEnd();
        // The corners are kept in layout units and scaled at each paint, so the band stays on the
        // same music after a zoom. The end may lie left of or above the start.
        const int x1 = m_painter.Scale(start.docX);
        const int y1 = m_painter.Scale(start.docY);
        const int x2 = m_painter.Scale(end.docX);
        const int y2 = m_painter.Scale(end.docY);
        const CPenSpec old = dc.SelectPen({kBandColour, 1, PenStyle::Solid});
        // The first corner is repeated to close the outline.
        const CPoint corners[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
        dc.Polyline(corners);
        dc.SelectPen(old);
    }
    DrawTextEditors(dc);
}

void CScoreEditor::HighlightBox(CLayoutBox* box, bool highlight) {
    if (box == nullptr)
        return;
    if (highlight)
        box->HighlightOwner();
    else
        box->UnhighlightOwner();
    m_host.Invalidate(nullptr);
}

void CScoreEditor::RedrawTouchedObject() {
    // The check keeps a hit box from an older layout from being used.
    if (m_hitBox != nullptr && IsInSync())
        HighlightBox(m_hitBox, true);
}

void CScoreEditor::DrawSelectionRect() {
    if (m_rubberBand != nullptr && m_bandShown)
        m_host.Invalidate(nullptr);
}

void CScoreEditor::DrawRubberBandArea(const CRect& area) {
    m_host.Invalidate(&area);
}

void CScoreEditor::DrawSelectionObject(CHitList* selection, bool highlight) {
    if (selection == nullptr)
        return;
    // The selection calls back into the two highlighters below, which only set the state; the
    // single repaint request follows once.
    selection->HighlightAll(*this, highlight);
    m_host.Invalidate(nullptr);
}

void CScoreEditor::HighlightBox(CScoreObject& object, bool on) {
    if (on)
        object.Highlight();
    else
        object.Unhighlight();
}

void CScoreEditor::HighlightMeasure(CMeasure& measure, bool on) {
    if (on)
        measure.HighlightMeasure();
    else
        measure.UnhighlightMeasure();
}

void CScoreEditor::CopyAreaAsBitmap(const CRect& area) {
    // A rectangle may be given from any corner to the opposite one, so its sides are put in order
    // before the size is tested.
    const CRect rect{std::min(area.left, area.right), std::min(area.top, area.bottom), std::max(area.left, area.right),
                     std::max(area.top, area.bottom)};
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // The picture is drawn at most at the clipboard's resolution: at a high zoom a page-sized selection would
    // otherwise ask for hundreds of millions of pixels.
    const double zoom = GetZoom();
    // The cap is 300 x 100 / 9144, about 3.28 percent, at which an inch of page takes 300 pixels.
    // At twice that zoom the scale is 0.5, and a rectangle 2000 wide makes a picture 1000 wide.
    const double pictureZoom = std::min(zoom, kPictureDpi * 100.0 / kUnitsPerInch);
    const double scale = pictureZoom / zoom;
    // A very thin rectangle could shrink to 0 here, so each side keeps at least one pixel.
    const int width = std::max(1, static_cast<int>(rect.Width() * scale));
    const int height = std::max(1, static_cast<int>(rect.Height() * scale));
    // Must be on while the pages are drawn: DrawScore and IsStaffActive read it to leave out the
    // on-screen look.
    m_bitmapRender = true;
    // The function captures locals by reference and relies on m_bitmapRender, so it has to run
    // before CopyPictureToClipboard returns.
    m_host.CopyPictureToClipboard(width, height, [&](CDeviceContext& dc) {
        m_painter.SetZoom(pictureZoom);
        // Setting the painter's zoom directly leaves the stamp alone, so EnsureInSync would see no
        // change; the layout is rebuilt explicitly.
        Resync();
        const CPoint origin = dc.GetViewportOrigin();
        const int left = static_cast<int>(rect.left * scale);
        const int top = static_cast<int>(rect.top * scale);
        // Moves the rectangle's corner to the picture's origin: a left edge of 400 at scale 0.5
        // shifts the drawing 200 to the left. The clip below uses the same shifted units.
        dc.SetViewportOrigin({origin.x - left, origin.y - top});
        DrawScore(dc, {left, top, left + width, top + height});
        dc.SetViewportOrigin(origin);
    });
    m_bitmapRender = false;
    // The view's own zoom and layout come back only if the picture used another zoom; otherwise
    // the layout just built already fits the view.
    if (m_painter.Zoom() != zoom) {
        m_painter.SetZoom(zoom);
        Resync();
    }
}

}  // namespace corv
