/*
 * Turns drawing calls into lines of text. Each drawing call builds its line with the small
 * formatting helpers and hands it to Record, which appends it to m_lines; Text joins the lines for
 * comparison. Select and Set calls also swap the stored value and return the old one, so callers
 * can restore it as on a real surface. Measuring calls write no line and work from the selected
 * font's height alone, so the font must be selected before anything is measured.
 */
#include "platform/gdi/CRecordingDeviceContext.h"

#include "platform/gdi/Utf8CodePoints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace corv {
namespace {

// snprintf stops at the buffer's end, so one piece holds at most 255 characters. Point lists, clip
// lists and drawn text have no fixed length and are joined as strings outside this helper.
std::string Format(const char* format, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The enum values index the table, horizontal first, so its order must follow HAlign and VAlign:
// Center with Bottom reads row 1, column 2, "bottom-center".
const char* AlignName(TextAlign align) {
    static const char* const kNames[3][3] = {
        {"top-left", "baseline-left", "bottom-left"},
        {"top-center", "baseline-center", "bottom-center"},
        {"top-right", "baseline-right", "bottom-right"},
    };
    return kNames[static_cast<int>(align.h)][static_cast<int>(align.v)];
}

std::string Points(std::span<const CPoint> points) {
    std::string text;
    for (const CPoint& p : points)
        text += Format(" %d,%d", p.x, p.y);
    return text;
}

std::string Box(const CRect& r) {
    return Format("%d,%d-%d,%d", r.left, r.top, r.right, r.bottom);
}

// Code points outside ASCII are written as <U+XXXX> so goldens stay plain ASCII.
std::string Escape(std::string_view utf8) {
    std::string text;
    for (char32_t code : DecodeUtf8(utf8)) {
        if (code >= 0x80) {
            text += Format("<U+%04X>", static_cast<unsigned>(code));
            continue;
        }
        // TextOut puts the text between quotes, so a quote inside it needs a backslash to differ
        // from the closing one.
        if (code == '"' || code == '\\')
            text += '\\';
        text += static_cast<char>(code);
    }
    return text;
}

}  // namespace

std::string CRecordingDeviceContext::Text() const {
    std::string text;
    for (const std::string& line : m_lines)
        text += line + '\n';
    return text;
}

// A negative height is the em itself; of a positive one 4/5 is taken in whole numbers, so 16 gives
// 64 / 5 = 12.
int CRecordingDeviceContext::EmHeight() const {
    return m_font.height < 0 ? -m_font.height : m_font.height * 4 / 5;
}
// The reverse of EmHeight, also rounded down: height -12 gives 60 / 4 = 15.
int CRecordingDeviceContext::CellHeight() const {
    return m_font.height > 0 ? m_font.height : -m_font.height * 5 / 4;
}
// At least 1, so characters keep a width even at height 0; the initial height 16 gives an em of 12
// and an advance of 6.
int CRecordingDeviceContext::CharAdvance() const {
    return std::max(1, EmHeight() / 2);
}

CFontSpec CRecordingDeviceContext::SelectFont(const CFontSpec& font) {
    Record(Format("font \"%s\" %d weight %d%s%s", font.face.c_str(), font.height, font.weight,
                  font.italic ? " italic" : "", font.underline ? " underline" : ""));
    return std::exchange(m_font, font);
}

CPenSpec CRecordingDeviceContext::SelectPen(const CPenSpec& pen) {
    // Colours print as stored, blue first: pure red reads 0000FF.
    Record(Format("pen %06X width %d style %d", pen.color, pen.width, static_cast<int>(pen.style)));
    return std::exchange(m_pen, pen);
}

CBrushSpec CRecordingDeviceContext::SelectBrush(const CBrushSpec& brush) {
    Record(brush.hollow ? std::string("brush hollow") : Format("brush %06X", brush.color));
    return std::exchange(m_brush, brush);
}

ColorRef CRecordingDeviceContext::SetTextColor(ColorRef color) {
    Record(Format("text-color %06X", color));
    return std::exchange(m_textColor, color);
}

// Writes a line only on a real change, while fonts, pens and brushes are written on every
// selection, even a repeated one.
TextAlign CRecordingDeviceContext::SetTextAlign(TextAlign align) {
    if (align != m_align)
        Record(Format("align %s", AlignName(align)));
    return std::exchange(m_align, align);
}

int CRecordingDeviceContext::SetRop2(int rop) {
    Record(Format("rop %d", rop));
    return std::exchange(m_rop, rop);
}

// Leaves no line, so a recording does not show this mode.
bool CRecordingDeviceContext::SetBackgroundTransparent(bool transparent) {
    return std::exchange(m_transparent, transparent);
}

CPoint CRecordingDeviceContext::SetViewportOrigin(CPoint origin) {
    Record(Format("viewport %d,%d", origin.x, origin.y));
    return std::exchange(m_viewportOrigin, origin);
}

void CRecordingDeviceContext::SetClipRects(std::span<const CRect> rects) {
    std::string line = "clip";
    for (const CRect& r : rects)
        line += " " + Box(r);
    Record(rects.empty() ? std::string("clip nothing") : line);
}

void CRecordingDeviceContext::ResetClip() {
    Record("clip off");
}

void CRecordingDeviceContext::TextOut(int x, int y, std::string_view text) {
    Record(Format("text %d,%d %s \"", x, y, AlignName(m_align)) + Escape(text) + "\"");
}

// Counts code points, not bytes: "é" is two bytes but one advance.
CSize CRecordingDeviceContext::GetTextExtent(std::string_view text) {
    return {static_cast<int>(DecodeUtf8(text).size()) * CharAdvance(), CellHeight()};
}

CFontCell CRecordingDeviceContext::GetFontCell() {
    // The descent takes the remainder, so both parts add up to the cell despite rounding: 16
    // splits into 12 and 4.
    const int ascent = CellHeight() * 4 / 5;
    return {ascent, CellHeight() - ascent};
}

bool CRecordingDeviceContext::GetCharAbcWidths(char32_t first, char32_t last, std::vector<CAbcWidth>& widths) {
    // Both ends count, so 'A' to 'C' gives three entries. A reversed range gives none; the check
    // keeps the unsigned difference from wrapping.
    widths.assign(last >= first ? last - first + 1 : 0, CAbcWidth{0, CharAdvance(), 0});
    return true;
}

bool CRecordingDeviceContext::GetGlyphMetrics(char32_t, CGlyphMetrics& metrics) {
    metrics = {CharAdvance(), GetFontCell().ascent, {0, GetFontCell().ascent}, CharAdvance()};
    return true;
}

void CRecordingDeviceContext::Line(int x1, int y1, int x2, int y2) {
    Record(Format("line %d,%d %d,%d", x1, y1, x2, y2));
}

void CRecordingDeviceContext::Polyline(std::span<const CPoint> points) {
    Record("polyline" + Points(points));
}
void CRecordingDeviceContext::Polygon(std::span<const CPoint> points) {
    Record("polygon" + Points(points));
}
void CRecordingDeviceContext::PolyBezier(std::span<const CPoint> points) {
    Record("bezier" + Points(points));
}
void CRecordingDeviceContext::Ellipse(const CRect& bounds) {
    Record("ellipse " + Box(bounds));
}
void CRecordingDeviceContext::Rectangle(const CRect& rect) {
    Record("rectangle " + Box(rect));
}

void CRecordingDeviceContext::FillRect(const CRect& rect, ColorRef color) {
    Record("fill " + Box(rect) + Format(" %06X", color));
}

void CRecordingDeviceContext::StretchBitmap(const CRect& dest, const CBitmapView& bitmap, const CRect& source) {
    Record("stretch " + Format("%dx%d ", bitmap.width, bitmap.height) + Box(source) + " to " + Box(dest));
}

void CRecordingDeviceContext::TransparentBitmap(int x, int y, int width, int height, const CBitmapView& bitmap,
                                                ColorRef transparent, int sourceX, int sourceY) {
    // Only sizes, positions and the key colour are written, so different pixels in a bitmap of the
    // same size leave the recording unchanged.
    Record(Format("transparent %dx%d from %d,%d size %dx%d at %d,%d key %06X", bitmap.width, bitmap.height, sourceX,
                  sourceY, width, height, x, y, transparent));
}

}  // namespace corv
