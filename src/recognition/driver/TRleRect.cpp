// Rectangle helpers of page analysis.

#include "recognition/driver/TRleRect.h"

#include <algorithm>
#include <limits>

namespace corv {

namespace {

// A plain narrowing that keeps the low 16 bits, so 40000 comes out as -25536. SetRect16 and the
// helpers built on it narrow this way, while RectToRleRect clamps.
std::int16_t S16(int value) {
    return static_cast<std::int16_t>(value);
}

bool InRange(int value, int from, int to) {
    return value >= from && value < to;
}

}  // namespace

void SetRect16(TRleRect& rect, int left, int top, int right, int bottom) {
    rect = {S16(left), S16(top), S16(right), S16(bottom)};
}

int OffsetRect16(TRleRect& rect, int dx, int dy) {
    SetRect16(rect, rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
    return 1;
}

int IsRectEmpty16(const TRleRect& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom ? 1 : 0;
}

int OverlapsHorizontally(const TRleRect& a, const TRleRect& b) {
    if (IsRectEmpty16(a) || IsRectEmpty16(b))
        return 0;
    // Each end is tested as a point, the exclusive right ends included, so ranges that only touch
    // count as meeting: for 0 to 10 and 10 to 20, the right end 10 lies in the second range and
    // the result is 1. RectsMeet is stricter.
    return InRange(b.left, a.left, a.right) || InRange(b.right, a.left, a.right) || InRange(a.left, b.left, b.right) ||
                   InRange(a.right, b.left, b.right)
               ? 1
               : 0;
}

int IntersectRect16(TRleRect& destination, const TRleRect& a, const TRleRect& b) {
    if (IsRectEmpty16(a) || IsRectEmpty16(b))
        return 0;
    // The corners are computed before any is stored, so destination may be a or b. It is written
    // even when the two lie apart: x ranges 0 to 10 and 20 to 30 leave left 20 and right 10, and
    // the result is 0.
    SetRect16(destination, std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom));
    return IsRectEmpty16(destination) ? 0 : 1;
}

int UnionRect16(TRleRect& destination, const TRleRect& a, const TRleRect& b) {
    // One empty input leaves destination untouched, where UnionRect32 would return the other
    // rectangle.
    if (IsRectEmpty16(a) || IsRectEmpty16(b))
        return 0;
    SetRect16(destination, std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom));
    return 1;
}

TRect32& ClipRect(TRect32& rect, int width, int height) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    // Left and top are not lowered to the page size, so a rectangle beyond the page comes out
    // empty, not moved onto its edge: at width 100, x from 120 to 150 becomes 120 to 100.
    rect.right = std::min(std::max(rect.right, 0), width);
    rect.bottom = std::min(std::max(rect.bottom, 0), height);
    return rect;
}

TRleRect& ClipRect16(TRleRect& rect, int width, int height) {
    // The clipping is done in 32 bits; it raises negative values to 0 and otherwise only lowers
    // right and bottom, so the values still fit when narrowed back.
    TRect32 wide{rect.left, rect.top, rect.right, rect.bottom};
    ClipRect(wide, width, height);
    SetRect16(rect, wide.left, wide.top, wide.right, wide.bottom);
    return rect;
}

void TRleRectToRect(TRect32& result, const TRleRect& rect) {
    result = {rect.left, rect.top, rect.right, rect.bottom};
}

TRleRect RectToRleRect(const TRect32& rect) {
    const auto to16 = [](std::int32_t value) {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                                  std::numeric_limits<std::int16_t>::max()));
    };
    return {to16(rect.left), to16(rect.top), to16(rect.right), to16(rect.bottom)};
}

bool IsRectEmpty32(const TRect32& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

TRect32 UnionRect32(const TRect32& a, const TRect32& b) {
    // Because an empty side gives way to the other, a default rectangle can start a running union.
    if (IsRectEmpty32(a))
        return b;
    if (IsRectEmpty32(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool RectsMeet(const TRect32& a, const TRect32& b) {
    if (IsRectEmpty32(a) || IsRectEmpty32(b))
        return false;
    // The strict comparison leaves out rectangles that only share an edge, since right and bottom
    // are exclusive.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace corv
