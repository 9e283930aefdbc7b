// The wedge, arc and accent tracers of the articulation tests, and the column and row choosers that steer them
// along a stroke: find the apex, follow both arms away from it one row (or column) at a time, and judge the arms'
// length, opening, symmetry, divergence and straightness.

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/notes/Articulations.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/notes/DotFinder.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

constexpr int kLeftArmBuffer = 5;   // the left (upper) arm's runs
constexpr int kRightArmBuffer = 4;  // the right (lower) arm's runs

// One run per traced step of an arm, {start, end} with end exclusive, kept in a transfer buffer that grows.
class TArm {
public:
    explicit TArm(std::vector<std::int16_t>& buffer) : m_buffer(buffer) {}
    void Push(int start, int end) {
        const std::size_t needed = 2 * static_cast<std::size_t>(m_count + 1);
        if (m_buffer.size() < needed)
            m_buffer.resize(needed + 32);
        m_buffer[2 * m_count] = static_cast<std::int16_t>(start);
        m_buffer[2 * m_count + 1] = static_cast<std::int16_t>(end);
        ++m_count;
    }
    int Count() const { return m_count; }
    int Start(int k) const { return m_buffer[2 * k]; }
    int End(int k) const { return m_buffer[2 * k + 1]; }
    int Middle(int k) const { return (Start(k) + End(k)) / 2; }
    std::vector<std::int16_t>& Buffer() { return m_buffer; }

private:
    std::vector<std::int16_t>& m_buffer;
    int m_count = 0;
};

// How far the black column run through (x, y) reaches below y (`below`) or above it, when the run is shorter
// than `limit`; 0 otherwise.
int ColumnReach(const CRleImage& image, int x, int y, int limit, bool below) {
    int start = 0;
    int end = 0;
    if (image.GetColumnRun(y, x, start, end) != kRunBlack || end - start >= limit)
        return 0;
    return below ? end - y : y - start;
}

// How far the black row run through (x, y) reaches right of x (`right`) or left of it, when the run is narrower
// than `limit`; 0 otherwise.
int RowReach(const CRleImage& image, int x, int y, int limit, bool right) {
    int start = 0;
    int end = 0;
    if (image.GetRowRun(x, y, start, end) != kRunBlack || end - start >= limit)
        return 0;
    return right ? end - x : x - start;
}

template <typename Value>
int ChooseColumn(int x0, int x1, Choose mode, Value value) {
    int at = x0;
    if (mode == Choose::CentreOut) {
        const int half = (x1 - x0) / 2;
        if (half <= 0)
            return x0;
        const int mid = (x0 + x1) / 2;
        int best = 0;
        for (int k = 0; k < half; ++k)
            for (const int x : {mid - k, mid + k}) {
                const int v = value(x);
                if (v > best) {
                    best = v;
                    at = x;
                }
            }
        return at;
    }
    int best = mode == Choose::FirstBest ? -1 : 0;
    for (int x = x0; x <= x1; ++x) {
        const int v = value(x);
        if (mode == Choose::FirstBest ? v > best : v >= best) {
            best = v;
            at = x;
        }
    }
    return at;
}

template <typename Value>
int ChooseRow(int y0, int y1, Choose mode, Value value) {
    int at = y0;
    int best = mode == Choose::LastBest ? 0 : -1;
    for (int y = y0; y <= y1; ++y) {
        const int v = value(y);
        if (mode == Choose::LastBest ? v >= best : v > best) {
            best = v;
            at = y;
        }
    }
    return at;
}

// Sum of the moves of one edge of an arm from step to step: `outward` is how far the edge moved away from the
// other arm; moving out scores `out` per pixel, standing still `still`, moving in costs `in` per pixel.
template <typename Edge>
int Divergence(int n, int out, int still, int in, Edge outward) {
    int sum = 0;
    for (int k = 0; k + 1 < n; ++k) {
        const int d = outward(k);
        sum += d > 0 ? out * d : d == 0 ? still : in * d;
    }
    return sum;
}

// Values (starts and ends of the first n steps) in which the two arms differ.
int DifferingValues(const TArm& left, const TArm& right, int n) {
    int count = 0;
    for (int k = 0; k < n; ++k)
        count += (left.Start(k) != right.Start(k)) + (left.End(k) != right.End(k));
    return count;
}

// The arms' rounded mean run widths after the leading steps both arms share; -1 for both when fewer than 3 in 5
// of their values differ.
void ArmWidths(const TArm& left, const TArm& right, int n, TTracedMark& mark) {
    mark.leftWidth = mark.rightWidth = -1;
    if (5 * DifferingValues(left, right, n) < 3 * n)
        return;
    int first = 0;
    while (first < n && left.Start(first) == right.Start(first) && left.End(first) == right.End(first))
        ++first;
    const int steps = n - first;
    if (steps <= 0)
        return;
    int leftSum = 0;
    int rightSum = 0;
    for (int k = first; k < n; ++k) {
        leftSum += left.End(k) - left.Start(k);
        rightSum += right.End(k) - right.Start(k);
    }
    mark.leftWidth = (2 * leftSum + 1) / (2 * steps);
    mark.rightWidth = (2 * rightSum + 1) / (2 * steps);
}

// What the shared tracing of a wedge or an arc found for one candidate.
struct TApexArms {
    int apexRow = 0;  // u
    int apexX = 0;    // xa
    int n = 0;        // arm length used, even
};

// Follows one arm away from the apex: one row run per row, the next column chosen over the run's outer third.
// Returns the arm's length, or -1 when it runs longer than the window is high.
int TraceArm(const CRleImage& image, const TRleRect& w, int headWidth, ApexAt apex, bool leftArm, int u, int xa,
             TArm& arm) {
    const int wide = 3 * headWidth;
    const int away = apex == ApexAt::Bottom ? -1 : 1;
    int x = xa;
    int previousStart = 0;
    int previousEnd = 0;
    for (int i = 0;; ++i) {
        if (i > w.bottom - w.top)
            return -1;
        const int row = u + away * i;
        int start = 0;
        int end = 0;
        if (image.GetRowRun(x, row, start, end) != kRunBlack)
            return i;
        if (end - start > 2 * headWidth) {
            if (i == 0)
                return 0;
            start = previousStart;
            end = previousEnd;
        }
        arm.Push(start, end);
        previousStart = start;
        previousEnd = end;
        const int x0 = leftArm ? start : start + 2 * (end - start) / 3;
        const int x1 = leftArm ? start + (end - start) / 3 : end;
        const Choose mode = leftArm ? Choose::FirstBest : Choose::LastBest;
        x = apex == ApexAt::Bottom ? TallestColumnAbove(image, x0, x1, row, mode, wide)
                                   : DeepestColumnBelow(image, x0, x1, row, mode, wide);
    }
}

// The apex and both arms of the candidate column run [ys, ye) of the window's middle column; false when the
// candidate is dropped.
bool TraceCandidate(const CRleImage& image, const TRleRect& w, int headWidth, ApexAt apex, int ys, int ye, TArm& left,
                    TArm& right, TApexArms& found) {
    const int xm = (w.left + w.right) / 2;
    const int wide = 3 * headWidth;
    const bool down = apex == ApexAt::Bottom;  // the apex lies below the start
    int row = down ? ye - 1 : ys;
    int start = 0;
    int end = 0;
    for (;;) {
        if (image.GetRowRun(xm, row, start, end) != kRunBlack)
            return false;
        if (end - start < wide)
            break;
        row += down ? -1 : 1;
    }
    auto choose = [&](int y) {
        return down ? DeepestColumnBelow(image, start, end, y, Choose::CentreOut, wide)
                    : TallestColumnAbove(image, start, end, y, Choose::CentreOut, wide);
    };
    int c = choose(row);
    for (;;) {
        const int next = row + (down ? 1 : -1);
        int s = 0;
        int e = 0;
        if (image.GetRowRun(c, next, s, e) != kRunBlack || e - s > wide)
            break;
        row = next;
        start = s;
        end = e;
        c = choose(row);
    }
    if (image.GetRowRun(c, row, start, end) != kRunBlack || end - start > headWidth / 2)
        return false;
    const int xa = start + (end - start) / 2;
    if (xa < w.left || xa > w.right)
        return false;
    const int i = TraceArm(image, w, headWidth, apex, true, row, xa, left);
    const int j = TraceArm(image, w, headWidth, apex, false, row, xa, right);
    if (i < 0 || j < 0 || 3 * j < 2 * i || 3 * i < 2 * j)
        return false;
    found = {row, xa, std::min(i, j) & ~1};
    return true;
}

// Runs `accept` on every candidate of the window's middle column from the top down until it accepts one.
template <typename Accept>
int TraceApexShape(const CRleImage& image, const TRleRect& window, int headWidth, TTransferBuffers& buffers,
                   ApexAt apex, Accept accept) {
    TRleRect w;
    if (headWidth <= 0 || !CPageRecognizer::ClipRectToPage(w, window, image.Width(), image.Height()))
        return 0;
    const int xm = (w.left + w.right) / 2;
    for (int y = w.top; y < w.bottom;) {
        int ys = 0;
        int ye = 0;
        const int kind = image.GetColumnRun(y, xm, ys, ye);
        if (ye <= y)
            break;
        if (kind == kRunBlack) {
            TArm left(buffers[kLeftArmBuffer]);
            TArm right(buffers[kRightArmBuffer]);
            TApexArms found;
            if (TraceCandidate(image, w, headWidth, apex, ys, ye, left, right, found) && found.n >= 2 &&
                accept(w, found, left, right))
                return 1;
        }
        y = ye;
    }
    return 0;
}

// Steps k of the arm's first n whose run holds the point `origin + k * reach / n` of the straight line from the
// apex (at `origin`) to where the arm ends (`reach` further on).
int StepsOnLine(const TArm& arm, int n, int origin, int reach) {
    int count = 0;
    for (int k = 0; k < n; ++k) {
        const int at = origin + k * reach / n;
        count += arm.Start(k) <= at && at <= arm.End(k) ? 1 : 0;
    }
    return count;
}

bool ArmsPlaced(const TRleRect& w, const TApexArms& a, ApexAt apex) {
    const int middleRow = apex == ApexAt::Bottom ? a.apexRow - a.n / 2 : a.apexRow + a.n / 2;
    return middleRow >= w.top && middleRow <= w.bottom;
}

bool ArmsDiverge(const TArm& left, const TArm& right, int n) {
    const int leftSum = Divergence(n, 8, 1, 10, [&](int k) { return left.Start(k) - left.Start(k + 1); });
    const int rightSum = Divergence(n, 8, 1, 10, [&](int k) { return right.End(k + 1) - right.End(k); });
    return leftSum >= 2 * n && rightSum >= 2 * n;
}

// More than half of the steps have the arms' outer edges within a factor 2 of each other's distance from x.
bool ArmsSymmetric(const TArm& left, const TArm& right, int n, int x) {
    int count = 0;
    for (int k = 0; k < n; ++k) {
        const int a = x - left.Start(k);
        const int b = right.End(k) - x;
        count += a < 2 * b && b < 2 * a ? 1 : 0;
    }
    return count > n / 2;
}

TRleRect ArmsRect(const TArm& left, const TArm& right, const TApexArms& a, ApexAt apex) {
    TRleRect rect;
    const int top = apex == ApexAt::Bottom ? a.apexRow - a.n : a.apexRow;
    SetRect16(rect, left.Start(a.n - 1), top, right.End(a.n - 1), top + a.n);
    return rect;
}

}  // namespace

int DeepestColumnBelow(const CRleImage& image, int x0, int x1, int y, Choose mode, int limit) {
    return ChooseColumn(x0, x1, mode, [&](int x) { return ColumnReach(image, x, y, limit, true); });
}

int TallestColumnAbove(const CRleImage& image, int x0, int x1, int y, Choose mode, int limit) {
    return ChooseColumn(x0, x1, mode, [&](int x) { return ColumnReach(image, x, y, limit, false); });
}

int RowOfLongestRight(const CRleImage& image, int x, int y0, int y1, Choose mode, int limit) {
    return ChooseRow(y0, y1, mode, [&](int y) { return RowReach(image, x, y, limit, true); });
}

int RowOfLongestLeft(const CRleImage& image, int x, int y0, int y1, Choose mode, int limit) {
    return ChooseRow(y0, y1, mode, [&](int y) { return RowReach(image, x, y, limit, false); });
}

int TraceWedge(const CRleImage& image, const TRleRect& window, int unit, int headWidth, TTransferBuffers& buffers,
               ApexAt apex, TTracedMark& mark) {
    return TraceApexShape(
        image, window, headWidth, buffers, apex, [&](const TRleRect& w, const TApexArms& a, TArm& left, TArm& right) {
            const int n = a.n;
            const int xa = a.apexX;
            if (n < unit)
                return false;
            const int d = left.Start(n - 1);
            const int c = right.End(n - 1);
            if (c - d < headWidth / 2 || c - d > 3 * headWidth || d >= xa || xa >= c)
                return false;
            if (!ArmsPlaced(w, a, apex) || !ArmsSymmetric(left, right, n, xa) || !ArmsDiverge(left, right, n))
                return false;
            // Each arm stays near the straight line from the apex to its last two steps.
            const int leftOn = StepsOnLine(left, n, xa, (left.Middle(n - 2) + left.Middle(n - 1)) / 2 - xa);
            const int rightOn = StepsOnLine(right, n, xa, (right.Middle(n - 2) + right.Middle(n - 1)) / 2 - xa);
            if (3 * leftOn < 2 * n || 3 * rightOn < 2 * n)
                return false;
            const TRleRect rect = ArmsRect(left, right, a, apex);
            const int width = w.right - w.left;
            if (rect.right - rect.left > width + width / 2)
                return false;
            mark.rect = rect;
            ArmWidths(left, right, n, mark);
            return true;
        });
}

int TraceArc(const CRleImage& image, const TRleRect& window, int unit, int headWidth, TTransferBuffers& buffers,
             ApexAt apex, TTracedMark& mark) {
    return TraceApexShape(
        image, window, headWidth, buffers, apex, [&](const TRleRect& w, const TApexArms& a, TArm& left, TArm& right) {
            const int n = a.n;
            if (n < unit / 2)
                return false;
            const int f = left.Start(n - 1);
            const int e = right.End(n - 1);
            if (e - f < headWidth || e - f > 4 * headWidth || f >= a.apexX || a.apexX >= e)
                return false;
            if (!ArmsPlaced(w, a, apex) || !ArmsSymmetric(left, right, n, (e + f) / 2) || !ArmsDiverge(left, right, n))
                return false;
            if (5 * DifferingValues(left, right, n) < 3 * n)
                return false;
            TTracedMark traced;
            ArmWidths(left, right, n, traced);
            if (traced.leftWidth > 2 * traced.rightWidth || traced.rightWidth > 2 * traced.leftWidth)
                return false;
            traced.rect = ArmsRect(left, right, a, apex);
            // The dot lies between the arms, a little beyond the arc's middle row.
            const int k = (3 * n + 3) / 4 - 1;
            const int mid = (traced.rect.top + traced.rect.bottom) / 2;
            TRleRect dotWindow;
            SetRect16(dotWindow, left.End(k), apex == ApexAt::Top ? mid : mid - n, right.Start(k),
                      apex == ApexAt::Top ? mid + n : mid);
            TRleRect dot;
            if (!FindDot(image, dotWindow, left.Buffer(), right.Buffer(), 2, traced.rect.right - traced.rect.left, 0,
                         dot))
                return false;
            traced.rect.bottom = std::max(traced.rect.bottom, dot.bottom);
            mark = traced;
            return true;
        });
}

int TraceAccent(const CRleImage& image, const TRleRect& window, int unit, int headWidth, TTransferBuffers& buffers,
                TRleRect& result) {
    TRleRect w;
    if (headWidth <= 0 || !CPageRecognizer::ClipRectToPage(w, window, image.Width(), image.Height()))
        return 0;
    const int xm = (w.left + w.right) / 2;
    const int hmax = (w.bottom - w.top) / 2;
    const int span = 2 * (w.right - w.left);
    const int vspan = 2 * (w.bottom - w.top);
    for (int y = w.top; y < w.bottom;) {
        int ys = 0;
        int ye = 0;
        const int kind = image.GetColumnRun(y, xm, ys, ye);
        if (ye <= y)
            break;
        y = ye;
        int start = 0;
        int end = 0;
        if (kind != kRunBlack || ys < w.top || ye > w.bottom + unit ||
            (image.GetRowRun(xm, ys, start, end) == kRunBlack && end - start > span))
            continue;

        // To the apex: column by column to the right along the row whose run reaches furthest right.
        int f = (ys + ye) / 2;
        int xa = xm - 1;
        int ya = f;
        for (int m = xm;; ++m) {
            const int kindAt = image.GetRowRun(m, f, start, end);
            if (end <= start || (kindAt == kRunBlack && end - start > span) || kindAt != kRunBlack)
                break;
            int cs = 0;
            int ce = 0;
            image.GetColumnRun(f, m, cs, ce);
            const int centre = (cs + ce) / 2;
            const int o = RowOfLongestRight(image, m, cs, ce, Choose::FirstBest, vspan);
            const int t = RowOfLongestRight(image, m, cs, ce, Choose::LastBest, vspan);
            f = std::abs(t - centre) < std::abs(o - centre) ? t : o;
            ya = centre;
            xa = m;
        }

        // The upper arm rises going left, the lower arm falls; one column run per column.
        TArm upper(buffers[kLeftArmBuffer]);
        TArm lower(buffers[kRightArmBuffer]);
        auto traceArm = [&](TArm& arm, bool upperArm) {
            for (int count = 0; count < span; ++count) {
                const int x = xa - count;
                const int ps = count == 0 ? ya : arm.Start(count - 1);
                const int pe = count == 0 ? ya : arm.End(count - 1);
                const int y1 = upperArm ? ps : (ps + pe) / 2;
                const int y2 = upperArm ? (ps + pe) / 2 : pe;
                const int row = upperArm ? RowOfLongestLeft(image, x, y1, y2, Choose::FirstBest, vspan)
                                         : RowOfLongestLeft(image, x, y1, y2, Choose::LastBest, vspan);
                int cs = 0;
                int ce = 0;
                if (image.GetColumnRun(row, x, cs, ce) != kRunBlack || ce - cs >= hmax)
                    return true;
                arm.Push(cs, ce);
            }
            return upperArm;  // a lower arm as long as the span drops the candidate
        };
        traceArm(upper, true);
        if (!traceArm(lower, false))
            continue;

        const int u = upper.Count();
        const int l = lower.Count();
        if (u == l && 3 * DifferingValues(upper, lower, u) < 2 * u)
            continue;
        if (2 * u < l || 2 * l < u)
            continue;
        const int n = std::min(u, l) & ~1;
        if (n < 2 || n < headWidth - headWidth / 4 || n > 3 * headWidth)
            continue;
        if (w.right < xa - n || xa - n / 2 < w.left || w.right < xa - n / 2)
            continue;
        const int half = n / 2;
        if (!(upper.Start(0) > upper.Start(half) && upper.Start(half) > upper.Start(n - 1)) ||
            !(lower.End(0) < lower.End(half) && lower.End(half) < lower.End(n - 1)))
            continue;
        const int upperSum = Divergence(n, 12, 2, 14, [&](int k) { return upper.Start(k) - upper.Start(k + 1); });
        const int lowerSum = Divergence(n, 11, 2, 12, [&](int k) { return lower.End(k + 1) - lower.End(k); });
        if (upperSum <= 3 * n || lowerSum <= 3 * n)
            continue;
        const int upperOn = StepsOnLine(upper, n, ya, (upper.Middle(n - 2) + upper.Middle(n - 1)) / 2 - ya);
        const int lowerOn = StepsOnLine(lower, n, ya, (lower.Middle(n - 1) + lower.Middle(n - 2)) / 2 - ya);
        if (4 * upperOn < 3 * n || 4 * lowerOn < 3 * n)
            continue;
        SetRect16(result, xa - n, upper.Start(n - 1), xa, lower.End(n - 1));
        return 1;
    }
    return 0;
}

}  // namespace corv
