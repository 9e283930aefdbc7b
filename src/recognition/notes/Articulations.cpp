// The articulation tests at a stem's ends: their windows, the order in which they try them and the flags they
// answer with, and the two bar finders (the down-bow bracket and the tenuto bar).

#include "recognition/notes/Articulations.h"
#include "recognition/driver/CPageRecognizer.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/notes/DotFinder.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

constexpr int kProfileBuffer = 5;
constexpr int kEdgeBuffer = 4;

// How far beyond the stave or the stem the windows reach, in units (the stave's line weight).
constexpr int kMarkReach = 6;
constexpr int kTenutoReach = 3;

// The rectangle clipped to the page, computed wide so that nothing wraps; empty when nothing is left of it.
TRleRect PageRect(const CRleImage& image, int left, int top, int right, int bottom) {
    TRect32 r{left, top, right, bottom};
    ClipRect(r, image.Width(), image.Height());
    TRleRect clipped;
    if (!IsRectEmpty32(r))
        SetRect16(clipped, r.left, r.top, r.right, r.bottom);
    return clipped;
}

// The window over the region's columns from row `top` to `bottom`.
TRleRect Window(const CRleImage& image, const TRect32& region, int top, int bottom) {
    return PageRect(image, region.left, top, region.right, bottom);
}

TRleRect WindowAboveStave(const CRleImage& image, const TMarkSearch& s, int bottom) {
    const int top = std::min(s.region.top, s.topLine) - kMarkReach * s.unit;
    return Window(image, s.region, top, bottom);
}

TRleRect WindowBelowStave(const CRleImage& image, const TMarkSearch& s, int top) {
    return Window(image, s.region, top, std::max(s.region.bottom, s.bottomLine) + kMarkReach * s.unit);
}

TRect32 ToRect32(const TRleRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

using TApexTracer = int (*)(const CRleImage&, const TRleRect&, int, int, TTransferBuffers&, ApexAt, TTracedMark&);

// Runs a wedge or arc tracer in the window; a shape whose left arm has a width is the mark `flag`, its rectangle
// goes to `out`.
void TraceInto(TApexTracer tracer, const CRleImage& image, const TRleRect& window, const TMarkSearch& search,
               TTransferBuffers& buffers, ApexAt apex, unsigned flag, unsigned& flags, TRect32& out) {
    TTracedMark mark;
    if (tracer(image, window, search.unit, search.headWidth, buffers, apex, mark) && mark.leftWidth > 0) {
        flags |= flag;
        out = ToRect32(mark.rect);
    }
}

// The first index at or after `from`, going by `step` up to (not including) `to`, that passes `test`; `to` when
// none does.
template <typename Test>
int FirstIndex(int from, int to, int step, Test test) {
    for (int y = from; y != to; y += step)
        if (test(y))
            return y;
    return to;
}

// One down-bow candidate: the band from the row above the bar (`barTop`) to the bar's last row (`barBottom`);
// fills `result` when a bracket hangs from it.
bool DownBowAt(const CRleImage& image, const TRleRect& w, int headWidth, int barTop, int barBottom, TRleRect& result) {
    const int bandHeight = barBottom - barTop;
    const int widen = (w.right - w.left) / 3;
    const TRleRect wide = PageRect(image, w.left - widen, barTop, w.right + widen, barBottom + 1);
    std::vector<int> columns;
    int min = 0;
    int max = 0;
    int mean = 0;
    if (IsRectEmpty16(wide))
        return false;
    image.ColumnProfile(wide, min, max, mean, columns);
    if (columns.size() != static_cast<std::size_t>(wide.right - wide.left))
        return false;
    const int middle = (wide.right - wide.left) / 2;
    auto low = [&](int i) { return columns[i] < bandHeight / 2; };
    const int leftIndex = FirstIndex(middle, -1, -1, low);
    const int rightIndex = FirstIndex(middle, static_cast<int>(columns.size()), 1, low);
    const int barLeft = wide.left + std::max(leftIndex, 0);
    const int barRight = wide.left + rightIndex;
    if (barLeft == wide.left || barRight - barLeft < headWidth)
        return false;

    // The legs hang from the bar's ends further than twice the bar's height below its top.
    const int midRow = (barTop + barBottom) / 2;
    const int quarter = (barRight - barLeft) / 4;
    auto hangs = [&](int x) {
        int start = 0;
        int end = 0;
        return image.GetColumnRun(midRow, x, start, end) == kRunBlack && end - barTop > 2 * bandHeight;
    };
    const int leftLeg = FirstIndex(barLeft + quarter, barLeft - 1, -1, hangs);
    const int rightLeg = FirstIndex(barRight - quarter, barRight + 1, 1, hangs);
    if (leftLeg == barLeft - 1 || rightLeg == barRight + 1)
        return false;
    for (int x = leftLeg + 1; x < rightLeg; ++x) {
        int start = 0;
        int end = 0;
        if (image.GetColumnRun(midRow, x, start, end) == kRunBlack &&
            (end - barTop > 2 * bandHeight || barTop - start > bandHeight))
            return false;
    }
    int start = 0;
    int leftEnd = 0;
    int rightEnd = 0;
    image.GetColumnRun(midRow, leftLeg, start, leftEnd);
    image.GetColumnRun(midRow, rightLeg, start, rightEnd);
    SetRect16(result, barLeft, barTop, barRight, std::max(leftEnd, rightEnd));
    return true;
}

// The bar of a tenuto band: its columns and the checks that it stands alone and is solid.
bool TenutoBarAt(const CRleImage& image, const TRleRect& w, const TRleRect& search, int unit, int headWidth,
                 TRleRect band, TRleRect& result) {
    band.left = search.left;
    band.right = search.right;
    std::vector<int> columns;
    int min = 0;
    int max = 0;
    int mean = 0;
    image.ColumnProfile(band, min, max, mean, columns);
    const int count = static_cast<int>(columns.size());
    if (count != search.right - search.left || max == 0)
        return false;
    // The column with the maximum nearest the middle, then out while the columns stay well above the floor.
    int seed = -1;
    for (int i = 0; i < count; ++i)
        if (columns[i] == max && (seed < 0 || std::abs(i - count / 2) < std::abs(seed - count / 2)))
            seed = i;
    const int floor = (max + 3 * min) / 4;
    int first = seed;
    while (first > 0 && columns[first - 1] > floor)
        --first;
    int last = seed;
    while (last + 1 < count && columns[last + 1] > floor)
        ++last;
    const int barLeft = search.left + first;
    const int barRight = search.left + last + 1;
    const int barWidth = barRight - barLeft;
    const int centre = (barLeft + barRight) / 2;
    const int h = headWidth / 3 + 1;
    if (barWidth < headWidth - headWidth / 4 || barWidth > 2 * headWidth || centre < w.left || centre >= w.right)
        return false;
    const int outLeft = std::max(0, w.left - barLeft);
    const int outRight = std::max(0, barRight - w.right);
    if (outLeft > h || outRight > h || outLeft + outRight > 2 * h)
        return false;

    int start = 0;
    int end = 0;
    for (int y = band.top; y < band.bottom; ++y)
        if (image.GetRowRun(centre, y, start, end) == kRunBlack &&
            (end - start > 2 * headWidth || start < barLeft - h || end > barRight + h))
            return false;
    const int midRow = (band.top + band.bottom) / 2;
    for (int x = barLeft; x < barRight; ++x)
        if (image.GetColumnRun(midRow, x, start, end) == kRunBlack &&
            (end - start > 2 * unit / 3 || start < band.top - h || end > band.bottom + h))
            return false;

    // Isolated at its corners: the ink reaching a corner from above or below goes no further out than h.
    auto cornerFree = [&](int x, int y, bool fromTop, bool leftCorner) {
        int cs = 0;
        int ce = 0;
        if (image.GetColumnRun(y, x, cs, ce) != kRunBlack)
            return true;
        int rs = 0;
        int re = 0;
        if (image.GetRowRun(x, fromTop ? cs : ce - 1, rs, re) != kRunBlack)
            return true;
        return leftCorner ? rs >= barLeft - h : re <= barRight + h;
    };
    const int lastRow = band.bottom - 1;
    if (!cornerFree(barLeft, band.top, true, true) || !cornerFree(barRight - 1, band.top, true, false) ||
        !cornerFree(barLeft, lastRow, false, true) || !cornerFree(barRight - 1, lastRow, false, false))
        return false;

    TRleRect bar;
    SetRect16(bar, barLeft, band.top, barRight, band.bottom);
    image.ColumnProfile(bar, min, max, mean, columns);
    if (2 * (band.bottom - band.top) >= 3 * mean)
        return false;
    result = bar;
    return true;
}

}  // namespace

int FindDownBow(const CRleImage& image, const TRleRect& window, int headWidth, TRleRect& result) {
    TRleRect w;
    if (!CPageRecognizer::ClipRectToPage(w, window, image.Width(), image.Height()))
        return 0;
    std::vector<int> rows;
    int min = 0;
    int max = 0;
    int mean = 0;
    image.RowProfile(w, min, max, mean, rows);
    const int half = (w.right - w.left) / 2;
    for (int i = static_cast<int>(rows.size()) - 1; i >= 0;) {
        if (rows[i] < half) {
            --i;
            continue;
        }
        const int bottom = i;
        const int top = std::max(FirstIndex(bottom, -1, -1, [&](int k) { return rows[k] < half; }), 0);
        if (DownBowAt(image, w, headWidth, w.top + top, w.top + bottom, result))
            return 1;
        i = top - 1;
    }
    return 0;
}

int FindTenutoBar(const CRleImage& image, const TRleRect& window, int unit, int headWidth, TenutoSide side,
                  TRleRect& result) {
    TRleRect w;
    if (headWidth <= 0 || !CPageRecognizer::ClipRectToPage(w, window, image.Width(), image.Height()))
        return 0;
    const TRleRect search = PageRect(image, w.left - headWidth / 2, w.top, w.right + headWidth / 2, w.bottom);
    std::vector<int> rows;
    int min = 0;
    int max = 0;
    int mean = 0;
    image.RowProfile(search, min, max, mean, rows);
    const int n = static_cast<int>(rows.size());
    const int searchWidth = search.right - search.left;
    // Stave lines and beams cross the whole window; they are no tenuto.
    for (int& count : rows)
        if (count >= searchWidth - 2)
            count = 0;
    const bool below = side == TenutoSide::BelowStem;
    const int step = below ? 1 : -1;
    const int end = below ? n : -1;
    for (int i = below ? 0 : n - 1; i != end;) {
        if (rows[i] <= headWidth / 2) {
            i += step;
            continue;
        }
        const int first = i;
        while (i != end && rows[i] >= headWidth / 2)
            i += step;
        const int bandRows = std::abs(i - first);
        if (bandRows < 2 || bandRows > 2 * unit / 3)
            continue;
        const int topIndex = below ? first : i + 1;
        // Below the stem the band is taken one row higher: its top row is the row above the first ink row.
        const int bandTop = search.top + topIndex - (below ? 1 : 0);
        const TRleRect band = PageRect(image, search.left, bandTop, search.right, bandTop + bandRows);
        if (!IsRectEmpty16(band) && TenutoBarAt(image, w, search, unit, headWidth, band, result))
            return 1;
    }
    return 0;
}

unsigned TestFermata(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                     TRect32& below) {
    unsigned flags = 0;
    const int topEdge = std::min(search.region.top, search.topLine);
    TraceInto(TraceArc, image, WindowAboveStave(image, search, topEdge), search, buffers, ApexAt::Top,
              kMarkFermataAbove, flags, above);
    const int bottomEdge = std::max(search.region.bottom, search.bottomLine);
    TraceInto(TraceArc, image, WindowBelowStave(image, search, bottomEdge), search, buffers, ApexAt::Bottom,
              kMarkFermataBelow, flags, below);
    return flags;
}

unsigned TestBowings(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                     TRect32&) {
    unsigned flags = 0;
    TRleRect bracket;
    const int topEdge = std::min(search.region.top, search.topLine);
    if (FindDownBow(image, WindowAboveStave(image, search, topEdge), search.headWidth, bracket)) {
        flags |= kMarkDownBow;
        above = ToRect32(bracket);
    }
    TraceInto(TraceWedge, image, WindowAboveStave(image, search, search.region.top), search, buffers, ApexAt::Bottom,
              kMarkUpBow, flags, above);
    return flags;
}

unsigned TestAccent(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                    TRect32& below) {
    unsigned flags = 0;
    TRleRect found;
    if (TraceAccent(image, WindowAboveStave(image, search, search.region.top), search.unit, search.headWidth, buffers,
                    found)) {
        flags |= kMarkAccentAbove;
        above = ToRect32(found);
    }
    if (TraceAccent(image, WindowBelowStave(image, search, search.region.bottom), search.unit, search.headWidth,
                    buffers, found)) {
        flags |= kMarkAccentBelow;
        below = ToRect32(found);
    }
    return flags;
}

unsigned TestMarcato(const CRleImage& image, const TMarkSearch& search, bool, TTransferBuffers& buffers, TRect32& above,
                     TRect32& below) {
    unsigned flags = 0;
    TraceInto(TraceWedge, image, WindowBelowStave(image, search, search.region.bottom), search, buffers, ApexAt::Bottom,
              kMarkMarcatoBelow, flags, below);
    TraceInto(TraceWedge, image, WindowAboveStave(image, search, search.region.top), search, buffers, ApexAt::Top,
              kMarkMarcatoAbove, flags, above);
    return flags;
}

unsigned TestTenuto(const CRleImage& image, const TMarkSearch& search, TTransferBuffers&, TRect32& above,
                    TRect32& below) {
    unsigned flags = 0;
    const TRect32& s = search.region;
    TRleRect bar;
    if (FindTenutoBar(image, Window(image, s, s.bottom, s.bottom + kTenutoReach * search.unit), search.unit,
                      search.headWidth, TenutoSide::BelowStem, bar)) {
        flags |= kMarkTenutoBelow;
        below = ToRect32(bar);
    }
    if (FindTenutoBar(image, Window(image, s, s.top - kTenutoReach * search.unit, s.top), search.unit, search.headWidth,
                      TenutoSide::AboveStem, bar)) {
        flags |= kMarkTenutoAbove;
        above = ToRect32(bar);
    }
    return flags;
}

unsigned TestStaccato(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                      TRect32& below) {
    const int t = search.unit;
    const int reach = t + (t + 1) / 2;
    // Dot sizes from the line weight; above 28 pixels of line weight the page is a large scan.
    const int minSize = t < 28 ? 4 : (t + 4) / 8;
    const int maxSize = t - (t + 2) / 4;
    const TRect32& s = search.region;
    unsigned flags = 0;
    TRleRect dot;
    auto find = [&](int top, int bottom, unsigned flag, TRect32& out) {
        if (FindDot(image, Window(image, s, top, bottom), buffers[kProfileBuffer], buffers[kEdgeBuffer], minSize,
                    maxSize, minSize, dot)) {
            flags |= flag;
            // The finder's right edge is the dot's last column; mark rectangles end one past it.
            out = {dot.left, dot.top, dot.right + 1, dot.bottom};
        }
    };
    find(s.bottom, s.bottom + reach, kMarkStaccatoBelow, below);
    find(s.top - reach, s.top, kMarkStaccatoAbove, above);
    return flags;
}

}  // namespace corv
