#pragma once
// The pixel work of symbol erasure on one page: located symbols are cleared from the page's bilevel bitmap so
// that later searches see only what is left, the staff lines are painted back from the stave samples, and the
// run-length image is rebuilt from the bits. The page localizer owns one and points it at each page's bitmap and
// run-length image; both stay their owners', the mask only borrows them until Forget or the next Setup.
//
// The bitmap is the page in recognition form: bottom-up rows padded to 4 bytes, most significant bit leftmost,
// a set bit paper and a clear bit ink.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TRleRect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corv {

struct RasterImage;
struct TSystemTable;

class CEraseMask {
public:
    // Halvings of each piece of staff line between two samples on a page: 2^3 segments per piece, so that the
    // segments follow a bowed line closely.
    static constexpr int kPageLevels = 3;

    CEraseMask() = default;
    CEraseMask(const CEraseMask&) = delete;
    CEraseMask& operator=(const CEraseMask&) = delete;

    // Points the mask at a page: `page` a bilevel image in recognition form, `runs` the run-length image that
    // RebuildRle rewrites. Cuts every line of every stave of `staves` between neighbouring samples into
    // 2^levels segments, each as tall as the line (a tenth of the stave's typical black count, which spans its
    // five lines, above and below the line's centre). An image that is not 1 bit deep gets no bits: nothing is
    // erased and RebuildRle fails. When the segments cannot be had there are none and RedrawLines paints nothing.
    void Setup(RasterImage& page, CRleImage& runs, const TSystemTable& staves, int levels);
    // Lets go of the page, its run-length image and the segments; harmless when already done.
    void Forget() noexcept;
    bool HasPage() const { return m_page != nullptr; }

    // A copy of the whole page image (header, palette and rows), the caller's to keep; null without a page or
    // when the memory cannot be had.
    std::unique_ptr<RasterImage> CopyBitmap() const;
    // The page image and `other` change places: afterwards the page holds what `other` held and `other` the
    // page's former bitmap. Erasing goes on in the new bits. Nothing happens without a page.
    void SwapBitmap(RasterImage& other);

    // Rows top .. bottom - 1, columns left .. right - 1 become paper; nothing for an empty rectangle.
    void EraseRect(const TRect32& rect);
    // Columns x0 .. x1 - 1 of row y become paper, clipped to the page; nothing for a row outside it.
    void EraseRow(int y, int x0, int x1);
    // The band between columns x0 and x1 whose top edge runs from (x0, top0) to (x1, top1) and whose bottom edge
    // from (x0, bottom0) to (x1, bottom1), erased row by row: a beam between two stems.
    void EraseBand(int x0, int top0, int bottom0, int x1, int top1, int bottom1);
    // Every staff-line segment becomes ink again: rows top .. bottom inclusive, columns left .. right - 1.
    void RedrawLines();
    // Rebuilds the run-length image from the bits; false (the image then holds no runs) when it cannot.
    bool RebuildRle();

    // The staff-line segments of the page, left to right along each line, the lines of a stave top first.
    const std::vector<TRect32>& Segments() const { return m_segments; }
    // The run-length image Setup was given, null without a page.
    CRleImage* Runs() const { return m_runs; }

private:
    // Bits, row bytes, rows and the bitmap description from the page image as it is now.
    void TakeBits();
    void AddLineSegments(const TSystemTable& staves, int levels);

    RasterImage* m_page = nullptr;
    CRleImage* m_runs = nullptr;
    std::uint8_t* m_bits = nullptr;  // the first byte of the bottom row, null when the page is not 1 bit deep
    int m_rowBytes = 0;
    int m_rows = 0;
    int m_width = 0;
    TRleBitmapDesc m_desc;
    std::vector<TRect32> m_segments;
};

}  // namespace corv
