// The stem finder: band scans, stroke tracing, width and stave tests, trimming and the candidate list.

#include "recognition/notes/CStemFinder.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

struct TLines {
    int top = 0;
    int bottom = 0;
};

TLines LinesOf(const TStaveEntry& entry, int x) {
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, entry);
    return {lines.y[0], lines.y[static_cast<std::size_t>(std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1)]};
}

bool Inside(const TRleRect& inner, const TRleRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// Candidates run in descending order of left edge, ties in descending order of top.
bool Before(const TRleRect& a, const TRleRect& b) {
    return a.left > b.left || (a.left == b.left && a.top > b.top);
}

}  // namespace

void CStemFinder::Clear() {
    m_count = 0;
    m_above = m_entry = m_below = nullptr;
    m_guitar = {};
    m_clefs = {};
    m_marks = nullptr;
}

void CStemFinder::SetStave(int index) {
    if (index == m_stave)
        return;
    Clear();
    m_stave = index;
}

void CStemFinder::SetSpacing(int spacing, int typicalBlack) {
    m_spacing = spacing;
    m_gapTolerance = static_cast<int>(spacing * 0.3);
    m_edgeThreshold = static_cast<int>(spacing * 0.4);
    m_maxWidth = std::max(6, static_cast<int>((typicalBlack / 5 + 2) * 1.3));
}

int CStemFinder::FindStems(const TStaveEntry* above, const TStaveEntry& entry, const TStaveEntry* below,
                           const std::array<TRleRect, 3>& bands) {
    m_above = above;
    m_entry = &entry;
    m_below = below;
    m_extension = 4;
    SetSpacing(entry.spacing, entry.typicalBlack);
    m_bandRight = bands[1].right;
    for (const TRleRect& band : bands)
        ScanRegion(band);
    return 1;
}

int CStemFinder::ScanRegion(const TRleRect& band) {
    if (IsRectEmpty16(band))
        return 0;
    int min = 0;
    int max = 0;
    int mean = 0;
    m_profile.assign(static_cast<std::size_t>(band.right - band.left), 0);
    m_image.ColumnProfile(band, min, max, mean, m_profile);
    if (max < m_edgeThreshold)
        return 0;
    const int last = band.right - band.left - m_edgeStep;
    if (last < 0)
        return 1;
    for (int k = last; k >= 0; --k) {
        const int f = EdgeOffset(k);
        if (f == 0)
            continue;
        const int x = band.left + k + f;
        int y = band.top;
        while (y < band.bottom) {
            int top = 0;
            int end = 0;
            const int gap = TraceStroke(x, y, top, end);
            if (end == top)
                ++end;
            if (gap) {
                y = std::max(end, y + 1);
                continue;
            }
            TRleRect stroke;
            SetRect16(stroke, x, top, x, end);
            const TRleRect copy = stroke;
            if (!ExtendStroke(stroke)) {
                y = std::max<int>(stroke.bottom + 2, y + 1);
                continue;
            }
            if (MeasureWidth(stroke)) {
                TRleRect trimmed = stroke;
                if (BelongsToStave(stroke) && TrimAgainstAll(trimmed))
                    AddCandidate(trimmed);
            } else {
                // A stroke that touches a head or a beam is too wide as extended: try it on its own column.
                const int saved = m_gapTolerance;
                m_gapTolerance = 0;
                TRleRect retry = copy;
                if (ExtendStroke(retry) && MeasureWidth(retry) && BelongsToStave(retry) && TrimAgainstAll(retry))
                    AddCandidate(retry);
                m_gapTolerance = saved;
            }
            y = std::max<int>(stroke.bottom + 2, y + 1);
        }
    }
    return 1;
}

int CStemFinder::EdgeOffset(int k) const {
    const auto at = [this](int i) { return m_profile[static_cast<std::size_t>(i)]; };
    if (k <= m_edgeStep && at(k) > m_edgeThreshold)
        return 1;
    for (int i = 1; i <= m_edgeStep; ++i)
        if (k + i < static_cast<int>(m_profile.size()) && at(k) < at(k + i) - m_edgeThreshold)
            return i;
    return 0;
}

int CStemFinder::TraceStroke(int x, int y, int& top, int& end) const {
    const int height = m_image.Height();
    int start = 0;
    int stop = 0;
    if (m_image.GetColumnRun(y, x, start, stop) == kRunWhite && stop - start > m_gapTolerance) {
        top = start;
        end = stop;
        return 1;
    }
    // Upwards run by run, bridging gaps no longer than the tolerance.
    top = start;
    while (true) {
        if (top <= 0) {
            top = 2;
            break;
        }
        int s = 0;
        int e = 0;
        const int kind = m_image.GetColumnRun(top - 1, x, s, e);
        if (kind == kRunWhite && e - s > m_gapTolerance)
            break;
        top = s;
    }
    end = top;
    while (true) {
        if (end >= height) {
            end = height - 2;
            break;
        }
        int s = 0;
        int e = 0;
        const int kind = m_image.GetColumnRun(end, x, s, e);
        if (kind == kRunWhite && e - s > m_gapTolerance) {
            end = s;
            break;
        }
        if (e <= end) {
            end = height - 2;
            break;
        }
        end = e;
    }
    return 0;
}

bool CStemFinder::OnStaveLine(int x, int start, int end) const {
    for (const TStaveEntry* entry : {m_entry, m_above, m_below}) {
        if (!entry)
            continue;
        const int thickness = std::max(1, entry->typicalBlack / 5);
        if (end - start > 2 * thickness)
            continue;
        TStaveLines lines;
        lines.x = x;
        InterpolateStaveLines(lines, *entry);
        const int middle = (start + end) / 2;
        for (int k = 0; k < std::clamp(lines.lineCount, 0, kMaxSampleLines); ++k)
            if (std::abs(lines.y[static_cast<std::size_t>(k)] - middle) <= thickness)
                return true;
    }
    return false;
}

void CStemFinder::TrimLineEnds(int x, int& top, int& end) const {
    // The trace bridges short white gaps, so a stem ending just short of a stave line (the beam of a stem
    // between two lines) runs on into the line. A stave line beyond a gap at either end is not the stem. The
    // gap is white across the stem: a stem standing in steps (a page turned back by shears) may leave column x
    // for the column beside it on the rows next to the line, and black there from the line across the gap's
    // rows joins the line to the stem.
    const auto joinedBeside = [&](int gapStart, int gapEnd) {
        int s = 0;
        int e = 0;
        return m_image.GetColumnRun(gapStart, x + 1, s, e) == kRunBlack && s < gapStart && e > gapEnd;
    };
    for (int guard = 0; guard < 4 && end - top > m_spacing; ++guard) {
        int s = 0;
        int e = 0;
        if (m_image.GetColumnRun(top, x, s, e) != kRunBlack || !OnStaveLine(x, top, e))
            break;
        int gs = 0;
        int ge = 0;
        if (m_image.GetColumnRun(e, x, gs, ge) != kRunWhite || ge >= end || joinedBeside(gs, ge))
            break;
        top = ge;
    }
    for (int guard = 0; guard < 4 && end - top > m_spacing; ++guard) {
        int s = 0;
        int e = 0;
        if (m_image.GetColumnRun(end - 1, x, s, e) != kRunBlack || !OnStaveLine(x, s, end))
            break;
        int gs = 0;
        int ge = 0;
        if (s <= top || m_image.GetColumnRun(s - 1, x, gs, ge) != kRunWhite || gs <= top || joinedBeside(gs, ge))
            break;
        end = gs;
    }
}

std::vector<int> CStemFinder::StemShifts(int left, int right, int top, int end) const {
    // From the stroke's middle row outwards, the stem's run in each row: the run touching the one of the row
    // before, thin and within two pixels of where the stem stands at the middle. Rows where no such run is
    // (a gap, a head, a beam, a line) keep the shift of the last row that had one.
    std::vector<int> shifts(static_cast<std::size_t>(std::max(0, end - top)), 0);
    const int middle = (top + end) / 2;
    int s = 0;
    int e = 0;
    int x = left;
    while (x < right && m_image.GetRowRun(x, middle, s, e) != kRunBlack)
        x = std::max(e, x + 1);
    if (x >= right || e - s >= m_maxWidth)
        return shifts;
    const int start = s;
    for (const int dir : {-1, 1}) {
        int rs = start;
        int re = e;
        for (int y = middle; y >= top && y < end; y += dir) {
            int ts = 0;
            int te = 0;
            bool touches = false;
            for (int c = rs - 1; c <= re && !touches; ++c)
                touches = m_image.GetRowRun(c, y, ts, te) == kRunBlack;
            if (touches && te - ts < m_maxWidth && std::abs(ts - start) <= 2 && std::abs((te - ts) - (re - rs)) <= 1) {
                rs = ts;
                re = te;
            }
            shifts[static_cast<std::size_t>(y - top)] = rs - start;
        }
    }
    return shifts;
}

void CStemFinder::TrimMarks(int left, int right, int& top, int& end) const {
    // A mark just beyond a stem end (a bow, a fermata's arc, an accent) is bridged into the stem by the trace
    // when the white between them is short. It shows as a piece at the end, at most one and a half spacings
    // long and much wider than a stem, with rows white across all the traced columns between it and the stem.
    // A stem standing in steps moves sideways off the traced columns: a row is white only where it is white
    // across them shifted to where the stem stands in that row too, so a step of the stem beside the traced
    // columns is no gap between the stem and the head at its end.
    const int first = top;
    const std::vector<int> shifts = StemShifts(left, right, top, end);
    const auto shift = [&](int y) { return shifts[static_cast<std::size_t>(y - first)]; };
    const auto whiteFrom = [&](int x, int y) {
        int s = 0;
        int e = 0;
        return m_image.GetRowRun(x, y, s, e) == kRunWhite && e >= x + (right - left);
    };
    const auto whiteAcross = [&](int y) { return whiteFrom(left, y) && whiteFrom(left + shift(y), y); };
    const auto wide = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            for (int x = left; x < right; ++x) {
                int s = 0;
                int e = 0;
                if (m_image.GetRowRun(x, y, s, e) == kRunBlack && e - s > m_spacing / 2 && e - s >= m_maxWidth)
                    return true;
            }
        }
        return false;
    };
    // A mark may itself fall apart into pieces across the traced columns (a dynamic's f: its hook, then its body):
    // each cut looks again for a white gap between the new end and the stem, all within the reach of the end first
    // traced.
    const int reach = (3 * m_spacing) / 2;
    const int topReach = top + reach;
    for (bool cut = true; cut;) {
        cut = false;
        for (int y = top; y < std::min(end, topReach); ++y) {
            if (!whiteAcross(y))
                continue;
            int stem = y;
            while (stem < end && whiteAcross(stem))
                ++stem;
            if (end - stem > m_spacing && wide(top, y)) {
                top = stem;
                cut = true;
            }
            break;
        }
    }
    const int endReach = end - reach;
    for (bool cut = true; cut;) {
        cut = false;
        for (int y = end - 1; y >= std::max(top, endReach); --y) {
            if (!whiteAcross(y))
                continue;
            int stem = y;
            while (stem > top && whiteAcross(stem))
                --stem;
            if (stem + 1 - top > m_spacing && wide(y + 1, end)) {
                end = stem + 1;
                cut = true;
            }
            break;
        }
    }
}

bool CStemFinder::ExtendStroke(TRleRect& stroke) const {
    int top = 0;
    int end = 0;
    TraceStroke(stroke.left, stroke.top, top, end);
    TrimLineEnds(stroke.left, top, end);
    // A column that meets only a stave line (beside a stem standing in steps) probes the columns right of it
    // at the line, but a line alone is no part of the stroke.
    const int lineMiddle = (top + end) / 2;
    if (OnStaveLine(stroke.left, top, end)) {
        top = INT_MAX;
        end = INT_MIN;
    }
    for (int i = 0; i <= m_extension; ++i) {
        const int mid = top <= end ? (top + end) / 2 : lineMiddle;
        int t = 0;
        int e = 0;
        if (TraceStroke(stroke.left + i, mid, t, e) == 0 && !OnStaveLine(stroke.left + i, t, e)) {
            TrimLineEnds(stroke.left + i, t, e);
            top = std::min(top, t);
            end = std::max(end, e);
        }
    }
    if (top > end)
        return false;
    // A stem in steps goes on beside the columns traced; its rows beyond each end are followed, and where a
    // head or a beam stops the steps, the stem's columns there are traced on through it.
    for (const int dir : {1, -1}) {
        const int from = dir > 0 ? end - 1 : top;
        const TSteps steps = FollowSteps(stroke.left, stroke.left + m_extension, from, dir);
        int reach = steps.row;
        // Into the head or the beam only as far as the black of the columns the stem reached it by and those
        // touching them: a trace bridging gaps there would run on through a head below into the next one.
        for (int x = steps.columns - 1; steps.wide && x <= steps.columnsEnd; ++x) {
            int t = 0;
            int e = 0;
            if (m_image.GetColumnRun(steps.row, x, t, e) == kRunBlack && !OnStaveLine(x, t, e))
                reach = dir > 0 ? std::max(reach, e - 1) : std::min(reach, t);
        }
        if (dir > 0)
            end = std::max(end, reach + 1);
        else
            top = std::min(top, reach);
    }
    TrimMarks(stroke.left, stroke.left + m_extension + 1, top, end);
    // The stroke starts at the first column that holds it at its middle: a column left of it that met only a
    // line would make the stroke a white column wider and put it half a pixel or more off the stem.
    for (int i = 0; i <= m_extension; ++i) {
        int t = 0;
        int e = 0;
        if (TraceStroke(stroke.left + i, (top + end) / 2, t, e) == 0 && !OnStaveLine(stroke.left + i, t, e)) {
            stroke.left = static_cast<std::int16_t>(stroke.left + i);
            break;
        }
    }
    stroke.top = static_cast<std::int16_t>(top);
    stroke.bottom = static_cast<std::int16_t>(end);
    return end - top > m_spacing;
}

CStemFinder::TSteps CStemFinder::FollowSteps(int left, int right, int from, int dir) const {
    // A page turned straight by whole-pixel shears moves the rows of a stem sideways by a pixel here and there,
    // two pixels at most where the shears' steps meet, so a column traced down the stem leaves it where it
    // steps aside. The stem goes on in the runs of the following rows that touch the run of the row before:
    // thin runs are the stem, a wide one a stave or ledger line crossing it, or, when it is thicker than a line,
    // the head or the beam where the stem ends.
    TSteps steps{from, false, 0, 0};
    const int lineRows = std::max(2, m_spacing / 4);  // a stave line is thinner than a quarter of a space
    const auto thinRun = [&](int y, int& s, int& e) {
        for (int x = left; x <= right; ++x)
            if (m_image.GetRowRun(x, y, s, e) == kRunBlack)
                return e - s < m_maxWidth;
        return false;
    };
    // The stem's run at its end, or, when the trace ends on a line, just inside the line.
    int s = 0;
    int e = 0;
    int start = from;
    while (!thinRun(start, s, e)) {
        start -= dir;
        if (std::abs(start - from) > lineRows)
            return steps;
    }
    const int centre = s + e;  // twice the stem's middle at the start
    const int width = e - s;
    int wideRows = 0;  // rows of wide runs since the stem's last row
    // A stem of a chord whose heads stand on several staves runs on through the heads in its middle, as a
    // straight one does down its column, and a step of a stave line beside it widens its run on the row next to
    // the line: the rows after a head or a beam are followed on while they touch, and where the stem comes back
    // in its place and width it goes on. Where another thin stroke comes instead, or nothing, it ends at the head
    // or the beam, as before.
    TSteps stop = steps;
    bool stopped = false;
    // The run of row y touching columns first - 1 .. last: 1 the stem's (thin, in its place and width), 2 a wide
    // one, 0 none or another thin one.
    const auto rowKind = [&](int y, int first, int last) {
        if (y < 0 || y >= m_image.Height())
            return 0;
        for (int x = first - 1; x <= last; ++x) {
            int rs = 0;
            int re = 0;
            if (m_image.GetRowRun(x, y, rs, re) != kRunBlack)
                continue;
            if (re - rs >= m_maxWidth)
                return 2;
            return std::abs(rs + re - centre) <= 4 && std::abs(re - rs - width) <= 1 ? 1 : 0;
        }
        return 0;
    };
    // A row of another width right before a line's rows, with the stem past them, or right after them, with the
    // stem on the next row: a step of the line beside the stem.
    const auto lineStep = [&](int y, int first, int last) {
        if (wideRows > 0)
            return wideRows <= lineRows && rowKind(y + dir, first, last) == 1;
        int k = 1;
        while (k <= lineRows && rowKind(y + k * dir, first, last) == 2)
            ++k;
        return k > 1 && k <= lineRows + 1 && rowKind(y + k * dir, first, last) == 1;
    };
    for (int y = start + dir; y >= 0 && y < m_image.Height(); y += dir) {
        int rs = 0;
        int re = 0;
        bool touches = false;
        for (int x = s - 1; x <= e && !touches; ++x)
            touches = m_image.GetRowRun(x, y, rs, re) == kRunBlack;
        if (!touches)
            break;
        const bool thin = re - rs < m_maxWidth;
        // A stem in steps keeps its width and its place within two pixels; a stroke drifting off or changing
        // its width (the side of an open head, a slanting stroke) is no stem.
        if (thin && std::abs(rs + re - centre) <= 4 && std::abs(re - rs - width) <= 1) {
            s = rs;
            e = re;
            steps.row = dir > 0 ? std::max(steps.row, y) : std::min(steps.row, y);
            wideRows = 0;
            stopped = false;
            continue;
        }
        if (stopped) {
            if (thin)
                break;  // no stem past the head or the beam: the stem ends there
            continue;
        }
        if (thin) {
            if (lineStep(y, s, e))
                continue;
            break;
        }
        if (++wideRows > lineRows) {
            stop = steps;
            stop.row = y - dir * (wideRows - 1);  // the first row of the head or the beam
            stop.wide = true;
            stop.columns = s;
            stop.columnsEnd = e;
            stopped = true;
        }
    }
    return stopped ? stop : steps;
}

bool CStemFinder::MeasureWidth(TRleRect& stroke) {
    stroke.right = static_cast<std::int16_t>(std::max<int>(m_bandRight, stroke.left + 1));
    int min = 0;
    int max = 0;
    int mean = 0;
    m_widths.assign(static_cast<std::size_t>(stroke.right - stroke.left), 0);
    m_image.ColumnProfile(stroke, min, max, mean, m_widths);
    const int n = stroke.right - stroke.left;
    for (int j = 0; j < n - m_edgeStep; ++j) {
        bool found = false;
        for (int i = 1; i <= m_edgeStep; ++i) {
            if (m_widths[static_cast<std::size_t>(j)] >= m_widths[static_cast<std::size_t>(j + i)] + m_edgeThreshold) {
                stroke.right = static_cast<std::int16_t>(stroke.left + j + i);
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    while (stroke.left > 0) {
        int s = 0;
        int e = 0;
        if (m_image.GetColumnRun(stroke.top, stroke.left - 1, s, e) != kRunBlack || e < stroke.bottom)
            break;
        --stroke.left;
    }
    CentreOnRows(stroke);
    return stroke.right > stroke.left && stroke.right - stroke.left < m_maxWidth;
}

void CStemFinder::CentreOnRows(TRleRect& stroke) const {
    // A page turned back by whole-pixel shears leaves its stems in steps of a pixel, up to two pixels apart
    // over the stem's length. The column profile then finds the stem's edges at one step only. The stem keeps
    // the width between the edges most of its rows share, as the width check that follows expects, and stands
    // where its rows stand on the mean: the steps need not be of equal length, and the edges of the longest
    // step alone put a stem a pixel off its middle. Rows where a head or a beam widens the run say nothing
    // about the stem and are skipped.
    if (stroke.right - stroke.left < 2)
        return;
    const int x = (stroke.left + stroke.right) / 2;
    std::vector<int> lefts;
    std::vector<int> rights;
    for (int y = stroke.top; y < stroke.bottom; ++y) {
        int s = 0;
        int e = 0;
        for (const int probe : {x, x - 1, x + 1}) {
            if (m_image.GetRowRun(probe, y, s, e) == kRunBlack)
                break;
            e = s;
        }
        if (e > s && e - s < m_maxWidth) {
            lefts.push_back(s);
            rights.push_back(e);
        }
    }
    if (2 * static_cast<int>(lefts.size()) < stroke.bottom - stroke.top)
        return;
    const auto [low, high] = std::minmax_element(lefts.begin(), lefts.end());
    if (*high - *low < 2)
        return;  // an upright stem: the profile's edges hold
    const auto median = [](std::vector<int>& values) {
        std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    long twiceCentres = 0;
    for (std::size_t k = 0; k < lefts.size(); ++k)
        twiceCentres += lefts[k] + rights[k];
    int left = median(lefts);
    const int right = median(rights);
    const int width = right - left;
    if (width < 2)
        return;
    const double centre = static_cast<double>(twiceCentres) / (2.0 * static_cast<double>(lefts.size()));
    left = static_cast<int>(std::lround(centre - width / 2.0));
    stroke.left = static_cast<std::int16_t>(left);
    stroke.right = static_cast<std::int16_t>(left + width);
}

bool CStemFinder::BelongsToStave(const TRleRect& stroke) const {
    if (!m_entry)
        return false;
    const int t = stroke.top;
    const int b = stroke.bottom;
    const int x = (stroke.left + stroke.right) / 2;
    const TLines own = LinesOf(*m_entry, x);
    int d = 0;
    if (b < own.top) {
        d = own.top - b;
    } else if (b > own.bottom) {
        d = t >= own.top ? t - own.bottom : std::min(own.top - t, b - own.bottom);
    } else {
        if (t >= own.top)
            return true;
        d = own.top - b;
    }
    int up = 1000;
    if (m_above) {
        const TLines a = LinesOf(*m_above, x);
        up = t > a.top ? t - a.bottom : a.top - t;
    }
    int down = 1000;
    if (m_below) {
        const TLines w = LinesOf(*m_below, x);
        down = b >= w.bottom ? b - w.bottom : w.top - b;
    }
    return d <= std::min(up, down);
}

bool CStemFinder::TrimAgainstSymbols(TRleRect& c, std::span<const TRect32> symbols) const {
    enum class TCut { kPast, kCut, kInside };
    const auto cut = [&c](const TRect32& s) {
        if (c.top >= s.top && c.bottom <= s.bottom && c.left >= s.left && c.right <= s.right)
            return TCut::kInside;
        const bool leftIn = c.left >= s.left && c.left <= s.right;
        const bool rightIn = c.right >= s.left && c.right <= s.right;
        if (!leftIn && !rightIn)
            return TCut::kPast;
        if (c.bottom >= s.top && c.bottom <= s.bottom) {
            c.bottom = static_cast<std::int16_t>(s.top);
            return TCut::kCut;
        }
        if (c.top >= s.top && c.top <= s.bottom) {
            c.top = static_cast<std::int16_t>(s.bottom);
            return TCut::kCut;
        }
        if (c.top < s.top && c.bottom > s.bottom) {
            if (s.top - c.top > c.bottom - s.bottom)
                c.bottom = static_cast<std::int16_t>(s.top);
            else
                c.top = static_cast<std::int16_t>(s.bottom);
            return TCut::kCut;
        }
        return TCut::kPast;
    };
    TCut result = TCut::kPast;
    for (const TRect32& s : symbols) {
        result = cut(s);
        if (result != TCut::kPast)
            break;
    }
    // A stroke no symbol of the list cut may still run into a pedal mark or a dynamic: the letters' uprights
    // and the stems that end on them are cut at the mark's box like at a symbol's.
    if (result == TCut::kPast && m_marks) {
        TRect32 mark;
        TRleRectToRect(mark, c);
        if (m_marks(mark))
            result = cut(mark);
    }
    return result != TCut::kInside && c.bottom - c.top > m_spacing;
}

bool CStemFinder::TrimAgainstAll(TRleRect& c) const {
    return TrimAgainstSymbols(c, m_guitar) && TrimAgainstSymbols(c, m_clefs);
}

int CStemFinder::AddCandidate(const TRleRect& n) {
    if (m_count >= kCapacity)
        return 0;
    if (m_count == 0) {
        m_candidates[0] = n;
        m_count = 1;
        return 1;
    }
    for (int j = m_count - 1; j >= 0; --j) {
        if (MergeCandidate(j, n))
            return 1;
        const TRleRect& e = m_candidates[static_cast<std::size_t>(j)];
        if (e.left > n.left || (e.left == n.left && e.top > n.top) || j == 0) {
            const int at = (e.left > n.left || (e.left == n.left && e.top > n.top)) ? j + 1 : 0;
            std::move_backward(m_candidates.begin() + at, m_candidates.begin() + m_count,
                               m_candidates.begin() + m_count + 1);
            m_candidates[static_cast<std::size_t>(at)] = n;
            ++m_count;
            return 1;
        }
    }
    return 1;
}

bool CStemFinder::MergeCandidate(int j, const TRleRect& n) {
    TRleRect& e = m_candidates[static_cast<std::size_t>(j)];
    if (std::max(e.left, n.left) > std::min(e.right, n.right) || std::max(e.top, n.top) > std::min(e.bottom, n.bottom))
        return false;
    const double length = std::max(e.bottom - e.top, n.bottom - n.top);
    if (length > 0 && std::abs(e.bottom - n.bottom) / length < 0.2 && std::abs(e.top - n.top) / length < 0.2) {
        const int oldLeft = e.left;
        UnionRect16(e, e, n);
        if (e.left != oldLeft)
            PlaceInOrder(j);
        return true;
    }
    if (std::abs(e.left - n.left) < 2 && std::abs(e.right - n.right) < 2) {
        e.top = std::min(e.top, n.top);
        e.bottom = std::max(e.bottom, n.bottom);
        return true;
    }
    return false;
}

void CStemFinder::PlaceInOrder(int j) {
    const TRleRect moved = m_candidates[static_cast<std::size_t>(j)];
    std::move(m_candidates.begin() + j + 1, m_candidates.begin() + m_count, m_candidates.begin() + j);
    int at = 0;
    while (at < m_count - 1 && Before(m_candidates[static_cast<std::size_t>(at)], moved))
        ++at;
    std::move_backward(m_candidates.begin() + at, m_candidates.begin() + m_count - 1, m_candidates.begin() + m_count);
    m_candidates[static_cast<std::size_t>(at)] = moved;
}

int CStemFinder::PruneCandidates() {
    for (int i = 0; i + 1 < m_count; ++i) {
        const TRleRect& a = m_candidates[static_cast<std::size_t>(i)];
        const TRleRect& b = m_candidates[static_cast<std::size_t>(i + 1)];
        const int drop = Inside(a, b) ? i : (Inside(b, a) ? i + 1 : -1);
        if (drop < 0)
            continue;
        std::move(m_candidates.begin() + drop + 1, m_candidates.begin() + m_count, m_candidates.begin() + drop);
        --m_count;
    }
    return 1;
}

}  // namespace corv
