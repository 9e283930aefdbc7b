// The note-head tests of one head window beside a stem: the head's width measured from the stem side in two
// ways (the run of tall columns a filled head makes, the drop a hollow head's interior makes), then a fuzzy test
// for an open head and one for a filled head on the head so narrowed. Each test maps a handful of features of
// the head's pixels through trapezoid memberships and averages them with weights (FuzzyScore); the accepted
// test fills the entry: head rectangle, kind and score.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/FuzzyScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

// Open head: relative width, mean column fill, left-right balance, leaking rows, enclosed interior, upper and
// lower contour; the eighth record receives the score.
constexpr std::array<TClefFeature, 8> kOpenHeadTable{{
    {1.0, 0.66, 1.5, 0.75, 1.25, 0, 0},
    {1.0, 0.2, 0.9, 0.25, 0.75, 0, 0},
    {1.0, 0.44, 1.0, 0.66, 1.0, 0, 0},
    {1.0, 0.0, 0.33, 0.0, 0.25, 0, 0},
    {1.0, 0.33, 1.0, 0.5, 0.95, 0, 0},
    {1.0, 0.1, 1.0, 0.25, 1.0, 0, 0},
    {1.0, 0.1, 1.0, 0.25, 1.0, 0, 0},
    {1.0, 0.0, 1.0, 0.0, 1.0, 0, 0},
}};

// Filled head: relative width, column profile convexity, row profile shape, central column fill, inner fill,
// disturbances (a count: 0 and 1 score fully, 2 and more not at all), stem-side defects; then the score.
constexpr std::array<TClefFeature, 8> kFilledHeadTable{{
    {1.15, 0.6, 1.55, 0.75, 1.3, 0, 0},
    {1.0, -0.2, 1.0, -0.15, 1.0, 0, 0},
    {1.0, -0.15, 1.0, 0.0, 1.0, 0, 0},
    {0.5, 0.6, 1.0, 0.8, 1.0, 0, 0},
    {1.75, 0.91, 1.0, 0.96, 1.0, 0, 0},
    {1.0, 0.0, 1.5, 0.0, 2.5, 0, 0},
    {1.15, 0.0, 0.525, 0.0, 0.425, 0, 0},
    {1.0, 0.0, 1.0, 0.0, 1.0, 0, 0},
}};

constexpr double kOpenGate = 0.75;
constexpr double kOpenAccept = 0.9;
constexpr double kFilledAccept = 0.85;

int RoundedMean(std::span<const int> values, int n) {
    if (n <= 0)
        return 0;
    long sum = 0;
    for (int i = 0; i < n; ++i)
        sum += values[static_cast<std::size_t>(i)];
    return static_cast<int>((sum + n / 2) / n);
}

// The profile value `d` columns out from the stem side of a profile of n columns.
int FromStem(std::span<const int> profile, int n, bool onLeft, int d) {
    return profile[static_cast<std::size_t>(onLeft ? n - 1 - d : d)];
}

// Black pixels of rows top .. bottom - 1 between columns left and right - 1.
int BlackIn(const CRleImage& image, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.Height()); ++y)
        if (TRleLine line = image.RowLine(y))
            count += CRleImage::CountBlack(std::max(left, 0), std::min(right, image.Width()), line);
    return count;
}

// One column of an interior trace: the white gap found there, each edge -1 when unknown.
struct TGap {
    int x = 0;
    int top = -1;
    int bottom = -1;
};

// Traces the white interior of an open head column by column from `from` towards `to` (step +1 or -1), the
// first probe at row `startRow`. `downward` 1 for the lower trace (a black probe lower than the centre row + 2
// moves up and retries), 0 for the upper one (mirrored). Each recorded column keeps the gap's edges, the far edge
// clamped to the head. Returns the number of probe-row adjustments.
int TraceInterior(const CRleImage& image, const TRect32& head, int from, int to, int step, int startRow, bool downward,
                  std::vector<TGap>& gaps) {
    const int centre = (head.top + head.bottom) / 2;
    int row = startRow;
    int adjustments = 0;
    for (int x = from; step > 0 ? x < to : x > to; x += step) {
        const int previous = row;
        bool retried = false;
        bool done = false;
        while (true) {
            int s = 0;
            int e = 0;
            if (image.GetColumnRun(row, x, s, e) == kRunWhite) {
                TGap gap{x, s, e - 1};
                if (downward)
                    gap.bottom = std::min(gap.bottom, head.bottom - 1);
                else
                    gap.top = std::max(gap.top, head.top);
                gaps.push_back(gap);
                const bool inside = s > head.top && e < head.bottom;
                if (retried && !inside)
                    ++adjustments;
                else
                    row = (std::max(s, head.top) + std::min(e - 1, head.bottom - 1)) / 2;
                break;
            }
            const bool farFromCentre = downward ? row > centre + 2 : row < centre - 2;
            if (farFromCentre && !retried) {
                row += downward ? -1 : 1;
                retried = true;
                continue;
            }
            if (!gaps.empty())
                done = true;
            else
                row = previous;
            break;
        }
        if (done)
            break;
    }
    return adjustments;
}

}  // namespace

int TStemNote::MeasureFilledWidth(std::span<const int> profile, int n, int filledMean, int windowHeight) const {
    if (n <= 0 || static_cast<int>(profile.size()) < n)
        return 0;
    const bool left = onLeft != 0;
    const int mean = RoundedMean(profile, n);
    const int b = std::min(mean, (windowHeight + 1) / 2 + 1);
    int d = std::min((windowHeight + 2) / 4, n - 1);
    while (d < n && FromStem(profile, n, left, d) >= b)
        ++d;
    const int width = std::min(d, n - 1) + 1;
    if (width < 4 * filledMean / 3)
        return width;
    // A second head or a neighbouring sign joined to the head: the valley between them ends it.
    const int first = std::max((3 * filledMean + 2) / 4, 3);
    const int last = std::min((5 * filledMean + 2) / 4, n - 4);
    for (int v = first; v <= last; ++v) {
        const int value = FromStem(profile, n, left, v);
        int balance = 0;
        for (int k = 1; k <= 3; ++k)
            for (const int at : {v - k, v + k}) {
                const int neighbour = FromStem(profile, n, left, at);
                balance += neighbour > value ? 1 : neighbour < value ? -1 : 0;
            }
        if (balance > 3)
            return v + 1;
    }
    return width;
}

int TStemNote::MeasureOpenWidth(std::span<const int> profile, int n, int openMean) const {
    if (n <= 1 || static_cast<int>(profile.size()) < n)
        return 0;
    const bool left = onLeft != 0;
    const int mean = RoundedMean(profile, n);
    const int farDrop = (3 * openMean + 3) / 5;
    bool armed = false;
    int firstDrop = -1;
    int end = n - 2;
    for (int d = 0; d < n - 1; ++d) {
        const int value = FromStem(profile, n, left, d);
        if (value >= mean - 1) {
            armed = true;
            continue;
        }
        if (!armed)
            continue;
        armed = false;
        if (firstDrop < 0) {
            firstDrop = d;
        } else if (d >= farDrop) {
            end = d;
            break;
        }
    }
    int width = firstDrop;
    if (firstDrop < 0 || std::abs(end - openMean) < std::abs(firstDrop - openMean) - 1)
        width = end;
    if (width < (3 * openMean - 1) / 2)
        return width;
    // Too wide for one head: the first column whose ink rises again past three quarters of a head starts the next
    // sign.
    for (int d = std::max((3 * openMean + 2) / 4, 1); d < n; ++d)
        if (FromStem(profile, n, left, d) > FromStem(profile, n, left, d - 1))
            return d;
    return width;
}

int TStemNote::TestHead(int onLeftSide, int staffPosition, TRect32& window, const CRleImage& image,
                        const CStaveParams& params) {
    used = 0;
    const int W = window.right - window.left;
    const int Hw = window.bottom - window.top;
    if (W <= 1 || Hw <= 1)
        return 0;
    TRect32 area = window;
    if (onLeftSide)
        area.left = std::max(0, area.left - 3 * W / 4);
    else
        area.right = std::min(image.Width(), area.right + 3 * W / 4);
    area.top = std::max(area.top, 0);
    area.bottom = std::min(area.bottom, image.Height());
    area.left = std::max(area.left, 0);
    area.right = std::min(area.right, image.Width());
    if (area.right - area.left <= 1 || area.bottom <= area.top)
        return 0;
    TRleRect rle;
    SetRect16(rle, area.left, area.top, area.right, area.bottom);
    std::vector<int> profile;
    int min = 0;
    int max = 0;
    int mean = 0;
    image.ColumnProfile(rle, min, max, mean, profile);
    const int n = static_cast<int>(profile.size());
    if (n <= 1)
        return 0;
    for (int i = 1; i < n; ++i)
        profile[static_cast<std::size_t>(i)] =
            (profile[static_cast<std::size_t>(i - 1)] + profile[static_cast<std::size_t>(i)]) / 2;
    onLeft = onLeftSide;
    position = staffPosition;

    auto plausible = [&](int width) { return W / 2 < width && width <= (3 * W - 1) / 2 + 1; };
    int wA = MeasureFilledWidth(profile, n, params.filledHeadWidth, Hw);
    const int wB = MeasureOpenWidth(profile, n, params.openHeadWidth);
    if (!plausible(wA))
        wA = wB;
    // The head: `width` columns of the window on the stem side; the profile from its first column.
    auto narrow = [&](int width) {
        if (onLeftSide)
            window.left = window.right - width;
        else
            window.right = window.left + width;
        head = window;
        const int first = std::clamp(head.left - area.left, 0, n);
        return std::span<const int>(profile).subspan(static_cast<std::size_t>(first));
    };
    if (plausible(wB) && TestOpenHead(narrow(wB), image, params))
        return used;
    if (plausible(wA) && TestFilledHead(narrow(wA), image, params))
        return used;
    if (wB - wA > Hw / 6 && wA > 0)
        return TestOpenHead(narrow(wA), image, params);
    return 0;
}

int TStemNote::TestOpenHead(std::span<const int> profile, const CRleImage& image, const CStaveParams& params) {
    const int w = head.right - head.left;
    const int h = head.bottom - head.top;
    const int openMean = params.openHeadWidth;
    if (w <= 1 || h <= 1 || openMean <= 1 || static_cast<int>(profile.size()) < w)
        return 0;
    const bool onLine = position % 2 == 0;
    std::array<TClefFeature, 8> f = kOpenHeadTable;
    f[0].value = static_cast<double>(w) / openMean;

    // Fill and balance over the columns without the outer eighths; a stave line through the head is taken out.
    const int c0 = w / 8;
    const int c1 = w - w / 8 - 1;
    long leftSum = 0;
    long rightSum = 0;
    int leftColumns = 0;
    int rightColumns = 0;
    for (int c = c0; c <= c1; ++c) {
        const bool leftHalf = c < w / 2;
        (leftHalf ? leftSum : rightSum) += profile[static_cast<std::size_t>(c)];
        ++(leftHalf ? leftColumns : rightColumns);
    }
    const int columns = std::max(1, c1 - c0 + 1);
    long total = leftSum + rightSum;
    if (onLine) {
        const int T = params.entry ? params.entry->typicalBlack : 0;
        total = std::max(0L, total - static_cast<long>((T + 3) / 10) * (w - 2 * (w / 8)));
    }
    f[1].value = static_cast<double>((total + columns / 2) / columns) / h;
    const double leftMean = leftColumns > 0 ? static_cast<double>(leftSum) / leftColumns : 0;
    const double rightMean = rightColumns > 0 ? static_cast<double>(rightSum) / rightColumns : 0;
    f[2].value = leftMean > 0 && rightMean > 0 ? std::min(leftMean, rightMean) / std::max(leftMean, rightMean) : 0;

    // Rows where the interior leaks out of the outline.
    const int inset = (w + 3) / 5;
    const bool left = onLeft != 0;
    const int probe = left ? head.right - 1 - inset : head.left + inset;
    const int centreColumn = head.left + w / 2;
    const int centreRow = (head.top + head.bottom) / 2;
    int leaks = 0;
    for (int y = head.top; y < head.bottom; ++y) {
        int s = 0;
        int e = 0;
        if (image.GetRowRun(probe, y, s, e) == kRunWhite) {
            if (left ? s < head.left - 2 : e > head.right + 2)
                ++leaks;
            if (left ? e > head.right + 2 && s <= centreColumn : s < head.left - 2 && e > centreColumn)
                ++leaks;
            int rs = 0;
            int re = 0;
            if (left) {
                if (s > 0 && image.GetRowRun(s - 1, y, rs, re) == kRunBlack && rs > head.left + inset)
                    ++leaks;
            } else if (image.GetRowRun(e, y, rs, re) == kRunBlack && re < head.right - inset) {
                ++leaks;
            }
        } else if (!left && y > centreRow && s > head.left + 2) {
            ++leaks;
        }
    }
    f[3].value = static_cast<double>(leaks) / h;
    if (FuzzyScore(std::span<TClefFeature>(f.data(), 5)) < kOpenGate)
        return 0;

    // The interior, traced from below (and on a line position from above too, the line splitting it).
    std::vector<TGap> gaps;
    const int lowerAdjust = TraceInterior(image, head, head.left + 3, head.right, 1, head.bottom - h / 4, true, gaps);
    if (gaps.empty() || gaps.front().x >= head.left + w / 2)
        return 0;
    int upperAdjust = 0;
    if (onLine) {
        for (TGap& gap : gaps)
            gap.top = centreRow;
        std::vector<TGap> upper;
        upperAdjust = TraceInterior(image, head, head.right - 4, head.left - 1, -1, head.top + h / 4 - 1, false, upper);
        const int reached = upper.empty() ? head.right : upper.back().x;
        for (TGap& gap : gaps) {
            const auto it = std::find_if(upper.begin(), upper.end(), [&](const TGap& u) { return u.x == gap.x; });
            if (it != upper.end())
                gap.top = it->top;
            else if (gap.x < reached)
                gap.top = -1;  // between the two traces
        }
    }
    const int traced = static_cast<int>(gaps.size());

    // The interior is enclosed where its gap stays inside the head, give or take 2 pixels, each edge half.
    double enclosed = 0;
    for (const TGap& gap : gaps) {
        if (gap.top >= 0 && gap.top >= head.top - 2)
            enclosed += 0.5;
        if (gap.bottom >= 0 && gap.bottom <= head.bottom - 1 + 2)
            enclosed += 0.5;
    }
    f[4].value = onLine ? std::min(0.95, (enclosed + (w + 4) / 8) / w) : enclosed / w;

    // The contours of the interior: an oval's edges bend towards its ends.
    const int m = std::clamp(w / 20, 1, 2);
    const int K = (3 * h + 4) / 8;
    int rising = (upperAdjust + 1) / 2;
    int wrong = 0;
    int escapes = 0;
    for (int j = traced - 2; j >= 0; --j) {
        const int M = gaps[static_cast<std::size_t>(j)].top;
        if (M < 0)
            continue;
        if (M < head.top - K) {
            ++escapes;
            continue;
        }
        const int N = gaps[static_cast<std::size_t>(j + 1)].top;
        if (N < 0)
            continue;
        const bool early = j < traced - m - 1;
        if (N < M)
            ++(early ? rising : wrong);
        else if (N > M)
            ++(early ? wrong : rising);
    }
    if (onLine && wrong < 3)
        rising = std::min(traced, rising + 3 - wrong);
    f[5].value = (rising - wrong - 1.5 * escapes) / h;
    rising = (lowerAdjust + 1) / 2;
    wrong = 0;
    escapes = 0;
    for (int l = 1; l < traced; ++l) {
        const int O = gaps[static_cast<std::size_t>(l)].bottom;
        const int P = gaps[static_cast<std::size_t>(l - 1)].bottom;
        if (O > head.bottom - 1 + K) {
            ++escapes;
            continue;
        }
        if (O < 0 || P < 0)
            continue;
        const bool late = l > m;
        if (O < P)
            ++(late ? rising : wrong);
        else if (O > P)
            ++(late ? wrong : rising);
    }
    f[6].value = (rising - wrong - 1.5 * escapes) / h;

    score = FuzzyScore(f);
    if (score <= kOpenAccept)
        return 0;
    filled = 0;
    used = 1;
    return 1;
}

int TStemNote::TestFilledHead(std::span<const int> profile, const CRleImage& image, const CStaveParams& params) {
    const int w = head.right - head.left;
    const int h = head.bottom - head.top;
    const int filledMean = params.filledHeadWidth;
    if (w <= 1 || h <= 1 || filledMean <= 1 || static_cast<int>(profile.size()) < w)
        return 0;
    auto p = [&](int c) { return profile[static_cast<std::size_t>(c)]; };
    long sum = 0;
    for (int c = 1; c <= w - 3; ++c)
        sum += p(c);
    if (0.975 * (w - 3) * h < static_cast<double>(sum)) {
        score = 1;
        filled = 1;
        used = 1;
        return 1;
    }
    if (sum < static_cast<long>(w - 3) * h / 2)
        return 0;
    std::array<TClefFeature, 8> f = kFilledHeadTable;
    const int staveHeight = params.staveHeight;
    const int r = w < staveHeight / 4 ? staveHeight / 4 + filledMean - w - 1 : filledMean;
    f[0].value = r != 0 ? static_cast<double>(w) / r : 0;
    if (4 * w < 3 * h || 6 * w < staveHeight)
        return 0;

    // Convexity: the columns grow towards the middle from both ends.
    const int middle = w / 2;
    int steps = 0;
    for (int c = 0; c < middle; ++c)
        steps += p(c + 1) > p(c) ? 1 : p(c + 1) < p(c) ? -1 : 0;
    for (int c = w - 1; c > middle; --c)
        steps += p(c - 1) > p(c) ? 1 : p(c - 1) < p(c) ? -1 : 0;
    f[1].value = static_cast<double>(steps) / w;

    // The rows of a slanted oval peak below the middle on the left of a stem, above it on the right.
    const int e = (h + 5) / 8;
    const int bandTop = head.top + e;
    const int bandBottom = head.bottom - e;
    int good = 0;
    int bad = 0;
    if (bandBottom - bandTop > 1 && head.left >= 0 && head.right <= image.Width() && bandTop >= 0 &&
        bandBottom <= image.Height()) {
        TRleRect band;
        SetRect16(band, head.left, bandTop, head.right, bandBottom);
        std::vector<int> rows;
        int min = 0;
        int max = 0;
        int mean = 0;
        image.RowProfile(band, min, max, mean, rows);
        const int L = static_cast<int>(rows.size());
        const int peak = onLeft ? L - 1 - 3 * L / 8 : 3 * L / 8;
        for (int k = 1; k < L; ++k) {
            const int delta = rows[static_cast<std::size_t>(k)] - rows[static_cast<std::size_t>(k - 1)];
            if (k <= peak && delta > 0)
                ++good;
            else if (k > peak && delta < 0)
                ++good;
            if (delta < 0 && k < peak && k < L / 2)
                ++bad;
            else if (delta > 0 && k > peak && k > L / 2)
                ++bad;
        }
    }
    if (bad < 3)
        good += 3 - bad;
    f[2].value = static_cast<double>(good - 2 * bad) / h;

    const int i0 = w / 4;
    const int i1 = w - w / 4;
    long central = 0;
    for (int c = i0; c < i1; ++c)
        central += p(c);
    f[3].value = i1 > i0 ? static_cast<double>(central) / (static_cast<long>(h) * (i1 - i0)) : 0;
    const int r0 = head.top + h / 8;
    const int r1 = head.bottom - h / 8;
    const long innerArea = static_cast<long>(std::max(0, i1 - i0)) * std::max(0, r1 - r0);
    f[4].value =
        innerArea > 0 ? static_cast<double>(BlackIn(image, head.left + i0, r0, head.left + i1, r1)) / innerArea : 0;

    // Disturbances: a tall stroke rising out of the head's surroundings (a stem or barline through it), and rows
    // broken into pieces.
    TRect32 wide{std::max(0, head.left - w / 8), std::max(0, head.top - h / 2),
                 std::min(image.Width(), head.right + w / 8), std::min(image.Height(), head.bottom + h / 2)};
    int disturbances = 0;
    std::vector<int> columns;
    if (wide.right > wide.left && wide.bottom > wide.top) {
        TRleRect rect;
        SetRect16(rect, wide.left, wide.top, wide.right, wide.bottom);
        int min = 0;
        int max = 0;
        int mean = 0;
        image.ColumnProfile(rect, min, max, mean, columns);
        const int tall = 7 * (wide.bottom - wide.top) / 8;
        const int count = static_cast<int>(columns.size());
        auto at = [&](int c) { return columns[static_cast<std::size_t>(c)]; };
        for (int c = std::max((w + 2) / 4 + 1, 2); c + 1 < count; ++c) {
            if (at(c) < tall || at(c - 1) >= tall)
                continue;
            if ((at(c - 2) + at(c - 1)) / 2.0 + h / 2 < (at(c) + at(c + 1)) / 2.0)
                disturbances += 2;
        }
    }
    for (int y = head.top; y < head.bottom; ++y) {
        int gaps = 0;
        for (int x = head.left; x < head.right;) {
            int s = 0;
            int e2 = 0;
            const int kind = image.GetRowRun(x, y, s, e2);
            if (kind == kRunWhite)
                ++gaps;
            x = std::max(e2, x + 1);
        }
        if (gaps >= 3)
            ++disturbances;
    }
    f[5].value = disturbances;

    // Stem-side defects: the stem-side quarter of a head is solid and joins the stem.
    const int quarter = w / 4;
    const int probe = onLeft ? head.right - 1 - quarter : head.left + quarter;
    int defects = 0;
    for (int y = head.top; y < head.bottom; ++y) {
        int s = 0;
        int e2 = 0;
        if (image.GetRowRun(probe, y, s, e2) == kRunWhite || (onLeft ? e2 < head.right - 1 : s > head.left + 2))
            ++defects;
    }
    const int middleRow = (wide.top + wide.bottom) / 2;
    const int margin = (h + 4) / 8;
    const int q0 = onLeft ? head.right - quarter : head.left;
    for (int x = q0; x < q0 + quarter; ++x) {
        int s = 0;
        int e2 = 0;
        image.GetColumnRun(middleRow, x, s, e2);
        if (s > head.top + margin && e2 < head.bottom - margin)
            defects += 2;
    }
    f[6].value = static_cast<double>(defects) / h;

    score = FuzzyScore(f);
    if (score <= kFilledAccept)
        return 0;
    filled = 1;
    used = 1;
    return 1;
}

}  // namespace corv
