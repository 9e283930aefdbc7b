#pragma once
// The client area of a score window: one or two panes, each a zoom view, stacked (the image pane above the
// score) or side by side (the image pane on the right). The splitter tells every pane how many panes there are
// and which one it is; index 0 of two is the image pane. The view that survives a removal, by command or by
// dragging the split bar to an edge, is always the score pane's. Owned by its CDIZFrame.

#include <QSplitter>

#include <functional>

namespace corv {

class CScrollZoomView;

class CDIZSplitter : public QSplitter {
public:
    static constexpr int kStacked = 0;
    static constexpr int kSideBySide = 1;
    // Makes a pane view (the document's view kind); null when it cannot.
    using ViewFactory = std::function<CScrollZoomView*()>;

    CDIZSplitter(ViewFactory factory, QWidget* parent = nullptr);

    int Orientation() const { return m_orientation; }
    // 1 or 2.
    int PaneCount() const { return count(); }
    // The pane of contract index 0 (image with two panes, the only pane with one) or 1 (score).
    CScrollZoomView* Pane(int index) const;
    // The top or left pane.
    CScrollZoomView* FirstPane() const;
    // Share of the splitter's length the top or left pane covers, 0..1 (1 with one pane).
    double FirstPaneShare() const;

    // Adds the image pane so that the top or left pane is `position` pixels long; false when the view cannot
    // be made or there are two panes already.
    virtual bool SplitAt(int position);
    // SplitAt once the event loop runs again, when there is still one pane.
    virtual void SplitLater(int position);
    // Removes the image pane; the score pane stays as the only one.
    void DeleteImagePane();
    void SetOrientation(int orientation);

private:
    void Renumber();
    void OnSplitterMoved();

    ViewFactory m_factory;
    int m_orientation = kStacked;
};

}  // namespace corv
