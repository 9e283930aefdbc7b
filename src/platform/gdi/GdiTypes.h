#pragma once
// The small value types of the drawing layer: points, rectangles, colours and the descriptions of pens, brushes
// and fonts that a device context selects. Everything is in device pixels unless a name says otherwise.

#include <cstdint>
#include <span>
#include <string>

namespace corv {

// A colour as 0x00BBGGRR, the form the program's colour properties are stored in.
using ColorRef = std::uint32_t;

constexpr ColorRef MakeRgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

struct CPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

// Right and bottom edges are outside the rectangle, as everywhere in the drawing code.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const CRect&, const CRect&) = default;
};

enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, Null = 5 };

// Width 0 draws one pixel wide at every scale.
struct CPenSpec {
    ColorRef color = 0;
    int width = 0;
    PenStyle style = PenStyle::Solid;
    friend bool operator==(const CPenSpec&, const CPenSpec&) = default;
};

struct CBrushSpec {
    ColorRef color = 0xFFFFFF;
    bool hollow = false;  // fills nothing
    friend bool operator==(const CBrushSpec&, const CBrushSpec&) = default;
};

// A font by face and height. A positive height is the cell height (ascent + descent of the face's Windows
// metrics), a negative one the em height, both in pixels; 0 picks a default size.
struct CFontSpec {
    std::string face;
    int height = 0;
    int weight = 0;  // 0 or 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    friend bool operator==(const CFontSpec&, const CFontSpec&) = default;
};

enum class HAlign { Left, Center, Right };
// Top and Bottom are the top and bottom of the font's cell; Baseline is the baseline.
enum class VAlign { Top, Baseline, Bottom };

struct TextAlign {
    HAlign h = HAlign::Left;
    VAlign v = VAlign::Top;
    friend bool operator==(const TextAlign&, const TextAlign&) = default;
};

// The mix of pen and screen (binary raster operations, numbered as the program's drawing code uses them).
constexpr int kRopNotXorPen = 10;  // the pen xor'ed with the screen, inverted
constexpr int kRopXorPen = 7;      // the pen xor'ed with the screen: drawing twice restores the screen
constexpr int kRopCopyPen = 13;    // the pen replaces the screen

// One glyph's black box and cell: origin.x is the black box's left edge from the pen position, origin.y its top
// edge above the baseline (upward positive); cellIncX the advance.
struct CGlyphMetrics {
    int blackBoxX = 0;
    int blackBoxY = 0;
    CPoint origin;
    int cellIncX = 0;
};

// Space before the ink (a), ink width (b) and space after (c); a + b + c is the advance.
struct CAbcWidth {
    int a = 0;
    int b = 0;
    int c = 0;
};

// Cell of the selected font: the ascent above and the descent below the baseline, in pixels.
struct CFontCell {
    int ascent = 0;
    int descent = 0;
};

// A bitmap to blit: rows top to bottom of 0x00RRGGBB pixels, `stride` pixels apart.
struct CBitmapView {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::span<const std::uint32_t> pixels;
};

}  // namespace corv
