/*
 * Maps the fixed pane numbers, image 0 and score 1, onto widget positions that depend on the
 * orientation. Splitting inserts a new view from the factory, deleting takes the image view out,
 * and turning the split moves the score to the other side. Each of these ends by renumbering,
 * because the views are told their number and the pane count and would otherwise keep old ones.
 */
#include "app/ui/CDIZSplitter.h"

#include "app/ui/CScrollZoomView.h"

#include <QTimer>

#include <algorithm>

namespace corv {

namespace {

// Smallest pane, pixels.
constexpr int kMinPane = 10;

}  // namespace

CDIZSplitter::CDIZSplitter(ViewFactory factory, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), m_factory(std::move(factory)) {
    // Lets a drag shrink a pane to 0 in spite of its minimum size, which OnSplitterMoved takes as
    // the sign to remove a pane.
    setChildrenCollapsible(true);
    if (CScrollZoomView* first = m_factory ? m_factory() : nullptr) {
        first->setMinimumSize(kMinPane, kMinPane);
        addWidget(first);
    }
    Renumber();
    connect(this, &QSplitter::splitterMoved, this, [this] { OnSplitterMoved(); });
}

CScrollZoomView* CDIZSplitter::Pane(int index) const {
    if (count() == 1)
        return index == 0 ? static_cast<CScrollZoomView*>(widget(0)) : nullptr;
    // Stacked: image on top; side by side: image on the right.
    const int at = m_orientation == kStacked ? index : 1 - index;
    // Side by side, the image (0) is at widget 1 and the score (1) at widget 0; any other index
    // falls outside and gives null.
    return at >= 0 && at < count() ? static_cast<CScrollZoomView*>(widget(at)) : nullptr;
}

CScrollZoomView* CDIZSplitter::FirstPane() const {
    return count() > 0 ? static_cast<CScrollZoomView*>(widget(0)) : nullptr;
}

double CDIZSplitter::FirstPaneShare() const {
    if (count() < 2)
        return 1;
    const QList<int> lengths = sizes();
    const int total = lengths[0] + lengths[1];
    // Lengths of 150 and 450 give 0.25; a splitter without any length yet answers 1 instead of
    // dividing by zero.
    return total > 0 ? static_cast<double>(lengths[0]) / total : 1;
}

bool CDIZSplitter::SplitAt(int position) {
    if (count() != 1 || !m_factory)
        return false;
    CScrollZoomView* view = m_factory();
    if (view == nullptr)
        return false;
    view->setMinimumSize(kMinPane, kMinPane);
    // The image pane goes on top, or to the right.
    insertWidget(m_orientation == kStacked ? 0 : 1, view);
    const int length = m_orientation == kStacked ? height() : width();
    // With a length of 600 and a handle of 5, a position of 0 becomes 10 and one of 700 becomes
    // 585. The inner maximum keeps the upper bound from falling below the lower one in a tiny
    // window, which clamp requires.
    const int first = std::clamp(position, kMinPane, std::max(kMinPane, length - handleWidth() - kMinPane));
    setSizes({first, std::max(kMinPane, length - handleWidth() - first)});
    Renumber();
    return true;
}

void CDIZSplitter::SplitLater(int position) {
    QTimer::singleShot(0, this, [this, position] {
        if (count() == 1)
            SplitAt(position);
    });
}

void CDIZSplitter::DeleteImagePane() {
    if (count() < 2)
        return;
    CScrollZoomView* image = Pane(0);
    image->hide();
    // Losing its parent takes the view out of the splitter at once, so widget(0) below is the
    // score; the object itself is deleted later, when control is back in the event loop.
    image->setParent(nullptr);
    image->deleteLater();
    widget(0)->show();
    // The score gets the full length, even if it was the pane dragged to 0.
    setSizes({orientation() == Qt::Vertical ? height() : width()});
    Renumber();
}

void CDIZSplitter::SetOrientation(int orientation) {
    if (orientation == m_orientation)
        return;
    if (count() == 2) {
        // The image pane changes sides: above the score when stacked, to its right side by side.
        CScrollZoomView* score = Pane(1);
        insertWidget(orientation == kStacked ? 1 : 0, score);
    }
    // Changed only after the score was fetched and moved, because Pane reads the orientation to
    // find it.
    m_orientation = orientation;
    setOrientation(orientation == kStacked ? Qt::Vertical : Qt::Horizontal);
    if (count() == 2) {
        const int length = orientation == kStacked ? height() : width();
        const int half = std::max(kMinPane, (length - handleWidth()) / 2);
        setSizes({half, half});
    }
    Renumber();
}

void CDIZSplitter::Renumber() {
    const int panes = count();
    for (int index = 0; index < panes; ++index)
        if (CScrollZoomView* pane = Pane(index))
            pane->SetPaneInfo(panes, index);
}

void CDIZSplitter::OnSplitterMoved() {
    // Dragged to an edge: the pane that vanished takes the image pane's object with it, whichever it was.
    if (count() == 2 && sizes().contains(0))
        DeleteImagePane();
    for (int i = 0; i < count(); ++i)
        widget(i)->update();
}

}  // namespace corv
