#pragma once
// The base of the program's scrolling document views: a scrolled drawing of any size (CScrollModel scales the
// bars past their 32 760 steps), a top and a left margin kept free for rulers, and the mouse wheel (a line per
// notch, Ctrl zooms). Derived views say how large the drawing is (SetScrollSizes from their OnUpdate) and draw it
// in OnDraw; the MIDI views and the zoom view derive from it. Owned by its frame, as every Qt child is.

#include "app/shell/CScrollModel.h"

#include <QAbstractScrollArea>

namespace corv {

class CDeviceContext;

class CScrView : public QAbstractScrollArea {
public:
    explicit CScrView(QWidget* parent = nullptr);

    // One zoom step; nothing here.
    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    // Mouse tracking: records the client point for the wheel's follow-up move.
    virtual void OnViewMouseMove(int flags, int x, int y);

    // The drawing's size and line steps, view pixels.
    void SetScrollSizes(int totalWidth, int totalHeight, int lineX, int lineY);
    CPoint GetScrollPosition() const { return m_scroll.GetScrollPosition(); }
    void ScrollToPosition(int x, int y);
    bool ScrollHorz(int code, int pos);
    bool ScrollVert(int code, int pos);
    int GetBarPosition(EScrollAxis axis) const { return m_scroll.GetBarPosition(axis); }
    int GetScrollLimit(EScrollAxis axis) const { return m_scroll.GetScrollLimit(axis); }
    // Scroll requests as the bars send them (MakeScrollCode), `pos` in bar steps.
    bool OnScroll(int code, int pos);
    // Ctrl with a notch zooms (a delta of 0 or below out), without Ctrl one line up or down.
    void OnMouseWheel(bool ctrl, int delta);

    // Pixels kept free along the top and the left for the rulers.
    void SetMargins(int left, int top);
    const CScrollModel& ScrollModel() const { return m_scroll; }
    // The client area, margins included.
    CSize ClientSize() const { return {m_scroll.ClientWidth(), m_scroll.ClientHeight()}; }

protected:
    // The derived view lays out again and calls SetScrollSizes.
    virtual void OnUpdate() {}
    // Draws the drawing; `dc` maps view pixels so that the scroll position lands at the scrolled area's corner.
    virtual void OnDraw(CDeviceContext& dc);
    // The margins were scrolled or resized: the rulers repaint.
    virtual void OnMarginsChanged() {}

    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Shows the model's bars on the widget's scroll bars.
    void ApplyBars();
    void Moved();

    CScrollModel m_scroll;
    bool m_applying = false;
};

}  // namespace corv
