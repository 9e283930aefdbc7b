// The sharp, natural and flat point scores and their profile measures.

#include "recognition/notes/AccidentalScores.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/ColumnRunAcross.h"
#include "recognition/notes/ClefFeatures.h"
#include "recognition/notes/TimeSignatures.h"

#include <algorithm>
#include <numeric>

namespace corv {

namespace {

// Neither clearly below nor clearly above its mean somewhere: no stroke stands out. The mean is taken unrounded:
// on a small sign (a box seven columns wide at 200 dpi) a staff line and a crossbar fill most columns of a third,
// the two stroke columns lift the mean by less than two, and rounding it up would call the third flat.
bool IsFlat(const TProfileStats& s) {
    const long n = s.count;
    return (s.min + 1L) * n >= s.sum || (s.max - 1L) * n <= s.sum;
}

// The first index of the largest of p[0 .. h - 1].
int LeftPeak(const std::vector<int>& p, int h) {
    int best = 0;
    for (int i = 1; i < h; ++i)
        if (ProfileAt(p, i) > ProfileAt(p, best))
            best = i;
    return best;
}

// The last index of the largest of p[h .. 2h - 1].
int RightPeak(const std::vector<int>& p, int h) {
    int best = h;
    for (int i = h + 1; i < 2 * h; ++i)
        if (ProfileAt(p, i) >= ProfileAt(p, best))
            best = i;
    return best;
}

// The stretch round a peak where the profile stays above `t` (strict) or at `t` or above, kept inside
// [low, high).
struct TExtent {
    int left = 0;
    int right = 0;
    int Width() const { return right - left; }
};

TExtent Extent(const std::vector<int>& p, int peak, int t, bool strict, int low, int high) {
    const auto holds = [&](int v) { return strict ? v > t : v >= t; };
    TExtent e{peak, peak};
    while (e.left > low && holds(ProfileAt(p, e.left - 1)))
        --e.left;
    while (e.right + 1 < high && holds(ProfileAt(p, e.right + 1)))
        ++e.right;
    return e;
}

// Points for a stroke's extent: narrow strokes are the sign's, a quarter or an eighth of the half width.
int NarrowPoints(int width, int q, int e) {
    return (width <= q + 4 ? 1 : 0) + (width <= e + 4 ? 1 : 0);
}

// Points for the two strokes round the peaks `left` (in [0, h)) and `right` (in [h, 2h)), each the stretch
// where the profile stays above `t` (the left one's strictly above when `strictLeft`): narrow strokes score, and
// so do strokes at the box's sides, standing in from them (a sharp) or reaching them (a natural, `atSides`).
int StrokeWidthPoints(const std::vector<int>& p, int left, int right, int t, bool strictLeft, int h, bool atSides) {
    const int q = h >> 2;
    const int e = h >> 3;
    const TExtent l = Extent(p, left, t, strictLeft, 0, h);
    const TExtent r = Extent(p, right, t, false, h, 2 * h);
    const bool leftSide = atSides ? l.left == 0 : l.left >= e;
    const bool rightSide = atSides ? r.right >= 2 * h - 1 : r.right <= 2 * h - e;
    return NarrowPoints(l.Width(), q, e) + (leftSide ? 2 : 0) + NarrowPoints(r.Width(), q, e) + (rightSide ? 2 : 0);
}

// True when `mean` lies below one of the entries centre - 1 .. centre + 1 of the buffer as it stands.
bool BelowAround(const std::vector<int>& p, int centre, int mean) {
    for (int i = centre - 1; i <= centre + 1; ++i)
        if (i >= 0 && i < static_cast<int>(p.size()) && mean < p[static_cast<std::size_t>(i)])
            return true;
    return false;
}

// The score of `points`, the sign's box going to `accepted` when it scores.
int Accepted(int points, int threshold, int divisor, const TAccidentalBox& sign, TRleRect& accepted) {
    const int result = AccidentalResult(points, threshold, divisor);
    if (result > 0)
        accepted = sign.box;
    return result;
}

// The peak scan from index `from` in steps of `step` (1 up, -1 down): the first index holding `key`, or the
// index of a running maximum above key - drop once a later value falls below both it and key - drop.
int PeakScan(std::span<const int> profile, int from, int step, int key, int drop) {
    int best = -1;
    int bestIndex = -1;
    for (int i = from; i >= 0 && i < static_cast<int>(profile.size()); i += step) {
        const int v = profile[static_cast<std::size_t>(i)];
        if (bestIndex >= 0 && v < best && v < key - drop)
            return bestIndex;
        if (v == key)
            return i;
        if (v > best) {
            best = v;
            if (best > key - drop)
                bestIndex = i;
        }
    }
    return bestIndex;
}

// The frame the sharp and the natural share: a box with room for two strokes whose top and bottom thirds each
// show them (a stroke stands out of the column profile there).
bool TwoStrokeFrame(const CRleImage& image, const TAccidentalBox& sign, std::vector<int>& p) {
    const TRleRect& b = sign.box;
    if (b.right <= b.left || b.bottom <= b.top || sign.halfWidth <= 0)
        return false;
    const int third = (b.bottom - b.top) / 3;
    return !IsFlat(AccidentalProfile(image, MakeRect16(b.left, b.top, b.right, b.top + third), false, p)) &&
           !IsFlat(AccidentalProfile(image, MakeRect16(b.left, b.bottom - third, b.right, b.bottom), false, p));
}

// The inner window between the two strokes at the centre row: it must hold the crossing bars, lower than the
// strokes. Leaves the window's maximum in `innerMax`.
int InnerWindowPoints(const CRleImage& image, const TAccidentalBox& sign, int left, int right, std::vector<int>& p,
                      int& innerMax, TProfileStats& inner) {
    const int L = sign.box.left;
    inner = AccidentalProfile(
        image, MakeRect16(L + left, sign.y - (sign.unit >> 2), L + right, sign.y + (sign.unit >> 2)), false, p);
    innerMax = inner.max;
    int v = inner.min + (inner.max >> 3) < inner.max ? 2 : 0;
    int below = 0;
    for (int i = 0; i < inner.count; ++i)
        below += p[static_cast<std::size_t>(i)] < inner.mean ? 1 : 0;
    v += below - inner.count / 2 >= 0 ? 2 : 0;
    return v;
}

}  // namespace

TProfileStats AccidentalProfile(const CRleImage& image, const TRleRect& rect, bool rows, std::vector<int>& buffer) {
    thread_local std::vector<int> part;
    if (rows)
        ClippedRowProfile(image, rect, part);
    else
        ClippedColumnProfile(image, rect, part);
    TProfileStats s;
    s.count = static_cast<int>(part.size());
    if (buffer.size() < part.size())
        buffer.resize(part.size());
    std::copy(part.begin(), part.end(), buffer.begin());
    if (s.count == 0)
        return s;
    const auto [low, high] = std::minmax_element(part.begin(), part.end());
    s.min = *low;
    s.max = *high;
    const long sum = std::accumulate(part.begin(), part.end(), 0L);
    s.sum = sum;
    s.mean = static_cast<int>((sum + s.count / 2) / s.count);
    return s;
}

int ProfileAt(const std::vector<int>& buffer, int i) {
    return i >= 0 && i < static_cast<int>(buffer.size()) ? buffer[static_cast<std::size_t>(i)] : 0;
}

TRleRect MakeRect16(int left, int top, int right, int bottom) {
    TRleRect r;
    SetRect16(r, left, top, right, bottom);
    return r;
}

int CPageRecognizer::FirstPeakIndex(std::span<const int> profile, int key, int drop) {
    return PeakScan(profile, 0, 1, key, drop);
}

int CPageRecognizer::LastPeakIndex(std::span<const int> profile, int from, int key, int drop) {
    return PeakScan(profile, std::min(from, static_cast<int>(profile.size()) - 1), -1, key, drop);
}

int CPageRecognizer::MinInRange(std::span<const int> profile, int a, int b) {
    if (a < 0 || a >= static_cast<int>(profile.size()))
        return 0;
    if (a >= b)
        return profile[static_cast<std::size_t>(a)];
    b = std::min<int>(b, static_cast<int>(profile.size()));
    return *std::min_element(profile.begin() + a, profile.begin() + b);
}

bool CPageRecognizer::HasAtMostOneFall(std::span<const int> profile, int n) {
    n = std::min<int>(n, static_cast<int>(profile.size()));
    int falls = 0;
    bool falling = false;
    for (int i = 1; i < n; ++i) {
        const int previous = profile[static_cast<std::size_t>(i - 1)];
        const int v = profile[static_cast<std::size_t>(i)];
        if (v < previous && !falling) {
            falling = true;
            ++falls;
        } else if (v > previous) {
            falling = false;
        }
    }
    return falls <= 1;
}

void CPageRecognizer::ColumnRunHeights(const CRleImage& image, int x0, int x1, int y, std::vector<int>& buffer,
                                       int& max, int& min) {
    CPageRecognizer::BridgedColumnRunHeights(image, x0, x1, y, buffer, max, min, 0, 0);
}

namespace {

// A thin upright on a page turned straight by shears stands in one-pixel steps, and where it steps it may leave
// its column for a single row, the pixel standing beside it. The column's run start .. end (exclusive) goes on
// across such a row: one white row in the column, black beside it in that row, and the column black again past it.
void CrossSeams(const CRleImage& image, int x, int& start, int& end) {
    const auto seam = [&](int row) {
        return !image.IsBlack(x, row) && (image.IsBlack(x - 1, row) || image.IsBlack(x + 1, row));
    };
    CarryColumnRunAcross(image, x, start, end, seam);
}

}  // namespace

void CPageRecognizer::BridgedColumnRunHeights(const CRleImage& image, int x0, int x1, int y, std::vector<int>& buffer,
                                              int& max, int& min, int gap, int reach) {
    max = 0;
    min = 4095;
    const int n = std::max(0, x1 - x0);
    if (static_cast<int>(buffer.size()) < n)
        buffer.resize(static_cast<std::size_t>(n));
    const auto blackRun = [&](int row, int x) {
        int start = 0;
        int end = 0;
        if (row < 0 || row >= image.Height() || image.GetColumnRun(row, x, start, end) != kRunBlack)
            return 0;
        return end - start;
    };
    for (int i = 0; i < n; ++i) {
        const int x = x0 + i;
        int height = 0;
        if (x >= 0 && x < image.Width() && y >= 0 && y < image.Height()) {
            int start = 0;
            int end = 0;
            const int kind = image.GetColumnRun(y, x, start, end);
            if (kind == kRunBlack)
                CrossSeams(image, x, start, end);
            height = kind == kRunBlack ? end - start : 0;
            if (reach > 0) {
                if (y - start < reach)
                    height += blackRun(start - gap, x);
                if (end - y < reach)
                    height += blackRun(end - 1 + gap, x);
            }
        }
        buffer[static_cast<std::size_t>(i)] = height;
        max = std::max(max, height);
        min = std::min(min, height);
    }
}

TAccidentalBox StrokeSignBox(int left, int right, int y, int halfWidth, int unit, int staveHeight) {
    TAccidentalBox sign;
    sign.box = MakeRect16(left, y - unit, right, y + unit);
    sign.y = y;
    sign.halfWidth = halfWidth;
    sign.unit = unit;
    sign.staveHeight = staveHeight;
    return sign;
}

int AccidentalResult(int points, int threshold, int divisor) {
    return points > threshold ? (points - threshold) * 1000 / divisor : 0;
}

int CPageRecognizer::ScoreSharp(const CRleImage& image, const TAccidentalBox& sign, std::vector<int>& p,
                                TRleRect& accepted) {
    const int L = sign.box.left;
    const int T = sign.box.top;
    const int R = sign.box.right;
    const int B = sign.box.bottom;
    const int h = sign.halfWidth;
    const int S = sign.staveHeight;
    const int y = sign.y;
    if (!TwoStrokeFrame(image, sign, p))
        return 0;
    const int q = h >> 2;
    const int quarter = (B - T) / 4;
    const TRleRect middle = MakeRect16(L, T + quarter, R, B - quarter);
    AccidentalProfile(image, middle, true, p);
    if (CPageRecognizer::CountEmptyRows(middle, p) > 0)
        return 0;

    // Upper part: the two strokes about as tall, the left one in the left half, the right one in the right.
    const TProfileStats up = AccidentalProfile(image, MakeRect16(L, T, R, y), false, p);
    if (IsFlat(up))
        return 0;
    const int a = LeftPeak(p, h);
    const int b = RightPeak(p, h);
    const int t1 = (up.mean + up.max) >> 1;
    int v = ProfileAt(p, b) + 2 >= ProfileAt(p, a) && 2 * ProfileAt(p, a) >= ProfileAt(p, b) ? 5 : 0;
    v += q <= a && a <= h - q + 1 ? 2 : 0;
    v += h + q <= b && b <= 2 * h - q ? 2 : 0;
    v += StrokeWidthPoints(p, a, b, t1, true, h, false);

    // Lower part: the same, the left stroke at least as tall.
    const TProfileStats down = AccidentalProfile(image, MakeRect16(L, y, R, B), false, p);
    if (IsFlat(down))
        return 0;
    const int c = LeftPeak(p, h);
    const int d = RightPeak(p, h);
    v += ProfileAt(p, c) >= ProfileAt(p, d) && 2 * ProfileAt(p, d) >= ProfileAt(p, c) ? 5 : 0;
    v += q <= c && c <= h - q ? 2 : 0;
    v += h + q <= d && d <= 2 * h - q ? 2 : 0;
    v += StrokeWidthPoints(p, c, d, down.mean, false, h, false);

    // Between the strokes. The entries round u -+ S/8 are read as the buffer holds them: past the inner
    // window's width they are still the lower part's profile.
    int innerMax = 0;
    TProfileStats inner;
    v += InnerWindowPoints(image, sign, std::max(a, c), std::min(b, d), p, innerMax, inner);
    v += BelowAround(p, sign.unit - (S >> 3), inner.mean) ? 2 : 0;
    v += BelowAround(p, sign.unit + (S >> 3), inner.mean) ? 2 : 0;

    // The crossing bars through the centre row, bridged over small gaps.
    int tallest = 0;
    int lowest = 0;
    CPageRecognizer::BridgedColumnRunHeights(image, L, R, y, p, tallest, lowest, 4, S >> 3);
    if (tallest >= S >> 2) {
        ++v;
        if (tallest <= (S >> 3) + (S >> 2) + (S >> 1)) {
            ++v;
            const std::span<const int> heights(p.data(), static_cast<std::size_t>(R - L));
            const int f = CPageRecognizer::FirstPeakIndex(heights, tallest, tallest >> 2);
            const int g = CPageRecognizer::LastPeakIndex(heights, R - L - 1, tallest, tallest >> 2);
            if (f != g) {
                ++v;
                if (f <= (R - L) >> 1) {
                    ++v;
                    if (g >= (R - L) >> 1) {
                        ++v;
                        bool dip = false;
                        for (int i = std::max(f, 0); i < g && !dip; ++i)
                            dip = ProfileAt(p, i) < (innerMax >> 1) + (innerMax >> 2);
                        v += f < g && dip ? 3 : 0;
                    }
                }
            }
        }
    }
    return Accepted(v, kSharpThreshold, 27, sign, accepted);
}

int CPageRecognizer::ScoreNatural(const CRleImage& image, const TAccidentalBox& sign, std::vector<int>& p,
                                  TRleRect& accepted) {
    const int L = sign.box.left;
    const int T = sign.box.top;
    const int R = sign.box.right;
    const int B = sign.box.bottom;
    const int h = sign.halfWidth;
    const int S = sign.staveHeight;
    const int y = sign.y;
    if (!TwoStrokeFrame(image, sign, p))
        return 0;
    const int q = h >> 2;

    // Upper part: the left stroke is the taller above the centre.
    const TProfileStats up = AccidentalProfile(image, MakeRect16(L, T, R, y), false, p);
    if (IsFlat(up))
        return 0;
    const int a = LeftPeak(p, h);
    const int b = RightPeak(p, h);
    const int t1 = (up.mean + up.max) >> 1;
    int v = ProfileAt(p, b) < ProfileAt(p, a) ? 5 : 0;
    v += a <= h - q ? 2 : 0;
    v += b >= h + q ? 2 : 0;
    v += StrokeWidthPoints(p, a, b, t1, true, h, true);

    // Lower part: the right stroke is the taller below it.
    const TProfileStats down = AccidentalProfile(image, MakeRect16(L, y, R, B), false, p);
    if (IsFlat(down))
        return 0;
    const int c = LeftPeak(p, h);
    const int d = RightPeak(p, h);
    v += ProfileAt(p, c) < ProfileAt(p, d) ? 5 : 0;
    v += c <= h - q ? 2 : 0;
    v += d >= h + q ? 2 : 0;
    v += StrokeWidthPoints(p, c, d, down.mean, false, h, true);

    int innerMax = 0;
    TProfileStats inner;
    v += InnerWindowPoints(image, sign, std::max(a, c), std::min(b, d), p, innerMax, inner);

    const TProfileStats rows = AccidentalProfile(image, sign.box, true, p);
    v += BelowAround(p, sign.unit - (S >> 3), rows.mean) ? 2 : 0;
    v += BelowAround(p, sign.unit + (S >> 3), rows.mean) ? 2 : 0;
    return Accepted(v, kNaturalThreshold, 24, sign, accepted);
}

int CPageRecognizer::ScoreFlat(const CRleImage& image, const TAccidentalBox& sign, std::vector<int>& p,
                               TRleRect& accepted) {
    const int L = sign.box.left;
    const int T = sign.box.top;
    const int R = sign.box.right;
    const int B = sign.box.bottom;
    const int S = sign.staveHeight;
    const int y = sign.y;
    if (R <= L || B <= T)
        return 0;
    const auto even = [](const TProfileStats& s) { return s.mean == s.min || s.mean == s.max; };
    if (even(AccidentalProfile(image, MakeRect16(L, T, R, y), false, p)) ||
        even(AccidentalProfile(image, MakeRect16(L, y, R, B), false, p)))
        return 0;

    // The stem's top above the bowl, in the box's left three quarters.
    int v = 0;
    bool stemTop = false;
    int stemCount = 0;
    const TRleRect topRegion = MakeRect16(L, T - (S >> 2), R - (R - L) / 4, T + (S >> 3));
    const TProfileStats st = AccidentalProfile(image, topRegion, false, p);
    const int w = topRegion.right - topRegion.left;
    const int peak =
        CPageRecognizer::FirstPeakIndex(std::span<const int>(p.data(), static_cast<std::size_t>(st.count)), st.max, 3);
    const int limit = w - (S >> 4) - (S >> 3);
    if (peak >= 0 && (peak < limit || (limit <= 4 && peak < 5) || peak < (w >> 2))) {
        v = 2;
        if (ProfileAt(p, peak) > st.mean + 1 && ProfileAt(p, peak) > (topRegion.bottom - topRegion.top) / 3) {
            stemTop = true;
            if (ProfileAt(p, peak) >= S >> 4)
                v = 4;
            const int t = (st.mean + st.max) >> 1;
            for (int i = peak; i > 0 && ProfileAt(p, i) >= t; --i)
                ++stemCount;
            for (int i = peak; i < w && ProfileAt(p, i) > t; ++i)
                ++stemCount;
            v += (w >> 3) <= stemCount && stemCount <= (w >> 1) ? 2 : 0;
        }
    }

    // The whole box: the stem at the left, narrow, and the bowl falling away to the right.
    const TProfileStats whole = AccidentalProfile(image, sign.box, false, p);
    const int W = R - L;
    const int s =
        CPageRecognizer::FirstPeakIndex(std::span<const int>(p.data(), static_cast<std::size_t>(W)), whole.max, 1);
    v += s >= 0 && s <= W >> 2 ? 3 : 0;
    int g = 0;
    for (int i = s; i >= 0 && ProfileAt(p, i) > whole.mean; --i)
        ++g;
    for (int i = s + 1; i < W && ProfileAt(p, i) > whole.mean; ++i)
        ++g;
    v += (W >> 3) <= g && g <= (W >> 3) + (W >> 2) ? 2 : 0;
    if (stemTop)
        v += 2 * stemCount >= g && stemCount < 2 * g ? 2 : 0;
    bool rises = false;
    const int from = (W >> 1) + (W >> 3);
    for (int k = 0; k < (W >> 1) - (W >> 3) - 1 && !rises; ++k)
        rises = ProfileAt(p, from + k + 1) > ProfileAt(p, from + k);
    v += rises ? 0 : 2;

    const TProfileStats right = AccidentalProfile(image, MakeRect16((L + R) >> 1, T, R, B), false, p);
    v += (((right.mean + right.max) >> 1) & ~1) >= ((B - T) & ~1) ? 1 : 0;

    // Rows narrower than half the box above and below the centre, and above the box.
    const auto narrowRows = [&](const TRleRect& band, int& mean) {
        const TProfileStats rows = AccidentalProfile(image, band, true, p);
        mean = rows.mean;
        int narrow = 0;
        for (int i = 0; i < rows.count; ++i)
            narrow += p[static_cast<std::size_t>(i)] < (R - L) >> 1 ? 1 : 0;
        return std::pair{narrow, rows.count};
    };
    int meanUp = 0;
    int meanDown = 0;
    int meanAbove = 0;
    for (const auto& [band, mean] :
         {std::pair{MakeRect16(L, T, R, y), &meanUp}, std::pair{MakeRect16(L, y, R, B), &meanDown}}) {
        const auto [narrow, rows] = narrowRows(band, *mean);
        v += rows / 4 <= narrow && narrow <= rows - rows / 4 ? 1 : 0;
    }
    const auto [narrowAbove, rowsAbove] = narrowRows(MakeRect16(L, T - (S >> 2), R, T), meanAbove);
    v += 2 * narrowAbove >= rowsAbove ? 1 : 0;
    v += meanAbove < (meanUp + meanDown) / 2 ? 2 : 0;

    int tallest = 0;
    int lowest = 0;
    CPageRecognizer::BridgedColumnRunHeights(image, L, R, y, p, tallest, lowest, 3, S >> 3);
    if (tallest >= S >> 2) {
        ++v;
        if (tallest <= (S >> 1) + (S >> 2)) {
            ++v;
            int tallest2 = 0;
            int lowest2 = 0;
            CPageRecognizer::ColumnRunHeights(image, L, R, y, p, tallest2, lowest2);
            bool reaches = false;
            for (int i = W >> 1; i < W && !reaches; ++i)
                reaches = ProfileAt(p, i) >= (tallest2 >> 2) + (tallest2 >> 1);
            if (!reaches) {
                ++v;
                bool taller = false;
                for (int i = (W >> 1) + (W >> 2); i < W && !taller; ++i)
                    taller = ProfileAt(p, i) > 2 * lowest2 + 1;
                v += taller ? 3 : 0;
            }
        }
    }
    return Accepted(v, kFlatThreshold, 9, sign, accepted);
}

}  // namespace corv
