#pragma once
// The one drawing surface the score and its layout ever see: device pixels and our value types in, nothing of the
// toolkit out. The QPainter implementation (screen, image, PDF, printer) lives in qt/ beside this folder; tests use
// the recording implementation, which writes one text line per call. The caller owns the device context.
//
// The context keeps a current font, pen, brush, text colour, text alignment, raster operation and clip, as a
// Windows-style device context does; every Select/Set returns what it replaced so callers can restore it.

#include "platform/gdi/GdiTypes.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corv {

class CDeviceContext {
public:
    virtual ~CDeviceContext() = default;

    // Current objects.
    virtual CFontSpec SelectFont(const CFontSpec& font) = 0;
    virtual CPenSpec SelectPen(const CPenSpec& pen) = 0;
    virtual CBrushSpec SelectBrush(const CBrushSpec& brush) = 0;
    virtual ColorRef SetTextColor(ColorRef color) = 0;
    virtual TextAlign SetTextAlign(TextAlign align) = 0;
    // Returns the previous mode; one of the kRop* values.
    virtual int SetRop2(int rop) = 0;
    // Text drawn with a transparent background leaves the pixels between the letters untouched.
    virtual bool SetBackgroundTransparent(bool transparent) = 0;

    // Logical point (0, 0) lands on this device pixel; clip rectangles ignore it (they are in device pixels).
    virtual CPoint SetViewportOrigin(CPoint origin) = 0;
    virtual CPoint GetViewportOrigin() const = 0;

    // Clip to the union of `rects` (device pixels); an empty list clips everything away. ResetClip removes it.
    virtual void SetClipRects(std::span<const CRect> rects) = 0;
    virtual void ResetClip() = 0;

    // Text, UTF-8, placed by the current alignment at (x, y).
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual CSize GetTextExtent(std::string_view text) = 0;
    virtual CFontCell GetFontCell() = 0;
    // Widths of the code points first..last (inclusive); false when the font gives none.
    virtual bool GetCharAbcWidths(char32_t first, char32_t last, std::vector<CAbcWidth>& widths) = 0;
    // Metrics of one code point in the selected font; false when the font has no glyph for it.
    virtual bool GetGlyphMetrics(char32_t character, CGlyphMetrics& metrics) = 0;

    // Lines and shapes: outlines in the current pen, fills in the current brush, both mixed by the raster operation.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    virtual void Polyline(std::span<const CPoint> points) = 0;
    virtual void Polygon(std::span<const CPoint> points) = 0;
    // 1 + 3n points: a start point and n cubic segments.
    virtual void PolyBezier(std::span<const CPoint> points) = 0;
    virtual void Ellipse(const CRect& bounds) = 0;
    virtual void Rectangle(const CRect& rect) = 0;
    // Fills with a solid colour, ignoring pen and brush, mixed by the raster operation.
    virtual void FillRect(const CRect& rect, ColorRef color) = 0;

    // Bitmaps: stretched from `source` onto `dest`, or copied 1:1 leaving every pixel of `transparent` unchanged.
    virtual void StretchBitmap(const CRect& dest, const CBitmapView& bitmap, const CRect& source) = 0;
    virtual void TransparentBitmap(int x, int y, int width, int height, const CBitmapView& bitmap, ColorRef transparent,
                                   int sourceX, int sourceY) = 0;
};

}  // namespace corv
