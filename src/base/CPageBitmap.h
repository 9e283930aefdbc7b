#pragma once
// One scanned page held as a bilevel image for drawing behind or beside the score: one bit per pixel, rows from
// the top, the most significant bit of a byte the leftmost pixel, 1 = ink.

#include <cstdint>
#include <vector>

namespace corv {

struct CPageBitmap {
    int width = 0;
    int height = 0;
    int rowBytes = 0;  // (width + 7) / 8
    std::vector<std::uint8_t> bits;

    // A white bitmap of the size.
    static CPageBitmap Blank(int width, int height);
    bool GetPixel(int x, int y) const { return (bits[RowStart(y) + x / 8] >> (7 - x % 8)) & 1; }
    void SetPixel(int x, int y, bool ink);

private:
    std::size_t RowStart(int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes); }
};

}  // namespace corv
