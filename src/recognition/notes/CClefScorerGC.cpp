// The G and C clef scorers.

#include "recognition/driver/CRleImage.h"
#include "recognition/notes/CClefScorer.h"
#include "recognition/notes/ClefFeatures.h"

#include <algorithm>

namespace corv {

namespace {

// How far a stepped bar may stand aside of where it stands near the glyph's middle: two shear steps that meet.
constexpr int kBarStepReach = 2;

TRleRect Rect(int left, int top, int right, int bottom) {
    return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(right),
            static_cast<std::int16_t>(bottom)};
}

bool RowHasInk(const CRleImage& image, int y, int left, int right) {
    std::vector<TRun> runs;
    BlackRunsOfRow(image, y, left, right, runs);
    return !runs.empty();
}

// The glyph's first and last row (exclusive) around the window's middle row, in rows of the extended window
// whose counts are given: an empty row ends the glyph (two in a row when `emptyRows` is 2); outside the window
// a run of `markedRun` marked rows after the last glyph row ends it too. Marked rows (stave lines) are never the
// glyph's first or last row.
void GlyphRows(std::span<const int> counts, std::span<const std::uint8_t> marked, int middle, int windowTop,
               int windowBottom, int emptyRows, int markedRun, int& first, int& last) {
    const int n = static_cast<int>(counts.size());
    first = middle;
    last = middle + 1;
    for (int step : {-1, 1}) {
        int empty = 0;
        int run = 0;
        for (int r = middle; r >= 0 && r < n; r += step) {
            if (counts[r] == 0) {
                if (++empty >= emptyRows)
                    break;
                continue;
            }
            empty = 0;
            if (marked[r]) {
                if ((r < windowTop || r >= windowBottom) && ++run >= markedRun)
                    break;
                continue;
            }
            run = 0;
            if (step < 0)
                first = r;
            else
                last = r + 1;
        }
    }
}

}  // namespace

double CClefScorer::ScoreGClef(TRleRect& window, bool staveStart) {
    const int h = window.bottom - window.top;
    const int w = window.right - window.left;
    if (h <= 0 || w <= 0)
        return 0;
    const TRleRect extended = Rect(window.left, window.top - h / 4, window.right, window.bottom + h / 4);
    const int split = window.left + w / 2;
    ClippedRowProfile(m_image, Rect(window.left, extended.top, split, extended.bottom), m_rows);
    ClippedRowProfile(m_image, Rect(split, extended.top, window.right, extended.bottom), m_rows2);
    const int rows = extended.bottom - extended.top;
    std::vector<int> counts(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        counts[r] = m_rows[r] + m_rows2[r];
    MarkLineRows(counts, (5 * w + 3) / 6);
    int first = 0;
    int last = 0;
    GlyphRows(counts, m_lineRows, (window.top + window.bottom) / 2 - extended.top, window.top - extended.top,
              window.bottom - extended.top, 2, (h + 3) / 6, first, last);
    int top = extended.top + first;
    int bottom = extended.top + last;
    if (bottom - top < h / 4 || w < h / 4 || w > 2 * h)
        return 0;

    // Left and right: full-height columns at the window's sides (a barline, a stem beside the clef) are left out.
    const int gh0 = bottom - top;
    const int middleRow = top + gh0 / 2;
    ClippedColumnProfile(m_image, Rect(window.left, top, window.right, middleRow), m_columns);
    ClippedColumnProfile(m_image, Rect(window.left, middleRow, window.right, bottom), m_columns2);
    const int q = 7 * gh0 / 8 + 1;
    const int side = std::min((w + 3) / 6 + 1, w);
    int left = window.left;
    int right = window.right;
    for (int c = 0; c < side; ++c) {
        const int up = m_columns[c];
        const int down = m_columns2[c];
        if (up + down >= q || up > (q + 1) / 2 || down > (q + 1) / 2)
            left = window.left + c + 2;
    }
    for (int c = w - 1; c >= w - side; --c) {
        const int up = m_columns[c];
        const int down = m_columns2[c];
        if (up + down >= q || up >= (15 * (q + 1) / 2 + 8) / 16 || down > (q + 1) / 2)
            right = window.left + c - 1;
    }
    if (right - left <= 0)
        return 0;
    for (int k = 0; k < gh0 / 2 && !RowHasInk(m_image, top, left, right); ++k)
        ++top;
    for (int k = 0; k < gh0 / 2 && !RowHasInk(m_image, bottom - 1, left, right); ++k)
        --bottom;
    const int gh = bottom - top;
    const int gw = right - left;
    if (gh <= 0)
        return 0;

    std::array<TClefFeature, kGClefFeatureCount> f = kGClefFeatures;
    f[0] = staveStart ? kGClefTopAtStaveStart : kGClefTopInMeasure;
    f[0].value = static_cast<double>(top - window.top) / h;
    f[1].value = static_cast<double>(gh) / h;
    f[2].value = static_cast<double>(gh) / gw;
    // Mean left-half and right-half counts of the four bands of the window, over the glyph's rows that hold no
    // stave line.
    const int band = std::max(h / 4, 1);
    std::array<int, 4> leftMean{};
    std::array<int, 4> rightMean{};
    for (int k = 0; k < 4; ++k) {
        int n = 0;
        int sumLeft = 0;
        int sumRight = 0;
        for (int y = window.top + k * band; y < window.top + (k + 1) * band; ++y) {
            const int r = y - extended.top;
            if (y < top || y >= bottom || r < 0 || r >= rows || m_lineRows[r])
                continue;
            ++n;
            sumLeft += m_rows[r];
            sumRight += m_rows2[r];
        }
        leftMean[k] = n ? (sumLeft + n / 2) / n : 0;
        rightMean[k] = n ? (sumRight + n / 2) / n : 0;
    }
    const int leftSum = leftMean[0] + leftMean[1] + leftMean[2] + leftMean[3];
    const int rightSum = rightMean[0] + rightMean[1] + rightMean[2] + rightMean[3];
    f[3].value = static_cast<double>((leftSum + 2) / 4 - (rightSum + 2) / 4) / gw;
    f[4].value = static_cast<double>(leftMean[0] + rightMean[0]) / gw;
    f[5].value = static_cast<double>(leftMean[2] + rightMean[2]) / gw;
    const TRleRect glyph = Rect(left, top, right, bottom);
    f[6].value = GClefUpperLoop(m_image, window, glyph, m_lineRows, extended.top);
    f[7].value = GClefSpine(m_image, window, glyph, m_lineRows, extended.top);
    f[8].value = GClefLowerLoop(m_image, glyph, m_lineRows, extended.top);
    window = glyph;
    const double score = Finish(f);
    if (m_gWatch)
        m_gWatch(glyph, staveStart, m_last);
    return score;
}

std::vector<int> CClefScorer::BarShifts(const TRleRect& window, int top, int bottom, int middle, int profileTop) const {
    // The thick bar's run in each glyph row, followed from a row near the middle that holds no stave line: a run
    // touching the one of the row before, starting at most two pixels aside and as wide within a pixel, is the bar
    // stepped sideways; rows without one (a stave line, the arcs' joins) keep the shift of the row before. The
    // shift of a row is where the bar starts there, less where it starts furthest right.
    std::vector<int> shifts(static_cast<std::size_t>(std::max(0, bottom - top)), 0);
    const int w = window.right - window.left;
    const int sixth = std::max(w / 6, 1);
    const auto lineRow = [&](int y) {
        const int r = y - profileTop;
        return r >= 0 && r < static_cast<int>(m_lineRows.size()) && m_lineRows[static_cast<std::size_t>(r)] != 0;
    };
    const auto barRun = [&](int y, int& s, int& e) {
        for (int x = window.left - kBarStepReach; x < window.left + sixth; x = std::max(e, x + 1))
            if (m_image.GetRowRun(x, y, s, e) == kRunBlack)
                return s >= window.left - kBarStepReach && e - s < w / 2;
        return false;
    };
    int reference = -1;
    int s0 = 0;
    int e0 = 0;
    for (int d = 0; d < bottom - top && reference < 0; ++d)
        for (const int y : {middle - d, middle + d})
            if (reference < 0 && y >= top && y < bottom && !lineRow(y) && barRun(y, s0, e0))
                reference = y;
    if (reference < 0)
        return shifts;
    for (const int dir : {-1, 1}) {
        int rs = s0;
        int re = e0;
        int shift = 0;
        for (int y = reference; y >= top && y < bottom; y += dir) {
            int ts = 0;
            int te = 0;
            bool touches = false;
            for (int c = rs - 1; c <= re && !touches; c = std::max(c + 1, te))
                touches = m_image.GetRowRun(c, y, ts, te) == kRunBlack;
            if (touches && !lineRow(y) && std::abs(ts - rs) <= kBarStepReach && std::abs((te - ts) - (re - rs)) <= 1 &&
                std::abs(ts - s0) <= kBarStepReach) {
                rs = ts;
                re = te;
                shift = ts - s0;
            }
            shifts[static_cast<std::size_t>(y - top)] = shift;
        }
    }
    // The window's columns count from where the bar stands furthest right: the window was cut at the first column
    // the bar fills in every row.
    const int rightmost = *std::max_element(shifts.begin(), shifts.end());
    for (int& shift : shifts)
        shift -= rightmost;
    return shifts;
}

double CClefScorer::ScoreCClef(TRleRect& window) {
    const int h = window.bottom - window.top;
    const int w = window.right - window.left;
    if (h <= 0 || w <= 0)
        return 0;
    const TRleRect extended = Rect(window.left, window.top - h / 3, window.right, window.bottom + h / 3);
    ClippedRowProfile(m_image, extended, m_rows);
    MarkLineRows(m_rows, (7 * w + 4) / 8 + 1);
    int first = 0;
    int last = 0;
    GlyphRows(m_rows, m_lineRows, (window.top + window.bottom) / 2 - extended.top, window.top - extended.top,
              window.bottom - extended.top, 1, (h + 4) / 8 + 1, first, last);
    const int top = extended.top + first;
    const int bottom = extended.top + last;
    const int gh = bottom - top;
    std::array<TClefFeature, kCClefFeatureCount> f = kCClefFeatures;
    f[0].value = static_cast<double>(top - window.top) / h;
    f[1].value = static_cast<double>(gh) / h;
    f[2].value = static_cast<double>(gh) / w;
    if (f[1].value < 0.575 || (f[2].value >= 2.75 && w <= h / 2))
        return 0;

    // The bars: column runs through the glyph's middle row, clipped to the glyph's rows. A white gap of a pixel
    // or two is bridged: a speck of noise in a bar does not cut it. On a page turned straight by whole-pixel
    // shears the bars stand in steps, a pixel sideways here and there; a column is read where the bar stands in
    // each row, so the thick bar keeps every column across a step (its edge columns ended at the step and the bar
    // was read a column thinner than it is).
    constexpr int kBridgedGap = 2;
    const int middle = top + gh / 2;
    const std::vector<int> shifts = BarShifts(window, top, bottom, middle, extended.top);
    const auto column = [&](int x, int y) { return x + shifts[static_cast<std::size_t>(y - top)]; };
    const auto barLength = [&](int x) {
        int start = 0;
        int end = 0;
        if (m_image.GetColumnRun(middle, column(x, middle), start, end) != kRunBlack)
            return 0;
        int gapStart = 0;
        int gapEnd = 0;
        int runStart = 0;
        int runEnd = 0;
        while (end < bottom) {
            const int c = column(x, end);
            if (m_image.GetColumnRun(end, c, runStart, runEnd) == kRunBlack) {
                end = runEnd;  // the bar goes on a column over
                continue;
            }
            if (m_image.GetColumnRun(end, c, gapStart, gapEnd) != kRunWhite || gapEnd - end > kBridgedGap ||
                m_image.GetColumnRun(gapEnd, c, runStart, runEnd) != kRunBlack || runEnd <= end)
                break;
            end = runEnd;
        }
        while (start > top) {
            const int c = column(x, start - 1);
            if (m_image.GetColumnRun(start - 1, c, runStart, runEnd) == kRunBlack) {
                start = runStart;
                continue;
            }
            if (m_image.GetColumnRun(start - 1, c, gapStart, gapEnd) != kRunWhite || start - gapStart > kBridgedGap ||
                gapStart <= 0 || m_image.GetColumnRun(gapStart - 1, c, runStart, runEnd) != kRunBlack ||
                runStart >= start)
                break;
            start = runStart;
        }
        return std::min(end, bottom) - std::max(start, top);
    };
    const int sixth = std::max(w / 6, 1);
    int longest = 0;
    for (int x = window.left; x < window.left + sixth; ++x)
        longest = std::max(longest, barLength(x));
    f[3].value = static_cast<double>(longest) / gh;
    const int reference = std::min(h, gh);
    if (reference <= 3) {
        f[4].value = -1;
    } else {
        int widest = 0;
        for (int x = window.left; x < window.left + sixth; ++x) {
            int run = 0;
            while (x + run < window.left + w / 3 && 4 * barLength(x + run) > 3 * gh)
                ++run;
            widest = std::max(widest, run);
        }
        f[4].value = (widest - 1) / (reference / 4.0);
    }
    const TRleRect glyph = Rect(window.left, top, window.right, bottom);
    const auto upper = CClefArc(m_image, window, glyph, true, m_lineRows, extended.top, shifts);
    const auto lower = CClefArc(m_image, window, glyph, false, m_lineRows, extended.top, shifts);
    f[5].value = upper.first;
    f[6].value = upper.second;
    f[7].value = lower.first;
    f[8].value = lower.second;
    const int bandLeft = window.left + w / 3;
    const int bandRight = window.right - w / 3;
    if (bandRight > bandLeft) {
        ClippedRowProfile(m_image, Rect(bandLeft, top, bandRight, bottom), m_rows2);
        double sum = 0;
        for (int v : m_rows2)
            sum += v;
        f[9].value = m_rows2.empty() ? 0 : sum / static_cast<double>(m_rows2.size()) / (bandRight - bandLeft);
    } else {
        f[9].value = kCClefFeatures[9].low - 1;
    }
    window = glyph;
    return Finish(f);
}

}  // namespace corv
