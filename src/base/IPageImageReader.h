#pragma once
// How the score reopens the scans its parts were recognised from: a reader of multi-page image files (TIFF)
// that the raster library implements. The score reads the file's bytes itself (only regular files, read-only)
// and hands them over, so the reader never sees a path from a document.

#include <cstdint>
#include <span>

namespace corv {

struct CPageBitmap;

class IPageImageReader {
public:
    virtual ~IPageImageReader() = default;

    // Reads page `page` (0-based) of the image file held in `file`. Answers the number of pages the file holds,
    // 0 when it is no image file the reader understands. When page < that count and the page could be read,
    // `bitmap` holds the whole page, binarised at threshold 128 with ink as 1 when it was not bilevel already,
    // and `pixelsPerMetre` its horizontal resolution as the file states it (0 when it states none); otherwise
    // `bitmap` is left empty (width 0).
    virtual int ReadPage(std::span<const std::uint8_t> file, int page, CPageBitmap& bitmap,
                         std::int32_t& pixelsPerMetre) = 0;
};

}  // namespace corv
