#pragma once
// The device context over QPainter: draws on whatever the painter is open on (an image, a PDF page, a printer
// page or a widget). Shapes are drawn without antialiasing so that pixel positions and XOR feedback behave as
// integer pixels; text keeps the toolkit's glyph rendering. Fonts are matched by face name: "Times New Roman" and
// "Arial" become Liberation Serif and Sans (same metrics), other names go through fontconfig, and a cell height
// becomes an em height through the face's Windows ascent and descent.
//
// The header names no toolkit type: the painter is handed over as an opaque pointer by code above the Qt line
// (CImageSurface and CPdfSurface in this folder, the application's views). The painter must outlive this object.

#include "platform/gdi/CDeviceContext.h"

#include <memory>

namespace corv {

class CQtDeviceContext : public CDeviceContext {
public:
    // `qPainter` is a QPainter* that is active on its device.
    explicit CQtDeviceContext(void* qPainter);
    ~CQtDeviceContext() override;

    CFontSpec SelectFont(const CFontSpec& font) override;
    CPenSpec SelectPen(const CPenSpec& pen) override;
    CBrushSpec SelectBrush(const CBrushSpec& brush) override;
    ColorRef SetTextColor(ColorRef color) override;
    TextAlign SetTextAlign(TextAlign align) override;
    int SetRop2(int rop) override;
    bool SetBackgroundTransparent(bool transparent) override;
    CPoint SetViewportOrigin(CPoint origin) override;
    CPoint GetViewportOrigin() const override;
    void SetClipRects(std::span<const CRect> rects) override;
    void ResetClip() override;
    void TextOut(int x, int y, std::string_view text) override;
    CSize GetTextExtent(std::string_view text) override;
    CFontCell GetFontCell() override;
    bool GetCharAbcWidths(char32_t first, char32_t last, std::vector<CAbcWidth>& widths) override;
    bool GetGlyphMetrics(char32_t character, CGlyphMetrics& metrics) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(std::span<const CPoint> points) override;
    void Polygon(std::span<const CPoint> points) override;
    void PolyBezier(std::span<const CPoint> points) override;
    void Ellipse(const CRect& bounds) override;
    void Rectangle(const CRect& rect) override;
    void FillRect(const CRect& rect, ColorRef color) override;
    void StretchBitmap(const CRect& dest, const CBitmapView& bitmap, const CRect& source) override;
    void TransparentBitmap(int x, int y, int width, int height, const CBitmapView& bitmap, ColorRef transparent,
                           int sourceX, int sourceY) override;

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

}  // namespace corv
