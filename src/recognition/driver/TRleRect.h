#pragma once
// Rectangles of page analysis: four signed 16-bit pixel values, right and bottom exclusive, and the small
// helpers every recogniser uses on them. Plain values; whoever holds one owns it.

#include <cstdint>

namespace corv {

struct TRleRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

// The 32-bit rectangle of stem and localizer records (right and bottom exclusive).
struct TRect32 {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

void SetRect16(TRleRect& rect, int left, int top, int right, int bottom);
int OffsetRect16(TRleRect& rect, int dx, int dy);  // returns 1
int IsRectEmpty16(const TRleRect& rect);           // 1 when left >= right or top >= bottom

// 1 when neither is empty and the x ranges meet; y is not compared.
int OverlapsHorizontally(const TRleRect& a, const TRleRect& b);
// 0 when either is empty; else the intersection, and 1 when it is not empty.
int IntersectRect16(TRleRect& destination, const TRleRect& a, const TRleRect& b);
// 0 when either is empty; else the bounding box and 1.
int UnionRect16(TRleRect& destination, const TRleRect& a, const TRleRect& b);

// The same four values as a 32-bit rectangle.
void TRleRectToRect(TRect32& result, const TRleRect& rect);
// The same four values as a 16-bit rectangle; a value beyond the 16-bit range is held at its nearest end (a page
// is at most 32767 pixels each way), never wrapped round to the other side of the page.
TRleRect RectToRleRect(const TRect32& rect);

// 1 when left >= right or top >= bottom.
bool IsRectEmpty32(const TRect32& rect);
// The bounding box; an empty rectangle adds nothing.
TRect32 UnionRect32(const TRect32& a, const TRect32& b);
// True when the two share an area; an empty rectangle meets nothing.
bool RectsMeet(const TRect32& a, const TRect32& b);
// Raises every value to at least 0, then lowers right to the width and bottom to the height.
TRect32& ClipRect(TRect32& rect, int width, int height);
TRleRect& ClipRect16(TRleRect& rect, int width, int height);
// Kept on the page: CPageRecognizer::ClipRectToPage and CPageRecognizer::InflateRectInPage.

}  // namespace corv
