#pragma once
// A device context that draws nothing and writes one text line per call, for tests that compare what was drawn
// with a golden text. Text metrics follow a fixed model so that recordings are the same on every machine: the em
// is |height| for an em height and 4/5 of the cell for a cell height, the ascent 4/5 of the cell, and every
// character is half an em wide with a black box as wide as its advance and as tall as the ascent.

#include "platform/gdi/CDeviceContext.h"

#include <string>
#include <vector>

namespace corv {

class CRecordingDeviceContext : public CDeviceContext {
public:
    CRecordingDeviceContext() = default;

    const std::vector<std::string>& Lines() const { return m_lines; }
    // All lines, each ended by a newline.
    std::string Text() const;
    void Clear() { m_lines.clear(); }

    CFontSpec SelectFont(const CFontSpec& font) override;
    CPenSpec SelectPen(const CPenSpec& pen) override;
    CBrushSpec SelectBrush(const CBrushSpec& brush) override;
    ColorRef SetTextColor(ColorRef color) override;
    TextAlign SetTextAlign(TextAlign align) override;
    int SetRop2(int rop) override;
    bool SetBackgroundTransparent(bool transparent) override;
    CPoint SetViewportOrigin(CPoint origin) override;
    CPoint GetViewportOrigin() const override { return m_viewportOrigin; }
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
    void Record(std::string line) { m_lines.push_back(std::move(line)); }
    int EmHeight() const;
    int CellHeight() const;
    int CharAdvance() const;

    std::vector<std::string> m_lines;
    CFontSpec m_font{"System", 16, 0, false, false};
    CPenSpec m_pen;
    CBrushSpec m_brush;
    ColorRef m_textColor = 0;
    TextAlign m_align;
    int m_rop = kRopCopyPen;
    bool m_transparent = false;
    CPoint m_viewportOrigin;
};

}  // namespace corv
