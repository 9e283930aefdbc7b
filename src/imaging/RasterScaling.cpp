/*
 * Turns one-bit pages into gray previews by measuring the ink in a box of source pixels for an
 * output pixel, and back into bits when a small bilevel page is wanted. ScaleBilevelToGray is the
 * general path and hands exact halves to HalveBilevelToGray, which replaces counting by a table
 * lookup; ReduceToBilevel chains the scaler with BinarizeGray. Both scalers build their result in
 * a local image and move it to the destination last, so a failure leaves the destination as it
 * was.
 */
#include "imaging/RasterScaling.h"

#include "imaging/RasterThreshold.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace corv {
namespace {

// For the pair (upper row byte, lower row byte): the gray of its four 2 x 2 blocks, high bits first. Built
// once, on first use; the initialisation is thread-safe.
const std::array<std::array<std::uint8_t, 4>, 65536>& HalvingTable() {
    // The table takes 256 KB (65536 pairs of four bytes), so it is built on the heap; the static
    // pointer keeps it alive for the returned reference.
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::array<std::uint8_t, 4>, 65536>>();
        for (unsigned pair = 0; pair < 65536; ++pair) {
            const unsigned upper = pair >> 8;
            const unsigned lower = pair & 0xFF;
            for (int block = 0; block < 4; ++block) {
                // Block 0 is the two leftmost columns (mask 0xC0), block 3 the two rightmost
                // (0x03). One set pixel of four gives 255 * 3 / 4 = 191, cut down from 191.25.
                const unsigned mask = 0xC0u >> (2 * block);
                const int set = std::popcount(upper & mask) + std::popcount(lower & mask);
                (*t)[pair][static_cast<std::size_t>(block)] = static_cast<std::uint8_t>(255 * (4 - set) / 4);
            }
        }
        return t;
    }();
    return *table;
}

// Set pixels of a row between columns `from` (included) and `to` (excluded).
int CountSet(const std::uint8_t* row, int from, int to) {
    // Single bits up to a byte boundary, whole bytes by popcount, then the rest bit by bit: from 3
    // to 18 takes bits 3..7, byte 1, then bits 16 and 17. The first loop also stops at `to`, as a
    // narrow box can end inside its first byte.
    int count = 0;
    while (from < to && from % 8 != 0) {
        count += row[from >> 3] >> (7 - (from & 7)) & 1;
        ++from;
    }
    for (; from + 8 <= to; from += 8)
        count += std::popcount(row[from >> 3]);
    for (; from < to; ++from)
        count += row[from >> 3] >> (7 - (from & 7)) & 1;
    return count;
}

}  // namespace

RasterStatus HalveBilevelToGray(RasterImage& destination, const RasterImage& source) {
    if (GetImageType(source) != IMG_BILEVEL)
        return kRasterUnsupported;
    // An odd last column or row belongs to no 2 x 2 block and is dropped, which also keeps row 2 *
    // i + 1 inside the source.
    const int width = GetImageWidth(source) / 2;
    const int height = GetImageHeight(source) / 2;
    RasterImage gray;
    const RasterStatus result = CreateImage(gray, height, width, IMG_GRAY8);
    if (result != kRasterOk)
        return result;
    const auto& table = HalvingTable();
    for (int i = 0; i < height; ++i) {
        const std::uint8_t* upper = GetImageRow(source, 2 * i);
        const std::uint8_t* lower = GetImageRow(source, 2 * i + 1);
        std::uint8_t* out = GetImageRow(gray, i);
        // Four output pixels cover eight source columns, one byte of each row, hence the index x /
        // 4. The last group may hold fewer than four pixels, so the copy is cut to the image
        // width.
        for (int x = 0; x < width; x += 4) {
            const auto& blocks = table[static_cast<std::size_t>(upper[x / 4] << 8 | lower[x / 4])];
            const int count = std::min(4, width - x);
            std::copy_n(blocks.begin(), count, out + x);
        }
    }
    CopyResolution(gray, source);
    destination = std::move(gray);
    return kRasterOk;
}

RasterStatus ScaleBilevelToGray(RasterImage& destination, const RasterImage& source, int width, int height) {
    if (GetImageType(source) != IMG_BILEVEL || width < 1 || height < 1 || width > kMaxImageSide ||
        height > kMaxImageSide)
        return kRasterUnsupported;
    const int sourceWidth = GetImageWidth(source);
    const int sourceHeight = GetImageHeight(source);
    if (sourceWidth < 1 || sourceHeight < 1)
        return kRasterUnsupported;
    // The table rounds mixed blocks one level lower than the formula below: one set pixel of four
    // gives 191 there, but 255 - 63 = 192 here.
    if (width == sourceWidth / 2 && height == sourceHeight / 2)
        return HalveBilevelToGray(destination, source);
    // Column edges; a box is at least one column wide and never starts past the last column.
    std::vector<int> left(static_cast<std::size_t>(width));
    std::vector<int> right(static_cast<std::size_t>(width));
    // Edges are k * sourceWidth / width rounded down, multiplied in 64 bits against overflow. 10
    // columns into 4 give the boxes 0-2, 2-5, 5-7 and 7-10, end excluded; 4 columns into 10 give
    // one-column boxes, several of them on the same column.
    for (int i = 0; i < width; ++i) {
        const auto at = [&](int k) {
            return k == width ? sourceWidth : static_cast<int>(static_cast<std::int64_t>(k) * sourceWidth / width);
        };
        left[static_cast<std::size_t>(i)] = std::min(at(i), sourceWidth - 1);
        right[static_cast<std::size_t>(i)] = std::max(at(i + 1), left[static_cast<std::size_t>(i)] + 1);
    }
    RasterImage gray;
    const RasterStatus result = CreateImage(gray, height, width, IMG_GRAY8);
    if (result != kRasterOk)
        return result;
    std::vector<int> counts(static_cast<std::size_t>(width));
    std::vector<int> boxOfColumn;
    // Filled only when the width does not grow. When enlarging, a source column can feed several
    // boxes, so the vector stays empty, and that selects the CountSet path below.
    if (width <= sourceWidth) {
        boxOfColumn.resize(static_cast<std::size_t>(sourceWidth));
        for (int i = 0; i < width; ++i)
            std::fill(boxOfColumn.begin() + left[static_cast<std::size_t>(i)],
                      boxOfColumn.begin() + right[static_cast<std::size_t>(i)], i);
    }
    const int sourceBytes = (sourceWidth + 7) / 8;
    int rowStart = 0;
    for (int j = 0; j < height; ++j) {
        int rowEnd = static_cast<int>(
            std::min<std::int64_t>(sourceHeight, static_cast<std::int64_t>(j + 1) * sourceHeight / height));
        // The two limits keep at least one existing source row in the box, so the division by
        // `box` below never meets zero.
        rowStart = std::min(rowStart, sourceHeight - 1);
        rowEnd = std::max(rowEnd, rowStart + 1);
        std::fill(counts.begin(), counts.end(), 0);
        for (int r = rowStart; r < rowEnd; ++r) {
            const std::uint8_t* row = GetImageRow(source, r);
            if (!boxOfColumn.empty()) {
                // Shrinking: every column lies in exactly one box; pages are mostly white, so skip empty bytes.
                for (int k = 0; k < sourceBytes; ++k) {
                    const unsigned byte = row[k];
                    if (byte == 0)
                        continue;
                    // Padding bits after the last column can be set, for example after Invert, and
                    // would index past the end of boxOfColumn.
                    for (int bit = 0; bit < 8; ++bit)
                        if (byte & (0x80u >> bit) && 8 * k + bit < sourceWidth)
                            ++counts[static_cast<std::size_t>(boxOfColumn[static_cast<std::size_t>(8 * k + bit)])];
                }
                continue;
            }
            for (int i = 0; i < width; ++i)
                counts[static_cast<std::size_t>(i)] +=
                    CountSet(row, left[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)]);
        }
        std::uint8_t* out = GetImageRow(gray, j);
        for (int i = 0; i < width; ++i) {
            const std::int64_t box =
                static_cast<std::int64_t>(right[static_cast<std::size_t>(i)] - left[static_cast<std::size_t>(i)]) *
                (rowEnd - rowStart);
            // 2 set pixels in a box of 3 x 2 give 255 - 510 / 6 = 170.
            out[i] = static_cast<std::uint8_t>(255 - 255 * counts[static_cast<std::size_t>(i)] / box);
        }
        rowStart = rowEnd;
    }
    CopyResolution(gray, source);
    destination = std::move(gray);
    return kRasterOk;
}

std::unique_ptr<RasterImage> ReduceToBilevel(const RasterImage& source, int width, int height, int threshold) {
    RasterImage gray;
    if (ScaleBilevelToGray(gray, source, width, height) != kRasterOk)
        return nullptr;
    // At exactly half size the gray levels are 0, 63, 127, 191 and 255, so threshold 20 needs all
    // four pixels set; on the general path 236 / 255 of the box is enough.
    auto bilevel = std::make_unique<RasterImage>();
    if (BinarizeGray(*bilevel, gray, threshold) != kRasterOk)
        return nullptr;
    return bilevel;
}

}  // namespace corv
