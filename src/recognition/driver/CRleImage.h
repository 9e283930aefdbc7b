#pragma once
// The page's bilevel bitmap as black runs, once per row and once per column: the one view through which every
// recogniser reads pixels. The page recognizer owns one per page; the image owns its run buffers, not the bits.
//
// Defined in CRleImage.cpp: building, line records and run lookups. CRleImageQueries.cpp: counts, profiles,
// histograms, fits and rectangle growing. CRleImageTrace.cpp: thin-line tracing.

#include "recognition/driver/TRleRect.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corv {

struct RasterImage;

// The bitmap as the builders see it: a bottom-up bitmap (the last scan line in memory is row 0), most
// significant bit leftmost, each scan line padded to a multiple of 32 bits.
struct TRleBitmapDesc {
    int width = 0;
    int height = 0;
    int stride = 0;          // bytes per scan line: ((width + 31) >> 3) with the two low bits cleared
    std::uint32_t size = 0;  // height * stride
    int inkIsClear = 1;      // 1: a clear bit is ink; 0: a set bit is ink
};

// Stride of a scan line of `width` pixels.
int RleStride(int width);

// One line record: word 0 its length in words, word 1 the previous record's length, word 2 the black pixels,
// words 3 to 7 zero, then (start, end) pairs of black runs; the last pair always ends at the line's full length.
// Words are unsigned: the full length of a 32767-pixel row with its padding is 32768.
using TRleLine = const std::uint16_t*;

constexpr int kRleHeaderWords = 8;
// The run buffers of one page together hold at most this many 16-bit words (128 MB). A page of music at 600 dpi
// needs a few million; a page with more runs (stripes, a photograph, heavy noise) is refused.
constexpr std::uint64_t kMaxRunWords = 64u * 1024 * 1024;
constexpr int kMaxPageSide = 32767;  // positions are signed 16-bit values

// Run kinds returned by the lookups.
constexpr int kRunBlack = 0;
constexpr int kRunWhite = 1;

// Input and output of HeightHistogram and HistogramPeakHeight.
struct THistogramRecord {
    TRleRect rect;
    int referenceHeight = 0;  // R, set by the caller before HistogramPeakHeight
    int peakCount = 0;        // P, the result of HeightHistogram, set by the caller
    std::vector<int> bins;    // bins[v]: columns whose profile value is v, v = 0 .. height
};

class CRleImage {
public:
    // sixthInch = dpi / 6 and unit = max(1, dpi / 64) of the page, read by the tracers and the fits.
    CRleImage(int sixthInch = 50, int unit = 4);

    // Encodes both run buffers from the bits. True when both succeeded, else false with ErrorText() set
    // (pages wider or taller than 32767 pixels, bits shorter than the descriptor says, more runs than
    // kMaxRunWords allows, memory). The buffers cost memory in proportion to the page's runs.
    bool Build(const TRleBitmapDesc& desc, std::span<const std::uint8_t> bits);
    // The same from a bilevel page image of the raster library; false for any other type. A page as loaded has its
    // ink as set bits; a page in recognition form (a page holder's) has it as clear bits: inkIsClear 1.
    bool Build(const RasterImage& page, int inkIsClear = 0);
    const std::string& ErrorText() const { return m_error; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int SixthInch() const { return m_sixthInch; }
    int Unit() const { return m_unit; }
    void SetScale(int sixthInch, int unit);

    // The record of row y / column x, nullptr outside the image.
    TRleLine RowLine(int y) const;
    TRleLine ColumnLine(int x) const;
    // Words of the run buffers, the index not counted.
    std::size_t RowWords() const { return m_rows.size(); }
    std::size_t ColumnWords() const { return m_columns.size(); }

    // Run lookups: the kind of the run containing x of row y (or y of column x) and its bounds [start, end),
    // clipped to the line's length. Outside the image: kind white, start = end = 0 (or the length when beyond).
    int GetRowRun(int x, int y, int& start, int& end) const;
    int GetColumnRun(int y, int x, int& start, int& end) const;
    static int LineRun(int position, int& start, int& end, TRleLine line, int limit);

    // Black pixels of the line in [from, to).
    static int CountBlack(int from, int to, TRleLine line);
    int IsBlack(int x, int y) const;

    // Profiles: per row (per column) the black pixels of the rectangle; buffer is resized to the rows (columns).
    // Min, max and the rounded mean are written out; returns max - min. A rectangle not inside the image gives
    // 0 everywhere and leaves the buffer untouched.
    int RowProfile(const TRleRect& rect, int& min, int& max, int& mean, std::vector<int>& buffer) const;
    int ColumnProfile(const TRleRect& rect, int& min, int& max, int& mean, std::vector<int>& buffer) const;

    // bins[k] = columns in [first, min(last, right)) whose value is at least k, k < bottom - top.
    static int HeightCoverage(const TRleRect& rect, int first, int last, std::span<const int> values,
                              std::vector<int>& bins);
    // Histogram of the right - left values; returns the largest bin among heights 2 .. h - 1.
    static int HeightHistogram(const TRleRect& rect, std::span<const int> values, THistogramRecord& record);
    static int HistogramPeakHeight(const THistogramRecord& record);

    // Least-squares fits over values[1], values[2], ... up to the first zero or index count - 1; return the
    // scan's stop index N, 0 when there is no fit.
    int FitLine(std::span<const int> values, int count, float& slope, float& intercept, float& residual) const;
    int FitParabola(std::span<const int> values, int count, float& a, float& b, float& c, float& residual) const;

    int GrowToWhiteColumns(TRleRect& rect) const;
    int GrowToWhiteBorder(TRleRect& rect, int limit) const;
    int GrowDown(TRleRect& rect, int gap) const;
    // Grows `rect` (right and bottom exclusive) to the ink around it: each side moves outward one pixel at a time
    // while the column (row) just outside it holds ink over the box's height (width), stopping at the page's edges.
    // False as soon as the box is `limit` wide or high.
    bool GrowBox(TRect32& rect, int limit) const;

    // Thin-line tracing; the ends are (x, y). Both return 1.
    int TraceVertical(const TRleRect& rect, int tolerance, int topEnd[2], int bottomEnd[2]) const;
    int TraceHorizontal(const TRleRect& rect, int tolerance, int leftEnd[2], int rightEnd[2]) const;

private:
    static TRleLine LineAt(const std::vector<std::uint16_t>& words, const std::vector<std::int32_t>& index,
                           int position, int count);

    int m_sixthInch;
    int m_unit;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint16_t> m_rows;        // one record per row, packed
    std::vector<std::int32_t> m_rowIndex;     // offset in words of the record of row 16k
    std::vector<std::uint16_t> m_columns;     // one record per column of the width (padding columns hold no ink)
    std::vector<std::int32_t> m_columnIndex;  // offset in words of the record of column 16g
    std::string m_error;
};

}  // namespace corv
