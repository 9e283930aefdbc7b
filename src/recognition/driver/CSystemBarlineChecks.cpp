// CBarlineFinder: the tests the system pass puts a stroke through once it has been found at a merged position on
// a stave: the core width of a stroke, whether its upper and lower ends stop where the stave's space barlines
// say they should, and whether a stroke standing clear of the stave's ends and of other positions looks like a
// barline from its sides (a stem has a note head on one side, a barline the same stave lines on both).

#include "recognition/driver/CBarlineFinder.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

constexpr int kSpaceBarlinesBelow = 0x04;  // barline flag: the gap below the stave holds space barlines
constexpr int kSpaceBarlinesAbove = 0x08;  // barline flag: the gap above it does

// The tallest column a probe must reach to confirm a stroke running through `h` rows: the rows of a stroke
// that also crosses a line's gap lose up to a quarter and an eighth of their height to the stave's line edges.
int RunOnHeight(int h) {
    return h - (h + 4) / 8 - (h + 2) / 4;
}

}  // namespace

int CBarlineFinder::MeasureStrokeCore(const TWindow& window, int edge, int core) const {
    int left = 0;
    int width = 0;
    return MeasureCoreWidth(window, edge, core, left, width, true);
}

// At 192 dpi and below: a white row just beyond the stroke's end (above it with `above`), or no tall ink in
// the two spaces beyond, ends the stroke at the stave.
int CBarlineFinder::StopsAtLowResolution(const TBarlineEntry& entry, int a, bool above) const {
    const int u = m_scale.unit;
    const int rowsTop = above ? entry.top - 2 * u : entry.bottom + u;
    if (Rows(entry.left - a, rowsTop, entry.right + a, rowsTop + (above ? 2 * u : u)).min == 0)
        return 1;
    const int probeTop = above ? entry.top - 2 * a - u : entry.bottom + u;
    return Columns(entry.left - u, probeTop, entry.right + u, probeTop + 2 * a).max > (2 * a) / 4 ? 0 : 1;
}

// The stroke's columns reach more than half of the rows (each probe is judged against its own height).
bool CBarlineFinder::StrokeReaches(const TBarlineEntry& entry, int rowsTop, int rowsBottom) const {
    const int u = m_scale.unit;
    return Columns(entry.left - u, rowsTop, entry.right + u, rowsBottom).max > (rowsBottom - rowsTop) / 2;
}

// The stroke fills the rows but for a sixteenth: it runs on through the gap beyond the stave. The rows are not
// clipped: rows that leave the page fail.
int CBarlineFinder::StrokeFillsRows(const TBarlineEntry& entry, int rowsTop, int rowsBottom) const {
    const int u = m_scale.unit;
    if (rowsTop < 0 || rowsBottom > m_scale.height)
        return 0;
    const int h = rowsBottom - rowsTop;
    return Columns(entry.left - u, rowsTop, entry.right + u, rowsBottom).max >= h - h / 16 ? 1 : 0;
}

int CBarlineFinder::StopsAtTop(const TBarlineEntry& entry, const TStaveEntry& stave) const {
    const int u = m_scale.unit;
    const int a = stave.spacing;
    if (m_scale.dpi <= 192)
        return StopsAtLowResolution(entry, a, true);
    const int top = entry.top;
    const int bottom = entry.bottom;
    // A stroke that runs on above the stave must run on below it too, into the gap that holds space barlines.
    const int finalTop = top - u;
    const int finalBottom = bottom + 4 * a;
    const bool runsUp = StrokeReaches(entry, top - a, top) && StrokeReaches(entry, top - 2 * a - u, top - u) &&
                        StrokeReaches(entry, top - 4 * a - u, top - u);
    if (runsUp && Rows(entry.left - a, top - 2 * u, entry.right + a, top + 2 * u).min != 0)
        return StrokeFillsRows(entry, finalTop, finalBottom);
    if (!(stave.barlineFlags & kSpaceBarlinesBelow))
        return 1;
    const int runOnBottom = bottom + 3 * a;
    if (Columns(entry.left - u, top + a, entry.right + u, runOnBottom).max >= RunOnHeight(runOnBottom - top - a))
        return 1;
    const int middle = (entry.left + entry.right) / 2;
    const int leftSide = Columns(entry.left - 2 * u, top - a / 2, middle, bottom + a / 2).min;
    const int rightSide = Columns(middle, top - a / 2, entry.right + 2 * u, bottom + a / 2).min;
    if (std::abs(leftSide - rightSide) > 4 * u)
        return 0;
    return StrokeFillsRows(entry, finalTop, finalBottom);
}

int CBarlineFinder::StopsAtBottom(const TBarlineEntry& entry, const TStaveEntry& stave) const {
    const int u = m_scale.unit;
    const int a = stave.spacing;
    if (m_scale.dpi <= 192)
        return StopsAtLowResolution(entry, a, false);
    const int top = entry.top;
    const int bottom = entry.bottom;
    // The stroke runs on above the stave into the gap that holds space barlines: it must be that tall.
    const int finalTop = top - 4 * a;
    const int finalBottom = bottom + u;
    const bool stops =
        !(StrokeReaches(entry, bottom, bottom + a) && StrokeReaches(entry, bottom + u, bottom + u + 2 * a) &&
          StrokeReaches(entry, bottom + u, bottom + u + 4 * a));
    if (!(stave.barlineFlags & kSpaceBarlinesAbove))
        return stops ? 1 : StrokeFillsRows(entry, finalTop, finalBottom);
    if (!stops)
        return StrokeFillsRows(entry, finalTop, finalBottom);
    const int runOnTop = top - 3 * a;
    if (Columns(entry.left - 2 * u, runOnTop, entry.right + u, bottom - a).max >= RunOnHeight(bottom - a - runOnTop))
        return 1;
    return StrokeFillsRows(entry, finalTop, finalBottom);
}

int CBarlineFinder::CheckStrokeSides(const TStaveEntry& stave, const TBarlineEntry& rect, int reference) const {
    const int u = m_scale.unit;
    const int e = stave.typicalBlack;
    const int sp = stave.spacing;
    const int left = rect.left;
    const int top = rect.top;
    const int right = rect.right;
    const int bottom = rect.bottom;
    const int lm = Columns(left - 2 * u, top + u, left, bottom - u).min;
    const int rm = Columns(right, top + u, right + 2 * u, bottom - u).min;
    if (std::max(lm, rm) > e) {
        if (std::max(lm, rm) < e + (e + 1) / 2)
            return -2;
        if (std::abs(lm - rm) < u)
            return -1;
    }
    const int d = std::abs(lm - rm);
    if (d >= u) {
        if (std::abs(right - stave.rightX) <= 2 * u)
            return Columns(left - u / 2, top, right + u / 2, bottom).max > reference + e + e / 2 ? 1 : 0;
        if (d > u + u / 2 && std::max(lm, rm) > e - d / 4 - u)
            return 0;
    }
    const int mid = (top + bottom) / 2;
    {
        const int lu = Columns(left - u, top, left, mid).min;
        const int ru = Columns(right, top, right + u, mid).min;
        const int du = std::abs(lu - ru);
        if (du > 3 * u)
            return 0;
        if (du > 2 * u && std::abs(Columns(left - u / 2, top - 2 * u, right + u / 2, bottom + 2 * u).max - 4 * sp) > u)
            return 0;
        if (Columns(left, top, right, mid).max - std::max(lu, ru) < 2 * u)
            return 0;
    }
    const int ll = Columns(left - u, mid, left, bottom).min;
    const int rl = Columns(right, mid, right + u, bottom).min;
    if (std::abs(ll - rl) > e / 2)
        return 0;
    return Columns(left, mid, right, bottom).max - std::max(ll, rl) > e / 2 ? 1 : 0;
}

int CBarlineFinder::CheckSystemBarline(const TStaveEntry& stave, const TBarlineEntry& rect) const {
    const int u = m_scale.unit;
    const int e = stave.typicalBlack;
    const int sp = stave.spacing;
    const int left = rect.left;
    const int top = rect.top;
    const int right = rect.right;
    const int bottom = rect.bottom;
    const int r2 = u < 4 ? 2 : u / 2;
    if (Rows(left - u, top - 8 * u, right + r2, top + u).min != 0 ||
        Rows(left - u, bottom - u, right + r2, bottom + 8 * u).min != 0)
        return -1;
    if (m_scale.dpi <= 192)
        return 1;
    // The gaps beside the stave: a stroke that covers (nearly) all of one of them runs on into it.
    {
        const TProfile above = Columns(left, top - u - sp, right, top);
        const TProfile below = Columns(left, bottom, right, bottom + u + sp);
        const int a = static_cast<int>(above.counts.size()) - above.max;
        const int b = static_cast<int>(below.counts.size()) - below.max;
        if (std::min(a, b) <= u)
            return 0;
    }
    if (CheckStrokeSides(stave, rect, sp) != 1)
        return 0;
    // Half-stave probes: a difference between the sides must end at the stave. A system barline may have a
    // note head beside its upper half more often than a stave's own barline, so the upper half allows more.
    const int mid = (top + bottom) / 2;
    {
        const int lu = Columns(left - u, top - sp, left, mid + sp / 2).min;
        const int ru = Columns(right, top - sp, right + u, mid + sp / 2).min;
        if (std::abs(lu - ru) > e + e / 2 && Rows(left - u, top - sp / 2, right + u, top + u).min != 0)
            return 0;
        const int ll = Columns(left - u, mid + sp / 2, left, bottom + sp).min;
        const int rl = Columns(right, mid + sp / 2, right + u, bottom + sp).min;
        if (std::abs(ll - rl) > u && Rows(left - u, bottom, right + u, bottom + sp).min != 0)
            return 0;
    }
    // The quarter probes compare a quarter of the stave with the stroke's own height over the stave, as the
    // barline test of a single stave does: a stroke much shorter than the stave lets its quarters pass unmeasured.
    const int strokeHeight = Columns(left, top, right, bottom).max;
    return QuarterProbes(left, right, top, bottom, strokeHeight) ? 1 : 0;
}

}  // namespace corv
