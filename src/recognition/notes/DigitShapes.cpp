// The digit reader's questions: profiles of a half box, range statistics, the profile tests, the half shape
// around a digit's hole, the loop classifier and the traced tests for 4 and 5.

#include "recognition/notes/DigitShapes.h"
#include "recognition/driver/CPageRecognizer.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace corv {

namespace {

int At(const TDigitProfile& p, int i) {
    return p[static_cast<std::size_t>(i)];
}

int Count(const TDigitProfile& p) {
    return static_cast<int>(p.size());
}

// The most rows a hole or a traced stroke is followed.
constexpr int kMaxTracedRows = 128;

int RowRun(const CRleImage& image, int x, int y, int& start, int& end) {
    return image.GetRowRun(x, y, start, end);
}

// The last black run of row y that begins inside the box, as [start, end); false when the row is white there.
bool RightmostRun(const CRleImage& image, const TRleRect& box, int y, int& start, int& end) {
    int x = box.right - 1;
    while (x >= box.left) {
        if (image.GetRowRun(x, y, start, end) == kRunBlack)
            return true;
        x = start - 1;
    }
    return false;
}

}  // namespace

TDigitStats TakeDigitProfile(const CRleImage& image, const TRleRect& rect, bool rows, TDigitProfile& p) {
    TRleRect clipped;
    TDigitStats stats;
    if (!CPageRecognizer::ClipRectToPage(clipped, rect, image.Width(), image.Height())) {
        p.clear();
        return stats;
    }
    if (rows)
        image.RowProfile(clipped, stats.min, stats.max, stats.mean, p);
    else
        image.ColumnProfile(clipped, stats.min, stats.max, stats.mean, p);
    return stats;
}

namespace {

TDigitStats ColumnsRowProfile(const CRleImage& image, const TRleRect& box, int left, int right, TDigitProfile& p) {
    TRleRect r;
    SetRect16(r, left, box.top, right, box.bottom);
    return TakeDigitProfile(image, r, true, p);
}

int Mid(const TRleRect& box) {
    return (box.left + box.right) / 2;
}

}  // namespace

TDigitStats CPageRecognizer::LowerHalfColumnProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p) {
    TRleRect r;
    SetRect16(r, box.left, (box.top + box.bottom) / 2, box.right, box.bottom);
    return TakeDigitProfile(image, r, false, p);
}

TDigitStats CPageRecognizer::LeftHalfRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p) {
    return ColumnsRowProfile(image, box, box.left, Mid(box), p);
}

TDigitStats CPageRecognizer::RightHalfRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p) {
    return ColumnsRowProfile(image, box, Mid(box), box.right, p);
}

TDigitStats CPageRecognizer::LeftQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p) {
    return ColumnsRowProfile(image, box, box.left, (box.left + Mid(box)) / 2, p);
}

TDigitStats CPageRecognizer::RightQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p) {
    return ColumnsRowProfile(image, box, (Mid(box) + box.right) / 2, box.right, p);
}

TDigitStats CPageRecognizer::ThirdQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p) {
    return ColumnsRowProfile(image, box, Mid(box), (Mid(box) + box.right) / 2, p);
}

namespace {

// The value of p[a..b] (clipped to the profile) that `better` prefers over every other, and its first index.
template <typename TBetter>
int ExtremeOfRange(const TDigitProfile& p, int a, int b, int* index, TBetter better) {
    if (index)
        *index = 0;
    if (p.empty())
        return 0;
    a = std::clamp(a, 0, Count(p) - 1);
    b = std::min(b, Count(p) - 1);
    int best = a;
    for (int i = a + 1; i <= b; ++i)
        if (better(At(p, i), At(p, best)))
            best = i;
    if (index)
        *index = best;
    return At(p, best);
}

}  // namespace

int CPageRecognizer::MinOfRange(const TDigitProfile& p, int a, int b, int* index) {
    return ExtremeOfRange(p, a, b, index, [](int v, int best) { return v < best; });
}

int CPageRecognizer::MaxOfRange(const TDigitProfile& p, int a, int b, int* index) {
    return ExtremeOfRange(p, a, b, index, [](int v, int best) { return v > best; });
}

int CPageRecognizer::MeanOfRange(const TDigitProfile& p, int a, int b) {
    if (a >= b || p.empty())
        return 0;
    a = std::max(a, 0);
    b = std::min(b, Count(p) - 1);
    if (a > b)
        return 0;
    long sum = 0;
    for (int i = a; i <= b; ++i)
        sum += At(p, i);
    const int count = b - a + 1;
    return static_cast<int>((sum + count / 2) / count);
}

bool CPageRecognizer::TwoRightGapTest(const TDigitProfile& rightHalf, int n, int w, int yB) {
    const int w2 = w / 2;
    return MeanOfRange(rightHalf, 0, (n + 2) / 4) > (w2 + 4) / 8 &&
           MeanOfRange(rightHalf, (7 * n + 4) / 8, n - 1) > (w2 + 2) / 4 &&
           MinOfRange(rightHalf, yB + n / 64, (7 * n + 4) / 8) <= (3 * w2 + 4) / 8;
}

bool CPageRecognizer::TwoLeftEndsTest(const TDigitProfile& leftHalf, int n, int w) {
    const int w2 = w / 2;
    return MeanOfRange(leftHalf, 1, (n + 2) / 4) >= (w2 + 2) / 4 &&
           MeanOfRange(leftHalf, (3 * n + 2) / 4, n - 2) >= (w2 + 2) / 4 - 1;
}

bool CPageRecognizer::TwoBaseTest(const TDigitProfile& lowerColumns, const TDigitStats& stats, int n, int w) {
    return stats.max - MeanOfRange(lowerColumns, w / 4, 3 * w / 4) <= 2 * (n / 2) / 5;
}

bool CPageRecognizer::RightHalfInkedTest(const TDigitProfile& rightHalf, int n, int w, int yB) {
    const int w2 = w / 2;
    return MeanOfRange(rightHalf, 2, yB - 2) >= (w2 + 2) / 4 && MeanOfRange(rightHalf, yB + 2, n - 2) >= (w2 + 2) / 4 &&
           MeanOfRange(rightHalf, (3 * n + 2) / 4, n - 2) > (w2 + 4) / 8;
}

bool CPageRecognizer::RightUpperGapTest(const TDigitProfile& rightHalf, int n, int w, int yB) {
    return MinOfRange(rightHalf, n / 4, yB) <= (w / 2 + 2) / 5;
}

bool CPageRecognizer::RightQuarterClosedTest(const TDigitProfile& rightQuarter, const TDigitStats& stats, int n,
                                             int w) {
    return w / 4 - MinOfRange(rightQuarter, (n + 2) / 4, (3 * n + 2) / 4) <= (stats.mean + 1) / 2;
}

bool CPageRecognizer::LeftMiddleInkedTest(const TDigitProfile& leftHalf, int n, int w) {
    return MinOfRange(leftHalf, (n + 2) / 4, (3 * n + 2) / 4) > (w / 2 + 4) / 8;
}

bool CPageRecognizer::LeftEndsInkedTest(const TDigitProfile& leftHalf, int n, int w) {
    const int w2 = w / 2;
    return MeanOfRange(leftHalf, 2, (n + 2) / 4) >= (w2 + 2) / 4 &&
           MeanOfRange(leftHalf, (3 * n + 2) / 4, n - 2) >= (w2 + 2) / 4;
}

bool CPageRecognizer::FiveLeftHalfTest(const TDigitProfile& leftHalf, int n, int w, int yB) {
    const int w2 = w / 2;
    if (std::min(MinOfRange(leftHalf, n / 4, yB), MinOfRange(leftHalf, yB, (3 * n + 2) / 4)) > (3 * w2 + 4) / 8)
        return false;
    int upper = 0;
    int lower = 0;
    MaxOfRange(leftHalf, n / 8, yB - n / 8, &upper);
    MaxOfRange(leftHalf, yB + n / 8, (7 * n + 4) / 8, &lower);
    return upper <= (3 * n + 4) / 8 && lower >= (5 * n + 4) / 8;
}

bool CPageRecognizer::FiveRightHalfTest(const TDigitProfile& rightHalf, int n, int w, int yB) {
    return MinOfRange(rightHalf, n / 4, yB - n / 64) <= (w / 2 + 2) / 4;
}

bool CPageRecognizer::FourCrossbarTest(const TDigitProfile& rows, int n, int w, int yB) {
    const int eighth = (n + 4) / 8;
    if (MeanOfRange(rows, yB + eighth, n - eighth - 1) < (n + 2) / 4 &&
        MeanOfRange(rows, yB, yB + eighth - 1) < (n + 1) / 2)
        return false;
    const int low = (w + 4) / 8;
    const int high = (3 * w + 2) / 4;
    const int tries[] = {MeanOfRange(rows, 7 * n / 8, 11 * n / 12), MeanOfRange(rows, 5 * n / 6, 7 * n / 8),
                         MinOfRange(rows, n - 5, n - 1)};
    const bool stem = std::any_of(std::begin(tries), std::end(tries), [&](int v) { return v > low && v <= high; });
    return stem && MaxOfRange(rows, yB + eighth, n - eighth - 1) >= (5 * w + 4) / 9;
}

bool CPageRecognizer::OneStemTest(const TDigitProfile& rows, int n, int w, int yB, int unit) {
    const int t = (n + 5) / 10;
    const int upper = MeanOfRange(rows, t, yB - t);
    const int lower = MeanOfRange(rows, yB + t, n - t - 1);
    return upper >= (n + 4) / 8 && lower >= (n + 4) / 8 && lower + unit / 2 < upper &&
           MaxOfRange(rows, yB + t, n - t - 1) - MinOfRange(rows, yB + t, n - t - 1) <= w / 8;
}

bool CPageRecognizer::TwoColumnPeaksTest(const TDigitProfile& columns, const TDigitStats& stats, int n, int w) {
    const int full = static_cast<int>(std::count(columns.begin(), columns.end(), n));
    if (full > (2 * w + 2) / 4 + 1 || stats.max < (4 * n + 2) / 5)
        return false;
    int first = 0;
    int second = 0;
    const int f1 = MaxOfRange(columns, 0, w / 2, &first);
    const int f2 = MaxOfRange(columns, w / 2 + 1, w - 1, &second);
    const int valley = MinOfRange(columns, first, second);
    const int lower = std::min(f1, f2);
    return stats.max - lower <= (2 * n + 2) / 5 && lower - valley >= (3 * n + 5) / 10;
}

bool CPageRecognizer::LeftQuarterDipTest(const TDigitProfile& leftQuarter, int n) {
    bool fell = false;
    for (int i = (n + 2) / 4; i < (3 * n + 2) / 4 && i + 1 < Count(leftQuarter); ++i) {
        if (At(leftQuarter, i + 1) < At(leftQuarter, i))
            fell = true;
        else if (fell && At(leftQuarter, i) < At(leftQuarter, i + 1))
            return true;
    }
    return false;
}

bool CPageRecognizer::NoRiseAndFallTest(const TDigitProfile& thirdQuarter, int n) {
    const int first = (n + 2) / 4;
    const int last = (3 * n + 2) / 4 - 1;
    if (first > last)
        return true;
    int rises = 0;
    int falls = 0;
    bool stoppedFall = false;
    for (int i = first; i < last && i + 2 < Count(thirdQuarter); ++i) {
        const int a = At(thirdQuarter, i);
        const int b = At(thirdQuarter, i + 1);
        const int c = At(thirdQuarter, i + 2);
        if (a < b && b < c) {
            if (stoppedFall)
                return true;
            ++rises;
        } else if (b < a) {
            if (c >= b)
                stoppedFall = true;
            else
                ++falls;
        }
    }
    return !(rises > 2 && falls > 2);
}

bool CPageRecognizer::TwoDiagonalTest(const CRleImage& image, const TRleRect& box, int yB) {
    std::vector<int> values;
    bool started = false;
    for (int y = box.top + yB + 2; y < box.bottom && static_cast<int>(values.size()) < kMaxTracedRows; ++y) {
        int start = 0;
        int end = 0;
        const bool white = RowRun(image, box.left, y, start, end) != kRunBlack;
        if (!started && !white)
            continue;
        started = true;
        values.push_back(white ? std::min<int>(end, box.right) - box.left : 0);
    }
    int decreases = 0;
    int increases = 0;
    for (std::size_t i = 1; i < values.size(); ++i) {
        decreases += values[i] < values[i - 1] ? 1 : 0;
        increases += values[i] > values[i - 1] ? 1 : 0;
    }
    return decreases >= increases + 2;
}

namespace {

// One row of a hole: the outer and inner edges of the strokes left and right of it, clipped to the box.
struct THoleRow {
    int leftOuter = 0;
    int leftInner = 0;
    int rightInner = 0;
    int rightOuter = 0;
};

// The outer edge of the stroke on one side of a white gap: the far end of the black run beside the gap, one run
// further out when the white beyond that run begins inside the box (a stroke broken by a hairline gap).
int StrokeOuterEdge(const CRleImage& image, const TRleRect& half, int y, int gapEdge, bool leftSide) {
    int start = 0;
    int end = 0;
    if (leftSide) {
        if (RowRun(image, gapEdge - 1, y, start, end) != kRunBlack)
            return gapEdge;
        int outer = start;
        int ws = 0;
        int we = 0;
        if (RowRun(image, outer - 1, y, ws, we) != kRunBlack && ws > half.left &&
            RowRun(image, ws - 1, y, start, end) == kRunBlack)
            outer = start;
        return outer;
    }
    if (RowRun(image, gapEdge, y, start, end) != kRunBlack)
        return gapEdge;
    int outer = end;
    int ws = 0;
    int we = 0;
    if (RowRun(image, outer, y, ws, we) != kRunBlack && we < half.right &&
        RowRun(image, we, y, start, end) == kRunBlack)
        outer = end;
    return outer;
}

// The white gap at x of row y, and whether it leaves the box on the left (kHalfOpenLeft) or the right
// (kHalfOpenRight); 0 when it stays inside, -1 when x is black.
int HoleGap(const CRleImage& image, const TRleRect& half, int x, int y, int& start, int& end) {
    if (RowRun(image, x, y, start, end) == kRunBlack)
        return -1;
    if (start < half.left)
        return kHalfOpenLeft;
    if (end > half.right)
        return kHalfOpenRight;
    return 0;
}

int Width(int from, int to) {
    return std::max(0, to - from);
}

int StrokeCode(const std::vector<THoleRow>& rows, bool upper) {
    const int r = static_cast<int>(rows.size());
    const int first = upper ? std::max(0, r / 2 - 1) : 0;
    const int last = upper ? r - 1 : std::min(r - 1, r / 2 + 1);
    long sumLeft = 0;
    long sumRight = 0;
    int minLeft = 1 << 30;
    int minRight = 1 << 30;
    for (int i = first; i <= last; ++i) {
        const THoleRow& row = rows[static_cast<std::size_t>(i)];
        int left = Width(row.leftOuter, row.leftInner);
        int right = Width(row.rightInner, row.rightOuter);
        sumLeft += left;
        sumRight += right;
        if (i > first) {
            const THoleRow& prev = rows[static_cast<std::size_t>(i - 1)];
            // Across to the previous row: a stroke leaning with the hole is thinner than its rows are wide.
            left = std::min(left, upper ? Width(row.leftOuter, prev.leftInner) : Width(prev.leftOuter, row.leftInner));
            right = std::min(right,
                             upper ? Width(prev.rightInner, row.rightOuter) : Width(row.rightInner, prev.rightOuter));
        }
        minLeft = std::min(minLeft, left);
        minRight = std::min(minRight, right);
    }
    const int count = last - first + 1;
    const int meanLeft = static_cast<int>((sumLeft + count / 2) / count);
    const int meanRight = static_cast<int>((sumRight + count / 2) / count);
    const int tolerance = std::max(2, ((meanLeft + meanRight) / 2 + 1) / 3);
    if (minLeft < minRight - tolerance || meanRight - tolerance >= meanLeft)
        return kHalfLeftThinner;
    if (minRight < minLeft - tolerance || meanLeft - tolerance >= meanRight)
        return kHalfRightThinner;
    return kHalfEven;
}

// Round holes widen from their top to their middle and narrow again below it.
bool IsRound(const std::vector<THoleRow>& rows) {
    const int r = static_cast<int>(rows.size());
    int good = 0;
    int bad = 0;
    for (int i = 1; i < r; ++i) {
        const THoleRow& a = rows[static_cast<std::size_t>(i - 1)];
        const THoleRow& b = rows[static_cast<std::size_t>(i)];
        const int sign = i <= r / 2 ? 1 : -1;
        for (int move : {a.leftOuter - b.leftOuter, a.leftInner - b.leftInner, b.rightInner - a.rightInner,
                         b.rightOuter - a.rightOuter}) {
            if (move * sign > 0)
                ++good;
            else if (move * sign < 0)
                ++bad;
        }
    }
    return good >= bad;
}

}  // namespace

int CPageRecognizer::DigitHalfShape(const CRleImage& image, const TRleRect& half, int y0, bool upper) {
    const int height = half.bottom - half.top;
    if (height <= 0 || half.right <= half.left)
        return kHalfUndecided;
    const int probe = y0 - height / 2;
    const int xm = Mid(half);
    int start = 0;
    int end = 0;
    int hx = xm;
    if (RowRun(image, xm, probe, start, end) == kRunBlack) {
        if (start <= half.left + 1 && end >= half.right - 1)
            return kHalfUndecided;
        int gs = 0;
        int ge = 0;
        RowRun(image, start - 1, probe, gs, ge);
        if (gs > half.left && start - 1 >= half.left) {
            hx = (gs + ge) / 2;
        } else {
            RowRun(image, end, probe, gs, ge);
            if (ge >= half.right)
                return kHalfUndecided;
            hx = (gs + ge) / 2;
        }
    }
    // Up from y0 over a short white stretch, then through the ink above it to the hole's bottom row A.
    int y = y0;
    if (image.GetColumnRun(y0, hx, start, end) != kRunBlack && y0 - start + 1 < height / 4)
        y = start - 1;
    while (y >= half.top && image.IsBlack(hx, y))
        --y;
    if (y < half.top)
        return kHalfUndecided;
    // Up through the hole to its top. The climb stays inside the box: a hole that reaches the box's top row (a
    // loop whose strokes meet in a notch where the box was trimmed) ends there.
    int x = hx;
    int top = y;
    for (; top >= half.top; --top) {
        const int open = HoleGap(image, half, x, top, start, end);
        if (open < 0)
            break;
        if (open > 0)
            return open;
        x = (start + end) / 2;
    }
    // Down through the hole, recording the strokes beside it.
    std::vector<THoleRow> rows;
    int clippings = 0;
    for (int row = top + 1; row < half.bottom && static_cast<int>(rows.size()) < kMaxTracedRows; ++row) {
        const int open = HoleGap(image, half, x, row, start, end);
        if (open < 0)
            break;
        if (open > 0)
            return open;
        const int leftOuter = StrokeOuterEdge(image, half, row, start, true);
        const int rightOuter = StrokeOuterEdge(image, half, row, end, false);
        if (leftOuter < half.left || start > half.right)
            ++clippings;
        rows.push_back({std::clamp<int>(leftOuter, half.left, half.right),
                        std::clamp<int>(start, half.left, half.right), std::clamp<int>(end, half.left, half.right),
                        std::clamp<int>(rightOuter, half.left, half.right)});
        x = (start + end) / 2;
    }
    // A hole needs more than 3 rows at 300 dpi, where a half box is one stave space of about 20 rows; the least
    // grows with the box, or at 600 dpi a stave line closing off the top of a 5's bowl leaves a pocket that passes.
    const int r = static_cast<int>(rows.size());
    if (clippings >= r || r <= std::max(3, (3 * height + 10) / 20))
        return kHalfUndecided;
    const int code = StrokeCode(rows, upper);
    return IsRound(rows) ? code : kHalfUndecided;
}

int CPageRecognizer::ClassifyLoops(int upperShape, int lowerShape, bool& closed) {
    closed = false;
    if (upperShape == kHalfUndecided || lowerShape == kHalfUndecided)
        return 0;
    const int uh = (upperShape >> 8) & 3;
    const int lh = (lowerShape >> 8) & 3;
    const int ul = upperShape & 3;
    const int ll = lowerShape & 3;
    if (uh != 0 && lh != 0 && ul == 0 && ll == 0) {
        closed = uh == 3 && lh == 3;
        return 3;
    }
    if (uh == 3 && lowerShape == 0)
        return 3;
    if (upperShape == 0 && lowerShape == 0) {
        closed = true;
        return 8;
    }
    if (upperShape == kHalfRightThinner && lowerShape == kHalfLeftThinner)
        return 8;
    if (ul != 0 && uh != 3 && ll != 3 && lh != 3) {
        closed = ul == 3;
        return 6;
    }
    if (lh != 0 && ll == 0 && upperShape == 0) {
        closed = lh == 3;
        return 9;
    }
    return 0;
}

int CPageRecognizer::ClassifyLoops(const CRleImage& image, const TRleRect& box, bool& closed) {
    const int middle = (box.top + box.bottom) / 2;
    TRleRect upper = box;
    upper.bottom = static_cast<std::int16_t>(middle);
    TRleRect lower = box;
    lower.top = static_cast<std::int16_t>(middle + 1);
    const int u = DigitHalfShape(image, upper, middle - 1, true);
    const int l = DigitHalfShape(image, lower, box.bottom - 1, false);
    return ClassifyLoops(u, l, closed);
}

int CPageRecognizer::TestFiveShape(const CRleImage& image, const TRleRect& box) {
    const int row = box.top + (box.bottom - box.top + 2) / 4;
    const int x = (box.left + box.right + 1) / 2 - 1;
    bool openRight = false;
    for (int y = row - 2; y <= row + 2 && !openRight; ++y) {
        int start = 0;
        int end = 0;
        openRight = RowRun(image, x, y, start, end) != kRunBlack && start > box.left && end > box.right;
    }
    TRleRect lower = box;
    lower.top = static_cast<std::int16_t>((box.top + box.bottom) / 2 + 1);
    const int l = DigitHalfShape(image, lower, box.bottom - 1, false);
    return openRight && l != kHalfUndecided && (l & kHalfOpenLeft) && (l & 3) == 0 ? 5 : 0;
}

int CPageRecognizer::TraceFourDiagonal(const CRleImage& image, const TRleRect& box, int lineB) {
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    if (w <= 0 || h <= 0)
        return 0;
    int start = 0;
    int end = 0;
    // 1. In the first tenth of the rows, the row whose white gap at the right edge reaches farthest left.
    int best = box.top;
    int bestStart = box.right;
    for (int y = box.top; y < box.top + (h + 5) / 10 + 1; ++y) {
        const int gap =
            RowRun(image, box.right - 1, y, start, end) != kRunBlack ? std::max<int>(start, box.left) : box.right;
        if (gap > bestStart)
            break;
        if (gap < bestStart) {
            bestStart = gap;
            best = y;
        }
    }
    // 2. Down to line b: the top of the upright stroke, the rightmost ink of its row, well right of the box's
    // left with white left of it.
    const int far = box.left + 3 * w / 8;
    int found = -1;
    int runStart = 0;
    int runEnd = 0;
    for (int y = best; y < lineB && found < 0; ++y) {
        if (!RightmostRun(image, box, y, runStart, runEnd) || runStart <= far || runEnd > box.right + w / 4)
            continue;
        int gs = 0;
        int ge = 0;
        RowRun(image, runStart - 1, y, gs, ge);
        // A white pixel with ink above and below it is a speck in a stroke, not where the upright parts from the
        // diagonal (that gap opens downwards): on a noisy page such a speck in the 4's top bar was taken for the
        // upright's top, and the track then followed the diagonal.
        int above = 0;
        int below = 0;
        int ignored = 0;
        if (ge - gs == 1 && RowRun(image, gs, y - 1, above, ignored) == kRunBlack &&
            RowRun(image, gs, y + 1, below, ignored) == kRunBlack)
            continue;
        if (gs > far)
            found = y;
    }
    if (found < 0)
        return 0;
    // 3. Below it the column at three quarters of the width must meet the upright (a run of the digit, not a
    // stave line nor an empty column) before line b.
    const int column = box.left + (3 * w + 2) / 4;
    bool reached = false;
    for (int y = found + 1; y < lineB && !reached;) {
        if (image.GetColumnRun(y, column, start, end) != kRunBlack)
            reached = start > box.top || end < box.bottom;
        else
            reached = (start > box.top && end < box.bottom + h / 4) || (end <= box.bottom && start > box.top - h / 4);
        y = std::max(end, y + 1);
    }
    if (!reached)
        return 0;
    // 4 and 5. Per row down to the crossbar: where the gap left of the upright begins, and where ink begins from
    // the box's left edge.
    std::vector<int> diagonal;
    std::vector<int> leftEdge;
    int x = std::clamp((runStart + runEnd) / 2, static_cast<int>(box.left), box.right - 1);
    const int bar = (w + 2) / 4;
    for (int y = found; y < lineB && static_cast<int>(diagonal.size()) < kMaxTracedRows; ++y) {
        if (RowRun(image, x, y, start, end) != kRunBlack)
            break;
        if (x - start >= bar && end - x >= bar)
            break;
        int gs = 0;
        int ge = 0;
        RowRun(image, start - 1, y, gs, ge);
        diagonal.push_back(std::max<int>(gs, box.left));
        int ls = 0;
        int le = 0;
        const bool black = RowRun(image, box.left, y, ls, le) == kRunBlack;
        leftEdge.push_back(black || le >= box.right ? w : le - box.left);
        x = (start + end) / 2;
    }
    const int m = static_cast<int>(diagonal.size());
    if (m <= 3)
        return 0;
    const int u = 2 * m;
    int t = 0;
    int v = 0;
    for (int i = 0; i < m; ++i) {
        const int d = diagonal[static_cast<std::size_t>(i)];
        if (d == box.left) {
            ++v;
            continue;
        }
        if (i == 0)
            continue;
        const int prev = diagonal[static_cast<std::size_t>(i - 1)];
        t += d <= prev ? 1 : 0;
        v += d > prev ? 1 : 0;
    }
    for (int i = 1; i < m; ++i) {
        const int a = leftEdge[static_cast<std::size_t>(i - 1)];
        const int b = leftEdge[static_cast<std::size_t>(i)];
        t += b < a ? 1 : 0;
        v += b > a ? 1 : 0;
    }
    return t > (u + 4) / 8 && v < (u + 2) / 4 && t >= v + std::max(2, (u + 8) / 16) ? 4 : 0;
}

}  // namespace corv
