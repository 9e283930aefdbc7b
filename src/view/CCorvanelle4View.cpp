/*
 * Shows one score document in a scrollable pane and turns mouse, command and timer events into
 * calls on a score editor that is created once the document has a score. Changes run in a circle:
 * the editor or a command alters the score, the document is asked to update its views, and
 * OnDocumentUpdate brings the editor back in sync before it refreshes rulers, scroll sizes and the
 * window. Two panes can share a splitter; the first then shows the source images, and zoom and
 * scrolling pass between them. Printing has to run as OnBeginPrinting, OnPrint for each page,
 * OnEndPrinting. After OnDocumentClosing the document pointer is null.
 */
#include "view/CCorvanelle4View.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CStatusPaneStates.h"
#include "app/shell/CZoomWnd.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCVStatusBar.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZSplitter.h"
#include "app/ui/CTitleMenu.h"
#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "editor/CScoreEditor.h"
#include "editor/CTextEditor.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/CSystemLayout.h"
#include "layout/ViewMode.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "platform/gdi/CDeviceContext.h"
#include "platform/gdi/qt/CQtDeviceContext.h"
#include "playback/PlayHints.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "view/IKeyboardState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace corv {

namespace {

constexpr ColorRef kPaperColour = MakeRgb(255, 255, 255);
// Application preference "Print colors" (off: the score prints black).
constexpr TPropertyId kPrefPrintColors = 0x603;
// The texts the view shows.
constexpr int kStrPleaseWait = 63056;
// Used as a printf format that receives two ints, the page number and the page count, so a
// translation must keep both in that order.
constexpr int kStrPageOfPages = 24695;
constexpr int kStrLayoutProperties = 24764;
// Page units per inch and per cm.
constexpr double kUnitsPerInch = 9144;
// The two constants describe the same length scale: 9144 / 2.54 = 3600.
constexpr double kUnitsPerCm = 3600;
// Window timers' periods, milliseconds.
constexpr int kAutosavePeriod = 60000;
// The start-up timer polls at this pace until the document is ready, then stops.
constexpr int kStartUpPeriod = 1000;
constexpr int kBusyPeriod = 500;

// The length is passed along because a string_view need not end in a zero byte.
QString Text(int id) {
    const std::string_view text = GetString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Of the timers made here only the start-up one begins to run; autosave and busy just receive
// their periods and are started elsewhere.
CCorvanelle4View::CCorvanelle4View(CCorvanelle4Doc& document, const IPropertiesOwner& app, TServices services,
                                   QWidget* parent)
    : CScrollZoomView(parent), m_document(&document), m_app(app), m_services(std::move(services)) {
    SetAppProperties(&app);
    ShowRulers();
    // The timer ids must stay contiguous from kTimerAutosave to kTimerFretMark, since they index
    // m_timers directly; Timer() checks against the same two ends.
    for (int id = kTimerAutosave; id <= kTimerFretMark; ++id) {
        m_timers[id] = new QTimer(this);
        connect(m_timers[id], &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    m_timers[kTimerAutosave]->setInterval(kAutosavePeriod);
    m_timers[kTimerStartUp]->setInterval(kStartUpPeriod);
    m_timers[kTimerBusy]->setInterval(kBusyPeriod);
    m_timers[kTimerStartUp]->start();
    m_document->AddView(this);
    AttachToMagnifier();
}

// The editor goes first because it holds references to the document's score and recorder and to
// this view as its host. The document pointer is null if OnDocumentClosing ran before, and then
// there is no list to leave.
CCorvanelle4View::~CCorvanelle4View() {
    DetachFromMagnifier();
    m_editor.reset();
    if (m_document != nullptr)
        m_document->RemoveView(this);
}

// Drops whatever was built on the score while the score still exists, then clears the pointer.
// Later events find m_document null or m_editor empty and return early, so the window can outlive
// its document.
void CCorvanelle4View::OnDocumentClosing() {
    DetachFromMagnifier();
    m_editor.reset();
    m_pagePainter.reset();
    m_preview.reset();
    m_printPainter.reset();
    for (QTimer* timer : m_timers)
        if (timer != nullptr)
            timer->stop();
    m_document = nullptr;
}

// A pane on its own counts as the score pane, even though its index may be 0.
bool CCorvanelle4View::IsImagePane() const {
    return PaneCount() == 2 && PaneIndex() == 0;
}

// Returns this view itself, not null, when there is no second pane, so callers must compare the
// result with this before forwarding anything. With two panes, 1 - PaneIndex() turns 0 into 1 and
// 1 into 0.
CCorvanelle4View* CCorvanelle4View::GetSiblingPane() const {
    auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget());
    if (splitter == nullptr || splitter->PaneCount() < 2)
        return const_cast<CCorvanelle4View*>(this);
    auto* other = dynamic_cast<CCorvanelle4View*>(splitter->Pane(1 - PaneIndex()));
    return other != nullptr ? other : const_cast<CCorvanelle4View*>(this);
}

// Adds a quarter of the window as free space past the pages: a client of 800 x 600 and an extent
// of 2000 x 3000 give 2200 x 3150.
CSize CCorvanelle4View::ScrollTotals(CSize client, CSize extent) {
    return {client.cx / 4 + extent.cx, client.cy / 4 + extent.cy};
}

// Zoom is device dots per 100 page units. The smaller resolution is used on both axes so that the
// page keeps its proportions, and 3 % is taken off the size: 600 dpi gives 600 * 0.97 * 100 /
// 9144, about 6.36, which is 582 dots for an inch of page.
double CCorvanelle4View::PrintZoom(int dotsPerInchX, int dotsPerInchY) {
    const int units = std::min(dotsPerInchX, dotsPerInchY);
    return units * 0.97 * 100 / kUnitsPerInch;
}

int CCorvanelle4View::PageCount() const {
    const CScore* score = m_document != nullptr ? m_document->GetScore() : nullptr;
    return score != nullptr ? score->GetPageCount() : 0;
}

// A view without a document is not busy, even while the application is.
bool CCorvanelle4View::IsBusy() const {
    if (m_document == nullptr)
        return false;
    return m_document->IsBusy() || (m_services.applicationBusy && m_services.applicationBusy());
}

// Creation is delayed because the score and the recorder may not exist yet when the view opens.
// False means that one is still lacking; OnDocumentUpdate calls this again, so a later update
// succeeds once they are there.
bool CCorvanelle4View::EnsureEditor() {
    if (m_editor)
        return true;
    if (m_document == nullptr)
        return false;
    CScore* score = m_document->GetScore();
    COperationRecorder* recorder = m_document->GetOperationRecorder();
    if (score == nullptr || recorder == nullptr)
        return false;
    m_editor = std::make_unique<CScoreEditor>(*score, *recorder, static_cast<IScoreEditorHost&>(*this));
    m_editor->SetDialogs(m_services.editorDialogs);
    // The zoom may have been set before the editor existed, so it is handed over once here;
    // SetZoomFactor keeps it up to date afterwards.
    m_editor->SetZoom(GetZoomFactor());
    return true;
}

void CCorvanelle4View::GetPageSize(int& width, int& height) const {
    width = 0;
    height = 0;
    if (m_editor) {
        const CSize size = m_editor->GetCurrentPageSize();
        width = size.cx;
        height = size.cy;
    }
}

void CCorvanelle4View::GetPageOrigin(int& x, int& y, bool inViewUnits) const {
    x = 0;
    y = 0;
    if (m_editor) {
        const CPoint origin = m_editor->GetCurrentPageOrigin(inViewUnits);
        x = origin.x;
        y = origin.y;
    }
}

// The rectangles come from the editor's laid-out painter, so the layout is brought up to date
// before reading one. If that fails the result is an empty rectangle.
CRect CCorvanelle4View::PageRect(int index) const {
    if (!m_editor || !m_editor->EnsureInSync())
        return {};
    return m_editor->GetPainter().GetPageRect(static_cast<std::size_t>(index));
}

CSize CCorvanelle4View::GetScoreExtent() const {
    return m_editor ? m_editor->GetScoreExtent() : CSize{};
}

// Length of one ruler unit in pixels: at zoom 1 an inch takes 91.44 and a centimetre 36. Other
// unit settings count plain pixels.
double CCorvanelle4View::GetRulerUnitLength() const {
    switch (m_app.GetPrefInt(kPrefDisplayUnits)) {
        case 0:
            return GetZoomFactor() * kUnitsPerInch / 100;
        case 1:
            return GetZoomFactor() * kUnitsPerCm / 100;
        default:
            return 1.0;
    }
}

// Shows the distance from the corner of the current page, in page units converted to the preferred
// unit: 7200 units to the right read as 2.0 cm. The distance is absolute, so a pointer left of or
// above the page shows a positive number too.
void CCorvanelle4View::ShowPointerPosition(int, int, int pageX, int pageY, int) {
    if (m_services.statusBar == nullptr)
        return;
    int x = 0;
    int y = 0;
    GetPageOrigin(x, y, false);
    const double dx = std::abs(pageX - x);
    const double dy = std::abs(pageY - y);
    QString text;
    switch (m_app.GetPrefInt(kPrefDisplayUnits)) {
        case 1:
            text = QString::asprintf(" %.1lf,%.1lf cm", dx / kUnitsPerCm, dy / kUnitsPerCm);
            break;
        case 0:
            text = QString::asprintf(" %.2lf,%.2lf inches", dx / kUnitsPerInch, dy / kUnitsPerInch);
            break;
        default:
            break;
    }
    // With any other unit setting the text is still empty here, which clears the pane instead of
    // leaving an old position.
    m_services.statusBar->SetPaneText(kPanePosition, text);
}

void CCorvanelle4View::SetZoomFactor(double zoom) {
    CScrollZoomView::SetZoomFactor(zoom);
    // The editor gets the factor read back from the base class, not the argument, so both work
    // with the same value.
    if (m_editor)
        m_editor->SetZoom(GetZoomFactor());
    // Hint 0 is the full refresh in OnDocumentUpdate; the scroll sizes depend on the zoom and are
    // recomputed there.
    if (m_document != nullptr)
        m_document->UpdateAllViews(nullptr, 0);
    viewport()->update();
}

// The sibling is called with propagate off, so a zoom travels one step and the two panes do not
// call each other without end.
void CCorvanelle4View::ZoomAroundPoint(double zoom, int x, int y, int mode, bool propagate) {
    CScrollZoomView::ZoomAroundPoint(zoom, x, y, mode, false);
    if (CCorvanelle4View* sibling = GetSiblingPane(); propagate && sibling != this)
        sibling->ZoomAroundPoint(zoom, x, y, mode, false);
}

void CCorvanelle4View::ScrollToPoint(int x, int y, int mode, bool propagate) {
    // The base class is told not to propagate because the forwarding to the other pane is done
    // here, by the same one-step scheme as in ZoomAroundPoint.
    CScrollZoomView::ScrollToPoint(x, y, mode, false);
    if (CCorvanelle4View* sibling = GetSiblingPane(); propagate && sibling != this)
        sibling->ScrollToPoint(x, y, mode, false);
}

void CCorvanelle4View::OnPaneInfoChanged() {
    viewport()->update();
}

void CCorvanelle4View::showEvent(QShowEvent* event) {
    CScrollZoomView::showEvent(event);
    // Brings the view up to date when it appears; this can also be the moment the editor is
    // created.
    OnUpdate();
}

void CCorvanelle4View::OnUpdate() {
    OnDocumentUpdate(nullptr, 0, nullptr);
}

// Hint 0 refreshes everything, kHighlight moves the mark of the played note and 3 reloads the
// source images; other hints only bring the editor in sync. The editor must be in sync first,
// since page numbers, markers and extents are read from its layout.
void CCorvanelle4View::OnDocumentUpdate(IDocumentView*, int hint, const void* object) {
    if (!EnsureEditor())
        return;
    // A layout the editor cannot follow drops the hint; the next update tries again.
    if (!m_editor->EnsureInSync())
        return;
    if (hint == 0) {
        RefreshStatusBar();
        UpdateRulerMarkers();
        viewport()->update();
        const CSize totals = ScrollTotals(ClientSize(), GetScoreExtent());
        // A scroll step covers 36 pixels at zoom 1. At a zoom of 0.02 the product 0.72 truncates
        // to 0, and the lower bound of 1 keeps the scroll step usable.
        const int step = std::max(1, static_cast<int>(GetZoomFactor() * 36));
        SetScrollSizes(totals.cx, totals.cy, step, step);
        if (m_services.magnifier != nullptr && IsMagnifierVisible())
            m_services.magnifier->Refresh(nullptr, 0, true);
    } else if (hint == PlayHintCodes::kHighlight) {
        // The object pointer carries no type, so whoever sends this hint must pass a
        // CPlayHighlight or null.
        if (object != nullptr)
            ShowPlayedNote(*static_cast<const CPlayHighlight*>(object));
    } else if (hint == 3) {
        m_editor->RefreshSourceImages();
        viewport()->update();
    }
}

// The image pane stays out, so with two panes the shared status bar fields are written by the
// score pane.
void CCorvanelle4View::RefreshStatusBar() {
    if (m_services.statusBar == nullptr || IsImagePane() || !m_editor)
        return;
    // Copied into a string because asprintf needs a format that ends in a zero byte, which the
    // looked-up text does not promise.
    const std::string pageText(GetString(kStrPageOfPages));
    m_services.statusBar->SetPaneText(
        kPanePage, QString::asprintf(pageText.c_str(), m_editor->GetCurrentPageIndex() + 1, m_editor->GetPageCount()));
    const std::string name = m_editor->GetCurrentPage() != nullptr ? m_editor->GetCurrentPageName() : "?";
    m_services.statusBar->SetPaneText(kPanePageSize, QStringLiteral(" %1").arg(QString::fromStdString(name)));
    // Rounded up, so 49.2 % shows as 50 %.
    m_services.statusBar->SetPaneText(kPaneZoom,
                                      QString::asprintf("%3d%%", static_cast<int>(std::ceil(GetZoomPercent()))));
}

// Returns a painter laid out for the current zoom and score, and rebuilds it when either has
// changed. The caller must have a document with a score, as neither is checked here.
CScorePainter& CCorvanelle4View::PagePainter() {
    CScore& score = *m_document->GetScore();
    const double zoom = GetZoomFactor();
    // Comparing the zoom exactly is enough, because the stored value is a plain copy of an earlier
    // GetZoomFactor result. The change counter catches edits that would leave the cached layout
    // stale.
    if (m_pagePainter && m_pagePainterZoom == zoom && m_pagePainterChange == score.GetChangeCounter())
        return *m_pagePainter;
    m_pagePainter = std::make_unique<CScorePainter>(&score.GetTextStyles().Styles());
    m_pagePainter->SetZoom(zoom);
    m_pagePainter->ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
    score.BuildPainterLayout(*m_pagePainter);
    // The keys are stored after the layout is built, so they describe the score as it stands when
    // the painter is handed out.
    m_pagePainterZoom = zoom;
    m_pagePainterChange = score.GetChangeCounter();
    return *m_pagePainter;
}

// Draws the pages that touch the visible area. Page rectangles and the clip share scrolled view
// coordinates, so they compare directly.
void CCorvanelle4View::DrawPages(CDeviceContext& dc) {
    const CPoint scroll = GetScrollPosition();
    const QSize visible = viewport()->size();
    const CRect clip{scroll.x, scroll.y, scroll.x + visible.width(), scroll.y + visible.height()};
    // The page preview shows the pages as they print: black unless colour printing is on.
    const bool rendered = IsPagePreview();
    const bool black = rendered && m_app.GetPrefInt(kPrefPrintColors) == 0;
    const CPoint origin = dc.GetViewportOrigin();
    for (int i = 0; i < PageCount(); ++i) {
        const CRect page = PageRect(i);
        if (page.right < clip.left || page.left > clip.right || page.bottom < clip.top || page.top > clip.bottom)
            continue;
        dc.FillRect(page, kPaperColour);
        const CScorePage* each = m_document->GetScore()->GetPageAt(i);
        const CPart* part = each->GetPart();
        const IPropertiesOwner* properties = part != nullptr ? part->GetDocumentProperties() : nullptr;
        // In Properties mode the current system line shows its frame.
        const CSystemLayout* line =
            m_editor->IsPropertiesMode() && each == m_editor->GetCurrentPage() ? m_editor->GetCurrentLine() : nullptr;
        // Asked for on each visible page but normally built once: the later pages hit the cache as
        // long as the zoom and the change counter stay the same.
        CScorePainter& painter = PagePainter();
        // Moves the origin to the page's corner so that the page draws from its own 0,0. The shift
        // is added to the scroll offset already set by the caller, and the saved origin is put
        // back after the page, otherwise the shifts would add up.
        dc.SetViewportOrigin({origin.x + page.left, origin.y + page.top});
        painter.SetDocument(properties);
        painter.Begin(&dc, black, rendered);
        each->Draw(painter, properties, line);
        painter.End();
        dc.SetViewportOrigin(origin);
    }
}

// Fills the whole image each time and picks one of four contents: background alone without an
// editor, the wait text while busy, the source images, or the pages. Overlays are left to
// paintEvent.
void CCorvanelle4View::RenderOffscreen() {
    // At least 1 x 1, because a painter cannot be opened on an image without pixels.
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    if (m_offscreen.size() != size)
        m_offscreen = QImage(size, QImage::Format_RGB32);
    m_offscreen.fill(QColor(RedOf(kBackground), GreenOf(kBackground), BlueOf(kBackground)));
    // Cleared before the early returns, since paintEvent reads it right afterwards to decide on
    // the overlays.
    m_showedBusy = false;
    if (!m_editor)
        return;
    QPainter painter(&m_offscreen);
    CQtDeviceContext dc(&painter);
    if (IsBusy()) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop, Text(kStrPleaseWait));
        m_showedBusy = true;
        // The end of the busy state is noticed by polling: this timer keeps ticking until OnTimer
        // finds the work over and asks for a repaint that replaces the wait text.
        m_timers[kTimerBusy]->start();
        return;
    }
    const CPoint scroll = GetScrollPosition();
    // A negative origin lets everything below draw in score coordinates: with a scroll position of
    // 300, a point at 320 lands on pixel 20.
    dc.SetViewportOrigin({-scroll.x, -scroll.y});
    if (IsImagePane()) {
        const QSize visible = viewport()->size();
        m_editor->DrawSourceImages(dc, {scroll.x, scroll.y, scroll.x + visible.width(), scroll.y + visible.height()});
        return;
    }
    DrawPages(dc);
}

// Left empty because paintEvent does the drawing through RenderOffscreen.
void CCorvanelle4View::OnDraw(CDeviceContext&) {}

void CCorvanelle4View::paintEvent(QPaintEvent*) {
    RenderOffscreen();
    QPainter painter(viewport());
    painter.drawImage(0, 0, m_offscreen);
    // What the editor shows over the score goes on top of the page, never into it.
    if (m_showedBusy || !m_editor || IsImagePane())
        return;
    CQtDeviceContext dc(&painter);
    const CPoint scroll = GetScrollPosition();
    // The overlays need the same scroll offset as the offscreen image, or they would slide off the
    // notes they belong to.
    dc.SetViewportOrigin({-scroll.x, -scroll.y});
    m_editor->DrawOverlays(dc);
}

void CCorvanelle4View::OnMarginsChanged() {
    CScrollZoomView::OnMarginsChanged();
    MirrorScroll();
}

// Brings the other pane to this pane's position along the axis they share; the other axis stays
// independent.
void CCorvanelle4View::MirrorScroll() {
    CCorvanelle4View* sibling = GetSiblingPane();
    if (m_syncingScroll || sibling == this)
        return;
    auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget());
    // Stacked panes share the vertical position, side by side ones the horizontal one.
    const bool stacked = splitter == nullptr || splitter->Orientation() == CDIZSplitter::kStacked;
    const CPoint mine = GetScrollPosition();
    const CPoint theirs = sibling->GetScrollPosition();
    // Both flags stay up while the sibling scrolls. Its own OnMarginsChanged can come back to
    // MirrorScroll, which then returns at once instead of scrolling this pane again.
    m_syncingScroll = true;
    sibling->m_syncingScroll = true;
    if (stacked && mine.y != theirs.y)
        sibling->ScrollVert(kScrollThumbTrack, mine.y);
    else if (!stacked && mine.x != theirs.x)
        sibling->ScrollHorz(kScrollThumbTrack, mine.x);
    // Repaints at once rather than queueing an update, so both panes move together while
    // scrolling.
    sibling->viewport()->repaint();
    sibling->m_syncingScroll = false;
    m_syncingScroll = false;
}

// Gives null for an id outside the range, which StartTimer and StopTimer treat as nothing to do.
QTimer* CCorvanelle4View::Timer(int id) const {
    return id >= kTimerAutosave && id <= kTimerFretMark ? m_timers[id] : nullptr;
}

// The busy and start-up timers are handled by the view; the ticks of all other ids go to the
// editor, if there is one.
void CCorvanelle4View::OnTimer(int id) {
    if (m_document == nullptr)
        return;
    if (id == kTimerBusy) {
        if (IsBusy())
            return;
        m_timers[kTimerBusy]->stop();
        viewport()->update();
        // The other pane may be showing the same wait text, so it is repainted too.
        if (CCorvanelle4View* sibling = GetSiblingPane(); sibling != this)
            sibling->viewport()->update();
    } else if (id == kTimerStartUp) {
        // Ticks until the document's new, open or save work is over; then the score pane runs what follows a
        // recognition (a retrieved copy was offered for saving when it was reopened).
        if (!m_document->IsReady())
            return;
        // Stopped before the callback, so work that runs for longer than one period is not started
        // a second time by another tick.
        m_timers[kTimerStartUp]->stop();
        if (IsImagePane() || m_document->IsRetrieved())
            return;
        if (m_services.afterRecognition)
            m_services.afterRecognition(*m_document);
    } else if (m_editor) {
        m_editor->OnTimer(id);
    }
}

// Must come before the first OnPrint. Without a score it leaves no print painter, and OnPrint then
// draws nothing.
void CCorvanelle4View::OnBeginPrinting(int dotsPerInchX, int dotsPerInchY) {
    if (m_document == nullptr)
        return;
    if (m_services.palettes != nullptr) {
        // The edit mode is saved before the switch to the hand; OnEndPrinting puts it back.
        m_savedEditMode = m_services.palettes->EditMode();
        m_services.palettes->SetEditModeFlags(0xFFFFFFFFU, kModeHand);
    }
    CScore* score = m_document->GetScore();
    if (score == nullptr)
        return;
    // Pagination has to settle before the painter's layout is built from it. It can change the
    // number of pages, so callers count them after this method.
    score->Repaginate();
    // Printing has its own painter because its zoom follows the printer's resolution; reusing the
    // screen painter would throw away that cache.
    m_printPainter = std::make_unique<CScorePainter>(&score->GetTextStyles().Styles());
    m_printZoom = PrintZoom(dotsPerInchX, dotsPerInchY);
    m_printPainter->SetZoom(m_printZoom);
    m_printPainter->ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
    score->BuildPainterLayout(*m_printPainter);
}

// 0 tells that no printing is under way, since the painter exists between OnBeginPrinting and
// OnEndPrinting.
double CCorvanelle4View::PrintPainterZoom() const {
    return m_printPainter ? m_printZoom : 0;
}

// The page index starts at 0. An index out of range, or a call outside the begin and end pair,
// prints nothing.
void CCorvanelle4View::OnPrint(CDeviceContext& device, int page) {
    if (m_document == nullptr)
        return;
    const CScore* score = m_document->GetScore();
    if (!m_printPainter || score == nullptr || page < 0 || page >= score->GetPageCount())
        return;
    const CScorePage* scorePage = score->GetPageAt(page);
    const bool black = m_app.GetPrefInt(kPrefPrintColors) == 0;
    m_printPainter->SetDocument(m_document);
    m_printPainter->Begin(&device, black, true);
    scorePage->Draw(*m_printPainter, m_document);
    m_printPainter->End();
}

// Undoes OnBeginPrinting. The score is paginated again first and the editor resynced after it, so
// that the editor does not keep a layout of the earlier pages.
void CCorvanelle4View::OnEndPrinting() {
    m_printPainter.reset();
    if (m_services.palettes != nullptr)
        m_services.palettes->SetEditModeFlags(0xFFFFFFFFU, m_savedEditMode);
    if (CScore* score = m_document != nullptr ? m_document->GetScore() : nullptr)
        score->Repaginate();
    if (m_editor)
        m_editor->Resync();
}

bool CCorvanelle4View::PrintTo(QPrinter& printer) {
    if (m_document == nullptr)
        return false;
    const CScore* score = m_document->GetScore();
    if (score == nullptr || score->GetPageCount() == 0)
        return false;
    // The first page decides for the whole job. This comes before begin(), because an orientation
    // set later would apply from the next page on.
    if (score->GetPageAt(0)->GetWidth() > score->GetPageAt(0)->GetHeight())
        printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    OnBeginPrinting(printer.logicalDpiX(), printer.logicalDpiY());
    CQtDeviceContext dc(&painter);
    // Counted here and not earlier, as OnBeginPrinting has just paginated the score.
    const int pages = m_document->GetScore()->GetPageCount();
    for (int i = 0; i < pages; ++i) {
        // A printer starts with a page already open, so newPage comes between pages: three pages
        // need two calls.
        if (i > 0 && !printer.newPage())
            break;
        OnPrint(dc, i);
    }
    OnEndPrinting();
    return painter.end();
}

// Prints onto any device context, with the caller supplying the page breaks. If newPage answers
// false the remaining pages are dropped and the result is false, but OnEndPrinting still runs so
// that the edit mode and the pagination are restored.
bool CCorvanelle4View::PrintPages(CDeviceContext& device, int dotsPerInchX, int dotsPerInchY,
                                  const std::function<bool()>& newPage) {
    if (m_document == nullptr || m_document->GetScore() == nullptr || m_document->GetScore()->GetPageCount() == 0)
        return false;
    OnBeginPrinting(dotsPerInchX, dotsPerInchY);
    bool complete = true;
    // Counted after the pagination printing starts with.
    const int pages = m_document->GetScore()->GetPageCount();
    for (int i = 0; i < pages && complete; ++i) {
        if (i > 0 && !newPage())
            complete = false;
        else
            OnPrint(device, i);
    }
    OnEndPrinting();
    return complete;
}

// Saves the state of the main view, then switches to one pane at 50 % with horizontal page layout
// and the hand tool. The saving has to come first, since each of these steps overwrites something
// that OnReturnToMainView needs.
void CCorvanelle4View::OnFilePrintPreview() {
    if (m_document == nullptr)
        return;
    if (IsImagePane()) {
        // The image pane is removed during preview, so the request goes to the score pane, which
        // survives it.
        if (CCorvanelle4View* sibling = GetSiblingPane(); sibling != this)
            sibling->OnFilePrintPreview();
        return;
    }
    // A second request must not save again: it would record the preview's own zoom and mode as the
    // ones to return to.
    if (m_preview)
        return;
    m_preview = std::make_unique<TPreviewState>();
    if (auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget()); splitter && splitter->PaneCount() == 2) {
        const QList<int> sizes = splitter->sizes();
        // The first pane's size is what SplitAt needs to bring the image pane back. It stays unset
        // from here when there was no second pane.
        m_preview->paneSize = sizes.isEmpty() ? 0 : sizes.front();
        splitter->DeleteImagePane();
    }
    m_preview->zoom = GetZoomFactor();
    CScore* score = m_document->GetScore();
    m_preview->viewMode = score != nullptr ? static_cast<int>(score->GetViewMode()) : 0;
    if (m_services.palettes != nullptr) {
        m_preview->editMode = m_services.palettes->EditMode();
        m_preview->paletteTool = m_services.palettes->GetSelectedPaletteTool();
        m_services.palettes->SetEditModeFlags(0xFFFFFFFFU, kModeHand);
    }
    // Read before the zoom changes, because the scroll position is measured in zoomed pixels.
    const CPoint scroll = GetScrollPosition();
    m_preview->scrollX = scroll.x;
    m_preview->scrollY = scroll.y;
    if (m_services.showPreviewBars)
        m_services.showPreviewBars(true);
    OnZoomCommand(kCmdZoomFirst + 8);  // 50 %
    if (score != nullptr)
        score->SetViewMode(ViewMode::Horizontal);
    m_document->UpdateAllViews(nullptr, 0);
}

// Restores what OnFilePrintPreview saved, the scroll position last.
void CCorvanelle4View::OnReturnToMainView() {
    if (m_document == nullptr)
        return;
    if (!m_preview)
        return;
    // Moved out at the start, so m_preview is already empty while the calls below refresh the
    // views, and a repeated call returns at once.
    const std::unique_ptr<TPreviewState> state = std::move(m_preview);
    if (m_services.showPreviewBars)
        m_services.showPreviewBars(false);
    // A size above 0 means that the preview removed an image pane, so only then is the window
    // split again.
    if (auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget()); splitter && state->paneSize > 0)
        splitter->SplitAt(state->paneSize);
    if (CScore* score = m_document->GetScore())
        score->SetViewMode(static_cast<ViewMode>(state->viewMode));
    SetZoomFactor(state->zoom);
    m_document->UpdateAllViews(nullptr, 0);
    if (m_services.palettes != nullptr) {
        m_services.palettes->SetEditModeFlags(0xFFFFFFFFU, state->editMode);
        // 0 stands for no selected tool, so there is nothing to select again.
        if (state->paletteTool != 0)
            m_services.palettes->SelectPaletteTool(state->paletteTool);
    }
    // Comes after the zoom, the view mode and the update, because these set the scroll range that
    // the position must fit into.
    ScrollToPosition(state->scrollX, state->scrollY);
}

// True means the command was handled here or in the other pane. Score commands that reach the
// image pane are handed to its sibling, and unknown ones end in the base class.
bool CCorvanelle4View::OnCommand(int id) {
    if (m_document == nullptr)
        return CScrollZoomView::OnCommand(id);
    // Fret digits go to a tablature note only until the user does anything else.
    if (m_editor)
        m_editor->UnmarkNote();
    switch (id) {
        case kCmdScanViewZoomNormal:
        case kCmdScanViewZoom50:
        case kCmdScanViewZoom25:
        case kCmdScanViewShow:
            return OnScanViewCommand(id);
        case kCmdSelectEntirePart:
            // The comparison with this is needed because GetSiblingPane returns the view itself
            // when it stands alone; without it the call would recurse without end.
            if (!m_editor || IsImagePane())
                return GetSiblingPane() != this && GetSiblingPane()->OnCommand(id);
            m_editor->SelectPart(-1, -1);
            m_document->UpdateAllViews(nullptr, 0);
            viewport()->update();
            return true;
        case kCmdPrintPreview:
            OnFilePrintPreview();
            return true;
        case kCmdNextPage:
        case kCmdPreviousPage:
            return OnPageCommand(id);
        case kCmdReturnToMainView:
            OnReturnToMainView();
            return true;
        case kCmdPrint: {
            if (IsImagePane())
                return GetSiblingPane() != this && GetSiblingPane()->OnCommand(id);
            QPrinter printer(QPrinter::HighResolution);
            QPrintDialog dialog(&printer, this);
            // A score without pages would give the range 1 to 0, so the upper end is at least 1.
            dialog.setMinMax(1, std::max(1, PageCount()));
            if (dialog.exec() == QDialog::Accepted)
                PrintTo(printer);
            return true;
        }
        case kCmdEditCopy:
        case kCmdEditCut:
        case kCmdEditClear:
        case kCmdEditSelectAll:
            if (!m_editor || IsImagePane())
                return GetSiblingPane() != this && GetSiblingPane()->OnCommand(id);
            // Clear is first offered to the editor as a press of the Delete key, and only if that
            // is not taken does it remove the selection further down.
            if (id == kCmdEditClear && m_editor->OnKeyDown(CTextEditor::kKeyDelete, false)) {
                viewport()->update();
                return true;
            }
            if (id == kCmdEditCopy)
                m_editor->Copy();
            else if (id == kCmdEditCut)
                m_editor->Cut();
            else if (id == kCmdEditClear)
                m_editor->DeleteSelection();
            else {
                m_editor->SelectRange(-1, -1, -1);
                m_editor->SelectAllOnPage();
            }
            m_document->UpdateAllViews(nullptr, 0);
            viewport()->update();
            return true;
        case kCmdEditPaste:
            // Into the open text; the score's own paste is the main frame's.
            if (!IsTextEntryOpen())
                return GetSiblingPane() != this && GetSiblingPane()->IsTextEntryOpen() &&
                       GetSiblingPane()->OnCommand(id);
            // IsTextEntryOpen was true on this path, which is what makes using the editor without
            // a further check possible.
            m_editor->PasteIntoTextEditor();
            viewport()->update();
            return true;
        default:
            // The groups are tried in a fixed order and the first match wins, so an id that
            // belonged to two groups would go to the earlier one.
            if (IsSpecialCommand(id))
                return OnSpecialCommand(id);
            if (IsStructureCommand(id))
                return OnStructureCommand(id);
            if (IsControllerCommand(id))
                return OnControllerCommand(id);
            if (IsVoiceCommand(id))
                return OnVoiceCommand(id);
            return CScrollZoomView::OnCommand(id);
    }
}

// Mirrors OnCommand: a new command needs a case in both, or its menu item will not match what the
// command can do.
bool CCorvanelle4View::OnUpdateCommand(CCmdUI& state) {
    if (m_document == nullptr)
        return CScrollZoomView::OnUpdateCommand(state);
    switch (state.Id()) {
        case kCmdScanViewZoomNormal:
        case kCmdScanViewZoom50:
        case kCmdScanViewZoom25:
        case kCmdScanViewShow:
            return OnUpdateScanViewCommand(state);
        case kCmdPrintPreview:
            // Preview cannot be entered twice, and the return command below is enabled in exactly
            // the opposite state.
            state.Enable(!m_preview && m_document->GetScore() != nullptr);
            return true;
        case kCmdNextPage:
            state.Enable(m_editor && m_editor->HasNextPage());
            return true;
        case kCmdPreviousPage:
            state.Enable(m_editor && m_editor->GetCurrentPageIndex() != 0);
            return true;
        case kCmdReturnToMainView:
            state.Enable(m_preview != nullptr);
            return true;
        case kCmdPrint:
            state.Enable(PageCount() > 0);
            return true;
        case kCmdEditCopy:
        case kCmdEditCut:
        case kCmdEditClear:
            // An open text entry counts as well as a selection, because these commands can act on
            // the text being typed.
            state.Enable(m_editor && (m_editor->GetSelection() != nullptr || IsTextEntryOpen()));
            return true;
        case kCmdEditSelectAll:
            state.Enable(m_editor != nullptr);
            return true;
        default:
            if (IsVoiceCommand(state.Id()))
                return OnUpdateVoiceCommand(state);
            if (IsControllerCommand(state.Id()))
                return OnUpdateControllerCommand(state);
            if (IsStructureCommand(state.Id()))
                return OnUpdateStructureCommand(state);
            if (IsSpecialCommand(state.Id())) {
                // Enabled without an editor too if there is a second pane that can be asked
                // instead.
                state.Enable(m_editor != nullptr || GetSiblingPane() != this);
                return true;
            }
            return CScrollZoomView::OnUpdateCommand(state);
    }
}

// Over the source images only the hand and zoom modes go through; in the other modes the pane
// ignores clicks. A true result also guarantees that m_editor exists, and the mouse handlers rely
// on that.
bool CCorvanelle4View::MouseReachesEditor() const {
    if (!m_editor)
        return false;
    if (!IsImagePane())
        return true;
    // The cast is needed because GetPaletteManager may create the view's own palettes on first
    // use.
    return (const_cast<CCorvanelle4View*>(this)->GetPaletteManager().EditMode() & (kModeHand | kModeZoom)) != 0;
}

// Adds the scroll position to the window position: a click at 20 with a scroll of 300 gives 320,
// the coordinates the editor's layout uses.
CPoint CCorvanelle4View::EventPoint(const QMouseEvent& event) const {
    const QPoint at = event.position().toPoint();
    const CPoint scroll = GetScrollPosition();
    return {at.x() + scroll.x, at.y() + scroll.y};
}

// buttons() reports what is held down, not what caused the event, so moves during a drag still
// carry their button.
unsigned CCorvanelle4View::EventFlags(const QMouseEvent& event) const {
    unsigned flags = 0;
    if (event.buttons() & Qt::LeftButton)
        flags |= CScoreEditor::kMouseLeft;
    if (event.buttons() & Qt::RightButton)
        flags |= CScoreEditor::kMouseRight;
    if (event.modifiers() & Qt::ShiftModifier)
        flags |= 4;
    if (event.modifiers() & Qt::ControlModifier)
        flags |= CScoreEditor::kMouseCtrl;
    return flags;
}

void CCorvanelle4View::mousePressEvent(QMouseEvent* event) {
    if (!MouseReachesEditor())
        return;
    const CPoint point = EventPoint(*event);
    if (m_services.magnifier != nullptr)
        m_services.magnifier->BringClientToFront(m_magnifierClient.get());
    if (event->button() == Qt::LeftButton) {
        // Set before the editor is called, because the editor can ask for RefreshCursor, which
        // reads this flag to choose the grabbing cursor.
        m_dragging = true;
        m_editor->ShowSelectionRect(0);
        if (m_editor->OnLButtonDown(point, EventFlags(*event))) {
            viewport()->update();
            m_document->UpdateAllViews(nullptr, 0);
        }
        RefreshToolCursor(true);
        return;
    }
    if (event->button() != Qt::RightButton)
        return;
    // Properties mode, and Insert or Delete without a tool, show the layout menu instead of editing.
    CPaletteManager& palettes = GetPaletteManager();
    const std::uint32_t mode = palettes.EditMode();
    const bool noTool = palettes.GetSelectedPaletteTool() == 0;
    if ((mode & kModeProperties) != 0 || ((mode & (kModeInsert | kModeDelete)) != 0 && noTool)) {
        // Leaves before m_dragging is set, so the release that belongs to this press is ignored by
        // mouseReleaseEvent.
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    m_dragging = true;
    m_editor->OnRButtonDown(point, EventFlags(*event));
    viewport()->update();
}

// Qt delivers the second press of a double click as this event instead of a press. Passing it on
// keeps presses and releases in pairs for the editor.
void CCorvanelle4View::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CCorvanelle4View::mouseMoveEvent(QMouseEvent* event) {
    CScrollZoomView::mouseMoveEvent(event);
    if (!MouseReachesEditor() || IsBusy())
        return;
    // The result decides whether the other views need an update; this window is repainted after
    // each move in any case, since the overlays may follow the pointer.
    const bool changed = m_editor->OnMouseMove(EventPoint(*event), EventFlags(*event));
    MagnifierFollows(EventPoint(*event));
    if (changed)
        m_document->UpdateAllViews(nullptr, 0);
    viewport()->update();
}

// Releases without a press that started a drag are dropped, for instance after the context menu or
// after EndDragOnLostGrab.
void CCorvanelle4View::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || !m_editor)
        return;
    // Cleared before the editor finishes the drag, so a cursor refresh from inside those calls no
    // longer shows the grabbing hand.
    m_dragging = false;
    if (event->button() == Qt::LeftButton)
        m_editor->OnLButtonUp();
    else if (event->button() == Qt::RightButton)
        m_editor->OnRButtonUp(EventPoint(*event));
    RefreshToolCursor(false);
    m_document->UpdateAllViews(nullptr, 0);
    viewport()->update();
}

void CCorvanelle4View::leaveEvent(QEvent* event) {
    CScrollZoomView::leaveEvent(event);
    if (m_editor && !IsBusy() && m_editor->OnMouseLeave())
        viewport()->update();
}

// Ends a drag for which no release is expected. The editor hears OnCaptureLost instead of a
// button-up, and clearing m_dragging makes a release that does arrive later harmless. Without a
// drag nothing happens.
void CCorvanelle4View::EndDragOnLostGrab() {
    if (!m_dragging || !m_editor)
        return;
    m_dragging = false;
    m_editor->OnCaptureLost();
    m_document->UpdateAllViews(nullptr, 0);
    viewport()->update();
}

void CCorvanelle4View::changeEvent(QEvent* event) {
    CScrollZoomView::changeEvent(event);
    // Another window took the pointer mid-drag: no release will come.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        EndDragOnLostGrab();
}

void CCorvanelle4View::hideEvent(QHideEvent* event) {
    // A hidden window gets no release, so the drag is closed while the view is still visible.
    EndDragOnLostGrab();
    CScrollZoomView::hideEvent(event);
}

void CCorvanelle4View::ShowContextMenu(QPoint at) {
    CTitleMenu menu(this);
    menu.setObjectName(QStringLiteral("layoutPropertiesMenu"));
    menu.AddTitle(Text(kStrLayoutProperties));
    menu.addSeparator();
    const std::pair<const char*, int> items[] = {{"Select entire part", kCmdSelectEntirePart},
                                                 {"Print Preview", kCmdPrintPreview}};
    for (const auto& [text, command] : items)
        connect(menu.addAction(QString::fromUtf8(text)), &QAction::triggered, this,
                [this, command] { OnCommand(command); });
    // The staff under the point where the menu opened.
    const QPoint local = viewport()->mapFromGlobal(at);
    // The point is fixed before the menu opens and captured by value, so scrolling meanwhile does
    // not change which staff is meant.
    const CPoint scroll = GetScrollPosition();
    const CPoint point{local.x() + scroll.x, local.y() + scroll.y};
    QAction* staff = menu.addAction(QStringLiteral("Staff Properties"));
    staff->setObjectName(QStringLiteral("staffProperties"));
    connect(staff, &QAction::triggered, this, [this, point] {
        // Checked again when the item is chosen, because the editor may have gone or work may have
        // begun while the menu was open.
        if (m_editor && !IsBusy() && m_editor->ShowStaffProperties(point)) {
            m_document->UpdateAllViews(nullptr, 0);
            viewport()->update();
        }
    });
    AddOssiaItems(menu, point);
    // Points at a menu on the stack, so it is valid just while exec blocks and is cleared straight
    // after.
    m_contextMenu = &menu;
    menu.exec(at);
    m_contextMenu = nullptr;
}

// --- the editor's window ---------------------------------------------------------------------------------------

void CCorvanelle4View::Invalidate(const CRect* rect) {
    if (rect == nullptr) {
        viewport()->update();
        return;
    }
    const CPoint scroll = GetScrollPosition();
    // Converts from score to window coordinates. The extra pixel includes the right and bottom
    // edges: 10 to 20 repaints 11 columns.
    viewport()->update(QRect(rect->left - scroll.x, rect->top - scroll.y, rect->Width() + 1, rect->Height() + 1));
}

void CCorvanelle4View::UpdateAllViews(int hint) {
    if (m_document != nullptr)
        m_document->UpdateAllViews(nullptr, hint);
}

CRect CCorvanelle4View::GetVisibleRect() const {
    const CPoint scroll = GetScrollPosition();
    const QSize size = viewport()->size();
    return {scroll.x, scroll.y, scroll.x + size.width(), scroll.y + size.height()};
}

// Negative positions are cut to 0 here; the far end is not checked in this method, unlike in
// ScrollBy.
void CCorvanelle4View::ScrollTo(CPoint position) {
    ScrollToPosition(std::max(0, position.x), std::max(0, position.y));
}

// Returns the distance really moved, which can be less than asked: from 950 with a limit of 1000,
// a dx of 100 gives 50.
CPoint CCorvanelle4View::ScrollBy(int dx, int dy) {
    const CPoint before = GetScrollPosition();
    // A limit below 0 is raised to 0, because std::clamp requires that its upper bound is not
    // below the lower one.
    ScrollToPosition(std::clamp(before.x + dx, 0, std::max(0, GetScrollLimit(EScrollAxis::Horizontal))),
                     std::clamp(before.y + dy, 0, std::max(0, GetScrollLimit(EScrollAxis::Vertical))));
    const CPoint after = GetScrollPosition();
    return {after.x - before.x, after.y - before.y};
}

// Picks the zoom at which the whole rectangle fits and centres on it. A viewport of 800 x 600 and
// a rectangle of 4000 x 2000 give 20 and 30; the smaller, 20, fits both ways. Empty rectangles
// return early, which also avoids dividing by zero.
void CCorvanelle4View::ZoomToRect(const CRect& pageRect) {
    if (pageRect.IsEmpty())
        return;
    const QSize size = viewport()->size();
    const double zoom = std::min(size.width() * 100.0 / pageRect.Width(), size.height() * 100.0 / pageRect.Height());
    ZoomAroundPoint(zoom, (pageRect.left + pageRect.right) / 2, (pageRect.top + pageRect.bottom) / 2, 0, true);
}

// The factor multiplies the present zoom, so 2 doubles it and 0.5 halves it, and the other pane
// follows.
void CCorvanelle4View::ZoomAround(CPoint pagePoint, double factor) {
    ZoomAroundPoint(GetZoomFactor() * factor, pagePoint.x, pagePoint.y, 0, true);
}

void CCorvanelle4View::RefreshCursor() {
    RefreshToolCursor(m_dragging);
}

void CCorvanelle4View::RefreshToolCursor(bool grab) {
    CPaletteManager& palettes = GetPaletteManager();
    // Palettes that are not created yet have no cursor to update, which includes the case of a
    // view that has just made its own.
    if (palettes.IsCreated())
        palettes.UpdateToolCursor(m_editor && m_editor->IsControllerEditing(), false, grab);
}

void CCorvanelle4View::UpdateRulerMarkers() {
    if (PaneCount() == 0 || IsImagePane())
        return;
    if (m_editor && Ruler(true) != nullptr && Ruler(false) != nullptr)
        m_editor->UpdateRulerMarkers(*Ruler(true), *Ruler(false));
    // Calls the base version by name on purpose: the view's own override would also run
    // MirrorScroll and move the other pane.
    CScrollZoomView::OnMarginsChanged();
}

// The update sent afterwards brings the markers back from the editor, so the ruler shows where the
// marker really ended up.
void CCorvanelle4View::OnRulerMarkerMoved(int identifier, int position) {
    if (m_editor)
        m_editor->MoveRulerMarker(identifier, position);
    if (m_document != nullptr)
        m_document->UpdateAllViews(nullptr, 0);
}

// Returns false when there was nothing to undo, though the marked fret note is released even then.
// After an undo the order matters: texts are measured again first, pagination uses their sizes,
// and the editor and the views then follow the new pages.
bool CCorvanelle4View::OnEditUndo() {
    if (m_editor)
        m_editor->UnmarkNote();
    if (m_document == nullptr || !m_document->Undo())
        return false;
    RemeasureTexts();
    if (CScore* score = m_document->GetScore())
        score->Repaginate();
    if (m_editor)
        m_editor->ResyncIfNeeded();
    m_document->UpdateAllViews(nullptr, 0);
    return true;
}

void CCorvanelle4View::StartTimer(int id, int intervalMs) {
    if (QTimer* timer = Timer(id))
        timer->start(intervalMs);
}

void CCorvanelle4View::StopTimer(int id) {
    if (QTimer* timer = Timer(id))
        timer->stop();
}

// Adapts the editor's call to the base class's five-argument form; the zeros fill arguments that
// the view's version does not read.
void CCorvanelle4View::ShowPointerPosition(CPoint pagePoint) {
    ShowPointerPosition(0, 0, pagePoint.x, pagePoint.y, 0);
}

void CCorvanelle4View::SetStatusText(const char* text) {
    if (m_services.statusBar != nullptr)
        m_services.statusBar->showMessage(QString::fromUtf8(text));
}

void CCorvanelle4View::RebuildRulerMarkers() {
    UpdateRulerMarkers();
}

// The callback draws onto a white picture of the given size in pixels; sizes of 0 or less leave
// the clipboard as it was.
void CCorvanelle4View::CopyPictureToClipboard(int width, int height, const std::function<void(CDeviceContext&)>& draw) {
    if (width <= 0 || height <= 0)
        return;
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::white);
    {
        // The inner scope ends the painter before the picture goes to the clipboard, so the
        // drawing is finished and nothing still holds the image open.
        QPainter painter(&picture);
        CQtDeviceContext dc(&painter);
        draw(dc);
    }
    QGuiApplication::clipboard()->setImage(picture);
}

bool CCorvanelle4View::IsCapsLockOn() const {
    return m_services.keyboard != nullptr && m_services.keyboard->IsCapsLockOn();
}

// An unset callback counts as not playing, which lets the view work without a player.
bool CCorvanelle4View::IsPlaying() const {
    return m_services.playing && m_services.playing();
}

// Uses the shared palettes if the services supply them, otherwise a private set made on first use
// and kept as long as the view. The returned reference therefore stays valid between calls, but
// two views without shared palettes do not see each other's mode.
CPaletteManager& CCorvanelle4View::GetPaletteManager() {
    if (m_services.palettes != nullptr)
        return *m_services.palettes;
    if (!m_ownPalettes)
        m_ownPalettes = std::make_unique<CPaletteManager>();
    return *m_ownPalettes;
}

// Same fallback as for the palettes: with a private clipboard, copied score material stays within
// this view.
CScoreClipboard& CCorvanelle4View::GetScoreClipboard() {
    if (m_services.clipboard != nullptr)
        return *m_services.clipboard;
    if (!m_ownClipboard)
        m_ownClipboard = std::make_unique<CScoreClipboard>();
    return *m_ownClipboard;
}

}  // namespace corv
