/*
 * Keeps a rectangle that the mouse creates, moves or resizes, and draws it as a frame or as a
 * line. A drag runs BeginTrack, Track for each mouse move, then EndTrack; m_dragCode holds the
 * grabbed part in between and decides which edges Track changes. Edges may cross while dragging,
 * so HitTest orders its own copies and EndTrack swaps the stored ones only on request.
 */
#include "app/shell/CSelectionTracker.h"

#include "platform/gdi/CDeviceContext.h"

#include <algorithm>
#include <utility>

namespace corv {

namespace {

// The handles are 4 pixels either side of each edge.
constexpr int kHandle = 4;

}  // namespace

int CSelectionTracker::HitTest(int x, int y) const {
    // During a drag the grabbed part stays the answer, even when the mouse leaves its handle.
    if (m_dragCode != kOutside)
        return m_dragCode;
    if (IsEmpty())
        return kOutside;
    const int left = std::min(m_left, m_right);
    const int right = std::max(m_left, m_right);
    const int top = std::min(m_top, m_bottom);
    const int bottom = std::max(m_top, m_bottom);
    // The reach is half open: edges at 100 and 200 accept 96 to 203, and the interior is 104 to
    // 195.
    if (x < left - kHandle || x >= right + kHandle || y < top - kHandle || y >= bottom + kHandle)
        return kOutside;
    const int innerLeft = left + kHandle;
    const int innerRight = right - kHandle;
    const int innerTop = top + kHandle;
    const int innerBottom = bottom - kHandle;
    if (x >= innerLeft && x < innerRight && y >= innerTop && y < innerBottom)
        return kInside;
    if (x > innerLeft && x < innerRight)
        return y >= innerBottom ? kBottom : kTop;
    // Left is tested before right, so it wins where a narrow rectangle's handles overlap. With
    // edges 100 and 106, x from 96 to 104 counts as left and 105 to 109 as right.
    if (x <= innerLeft)
        return y >= innerBottom ? kBottomLeft : y < innerTop ? kTopLeft : kLeft;
    return y >= innerBottom ? kBottomRight : y < innerTop ? kTopRight : kRight;
}

void CSelectionTracker::BeginTrack(int x, int y, int code) {
    if (code == kOutside) {
        // All four edges start at the point; left and top stay there as the anchor while the
        // opposite corner follows the mouse.
        Set(x, y, x, y);
        m_dragCode = kBottomRight;
    } else {
        m_dragCode = code;
    }
    m_lastX = x;
    m_lastY = y;
}

void CSelectionTracker::Track(int x, int y) {
    switch (m_dragCode) {
        case kInside:
            // Moving needs the distance since the last point, whereas the resize cases place edges
            // at the mouse position itself. This is why m_lastX and m_lastY are renewed after
            // every call.
            Offset(x - m_lastX, y - m_lastY);
            break;
        case kLeft:
            m_left = x;
            break;
        case kRight:
            m_right = x;
            break;
        case kTop:
            m_top = y;
            break;
        case kBottom:
            m_bottom = y;
            break;
        case kTopLeft:
            m_top = y;
            m_left = x;
            break;
        case kBottomRight:
            m_bottom = y;
            m_right = x;
            break;
        case kTopRight:
            m_top = y;
            m_right = x;
            break;
        case kBottomLeft:
            m_bottom = y;
            m_left = x;
            break;
        default:
            break;
    }
    m_lastX = x;
    m_lastY = y;
}

bool CSelectionTracker::EndTrack(bool normalize) {
    m_dragCode = kOutside;
    // Without normalizing, the edges keep the order of the drag, so a line still runs from its
    // start to its end.
    if (!normalize)
        return true;
    if (m_left > m_right)
        std::swap(m_left, m_right);
    if (m_top > m_bottom)
        std::swap(m_top, m_bottom);
    // Zero width or zero height is enough to be empty. A drag 50 wide and 0 high collapses to its
    // top-left point.
    if (IsEmpty()) {
        m_right = m_left;
        m_bottom = m_top;
        return false;
    }
    return true;
}

void CSelectionTracker::Set(int left, int top, int right, int bottom) {
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void CSelectionTracker::Offset(int dx, int dy) {
    m_left += dx;
    m_right += dx;
    m_top += dy;
    m_bottom += dy;
}

void CSelectionTracker::DrawOutline(CDeviceContext& dc) const {
    if (IsEmpty())
        return;
    const int mode = dc.SetRop2(kRopNotXorPen);
    const CPoint origin = dc.SetViewportOrigin(CPoint{0, 0});
    // The first corner is repeated to close the frame, as a polyline does not close itself.
    const CPoint frame[] = {
        {m_left, m_top}, {m_right, m_top}, {m_right, m_bottom}, {m_left, m_bottom}, {m_left, m_top}};
    dc.Polyline(frame);
    dc.SetViewportOrigin(origin);
    dc.SetRop2(mode);
}

void CSelectionTracker::DrawAsLine(CDeviceContext& dc, int width, ColorRef colour, int mixMode) const {
    const CPenSpec pen = dc.SelectPen(CPenSpec{colour, width, PenStyle::Solid});
    const int mode = dc.SetRop2(mixMode);
    // There is no IsEmpty test here, because an exactly horizontal or vertical line has an empty
    // rectangle and must still be drawn.
    dc.Line(m_left, m_top, m_right, m_bottom);
    dc.SetRop2(mode);
    dc.SelectPen(pen);
}

}  // namespace corv
