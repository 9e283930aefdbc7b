/*
 * Turns a packed bottom-up DIB in place by three shears: rows sideways, columns up or down, then
 * rows sideways again. Each shear moves whole pixels, so colours are never blended. ReadGeometry
 * checks the header against the bytes first, and the shears rely on the CDibGeometry it fills,
 * whose row pointer leads into the caller's buffer. Each shear works on what the one before it
 * left, so the order matters, and a pixel pushed over an edge is lost to the later shears.
 */
#include "imaging/ShearRotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace corv {
namespace {

constexpr double kShearPi = 3.14159265359;

// A packed DIB's geometry, taken from its header and checked against the bytes.
struct CDibGeometry {
    int width = 0;
    int height = 0;
    int bits = 0;
    // Bytes from one stored row to the next, padding included.
    std::size_t stride = 0;
    std::uint8_t* rows = nullptr;  // stored row 0 is the bottom row
};

// Fills `geometry` only on success. The length test must come before the decoding, which reads a
// full header from `dib`. Requiring a height of at least 1 also turns away top-down DIBs, which
// store theirs as a negative number.
bool ReadGeometry(std::span<std::uint8_t> dib, CDibGeometry& geometry) {
    if (dib.size() < kBitmapHeaderSize)
        return false;
    const CBitmapInfoHeader header =
        DecodeBitmapHeader(std::span<const std::uint8_t, kBitmapHeaderSize>(dib.data(), kBitmapHeaderSize));
    const int bits = header.biBitCount;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24) || header.biCompression != 0 ||
        header.biSize != kBitmapHeaderSize || header.biWidth < 1 || header.biWidth > kMaxImageSide ||
        header.biHeight < 1 || header.biHeight > kMaxImageSide)
        return false;
    // A zero biClrUsed means a full table up to 8 bits (256 entries at 8) and no table at 16 or
    // 24. The sums are done in 64 bits so that a huge biClrUsed cannot wrap round and pass the
    // size test below.
    const std::uint64_t entries = header.biClrUsed != 0 ? header.biClrUsed : (bits <= 8 ? 1u << bits : 0);
    const std::uint64_t offset = kBitmapHeaderSize + 4 * entries;
    // Rows are padded to a multiple of 4 bytes: 100 pixels at 1 bit give 131 / 32 * 4 = 16 bytes,
    // of which 12.5 are used.
    const std::uint64_t stride =
        (static_cast<std::uint64_t>(header.biWidth) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
    if (offset + stride * static_cast<std::uint64_t>(header.biHeight) > dib.size())
        return false;
    geometry = {header.biWidth, header.biHeight, bits, static_cast<std::size_t>(stride), dib.data() + offset};
    return true;
}

// Truncates toward zero after adding a half; shifts past any image size all mean "everything moves out".
int RoundShift(double value) {
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. 2.6 gives 3, and -2.6 gives -2.
    return static_cast<int>(std::clamp(value + 0.5, -1e6, 1e6));
}

// Sets (packed depths) or clears (byte depths) the bits after the last pixel of a row.
void SetPadding(std::uint8_t* row, const CDibGeometry& g) {
    const std::size_t usedBits = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.bits);
    const bool packed = g.bits < 8;
    // Bits count from the left, highest bit first. For 100 one-bit pixels in 16 bytes the loop
    // covers bits 100 to 127, starting in byte 12 with mask 0x08.
    for (std::size_t bit = usedBits; bit < 8 * g.stride; ++bit) {
        const auto mask = static_cast<std::uint8_t>(0x80u >> (bit & 7));
        if (packed)
            row[bit >> 3] |= mask;
        else
            row[bit >> 3] &= static_cast<std::uint8_t>(~mask);
    }
}

// Moves a row `shift` pixels to the right (left when negative); pixels moved in are set bits in packed rows
// and zero bytes in deeper ones. `scratch` holds a copy of the row.
void ShiftRow(std::uint8_t* row, int shift, const CDibGeometry& g, std::vector<std::uint8_t>& scratch) {
    if (shift == 0)
        return;
    // A shift to the left draws padding into the picture, so the padding must hold the fill value
    // beforehand. The second call, after the move, wipes the pixels that a shift to the right
    // pushed into it.
    SetPadding(row, g);
    scratch.assign(row, row + g.stride);
    const std::uint8_t fill = g.bits < 8 ? 0xFF : 0x00;
    const auto stride = static_cast<std::int64_t>(g.stride);
    // Bytes beyond either end of the row read as fill, so a shift wider than the row simply blanks
    // it.
    const auto at = [&](std::int64_t k) -> unsigned {
        return k >= 0 && k < stride ? scratch[static_cast<std::size_t>(k)] : fill;
    };
    const std::int64_t bitShift = static_cast<std::int64_t>(shift) * g.bits;
    // The distance is split into whole bytes and left-over bits. Moving 1-bit pixels 11 to the
    // right gives whole = 1 and rest = 3, so byte k takes the top five bits of byte k - 1 below
    // the last three bits of byte k - 2. At 8 bits and deeper, rest is 0.
    const std::int64_t whole = (bitShift >= 0 ? bitShift : -bitShift) / 8;
    const int rest = static_cast<int>((bitShift >= 0 ? bitShift : -bitShift) % 8);
    for (std::int64_t k = 0; k < stride; ++k) {
        unsigned value;
        if (bitShift > 0)
            value = rest == 0 ? at(k - whole) : at(k - whole) >> rest | at(k - whole - 1) << (8 - rest);
        else
            value = rest == 0 ? at(k + whole) : at(k + whole) << rest | at(k + whole + 1) >> (8 - rest);
        // The cast drops the bits that the left shifts pushed above bit 7.
        row[k] = static_cast<std::uint8_t>(value);
    }
    SetPadding(row, g);
}

// Shifts grow with the distance from the middle row, which stays put. For 2 degrees and 1000 rows
// the factor is about -0.01746: stored row 0, the bottom, moves 8 pixels left and row 999, the
// top, moves 9 right. One scratch buffer serves all rows.
void ShearRows(const CDibGeometry& g, double factor) {
    std::vector<std::uint8_t> scratch;
    for (int i = 0; i < g.height; ++i)
        ShiftRow(g.rows + static_cast<std::size_t>(i) * g.stride, RoundShift(factor * (g.height / 2 - i)), g, scratch);
}

// Moves every column j up by shift(j) rows: stored row i takes what stored row i - shift(j) held.
void ShearColumns(const CDibGeometry& g, double factor) {
    const std::size_t size = g.stride * static_cast<std::size_t>(g.height);
    // A full copy is needed because a row may take pixels from rows that this loop has already
    // overwritten.
    const std::vector<std::uint8_t> old(g.rows, g.rows + size);
    // Padding pixels are counted as columns too, so that the 1-bit branch can look up the shift of
    // all eight pixels in the last byte of a row.
    const int columns = static_cast<int>(g.stride * 8 / static_cast<std::size_t>(g.bits));
    std::vector<int> shift(static_cast<std::size_t>(columns));
    for (int j = 0; j < columns; ++j)
        shift[static_cast<std::size_t>(j)] = RoundShift(factor * (g.width / 2 - j));
    const auto source = [&](int i, int j) -> const std::uint8_t* {
        const int from = i - shift[static_cast<std::size_t>(j)];
        return from >= 0 && from < g.height ? old.data() + static_cast<std::size_t>(from) * g.stride : nullptr;
    };
    for (int i = 0; i < g.height; ++i) {
        std::uint8_t* row = g.rows + static_cast<std::size_t>(i) * g.stride;
        if (g.bits == 1) {
            for (std::size_t k = 0; k < g.stride; ++k) {
                const int first = static_cast<int>(8 * k);
                if (shift[k * 8] == shift[k * 8 + 7]) {  // shifts only grow or shrink: all eight are equal
                    const std::uint8_t* from = source(i, first);
                    row[k] = from ? from[k] : 0xFF;
                    continue;
                }
                // The shift changes inside this byte, so its pixels come from different rows and
                // are gathered one at a time, leftmost in the highest bit.
                unsigned value = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const std::uint8_t* from = source(i, first + bit);
                    const unsigned pixel = from ? from[k] >> (7 - bit) & 1 : 1;
                    value |= pixel << (7 - bit);
                }
                row[k] = static_cast<std::uint8_t>(value);
            }
        } else if (g.bits == 4) {
            for (int j = 0; j < g.width; ++j) {
                const std::uint8_t* from = source(i, j);
                const int shiftBits = j % 2 == 0 ? 4 : 0;
                const unsigned pixel = from ? from[j / 2] >> shiftBits & 0xF : 0xF;
                // Replaces one half of the byte and keeps its neighbour; even columns sit in the
                // high half.
                row[j / 2] = static_cast<std::uint8_t>((row[j / 2] & ~(0xFu << shiftBits)) | pixel << shiftBits);
            }
        } else {
            const std::size_t pixelBytes = static_cast<std::size_t>(g.bits / 8);
            for (int j = 0; j < g.width; ++j) {
                const std::uint8_t* from = source(i, j);
                std::uint8_t* to = row + pixelBytes * static_cast<std::size_t>(j);
                if (from)
                    std::memcpy(to, from + pixelBytes * static_cast<std::size_t>(j), pixelBytes);
                else
                    std::memset(to, 0, pixelBytes);
            }
        }
    }
}

}  // namespace

bool ShearRotateDib(std::span<std::uint8_t> dib, double angle, bool doIt) {
    CDibGeometry geometry;
    if (!doIt || !std::isfinite(angle) || !ReadGeometry(dib, geometry))
        return false;
    const double t = angle / 180 * kShearPi;
    // Shears by -tan(t/2), sin(t) and -tan(t/2) multiply out to an exact rotation by t, which is
    // why the same row factor is used twice. Changing one factor alone would leave the picture
    // slanted or stretched. Near 180 degrees the tangent becomes enormous, and the clamp in
    // RoundShift absorbs it.
    const double rowFactor = -std::tan(t / 2);
    const double columnFactor = std::sin(t);
    ShearRows(geometry, rowFactor);
    ShearColumns(geometry, columnFactor);
    ShearRows(geometry, rowFactor);
    return true;
}

bool ShearRotateImage(RasterImage& image, double angle, bool doIt) {
    if (!HasImageData(image))
        return false;
    return ShearRotateDib(image.m_block, angle, doIt);
}

}  // namespace corv
