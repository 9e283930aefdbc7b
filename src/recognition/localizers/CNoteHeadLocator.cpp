// The note-head locator: the measurements of one candidate head box, then the search over a glyph.

#include "recognition/localizers/CNoteHeadLocator.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/ColumnRunAcross.h"
#include "recognition/localizers/CGlyphMoments.h"
#include "recognition/notes/CLocStem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

constexpr int kLowestPosition = 117;
constexpr int kHighestPosition = 145;
// The greatest elongation of a head on a line before any head of the glyph is stored. The whole notes of the
// corpus's music font, cut by a stave line, measure 0.210 at 300 dpi: their ring is wider than the shape these
// bounds were first drawn for (0.205), so the bound sits a little above them.
constexpr double kOnLineElongation = 0.215;
// The greatest spread of a head off a line. A whole note in a space of the corpus's music font, boxed with the
// line above it as the head slots of a chord cut it, measures 0.420 to 0.428 at 300 dpi, so some chord heads
// fail it; a higher bound (0.43 was tried) reads whole notes that are not engraved at the starts of staves in
// systems of several staves, so the bound stays.
constexpr double kOffLineSpread = 0.422;

}  // namespace

void CNoteHeadLocator::Init(const CRleImage& image, const TSystemTable& staves) {
    m_image = &image;
    m_staves = &staves;
    ResetStaveCopy();
    m_meanHeadHeight = 0;
    m_meanHeadWidth = 0;
    m_averagedHeads = 0;
}

void CNoteHeadLocator::ResetStaveCopy() {
    for (TStaveSample& sample : m_stave.samples) {
        sample.lineCount = 5;
        sample.last = 0;
    }
}

int CNoteHeadLocator::SelectStave(const TRect32& glyph, int stave) {
    if (!m_staves || stave < 0 || stave >= kMaxStaves)
        return 0;
    m_stave = m_staves->entries[static_cast<std::size_t>(stave)];
    const double s = m_stave.spacing;
    m_slotCount = s > 0 ? static_cast<int>((glyph.bottom - glyph.top) / (0.9 * s)) : 0;
    return 1;
}

int CNoteHeadLocator::PositionOf(int yc, const std::array<int, 5>& y, int spacing, bool onLine) {
    const double h = spacing / 2.0;
    if (h <= 0)
        return 0;
    const double l = (y[4] - yc) / h;
    const int whole = static_cast<int>(l);
    const int v = l - whole > 0.5 ? whole + 1 : whole;
    // Off a line a head stands in a space (odd steps), on a line at a line (even steps). The parity is the
    // step's own, also below the stave: there the remainder of an odd step is -1, and a head on a ledger line
    // whose step was cut toward zero to an odd one would otherwise stand a step too high.
    if ((!onLine && v % 2 != 0) || (onLine && v % 2 == 0))
        return 128 + v;
    if (yc >= y[4] + h || yc <= y[0] - h)
        return 128 + v - 1;
    if (onLine) {
        for (int i = 0; i <= 4; ++i)
            if (std::abs(yc - y[static_cast<std::size_t>(i)]) < h)
                return 128 + 8 - 2 * i;
        return 128 + v - 1;
    }
    for (int i = 0; i <= 3; ++i)
        if (y[static_cast<std::size_t>(i)] < yc && yc < y[static_cast<std::size_t>(i + 1)])
            return 128 + 7 - 2 * i;
    return 128 + v - 1;
}

int CNoteHeadLocator::StavePosition(int left, int top, int right, int bottom) {
    TStaveLines lines;
    lines.x = (left + right) / 2;
    lines.lineCount = 5;
    lines.last = 0;
    InterpolateStaveLines(lines, m_stave);
    std::array<int, 5> y{};
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = lines.y[i];
    return PositionOf((top + bottom) / 2, y, m_stave.spacing, m_onLine != 0);
}

bool CNoteHeadLocator::RowSpans(int y, int left, int right) const {
    int s = 0;
    int e = 0;
    return m_image->GetRowRun(left, y, s, e) == kRunBlack && s <= left && e >= right;
}

int CNoteHeadLocator::ColumnHeight(int x, int y) const {
    int s = 0;
    int e = 0;
    m_image->GetColumnRun(y, x, s, e);
    return e - s;
}

int CNoteHeadLocator::FindLineThroughHead(int left, int top, int right, int bottom) {
    m_onLine = 0;
    m_lineRow = 0;
    const int yc = (top + bottom) / 2;
    const int n = (bottom - top) / 4;
    int r0 = 0;
    int dir = 0;
    for (int k = 0; k < n && dir == 0; ++k) {
        if (RowSpans(yc - k, left, right)) {
            r0 = yc - k;
            dir = -1;
        } else if (RowSpans(yc + k, left, right)) {
            r0 = yc + k;
            dir = 1;
        }
    }
    if (dir != 0) {
        m_onLine = 1;
        int count = 0;
        int y = r0;
        do {
            y += dir;
            ++count;
        } while (y >= 0 && y < m_image->Height() && RowSpans(y, left, right));
        m_lineRow = r0 + dir * (count / 2);
    }
    if (m_lineRow == 0 || std::min(m_lineRow - top, bottom - m_lineRow) < std::abs(m_lineRow - yc))
        m_onLine = 0;
    return m_onLine;
}

int CNoteHeadLocator::LineThickness(int left, int right) const {
    if (m_lineRow <= 0 || !RowSpans(m_lineRow, left, right))
        return 0;
    int top = m_lineRow;
    while (top > 0 && RowSpans(top - 1, left, right))
        --top;
    int bottom = m_lineRow + 1;
    while (bottom < m_image->Height() && RowSpans(bottom, left, right))
        ++bottom;
    return bottom - top;
}

int CNoteHeadLocator::MeasureHoleWidth(int left, int top, int right, int bottom, int& gapStart, int& gapEnd) {
    m_meanHoleWidth = 0;
    const int xc = (left + right) / 2;
    const int ym = (top + bottom) / 2;
    int lo = bottom;
    int hi = top;
    for (int x = xc; x < right; ++x) {
        int s = 0;
        int e = 0;
        if (m_image->GetColumnRun(ym, x, s, e) != kRunBlack)
            continue;
        s = std::max(s, top + 1);
        e = std::min(e, bottom - 1);
        if (s == e) {
            s = top;
            e = bottom;
        }
        lo = std::min(lo, s);
        hi = std::max(hi, e);
        if (s > lo && e < hi)
            break;
    }
    int best = 0;
    int sum = 0;
    int thin = 0;
    for (int y = lo; y < hi; ++y) {
        int gs = 0;
        int ge = 0;
        if (m_image->GetRowRun(xc, y, gs, ge) != kRunWhite)
            continue;
        if (ge - gs > best) {
            best = ge - gs;
            gapStart = gs;
            gapEnd = ge;
        }
        sum += ge - gs;
        int rs = 0;
        int re = 0;
        m_image->GetRowRun(gs - 1, y, rs, re);
        if (re - rs < 5 && ++thin > 5)
            return 0;
    }
    m_meanHoleWidth = hi > lo ? sum / (hi - lo) : 0;
    return best;
}

int CNoteHeadLocator::MeasureHoleHeight(int left, int top, int right, int bottom, int& runStart, int& runEnd,
                                        double& ratio) {
    const int xc = (left + right) / 2;
    int y = (top + bottom) / 2;
    int gs = 0;
    int ge = 0;
    while (m_image->GetRowRun(xc, y, gs, ge) == kRunBlack) {
        if (++y >= bottom) {
            ratio = 0;
            return 0;
        }
    }
    int rising = 0;
    int best = 0;
    int previous = top;
    const int ym = (top + bottom) / 2;
    for (int x = gs; x < ge; ++x) {
        int s = 0;
        int e = 0;
        const int kind = m_image->GetColumnRun(ym, x, s, e);
        s = std::max(s, top);
        e = std::min(e, bottom);
        if (s < previous)
            ++rising;
        previous = s;
        if (kind == kRunWhite && e - s > best) {
            best = e - s;
            runStart = s;
            runEnd = e;
        }
    }
    ratio = ge > gs ? static_cast<double>(rising) / (ge - gs) : 1.0;
    return best;
}

int CNoteHeadLocator::MeasureHole(int left, int top, int right, int bottom) {
    m_holeWidth = 0;
    m_holeHeight = 0;
    const double S = m_stave.spacing;
    const int xc = (left + right) / 2;
    int a = 0;
    int b = 0;
    if (!m_onLine) {
        m_holeWidth = MeasureHoleWidth(left, top, right, bottom, a, b);
        m_holeHeight = MeasureHoleHeight(left, top, right, bottom, a, b, m_stepRatio);
        // A gap in the top or bottom row wider than 0.4 of the box: the box is open there, not a head's rim. Both
        // rows are one in from the box's edge (the bottom is exclusive): the box's last row may hold no more than
        // the end of a line that the page's slant carries out of the box at its middle.
        for (int y : {top + 1, bottom - 2}) {
            int s = 0;
            int e = 0;
            if (m_image->GetRowRun(xc, y, s, e) == kRunWhite && s > left && e < right && e - s > 0.4 * (right - left)) {
                m_holeWidth = -1;
                return 0;
            }
        }
        return 1;
    }
    // A hollow head cut by a line: the halves above and below the line are measured apart. The run the line leaves
    // in the hole may be a little thicker than a stave line (T/5). A ledger line is drawn thicker than the stave's
    // lines (twice as thick at 600 dpi in the corpus's music font), so the line's own thickness raises the limit,
    // as long as it is thin enough to be a line and not a rim.
    int thin = std::max(m_stave.typicalBlack / 5 + 2, 9);
    const int lineThickness = LineThickness(left, right);
    if (lineThickness < 0.3 * S)
        thin = std::max(thin, lineThickness + 2);
    bool above = false;
    bool below = false;
    double ratioAbove = 0;
    double ratioBelow = 0;
    int a1 = 0;
    int b0 = 0;
    bool walked = false;
    // One half of the hole, the white run g0..g1 of column x: its width and height join the hole's, and the box
    // narrows to stand even about x. False when the half is empty or too tall for a head's hole.
    auto takeHalf = [&](int x, int g0, int g1, double& ratio) {
        int s = 0;
        int e = 0;
        m_holeWidth = std::max(m_holeWidth, MeasureHoleWidth(left, g0, right, g1, s, e));
        const int h = MeasureHoleHeight(left, g0, right, g1, s, e, ratio);
        if (h < 0.3 * S)
            ratio = 0;
        if (h / S > 0.8 || h == 0) {
            m_holeHeight = 0;
            return false;
        }
        m_holeHeight += h;
        if (right - x >= x - left)
            right = 2 * x - left;
        else
            left = 2 * x - right;
        return true;
    };
    auto halves = [&](int x, int runStart, int runEnd) {
        if (!above) {
            int g0 = 0;
            int g1 = 0;
            m_image->GetColumnRun(runStart - 1, x, g0, g1);
            if (g0 >= top) {
                above = true;
                a1 = g1;
                if (!takeHalf(x, g0, g1, ratioAbove))
                    return false;
            }
        }
        if (!below) {
            int g0 = 0;
            int g1 = 0;
            m_image->GetColumnRun(runEnd, x, g0, g1);
            if (g1 <= bottom) {
                below = true;
                b0 = g0;
                if (!takeHalf(x, g0, g1, ratioBelow))
                    return false;
            }
        }
        return true;
    };
    auto thinInside = [&](int kind, int s, int e) {
        return kind == kRunBlack && e - s <= thin && s > top && e < bottom;
    };
    int xl = xc;
    for (int xr = xc; xr < right; ++xr) {
        walked = true;
        int s = 0;
        int e = 0;
        int kind = m_image->GetColumnRun(m_lineRow, xr, s, e);
        if (kind == kRunWhite) {
            const int gapStart = s;
            kind = m_image->GetColumnRun(e, xr, s, e);
            if (kind == kRunWhite)
                kind = m_image->GetColumnRun(gapStart - 1, xr, s, e);
        }
        if (above && below)
            break;
        if (thinInside(kind, s, e) && !halves(xr, s, e))
            return 0;
        --xl;
        kind = m_image->GetColumnRun(m_lineRow, xl, s, e);
        if (!(above && below) && thinInside(kind, s, e) && !halves(xl, s, e))
            return 0;
    }
    if (above && below)
        m_holeHeight += b0 - a1;
    m_stepRatio = walked ? std::max(ratioAbove, ratioBelow) : 0;
    return 1;
}

void CNoteHeadLocator::TrimRows(TRect32& box) {
    // A row is open when its white gap reaches more than half the box's width in from the box's first column, or
    // (when no row is open from there) in from its last column (the right edge is exclusive: the column at the
    // edge belongs to whatever stands beside the box).
    const double half = (box.right - box.left) / 2.0;
    auto openAt = [&](int y, bool fromLeft) {
        int s = 0;
        int e = 0;
        const int x = fromLeft ? box.left : box.right - 1;
        if (m_image->GetRowRun(x, y, s, e) != kRunWhite)
            return false;
        return fromLeft ? e - box.left > half : box.right - s > half;
    };
    int a = 0;
    for (int i = 0; i < (box.bottom - box.top) / 2; ++i)
        if (openAt(box.top + i, true))
            a = i + 1;
    if (a == 0)
        for (int i = 0; i < (box.bottom - box.top) / 2; ++i)
            if (openAt(box.top + i, false))
                a = i + 1;
    box.top += a;
    // The bottom rows mirror the top ones: the last row inside the box first (the bottom is exclusive), and a white
    // row takes itself and the rows under it off. The row under the box is not the box's: a head's box ends where
    // its ink ends, so that row is white, and testing it would cut every box's last inked row (for a head in a
    // space, a row of the line under it).
    int c = 0;
    const int rows = (box.bottom - box.top) / 2;
    for (int j = 0; j < rows; ++j)
        if (openAt(box.bottom - 1 - j, true))
            c = j + 1;
    if (c != 0) {
        box.bottom -= c;
        return;
    }
    for (int j = 0; j < rows; ++j)
        if (openAt(box.bottom - 1 - j, false))
            c = j + 1;
    box.bottom -= c;
}

void CNoteHeadLocator::FitSides(TRect32& box) {
    const double S = m_stave.spacing;
    const int ym = (box.top + box.bottom) / 2;
    auto kindAt = [&](int x) {
        int s = 0;
        int e = 0;
        return m_image->GetColumnRun(ym, x, s, e);
    };
    auto height = [&](int x) { return ColumnHeight(x, ym); };
    // 1. Out to the left over columns no taller than the last.
    int w = box.right - box.left;
    while (box.left > 0 && kindAt(box.left) == kRunBlack) {
        const int h = height(box.left);
        if (h > w)
            break;
        if (h == w && height(box.left - 1) >= w)
            break;
        --box.left;
        w = h;
    }
    // 2. In over white columns.
    while (kindAt(box.left) == kRunWhite && box.left < box.right)
        ++box.left;
    // 3. Shave thin columns on the left until the rim rises steeply.
    const double step = std::max(0.1 * S, 2.0);
    const int low = static_cast<int>(std::ceil(0.4 * S));
    while (box.left <= box.right) {
        const int h = height(box.left);
        if (h > low)
            break;
        const int h1 = height(box.left + 1);
        if (h1 > h + step && height(box.left + 2) > h1 + step)
            break;
        ++box.left;
    }
    // 4. Out to the right over columns no taller than the box. The right side is walked on the box's last column,
    // one left of its right edge (the right edge is exclusive); the edge is set one past that column at the end, so
    // the box keeps its last inked column.
    int last = box.right - 1;
    int m = box.bottom - box.top;
    int f = 0;
    auto clipped = [&](int x, int& kind) {
        int s = 0;
        int e = 0;
        kind = m_image->GetColumnRun(ym, x, s, e);
        return std::min(e, box.bottom) - std::max(s, box.top);
    };
    while (last + 1 < m_image->Width()) {
        int kind = 0;
        const int d = clipped(last + 1, kind);
        if (kind != kRunBlack || d > m)
            break;
        if (d == m && d < 0.5 * S) {
            if (++f > 3) {
                last -= f;
                break;
            }
            int next = 0;
            const int d2 = clipped(last + 2, next);
            if (d2 > m)
                break;
            ++last;
            m = d2;
        } else {
            ++last;
            f = 0;
            m = d;
        }
    }
    // 5. Back in over white columns.
    ++last;
    while (kindAt(last) == kRunWhite && last > box.left)
        --last;
    // 6. Shave thin columns on the right.
    while (last >= box.left) {
        const int h = height(last);
        if (h >= 0.4 * S)
            break;
        const int h1 = height(last - 1);
        if (h1 > h + step && height(last - 2) > h1 + step)
            break;
        --last;
    }
    box.right = last + 1;
}

void CNoteHeadLocator::GrowVertically(TRect32& box) {
    const double S = m_stave.spacing;
    if (S <= 0)
        return;
    const int limit = m_image->Height();
    auto inside = [&](int s, int e) { return s > box.left && e < box.right; };
    int s = 0;
    int e = 0;
    if (static_cast<int>((box.bottom - box.top) / S) < 1) {
        int kind = m_image->GetRowRun((box.left + box.right) / 2, box.bottom, s, e);
        if (kind != kRunBlack && inside(s, e)) {
            bool empty = false;
            while (kind != kRunBlack && inside(s, e) && box.bottom < limit) {
                ++box.bottom;
                if (e <= s) {
                    empty = true;
                    break;
                }
                kind = m_image->GetRowRun((s + e) / 2, box.bottom, s, e);
            }
            if (!empty) {
                kind = m_image->GetRowRun((s + e) / 2, box.bottom + 1, s, e);
                while (kind == kRunBlack && inside(s, e) && box.bottom < limit) {
                    ++box.bottom;
                    if (e <= s)
                        break;
                    kind = m_image->GetRowRun((s + e) / 2, box.bottom + 1, s, e);
                }
            }
        }
    }
    if (static_cast<int>((box.bottom - box.top) / S) < 1) {
        int kind = m_image->GetRowRun((box.left + box.right) / 2, box.top, s, e);
        while (kind == kRunWhite && inside(s, e) && box.top > 0) {
            --box.top;
            if (e <= s)
                break;
            kind = m_image->GetRowRun((s + e) / 2, box.top, s, e);
        }
    }
}

int CNoteHeadLocator::CountRowCrossings(int left, int top, int right, int bottom) {
    const int t2 = static_cast<int>(0.2 * m_stave.spacing);
    const int yc = (top + bottom) / 2;
    const int xc = (left + right) / 2;
    auto countRow = [&](int y) {
        int count = 0;
        for (int x = left; x < right;) {
            int s = 0;
            int e = 0;
            const int kind = m_image->GetRowRun(x, y, s, e);
            if (e <= x)
                break;
            if (kind == kRunBlack && (e - s > 2 || ColumnHeight((s + e) / 2, y) > t2))
                ++count;
            x = e;
        }
        return count;
    };
    int crossings = countRow((top + yc) / 2);
    if (left < right && crossings > 2) {
        m_crossings = crossings;
        return crossings;
    }
    int count = 0;
    for (int x = left; x < right;) {
        int s = 0;
        int e = 0;
        const int kind = m_image->GetRowRun(x, yc, s, e);
        if (e <= x)
            break;
        x = e;
        if (kind == kRunWhite || e - s < 3)
            continue;
        if (m_onLine && ColumnHeight((s + e) / 2, yc) <= t2)
            continue;
        const int m = xc >= s ? s : e;
        if (std::abs(m - xc) < std::min(m - left, right - m))
            count = 9;
        else
            ++count;
    }
    if (count > 2) {
        m_crossings = std::max(crossings, count);
        return m_crossings;
    }
    crossings = std::max(crossings, count);
    crossings = std::max(crossings, countRow((bottom + yc) / 2));
    m_crossings = crossings;
    return crossings;
}

int CNoteHeadLocator::UpdateAverages(int left, int top, int right, int bottom) {
    if (m_result == 0)
        return 0;
    const int n = m_averagedHeads + 1;
    m_meanHeadHeight = static_cast<double>(bottom - top) / n + static_cast<double>(n - 1) / n * m_meanHeadHeight;
    m_meanHeadWidth = static_cast<double>(right - left) / n + static_cast<double>(n - 1) / n * m_meanHeadWidth;
    m_averagedHeads = n;
    return n;
}

// The search.

bool CNoteHeadLocator::LocateHeads(const TRect32& glyph, int stave, int& result, const CStaveParams& params) {
    result = 0;
    if (!m_image || !SelectStave(glyph, stave))
        return false;
    m_headCount = 0;
    int top = glyph.top;
    while (top <= glyph.bottom) {
        int s = 0;
        int e = 0;
        if (m_image->GetRowRun(glyph.left, top, s, e) != kRunWhite || s > glyph.left || e <= glyph.right)
            break;
        ++top;
    }
    if (m_slotCount <= 0)
        return false;
    const int slot = (glyph.bottom - top) / m_slotCount;
    for (int i = 0; i < m_slotCount; ++i) {
        TRect32 box{glyph.left, top + i * slot, glyph.right, top + (i + 1) * slot};
        if (TryHead(box, params)) {
            TryNeighbours(box.left, box.top, box.right, box.bottom, params);
            continue;
        }
        if (glyph.right - glyph.left <= 2)
            continue;
        // Again from the thinnest column of what the fit left: a stroke before the head is cut off.
        TRleRect columns;
        SetRect16(columns, box.left, box.top, box.right, box.bottom);
        int minimum = 0;
        int maximum = 0;
        int mean = 0;
        m_profile.clear();
        if (box.right <= box.left || box.bottom <= box.top)
            continue;
        m_image->ColumnProfile(columns, minimum, maximum, mean, m_profile);
        int k = 0;
        while (k < static_cast<int>(m_profile.size()) && m_profile[static_cast<std::size_t>(k)] != minimum)
            ++k;
        const TRect32 fitted = box;
        box.left += k + 1;
        if (TryHead(box, params))
            TryNeighbours(box.left, box.top, box.right, box.bottom, params);
        else if (!TryBreve(fitted, params))
            TrySideBySide(fitted, top + i * slot, top + (i + 1) * slot, params);
    }
    return m_headCount != 0;
}

void CNoteHeadLocator::Store(const TRect32& box) {
    if (m_headCount >= kMaxHeads)
        return;  // found, but the list is full
    m_heads[static_cast<std::size_t>(m_headCount)] = box;
    m_headPositions[static_cast<std::size_t>(m_headCount)] = m_currentPosition;
    m_headBreves[static_cast<std::size_t>(m_headCount)] = m_breve;
    ++m_headCount;
}

bool CNoteHeadLocator::TryHead(TRect32& box, const CStaveParams& params) {
    if (FitBox(box) != 1 || VerifyHead(box, params) != 1)
        return false;
    Store(box);
    return true;
}

bool CNoteHeadLocator::TryHeadBeside(TRect32& box, const CStaveParams& params, int minLeft, int maxRight) {
    if (FitBox(box) != 1)
        return false;
    if (VerifyHead(box, params) != 1) {
        if (box.left >= minLeft && box.right <= maxRight)
            return false;
        box.left = std::max(box.left, minLeft);
        box.right = std::min(box.right, maxRight);
        if (box.right - box.left <= 0.5 * m_stave.spacing || VerifyHead(box, params) != 1)
            return false;
    }
    Store(box);
    return true;
}

bool CNoteHeadLocator::TryNeighbours(int left, int top, int right, int bottom, const CStaveParams& params) {
    const int e = (bottom - top) / 2;
    const double m = 0.7 * (right - left);
    const int width = right - left;
    // The other head of a second stands beside the accepted one, never inside it. Fitted freely, a box on a line
    // may run along the line into the rim of the accepted head above or below it and come out too long to be a
    // head; such a box is tried again ending at the head's left edge (left of it) or starting at its right edge.
    auto tryBox = [&](int l, int t, int r, int b) {
        TRect32 box{l, t, r, b};
        const bool onLeft = l + r < left + right;
        return TryHeadBeside(box, params, onLeft ? INT_MIN : right, onLeft ? left : INT_MAX);
    };
    auto shifted = [](int x, double by) { return static_cast<int>(x + by); };
    // Lower left, lower right: their outcome does not decide the answer.
    if (!tryBox(left - width, top + e, left, bottom + e))
        tryBox(shifted(left, -m), top + e, shifted(right, -m), bottom + e);
    if (!tryBox(right, top + e, right + width, bottom + e))
        tryBox(shifted(left, m), top + e, shifted(right, m), bottom + e);
    // Higher right; only when it holds a head is the higher left tried.
    if (!tryBox(right, top - e, right + width, bottom - e) &&
        !tryBox(shifted(left, m), top - e, shifted(right, m), bottom - e))
        return false;
    if (tryBox(left - width, top - e, left, bottom - e))
        return true;
    return tryBox(shifted(left, -m), top - e, shifted(right, -m), bottom - e);
}

bool CNoteHeadLocator::FindBreveBars(const TRect32& box, TRect32& inner) const {
    const double S = m_stave.spacing;
    if (S <= 0 || box.right - box.left < S || box.bottom <= box.top)
        return false;
    const int ym = (box.top + box.bottom) / 2;
    // A bar is no wider than a third of a spacing and longer than a head is high (1.2 spacings; a head's rim stays
    // within about 1.1). It stands at the box's side: the fit may have shaved part of it off or left a column of
    // white beside it.
    const int widest = std::max(2, static_cast<int>(S / 3));
    const int shortest = static_cast<int>(std::ceil(1.2 * S));
    struct TBar {
        int left = 0;
        int right = 0;  // exclusive
        int top = 0;
        int bottom = 0;
    };
    // A column of a bar is its black run through the middle row, read on across each single white row with ink
    // under or over it: a speck of a noisy scan inside a bar leaves its column as tall as the bar.
    auto tallAt = [&](int x, int& s, int& e) {
        if (x < 0 || x >= m_image->Width() || m_image->GetColumnRun(ym, x, s, e) != kRunBlack)
            return false;
        CarryColumnRunAcross(*m_image, x, s, e, [&](int row) {
            int gs = 0;
            int ge = 0;
            return m_image->GetColumnRun(row, x, gs, ge) == kRunWhite && ge - gs == 1;
        });
        return e - s >= shortest;
    };
    // From `x` inwards: the first tall column within a bar's width and two more, and the tall columns after it.
    auto barFrom = [&](int x, int inward, TBar& bar) {
        int s = 0;
        int e = 0;
        int k = 0;
        while (k < widest + 2 && !tallAt(x + inward * k, s, e))
            ++k;
        if (k == widest + 2)
            return false;
        const int first = x + inward * k;
        bar.top = s;
        bar.bottom = e;
        int last = first;
        while (std::abs(last - first) <= widest && tallAt(last + inward, s, e)) {
            last += inward;
            bar.top = std::max(bar.top, s);
            bar.bottom = std::min(bar.bottom, e);
        }
        bar.left = std::min(first, last);
        bar.right = std::max(first, last) + 1;
        return bar.right - bar.left <= widest;
    };
    TBar left;
    TBar right;
    if (!barFrom(box.left - 2, 1, left) || !barFrom(box.right + 1, -1, right) || right.left - left.right < S)
        return false;
    // Both bars of a breve are alike; the stems of two notes beside a head are not.
    const int slack = std::max(2, static_cast<int>(0.25 * S));
    if (std::abs(left.top - right.top) > slack || std::abs(left.bottom - right.bottom) > slack)
        return false;
    inner = {left.right, box.top, right.left, box.bottom};
    return true;
}

bool CNoteHeadLocator::TryBreve(const TRect32& fitted, const CStaveParams& params) {
    TRect32 box;
    if (!FindBreveBars(fitted, box))
        return false;
    TrimRows(box);
    GrowVertically(box);
    if (VerifyHead(box, params) != 1)
        return false;
    m_breve = true;
    Store(box);
    m_breve = false;
    return true;
}

bool CNoteHeadLocator::TrySideBySide(const TRect32& fitted, int top, int bottom, const CStaveParams& params) {
    const double S = m_stave.spacing;
    if (S <= 0 || (fitted.right - fitted.left) / S < 2.51 || (bottom - top) / S < 1.3)
        return false;
    // Only both heads make the box a second; one head alone is left to the glyph's other boxes, and the running
    // means go back to what they were.
    const int before = m_headCount;
    const int averaged = m_averagedHeads;
    const double meanHeight = m_meanHeadHeight;
    const double meanWidth = m_meanHeadWidth;
    const int middle = (fitted.left + fitted.right) / 2;
    TRect32 left{fitted.left, top, middle, bottom};
    if (TryHeadBeside(left, params, INT_MIN, middle))
        TryNeighbours(left.left, left.top, left.right, left.bottom, params);
    TRect32 right{middle, top, fitted.right, bottom};
    if (TryHeadBeside(right, params, middle, INT_MAX))
        TryNeighbours(right.left, right.top, right.right, right.bottom, params);
    if (m_headCount - before >= 2)
        return true;
    m_headCount = before;
    m_averagedHeads = averaged;
    m_meanHeadHeight = meanHeight;
    m_meanHeadWidth = meanWidth;
    return false;
}

int CNoteHeadLocator::FitBox(TRect32& box) {
    const double S = m_stave.spacing;
    if (S <= 0)
        return 0;
    if ((box.right - box.left) / S < 1.3)
        box.right = box.left + (m_averagedHeads > 0 ? static_cast<int>(m_meanHeadWidth) : static_cast<int>(2 * S));
    TrimRows(box);
    FitSides(box);
    TrimRows(box);
    GrowVertically(box);
    FitSides(box);
    return box.bottom - box.top > 0.5 * S && box.right - box.left > 0.5 * S ? 1 : 0;
}

int CNoteHeadLocator::VerifyHead(const TRect32& box, const CStaveParams& params) {
    m_result = 0;
    const double S = m_stave.spacing;
    if (S <= 0)
        return 0;
    const int left = box.left;
    const int top = box.top;
    const int right = box.right;
    const int bottom = box.bottom;
    m_onLine = FindLineThroughHead(left, top, right, bottom);
    if (bottom - 1 <= top + 1 || right <= left)
        return 0;
    TRleRect rows;
    SetRect16(rows, left, top + 1, right, bottom - 1);
    int minimum = 0;
    int maximum = 0;
    int mean = 0;
    m_profile.clear();
    m_image->RowProfile(rows, minimum, maximum, mean, m_profile);
    if (minimum == 0)
        return 0;  // an empty row inside the box
    m_holeWidth = -1;
    m_holeHeight = -1;
    m_stepRatio = 0;
    MeasureHole(left, top, right, bottom);
    m_currentPosition = StavePosition(left, top, right, bottom);
    for (int i = 0; i < m_headCount; ++i)
        if (m_headPositions[static_cast<std::size_t>(i)] == m_currentPosition)
            return 0;
    m_boxHeight = bottom - top;
    m_boxWidth = right - left;
    CountRowCrossings(left, top, right, bottom);
    m_spread = 0;
    m_elongation = 0;
    const bool on = m_onLine != 0;
    bool pass = m_currentPosition >= kLowestPosition && m_currentPosition <= kHighestPosition;
    pass = pass && m_crossings < 3;
    pass = pass && m_holeHeight / S > 0.49 && m_holeHeight / S < 1.01;
    pass = pass && (on || m_meanHoleWidth > 3);
    pass = pass && m_stepRatio < 0.4;
    pass = pass && m_holeWidth / S > 0.24 && m_holeWidth / S < 0.91;
    const double k = on ? 1.3 : 1.33;
    pass = pass && m_boxWidth / S > k - 0.01 && m_boxWidth / S < 2.51;
    pass = pass && m_boxHeight / S > 0.49 && m_boxHeight / S < 1.51;
    if (pass) {
        CGlyphMoments moments(*m_image);
        moments.Compute(left, top, right, bottom);
        m_spread = moments.Spread();
        m_elongation = moments.Elongation();
        if (!on)
            pass = m_spread > 0.31 && m_spread < kOffLineSpread && m_elongation > 0.02 && m_elongation < 0.236;
        else
            pass = m_spread > 0.24 && m_spread < 0.37 &&
                   ((m_elongation > 0.06 && m_elongation < kOnLineElongation) ||
                    (m_headCount > 0 && m_elongation > 0.2 && m_elongation < 0.23));
    }
    if (pass)
        m_result = CheckLedgerLines(left, top, right, bottom, params);
    UpdateAverages(left, top, right, bottom);
    return m_result;
}

int CNoteHeadLocator::CountLedgerLines(int left, int top, int right, int bottom, const CStaveParams& params) {
    const int p = m_currentPosition;
    if (p >= 128 && p <= 136)
        return 0;
    const int d = p < 128 ? 128 - p : p - 136;
    const int wanted = std::min(d / 2 + 2, 20);
    const double S = m_stave.spacing;
    TStaveLines lines;
    lines.x = (left + right) / 2;
    lines.lineCount = 5;
    lines.last = 0;
    InterpolateStaveLines(lines, m_stave);
    lines.lineCount = 5;
    const int e = static_cast<int>(0.1 * (right - left));
    TRect32 window{left - e, top, 0, bottom};
    window.right = right + static_cast<int>(0.1 * (right - window.left));
    if (p > 136) {
        window.bottom = static_cast<int>(lines.y[0] - 0.5 * S);
        window.top = top + static_cast<int>(0.3 * S);
    } else {
        window.top = static_cast<int>(lines.y[4] + 0.5 * S);
        window.bottom = bottom - static_cast<int>(0.3 * S);
    }
    TLineList found;
    return CLocStem::FindLinesBeside(window, lines, found, wanted, TBeamZone{}, *m_image, params);
}

int CNoteHeadLocator::LedgerLinesNeeded(int position) {
    if (position < 127)
        return (128 - position) / 2;
    if (position > 137)
        return (position - 136) / 2;
    return 0;
}

bool CNoteHeadLocator::LedgerLinesFit(int position, int found) {
    if ((position <= 126 || position >= 138) && found == 0)
        return false;
    if (position < 127 || position > 137)
        return found == LedgerLinesNeeded(position);
    return true;
}

int CNoteHeadLocator::CheckLedgerLines(int left, int top, int right, int bottom, const CStaveParams& params) {
    m_ledgerExpected = -1;
    m_ledgerFound = CountLedgerLines(left, top, right, bottom, params);
    if (m_currentPosition < 127 || m_currentPosition > 137)
        m_ledgerExpected = LedgerLinesNeeded(m_currentPosition);
    return LedgerLinesFit(m_currentPosition, m_ledgerFound) ? 1 : 0;
}

}  // namespace corv
