/*
 * Reduces a bilevel page to a small gray picture and finds the rectangle of a page that holds
 * print. Both work on the page's packed bits and are tied together by the scale: the picture is
 * built in blocks of that size, and the frame is divided by it to land on the picture's pixels.
 * The frame search narrows the whole page by the share of set bits in column bands and rows, in up
 * to two passes, then adds a margin. Nothing is kept between calls.
 */
#include "imaging/PageThumbnail.h"

#include <algorithm>
#include <cmath>

namespace corv {
namespace {

constexpr double kAlmostEmpty = 0.005;
constexpr double kAlmostFull = 0.995;
constexpr int kBandWidth = 8;
constexpr int kRunForEdge = 7;  // printed rows in a run before a top or bottom edge counts

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 with mask 0x20.
bool BitSet(const std::uint8_t* row, int x) {
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

// Both limits are exclusive, so a nearly uniform row or band, blank or solid, is not print
// whichever bit value is the ink. Of 2000 pixels, 11 to 1989 must be set.
bool IsPrinted(int setBits, int counted) {
    if (counted <= 0)
        return false;
    const double share = static_cast<double>(setBits) / counted;
    return share > kAlmostEmpty && share < kAlmostFull;
}

}  // namespace

int ThumbnailScale(int clientWidth, int clientHeight, int width, int height) {
    if (clientWidth <= 0 || clientHeight <= 0 || width <= 0 || height <= 0)
        return 1;
    // The quotients round down, so the first guess can be too small. A 2480 x 3508 page in a 200 x
    // 300 window starts at 12, but 2480 / 12 = 206 is too wide; 13 gives 190 x 269.
    int scale = std::max({height / clientHeight, width / clientWidth, 1});
    while (width / scale > clientWidth || height / scale > clientHeight)
        ++scale;
    return scale;
}

CThumbnail MakeBilevelThumbnail(const RasterImage& page, int scale, bool inkIsClear) {
    CThumbnail thumbnail;
    if (!HasImageData(page) || GetImageType(page) != IMG_BILEVEL || scale < 1)
        return thumbnail;
    const int width = GetImageWidth(page);
    const int height = GetImageHeight(page);
    const int thumbWidth = width / scale;
    const int thumbHeight = height / scale;
    if (thumbWidth <= 0 || thumbHeight <= 0)
        return thumbnail;
    // Ink per block, 0..255, blocks counted from the bottom row of the page as its rows are stored.
    std::vector<int> ink(static_cast<std::size_t>(thumbWidth) * thumbHeight, 0);
    int darkest = 0;
    const int blockArea = scale * scale;
    for (int i = 0; i < thumbHeight; ++i) {
        for (int k = 0; k < scale; ++k) {
            const int fromBottom = i * scale + k;
            if (fromBottom >= height)
                break;
            const std::uint8_t* row = GetImageRow(page, height - 1 - fromBottom);
            for (int j = 0; j < thumbWidth; ++j) {
                int count = 0;
                for (int x = j * scale; x < j * scale + scale && x < width; ++x)
                    count += BitSet(row, x) != inkIsClear ? 1 : 0;
                ink[static_cast<std::size_t>(i) * thumbWidth + j] += count;
            }
        }
    }
    for (int& value : ink) {
        value = value * 255 / blockArea;
        darkest = std::max(darkest, value);
    }
    thumbnail.width = thumbWidth;
    thumbnail.height = thumbHeight;
    thumbnail.scale = scale;
    thumbnail.gray.assign(ink.size(), 255);
    // No block reached 1, so the picture stays white; going on would divide by zero. Faint ink can
    // end here too: one pixel in a 20 x 20 block is 255 / 400 = 0.
    if (darkest == 0)
        return thumbnail;
    for (int i = 0; i < thumbHeight; ++i) {
        for (int j = 0; j < thumbWidth; ++j) {
            // A block with half the darkest one's ink has light 0.5 and gray 191, and is stored as
            // 64; a linear scale would give about 127. The row is turned over below because ink
            // counts from the bottom.
            const double light = 1.0 - static_cast<double>(ink[static_cast<std::size_t>(i) * thumbWidth + j]) / darkest;
            const int gray = static_cast<int>((1.0 - light * light) * 255);
            thumbnail.gray[static_cast<std::size_t>(thumbHeight - 1 - i) * thumbWidth + j] =
                static_cast<std::uint8_t>(255 - gray);
        }
    }
    return thumbnail;
}

bool FindContentRect(const RasterImage& page, CEdgeRect& rect) {
    if (!HasImageData(page) || GetImageType(page) != IMG_BILEVEL)
        return false;
    const int width = GetImageWidth(page);
    const int height = GetImageHeight(page);
    const CEdgeRect old = rect;
    const int left = std::clamp(rect.left, 0, width - 1);
    const int right = std::clamp(rect.right, 0, width - 1);
    const int top = std::clamp(rect.top, 0, height);
    const int bottom = std::clamp(rect.bottom, 0, height);
    if (right <= left || bottom <= top)
        return false;

    // Set bits per band of 8 columns (up to the right edge) and per row (the right edge's column included).
    const int bands = (right - left + kBandWidth - 1) / kBandWidth;
    std::vector<int> bandSet(static_cast<std::size_t>(bands), 0);
    std::vector<bool> rowPrinted(static_cast<std::size_t>(bottom - top), false);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = GetImageRow(page, y);
        int rowSet = 0;
        for (int x = left; x <= right; ++x) {
            if (!BitSet(row, x))
                continue;
            ++rowSet;
            if (x < right)
                ++bandSet[static_cast<std::size_t>((x - left) / kBandWidth)];
        }
        rowPrinted[static_cast<std::size_t>(y - top)] = IsPrinted(rowSet, right - left + 1);
    }
    int firstBand = -1;
    int lastBand = -1;
    for (int band = 0; band < bands; ++band) {
        // The last band may be narrower, and its share is taken of the columns it has: left 0 and
        // right 99 make 13 bands, the last with 99 - 96 = 3 columns.
        const int columns = std::min(kBandWidth, right - (left + band * kBandWidth));
        if (IsPrinted(bandSet[static_cast<std::size_t>(band)], columns * (bottom - top))) {
            if (firstBand < 0)
                firstBand = band;
            lastBand = band;
        }
    }

    // Edges that are not found stay 0, which leaves the rectangle empty, so the check at the end
    // refuses it before rect is touched.
    CEdgeRect found;
    if (firstBand >= 0) {
        found.left = left + kBandWidth * firstBand;
        // The right edge is the last column of the last printed band, not its first: taken at the band's start
        // it would cut up to 7 printed columns off, more than a small page's margin gives back.
        found.right = std::min(right, left + kBandWidth * lastBand + kBandWidth - 1);
    }
    const int rows = bottom - top;
    // An unprinted row sets the count back to 0, so specks less than seven rows high set no edge.
    for (int index = 0, run = 0; index < rows; ++index) {
        run = rowPrinted[static_cast<std::size_t>(index)] ? run + 1 : 0;
        if (run == kRunForEdge) {
            found.top = top + index;
            break;
        }
    }
    for (int index = rows - 1, run = 0; index > 0; --index) {
        run = rowPrinted[static_cast<std::size_t>(index)] ? run + 1 : 0;
        if (run == kRunForEdge) {
            found.bottom = top + index;
            break;
        }
    }
    if (found.IsEmpty())
        return false;
    rect = found;
    return !(rect == old);
}

bool DetectContentFrame(const RasterImage& page, int scale, CEdgeRect& frame) {
    if (!HasImageData(page) || GetImageType(page) != IMG_BILEVEL || scale < 1)
        return false;
    const int width = GetImageWidth(page);
    const int height = GetImageHeight(page);
    if (width <= 0 || height <= 0)
        return false;
    CEdgeRect rect{0, 0, width - 1, height - 1};
    // The second pass runs only if the first moved an edge: it takes the shares over the smaller
    // area, with bands starting at the new left edge. When the first finds nothing, rect is still
    // the whole page.
    if (FindContentRect(page, rect))
        FindContentRect(page, rect);
    const int margin = std::min(width / 32, height / 32);
    rect.left = std::max(rect.left - margin, 0);
    rect.top = std::max(rect.top - margin, 0);
    rect.right = std::min(rect.right + margin, width - 1);
    rect.bottom = std::min(rect.bottom + margin, height - 1);
    // The frame is written even when the result is false, as when the division closes it: left 40
    // and right 45 at scale 10 both become 4.
    frame = {rect.left / scale, rect.top / scale, rect.right / scale, rect.bottom / scale};
    return !frame.IsEmpty();
}

}  // namespace corv
