#pragma once
// The scrolling of a view whose drawing may be far larger than a scroll bar's range: every bar holds at most
// 32 760 steps, and each axis keeps a scale (view pixels per bar step) so that any drawing size fits. Also keeps
// the top and left margins where the rulers sit. This class is the arithmetic only; the view widget (CScrView)
// owns one, shows its bars and moves its picture by what it answers.

#include "platform/gdi/GdiTypes.h"

namespace corv {

enum class EScrollAxis { Horizontal = 0, Vertical = 1 };

// Scroll requests, numbered as the scroll bar notifications are; kScrollNone asks nothing of an axis.
constexpr int kScrollLineUp = 0;
constexpr int kScrollLineDown = 1;
constexpr int kScrollPageUp = 2;
constexpr int kScrollPageDown = 3;
constexpr int kScrollThumbPosition = 4;
constexpr int kScrollThumbTrack = 5;
constexpr int kScrollTop = 6;
constexpr int kScrollBottom = 7;
constexpr int kScrollEnd = 8;
constexpr int kScrollNone = 0xFF;

// Horizontal request in the low byte, vertical in the high byte.
constexpr int MakeScrollCode(int horizontal, int vertical) {
    return (horizontal & 0xFF) | ((vertical & 0xFF) << 8);
}

// What one scroll bar shows, in bar steps.
struct TScrollBarState {
    bool visible = false;
    int maximum = 0;  // total / scale: the range's top as the bar is given it
    int page = 0;     // page / scale
    int position = 0;
};

class CScrollModel {
public:
    // Largest value a scroll bar is given.
    static constexpr int kMaxBarRange = 32760;

    void SetMargins(int left, int top);
    int LeftMargin() const { return m_leftMargin; }
    int TopMargin() const { return m_topMargin; }
    // The window's client size, margins included.
    void SetClientSize(int width, int height);
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }

    // The drawing's size and line steps (view pixels); keeps the scroll position, re-expressed in the new scale.
    void SetScrollSizes(int totalWidth, int totalHeight, int lineX, int lineY);
    // A resize repeats the last SetScrollSizes with the new client size.
    void OnSize(int width, int height);

    // Scroll request `code` (MakeScrollCode) with thumb position `pos` in bar steps. True when it moved.
    bool OnScroll(int code, int pos);
    // Moves by (dx, dy) view pixels within the limits; an axis without a visible bar does not move.
    bool OnScrollBy(int dx, int dy);
    // One axis only, `pos` in view pixels.
    bool ScrollHorz(int code, int pos);
    bool ScrollVert(int code, int pos);
    void ScrollToPosition(int x, int y);

    // Bar position x scale, in view pixels.
    CPoint GetScrollPosition() const;
    int GetBarPosition(EScrollAxis axis) const;
    // The bar's range x scale: 0 to total / scale x scale.
    void GetBarRange(EScrollAxis axis, int& minimum, int& maximum) const;
    // The largest scroll position in view pixels: (bar maximum - bar page + 1) x scale.
    int GetScrollLimit(EScrollAxis axis) const;
    TScrollBarState Bar(EScrollAxis axis) const;

    int Scale(EScrollAxis axis) const { return Axis(axis).scale; }
    int Range(EScrollAxis axis) const { return Axis(axis).range; }
    int Maximum(EScrollAxis axis) const { return Axis(axis).maximum; }
    int PageSize(EScrollAxis axis) const { return Axis(axis).page; }
    int TotalSize(EScrollAxis axis) const { return Axis(axis).total; }
    int LineStep(EScrollAxis axis) const { return Axis(axis).line; }

    // The last client point the view's mouse tracking saw.
    void SetLastMouse(CPoint point) { m_lastMouse = point; }
    CPoint LastMouse() const { return m_lastMouse; }

private:
    struct TAxis {
        int range = 0;
        int total = 0;
        int page = 0;
        int line = 0;
        int maximum = 0;
        int scale = 1;
        int position = 0;  // bar steps
        bool visible = false;
    };
    TAxis& Axis(EScrollAxis axis) { return m_axes[static_cast<int>(axis)]; }
    const TAxis& Axis(EScrollAxis axis) const { return m_axes[static_cast<int>(axis)]; }
    int NewPosition(const TAxis& axis, int request, int pos) const;
    void UpdateScrollBars();

    TAxis m_axes[2];
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_leftMargin = 0;
    int m_topMargin = 0;
    CPoint m_lastMouse;
};

}  // namespace corv
