// The quarter rest model of the rest recogniser: the box trimmed of lines crossing its top and grown to the hook at
// its foot, then thirteen fuzzy terms over its size, fill, column peak, lower and upper rows and the longest
// straight stroke.

#include "recognition/localizers/CRestRecognizer.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace corv {

namespace {

// Accepted above, rejected below; in between the box is scored again as the caller gave it.
constexpr double kQuarterAccept = 0.835;
constexpr double kQuarterReject = 0.7;

constexpr double kAlways = std::numeric_limits<double>::max();

// The rows and the stroke limit were fitted to the quarter rests of the engraved corpus, on and off the stave, by
// tests/tools/rest-quarter-fit, which prints them. In the corpus font a staff or ledger line crosses the sp above the
// lowest row of a rest on the stave, so that window's widest row is a full one (F10) and its first maximum may lie
// half way down it off the stave (F9); the widest narrow row of the upper window lies at its very bottom (F11); the
// lowest row may be half a space wide (F8); the rest is lower and its tallest column shorter than the terms first
// expected (F1, F6), and no row or column of it is full (F3, F4). Its diagonals climb one pixel a row, which the
// stroke follower takes for a straight stroke: on the stave the lines cut it, off the stave it runs through the
// whole rest (S and the stroke limit).
constexpr CRestRecognizer::TTerm kQuarterTerms[] = {
    {0.79, 1.432, 1.097},        // F1 height ratio
    {0.526, 1.006, 0.91},        // F2 width ratio
    {0.923, 1.05, 1},            // F4 row fill
    {0.69, 1.05, 1},             // F3 column fill
    {0.133, 0.843, 0.429},       // F5 last column of the column maximum / sp
    {0.699, 1.725, 0.952},       // F6 column maximum / 2 sp
    {0.022, 0.615, 0.374},       // F7 lower row distance / 2 sp
    {0.297, 1.108, 0.702},       // F8 lower row count / sp
    {-0.25, 0.75, 0.25},         // F9 bottom window first maximum row / 2 sp
    {0.845, 1.179, 1.012},       // F10 bottom window maximum / sp
    {-0.05, 0.11, 0.03},         // F11 upper row distance / 2 sp
    {0.305, 1.14, 0.725},        // F12 upper row count / sp
    {-kAlways, kAlways, 1.714},  // S straight-stroke length / sp: no interval
};
static_assert(std::size(kQuarterTerms) == CRestRecognizer::kQuarterTermCount);

// A box whose straight stroke is longer than this many staff spaces is no quarter rest (fitted with the rows).
constexpr double kQuarterStrokeLimit = 4;

}  // namespace

bool CRestRecognizer::TestQuarter(TRect32& box, int& score) {
    const TRect32 given = box;
    TRect32 fitted = box;
    if (!QuarterFit(fitted))
        return false;
    double s = 0;
    bool scored = QuarterScore(fitted, s);
    score = static_cast<int>(s * 100);
    if (scored && s <= kQuarterAccept && s >= kQuarterReject) {
        // A middle score: the box as it came gets one more chance.
        fitted = given;
        scored = QuarterScore(fitted, s);
        score = static_cast<int>(s * 100);
        if (scored && s <= kQuarterAccept)
            return false;
    }
    if (!scored || s <= kQuarterAccept)
        return false;
    // Outside the stave a quarter rest is one piece from top to bottom.
    if (fitted.top >= m_lines.y[4] || fitted.bottom <= m_lines.y[0]) {
        const auto& rows = Rows(fitted);
        const int from = static_cast<int>(0.1 * m_sp);
        for (int i = from; i < static_cast<int>(rows.size()) - from; ++i)
            if (rows[static_cast<std::size_t>(i)] == 0)
                return false;
    }
    box = fitted;
    return true;
}

bool CRestRecognizer::QuarterFit(TRect32& box) {
    const double sp = m_sp;
    // A line crossing the whole top goes.
    const auto crossed = [&](int y) {
        int start = 0;
        int end = 0;
        return RowRun(box.left, y, start, end) && start <= box.left && end - 1 > box.right;
    };
    while (box.top < box.bottom && (crossed(box.top) || crossed(box.top + 1) || crossed(box.top + 2)))
        ++box.top;
    if (IsBroken(box))
        return false;
    {
        const auto& rows = Rows(box);
        const double h = static_cast<double>(rows.size());
        double empty = 0;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (*it != 0)
                continue;
            empty += 1 / h;
            if (empty > 0.05)
                return false;
        }
    }
    {
        const int w = box.right - box.left + 1;
        const auto& rows = Rows(box);
        int bottom = box.bottom;
        while (bottom > box.top && 2 * rows[static_cast<std::size_t>(bottom - box.top)] >= w)
            --bottom;
        box.bottom = bottom;
    }
    // The hook at the foot may reach out of the box: follow the ink up from the bottom row.
    int start = 0;
    int end = 0;
    bool black = RowRun(box.left, box.bottom, start, end);
    if (!black) {
        if (end <= box.right)
            black = RowRun(end, box.bottom, start, end);
    }
    bool previousNarrow = true;
    const int h = box.bottom - box.top + 1;
    for (int r = 0, y = box.bottom; black && r < h - 1 && y > 0; ++r, --y) {
        const int width = end - start;
        const int mid = (std::max(start, box.left) + std::min(end - 1, box.right)) / 2;
        int aboveStart = 0;
        int aboveEnd = 0;
        const bool aboveBlack = RowRun(mid, y - 1, aboveStart, aboveEnd);
        if (width < 2 * sp && previousNarrow && aboveBlack && aboveEnd - aboveStart < 2 * sp) {
            box.right = std::max(box.right, aboveEnd - 1);
            box.left = std::min(box.left, aboveStart);
        }
        previousNarrow = width < 2 * sp;
        black = aboveBlack;
        start = aboveStart;
        end = aboveEnd;
    }
    return box.top < box.bottom && box.left < box.right;
}

std::span<const CRestRecognizer::TTerm> CRestRecognizer::QuarterTerms() {
    return kQuarterTerms;
}

double CRestRecognizer::QuarterStrokeLimit() {
    return kQuarterStrokeLimit;
}

bool CRestRecognizer::QuarterScore(const TRect32& box, double& score) {
    score = 0;
    std::array<double, kQuarterTermCount> features{};
    QuarterFeatures(box, features);
    if (features[kQuarterStrokeTerm] > kQuarterStrokeLimit)
        return false;
    score = Score(kQuarterTerms, features);
    return true;
}

void CRestRecognizer::QuarterFeatures(const TRect32& box, std::array<double, kQuarterTermCount>& features) {
    double f5 = 0;
    double f6 = 0;
    std::array<double, 6> lower{};
    const double fill3 = FullColumnsFeature(box);
    const double fill4 = FullRowsFeature(box);
    ColumnPeakFeatures(box, f5, f6);
    LowerRowFeatures(box, lower);
    features = {HeightRatio(box, 3),
                WidthRatio(box),
                fill4,
                fill3,
                f5,
                f6,
                lower[0],
                lower[1],
                lower[2],
                lower[3],
                lower[4],
                lower[5],
                StraightStrokeFeature(box)};
}

void CRestRecognizer::ColumnPeakFeatures(const TRect32& box, double& f5, double& f6) {
    const auto& columns = Columns(box);
    int max = 0;
    int last = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] >= max) {
            max = columns[i];
            last = static_cast<int>(i);
        }
    f5 = static_cast<double>(last) / m_sp;
    f6 = max / (2.0 * m_sp);
}

void CRestRecognizer::LowerRowFeatures(const TRect32& box, std::array<double, 6>& f) {
    f = {};
    const double sp = m_sp;
    const int middle = (box.left + box.right) / 2;
    const TRect32 window{box.left, box.top + static_cast<int>(1.5 * sp), box.right, box.bottom};
    if (window.top > window.bottom)
        return;
    const std::vector<int> rows = Rows(window);
    const auto countAt = [&](int y) { return rows[static_cast<std::size_t>(y - window.top)]; };
    int lower = -1;
    for (int y = window.bottom; y >= window.top; --y) {
        int start = 0;
        int end = 0;
        if (RowRun(middle, y, start, end) && end - start < 1.3 * sp && (lower < 0 || countAt(y) > countAt(lower)))
            lower = y;
    }
    if (lower < 0)
        return;
    f[0] = (box.bottom - lower) / (2 * sp);
    f[1] = countAt(lower) / sp;

    const TRect32 foot{box.left, std::max(box.top, lower - m_sp), box.right, lower};
    const std::vector<int> footRows = Rows(foot);
    const auto peak = std::max_element(footRows.begin(), footRows.end());
    if (peak != footRows.end()) {
        f[2] = static_cast<double>(peak - footRows.begin()) / (2 * sp);
        f[3] = *peak / sp;
    }

    const TRect32 upper{box.left, box.top + static_cast<int>(0.3 * sp), box.right, lower - m_sp};
    if (upper.top > upper.bottom)
        return;
    const std::vector<int> upperRows = Rows(upper);
    int best = -1;
    for (int y = upper.bottom; y >= upper.top; --y) {
        int start = 0;
        int end = 0;
        int x = box.left;
        bool black = RowRun(x, y, start, end);
        while (!black && end > x && end <= box.right) {
            x = end;
            black = RowRun(x, y, start, end);
        }
        const int count = upperRows[static_cast<std::size_t>(y - upper.top)];
        if (black && end - start < 1.3 * sp &&
            (best < 0 || count > upperRows[static_cast<std::size_t>(best - upper.top)]))
            best = y;
    }
    if (best >= 0) {
        f[4] = (upper.bottom - best) / (2 * sp);
        f[5] = upperRows[static_cast<std::size_t>(best - upper.top)] / sp;
    }
}

double CRestRecognizer::StraightStrokeFeature(const TRect32& box) const {
    const double sp = m_sp;
    const double t = std::max(1.0, 0.05 * sp);
    const int half = box.top + (box.bottom - box.top + 1) / 2;
    const auto inside = [&](int start, int end) { return start >= box.left && end - 1 <= box.right; };
    // The black run at x in row y, or the first one right of it inside the box.
    const auto runFrom = [&](int x, int y, int& start, int& end) {
        bool black = RowRun(x, y, start, end);
        while (!black && end > x && end <= box.right) {
            x = end;
            black = RowRun(x, y, start, end);
        }
        return black && inside(start, end);
    };
    int best = 0;
    int length = 0;
    bool narrowStart = false;
    bool have = false;
    int lastStart = 0;
    int lastEnd = 0;
    const auto close = [&](int lastRow) {
        if (have && narrowStart && lastRow >= half)
            best = std::max(best, length);
    };
    for (int y = box.top; y <= box.bottom; ++y) {
        int start = 0;
        int end = 0;
        bool found = false;
        if (have) {
            found = RowRun((lastStart + lastEnd - 1) / 2, y, start, end) && inside(start, end);
            if (!found)
                found = runFrom(box.left, y, start, end);
        } else {
            found = runFrom(box.left, y, start, end);
        }
        if (!found) {
            close(y - 1);
            have = false;
            continue;
        }
        const bool moved = have && std::abs(start - lastStart) > t && std::abs(end - lastEnd) > t;
        if (!have || moved || !narrowStart) {
            close(y - 1);
            have = true;
            narrowStart = end - start < 0.3 * sp;
            length = 1;
        } else {
            ++length;
        }
        lastStart = start;
        lastEnd = end;
    }
    close(box.bottom);
    return best / sp;
}

}  // namespace corv
