// The set-up dialogs' list window over the list's drawing rules.

#include "app/main/CScrollListView.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace corv {
namespace {

QColor ToQColor(ColorRef colour) {
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

QRect ToQRect(const CRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

}  // namespace

// The list is held by reference and must outlive this window.
CScrollListView::CScrollListView(CScrollListBox& list, QWidget* parent) : QWidget(parent), m_list(list) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(300, m_list.MeasureItem() * 4);
}

// Counts whole rows only: a height of 100 with rows of 30 gives 3. The inner max prevents a
// division by zero, the outer one keeps a page step at one row or more.
int CScrollListView::VisibleRows() const {
    return std::max(1, height() / std::max(1, m_list.MeasureItem()));
}

void CScrollListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list.SetWidth(width());
    m_list.SetVisibleRows(VisibleRows());
}

void CScrollListView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_list.GetColors().OfIndex(m_list.GetBackgroundColorIndex())));
    // One row more than fits, so that a row cut off by the lower edge is painted too: with top 5
    // and 3 visible rows, rows 5 to 8 are drawn if the list has them.
    const int last = std::min(m_list.GetCount(), m_list.GetTopIndex() + VisibleRows() + 1);
    for (int row = m_list.GetTopIndex(); row < last; ++row) {
        const TListRowPaint paint = m_list.DrawItem(row);
        if (!paint.drawn)
            continue;
        for (const TListCellPaint& cell : paint.cells) {
            painter.fillRect(ToQRect(cell.rect), ToQColor(paint.background));
            painter.setPen(ToQColor(cell.textColor));
            painter.drawText(ToQRect(cell.rect), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(cell.text));
        }
        // Strips are filled after the row's cells and so cover them where the two overlap.
        for (const CRect& strip : paint.marginStrips)
            painter.fillRect(ToQRect(strip), ToQColor(paint.background));
    }
}

void CScrollListView::mousePressEvent(QMouseEvent* event) {
    const CPoint point{static_cast<int>(event->position().x()), static_cast<int>(event->position().y())};
    // A disabled list keeps its selection, yet onClick below is still told of the press.
    if (m_list.IsWindowEnabled()) {
        m_list.SetCurSel(m_list.ItemFromPoint(point));
        update();
    }
    if (onClick)
        onClick(point);
    // Repaints again because the callback may have changed the list.
    update();
}

// Keeps the last page full: 20 rows with 6 visible allow a top of at most 14, and a list shorter
// than the window stays at 0. The callback gets the code even when the top row did not move.
void CScrollListView::ScrollTo(int top, int code) {
    const int maximum = std::max(0, m_list.GetCount() - VisibleRows());
    m_list.SetTopIndex(std::clamp(top, 0, maximum));
    if (onScroll)
        onScroll(code);
    update();
}

void CScrollListView::wheelEvent(QWheelEvent* event) {
    // A wheel notch is 120 units and moves three rows; turning up is positive, so one notch from
    // top 10 leads to 7.
    const int steps = event->angleDelta().y() / 120;
    ScrollTo(m_list.GetTopIndex() - steps * 3, steps > 0 ? CScrollListBox::kLineUp : CScrollListBox::kLineDown);
}

void CScrollListView::keyPressEvent(QKeyEvent* event) {
    int key = 0;
    switch (event->key()) {
        case Qt::Key_PageUp:
            key = CScrollListBox::kKeyPageUp;
            break;
        case Qt::Key_PageDown:
            key = CScrollListBox::kKeyPageDown;
            break;
        case Qt::Key_End:
            key = CScrollListBox::kKeyEnd;
            break;
        case Qt::Key_Home:
            key = CScrollListBox::kKeyHome;
            break;
        case Qt::Key_Down:
            key = CScrollListBox::kKeyDown;
            break;
        case Qt::Key_Up:
            key = CScrollListBox::kKeyUp;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // The list's own handling moves the selection; the dialog then hears the scroll code.
    int selection = std::max(0, m_list.GetCurSel());
    const int page = VisibleRows();
    // Other keys have already returned above, so the final else can only be End.
    if (key == CScrollListBox::kKeyDown)
        ++selection;
    else if (key == CScrollListBox::kKeyUp)
        --selection;
    else if (key == CScrollListBox::kKeyPageDown)
        selection += page;
    else if (key == CScrollListBox::kKeyPageUp)
        selection -= page;
    else if (key == CScrollListBox::kKeyHome)
        selection = 0;
    else
        selection = m_list.GetCount() - 1;
    // Page steps may overshoot either end: PageUp from row 2 with 6 visible rows gives -4, which
    // becomes 0.
    selection = std::clamp(selection, 0, std::max(0, m_list.GetCount() - 1));
    m_list.SetCurSel(selection);
    int top = m_list.GetTopIndex();
    // Scrolls just far enough to show the selection: with top 5 and a page of 4, selecting row 9
    // makes the top 6, so row 9 comes last.
    if (selection < top)
        top = selection;
    else if (selection >= top + page)
        top = selection - page + 1;
    ScrollTo(top, CScrollListBox::ScrollCodeForKey(key));
}

}  // namespace corv
