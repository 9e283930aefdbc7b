#pragma once
// A whole page reduced to a small picture, and the printed area of a page. The preview window of the image
// dialogs and the scan dialog shows pages through these; the scan dialog proposes its crop frame from the
// printed area. Pages are bilevel in recognition form (clear bits are the ink) unless said otherwise.

#include "imaging/RasterImage.h"

#include <cstdint>
#include <vector>

namespace corv {

// Reduction factor that fits a page of `width` x `height` pixels into a window of `clientWidth` x
// `clientHeight`: the integer quotient of the larger ratio, at least 1, raised until the reduced page fits.
// 1 when the window has no area.
int ThumbnailScale(int clientWidth, int clientHeight, int width, int height);

// A reduced page, 8-bit gray, rows from the top.
struct CThumbnail {
    int width = 0;
    int height = 0;
    int scale = 1;
    std::vector<std::uint8_t> gray;  // width * height values, 255 white
    std::uint8_t At(int x, int y) const { return gray[static_cast<std::size_t>(y) * width + x]; }
};

// The thumbnail of a bilevel page: every scale x scale block (blocks counted from the bottom row, as the rows
// are stored) is darker the more ink bits it holds, on a square law against the darkest block, so that thin
// strokes stay visible. `inkIsClear`: the page is in recognition form; otherwise set bits are the ink (the
// raster library's own form). An empty thumbnail for another type or an empty page.
CThumbnail MakeBilevelThumbnail(const RasterImage& page, int scale, bool inkIsClear);

// A rectangle whose right and bottom are its last column and row (both included).
struct CEdgeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const CEdgeRect&) const = default;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// Narrows `rect` to the printed part of the bilevel `page` inside it: columns in bands of 8 (the left edge at the
// first printed band's first column, the right edge at the last one's last) and rows whose share
// of set bits is neither almost nothing nor almost everything count as printed; the top and bottom edges need
// seven printed rows in a run. True when `rect` changed; an empty result leaves it as it was.
bool FindContentRect(const RasterImage& page, CEdgeRect& rect);

// The printed area of the page with a margin of 1/32 of its smaller side, clamped to the page, divided by
// `scale` (thumbnail pixels). False when the page is empty or the frame is.
bool DetectContentFrame(const RasterImage& page, int scale, CEdgeRect& frame);

}  // namespace corv
