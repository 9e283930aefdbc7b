// Grouping the staves of a page into systems: marks at the left ends, barlines across the gaps at the right
// ends, and two-stave pages.

#include "recognition/driver/CSystemFinder.h"

#include "base/StringTable.h"
#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

// Id of the text GetSystems puts into m_error when JoinPairs returns false.
constexpr int kStrGetSystemsMemory = 90450;

int LineY(const TStaveSample& sample, int line) {
    return sample.y[std::clamp(std::min(line, sample.lineCount - 1), 0, kMaxSampleLines - 1)];
}

int LastLineY(const TStaveSample& sample) {
    return LineY(sample, sample.lineCount - 1);
}

// A sampleCount of 0 still yields samples[0], and one above kMaxSamples yields the last slot.
TStaveSample& LastSample(TStaveEntry& entry) {
    return entry.samples[std::clamp(entry.sampleCount, 1, kMaxSamples) - 1];
}

// Keeps the entry's left x and its first sample's x in step. References to samples[0] held by the
// callers see the new x at once.
void SetLeft(TStaveEntry& entry, int x) {
    entry.leftX = x;
    entry.samples[0].x = x;
}

}  // namespace

CSystemFinder::CSystemFinder(const CRleImage& image, const TPageScale& scale) : m_image(image), m_scale(scale) {}

// Each call overwrites m_profile, so a caller must finish reading the counts of one window, or
// copy them, before it profiles the next.
int CSystemFinder::Profile(const TWindow& window) {
    ColumnProfile(m_image, window, m_profile);
    return m_profile.max;
}

// With left 100, counts 5, 0, 7, 7 and threshold 2, the scan passes the two 7s and returns 101.
// Limiting size to the window's width keeps surplus counts out of the scan.
int CSystemFinder::RightmostColumnBelow(int threshold, const TWindow& window, const TProfile& profile) {
    const int size = std::min(static_cast<int>(profile.counts.size()), window.right - window.left);
    int i = size - 1;
    while (i >= 0 && profile.counts[i] >= threshold)
        --i;
    return window.left + i;
}

// With left 100, counts 0, 9, 3, 1 and threshold 5, the result is 101. A result of left - 1 means
// no column qualified, and callers have to catch that through their own range tests.
int CSystemFinder::RightmostColumnAtLeast(int threshold, const TWindow& window, const TProfile& profile) {
    const int size = std::min(static_cast<int>(profile.counts.size()), window.right - window.left);
    int i = size - 1;
    while (i >= 0 && profile.counts[i] < threshold)
        --i;
    return window.left + i;
}

// The order of the steps matters: JoinLeftEnds clears all flags and sets the left xs, JoinPairs
// places its gap windows by those xs and settles the joins, and ConfirmRightEnds reads the settled
// joins.
bool CSystemFinder::GetSystems(TSystemTable& table) {
    m_error.clear();
    const int count = std::clamp(table.count, 0, kMaxStaves);
    // An empty table must stop here, because JoinLeftEnds writes to entries[0] and entries[count -
    // 1] without a test of its own.
    if (count == 0)
        return true;
    JoinLeftEnds(table);
    if (!JoinPairs(table)) {
        m_error = GetString(kStrGetSystemsMemory);
        return false;
    }
    ConfirmRightEnds(table);

    // A system whose right-end joins were not all confirmed is assumed joined there too.
    for (int i = 0; i < count; ++i) {
        const TStaveEntry& top = table.entries[i];
        // Only the top stave of a system passes: joined below but not above. Single staves are
        // skipped.
        if ((top.systemFlags & kSystemJoinedAbove) || !(top.systemFlags & kSystemJoinedBelow))
            continue;
        int last = i;
        while (last + 1 < count && (table.entries[last].systemFlags & kSystemJoinedBelow))
            ++last;
        bool unconfirmed = false;
        for (int k = i; k < last; ++k)
            unconfirmed = unconfirmed || !(table.entries[k].pairFlags & kPairBarlineConfirmed);
        // One unconfirmed pair is enough to mark every pair of the system, including those whose
        // barline was found.
        if (unconfirmed)
            for (int k = i; k < last; ++k) {
                table.entries[k].pairFlags |= kPairAssumed | kPairJoinedBelow;
                table.entries[k + 1].pairFlags |= kPairAssumed | kPairJoinedAbove;
            }
        // Only systems of three or more staves qualify: i = 2 and last = 4 make three. When every
        // pair is joined below, all their staves get kPairAssumed even if each barline was
        // confirmed.
        bool joined = last - i + 1 > 2;
        for (int k = i; k < last; ++k)
            joined = joined && (table.entries[k].pairFlags & kPairJoinedBelow);
        if (joined)
            for (int k = i; k <= last; ++k)
                table.entries[k].pairFlags |= kPairAssumed;
        // The loop's own increment then moves on to the first stave after this system.
        i = last;
    }
    // An odd number of staves cannot consist of two-stave systems alone.
    if (count % 2 == 0)
        PairStaves(table);
    return true;
}

// A tall stroke at a stave's start (bracket, brace or system barline) marks it; one reaching the stave below
// joins the two.
void CSystemFinder::JoinLeftEnds(TSystemTable& table) {
    const int unit = m_scale.unit;
    const int width = m_scale.width;
    const int height = m_scale.height;
    const int count = std::clamp(table.count, 0, kMaxStaves);
    for (int i = 0; i < count; ++i) {
        TStaveEntry& entry = table.entries[i];
        entry.systemFlags = 0;
        entry.pairFlags = 0;
        entry.barlineFlags = 0;
        const int s = entry.spacing;
        const TStaveSample& first = entry.samples[0];
        // Runs from two spacings above the top line to the fourth line, one spacing to either side
        // of the first sample. On a five-line stave with spacing 20 that is about 100 rows: a
        // column of 50 or more is a mark, and one above 80 must also rise well over the top line.
        const TWindow a{std::max(0, first.x - s), std::max(0, first.y[0] - 2 * s), std::min(width, first.x + s),
                        std::min(height, LineY(first, 3))};
        if (Profile(a) < 2 * s + s / 2) {
            // Where the lines stop going left is read on the stave's own rows: a bar number printed above the
            // stave's start would otherwise carry the left x along with it.
            const TWindow lines{a.left, std::max(0, first.y[0] - unit), a.right, a.bottom};
            Profile(lines);
            entry.leftX = RightmostColumnBelow(std::max(unit, 2), lines, m_profile);
        } else {
            // m_profile still holds window a here, since the branch that profiles other rows was
            // not taken.
            entry.systemFlags = m_profile.max > 4 * s ? kSystemMarkAtLeft | kSystemJoinedAbove : kSystemMarkAtLeft;
            SetLeft(entry, RightmostColumnAtLeast(2 * s + s / 2, a, m_profile) - unit);
        }
        // The mirror of window a, from the second line to two spacings below the last, placed
        // around the left x just found. With spacing 20 a stroke again needs more than 80 of about
        // 100 rows.
        const TWindow b{std::max(0, entry.leftX - s), std::max(0, LineY(first, 1)), std::min(width, entry.leftX + s),
                        std::min(height, LastLineY(first) + 2 * s)};
        if (Profile(b) > 4 * s) {
            // A mark found by the upper window has already fixed the left x, so this stroke moves
            // it only when there was none.
            if (entry.systemFlags == 0)
                SetLeft(entry, RightmostColumnAtLeast(4 * s, b, m_profile) - unit);
            entry.systemFlags |= kSystemJoinedBelow;
        }
    }
    // The outermost staves have no neighbour on that side, and JoinPairs does not touch these two
    // flags.
    table.entries[0].systemFlags &= ~kSystemJoinedAbove;
    table.entries[count - 1].systemFlags &= ~kSystemJoinedBelow;
}

// The gap between two neighbouring staves at their left ends: a line crossing most of it joins them.
bool CSystemFinder::JoinPairs(TSystemTable& table) {
    const int unit = m_scale.unit;
    const int width = m_scale.width;
    const int height = m_scale.height;
    const int count = std::clamp(table.count, 0, kMaxStaves);
    const int near = std::max(4, 2 * unit);
    // Number of staves linked without a break, counting the current upper one; a failed pair
    // starts it again at 1.
    int chain = 1;
    int previous = 0;        // connecting line of the pair above
    int beforePrevious = 0;  // and of the pair above that
    for (int i = 0; i + 1 < count; ++i) {
        TStaveEntry& upper = table.entries[i];
        TStaveEntry& lower = table.entries[i + 1];
        const int su = upper.spacing;
        const int sl = lower.spacing;
        const int spacing = std::max(su, sl);
        const TStaveSample& upperFirst = upper.samples[0];
        const TStaveSample& lowerFirst = lower.samples[0];
        const int gap = lowerFirst.y[0] - LastLineY(upperFirst);
        // Trims both ends of the gap so that signs close to the staves weigh less. A gap of 200
        // with spacing 20 gives q = 40 and leaves the middle 120 rows; a gap of two spacings or
        // less is used whole.
        const int q = std::max(0, gap - 2 * spacing) / 4;
        // innerLeft is the smaller of the two xs and outerLeft the larger, so the window covers
        // both staves' starts with two spacings to spare.
        const int innerLeft = std::min(upper.leftX, lower.leftX);
        const int outerLeft = std::max(upper.leftX, lower.leftX);
        const TWindow window{std::max(unit, innerLeft - 2 * spacing), LastLineY(upperFirst) + q,
                             std::min(width, outerLeft + 2 * spacing), lowerFirst.y[0] - q};
        if (window.right - window.left >= width)
            return false;
        const int gh = window.bottom - window.top;
        const int m = Profile(window);
        const int h = RightmostColumnAtLeast(3 * gh / 4, window, m_profile) - unit;
        // For gh = 120 the tallest column must exceed 75, and h needs a column of at least 90. If
        // none reaches 90, h falls left of the window and the second test fails. The last test
        // turns down a line lying too far right for the height of the gap.
        if (!(m > gh / 2 + gh / 8 && window.left + unit < h && h - window.left < 4 * gh)) {
            upper.systemFlags &= ~kSystemJoinedBelow;
            lower.systemFlags &= ~kSystemJoinedAbove;
            chain = 1;
            continue;
        }
        ++chain;
        int c = h;
        // The line lies left of both staves, so a weaker column, half the gap instead of three
        // quarters, may be taken further right. It is refused when it sits at the window's right
        // edge.
        if (h + 2 * unit < innerLeft) {
            const int x = RightmostColumnAtLeast(gh / 2, window, m_profile) - unit;
            // The line lies right of both staves, so a stronger column, seven eighths of the gap,
            // is looked for further left. If none is found, x drops below the window's left and h
            // is kept.
            c = x < window.right - 2 * unit ? x : h;
        } else if (outerLeft < h - 2 * unit) {
            const int x = RightmostColumnAtLeast(gh - gh / 8, window, m_profile) - unit;
            c = x > window.left + 2 * unit ? x : h;
        }
        const int clear = (gh + 4) / 8;
        // Must run before SetLeft replaces the old xs it compares with. For gh = 120 the line has
        // to lie more than 15 columns left of a stave's start.
        if (c < upper.leftX - clear || c < lower.leftX - clear) {
            upper.leftConnection |= 8;
            lower.leftConnection |= 4;
        }
        SetLeft(upper, c);
        SetLeft(lower, c);
        // A connecting line that jumps while the one before it agrees with the one above that: the stave two
        // above follows the jump.
        if (chain > 2 && std::abs(c - previous) > near && (chain == 3 || std::abs(c - beforePrevious) <= near)) {
            TStaveEntry& twoAbove = table.entries[i - 1];
            // A stave that already starts more than two units left of the new line is left alone.
            if (twoAbove.leftX >= c - 2 * unit) {
                SetLeft(twoAbove, c);
                twoAbove.leftConnection = 4;
            }
        }
        upper.systemFlags |= kSystemJoinedBelow;
        lower.systemFlags |= kSystemJoinedAbove;
        beforePrevious = previous;
        // Holds the x from the gap, before the fine alignment below, so the jump test compares
        // like with like.
        previous = c;

        // Fine alignment on the part of the line that runs along each stave.
        const TWindow upperWindow{std::max(0, c - su / 2), std::max(0, LineY(upperFirst, 2)),
                                  std::min(width, c + su / 2), std::min(height, LastLineY(upperFirst) + 2 * su)};
        Profile(upperWindow);
        const int xu = RightmostColumnAtLeast(3 * su, upperWindow, m_profile) - unit;
        if (std::abs(xu - upper.leftX) <= 2 * unit)
            SetLeft(upper, xu);
        // Searched around xu, the x just measured on the upper stave, not around c.
        const TWindow lowerWindow{std::max(0, xu - sl / 2), std::max(0, lowerFirst.y[0] - 2 * sl),
                                  std::min(width, xu + sl / 2), std::min(height, LineY(lowerFirst, 2))};
        Profile(lowerWindow);
        const int xl = RightmostColumnAtLeast(3 * sl, lowerWindow, m_profile) - unit;
        if (std::abs(xl - lower.leftX) <= 2 * unit)
            SetLeft(lower, xl);
    }
    return true;
}

// A barline across the gap between the right ends of two staves confirms their join.
void CSystemFinder::ConfirmRightEnds(TSystemTable& table) {
    const int unit = m_scale.unit;
    const int width = m_scale.width;
    const int height = m_scale.height;
    const int count = std::clamp(table.count, 0, kMaxStaves);
    for (int i = 0; i + 1 < count; ++i) {
        TStaveEntry& upper = table.entries[i];
        TStaveEntry& lower = table.entries[i + 1];
        const int su = upper.spacing;
        const int sl = lower.spacing;
        const int spacing = std::max(su, sl);
        TStaveSample& upperLast = LastSample(upper);
        TStaveSample& lowerLast = LastSample(lower);
        TWindow window{std::max(0, std::min(upper.rightX, lower.rightX) - 4 * spacing), 0,
                       std::min(width, std::max(upper.rightX, lower.rightX) + spacing / 2), 0};
        // A heavy stroke recorded for either stave limits the search to the columns left of its
        // middle.
        for (const TStaveEntry* entry : {&upper, &lower})
            if (entry->heavyStroke[0] != 0)
                window.right = std::min(window.right, (entry->heavyStroke[0] + entry->heavyStroke[1]) / 2);
        const bool joined = (upper.systemFlags & kSystemJoinedBelow) && (lower.systemFlags & kSystemJoinedAbove);

        // Strips along the lower part of the upper stave and the upper part of the lower one, and the gap.
        auto measure = [&](int& strips, int& gh, int& m, int& mean) {
            strips = 0;
            TWindow strip = window;
            strip.top = std::max(0, LineY(upperLast, 3));
            strip.bottom = std::min(height, LineY(upperLast, 3) + 3 * su);
            strips += 2 * Profile(strip) > strip.bottom - strip.top;
            strip.top = std::max(0, LineY(lowerLast, 1) - 3 * sl);
            strip.bottom = std::min(height, LineY(lowerLast, 1));
            strips += 2 * Profile(strip) > strip.bottom - strip.top;
            window.top = std::max(0, LastLineY(upperLast));
            window.bottom = std::min(height, lowerLast.y[0]);
            gh = window.bottom - window.top;
            m = Profile(window);
            mean = m_profile.mean;
        };
        // Columns outside the profile count as 0, which ends the scans that run off its edge.
        auto at = [&](int x) {
            const int index = x - window.left;
            return index >= 0 && index < static_cast<int>(m_profile.counts.size()) ? m_profile.counts[index] : 0;
        };
        auto firstBelow = [&](int x, int threshold) {
            while (x < window.right && at(x) >= threshold)
                ++x;
            return x;
        };
        int strips = 0, gh = 0, m = 0, mean = 0;
        measure(strips, gh, m, mean);
        // Higher resolutions ask for a little more: a gap of 160 rows gives 90 above 192 dpi and
        // 80 otherwise.
        const int half = gh / 2 + (m_scale.dpi > 192 ? gh / 16 : 0);
        int a = 0, f = 0, r = 0;
        bool stroke = false;
        bool looked = false;
        if (strips == 2 && m > half) {
            looked = true;
            a = RightmostColumnAtLeast(3 * half / 4, window, m_profile);
            if (joined) {
                r = firstBelow(a + 1, sl);
                // Lies a third of the way down from the tallest column to the mean: m = 150 and
                // mean = 30 give 110. It never drops below two spacings.
                const int strong = std::max(m - (m - mean) / 3, 2 * sl);
                f = a;
                // Looking at the next column too lets the scan step over a single weak column
                // inside the stroke.
                while (f > window.left && (at(f) >= strong || at(f - 1) >= strong))
                    --f;
                // Anything as wide as a spacing plus one unit is too broad for a barline.
                if (r - f < unit + sl) {
                    const int beyond = lower.rightX - r;
                    // Pulls the lower stave's end back to the stroke when it overshoots by between
                    // one unit and one unit plus a spacing; larger differences are left alone.
                    if (beyond >= unit && beyond <= unit + sl) {
                        lower.rightX = r;
                        lowerLast.x = r;
                    }
                    stroke = true;
                }
            }
        } else {
            // Second attempt, with the window widened by eight spacings to the left. Above 192 dpi
            // the column must now fill over three quarters of the gap, since more music falls
            // inside the window.
            window.left = std::max(0, window.left - 8 * spacing);
            measure(strips, gh, m, mean);
            const int p = m_scale.dpi <= 192 ? gh - gh / 2 : gh - gh / 4;
            if (strips == 2 && m > p) {
                looked = true;
                a = RightmostColumnAtLeast(3 * p / 4, window, m_profile);
                r = firstBelow(a + 1, sl);
                f = a;
                while (f > window.left && at(f) >= 2 * sl)
                    --f;
                stroke = joined && r - f < unit + sl;
            }
        }
        if (stroke) {
            int confirmed = 0;
            for (TStaveEntry* entry : {&upper, &lower}) {
                // The cursor selects the stave whose lines are interpolated at x = a, so it has to
                // be set before the call.
                table.cursor = entry == &upper ? i : i + 1;
                TStaveLines lines;
                lines.x = a;
                InterpolateCurrentStaveLines(lines, table);
                const TWindow check{std::max(0, std::min(f - unit / 2, a - 2 * unit)), lines.y[0],
                                    std::min(width, std::max(a + 2 * unit, r + unit / 2)),
                                    lines.y[std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1]};
                // Only a result of 1 confirms; 0 and both negative results leave the flag unset.
                if (CheckVerticalStroke(*entry, check, entry->spacing) > 0) {
                    entry->pairFlags |= kPairBarlineConfirmed;
                    ++confirmed;
                }
            }
            // One confirmed stave keeps its own flag, but the pair is joined only when the stroke
            // holds on both.
            if (confirmed == 2) {
                upper.pairFlags |= kPairJoinedBelow;
                lower.pairFlags |= kPairJoinedAbove;
            }
        }
        // The lines of a stave may run on past the barline's x: follow them to where they stop.
        if (looked) {
            auto extend = [&](TStaveEntry& entry) {
                // A stave that already reaches the stroke needs no extending.
                if (entry.rightX >= a)
                    return;
                const TStaveSample& last = LastSample(entry);
                const TWindow reach{std::max(0, entry.rightX - unit), std::max(0, LineY(last, 2)),
                                    std::min(width, entry.rightX + 2 * spacing), std::min(height, LastLineY(last))};
                Profile(reach);
                const int gh2 = reach.bottom - reach.top;
                // Takes the rightmost column that fills seven eighths of the rows from the third
                // line to the last, 35 of 40 for spacing 20. If none does, the maximum keeps the
                // present x.
                entry.rightX = std::max(entry.rightX, RightmostColumnAtLeast(gh2 - gh2 / 8, reach, m_profile));
            };
            // From the second pair on, the upper stave was the lower one of the pair before, so
            // only the first pair handles its upper stave here.
            if (i == 0)
                extend(upper);
            extend(lower);
        }
    }
    table.cursor = 0;
}

// Whether the stroke in the window stands free: nothing but stave lines touches it on either side.
int CSystemFinder::CheckVerticalStroke(const TStaveEntry& entry, const TWindow& window, int reference) {
    const int unit = m_scale.unit;
    const int sp = reference;
    Profile(window);
    // A copy, because the strip measurements below overwrite m_profile.
    const TProfile columns = m_profile;
    const int size = static_cast<int>(columns.counts.size());
    if (size == 0)
        return 0;
    const int tallest = columns.max;
    // Halfway between the tallest column and the mean: 80 and 20 give 50. Neighbours of the peak
    // at or above this belong to the stroke.
    const int c = (tallest + columns.mean + 1) / 2;
    const int centre = size / 2;
    int peak = -1;
    // Searches outwards from the centre, so of several equally tall columns the nearest wins, the
    // right one on a tie.
    for (int step = 0; step < size && peak < 0; ++step) {
        if (centre + step < size && columns.counts[centre + step] == tallest)
            peak = centre + step;
        else if (centre - step >= 0 && columns.counts[centre - step] == tallest)
            peak = centre - step;
    }
    if (peak < 0)
        return 0;
    int g = peak;
    int h = peak + 1;
    while (g > 0 && columns.counts[g - 1] >= c)
        --g;
    while (h < size && columns.counts[h] >= c)
        ++h;
    g += window.left;
    h += window.left;
    const int middle = (g + h) / 2;
    auto within = [](int x, int target, int distance) { return std::abs(x - target) <= distance; };
    const int rightNear = 2 * unit + unit / 2;
    const int leftNear = unit + unit / 2;
    // With unit 3, a stroke within 7 columns of the right x or 4 of the left x is accepted without
    // looking at its sides.
    for (int x : {g, h, middle})
        if (within(x, entry.rightX, rightNear) || within(x, entry.leftX, leftNear))
            return 1;

    // The least filled column of a strip tells what runs along its whole width: stave lines do,
    // while a mark covering only some columns does not raise it.
    auto stripMin = [&](int left, int right, int top, int bottom) {
        Profile(TWindow{std::max(0, left), top, std::min(m_scale.width, right), bottom});
        return m_profile.counts.empty() ? 0 : m_profile.min;
    };
    const int lm = stripMin(g - 2 * unit, g, window.top + unit, window.bottom - unit);
    const int rm = stripMin(h, h + 2 * unit, window.top + unit, window.bottom - unit);
    const int larger = std::max(lm, rm);
    const int d = std::abs(lm - rm);
    // One side carries more than the stave lines explain, and the sides differ. With spacing 20,
    // typicalBlack 15 and unit 3, a side of 24 gives -2 and one of 30 gives -1.
    if (larger > std::max(entry.typicalBlack, sp) + unit && d > (unit + 1) / 2)
        return larger < sp + (sp + 2) / 4 ? -2 : -1;
    const int n = std::max(unit, std::min(lm, rm));
    // Rejects a clearly one-sided stroke: with spacing 20 and unit 3, sides of 18 and 5 differ by
    // 13, more than the smaller side, and 18 exceeds 20 - 3 - 3 = 14.
    if (d >= n && d > unit + unit / 2 && larger > sp - d / 4 - unit)
        return 0;
    // Tests the upper and lower half separately, with strips twice as wide, so a stroke that
    // stands out in only one half fails.
    auto half = [&](int top, int bottom) {
        const int left = stripMin(g - 4 * unit, g, top, bottom);
        const int right = stripMin(h, h + 4 * unit, top, bottom);
        Profile(TWindow{g, top, h, bottom});
        return std::abs(left - right) <= sp / 2 && m_profile.max - std::max(left, right) > sp / 2;
    };
    const int mid = (window.top + window.bottom) / 2;
    return half(window.top, mid) && half(mid, window.bottom) ? 1 : 0;
}

// Works on staves 0 and 1, 2 and 3, and so on; one pair not joined exactly to each other ends it
// with nothing changed.
void CSystemFinder::PairStaves(TSystemTable& table) {
    const int count = std::clamp(table.count, 0, kMaxStaves);
    int pairs = 0;
    int agreeing = 0;
    for (int i = 0; i + 1 < count; i += 2) {
        const TStaveEntry& upper = table.entries[i];
        const TStaveEntry& lower = table.entries[i + 1];
        if ((upper.systemFlags & (kSystemJoinedBelow | kSystemJoinedAbove)) != kSystemJoinedBelow ||
            (lower.systemFlags & (kSystemJoinedBelow | kSystemJoinedAbove)) != kSystemJoinedAbove)
            return;
        // Counts staves, not pairs, to match agreeing, which gains up to two per pair.
        pairs += 2;
        agreeing += (upper.pairFlags & (kPairJoinedBelow | kPairJoinedAbove)) == kPairJoinedBelow;
        agreeing += (lower.pairFlags & (kPairJoinedBelow | kPairJoinedAbove)) == kPairJoinedAbove;
    }
    // With four pairs, fewer than 4 of the 8 staves may disagree, so at least 5 must agree. A
    // single pair needs both.
    if (pairs - agreeing < pairs / 2)
        for (int i = 0; i + 1 < count; i += 2) {
            table.entries[i].pairFlags |= kPairJoinedBelow;
            table.entries[i + 1].pairFlags |= kPairJoinedAbove;
        }
}

}  // namespace corv
