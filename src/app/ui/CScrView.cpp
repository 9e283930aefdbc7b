/*
 * Keeps a CScrollModel and the widget's two scroll bars in step and draws the content shifted by
 * the model's position. The model holds the truth: a request changes it first, then ApplyBars
 * copies it to the bars and Moved repaints the viewport and notifies the margins. Moves the user
 * makes on a bar come back through scrollContentsBy, and m_applying tells them from the bars' own
 * updates.
 */
#include "app/ui/CScrView.h"

#include "platform/gdi/qt/CQtDeviceContext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace corv {

CScrView::CScrView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CScrView::SetMargins(int left, int top) {
    m_scroll.SetMargins(left, top);
    // The model and the widget need the same margins, since resizeEvent adds the model's margins
    // to the viewport size to get the client size.
    setViewportMargins(left, top, 0, 0);
}

void CScrView::OnViewMouseMove(int, int x, int y) {
    m_scroll.SetLastMouse({x, y});
}

void CScrView::SetScrollSizes(int totalWidth, int totalHeight, int lineX, int lineY) {
    m_scroll.SetScrollSizes(totalWidth, totalHeight, lineX, lineY);
    ApplyBars();
    Moved();
}

bool CScrView::OnScroll(int code, int pos) {
    const bool moved = m_scroll.OnScroll(code, pos);
    // A request that moves nothing skips the refresh here, unlike ScrollHorz and ScrollVert, which
    // refresh in either case.
    if (moved) {
        ApplyBars();
        Moved();
    }
    return moved;
}

bool CScrView::ScrollHorz(int code, int pos) {
    const bool moved = m_scroll.ScrollHorz(code, pos);
    ApplyBars();
    Moved();
    return moved;
}

bool CScrView::ScrollVert(int code, int pos) {
    const bool moved = m_scroll.ScrollVert(code, pos);
    ApplyBars();
    Moved();
    return moved;
}

void CScrView::ScrollToPosition(int x, int y) {
    ScrollHorz(kScrollThumbTrack, x);
    ScrollVert(kScrollThumbTrack, y);
}

void CScrView::OnMouseWheel(bool ctrl, int delta) {
    if (ctrl) {
        if (delta <= 0)
            ZoomOut();
        else
            ZoomIn();
    } else {
        OnScroll(MakeScrollCode(kScrollNone, delta > 0 ? kScrollLineUp : kScrollLineDown), 0);
    }
    // The content moved under the mouse: hover feedback follows it.
    QTimer::singleShot(0, this, [this] {
        // Runs from the event loop after the scroll or zoom has finished, with the last recorded
        // point; having the view as context drops the call if the view is destroyed first.
        const CPoint last = m_scroll.LastMouse();
        OnViewMouseMove(0, last.x, last.y);
    });
}

void CScrView::ApplyBars() {
    // setRange and setValue can call scrollContentsBy at once; without the flag a half-updated
    // pair of bars would be read as a move by the user.
    m_applying = true;
    const EScrollAxis axes[2] = {EScrollAxis::Horizontal, EScrollAxis::Vertical};
    QScrollBar* bars[2] = {horizontalScrollBar(), verticalScrollBar()};
    for (int i = 0; i < 2; ++i) {
        const TScrollBarState state = m_scroll.Bar(axes[i]);
        const int scale = m_scroll.Scale(axes[i]);
        // The bar counts in steps of `scale` pixels: a limit of 50000 with a scale of 2 gives a
        // range of 0 to 25000. A hidden bar gets the empty range 0 to 0.
        const int top = state.visible ? m_scroll.GetScrollLimit(axes[i]) / scale : 0;
        bars[i]->setRange(0, top);
        bars[i]->setPageStep(std::max(1, state.page));
        bars[i]->setSingleStep(std::max(1, m_scroll.LineStep(axes[i])));
        bars[i]->setValue(state.position);
    }
    m_applying = false;
}

void CScrView::Moved() {
    viewport()->update();
    OnMarginsChanged();
}

void CScrView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport excludes the margins but the model's client size includes them: a viewport 780
    // wide with a left margin of 20 is passed as 800.
    m_scroll.OnSize(viewport()->width() + m_scroll.LeftMargin(), viewport()->height() + m_scroll.TopMargin());
    ApplyBars();
    Moved();
}

void CScrView::scrollContentsBy(int, int) {
    if (m_applying)
        return;
    // The user moved a bar: its value is a thumb position in bar steps.
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    // Only an axis whose bar differs from the model is scrolled, so moving one bar leaves the
    // other axis alone.
    if (x != m_scroll.Bar(EScrollAxis::Horizontal).position)
        m_scroll.OnScroll(MakeScrollCode(kScrollThumbTrack, kScrollNone), x);
    if (y != m_scroll.Bar(EScrollAxis::Vertical).position)
        m_scroll.OnScroll(MakeScrollCode(kScrollNone, kScrollThumbTrack), y);
    // Writes the position the model accepted back to the bars, which may differ from where the
    // user put them.
    ApplyBars();
    Moved();
}

void CScrView::wheelEvent(QWheelEvent* event) {
    OnMouseWheel(event->modifiers() & Qt::ControlModifier, event->angleDelta().y());
    event->accept();
}

void CScrView::mouseMoveEvent(QMouseEvent* event) {
    // A scroll area delivers mouse positions relative to its viewport; adding the viewport's place
    // gives widget coordinates, which count the margins.
    const QPoint at = event->position().toPoint() + viewport()->pos();
    OnViewMouseMove(0, at.x(), at.y());
}

void CScrView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    CQtDeviceContext dc(&painter);
    const CPoint scroll = m_scroll.GetScrollPosition();
    // The negative origin moves the drawing back by the scroll position: with a scroll of 300, the
    // drawing's x of 300 lands on viewport x 0.
    dc.SetViewportOrigin({-scroll.x, -scroll.y});
    OnDraw(dc);
}

void CScrView::OnDraw(CDeviceContext&) {}

}  // namespace corv
