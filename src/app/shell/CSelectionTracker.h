#pragma once
// The rectangle the image view's mouse tools drag: the selection with its eight handles, the line being drawn,
// the brush's last segment and the deskew line. Coordinates are view pixels of the scrolled page; during a drag
// the edges are not ordered.

#include <cstdint>

#include "platform/gdi/GdiTypes.h"

namespace corv {

class CDeviceContext;

class CSelectionTracker {
public:
    // Hit and drag codes.
    enum : int {
        kOutside = 0,
        kInside = 1,
        kLeft = 2,
        kRight = 3,
        kTop = 4,
        kBottom = 5,
        kTopLeft = 6,
        kBottomRight = 7,
        kTopRight = 8,
        kBottomLeft = 9,
    };

    // During a drag the drag code; otherwise where (x, y) lies against the rectangle and its handles.
    int HitTest(int x, int y) const;
    // Code 0 starts a new rectangle at the point (dragged by its bottom-right corner); codes 1 to 9 drag the
    // rectangle as it is.
    void BeginTrack(int x, int y, int code);
    void Track(int x, int y);
    // Ends the drag. With `normalize` the edges are ordered and an empty rectangle collapses (answer false).
    bool EndTrack(bool normalize);
    bool IsTracking() const { return m_dragCode != kOutside; }
    int DragCode() const { return m_dragCode; }

    bool IsEmpty() const { return m_left == m_right || m_top == m_bottom; }
    void Empty() { m_left = m_top = m_right = m_bottom = 0; }
    void Set(int left, int top, int right, int bottom);
    void Offset(int dx, int dy);

    // The rectangle's frame in the device context's current pen, drawn not-XOR with the viewport origin at
    // (0, 0), so that drawing it twice removes it; nothing for an empty rectangle. Mix mode and origin restored.
    void DrawOutline(CDeviceContext& dc) const;
    // A solid line of the width and colour from (left, top) to (right, bottom) in the mix mode (kRopNotXorPen
    // for feedback, kRopCopyPen for a stroke that stays); pen and mix mode restored.
    void DrawAsLine(CDeviceContext& dc, int width, ColorRef colour, int mixMode) const;

    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_right = 0;
    std::int32_t m_bottom = 0;
    std::int32_t m_lastX = 0;
    std::int32_t m_lastY = 0;

private:
    std::int32_t m_dragCode = kOutside;
};

}  // namespace corv
