#pragma once
// Slurs, ties and hairpins drawn into a page for the tests of the long-symbol search: an arc as an engraver draws
// it (thin at the ends, thickest at its extreme) and a hairpin's two straight lines. `plot` inks one pixel.

#include "imaging/RasterImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace corv::test {

using TPlot = std::function<void(int x, int y)>;

// An arc from (x0, y0) to (x1, y1) whose middle reaches `height` pixels above the chord between them (below it
// for a negative height), `thickness` pixels thick at its extreme and 2 at its ends.
inline void DrawArc(const TPlot& plot, int x0, int y0, int x1, int y1, int height, int thickness) {
    int previous = 0;
    for (int x = x0; x <= x1; ++x) {
        const double t = x1 > x0 ? static_cast<double>(x - x0) / (x1 - x0) : 0;
        const double bulge = 4 * t * (1 - t);
        const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t - height * bulge));
        const int th = 2 + static_cast<int>(std::lround((thickness - 2) * bulge));
        // The stroke's outer edge is the curve; the column is filled towards the chord and up to the previous
        // column's edge, so that steep parts stay joined.
        const int from = x == x0 ? y : std::min(y, previous);
        const int to = x == x0 ? y : std::max(y, previous);
        if (height >= 0)
            for (int r = from; r <= to + th - 1; ++r)
                plot(x, r);
        else
            for (int r = from - th + 1; r <= to; ++r)
                plot(x, r);
        previous = y;
    }
}

// A straight line `thickness` rows thick from (x0, y0) to (x1, y1), x0 < x1.
inline void DrawLine(const TPlot& plot, int x0, int y0, int x1, int y1, int thickness) {
    for (int x = x0; x <= x1; ++x) {
        const double y = y0 + static_cast<double>(y1 - y0) * (x - x0) / std::max(1, x1 - x0);
        const int top = static_cast<int>(std::lround(y - (thickness - 1) / 2.0));
        for (int r = top; r < top + thickness; ++r)
            plot(x, r);
    }
}

// A hairpin from x0 to x1 around row `middle`, open by `opening` pixels at its wide end: a crescendo (`opening`
// at x1) or a diminuendo (at x0).
inline void DrawHairpin(const TPlot& plot, int x0, int x1, int middle, int opening, bool crescendo, int thickness = 2) {
    const int half = opening / 2;
    if (crescendo) {
        DrawLine(plot, x0, middle, x1, middle - half, thickness);
        DrawLine(plot, x0, middle, x1, middle + half, thickness);
    } else {
        DrawLine(plot, x0, middle - half, x1, middle, thickness);
        DrawLine(plot, x0, middle + half, x1, middle, thickness);
    }
}

// Inks pixels of a bilevel page image as loaded from a file (rows top-down through GetImageRow); `inkBit` is the
// bit value of ink in it, read from a pixel known to be ink.
inline TPlot RasterPlot(RasterImage& page, bool inkBit) {
    return [&page, inkBit](int x, int y) {
        if (x < 0 || y < 0 || x >= GetImageWidth(page) || y >= GetImageHeight(page))
            return;
        std::uint8_t& byte = GetImageRow(page, y)[x >> 3];
        const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        byte = inkBit ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
    };
}

inline bool PixelBit(const RasterImage& page, int x, int y) {
    return (GetImageRow(page, y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

// Where DrawMarksAboveStave put its marks.
struct TDrawnMarks {
    int slurLeft = 0, slurRight = 0, slurEndY = 0;
    int hairpinLeft = 0, hairpinRight = 0, hairpinMiddle = 0;
};

// A slur and a crescendo above a stave whose top line lies at row `top` over [left, right) with staff space
// `space`: the slur over the second quarter of the stave, its ends one and a half spaces above the top line
// and its middle three spaces above it; the crescendo over the fourth quarter, two and a half spaces above it.
inline TDrawnMarks DrawMarksAboveStave(const TPlot& plot, int top, int left, int right, double space) {
    TDrawnMarks m;
    const int width = right - left;
    m.slurLeft = left + width / 4;
    m.slurRight = left + width * 9 / 20;
    m.slurEndY = top - static_cast<int>(1.5 * space);
    DrawArc(plot, m.slurLeft, m.slurEndY, m.slurRight, m.slurEndY, static_cast<int>(1.5 * space),
            std::max(3, static_cast<int>(space / 4)));
    m.hairpinLeft = left + width * 13 / 20;
    m.hairpinRight = left + width * 17 / 20;
    m.hairpinMiddle = top - static_cast<int>(2.5 * space);
    DrawHairpin(plot, m.hairpinLeft, m.hairpinRight, m.hairpinMiddle, static_cast<int>(1.2 * space), true,
                std::max(2, static_cast<int>(space / 9)));
    return m;
}

// A pedal bracket: a line 4 rows thick from x0 to x1 (inclusive) with its bottom at row `bottom`, an end stroke 4
// wide rising 20 rows above the line at each end asked for, and at each x of `notches` a notch, the line broken
// under an inverted V 20 wide whose apex stands 16 rows above the line.
inline void DrawPedalBracket(const TPlot& plot, int x0, int x1, int bottom, const std::vector<int>& notches,
                             bool leftEnd = true, bool rightEnd = true) {
    for (int x = x0; x <= x1; ++x) {
        bool underNotch = false;
        for (int n : notches)
            underNotch = underNotch || std::abs(x - n) <= 10;
        if (!underNotch)
            for (int r = bottom - 3; r <= bottom; ++r)
                plot(x, r);
    }
    for (int n : notches)
        for (int i = 0; i <= 10; ++i) {
            const int top = bottom - 3 - (16 * i) / 10;
            for (int r = top; r < top + 4; ++r)
                for (int k = 0; k < 3; ++k) {
                    plot(n - 10 + i + k, r);
                    plot(n + 10 - i - k, r);
                }
        }
    for (int r = bottom - 23; r <= bottom; ++r)
        for (int k = 0; k < 4; ++k) {
            if (leftEnd)
                plot(x0 + k, r);
            if (rightEnd)
                plot(x1 - k, r);
        }
}

}  // namespace corv::test
