// CBarlineFinder: barlines drawn through a whole system. The pieces that cross the white gaps between the
// staves of a system (space barlines) are found per gap, merged into one list of system positions in the first
// stave's coordinates, and every position is searched on every stave of the system at once, so that a barline
// is found on a stave even where the stave alone would not show it (a whole rest beside it, a beam across it).

#include "recognition/driver/CBarlineFinder.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CSystemFinder.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/driver/WavyLine.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

// Barline flags (value 2) and pair flags (value 1) of a stave entry used by the system pass.
constexpr int kBarlineSkipSearch = 0x02;
constexpr int kBarlineSpaceBelow = 0x04;
constexpr int kBarlineSpaceAbove = 0x08;
constexpr int kPairSearchAbove = 0x08;
constexpr int kPairJoinedBelowBit = 0x04;
constexpr int kPairsCommon = 0x10;

// Taken as a step, this rounds the slant correction to nothing for the offsets a page has: 600
// rows down, (16383 + 600) / 32767 is 0. A level stave can thus share the division with slanted
// ones, and a zero divisor is kept out of it.
constexpr int kLevel = 0x7fff;  // skew step of a level stave after the system's first

int TopLine(const TStaveSample& s) {
    return s.y[0];
}
int BottomLine(const TStaveSample& s) {
    return s.y[std::clamp(s.lineCount, 1, kMaxSampleLines) - 1];
}
const TStaveSample& Last(const TStaveEntry& e) {
    return e.samples[std::clamp(e.sampleCount, 1, kMaxSamples) - 1];
}

// Horizontal run over which the stave's top line moves by one pixel; 0 for a level stave.
int SkewStep(const TStaveEntry& e) {
    const int d = TopLine(Last(e)) - TopLine(e.samples[0]);
    if (d == 0)
        return 0;
    // Half of the drop is added before the division so that the step is rounded, and the sign of
    // the drop survives as the direction of the slant: over a run of 2000 pixels a top line that
    // rises by 3 gives (2000 + 1) / -3 = -667.
    return (e.rightX - e.leftX + std::abs(d) / 2) / d;
}

int LinesAt(const TStaveEntry& entry, int x, int& top, int& bottom) {
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, entry);
    top = lines.y[0];
    // The index is clamped but the returned count is not, so callers can still tell a stave of few
    // lines by the result while the bottom row is read from within the array.
    bottom = lines.y[std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1];
    return lines.lineCount;
}

// The end-offset mapping of a position between a stave and the system's first stave.
int OffsetTerm(const TStaveEntry& e, int left) {
    const int span = e.rightX - e.leftX;
    if (span <= 0)
        return 0;
    // The offsets at the two ends are blended by distance: at the left end the first counts in
    // full, at the right end the second. With ends at 100 and 1100, offsets 4 and 8, and a
    // position at 600, the result is (4 * 500 + 8 * 500) / 1000 = 6. The system's first stave has
    // both offsets at zero and so maps onto itself.
    return (e.barlineAlignment[0] * std::max(0, e.rightX - left) +
            e.barlineAlignment[1] * std::max(0, left - e.leftX)) /
           span;
}

}  // namespace

// Judges one column run in the gap between two staves from its column counts and returns the kind
// the caller stores, 0 for no barline. The entry is filled in before the last height tests, so a
// result of 0 may still come with coordinates; callers must go by the result.
int CBarlineFinder::TestSpaceBarline(int run, int sp, TBarlineEntry& entry, const TStaveEntry& above,
                                     const TStaveEntry& below) {
    const int u = m_scale.unit;
    const int x = m_runs.left[run];
    const int w = m_runs.width[run];
    const TWindow columns = NeighbourColumns(run, sp / 2);
    const int left = columns.left;
    const int right = columns.right;
    int top = 0;
    int bottom = 0;
    int ignored = 0;
    // The gap is measured at the run's own column, from the upper stave's bottom line to the lower
    // stave's top line, because on slanted staves those rows change along the page. Both ends then
    // move inwards by a unit to keep the lines' own ink out of the counts.
    LinesAt(above, x, ignored, top);
    LinesAt(below, x, bottom, ignored);
    top += u;
    bottom -= u;
    const TWindow window = Clip(left, top, right, bottom);
    if (window.left >= window.right || window.top >= window.bottom)
        return 0;
    // A piece standing free of its neighbouring runs must be a plain vertical stroke.
    const bool touching =
        (run > 1 && x - m_runs.End(run - 1) <= 2) || (run < m_runs.count && m_runs.left[run + 1] - (x + w) <= 2);
    // Runs are numbered from 1, which is why the neighbour tests above start at run 2 and end
    // before the last. A run with a neighbour two columns away or less skips the stroke check,
    // since the neighbour's ink could spoil it.
    if (!touching) {
        CSystemFinder strokes(m_image, m_scale);
        if (strokes.CheckVerticalStroke(below, window, (above.spacing + below.spacing) / 2) <= 0)
            return 0;
    }
    const TProfile p = Columns(window.left, window.top, window.right, window.bottom);
    if (IsWavyBarCandidate(m_image, ToRect(window)))
        return 0;  // an arpeggio across the gap
    const int m = p.min;
    const int T = p.max;
    const int a = p.mean;
    entry.left = static_cast<std::int16_t>(x);
    entry.top = static_cast<std::int16_t>(window.top);
    entry.right = static_cast<std::int16_t>(x + w);
    // The bottom is the window's top plus the tallest column's count, so the entry's height says
    // how much ink the stroke has, not at which row it ends.
    entry.bottom = static_cast<std::int16_t>(window.top + T);
    const int g = window.bottom - window.top;
    // The piece must cover enough of the gap: with 80 rows the tallest column needs 20, and above
    // 192 dpi 50. The two middle tests turn down ink spread over the whole window, where even the
    // emptiest column, or the average one, comes close to the tallest and no single stroke stands
    // out.
    if (T < g / 4 || m > T / 2 || (2 * m < a && a > 3 * T / 4) || (m_scale.dpi > 192 && T < g / 2 + g / 8))
        return 0;
    const int n = static_cast<int>(p.counts.size());
    const int at = x - window.left;
    // The stroke lacks less than a quarter of the gap, so its width alone decides. Columns over
    // half the tallest are counted outwards from the run's left edge and the count stops at the
    // first lower one, so separate ink nearby adds nothing. With a unit of 3, up to 6 columns give
    // kind 2, 7 to 15 kind 4, and more are refused.
    if (g - T < g / 4) {
        int j = 0;
        for (int c = std::max(0, at); c < n && p.counts[c] > T / 2; ++c)
            ++j;
        for (int c = std::min(n, at) - 1; c >= 0 && p.counts[c] > T / 2; --c)
            ++j;
        const int c = u == 1 ? 4 : 2 * u;
        if (j <= c)
            return 2;
        return j > 2 * c + std::max(3, u) ? 0 : 4;
    }
    const int strong = T - 2 * u;
    // This comes to half the tallest column, as the two units just taken off are added back. A
    // stroke with a tallest column under six units leaves the function at the next test, which
    // also keeps both limits above the two units that end the scan.
    const int half = (strong + 2 * u) / 2;
    if (strong < 4 * u)
        return 0;
    int scanned = 0;
    int s = 0;
    int k = 0;
    // Measures the stroke's width at three heights in one scan: at its foot, at half height and
    // near the full height. The limits rise in that order, so the widths can only shrink from the
    // first to the last.
    auto count = [&](int c) {
        ++scanned;
        s += p.counts[c] > strong;
        k += p.counts[c] > half;
    };
    // The scan to the right starts one column past the run's left edge and the scan to the left
    // starts on it, so that no column is counted twice.
    for (int c = std::max(0, at + 1); c < n && p.counts[c] > 2 * u; ++c)
        count(c);
    for (int c = std::min(n - 1, at); c >= 0 && p.counts[c] > 2 * u; --c)
        count(c);
    // A foot more than a unit wider than the top means sides that slope or carry ink, unlike a
    // plain stroke; the piece is kept but marked with a kind of its own.
    if (scanned - s > u || std::abs(s - k) + std::abs(k - scanned) + std::abs(s - scanned) > 2 * u)
        return 5;
    if (s <= 2 * u)
        return (k <= 2 * u && scanned <= 2 * u) ? (w > 4 * u ? 3 : 1) : 6;
    if (2 * u < k && 2 * u < scanned && s <= 4 * u && k <= 4 * u && scanned <= 4 * u)
        return w > 4 * u ? 3 : 2;
    return 6;
}

// Fills one block per searched gap, filed under the lower stave's index, with the pieces in order
// from left to right. MergeSpaceBarlines relies on that order, and on the upper stave's index
// staying free for the merged list when that stave opens a system.
void CBarlineFinder::FindSpaceBarlines(TSystemTable& table, TBarlineTable& space) {
    const int u = m_scale.unit;
    const int count = std::clamp(table.count, 0, kMaxStaves);
    for (int i = 1; i < count; ++i) {
        TStaveEntry& entry = table.entries[i];
        if (!(entry.pairFlags & kPairSearchAbove))
            continue;
        TStaveEntry& previous = table.entries[i - 1];
        table.cursor = i;
        const int sp = entry.spacing;
        const TWindow staveWindow = StaveWindow(entry);
        // For slanted staves the window takes the widest extent, from the highest end of the upper
        // stave's bottom line to the lowest end of the lower stave's top line. The gap computed
        // below is the narrowest one instead, so that trimming is decided by the tightest place.
        int top = std::max(0, std::min(BottomLine(previous.samples[0]), BottomLine(Last(previous))) - u);
        int bottom = std::min(m_scale.height, std::max(TopLine(entry.samples[0]), TopLine(Last(entry))) + u);
        const int gap = std::min(TopLine(entry.samples[0]), TopLine(Last(entry))) -
                        std::max(BottomLine(previous.samples[0]), BottomLine(Last(previous)));
        if (m_scale.dpi > 192 && gap > 2 * sp && bottom - top > 4 * sp) {
            // Only the middle of a wide gap is searched: text and slurs gather near the staves.
            top += (bottom - 4 * sp - top) / 4;
            // The new top is already in use here, so less is cut below than above. With a spacing
            // of 20 and rows 100 to 300, the top moves by 120 / 4 = 30 to 130 and the bottom by 90
            // / 4 = 22 to 278. At least four spaces of height remain.
            bottom -= (bottom - 4 * sp - top) / 4;
        }
        const TWindow window{staveWindow.left, top, staveWindow.right, bottom};
        TBarlineBlock& block = space[i];
        // Slot 0 is left unused, so a next free slot of 1 means an empty block. It is set before
        // the window test so that a gap given up there reads as empty.
        block.SetNextFree(1);
        if (window.left >= window.right || window.top >= window.bottom)
            continue;
        TProfile profile;
        ColumnProfile(m_image, window, profile);
        const int height = window.bottom - window.top;
        // At low resolution the limit is drawn towards the average column, which lets broken
        // strokes through: with 100 rows and a mean of 10 it is (10 + 50) / 2 = 30, against 50
        // above 192 dpi.
        const int threshold = m_scale.dpi > 192 ? height / 2 : (profile.mean + height / 2) / 2;
        FindColumnRuns(threshold, window, profile.counts, m_runs);
        const int L = entry.leftX;
        int next = 1;
        int run = 1;
        for (; run <= m_runs.count && m_runs.End(run) <= L - u / 2 && next < kBarlineBlockEntries; ++run) {
            block[next] = TBarlineEntry{};
            const int g = TestSpaceBarline(run, sp, block[next], previous, entry);
            // Pieces left of the stave keep their slot even when refused. Kind 0 then marks them
            // as no barline, and the merge steps over them.
            block[next].kind = static_cast<std::uint16_t>(g == 2 || g == 4 ? kBarlineLeftOfSystem : 0);
            ++next;
        }
        if (run <= m_runs.count && m_runs.left[run] <= L + u && next < kBarlineBlockEntries) {
            // The system's opening: a wide run (a bracket's stroke beside it) is narrowed to a barline's width.
            const int c = std::max(6, 2 * u);
            if (m_runs.width[run] > c) {
                // The run itself is rewritten, before the test, because TestSpaceBarline reads its
                // place and width from there. With a unit of 3 the run becomes 6 columns wide and
                // reaches from 3 left of the stave's start to 3 right of it.
                m_runs.left[run] = L - (c + 1) / 2;
                m_runs.width[run] = c;
            }
            block[next] = TBarlineEntry{};
            const int g = TestSpaceBarline(run, sp, block[next], previous, entry);
            // The opening stroke is entered even if the test refuses it: 0 becomes 1, since kind 0
            // would make the merge pass over it.
            block[next].kind = static_cast<std::uint16_t>(g == 0 ? 1 : g);
            ++next;
            ++run;
        }
        for (; run <= m_runs.count && next < kBarlineBlockEntries; ++run) {
            if (m_runs.width[run] >= sp)
                continue;
            block[next] = TBarlineEntry{};
            const int g = TestSpaceBarline(run, sp, block[next], previous, entry);
            block[next].kind = static_cast<std::uint16_t>(g);
            // The slot is kept only for an accepted piece clear of the stave's start; otherwise
            // the next run overwrites it. What a refused last run leaves behind lies beyond the
            // next free slot and is not read as an entry.
            if (g != 0 && block[next].left > L + u)
                ++next;
        }
        block.SetNextFree(next);
        // Two slots must have been filled. The opening stroke joins the staves of a system whether
        // or not barlines cross the gap, so alone it proves nothing. The finding is noted on both
        // staves, as later steps look at the gap from either side.
        if (next > 2) {
            previous.barlineFlags |= kBarlineSpaceBelow;
            entry.barlineFlags |= kBarlineSpaceAbove;
        }
    }
}

// Merges the gap lists of each system into the block of its first stave, which the other staves'
// lists do not use. Every round takes the leftmost position still unread in any gap, mapped to the
// first stave, so the result is ordered from left to right. FindSpaceBarlines must have filled the
// blocks first.
void CBarlineFinder::MergeSpaceBarlines(TSystemTable& table, TBarlineTable& space) {
    const int u = m_scale.unit;
    const int count = std::clamp(table.count, 0, kMaxStaves);
    if (count < 2)
        return;
    for (int b = 0; b + 1 < count;) {
        int z = b + 1;
        while (z < count && (table.entries[z].systemFlags & kSystemJoinedAbove))
            ++z;
        const int n = z - b;
        if (n < 2) {
            b = z;
            continue;
        }
        TStaveEntry& first = table.entries[b];
        std::array<int, kMaxStaves> skew{};
        std::array<int, kMaxStaves> cursor{};
        std::array<bool, kMaxStaves> marked{};
        skew[b] = SkewStep(first);
        first.barlineAlignment = {0, 0, 2};
        int mode = 2;
        int leftPlus = 0, leftMinus = 0, rightPlus = 0, rightMinus = 0, largestLeft = 0, largestRight = 0;
        for (int f = b + 1; f < z; ++f) {
            TStaveEntry& e = table.entries[f];
            marked[f] = true;
            cursor[f] = 1;
            e.barlineAlignment[0] = e.leftX - first.leftX;
            e.barlineAlignment[1] = e.rightX - first.rightX;
            skew[f] = SkewStep(e) == 0 ? kLevel : SkewStep(e);
            const TStaveEntry& before = table.entries[f - 1];
            const int dl = e.barlineAlignment[0] - before.barlineAlignment[0];
            const int dr = e.barlineAlignment[1] - before.barlineAlignment[1];
            // Mode 2 maps positions by the offsets of the stave ends. Ends that jump by two units
            // or more from one stave to the next are no measure of how a barline runs, so mode 1
            // follows the slant of the staves instead.
            if (std::abs(dl) >= 2 * u || std::abs(dr) >= 2 * u)
                mode = 1;
            leftPlus += dl > 0;
            leftMinus += dl < 0;
            rightPlus += dr > 0;
            rightMinus += dr < 0;
            largestLeft = std::max(largestLeft, std::abs(dl));
            largestRight = std::max(largestRight, std::abs(dr));
        }
        const int t = std::max(1, z / 4);
        if ((leftPlus > t && leftMinus > t && largestLeft > 2 * u) ||
            (rightPlus > t && rightMinus > t && largestRight > 2 * u))
            mode = 1;
        first.barlineAlignment[2] = mode;
        const int tol = u + (n > 2 ? u / 2 : 0);
        const int referenceY = TopLine(first.samples[0]) - u;
        // In mode 1 a barline is taken to stand square to its slanted stave. If the top line drops
        // one pixel per 200 columns, barlines lean left on the way down, so a piece 610 rows below
        // the reference belongs (100 + 610) / 200 = 3 pixels further right on the first stave.
        auto map = [&](int stave, const TBarlineEntry& entry) {
            if (mode == 1) {
                const int k = skew[stave] == 0 ? kLevel : skew[stave];
                return entry.left + (std::abs(k) / 2 + (entry.top - referenceY)) / k;
            }
            return entry.left - OffsetTerm(table.entries[stave], entry.left);
        };
        TBarlineBlock& merged = space[b];
        int write = 1;
        int lastMerged = -0x7fff;
        for (;;) {
            int bestStave = -1;
            int bestF = 0x7fff;
            for (int i = b + 1; i < z; ++i) {
                while (marked[i]) {
                    const TBarlineBlock& block = space[i];
                    if (cursor[i] >= block.NextFree()) {
                        marked[i] = false;
                        break;
                    }
                    const TBarlineEntry& entry = block[cursor[i]];
                    if (entry.right < table.entries[i].leftX || entry.kind == 0) {
                        ++cursor[i];
                        continue;
                    }
                    const int F = map(i, entry);
                    // The same barline usually turns up in several gaps. A piece within the
                    // tolerance of the last merged position or of this round's best is passed over
                    // for good, so on near ties the upper gap's piece is the one kept.
                    if (std::abs(F - lastMerged) <= tol || (bestStave >= 0 && std::abs(F - bestF) <= tol)) {
                        ++cursor[i];
                        continue;
                    }
                    if (F < bestF) {
                        bestF = F;
                        bestStave = i;
                    }
                    // The piece stays under its cursor: it is either this round's best or comes up
                    // again in the next round.
                    break;
                }
            }
            if (bestStave < 0 || write >= kBarlineBlockEntries)
                break;
            TBarlineEntry copy = space[bestStave][cursor[bestStave]];
            // The chosen piece's cursor is not advanced here. In the next round its distance to
            // this value is 0, within the tolerance, and that is what moves the cursor on; without
            // this line the same piece would be chosen again.
            lastMerged = bestF;
            const int C = copy.top - referenceY;
            int D = 0;
            if (mode == 1) {
                const int k = skew[z - 1] == 0 ? kLevel : skew[z - 1];
                D = -((std::abs(k) / 2 + C) / k);
            } else {
                D = OffsetTerm(table.entries[bestStave], copy.left);
            }
            copy.bottom = static_cast<std::int16_t>(copy.bottom - C);
            // The entry is widened by the shift on both sides rather than moved, so it covers the
            // place in the gap as well as the one on the first stave: columns 500 to 506 with a
            // shift of 3 become 497 to 509. The top and bottom move up together, which keeps the
            // height.
            copy.left = static_cast<std::int16_t>(copy.left - std::abs(D));
            copy.right = static_cast<std::int16_t>(copy.right + std::abs(D));
            copy.top = static_cast<std::int16_t>(referenceY);
            copy.kind = 4;
            if (write > 1 && copy.left - merged[write - 1].left < 8 * u) {
                // Two merged positions this close would be taken for one; the shift says which one moves.
                if (D < 0) {
                    // Both edges move together to keep the width. Either branch sets the two
                    // positions one unit further apart; with no shift they stay as they are.
                    merged[write - 1].left = static_cast<std::int16_t>(merged[write - 1].left - u);
                    merged[write - 1].right = static_cast<std::int16_t>(merged[write - 1].right - u);
                } else if (D > 0) {
                    copy.left = static_cast<std::int16_t>(copy.left + u);
                    copy.right = static_cast<std::int16_t>(copy.right + u);
                }
            }
            merged[write++] = copy;
        }
        merged.SetNextFree(write);
        m_skewSteps = skew;
        b = z;
    }
}

// Finds the stroke nearest the middle of the window whose columns reach the threshold and returns
// its width class: 0 for none, 2 for thin, 4 for thick, 0x20 for too wide. With a unit of 3 the
// classes end at 6 and 15 columns. If nothing is found, the width is 0 and the left edge is the
// window's middle.
int CBarlineFinder::MeasureStroke(const TWindow& window, int threshold, int& left, int& width) const {
    const int u = m_scale.unit;
    const TProfile p = Columns(window.left, window.top, window.right, window.bottom);
    const int n = static_cast<int>(p.counts.size());
    const int middle = n / 2;
    int found = -1;
    for (int d = 0; d <= n && found < 0; ++d) {
        // The search goes outwards from the middle, the left side first, so of two strokes equally
        // far away the left one is taken.
        if (middle - d >= 0 && middle - d < n && p.counts[middle - d] >= threshold)
            found = middle - d;
        else if (middle + d < n && p.counts[middle + d] >= threshold)
            found = middle + d;
    }
    if (found < 0) {
        left = window.left + middle;
        width = 0;
        return 0;
    }
    int start = found;
    int end = found + 1;
    int d = threshold;
    while (start > 0 && p.counts[start - 1] >= d)
        --start;
    while (end < n && p.counts[end] >= d)
        ++end;
    if (m_scale.dpi <= 192) {
        // At low resolution the edges grow once more with a limit a sixteenth lower, to take in a
        // stroke's paler border columns: a threshold of 32 becomes 30. Starting here with the
        // lower limit could have found other ink nearer the middle.
        d -= d / 16;
        while (start > 0 && p.counts[start - 1] >= d)
            --start;
        while (end < n && p.counts[end] >= d)
            ++end;
    }
    left = window.left + start;
    width = end - start;
    const int c = u == 1 ? 4 : 2 * u;
    if (width <= c)
        return 2;
    if (width > std::max(u, 3) + 2 * c)
        return 0x20;
    return 4;
}

// How often each stave's barline failed to continue into the gap above and below it: summed over the accepted
// positions of the system, and for the position being tested.
struct CBarlineFinder::TGapMisses {
    std::array<int, kMaxStaves> above{};
    std::array<int, kMaxStaves> below{};
    std::array<int, kMaxStaves> pendingAbove{};
    std::array<int, kMaxStaves> pendingBelow{};
};

// A barline drawn through a system runs from the top line of its first stave to the bottom line of its last. A
// stroke that stops a space or more inside either of those staves is no barline, however well it crosses the
// staves and gaps between: it is the stem of a chord whose heads stand on several staves, which ends at a head.
bool CBarlineFinder::ReachesOuterLine(int s, int a, int z, const TBarlineEntry& entry, const TStaveEntry& stave) const {
    // Only the two outer staves of a system have an end to check; strokes pass through the inner
    // ones.
    if (z - a < 2 || (s != a && s != z - 1))
        return true;
    const int u = m_scale.unit;
    const int sp = stave.spacing;
    int y1 = 0;
    int yn = 0;
    if (LinesAt(stave, entry.left, y1, yn) <= 3)
        return true;
    // On the first stave the space below the top line is probed, on the last the space above the
    // bottom line. With a spacing of 20 and a unit of 3, more than 17 rows must be filled, which a
    // stroke ending at a head further inside does not reach.
    const int top = s == a ? y1 : yn - sp;
    const int bottom = s == a ? y1 + sp : yn;
    return Columns(entry.left, top, entry.right, bottom).max > sp - u;
}

// Works in two passes. The first looks for the stroke on each stave of the system and writes it to
// the same slot everywhere; the second tests what was found and accepts or refuses the position as
// a whole. Slots are claimed at the very end, so a refused position is simply overwritten by the
// next one.
bool CBarlineFinder::FindSystemBarline(int i, int a, int z, int referenceY, int mode, TSystemTable& table,
                                       TBarlineTable& barlines, const TBarlineBlock& merged, TGapMisses& misses) {
    const int u = m_scale.unit;
    const int n = z - a;
    const TBarlineEntry& P = merged[i];
    const int X = barlines[a].NextFree();
    if (X >= kBarlineBlockEntries)
        return false;
    const TStaveEntry& first = table.entries[a];
    const int alignment = first.barlineAlignment[2];
    // A stroke clear of the neighbouring positions can be judged on its own; one close to another position may
    // share its columns with that one's stroke.
    const bool apart = (i == 1 || P.left - merged[i - 1].right >= 2 * u) &&
                       (i + 1 >= merged.NextFree() || merged[i + 1].left - P.right >= 2 * u);
    std::array<int, kMaxStaves> shift{};
    std::array<int, kMaxStaves> position{};
    std::array<bool, kMaxStaves> sidesChecked{};
    int h = 0;
    int contributing = 0;
    for (int s = a; s < z; ++s) {
        TStaveEntry& stave = table.entries[s];
        table.cursor = s;
        if (mode == 0)
            stave.barlineFlags |= kBarlineSkipSearch;
        const int sp = stave.spacing;
        const int L = stave.leftX;
        const int R = stave.rightX;
        int l = P.left;
        // So close to the stave's start the position stands for the opening stroke, which is
        // expected at the stave's own left edge whatever the mapping says.
        if (P.left - L < sp) {
            l = L;
        } else if (alignment == 1) {
            // This undoes the slant mapping of MergeSpaceBarlines: what was added to reach the
            // first stave is taken off again for this one. The first stave itself needs no
            // correction.
            const int k = s == a ? 0 : m_skewSteps[s];
            int y1 = 0;
            int yn = 0;
            LinesAt(stave, P.left, y1, yn);
            if (k != 0 && k != kLevel)
                l = P.left - (std::abs(k) / 2 + (y1 - referenceY)) / k;
        } else if (R > L) {
            l = P.left + OffsetTerm(stave, P.left);
        }
        position[s] = l;
        shift[s] = h;
        // The window covers the merged position and half a space on either side of the expected
        // place, moved by the drift seen on the staves above. For a position at 500 to 506, an
        // expected place of 503, a drift of 2 and a spacing of 20, it runs from 495 to 521.
        int left = std::max(0, std::min<int>(P.left, h + l - sp / 2));
        int right = std::min(m_scale.width, P.right + std::max(0, h + sp / 2 + l - P.left));
        if (i + 1 < merged.NextFree() && merged[i + 1].left < right) {
            // The window slides away from the neighbouring position by half of the overlap and
            // keeps its width, so that the neighbour's stroke is less likely to be the one nearest
            // the middle.
            const int move = (right - merged[i + 1].left + 1) / 2;
            left -= move;
            right -= move;
        } else if (i > 1 && merged[i - 1].right > left) {
            const int move = (merged[i - 1].right - left) / 2;
            left += move;
            right += move;
        }
        int y1 = 0;
        int yn = 0;
        const int lines = LinesAt(stave, P.left, y1, yn);
        if (lines <= 3) {
            // Three lines or fewer give too few rows to tell a barline from a stem, so the window
            // takes in one more space on both sides.
            y1 -= sp;
            yn += sp;
        }
        const TWindow window = Clip(left, y1 - u, right, yn + u);
        TBarlineEntry& entry = barlines[s][X];
        // A cleared entry, with a left edge of 0, stands for no stroke on this stave. The
        // comparison of the staves further down relies on it, so it must come before the first way
        // out of this turn.
        entry = TBarlineEntry{};
        if (window.left >= window.right || window.top >= window.bottom)
            continue;
        const int T = Columns(window.left, window.top, window.right, window.bottom).max;
        const bool tall = m_scale.dpi > 192 ? T > 2 * sp + sp / 2 : T > 2 * sp - sp / 2;
        // For a tall stroke the limit follows its own height: 86 rows with a unit of 3 give 86 - 5
        // - 3 = 78, so only columns nearly as tall count as its width. For a short one the limit
        // is fixed at a space and a half.
        const int t = tall ? T - T / 16 - u : sp + sp / 2;
        int strokeLeft = 0;
        int width = 0;
        int g = MeasureStroke(window, t, strokeLeft, width);
        if (g == 0 || g == 0x20 || (g == 4 && T < 4 * sp - sp / 2))
            continue;
        // The stroke was already taken for the previous position on this stave; entering it again
        // would double the barline.
        if (X >= 2 && std::abs(strokeLeft - barlines[s][X - 1].left) < u / 2)
            continue;
        if (strokeLeft + u < L) {
            g = 2;
            strokeLeft = L;
            width = u > 2 ? u : 3;
        }
        entry.left = static_cast<std::int16_t>(strokeLeft);
        entry.right = static_cast<std::int16_t>(strokeLeft + width);
        // The rows are those of the search window, a unit beyond the outer lines unless the page
        // ends there, and not the stroke's measured ends. The tests of the second pass count their
        // gaps from these rows.
        entry.top = static_cast<std::int16_t>(window.top);
        entry.bottom = static_cast<std::int16_t>(window.bottom);
        entry.kind = static_cast<std::uint16_t>(g);
        if (strokeLeft >= L + sp && strokeLeft + width <= R - sp &&
            !(stave.pairFlags & (kPairJoinedBelowBit | kPairSearchAbove)) && apart) {
            sidesChecked[s] = true;
            TBarlineEntry rect = entry;
            // The side tests expect the rows of the stave's outer lines, so they get a copy
            // without the window's margin.
            rect.top = static_cast<std::int16_t>(y1);
            rect.bottom = static_cast<std::int16_t>(yn);
            if (CheckSystemBarline(stave, rect) != 1) {
                entry = TBarlineEntry{};
                continue;
            }
            entry.kind |= kBarlineWeak;
        }
        if (strokeLeft - 2 * u < L)
            entry.kind = kBarlineOpening;
        // The drift carries over to the next stave, so a system that bends slowly is followed down
        // the page. A stave without a stroke leaves it unchanged.
        h = strokeLeft - l;
        shift[s] = h;
        ++contributing;
    }
    // Nothing stands at the position on any stave: there is nothing to accept.
    if (contributing == 0)
        return false;

    // How far the staves disagree about the stroke's place once each is mapped back to the first stave.
    int sum = 0;
    for (int s = a + 1; s < z; ++s)
        sum += shift[s];
    int deviation = 0;
    int sigma = 0;
    // Without a stroke on the first stave there is nothing to measure the others against: the position then
    // goes through the stave checks (a stroke on one stave alone, such as a stem of a beam that crosses into
    // the gap, would otherwise count as disagreeing staves and be accepted unchecked).
    const bool firstFound = barlines[a][X].left != 0;
    for (int s = a + 1; s < z; ++s) {
        const TBarlineEntry& entry = barlines[s][X];
        if (entry.left == 0)
            continue;
        const int reduced = shift[s] - sum / n;
        // The stroke's distance from its expected place is carried back to the merged position,
        // which makes strokes on differently placed staves comparable. What the staves drift in
        // common is taken off before the difference counts.
        const int mapped = entry.left + (P.left - position[s]);
        if (firstFound)
            deviation = std::max(deviation, std::abs(mapped - barlines[a][X].left - reduced));
        sigma = table.entries[s].spacing;
    }
    if (sigma == 0) {
        const TStaveEntry& last = table.entries[z - 1];
        sigma = last.spacing + (sidesChecked[z - 1] ? last.typicalBlack / 8 : 0);
    }

    bool accepted = true;
    // The stave tests run only while the strokes agree to within three quarters of a space, 15
    // pixels for a spacing of 20. Beyond that the position is accepted without them and adds no
    // gap misses.
    if (deviation < sigma / 2 + sigma / 4) {
        // Both counters run down and refuse the position below zero. With four staves one failure
        // is let through and the second refuses; with fewer than four the first one does.
        int failures = n / 4;
        int thinness = n / 4;
        bool shortOfTheSystem = false;
        bool allPassed = true;
        for (int s = a; s < z; ++s) {
            const TStaveEntry& stave = table.entries[s];
            const TBarlineEntry& entry = barlines[s][X];
            const int e = stave.typicalBlack;
            const int sp = stave.spacing;
            const int left = entry.left;
            const int top = entry.top;
            const int right = entry.right;
            const int bottom = entry.bottom;
            const int probeLeft = left - sigma / 2;
            const int probeRight = right + sigma / 2;
            auto core = [&](int rowsTop, int rowsBottom, int tallest) {
                return MeasureStrokeCore(Clip(probeLeft, rowsTop, probeRight, rowsBottom), e + e / 4, tallest);
            };
            // The stroke runs through the rows: nearly as tall as `height`, with a barline's core, or it closes
            // the stave, or it is the second stroke of a pair.
            auto confirmed = [&](int rowsTop, int rowsBottom, int height) {
                const int tallest = Columns(probeLeft, rowsTop, probeRight, rowsBottom).max;
                if (tallest <= height - u - u / 2)
                    return false;
                if (core(rowsTop, rowsBottom, tallest) != 0)
                    return true;
                if (i + 1 >= merged.NextFree() && stave.rightX - left < 4 * sigma)
                    return true;
                return X >= 3 && left - barlines[s][X - 1].right <= u;
            };
            if (stave.pairFlags & kPairsCommon) {
                failures = n / 2 + n / 4;
                const int tallest = Columns(probeLeft, top, probeRight, bottom).max;
                if (tallest > bottom - top - 2 * u && core(top, bottom, tallest) == 0)
                    --failures;
            }
            misses.pendingAbove[s] = 0;
            misses.pendingBelow[s] = 0;
            if (std::abs(left - stave.leftX) <= 2 * sigma)
                continue;
            if (!ReachesOuterLine(s, a, z, entry, stave))
                shortOfTheSystem = true;
            // Each probe takes in the stave and one more space on the side in question. The result
            // is held back, because it should count against the gap only if the position turns out
            // to be a barline.
            misses.pendingAbove[s] = confirmed(top - sigma, bottom, bottom - top + sigma) ? 0 : 1;
            misses.pendingBelow[s] = confirmed(top, bottom + sigma, bottom + sigma - top) ? 0 : 1;

            const bool spaceAbove = stave.barlineFlags & kBarlineSpaceAbove;
            const bool spaceBelow = stave.barlineFlags & kBarlineSpaceBelow;
            auto gapEmpty = [&](int rowsTop, int rowsBottom) {
                return Columns(probeLeft, rowsTop, probeRight, rowsBottom).max < u;
            };
            // What the stroke must do at the two ends depends on the flags: it has to run on into
            // a gap that holds space barlines, while a gap without them has to be empty beside the
            // stave.
            bool continues = false;
            if (spaceAbove && spaceBelow) {
                const int rowsTop = top - u - sigma;
                const int rowsBottom = bottom + u + sigma;
                const int tallest = Columns(probeLeft, rowsTop, probeRight, rowsBottom).max;
                continues = tallest > rowsBottom - rowsTop - u && core(rowsTop, rowsBottom, tallest) != 0;
            } else if (spaceBelow) {
                continues = gapEmpty(top - u - sigma, top - u) && confirmed(top, bottom + sigma, bottom + sigma - top);
            } else if (spaceAbove) {
                continues =
                    gapEmpty(bottom + u, bottom + u + sigma) && confirmed(top - sigma, bottom, bottom - top + sigma);
            } else {
                continues = gapEmpty(top - u - sigma, top - u) && gapEmpty(bottom + u, bottom + u + sigma) &&
                            confirmed(top - u, bottom + u, bottom - top);
            }
            if (!continues) {
                // The second chance for a stroke that failed the plain test. The bottom end is
                // tested only if no space barlines lie below and the top has passed, so a stave
                // costs at most one failure here.
                int ok = spaceAbove ? 1 : StopsAtTop(entry, stave);
                if (spaceBelow) {
                    failures -= ok == 0;
                } else if (ok != 0 && StopsAtBottom(entry, stave) == 0) {
                    ok = 0;
                    --failures;
                } else if (ok == 0) {
                    --failures;
                }
                allPassed = allPassed && ok != 0;
            }
            if (m_scale.dpi > 192) {
                const int lines = std::clamp(stave.samples[0].lineCount, 0, kMaxSampleLines);
                // The stroke must be taller than a share of the stave that grows with its lines:
                // with a typical black of 10 and a spacing of 20, more than 50 rows for five lines
                // and more than 30 for three.
                if (Columns(left - u, top, right + u, bottom).max <= (e + 2 * sp) * lines / 5)
                    --thinness;
            }
        }
        // Strokes that stop short of an outer line, or too many low ones, refuse the position by
        // themselves. Used-up failures do so only if some stave also failed its end tests.
        accepted = !((!allPassed && failures < 0) || thinness < 0 || shortOfTheSystem);
    }
    for (int s = a; s < z; ++s) {
        if (accepted) {
            misses.above[s] += misses.pendingAbove[s];
            misses.below[s] += misses.pendingBelow[s];
        }
        misses.pendingAbove[s] = 0;
        misses.pendingBelow[s] = 0;
    }
    if (!accepted)
        return false;
    // The slot is claimed on every stave at once, even where no stroke was found. The same slot
    // number therefore means the same position throughout the system, which is why the first
    // stave's next free slot can serve for all.
    for (int s = a; s < z; ++s)
        barlines[s].SetNextFree(X + 1);
    return true;
}

// Tests the merged positions from left to right, then uses the gap misses they collected to
// correct the flags, and classifies the widths last, when the lists are complete. The order
// matters because a position is compared with the stroke accepted just before it.
void CBarlineFinder::SearchSystemBarlines(int a, int z, int mode, TSystemTable& table, TBarlineTable& barlines,
                                          const TBarlineBlock& merged) {
    const int u = m_scale.unit;
    TGapMisses misses;
    int referenceY = TopLine(table.entries[a].samples[0]) - u;
    if (merged.NextFree() > 1) {
        TStaveLines lines;
        lines.x = merged[1].left;
        InterpolateStaveLines(lines, table.entries[a]);
        referenceY = lines.y[0];
    }
    for (int i = 1; i < merged.NextFree(); ++i)
        if (merged[i].kind != 0)
            FindSystemBarline(i, a, z, referenceY, mode, table, barlines, merged, misses);
    // Staves whose barlines keep stopping at a gap are not joined across it after all.
    if (table.entries[a].pairFlags & kPairsCommon) {
        for (int s = a; s < z; ++s) {
            TStaveEntry& stave = table.entries[s];
            int count = barlines[s].NextFree();
            count -= stave.systemFlags != 0;
            count -= stave.pairFlags != 0;
            if (count <= 0) {
                // One stave with hardly any barlines is enough to give up the joining for the
                // whole system, as the flags describe gaps shared between staves.
                for (int k = a; k < z; ++k) {
                    table.entries[k].pairFlags &= ~(kPairsCommon | kPairSearchAbove | kPairJoinedBelowBit);
                    table.entries[k].barlineFlags &= ~(kBarlineSkipSearch | kBarlineSpaceAbove | kBarlineSpaceBelow);
                }
                break;
            }
            // More than half must have missed: with a count of 5 it takes three. A gap is recorded
            // on both of its staves, so the neighbour's matching flags are cleared along with this
            // stave's, or the two would disagree about it.
            if (misses.above[s] > count / 2) {
                stave.barlineFlags &= ~kBarlineSpaceAbove;
                stave.pairFlags &= ~kPairSearchAbove;
                if (s > a) {
                    table.entries[s - 1].barlineFlags &= ~kBarlineSpaceBelow;
                    table.entries[s - 1].pairFlags &= ~kPairJoinedBelowBit;
                }
            }
            if (misses.below[s] > count / 2) {
                stave.barlineFlags &= ~kBarlineSpaceBelow;
                stave.pairFlags &= ~kPairJoinedBelowBit;
                if (s + 1 < z) {
                    table.entries[s + 1].barlineFlags &= ~kBarlineSpaceAbove;
                    table.entries[s + 1].pairFlags &= ~kPairSearchAbove;
                }
            }
        }
    }
    ClassifyBarlineWidths(barlines, a, z);
}

// The last step of the system pass: it needs the flags from FindSpaceBarlines and the merged lists
// from MergeSpaceBarlines. Every system it visits starts with empty barline lists, whatever they
// held before.
void CBarlineFinder::ApplySystemBarlines(TSystemTable& table, TBarlineTable& barlines, const TBarlineTable& space) {
    const int count = std::clamp(table.count, 0, kMaxStaves);
    for (int a = 0; a + 1 < count;) {
        int z = a + 1;
        while (z < count && (table.entries[z].systemFlags & kSystemJoinedAbove))
            ++z;
        for (int s = a; s < z; ++s)
            barlines[s].SetNextFree(1);
        bool spaced = false;
        for (int s = a + 1; s < z; ++s)
            spaced = spaced || (table.entries[s].barlineFlags & kBarlineSpaceAbove);
        if (spaced) {
            SearchSystemBarlines(a, z, 0, table, barlines, space[a]);
            // Fewer than three accepted positions are too thin a result to rely on, so the flag
            // set during the search is taken back.
            for (int s = a; s < z; ++s)
                if (barlines[s].NextFree() < 4)
                    table.entries[s].barlineFlags &= ~kBarlineSkipSearch;
        } else {
            for (int s = a; s < z; ++s) {
                table.entries[s].pairFlags &= ~(kPairsCommon | kPairSearchAbove | kPairJoinedBelowBit);
                table.entries[s].barlineFlags &= ~(kBarlineSkipSearch | kBarlineSpaceAbove | kBarlineSpaceBelow);
            }
            // The page's last system, reached without space barlines, still gets its widths classified.
            if (z == count && z - a > 1)
                SearchSystemBarlines(a, z, 1, table, barlines, space[a]);
        }
        a = z;
    }
    table.cursor = 0;
}

}  // namespace corv
