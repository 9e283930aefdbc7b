/*
 * Builds blank bilevel pages and sets single pixels in their packed rows.
 */
#include "base/CPageBitmap.h"

namespace corv {

CPageBitmap CPageBitmap::Blank(int width, int height) {
    CPageBitmap bitmap;
    bitmap.width = width > 0 ? width : 0;
    bitmap.height = height > 0 ? height : 0;
    // Rows are padded to whole bytes: width 10 takes 2.
    bitmap.rowBytes = (bitmap.width + 7) / 8;
    bitmap.bits.assign(static_cast<std::size_t>(bitmap.rowBytes) * static_cast<std::size_t>(bitmap.height), 0);
    return bitmap;
}

// x and y must lie inside the bitmap.
void CPageBitmap::SetPixel(int x, int y, bool ink) {
    std::uint8_t& byte = bits[RowStart(y) + x / 8];
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = ink ? (byte | mask) : (byte & ~mask);
}

}  // namespace corv
