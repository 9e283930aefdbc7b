// The barline tests of CBarlineFinder: whether one column run of a stave is a barline of it, and how thick.
// Every measure is a column or row profile of a small rectangle around the run, against the stave's lines at
// the run. Names: u the pixel unit, sp the line spacing, e the empty-column count, L and R the stave's ends,
// y1 and yn its top and bottom line at the run.

#include "recognition/driver/CBarlineFinder.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

constexpr int kMaxWindowWidth = 2000;

int Height(const TProfile& p) {
    return static_cast<int>(p.counts.size());
}

// The column of an outward search from `middle`: the middle, one right, one left, two right, ...
int OutwardColumn(int middle, int step) {
    return step % 2 ? middle + (step + 1) / 2 : middle - step / 2;
}

}  // namespace

struct CBarlineFinder::TRunWindow {
    TWindow window;
    int y1 = 0;
    int yn = 0;
    int reference = 0;
};

struct CBarlineFinder::TRunMeasure {
    TRunWindow rw;
    int tallest = 0;  // the window's tallest column
    int x = 0;        // the stroke's left and width
    int width = 0;
    int grade = 0;
};

// The columns of run `run` widened by `half` on each side, kept off its neighbouring runs; a window squeezed
// empty between them becomes a unit wide around the gap.
TWindow CBarlineFinder::NeighbourColumns(int run, int half) const {
    const int u = m_scale.unit;
    const int x = m_runs.left[run];
    int left = std::max(0, x - half);
    if (run > 1)
        left = std::max(left, m_runs.End(run - 1));
    int right = std::min(m_scale.width, x + half + m_runs.width[run]);
    right = std::min(right, run < m_runs.count ? m_runs.left[run + 1] : m_scale.width);
    if (left >= right) {
        const int k = u < 2 ? 1 : u / 2;
        const int oldLeft = left;
        left = std::max(0, right - k);
        right = std::min(m_scale.width, oldLeft + k);
    }
    return {left, 0, right, 0};
}

// The window of step one of both tests: the run widened by half the reference height on each side, kept off
// its neighbouring runs, over the stave's lines at the run plus a unit.
CBarlineFinder::TRunWindow CBarlineFinder::RunWindow(int run, int reference) const {
    const int u = m_scale.unit;
    const int x = m_runs.left[run];
    TStaveLines lines;
    lines.x = x;
    InterpolateCurrentStaveLines(lines, *m_table);
    TRunWindow result;
    result.y1 = lines.y[0];
    result.yn = lines.y[std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1];
    const TWindow columns = NeighbourColumns(run, reference / 2);
    result.window = {columns.left, std::max(0, result.y1 - u), columns.right, std::min(m_scale.height, result.yn + u)};
    result.reference = reference;
    return result;
}

int CBarlineFinder::MeasureBarlineSpan(const TWindow& window, int threshold, int tallest, int mean, int& left,
                                       int& width, bool lone) const {
    const int u = m_scale.unit;
    const TProfile p = Columns(window.left, window.top, window.right, window.bottom);
    const int n = static_cast<int>(p.counts.size());
    const int h = window.bottom - window.top;
    left = window.left;
    width = 0;
    // Outward from the middle column, one step right, one step left.
    int found = -1;
    for (int step = 0; step <= n + 1 && found < 0; ++step) {
        const int c = OutwardColumn(n / 2, step);
        if (c >= 0 && c < n && p.counts[c] >= threshold)
            found = c;
    }
    if (found < 0)
        return lone ? 0 : -1;
    int coreStart = found;
    int coreEnd = found + 1;
    while (coreStart > 0 && p.counts[coreStart - 1] >= threshold)
        --coreStart;
    while (coreEnd < n && p.counts[coreEnd] >= threshold)
        ++coreEnd;
    // A symbol touching the stroke makes many columns of medium height and few of the stroke's.
    if (tallest < h / 2 + 4 * u) {
        int medium = 0;
        int tall = 0;
        for (int c : p.counts) {
            medium += c >= mean + u;
            tall += c >= tallest - u / 2;
        }
        if (medium - tall > u / 2) {
            left = window.left + coreStart;
            width = medium;
            return 0;
        }
    }
    // The edges are found at a slightly lower threshold. At 192 dpi and below the step it is lowered by is a
    // sixteenth of itself: lowering the threshold itself to a sixteenth let the stave lines' columns into the
    // span and made every barline of a low-resolution page as wide as its window.
    int lower = threshold / 16;
    if (m_scale.dpi <= 192)
        lower /= 16;
    const int edge = threshold - lower;
    while (coreStart > 0 && p.counts[coreStart - 1] >= edge)
        --coreStart;
    while (coreEnd < n && p.counts[coreEnd] >= edge)
        ++coreEnd;
    left = window.left + coreStart;
    width = coreEnd - coreStart;
    if (width < 2 * u)
        return 2;
    if (width >= 4 * u)
        return 0;
    int full = 0;
    for (int c = coreStart; c < coreEnd; ++c)
        full += p.counts[c] >= h - 3 * u;
    return std::abs(full - width) <= u && full > 2 * u - u / 2 ? 4 : 0;
}

int CBarlineFinder::MeasureCoreWidth(const TWindow& window, int edge, int core, int& left, int& width,
                                     bool gradeOuter) const {
    const int u = m_scale.unit;
    const TProfile p = Columns(window.left, window.top, window.right, window.bottom);
    const int n = static_cast<int>(p.counts.size());
    const int d = core - 2 * u;
    int found = -1;
    for (int step = 0; step <= n + 1 && found < 0; ++step) {
        const int c = OutwardColumn(n / 2, step);
        if (c >= n / 4 && c < n - n / 4 && p.counts[c] >= d)
            found = c;
    }
    if (found < 0)
        return 0;
    int coreStart = found;
    int coreEnd = found + 1;
    while (coreStart > 0 && p.counts[coreStart - 1] >= d)
        --coreStart;
    while (coreEnd < n && p.counts[coreEnd] >= d)
        ++coreEnd;
    int outerStart = coreStart;
    int outerEnd = coreEnd;
    while (outerStart > 0 && p.counts[outerStart - 1] >= edge)
        --outerStart;
    while (outerEnd < n && p.counts[outerEnd] >= edge)
        ++outerEnd;
    const int coreWidth = coreEnd - coreStart;
    const int outerWidth = outerEnd - outerStart;
    if (outerWidth - coreWidth >= u + u / 2)
        return 0;
    width = (outerWidth + coreWidth) / 2;
    left = window.left + coreStart;
    const int graded = gradeOuter ? outerWidth : width;
    if (graded < 2 * u)
        return 2;
    if (graded < 4 * u)
        return 4;
    return 0;
}

// Shared by both tests: a stroke near the opening is kept by its height alone, a short stroke elsewhere is at
// most weak. Returns the final kind (0 rejects), or -g when the stroke goes on to the further tests with g.
int CBarlineFinder::CommonOpening(int g, int x, int tallest, int e, int sp, int staveLeft) const {
    const int u = m_scale.unit;
    if (x - 2 * u < staveLeft)
        return tallest >= e + 2 * sp ? g : 1;
    if (tallest < sp + sp / 2 + e)
        return g == 2 ? -1 : 0;  // a short thin stroke goes on as a weak one
    return -g;                   // not decided here: the caller goes on with grade g
}

// A stem has its note head or its beam beside it: a solid block of ink, half a space tall, against the stroke
// on one side. A barline stands clear of the music on both sides; only the stave lines cross its sides. The tests
// above let a stem through whose beam lies on the stave's top or bottom line and whose head sits in a space at
// the other end, at every resolution, and every stem that stays inside the stave at 192 dpi and below.
bool CBarlineFinder::HasHeadBeside(int x, int right, int y1, int yn, int e, int sp) const {
    (void)e;
    const int u = m_scale.unit;
    const int band = std::max(2, sp / 2);
    for (int top = y1 - sp; top + band <= yn + sp; top += std::max(1, u / 2)) {
        if (Columns(x - u, top, x, top + band).min >= band - 1 ||
            Columns(right, top, right + u, top + band).min >= band - 1)
            return true;
    }
    return false;
}

// A stroke that runs on beyond the stave's top (bottom) line: more than two pixels (half a unit at high
// resolutions) of it stand in the rows from a unit to a space past the line. A stem with a flag, a stem whose
// head lies outside the stave, a half note's stem do; a barline ends at the line's outer edge. A quarter space
// let a 192 dpi stem through that rose four pixels past the line.
bool CBarlineFinder::RunsBeyondStave(int x, int right, int y1, int yn, int sp, bool above) const {
    const int u = m_scale.unit;
    const int limit = std::max(2, u / 2);
    // Only ink that goes on from the stave's outer line counts: a stem leaves the stave without a break, while a
    // sign printed over a barline (a coda's upright stroke) stands apart from it.
    const TProfile rows = above ? Rows(x, y1 - sp, right, y1 - u) : Rows(x, yn + u, right, yn + sp);
    const int n = static_cast<int>(rows.counts.size());
    int joined = 0;
    while (joined < n && rows.counts[static_cast<std::size_t>(above ? n - 1 - joined : joined)] > 0)
        ++joined;
    return joined > limit;
}

int CBarlineFinder::QuarterProbes(int x, int right, int y1, int yn, int t) const {
    const int u = m_scale.unit;
    const int q = (yn - y1) / 4;
    auto value = [&](int top, int bottom) {
        if (q - t > 2 * u)
            return q;
        const TProfile p = Columns(x - u / 2, top, right + u / 2, bottom);
        const int d = p.max - p.min;
        return d < u ? -1 : d;
    };
    const int low = value(yn - q, yn);
    if (low < 0)
        return 0;
    const int high = value(y1, y1 + q);
    if (high < 0)
        return 0;
    return low + high >= u;
}

// Both tests' first step for a run inside the stave: a stroke as tall as the window is measured by its core.
// The kind, or -1 when the run is not such a stroke and the span measure decides.
int CBarlineFinder::InnerRun(int run, int entryIndex, const TRunWindow& rw, TBarlineEntry& entry) const {
    const TStaveEntry& stave = m_table->entries[m_table->cursor];
    const int u = m_scale.unit;
    const int e = stave.typicalBlack;
    const int r = rw.reference;
    const TWindow& w = rw.window;
    const int h = w.bottom - w.top;
    if (stave.leftX + 4 * r >= m_runs.left[run])
        return -1;
    const TProfile inner = Columns(w.left, rw.y1, w.right, rw.yn);
    const TProfile wide = Columns(w.left, w.top - r, w.right, w.bottom + r);
    if (std::abs(wide.max - h) > u + u / 2 || std::abs(inner.max - (h - 2 * u)) > u)
        return -1;
    int left = 0;
    int width = 0;
    const int g = MeasureCoreWidth(w, std::max(e + e / 4, wide.mean), wide.max, left, width);
    if (g == 0)
        return -1;
    entry.left = static_cast<std::int16_t>(left);
    entry.right = static_cast<std::int16_t>(left + width);
    entry.top = static_cast<std::int16_t>(std::max(0, rw.y1 - u));
    entry.bottom = static_cast<std::int16_t>(std::min(m_scale.height, rw.yn + u));
    if (entryIndex > 1 && std::abs(left - (*m_block)[entryIndex - 1].left) < u)
        return 0;
    return HasHeadBeside(left, left + width, rw.y1, rw.yn, e, stave.spacing) ? 0 : g;
}

// The threshold a barline's columns reach in the run's window.
int CBarlineFinder::SpanThreshold(int e, int sp) const {
    const int s = 2 * e - e / 4 + (sp < e ? m_scale.unit / 2 : 0);
    return m_scale.dpi > 192 ? std::max(s, 2 * sp) : s;
}

// The first steps both tests share: the run's window, the inner-run core measure, the span of the stroke with
// its grade, and the entry filled from it. True when that already decides the run (the kind in `m.grade`).
bool CBarlineFinder::MeasureRun(int run, int entryIndex, int reference, TBarlineEntry& entry, bool lone,
                                TRunMeasure& m) {
    const TStaveEntry& stave = m_table->entries[m_table->cursor];
    m.rw = RunWindow(run, reference);
    const TWindow& w = m.rw.window;
    const int inner = InnerRun(run, entryIndex, m.rw, entry);
    if (inner >= 0 || w.right - w.left >= kMaxWindowWidth) {
        m.grade = std::max(inner, 0);
        return true;
    }
    const TProfile profile = Columns(w.left, w.top, w.right, w.bottom);
    m.tallest = profile.max;
    m.grade = MeasureBarlineSpan(w, SpanThreshold(stave.typicalBlack, stave.spacing), m.tallest, profile.mean, m.x,
                                 m.width, lone);
    if (m.grade == -1) {
        m.grade = 0;
        return true;
    }
    entry.left = static_cast<std::int16_t>(m.x);
    entry.right = static_cast<std::int16_t>(m.x + m.width);
    entry.top = static_cast<std::int16_t>(std::max(0, m.rw.y1 - m_scale.unit));
    entry.bottom = static_cast<std::int16_t>(w.top + m.tallest);
    return false;
}

// The measured run under the short names of the tests (see the top of this file); h is the window's height, T
// its tallest column, x, width and right the stroke's columns.
struct CBarlineFinder::TRunFrame {
    int u = 0;
    int sp = 0;
    int e = 0;
    int L = 0;
    int R = 0;
    int y1 = 0;
    int yn = 0;
    int h = 0;
    int T = 0;
    int x = 0;
    int width = 0;
    int right = 0;
};

CBarlineFinder::TRunFrame CBarlineFinder::Frame(const TRunMeasure& m) const {
    const TStaveEntry& stave = m_table->entries[m_table->cursor];
    const TWindow& w = m.rw.window;
    return {.u = m_scale.unit,
            .sp = stave.spacing,
            .e = stave.typicalBlack,
            .L = stave.leftX,
            .R = stave.rightX,
            .y1 = m.rw.y1,
            .yn = m.rw.yn,
            .h = w.bottom - w.top,
            .T = m.tallest,
            .x = m.x,
            .width = m.width,
            .right = m.x + m.width};
}

// The tests both barline tests open with once the stroke has its grade g: the common opening, a stroke short for
// its window or standing half a space to two spaces right of the stave's start, ink in the rows just past the
// outer lines, a note head beside it, and a stroke that runs on beyond the stave. A barline of this stave alone
// ends at its lines (the white row within eight units of them does not show a stem that runs on beyond one); one
// that runs on into a gap belongs to the system pass, unless the caller lets it run on there (`skipAbove` and
// `skipBelow` leave that side's rows and run-on out). At 192 dpi and below these decide. Answers the grade when
// decided, else -g: the caller goes on with grade g.
int CBarlineFinder::OpeningTests(const TRunFrame& f, int g, bool skipAbove, bool skipBelow) const {
    const auto [u, sp, e, L, R, y1, yn, h, T, x, width, right] = f;
    const int common = CommonOpening(g, x, T, e, sp, L);
    if (common >= 0)
        return common;
    g = -common;

    if (T < h / 2 - h / 8 || (L + sp / 2 < x && x < L + 2 * sp))
        return 0;
    const int r2 = u < 4 ? 2 : u / 2;
    if (!skipAbove && Rows(x - u, y1 - 8 * u, right + r2, y1 + u).min != 0)
        return 0;
    if (!skipBelow && Rows(x - u, yn - u, right + r2, yn + 8 * u).min != 0)
        return 0;
    if (HasHeadBeside(x, right, y1, yn, e, sp))
        return 0;
    if ((!skipAbove && RunsBeyondStave(x, right, y1, yn, sp, true)) ||
        (!skipBelow && RunsBeyondStave(x, right, y1, yn, sp, false)))
        return 0;
    if (m_scale.dpi <= 192)
        return g;
    return -g;
}

// The side columns lp and rp of a stroke of grade g whose sides differ by a unit or more: near the stave's right
// end the stroke's height decides; a difference up to a unit and a half gives grade 1 when neither side has a
// column over half the stave, a larger one fails the stroke when its fuller side's least column is above
// e - d/4 - u. Answers the grade when decided, else -g: the caller goes on with grade g.
int CBarlineFinder::SideDifference(const TRunFrame& f, const TProfile& lp, const TProfile& rp, int g) const {
    const auto [u, sp, e, L, R, y1, yn, h, T, x, width, right] = f;
    const int d = std::abs(lp.min - rp.min);
    if (d < u)
        return -g;
    if (std::abs(right - R) <= 2 * u)
        return Columns(x - u / 2, y1, right + u / 2, yn).max > sp + e + e / 2 ? g : 0;
    if (d <= u + u / 2)
        return std::max(lp.max, rp.max) < (yn - y1) / 2 ? -1 : -g;
    return std::max(lp.min, rp.min) > e - d / 4 - u ? 0 : -g;
}

int CBarlineFinder::TestBarlineInSystem(int run, int entryIndex, int reference, TBarlineEntry& entry, bool skipAbove,
                                        bool skipBelow) {
    TRunMeasure m;
    if (MeasureRun(run, entryIndex, reference, entry, false, m))
        return m.grade;
    const TRunFrame frame = Frame(m);
    const auto [u, sp, e, L, R, y1, yn, h, T, x, width, right] = frame;
    int g = m.grade;
    const int runX = m_runs.left[run];

    if (x - 4 * u < L)
        g = width < std::max(e / 2, 2 * u) ? 2 : 4;
    else if (g == 0)
        return 0;
    const int opening = OpeningTests(frame, g, skipAbove, skipBelow);
    if (opening >= 0)
        return opening;
    g = -opening;

    if (!skipAbove && !skipBelow) {
        const TProfile above = Columns(x, y1 - u - sp, right, y1);
        const TProfile below = Columns(x, yn, right, yn + u + sp);
        const int a = Height(above) == 0 ? 0 : (std::min(y1, m_scale.height) - std::max(0, y1 - u - sp)) - above.max;
        const int b = Height(below) == 0 ? 0 : (std::min(yn + u + sp, m_scale.height) - std::max(0, yn)) - below.max;
        if (std::min(a, b) <= u)
            return 0;
    }

    // Side columns: a barline has the same stave lines on both sides; a stem has its note head on one.
    {
        const TProfile lp = Columns(x - 2 * u, y1 - (u + 1) / 2, x, yn + (u + 1) / 2);
        const TProfile rp = Columns(right, y1 - (u + 1) / 2, right + 2 * u, yn + (u + 1) / 2);
        const int runEnd = m_runs.End(run);
        const bool previousFar = run == 1 || runX - m_runs.End(run - 1) >= u + (u + 1) / 2;
        const bool nextFar = run == m_runs.count || m_runs.left[run + 1] - runEnd >= u + (u + 1) / 2;
        const int farLimit = std::max((6 * e + 3) / 5, (4 * sp + 3) / 5);
        const int closeLimit = std::max(e, sp);
        const int leftLimit = previousFar ? farLimit : closeLimit;
        const int rightLimit = nextFar ? farLimit : closeLimit;
        if (lp.min <= leftLimit && rp.min <= rightLimit) {
            if (previousFar && nextFar) {
                int p = (e < 1 || e > (sp + 1) / 2) ? 2 * u : (e + 3) / 5;
                p = std::max(p, u + u / 2);
                const int d = std::abs(rp.min - lp.min);
                if (d >= p && std::abs(runX - R) > u && std::abs(runEnd - R) > u)
                    return 0;
                const int sides = SideDifference(frame, lp, rp, g);
                if (sides >= 0)
                    return sides;
                g = -sides;
            } else if (previousFar) {
                if (lp.min > rp.min && u <= lp.min - rp.min && lp.min - rp.min < sp)
                    return 0;
            } else if (rp.min > lp.min && u <= rp.min - lp.min && rp.min - lp.min < sp) {
                return 0;
            }
        }
    }

    // Half-stave probes: a difference between the sides must end at the stave.
    const int mid = (y1 + yn) / 2;
    {
        const int lu = Columns(x - u, y1 - sp, x, mid + sp / 2).min;
        const int ru = Columns(right, y1 - sp, right + u, mid + sp / 2).min;
        if (std::abs(lu - ru) > e / 2 && Rows(x - u, y1 - sp / 2, right + u, y1 + u).min != 0)
            return 0;
        const int ll = Columns(x - u, mid - sp / 2, x, yn + sp).min;
        const int rl = Columns(right, mid - sp / 2, right + u, yn + sp).min;
        if (std::abs(ll - rl) > e / 2 && Rows(x - u, yn - u, right + u, yn + sp / 2).min != 0)
            return 0;
    }

    // Continuity of the stroke through both halves of the stave.
    int t = T;
    const bool lastAtEnd = run == m_runs.count && std::abs(m_runs.End(run) - R) <= u;
    if (!lastAtEnd) {
        auto probe = [&](int top, int bottom, int& strips, int& stroke) {
            const int lm = Columns(x - u, top, x, bottom).min;
            const int rm = Columns(right, top, right + u, bottom).min;
            strips = std::abs(lm - rm);
            stroke = Columns(x, top, right, bottom).max - std::max(lm, rm);
            t = Columns(x, top, right, bottom).max;
        };
        int strips = 0;
        int stroke = 0;
        int bandTop = y1;
        int bandBottom = mid;
        probe(y1, mid, strips, stroke);
        bool failed = strips > u || stroke < 2 * u;
        if (!failed) {
            bandTop = mid;
            bandBottom = yn;
            probe(mid, yn, strips, stroke);
            failed = strips > e / 2 || stroke <= e / 2;
        }
        if (failed) {
            const int top = (bandTop + bandBottom) / 2;
            const int lm = Columns(x - u, top, x, bandBottom).min;
            const int rm = Columns(right, top, right + u, bandBottom).min;
            if (std::abs(lm - rm) > e / 2)
                return 0;
        }
    }
    return QuarterProbes(x, right, y1, yn, t) ? g : 0;
}

int CBarlineFinder::TestBarlineLone(int run, int entryIndex, int reference, TBarlineEntry& entry) {
    TRunMeasure m;
    if (MeasureRun(run, entryIndex, reference, entry, true, m))
        return m.grade;
    const TRunFrame frame = Frame(m);
    const auto [u, sp, e, L, R, y1, yn, h, T, x, width, right] = frame;
    int g = m.grade;

    // With no neighbour to stop it, the stroke's length is traced: a lone stave's barline is about as tall as
    // the stave, a stem of a note on it is not.
    TRleRect traceRect;
    const TWindow tw = Clip(x - u, y1 - u, right + u, yn + u);
    SetRect16(traceRect, tw.left, tw.top, tw.right, tw.bottom);
    int topEnd[2] = {0, 0};
    int bottomEnd[2] = {0, 0};
    if (tw.left < tw.right && tw.top < tw.bottom) {
        m_image.TraceVertical(traceRect, sp / 2, topEnd, bottomEnd);
        if (bottomEnd[1] - topEnd[1] < 4 * sp - sp / 2)
            g = 0;
    } else {
        g = 0;
    }
    if (x - 2 * u < L && width >= 4 * u)
        g = 4;
    else if (g == 0)
        return 0;
    const int opening = OpeningTests(frame, g, false, false);
    if (opening >= 0)
        return opening;
    g = -opening;

    {
        const TProfile above = Columns(x, y1 - u - sp, right, y1);
        const TProfile below = Columns(x, yn, right, yn + u + sp);
        const int a = (std::min(y1, m_scale.height) - std::max(0, y1 - u - sp)) - above.max;
        const int b = (std::min(yn + u + sp, m_scale.height) - std::max(0, yn)) - below.max;
        if (std::min(a, b) <= u)
            return 0;
    }
    {
        const TProfile lp = Columns(x - 2 * u, y1 + u, x, yn - u);
        const TProfile rp = Columns(right, y1 + u, right + 2 * u, yn - u);
        if (std::max(lp.min, rp.min) <= e + e / 2) {
            const int sides = SideDifference(frame, lp, rp, g);
            if (sides >= 0)
                return sides;
            g = -sides;
        }
    }
    const int mid = (y1 + yn) / 2;
    {
        const int lu = Columns(x - u, y1 - sp, x, mid + sp / 2).min;
        const int ru = Columns(right, y1 - sp, right + u, mid + sp / 2).min;
        if (std::abs(lu - ru) > e / 2 && Rows(x - u, y1 - sp / 2, right + u, y1 + u).min != 0)
            return 0;
        const int ll = Columns(x - u, mid + sp / 2, x, yn + sp).min;
        const int rl = Columns(right, mid + sp / 2, right + u, yn + sp).min;
        if (std::abs(ll - rl) > u)
            return 0;
    }
    int t = T;
    {
        const int lm = Columns(x - u, y1, x, mid).min;
        const int rm = Columns(right, y1, right + u, mid).min;
        const int stroke = Columns(x, y1, right, mid).max;
        if (std::abs(lm - rm) > u || stroke < std::max(lm, rm) + 2 * u)
            return 0;
        const int lb = Columns(x - u, mid, x, yn).min;
        const int rb = Columns(right, mid, right + u, yn).min;
        t = Columns(x, mid, right, yn).max;
        if (std::abs(lb - rb) > e / 2 || t <= std::max(lb, rb) + e / 2)
            return 0;
    }
    return QuarterProbes(x, right, y1, yn, t) ? g : 0;
}

}  // namespace corv
