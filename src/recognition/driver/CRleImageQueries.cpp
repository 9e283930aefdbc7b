// CRleImage: black counts, profiles, histograms of a profile, least-squares fits and growing a rectangle.

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cmath>

namespace corv {

namespace {

// HistogramPeakHeight's passes can cycle between a peak and the height below it, or walk the limit down one
// by one; no input needs more passes than there are heights to step through, so this bound ends every search.
constexpr int kMaxPeakPasses = 4096;

// Start value of the search in HistogramPeakHeight, which counts down from it while no height
// stands out, and the result when the limit already reaches it.
constexpr int kNoPeak = 4087;

}  // namespace

// Binary search for the first run that matters, then a walk over the runs that overlap. An empty
// range returns before `line` is read; otherwise `line` must not be null.
int CRleImage::CountBlack(int from, int to, TRleLine line) {
    if (from >= to)
        return 0;
    const std::uint16_t* pairs = line + kRleHeaderWords;
    const int pairCount = (line[0] - kRleHeaderWords) / 2;
    // Guarantees the search below a pair that ends after `from`. Without it, a `from` beyond the
    // last end would add a negative length.
    if (to <= pairs[0] || from >= pairs[2 * pairCount - 1])
        return 0;
    // The first pair that ends after `from`.
    int low = 0;
    int high = pairCount - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (pairs[2 * middle + 1] > from)
            high = middle;
        else
            low = middle + 1;
    }
    int count = 0;
    // Each run is clipped to the range: runs (2, 5) and (8, 12) over [4, 10) give 1 + 2 = 3. An
    // empty closing pair adds 0.
    for (int i = low; i < pairCount && pairs[2 * i] < to; ++i)
        count += std::min<int>(pairs[2 * i + 1], to) - std::max<int>(pairs[2 * i], from);
    return count;
}

namespace {

// Profile of a rectangle along its rows (each value a row's black pixels) or along its columns.
int Profile(const CRleImage& image, const TRleRect& rect, bool rows, int& min, int& max, int& mean,
            std::vector<int>& buffer) {
    min = max = mean = 0;
    // Also keeps the loop's line lookups inside the image, where they are not null, and n at least
    // 1 for the division.
    if (rect.left < 0 || rect.left >= rect.right || rect.right > image.Width() || rect.top < 0 ||
        rect.top >= rect.bottom || rect.bottom > image.Height())
        return 0;
    const int first = rows ? rect.top : rect.left;
    const int n = rows ? rect.bottom - rect.top : rect.right - rect.left;
    buffer.resize(n);
    // The largest count possible, so the first line can lower it.
    min = rows ? rect.right - rect.left : rect.bottom - rect.top;
    long sum = 0;
    for (int i = 0; i < n; ++i) {
        const int count = rows ? CRleImage::CountBlack(rect.left, rect.right, image.RowLine(first + i))
                               : CRleImage::CountBlack(rect.top, rect.bottom, image.ColumnLine(first + i));
        buffer[i] = count;
        min = std::min(min, count);
        max = std::max(max, count);
        sum += count;
    }
    // Rounds halves up: sum 7 over 2 lines gives (7 + 1) / 2 = 4.
    mean = static_cast<int>((sum + n / 2) / n);
    return max - min;
}

}  // namespace

int CRleImage::RowProfile(const TRleRect& rect, int& min, int& max, int& mean, std::vector<int>& buffer) const {
    return Profile(*this, rect, true, min, max, mean, buffer);
}

int CRleImage::ColumnProfile(const TRleRect& rect, int& min, int& max, int& mean, std::vector<int>& buffer) const {
    return Profile(*this, rect, false, min, max, mean, buffer);
}

// The result is in `bins`; the return value is 0 in every case. values[0] belongs to column
// rect.left, whatever `first` is. A rectangle with bottom above top leaves `bins` as it was.
int CRleImage::HeightCoverage(const TRleRect& rect, int first, int last, std::span<const int> values,
                              std::vector<int>& bins) {
    if (rect.bottom < rect.top)
        return 0;
    const int h = rect.bottom - rect.top;
    bins.assign(h, 0);
    for (int i = std::max<int>(first, rect.left); i < last && i < rect.right; ++i) {
        const std::size_t at = static_cast<std::size_t>(i - rect.left);
        if (at >= values.size())
            break;
        // Values of h or more count as h - 1, negative ones nowhere. With h = 4 the values 2, 5, 0
        // give bins 3, 2, 2, 1.
        const int top = std::min(values[at], h - 1);
        for (int k = 0; k <= top; ++k)
            ++bins[k];
    }
    return 0;
}

int CRleImage::HeightHistogram(const TRleRect& rect, std::span<const int> values, THistogramRecord& record) {
    const int h = std::max(0, rect.bottom - rect.top);
    // Wipes referenceHeight and peakCount too, so the caller has to set them after this call and
    // before HistogramPeakHeight.
    record = THistogramRecord{};
    record.rect = rect;
    record.bins.assign(h + 1, 0);
    const std::size_t n = std::min<std::size_t>(std::max(0, rect.right - rect.left), values.size());
    for (std::size_t i = 0; i < n; ++i)
        if (values[i] >= 0 && values[i] <= h)
            ++record.bins[values[i]];
    int peak = 0;
    // Near-empty columns (0 and 1) and full-height ones stay in the bins but cannot be the peak.
    // With h below 3 the result is 0.
    for (int v = 2; v <= h - 1; ++v)
        peak = std::max(peak, record.bins[v]);
    return peak;
}

// Looks for a well-filled height at a falling threshold, until one is no more than a quarter above
// the reference height or the threshold has sunk too far. For R = 40 the limit is 50.
int CRleImage::HistogramPeakHeight(const THistogramRecord& record) {
    const int r = record.referenceHeight;
    const int p = record.peakCount;
    const int h = record.rect.bottom - record.rect.top;
    const int limit = r + (r >> 2);
    auto bin = [&](int v) { return v >= 0 && v < static_cast<int>(record.bins.size()) ? record.bins[v] : 0; };
    int d = kNoPeak;
    if (limit >= kNoPeak)
        return kNoPeak;
    int t = p - (p >> 2);
    for (int pass = 0; t >= (p >> 1) && pass < kMaxPeakPasses; ++pass) {
        // Lowered before its first use: P = 80 starts at 60 and searches with 50, 40 and 30. Below
        // P = 8 the step is 0, so just the limit or the pass bound can end the loop.
        t -= p >> 3;
        int v = 2;
        while (v <= h - 1 && bin(v) <= t)
            ++v;
        // No usable height above the threshold, so the previous candidate moves down by one. If
        // this happens in all three passes of P = 80, the result is kNoPeak - 3, provided the
        // limit is lower still.
        if (v > h - 1 || v == h - 1) {
            --d;
        } else {
            int peak = v + 1;
            for (int k = v + 2; k <= h && bin(k) > t; ++k)
                if (bin(k) > bin(peak))
                    peak = k;
            d = peak == d ? d - 1 : peak;
        }
        if (d <= limit)
            break;
    }
    return d;
}

namespace {

// The samples values[1..] up to the first zero or index count - 1; returns the stop index N.
int SampleCount(std::span<const int> values, int count) {
    int n = 1;
    while (n < count && n < static_cast<int>(values.size()) && values[n] != 0)
        ++n;
    return n;
}

}  // namespace

// Fits value = slope * i + intercept by the closed-form normal equations. On a return of 0 the
// three outputs keep their old contents.
int CRleImage::FitLine(std::span<const int> values, int count, float& slope, float& intercept, float& residual) const {
    const int n = SampleCount(values, count);
    // The run of samples must reach a quarter of `count` and twice the unit: count 100 with unit 4
    // needs N of at least 25.
    if (n < std::max(count >> 2, 2 * m_unit))
        return 0;
    float s1 = 0, s2 = 0, t0 = 0, t1 = 0;
    for (int i = 1; i < n; ++i) {
        s1 += static_cast<float>(i);
        s2 += static_cast<float>(i) * static_cast<float>(i);
        t0 += static_cast<float>(values[i]);
        t1 += static_cast<float>(i) * static_cast<float>(values[i]);
    }
    // N is one more than the number of samples summed, so slope and intercept come out as if a
    // point (0, 0) had been added to them.
    const float nf = static_cast<float>(n);
    const float d = nf * s2 - s1 * s1;
    if (std::fabs(d) < 1e-10f)
        return 0;
    slope = (nf * t1 - t0 * s1) / d;
    intercept = (s2 * t0 - s1 * t1) / d;
    float sum = 0;
    for (int i = 1; i < n; ++i) {
        const float e = static_cast<float>(values[i]) - (slope * static_cast<float>(i) + intercept);
        sum += e * e;
    }
    // A mean of squared errors, in squared pixels if the values are pixels; no root is taken.
    residual = sum / nf;
    return n;
}

// Fits value = a * i * i + b * i + c under the same length condition as FitLine, and likewise
// leaves the outputs alone when it returns 0.
int CRleImage::FitParabola(std::span<const int> values, int count, float& a, float& b, float& c,
                           float& residual) const {
    const int n = SampleCount(values, count);
    if (n < std::max(count >> 2, 2 * m_unit))
        return 0;
    float s[5] = {static_cast<float>(n), 0, 0, 0, 0};  // sums of i^k; N stands in for the sample count
    float t[3] = {0, 0, 0};                            // sums of i^k * value
    for (int i = 1; i < n; ++i) {
        const float x = static_cast<float>(i);
        const float v = static_cast<float>(values[i]);
        s[1] += x;
        s[2] += x * x;
        s[3] += x * x * x;
        s[4] += x * x * x * x;
        t[0] += v;
        t[1] += x * v;
        t[2] += x * x * v;
    }
    auto det3 = [](float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) {
        return m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
    };
    // Normal equations: [s4 s3 s2; s3 s2 s1; s2 s1 s0] (a b c) = (t2 t1 t0).
    const float d = det3(s[4], s[3], s[2], s[3], s[2], s[1], s[2], s[1], s[0]);
    // Reachable with unit 1 and a small count: at N = 2 the sums s1 to s4 are all 1, two rows of
    // the matrix are equal and the determinant is 0.
    if (std::fabs(d) < 1e-10f)
        return 0;
    // Cramer's rule: the right-hand side replaces the first, second and third matrix column in
    // turn.
    a = det3(t[2], s[3], s[2], t[1], s[2], s[1], t[0], s[1], s[0]) / d;
    b = det3(s[4], t[2], s[2], s[3], t[1], s[1], s[2], t[0], s[0]) / d;
    c = det3(s[4], s[3], t[2], s[3], s[2], t[1], s[2], s[1], t[0]) / d;
    float sum = 0;
    for (int i = 1; i < n; ++i) {
        const float x = static_cast<float>(i);
        const float e = static_cast<float>(values[i]) - (a * x * x + b * x + c);
        sum += e * e;
    }
    residual = sum / static_cast<float>(n);
    return n;
}

namespace {

// Whether the gap of `line` containing `first` starts at or before it and ends beyond `last`.
bool WhiteOver(const CRleImage& image, bool column, int index, int first, int last) {
    int start = 0;
    int end = 0;
    const int kind = column ? image.GetColumnRun(first, index, start, end) : image.GetRowRun(first, index, start, end);
    return kind == kRunWhite && start <= first && end > last;
}

}  // namespace

// Moves the left and right sides alone. Unlike in GrowBox, right and bottom act here as the last
// column and row of the rectangle, so the next column to test is right + 1.
int CRleImage::GrowToWhiteColumns(TRleRect& rect) const {
    while (rect.right < m_width - 1 && !WhiteOver(*this, true, rect.right + 1, rect.top, rect.bottom))
        ++rect.right;
    while (rect.left > 0 && !WhiteOver(*this, true, rect.left - 1, rect.top, rect.bottom))
        --rect.left;
    return 1;
}

// One pass in the order right, left, top, bottom, with no side revisited: columns are tested over
// the original height, rows over the widened rectangle. Right and left share the width limit, so
// right may use it up. Returns 0 when a dimension reaches the limit.
int CRleImage::GrowToWhiteBorder(TRleRect& rect, int limit) const {
    while (rect.right - rect.left < limit && rect.right < m_width - 1 &&
           !WhiteOver(*this, true, rect.right + 1, rect.top, rect.bottom))
        ++rect.right;
    while (rect.right - rect.left < limit && rect.left > 0 &&
           !WhiteOver(*this, true, rect.left - 1, rect.top, rect.bottom))
        --rect.left;
    while (rect.bottom - rect.top < limit && rect.top > 0 &&
           !WhiteOver(*this, false, rect.top - 1, rect.left, rect.right))
        --rect.top;
    while (rect.bottom - rect.top < limit && rect.bottom < m_height - 1 &&
           !WhiteOver(*this, false, rect.bottom + 1, rect.left, rect.right))
        ++rect.bottom;
    return rect.right - rect.left < limit && rect.bottom - rect.top < limit ? 1 : 0;
}

bool CRleImage::GrowBox(TRect32& rect, int limit) const {
    ClipRect(rect, m_width, m_height);
    // Both tests capture `rect` by reference and so see the box as already grown in the same
    // round. Ink that touches just a corner lies outside their ranges and does not count.
    const auto column = [&](int x) { return CountBlack(rect.top, rect.bottom, ColumnLine(x)) > 0; };
    const auto row = [&](int y) { return CountBlack(rect.left, rect.right, RowLine(y)) > 0; };
    // Repeats until a whole round moves no side, because a step on one side can bring new ink next
    // to another.
    for (bool grown = true; grown;) {
        if (rect.right - rect.left >= limit || rect.bottom - rect.top >= limit)
            return false;
        grown = false;
        if (rect.left > 0 && column(rect.left - 1)) {
            --rect.left;
            grown = true;
        }
        if (rect.right < m_width && column(rect.right)) {
            ++rect.right;
            grown = true;
        }
        if (rect.top > 0 && row(rect.top - 1)) {
            --rect.top;
            grown = true;
        }
        if (rect.bottom < m_height && row(rect.bottom)) {
            ++rect.bottom;
            grown = true;
        }
    }
    return rect.right - rect.left < limit && rect.bottom - rect.top < limit;
}

// Takes in the next row while it holds, from rect.left on, a first black run of at least `gap`
// pixels or a short one followed by another that begins by rect.right. Runs are measured at full
// length, even outside the rectangle.
int CRleImage::GrowDown(TRleRect& rect, int gap) const {
    while (rect.bottom < m_height - 1) {
        const int y = rect.bottom + 1;
        int start = 0;
        int end = 0;
        bool grow = false;
        if (GetRowRun(rect.left, y, start, end) == kRunWhite) {
            if (end > rect.right)
                break;
            int runStart = 0;
            int runEnd = 0;
            GetRowRun(end, y, runStart, runEnd);
            if (runEnd - runStart >= gap) {
                grow = true;
            } else {
                // With left 10, right 30 and gap 5, runs (12, 14) and (20, 22) grow the rectangle
                // since the white between them ends at 20; (12, 14) alone does not.
                GetRowRun(runEnd, y, start, end);
                grow = end <= rect.right;
            }
        } else if (end - start >= gap) {
            grow = true;
        } else {
            int gapStart = 0;
            int gapEnd = 0;
            GetRowRun(end, y, gapStart, gapEnd);
            grow = gapEnd <= rect.right;
        }
        if (!grow)
            break;
        ++rect.bottom;
    }
    return 1;
}

}  // namespace corv
