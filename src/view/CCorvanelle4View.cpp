#include "view/CCorvanelle4View.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CStatusPaneStates.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCVStatusBar.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZSplitter.h"
#include "base/StringTable.h"
#include "layout/CPageTemplate.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/ViewMode.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "platform/gdi/CDeviceContext.h"
#include "platform/gdi/qt/CQtDeviceContext.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace corv {

namespace {

constexpr ColorRef kPaperColour = MakeRgb(255, 255, 255);
// Application preference "Print colors" (off: the score prints black).
constexpr TPropertyId kPrefPrintColors = 0x603;
// The texts the view shows.
constexpr int kStrPleaseWait = 63056;
constexpr int kStrPageOfPages = 24695;
constexpr int kStrLayoutProperties = 24764;
// Page units per inch and per cm.
constexpr double kUnitsPerInch = 9144;
constexpr double kUnitsPerCm = 3600;
// Window timers' periods, milliseconds.
constexpr int kAutosavePeriod = 60000;
constexpr int kStartUpPeriod = 1000;
constexpr int kBusyPeriod = 500;

QString Text(int id) {
    const std::string_view text = GetString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CCorvanelle4View::CCorvanelle4View(CCorvanelle4Doc& document, const IPropertiesOwner& app, TServices services,
                                   QWidget* parent)
    : CScrollZoomView(parent), m_document(document), m_app(app), m_services(std::move(services)) {
    SetAppProperties(&app);
    ShowRulers();
    for (int id = kTimerAutosave; id <= kTimerFretMark; ++id) {
        m_timers[id] = new QTimer(this);
        connect(m_timers[id], &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    m_timers[kTimerAutosave]->setInterval(kAutosavePeriod);
    m_timers[kTimerStartUp]->setInterval(kStartUpPeriod);
    m_timers[kTimerBusy]->setInterval(kBusyPeriod);
    m_document.AddView(this);
}

CCorvanelle4View::~CCorvanelle4View() {
    m_document.RemoveView(this);
}

bool CCorvanelle4View::IsImagePane() const {
    return PaneCount() == 2 && PaneIndex() == 0;
}

CCorvanelle4View* CCorvanelle4View::GetSiblingPane() const {
    auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget());
    if (splitter == nullptr || splitter->PaneCount() < 2)
        return const_cast<CCorvanelle4View*>(this);
    auto* other = dynamic_cast<CCorvanelle4View*>(splitter->Pane(1 - PaneIndex()));
    return other != nullptr ? other : const_cast<CCorvanelle4View*>(this);
}

CSize CCorvanelle4View::ScrollTotals(CSize client, CSize extent) {
    return {client.cx / 4 + extent.cx, client.cy / 4 + extent.cy};
}

double CCorvanelle4View::PrintZoom(int dotsPerInchX, int dotsPerInchY) {
    const int units = std::min(dotsPerInchX, dotsPerInchY);
    return units * 0.97 * 100 / kUnitsPerInch;
}

int CCorvanelle4View::PageCount() const {
    const CScore* score = m_document.GetScore();
    return score != nullptr ? score->GetPageCount() : 0;
}

bool CCorvanelle4View::IsBusy() const {
    return m_document.IsBusy() || (m_services.applicationBusy && m_services.applicationBusy());
}

void CCorvanelle4View::GetPageSize(int& width, int& height) const {
    const CScore* score = m_document.GetScore();
    if (score != nullptr && score->GetPageCount() > 0) {
        const CScorePage* page = score->GetPageAt(std::clamp(m_currentPage, 0, score->GetPageCount() - 1));
        width = page->GetWidth();
        height = page->GetHeight();
        return;
    }
    const CPageTemplate letter;
    width = letter.GetWidth();
    height = letter.GetHeight();
}

CRect CCorvanelle4View::PageRect(int index) const {
    int width = 0;
    int height = 0;
    GetPageSize(width, height);
    const double z = GetZoomFactor();
    const int left = static_cast<int>(kPageGap * z / 100);
    const int top = static_cast<int>((kPageGap + static_cast<double>(height + kPageGap) * index) * z / 100);
    return {left, top, left + static_cast<int>(width * z / 100), top + static_cast<int>(height * z / 100)};
}

void CCorvanelle4View::GetPageOrigin(int& x, int& y, bool inViewUnits) const {
    int width = 0;
    int height = 0;
    GetPageSize(width, height);
    x = kPageGap;
    y = kPageGap + (height + kPageGap) * m_currentPage;
    if (inViewUnits) {
        x = static_cast<int>(x * GetZoomFactor() / 100);
        y = static_cast<int>(y * GetZoomFactor() / 100);
    }
}

CSize CCorvanelle4View::GetLayoutExtent() const {
    int width = 0;
    int height = 0;
    GetPageSize(width, height);
    const int pages = std::max(1, PageCount());
    return {width + 2 * kPageGap, (height + kPageGap) * pages + kPageGap};
}

CSize CCorvanelle4View::GetScoreExtent() const {
    const CSize extent = GetLayoutExtent();
    const double z = GetZoomFactor();
    return {static_cast<int>(extent.cx * z / 100), static_cast<int>(extent.cy * z / 100)};
}

CPoint CCorvanelle4View::ClientToLayout(CPoint client) const {
    const CPoint scroll = GetScrollPosition();
    return {client.x + scroll.x - kRulerSize, client.y + scroll.y - kRulerSize};
}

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
    m_services.statusBar->SetPaneText(kPanePosition, text);
}

void CCorvanelle4View::SetZoomFactor(double zoom) {
    CScrollZoomView::SetZoomFactor(zoom);
    m_document.UpdateAllViews(nullptr, 0);
    viewport()->update();
}

void CCorvanelle4View::OnPaneInfoChanged() {
    viewport()->update();
}

void CCorvanelle4View::showEvent(QShowEvent* event) {
    CScrollZoomView::showEvent(event);
    OnUpdate();
}

void CCorvanelle4View::OnUpdate() {
    OnDocumentUpdate(nullptr, 0, nullptr);
}

void CCorvanelle4View::OnDocumentUpdate(IDocumentView*, int hint, const void*) {
    if (m_document.GetScore() == nullptr)
        return;
    if (hint == 0) {
        RefreshStatusBar();
        viewport()->update();
        const CSize totals = ScrollTotals(ClientSize(), GetScoreExtent());
        const int step = static_cast<int>(GetZoomFactor() * 36);
        SetScrollSizes(totals.cx, totals.cy, std::max(1, step), std::max(1, step));
    } else if (hint == 3) {
        viewport()->update();
    }
}

void CCorvanelle4View::RefreshStatusBar() {
    if (m_services.statusBar == nullptr || IsImagePane())
        return;
    const int pages = PageCount();
    const std::string_view format = GetString(kStrPageOfPages);
    const std::string pageText(format.empty() ? std::string_view(" Page %d / %d") : format);
    m_services.statusBar->SetPaneText(kPanePage, QString::asprintf(pageText.c_str(), m_currentPage + 1, pages));
    const CScore* score = m_document.GetScore();
    const bool hasPage = score != nullptr && m_currentPage < pages;
    m_services.statusBar->SetPaneText(kPanePageSize, hasPage ? QStringLiteral(" %1").arg(m_currentPage + 1)
                                                             : QStringLiteral(" ?"));
    m_services.statusBar->SetPaneText(kPaneZoom,
                                      QString::asprintf("%3d%%", static_cast<int>(std::ceil(GetZoomPercent()))));
}

void CCorvanelle4View::PreparePainter() {
    const CScore* score = m_document.GetScore();
    const double z = GetZoomFactor();
    if (score == nullptr || score->GetPageCount() == 0) {
        m_painter.reset();
        return;
    }
    if (m_painter && m_painterZoom == z && m_painterChange == score->GetChangeCounter() && m_painterScore == score)
        return;
    m_painter = std::make_unique<CScorePainter>(&score->GetTextStyles().Styles());
    m_painter->SetZoom(z);
    m_painter->ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
    for (int i = 0; i < score->GetPageCount(); ++i) {
        score->GetPageAt(i)->RegisterLayout(*m_painter);
        score->GetPageAt(i)->BuildLayoutBoxes(const_cast<CScore*>(score)->GetLayoutBoxPool());
    }
    m_painter->ComputeTypicalSpace();
    m_painterZoom = z;
    m_painterChange = score->GetChangeCounter();
    m_painterScore = score;
}

void CCorvanelle4View::DrawPages(CDeviceContext& dc, bool imagePane) {
    const CScore* score = m_document.GetScore();
    PreparePainter();
    const CPoint origin = dc.GetViewportOrigin();
    const CPoint scroll = GetScrollPosition();
    const QSize visible = viewport()->size();
    for (int i = 0; i < PageCount(); ++i) {
        const CRect page = PageRect(i);
        if (page.bottom < scroll.y || page.top > scroll.y + visible.height())
            continue;
        dc.FillRect(page, kPaperColour);
        // The image pane shows the paper the pages were scanned onto.
        if (imagePane || !m_painter)
            continue;
        const CScorePage* scorePage = score->GetPageAt(i);
        const CPart* part = scorePage->GetPart();
        const IPropertiesOwner* properties = part ? part->GetDocumentProperties() : nullptr;
        dc.SetViewportOrigin({origin.x + page.left, origin.y + page.top});
        m_painter->SetDocument(properties);
        m_painter->Begin(&dc, false, false);
        scorePage->Draw(*m_painter, properties);
        m_painter->End();
        dc.SetViewportOrigin(origin);
    }
}

void CCorvanelle4View::RenderOffscreen() {
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    if (m_offscreen.size() != size)
        m_offscreen = QImage(size, QImage::Format_RGB32);
    m_offscreen.fill(QColor(RedOf(kBackground), GreenOf(kBackground), BlueOf(kBackground)));
    m_showedBusy = false;
    if (m_document.GetScore() == nullptr)
        return;
    QPainter painter(&m_offscreen);
    CQtDeviceContext dc(&painter);
    if (IsBusy()) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop,
                         Text(kStrPleaseWait));
        m_showedBusy = true;
        m_timers[kTimerBusy]->start();
        return;
    }
    const CPoint scroll = GetScrollPosition();
    dc.SetViewportOrigin({-scroll.x, -scroll.y});
    DrawPages(dc, IsImagePane());
}

void CCorvanelle4View::OnDraw(CDeviceContext&) {}

void CCorvanelle4View::paintEvent(QPaintEvent*) {
    RenderOffscreen();
    QPainter painter(viewport());
    painter.drawImage(0, 0, m_offscreen);
}

void CCorvanelle4View::scrollContentsBy(int dx, int dy) {
    CScrollZoomView::scrollContentsBy(dx, dy);
    MirrorScroll();
}

void CCorvanelle4View::MirrorScroll() {
    CCorvanelle4View* sibling = GetSiblingPane();
    if (m_syncingScroll || sibling == this)
        return;
    auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget());
    // Stacked panes share the vertical position, side by side ones the horizontal one.
    const bool stacked = splitter == nullptr || splitter->Orientation() == CDIZSplitter::kStacked;
    const CPoint mine = GetScrollPosition();
    const CPoint theirs = sibling->GetScrollPosition();
    m_syncingScroll = true;
    sibling->m_syncingScroll = true;
    if (stacked && mine.y != theirs.y)
        sibling->ScrollVert(kScrollThumbTrack, mine.y);
    else if (!stacked && mine.x != theirs.x)
        sibling->ScrollHorz(kScrollThumbTrack, mine.x);
    sibling->viewport()->repaint();
    sibling->m_syncingScroll = false;
    m_syncingScroll = false;
}

QTimer* CCorvanelle4View::Timer(int id) const {
    return id >= kTimerAutosave && id <= kTimerFretMark ? m_timers[id] : nullptr;
}

void CCorvanelle4View::OnTimer(int id) {
    if (id == kTimerBusy) {
        if (IsBusy())
            return;
        m_timers[kTimerBusy]->stop();
        viewport()->update();
        if (CCorvanelle4View* sibling = GetSiblingPane(); sibling != this)
            sibling->viewport()->update();
    } else if (id == kTimerStartUp) {
        if (m_document.IsReady())
            m_timers[kTimerStartUp]->stop();
    }
}

void CCorvanelle4View::OnBeginPrinting(int dotsPerInchX, int dotsPerInchY) {
    if (m_services.palettes != nullptr) {
        m_savedEditMode = m_services.palettes->EditMode();
        m_services.palettes->SetEditModeFlags(0xFFFFFFFFU, kModeHand);
    }
    CScore* score = m_document.GetScore();
    if (score == nullptr)
        return;
    score->Repaginate();
    m_printPainter = std::make_unique<CScorePainter>(&score->GetTextStyles().Styles());
    m_printZoom = PrintZoom(dotsPerInchX, dotsPerInchY);
    m_printPainter->SetZoom(m_printZoom);
    m_printPainter->ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
    for (int i = 0; i < score->GetPageCount(); ++i) {
        score->GetPageAt(i)->RegisterLayout(*m_printPainter);
        score->GetPageAt(i)->BuildLayoutBoxes(score->GetLayoutBoxPool());
    }
    m_printPainter->ComputeTypicalSpace();
}

double CCorvanelle4View::PrintPainterZoom() const {
    return m_printPainter ? m_printZoom : 0;
}

void CCorvanelle4View::OnPrint(CDeviceContext& device, int page) {
    const CScore* score = m_document.GetScore();
    if (!m_printPainter || score == nullptr || page < 0 || page >= score->GetPageCount())
        return;
    const CScorePage* scorePage = score->GetPageAt(page);
    const bool black = m_app.GetPrefInt(kPrefPrintColors) == 0;
    m_printPainter->SetDocument(&m_document);
    m_printPainter->Begin(&device, black, true);
    scorePage->Draw(*m_printPainter, &m_document);
    m_printPainter->End();
}

void CCorvanelle4View::OnEndPrinting() {
    m_printPainter.reset();
    if (m_services.palettes != nullptr)
        m_services.palettes->SetEditModeFlags(0xFFFFFFFFU, m_savedEditMode);
    if (CScore* score = m_document.GetScore())
        score->Repaginate();
    m_painter.reset();
}

bool CCorvanelle4View::PrintTo(QPrinter& printer) {
    const CScore* score = m_document.GetScore();
    if (score == nullptr || score->GetPageCount() == 0)
        return false;
    if (score->GetPageAt(0)->GetWidth() > score->GetPageAt(0)->GetHeight())
        printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    OnBeginPrinting(printer.logicalDpiX(), printer.logicalDpiY());
    CQtDeviceContext dc(&painter);
    const int pages = m_document.GetScore()->GetPageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer.newPage())
            break;
        OnPrint(dc, i);
    }
    OnEndPrinting();
    return painter.end();
}

void CCorvanelle4View::OnFilePrintPreview() {
    if (IsImagePane()) {
        if (CCorvanelle4View* sibling = GetSiblingPane(); sibling != this)
            sibling->OnFilePrintPreview();
        return;
    }
    if (m_preview)
        return;
    m_preview = std::make_unique<TPreviewState>();
    if (auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget()); splitter && splitter->PaneCount() == 2) {
        const QList<int> sizes = splitter->sizes();
        m_preview->paneSize = sizes.isEmpty() ? 0 : sizes.front();
        splitter->DeleteImagePane();
    }
    m_preview->zoom = GetZoomFactor();
    CScore* score = m_document.GetScore();
    m_preview->viewMode = score != nullptr ? static_cast<int>(score->GetViewMode()) : 0;
    if (m_services.palettes != nullptr) {
        m_preview->editMode = m_services.palettes->EditMode();
        m_preview->paletteTool = m_services.palettes->GetSelectedPaletteTool();
        m_services.palettes->SetEditModeFlags(0xFFFFFFFFU, kModeHand);
    }
    const CPoint scroll = GetScrollPosition();
    m_preview->scrollX = scroll.x;
    m_preview->scrollY = scroll.y;
    if (m_services.showPreviewBars)
        m_services.showPreviewBars(true);
    OnZoomCommand(kCmdZoomFirst + 8);  // 50 %
    if (score != nullptr)
        score->SetViewMode(ViewMode::Horizontal);
    m_document.UpdateAllViews(nullptr, 0);
}

void CCorvanelle4View::OnReturnToMainView() {
    if (!m_preview)
        return;
    const std::unique_ptr<TPreviewState> state = std::move(m_preview);
    if (m_services.showPreviewBars)
        m_services.showPreviewBars(false);
    if (auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget()); splitter && state->paneSize > 0)
        splitter->SplitAt(state->paneSize);
    if (CScore* score = m_document.GetScore())
        score->SetViewMode(static_cast<ViewMode>(state->viewMode));
    SetZoomFactor(state->zoom);
    m_document.UpdateAllViews(nullptr, 0);
    if (m_services.palettes != nullptr) {
        m_services.palettes->SetEditModeFlags(0xFFFFFFFFU, state->editMode);
        if (state->paletteTool != 0)
            m_services.palettes->SelectPaletteTool(state->paletteTool);
    }
    ScrollToPosition(state->scrollX, state->scrollY);
}

bool CCorvanelle4View::OnCommand(int id) {
    switch (id) {
        case kCmdPrintPreview:
            OnFilePrintPreview();
            return true;
        case kCmdReturnToMainView:
            OnReturnToMainView();
            return true;
        default:
            return CScrollZoomView::OnCommand(id);
    }
}

bool CCorvanelle4View::OnUpdateCommand(CCmdUI& state) {
    switch (state.Id()) {
        case kCmdPrintPreview:
            state.Enable(!m_preview && m_document.GetScore() != nullptr);
            return true;
        case kCmdReturnToMainView:
            state.Enable(m_preview != nullptr);
            return true;
        default:
            return CScrollZoomView::OnUpdateCommand(state);
    }
}

void CCorvanelle4View::mousePressEvent(QMouseEvent* event) {
    const QPoint client = event->position().toPoint() + viewport()->pos();
    const CPoint layout = ClientToLayout({client.x(), client.y()});
    for (int i = 0; i < PageCount(); ++i) {
        const CRect page = PageRect(i);
        if (layout.y >= page.top && layout.y < page.bottom && m_currentPage != i) {
            m_currentPage = i;
            RefreshStatusBar();
        }
    }
    if (event->button() != Qt::RightButton || m_services.palettes == nullptr) {
        CScrollZoomView::mousePressEvent(event);
        return;
    }
    // Properties mode, and Insert or Delete without a tool, show the layout menu instead of editing.
    const std::uint32_t mode = m_services.palettes->EditMode();
    const bool noTool = m_services.palettes->GetSelectedPaletteTool() == 0;
    if ((mode & kModeProperties) != 0 || ((mode & (kModeInsert | kModeDelete)) != 0 && noTool))
        ShowContextMenu(event->globalPosition().toPoint());
}

void CCorvanelle4View::ShowContextMenu(QPoint at) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("layoutPropertiesMenu"));
    menu.setTitle(Text(kStrLayoutProperties));
    QAction* title = menu.addAction(Text(kStrLayoutProperties));
    title->setEnabled(false);
    menu.addSeparator();
    for (const int command : {kCmdPrintPreview})
        connect(menu.addAction(QStringLiteral("Print Preview")), &QAction::triggered, this,
                [this, command] { OnCommand(command); });
    m_contextMenu = &menu;
    menu.exec(at);
    m_contextMenu = nullptr;
}

}  // namespace corv
