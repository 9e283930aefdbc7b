// The chord-diagram search above a stave and the reading of one diagram: its fret lines (row profile), strings
// (column profile), dots (horizontal traces in the fret cells), open-string rings and a barre arc above the nut.

#include "recognition/notes/CChordDiagramFinder.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/StaveZones.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

// Searches the band above one stave for upright strokes, groups evenly spaced strokes into
// candidate grids and turns each accepted grid into a chord record. Control runs from the column
// profile through splitting, tracing and widening of runs to grouping, which calls the reader for
// each group with the right number of gaps. The reader finds lines in both directions, repairs
// them, and only then looks for dots, open strings and a barre, because those steps measure
// against the repaired lines. The profile and window buffers are shared scratch members, so a
// helper that refills one invalidates what an earlier step left there.
constexpr int kMaxClusters = 20;

struct TRun {
    int kind = kRunWhite;
    int start = 0;
    int end = 0;
};

// Distances gathered into clusters: a distance joins the first cluster within the tolerance, whose value becomes
// the rounded running mean; at most 20 clusters.
struct TClusters {
    // Only the first size entries are in use. A value is the current mean of its cluster, so it
    // drifts as distances join, and the order of the Add calls can influence the result.
    std::array<int, kMaxClusters> value{};
    std::array<int, kMaxClusters> count{};
    int size = 0;

    // The first cluster that fits wins, not the nearest. The mean is rounded by adding half the
    // new count: value 10 with count 1 and a distance of 13 at tolerance 3 gives (10 + 13 + 1) / 2
    // = 12 with count 2.
    void Add(int d, int tolerance) {
        for (int k = 0; k < size; ++k) {
            if (std::abs(value[k] - d) <= tolerance) {
                const int n = count[k];
                value[k] = (value[k] * n + d + (n + 1) / 2) / (n + 1);
                count[k] = n + 1;
                return;
            }
        }
        // With the table full, a distance that fits no cluster is ignored; one that fits is still
        // merged above.
        if (size < kMaxClusters) {
            value[size] = d;
            count[size++] = 1;
        }
    }
};

// The shift rounds down for negative sums too, where a division by 2 would round towards zero.
int Mid(int f, int g) {
    return (f + g) >> 1;
}

// The profile of `rect` clipped to the page, one count per row (`rows`) or column of the clipped rectangle;
// empty when nothing of it lies on the page.
TRleRect Profile(const CRleImage& image, const TRleRect& rect, bool rows, std::vector<int>& buffer, int& max,
                 int& mean) {
    // Clipping works on a copy, and the clipped rectangle is what the caller gets back. Index 0 of
    // the buffer belongs to its left or top edge, so callers that may pass a rectangle over the
    // page edge must index from the returned one.
    TRleRect clipped = rect;
    ClipRect16(clipped, image.Width(), image.Height());
    max = 0;
    mean = 0;
    buffer.clear();
    if (IsRectEmpty16(clipped))
        return clipped;
    int min = 0;
    if (rows)
        image.RowProfile(clipped, min, max, mean, buffer);
    else
        image.ColumnProfile(clipped, min, max, mean, buffer);
    // Trims the buffer to exactly one entry per row or column, so that its size can serve callers
    // as the bound.
    buffer.resize(static_cast<std::size_t>(rows ? clipped.bottom - clipped.top : clipped.right - clipped.left));
    return clipped;
}

// Overwrites the buffer with the row profile of the rectangle, so never pass one whose contents
// are still needed. Each stroke trace in this code is preceded by this test, which also turns away
// rectangles lying wholly off the page.
bool HasInk(const CRleImage& image, const TRleRect& rect, std::vector<int>& buffer) {
    int max = 0;
    int mean = 0;
    Profile(image, rect, true, buffer, max, mean);
    return max > 0;
}

// A row above the page counts as white with an empty run at 0, which lets the upward walks below
// run off the top of the page and end there without a test of their own.
TRun RowRun(const CRleImage& image, int x, int y) {
    TRun run;
    run.kind = y < 0 ? kRunWhite : image.GetRowRun(x, y, run.start, run.end);
    return run;
}

int TopLine(const TStaveLines& lines) {
    return lines.y[0];
}

// The line count is clamped to at least 1 and at most the array size, so a sample without lines
// yields entry 0 instead of an index of -1.
int BottomLine(const TStaveLines& lines) {
    return lines.y[std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1];
}

// The column has to be stored before the call, since it is the position the lines are interpolated
// for.
TStaveLines LinesAt(const TStaveEntry& entry, int x) {
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, entry);
    return lines;
}

// Measured on the first sample from its first to its last line. With fewer than two lines it falls
// back to four line gaps, the height of a five-line stave.
int StaveHeight(const TStaveEntry& entry) {
    const TStaveSample& s = entry.samples[0];
    return s.lineCount > 1 ? s.y[std::min(s.lineCount, kMaxSampleLines) - 1] - s.y[0] : 4 * entry.spacing;
}

// Lines are numbered from 1, while entry 0 holds the count. The tail moves down before the count
// drops, because the copy needs the old end; the slot cleared afterwards is the one the last line
// has just left.
void RemoveLine(TDiagramLines& lines, int i) {
    std::copy(lines.e.begin() + i + 1, lines.e.begin() + lines.Next(), lines.e.begin() + i);
    --lines.e[0][0];
    lines.e[static_cast<std::size_t>(lines.Next())] = {};
}

}  // namespace

// The unit is kept at 1 or more because tolerances and margins are derived from it. A string count
// of 0 makes the wanted number of gaps -1, which the grouping takes as any number of strings.
CChordDiagramFinder::CChordDiagramFinder(const CRleImage& image, int unit, int strings)
    : m_image(image), m_unit(std::max(1, unit)), m_strings(strings) {}

// Returns 1 whether or not anything was found; results are appended to the caller's vector, which
// is not cleared. The member lists are reset on entry and describe the last searched stave alone.
// A stave without spacing or with fewer than two lines ends the search at once.
int CChordDiagramFinder::FindChordDiagrams(TSystemTable& table, const TStaveZones& zones,
                                           std::vector<TChordDiagram>& found) {
    m_runs.Clear();
    m_diagrams.Clear();
    const TStaveEntry& entry = table.entries[static_cast<std::size_t>(std::clamp(table.cursor, 0, kMaxStaves - 1))];
    const int s = entry.spacing;
    const int u = m_unit;
    if (s <= 0 || entry.samples[0].lineCount < 2)
        return 1;
    TRleRect band;
    const int right = std::min(entry.rightX + s, m_image.Width());
    const TStaveLines l = LinesAt(entry, entry.leftX);
    const TStaveLines r = LinesAt(entry, right);
    // The lower edge is the mean of the top line's heights at both ends, one unit higher. For a
    // slanted stave this is provisional: with heights 200 and 210 and a unit of 3 the profile
    // reaches down to 202, and the band is cut to 197 before strokes are traced.
    const int bottom = (TopLine(l) + TopLine(r)) / 2 - u;
    int top = zones.above.top;
    // Reaches two stave heights above the lower edge. The band's top is the higher of this and the
    // zone's top, so a shallow zone cannot cut a diagram off.
    const int c = bottom - 2 * (BottomLine(l) - TopLine(l));
    if (table.above < 0 || table.above >= table.count) {
        top = std::max(0, std::min(top, c));
    } else {
        const TStaveEntry& above = table.entries[static_cast<std::size_t>(table.above)];
        const TStaveSample& first = above.samples[0];
        const TStaveSample& last =
            above.samples[static_cast<std::size_t>(std::clamp(above.sampleCount, 1, kMaxSamples) - 1)];
        // With a stave above, the band may not start higher than that stave's bottom line, taken
        // at the lower of its first and last samples.
        top = std::max(std::max(BottomLine(first), BottomLine(last)), std::min(top, c));
    }
    SetRect16(band, entry.leftX, top, right, bottom);
    int max = 0;
    int mean = 0;
    // From here the band is the clipped one, and the profile is indexed from its left edge. Both
    // must stay together until the runs are split.
    band = Profile(m_image, band, false, m_profile, max, mean);
    if (IsRectEmpty16(band))
        return 1;
    CollectColumnRuns(static_cast<std::int16_t>(s / 4 + 2 * s), band, m_profile, m_runs);
    SplitColumnRuns(s, band, m_profile, m_runs);
    // Only the tracing uses this tighter edge. It lies above the stave at both ends, so the start
    // rectangle of a trace does not touch a slanted top line. The profile is already taken and
    // keeps its own extent.
    band.bottom = static_cast<std::int16_t>(std::min<int>(band.bottom, std::min(TopLine(l), TopLine(r)) - u));
    for (int j = m_runs.PassStart(); j < m_runs.NextFree(); j += 4) {
        int x = m_runs.w[j];
        int width = m_runs.w[j + 1];
        TRleRect stroke;
        SetRect16(stroke, x, band.top, x + width, band.bottom);
        int traceTop = band.top;
        // A run without ink in the tightened band keeps height 0, and the grouping later leaves it
        // out of the diagram's extent.
        int height = 0;
        if (band.top < band.bottom && HasInk(m_image, stroke, m_window)) {
            int topEnd[2] = {};
            int bottomEnd[2] = {};
            m_image.TraceVertical(stroke, u, topEnd, bottomEnd);
            traceTop = topEnd[1];
            height = std::max(0, bottomEnd[1] - topEnd[1]);
        }
        m_runs.w[j + 2] = static_cast<std::int16_t>(traceTop);
        m_runs.w[j + 3] = static_cast<std::int16_t>(height);
        // Widen the stroke over the columns of its window nearly as black as its blackest.
        TRleRect window;
        SetRect16(window, std::max(0, x - 4 * u), std::max(0, traceTop - u / 2),
                  std::min(m_image.Width(), x + width + 4 * u), std::min(m_image.Height(), traceTop + height + u / 2));
        int largest = 0;
        window = Profile(m_image, window, false, m_window, largest, mean);
        if (IsRectEmpty16(window))
            continue;
        // The limit lies about a sixteenth below the blackest column: with 80 it is 80 - 88 / 16 =
        // 75, so columns of 76 and more join the stroke.
        const int limit = largest - (largest + 8) / 16;
        // Columns outside the window read as 0, which is never above the limit. This is what stops
        // both widening loops at the window's edge, at most four units from the original run.
        const auto count = [&](int column) {
            const int at = column - window.left;
            return at >= 0 && at < static_cast<int>(m_window.size()) ? m_window[static_cast<std::size_t>(at)] : 0;
        };
        while (count(x - 1) > limit) {
            --x;
            ++width;
        }
        while (count(x + width) > limit)
            ++width;
        m_runs.w[j] = static_cast<std::int16_t>(x);
        m_runs.w[j + 1] = static_cast<std::int16_t>(width);
    }
    GroupStrings(table, s, m_runs, found);
    return 1;
}

// Cuts each run into the separate strokes that rise and fall steeply inside it. The list is edited
// in place, so its length changes during the pass and the end is read anew each time. A run
// without any steep rise is removed.
int CChordDiagramFinder::SplitColumnRuns(int spacing, const TRleRect& band, std::span<const int> profile,
                                         TStrokeRunList& list) const {
    const int u = m_unit;
    const int g = 2 * spacing / 3;
    const int columns = static_cast<int>(profile.size());
    const auto p = [&](int column) {
        const int at = column - band.left;
        return at >= 0 && at < columns ? profile[static_cast<std::size_t>(at)] : 0;
    };
    // The first word of the list is its next free position, so removing a run of four words moves
    // the tail down and lowers that word by 4. Index j then already names the following run, and
    // the caller must not advance.
    const auto remove = [&](int j) {
        std::copy(list.w.begin() + j + 4, list.w.begin() + list.NextFree(), list.w.begin() + j);
        list.w[0] = static_cast<std::int16_t>(list.NextFree() - 4);
    };
    int j = list.PassStart();
    while (j < list.NextFree()) {
        // These are copies of the original extent. Strokes inserted later move the run within the
        // list, but the search stays bounded by its original columns.
        const int x = list.w[j];
        const int w = list.w[j + 1];
        // Starts two columns early because the loop adds 2 before its first test. At the band's
        // left edge the start is held there, so the comparison with c - 2 stays inside the
        // profile.
        int c = std::max<int>(band.left, x - 2);
        bool replaced = false;
        for (;;) {
            // Rise: the first column climbing more than g over two columns.
            c += 2;
            while (c - x < w && p(c) - p(c - 2) <= g)
                ++c;
            if (c - x >= w)
                break;
            // The rise spans two steps, and the stroke starts after the steeper one. With spacing
            // 12 the threshold is 8: for counts 0, 0, 40, 40, 40, 0 in columns 10 to 15 the rise
            // is met at 12 and the start is 12.
            int start = p(c) - p(c - 1) > p(c - 1) - p(c - 2) ? c : c - 1;
            // Fall: the stroke ends where the count drops by more than g over two columns.
            ++c;
            while (c < band.left + columns && p(c - 2) - p(c) <= g)
                ++c;
            // The end is exclusive and chosen like the start. In the same example the drop is met
            // at column 15, the last step is the steeper one and the end is 15, so the stroke has
            // 3 columns.
            int end = p(c - 1) - p(c) > p(c - 2) - p(c - 1) ? c : c - 1;
            // A fall spread over more columns is followed while each single step still exceeds the
            // threshold, so that a soft edge stays with its stroke.
            while (c + 1 < band.left + columns && p(c) - p(c + 1) > g) {
                ++c;
                end = c;
            }
            int n = std::max(1, end - start);
            if (n > std::max(u, g / 2)) {
                // Narrow a wide stroke to its blackest columns.
                int best = start;
                for (int k = start; k < start + n; ++k)
                    if (p(k) > p(best))
                        best = k;
                const int m = p(best);
                int left = best;
                int after = best + 1;
                // A column stays while it is within about an eighth of the blackest: with 40 the
                // allowance is 44 / 8 = 5, so counts from 35 up are kept. Growing from the
                // blackest column outwards keeps the stroke in one piece.
                while (left - 1 >= start && m - p(left - 1) <= (m + 4) / 8)
                    --left;
                while (after < start + n && m - p(after) <= (m + 4) / 8)
                    ++after;
                // A very sharp peak is padded to at least two columns, to the right first and then
                // to the left, so that the later trace has some width to start from.
                const int least = std::max(2, (u + 1) / 2);
                while (after - left < least) {
                    ++after;
                    if (after - left < least && left - 1 > start)
                        --left;
                }
                start = left;
                n = after - left;
            }
            if (start + n >= x + w || list.NextFree() + 4 > kStrokeRunListWords) {
                // The stroke reaches the run's end (or the list is full): it takes the run's place.
                list.w[j] = static_cast<std::int16_t>(start);
                list.w[j + 1] = static_cast<std::int16_t>(n);
                replaced = true;
                break;
            }
            // The stroke goes in front of the run, which keeps the columns from c on.
            std::copy_backward(list.w.begin() + j, list.w.begin() + list.NextFree(),
                               list.w.begin() + list.NextFree() + 4);
            list.w[0] = static_cast<std::int16_t>(list.NextFree() + 4);
            list.w[j] = static_cast<std::int16_t>(start);
            list.w[j + 1] = static_cast<std::int16_t>(n);
            list.w[j + 2] = list.w[j + 6];
            list.w[j + 3] = list.w[j + 7];
            j += 4;
            list.w[j] = static_cast<std::int16_t>(c);
            list.w[j + 1] = static_cast<std::int16_t>(x + w - c);
        }
        if (replaced)
            j += 4;
        else
            remove(j);
    }
    return 1;
}

// Estimates the string distance from the centres of the runs from i on, stopping at the first gap
// over two stave spacings. Returns 0 when no distance was seen twice or the winner is under two
// units, and the caller then uses the stave spacing.
int CChordDiagramFinder::EstimateStringSpacing(const TStrokeRunList& list, int spacing, int i) const {
    const int u = m_unit;
    const auto centre = [&](int j) { return list.w[j] + (list.w[j + 1] + 1) / 2; };
    TClusters clusters;
    int skips = 0;
    for (int j = i; j + 4 < list.NextFree(); j += 4) {
        const int d = centre(j + 4) - centre(j);
        if (d > 2 * spacing)
            break;
        clusters.Add(d, (u + 1) / 2);
        if (j > i) {
            // The distance over one run is entered as well, so that a stray stroke between two
            // strings does not hide their true gap. It counts only below one and a half spacings:
            // with spacing 12, up to 17.
            const int d2 = centre(j + 4) - centre(j - 4);
            if (2 * d2 < 3 * spacing) {
                clusters.Add(d2, (u + 1) / 2);
                ++skips;
            }
        }
    }
    if (clusters.size == 0)
        return 0;
    int win = 0;
    for (int k = 1; k < clusters.size; ++k) {
        const int v = clusters.value[k];
        const int n = clusters.count[k];
        const int wv = clusters.value[win];
        const int wn = clusters.count[win];
        // A cluster takes the lead with more members, with equal members and a larger distance as
        // long as few skipped distances were entered, or with one member less when the leader is
        // below two units. Tiny distances come from stray strokes and should not win by number.
        if ((n > wn && v > 2 * u) || (n == wn && v > wv && skips < n) || (n >= wn - 1 && v > 2 * u && wv < 2 * u))
            win = k;
    }
    return clusters.count[win] >= 2 && clusters.value[win] >= 2 * u ? clusters.value[win] : 0;
}

// Walks the runs from left to right and collects a group starting at i. In it, c is the last
// accepted string, n the candidate and g the number of gaps so far. A group is read only if g ends
// exactly on the wanted number, or if any number is allowed.
int CChordDiagramFinder::GroupStrings(TSystemTable& table, int spacing, TStrokeRunList& list,
                                      std::vector<TChordDiagram>& found) {
    const int u = m_unit;
    const int s = spacing;
    const int p = m_strings - 1;
    const int imageHeight = m_image.Height();
    const auto x = [&](int j) { return static_cast<int>(list.w[j]); };
    const auto w = [&](int j) { return static_cast<int>(list.w[j + 1]); };
    const auto t = [&](int j) { return static_cast<int>(list.w[j + 2]); };
    const auto h = [&](int j) { return static_cast<int>(list.w[j + 3]); };
    const auto b = [&](int j) { return t(j) + h(j); };
    const int last = list.NextFree() - 4;
    // A dropped run keeps its place in the list with no width and no height; the last run is never dropped.
    const auto drop = [&](int j) {
        // Only width and height are zeroed, so positions in the list stay valid for the running
        // walk. Later groups recognise such a run by its zero width.
        if (j != last) {
            list.w[j + 1] = 0;
            list.w[j + 3] = 0;
        }
    };
    const TStaveEntry& entry = table.entries[static_cast<std::size_t>(std::clamp(table.cursor, 0, kMaxStaves - 1))];
    int i = list.PassStart();
    while (i <= last) {
        // A run dropped by an earlier group is no string to start one from.
        if (w(i) == 0) {
            i += 4;
            continue;
        }
        const int estimate = EstimateStringSpacing(list, s, i);
        // An estimate is believed only below one and three quarters of the stave spacing: with 12
        // it must be under 12 + 3 + 6 = 21.
        const int hs = estimate > 0 && estimate < s + s / 4 + s / 2 ? estimate : s;
        int g = 0;
        int leastTop = 0x7fff;
        int largestBottom = 0;
        int c = i;
        int n = i + 4;
        bool endedEarly = false;
        while (n <= last) {
            // a. Runs that stand where no string can be.
            if (g < 1 || g > p) {
                bool walkEnded = false;
                for (;;) {
                    const int dx = x(n) - x(c);
                    bool dropIt = false;
                    if (dx - hs < -std::max(u, hs / 2)) {
                        dropIt = true;
                    } else if (dx >= 2 * hs || std::abs(dx - hs) < u || (t(n) <= b(c) && t(c) <= b(n))) {
                        dropIt = false;
                    } else if (g <= 1) {
                        dropIt = true;
                    } else {
                        const int low = std::max(0, leastTop - u);
                        const int high = std::min(largestBottom + u, imageHeight);
                        dropIt = !(low < t(c) && b(c) < high && low < t(n) && b(n) < high);
                    }
                    if (!dropIt)
                        break;
                    drop(n);
                    n += 4;
                    if (n > last) {
                        walkEnded = true;
                        break;
                    }
                    if (x(n) - x(c) - 2 * hs > 2 * u)
                        break;
                }
                if (walkEnded)
                    break;
            }
            // b. A run ending well above the string before it.
            if (g >= 2 && b(n) + u < t(c)) {
                drop(n);
                n += 4;
                if (n > last)
                    break;
            }
            // c. A later run nearer to where the next string should be.
            const int expected = x(c) + hs;
            // Two looks ahead: the next run replaces the candidate if it is nearer to the expected
            // place and close to it, and then if it is no farther away and its height matches the
            // last string better. The replaced run is dropped for later groups too.
            if (n < last) {
                const int next = n + 4;
                if (std::abs(x(next) - expected) < std::abs(x(n) - expected) &&
                    std::abs(x(next) - expected) < std::min(hs / 2, 2 * u)) {
                    drop(n);
                    n = next;
                }
            }
            if (n < last) {
                const int next = n + 4;
                if (std::abs(x(next) - expected) <= std::abs(x(n) - expected) &&
                    std::abs(h(next) - h(c)) < std::abs(h(n) - h(c))) {
                    drop(n);
                    n = next;
                }
            }
            // d. A string missing between c and n counts as one.
            if (g < 4 && std::abs(x(n) - x(c) - 2 * hs) < u) {
                ++g;
            } else {
                // e. The group ends before a run too far from the expected place.
                if ((g == p || p < 0 || g < 1) && x(n) - x(c) - hs > std::max((hs + 1) / 3, u)) {
                    endedEarly = true;
                    break;
                }
                // From five gaps on the place is checked in both directions, so a run too near
                // ends the group as well.
                if (g >= 5 && std::abs(x(n) - x(c) - hs) > std::max((hs + 2) / 4, u)) {
                    endedEarly = true;
                    break;
                }
            }
            // f.
            ++g;
            leastTop = std::min(leastTop, t(c));
            largestBottom = std::max(largestBottom, b(c));
            // g. From the seventh string on, the gap must be clear and regular.
            if (g >= 6) {
                const int gap = x(n) - (x(c) + w(c));
                // The edge-to-edge gap must exceed the smaller of the two limits: with distance 12
                // and unit 3 these are 9 and 8, so 9 white or crossed columns are the least.
                bool fails = gap <= std::min(hs - u, 2 * hs / 3);
                if (!fails) {
                    TRleRect cols;
                    SetRect16(cols, x(c), std::min(t(c), t(n)), x(n) + w(n), std::max(b(c), b(n)));
                    int max = 0;
                    int mean = 0;
                    const TRleRect got = Profile(m_image, cols, false, m_window, max, mean);
                    int white = 0;
                    for (int col = x(c) + w(c); col < x(n); ++col) {
                        const int at = col - got.left;
                        if (at >= 0 && at < static_cast<int>(m_window.size()) &&
                            m_window[static_cast<std::size_t>(at)] == 0)
                            ++white;
                    }
                    // A column without ink is crossed by no fret line, so many of them mean the
                    // grid has ended. With a gap of 10, two white columns pass since 2 is below 8
                    // / 2, while three fail since 7 / 2 gives 3. If any are white, the distance
                    // must also be nearly exact.
                    if (white > 0)
                        fails = std::abs(x(n) - x(c) - hs) >= (u + 1) / 4 || white >= (gap - white) / 2;
                }
                if (fails) {
                    // Takes back the count of the step above, so that g again describes the group
                    // ending at c.
                    --g;
                    endedEarly = true;
                    break;
                }
            }
            // h.
            c = n;
            n += 4;
        }
        const int groupLast = endedEarly ? c : last;
        if (g == p || p < 0) {
            int top = 0x7fff;
            int bottom = 0;
            for (int j = i; j <= groupLast; j += 4) {
                if (w(j) == 0 || h(j) == 0)
                    continue;
                top = std::min(top, t(j));
                bottom = std::max(bottom, b(j));
            }
            const TStaveLines lines = LinesAt(entry, x(i));
            // Keeps the rectangle one and a half units clear of the stave's top line, measured at
            // the group's first string.
            bottom = std::min(bottom, TopLine(lines) - u / 2 - u);
            if (top < bottom) {
                TRleRect rect;
                SetRect16(rect, x(i), top, x(groupLast) + w(groupLast), bottom);
                // The reader returns 0 for a refusal, 1 with a barre and -1 without, so the test
                // is for any non-zero value. A comparison with greater than 0 would lose the
                // diagrams without a barre.
                if (ReadChordDiagram(table, rect, hs, found) & 0xFFFF)
                    m_diagrams.Append(rect.left, rect.top, rect.right, rect.bottom);
            }
            // An accepted group is skipped as a whole, even if the reader refused it. Otherwise
            // the search restarts one run later, with the dropped runs still out of play.
            i = groupLast + 4;
        } else {
            i += 4;
        }
    }
    return 1;
}

// Walks the row profile downwards and enters each thin dark band as a line. The rectangle must
// already be clipped to the page, because rows are turned into page positions by adding its top.
void CChordDiagramFinder::ReadFretLines(const TRleRect& rect, int sb, TDiagramLines& frets) {
    const int u = m_unit;
    int max = 0;
    int mean = 0;
    Profile(m_image, rect, true, m_profile, max, mean);
    const std::vector<int>& p = m_profile;
    const int rows = static_cast<int>(p.size());
    const int width = rect.right - rect.left;
    // A line row must be black over about five eighths of the width, 40 of 64 columns, or a
    // quarter of the way from mean to maximum if that is more. Rows from three quarters of this
    // threshold, here 30, count as part of a line's blurred flank.
    const int tr = std::max(width - width / 8 - width / 4, mean + (max - mean) / 4);
    const int low = tr - tr / 4;
    const auto at = [&](int row) { return p[static_cast<std::size_t>(row)]; };
    int r = 0;
    while (r < rows && at(r) < tr)
        ++r;
    int carried = 0;
    while (r < rows && frets.Next() < TDiagramLines::kWalkLimit) {
        // a. The line's rows; the first line also takes the rows of a heavy nut below its first row.
        const int k = frets.Next();
        int first = r;
        int end = r;
        while (end < rows && (at(end) >= tr || (k == 1 && end <= first + 2 * u)))
            ++end;
        r = end;
        // b. A thick line keeps its darkest rows.
        if (end - first > std::max(2 * u, sb / 2)) {
            int best = first;
            for (int row = first; row < end; ++row)
                if (at(row) > at(best))
                    best = row;
            // The line is narrowed to start at the first of its blackest rows and to span as many
            // further rows as are within about an eighth of it.
            const int m = at(best);
            int dark = 0;
            for (int row = best + 1; row < end; ++row)
                dark += at(row) > m - (m + 4) / 8 ? 1 : 0;
            first = best;
            end = best + 1 + dark;
        }
        // The slot is filled before the thickness is judged, and the count rises only for a thin
        // band. A thick one stays outside the count, and the next band overwrites it.
        frets.e[static_cast<std::size_t>(k)] = {static_cast<std::int16_t>(rect.top + first),
                                                static_cast<std::int16_t>(rect.top + end)};
        // c. Only a thin line is entered.
        if (end - first < std::min(sb / 2 + sb / 8, 3 * u))
            ++frets.e[0][0];
        if (frets.Next() >= TDiagramLines::kWalkLimit)
            break;
        // d. The tail: rows falling steeply below the line.
        int tail = 0;
        while (r < rows && at(r) >= low && r >= 2 && at(r) < at(r - 2) - sb) {
            ++tail;
            if (at(r) > tr)
                break;
            ++r;
        }
        // e. A line whose passing rows and tail together outweigh it is taken back.
        if (frets.Next() > 1) {
            // Flanks on both sides that outweigh the band by a unit or more point to a blurred
            // patch and not to a line. The rows carried over from the passage before this band
            // supply the upper flank.
            const auto& entered = frets.e[static_cast<std::size_t>(frets.Next() - 1)];
            if (carried > u / 2 && tail > u / 2 && carried + tail - (entered[1] - entered[0]) >= u)
                --frets.e[0][0];
        }
        // f. Passing to the next line.
        bool next = false;
        for (; r < rows; ++r) {
            if (at(r) > tr) {
                next = true;
                break;
            }
            if (at(r) >= low)
                ++tail;
        }
        // The flank rows passed here lie above the next band, so they are handed on as its upper
        // side.
        carried = tail;
        if (!next)
            break;
    }
}

// Returns 0 for a refused grid, and otherwise the barre result of 1 or -1, with one record
// appended. The argument b is the string distance found by the grouping and scales the search for
// rings and the arc.
int CChordDiagramFinder::ReadChordDiagram(const TSystemTable& table, const TRleRect& area, int b,
                                          std::vector<TChordDiagram>& found) {
    const int u = m_unit;
    TRleRect rect = area;
    ClipRect16(rect, m_image.Width(), m_image.Height());
    if (IsRectEmpty16(rect) || b <= 0)
        return 0;
    const int cursor = std::clamp(table.cursor, 0, kMaxStaves - 1);
    const TStaveEntry& entry = table.entries[static_cast<std::size_t>(cursor)];
    const int staveHeight = StaveHeight(entry);
    const int sb = (staveHeight + 2) / 4;
    TDiagramLines frets;
    ReadFretLines(rect, sb, frets);
    // Strings: runs of columns black over most of the height.
    TDiagramLines strings;
    {
        int max = 0;
        int mean = 0;
        Profile(m_image, rect, false, m_profile, max, mean);
        const int hd = rect.bottom - rect.top;
        // A string column must be black in more than about five eighths of the height: with 80
        // rows, more than 80 - 10 - 20 = 50.
        const int threshold = hd - hd / 8 - hd / 4;
        const int columns = static_cast<int>(m_profile.size());
        for (int col = 0; col < columns && strings.Next() < TDiagramLines::kWalkLimit;) {
            if (m_profile[static_cast<std::size_t>(col)] <= threshold) {
                ++col;
                continue;
            }
            const int first = col;
            while (col < columns && m_profile[static_cast<std::size_t>(col)] > threshold)
                ++col;
            strings.e[static_cast<std::size_t>(strings.Next())] = {static_cast<std::int16_t>(rect.left + first),
                                                                   static_cast<std::int16_t>(rect.left + col)};
            ++strings.e[0][0];
        }
    }
    // Rejections.
    const int fretCount = frets.Count();
    const int stringCount = strings.Count();
    // Four lines each way are the least accepted. It also keeps the divisions by one less than the
    // count, here and in the dot reading, away from zero.
    if (fretCount < 4 || stringCount < 4)
        return 0;
    const TStaveSample& own = entry.samples[0];
    // A last fret line ending below the second line of the stave means the strokes belong to the
    // stave itself.
    if (own.lineCount >= 2 && frets.e[static_cast<std::size_t>(fretCount)][1] > own.y[1])
        return 0;
    if (table.above >= 0 && table.above < table.count) {
        const TStaveSample& above = table.entries[static_cast<std::size_t>(table.above)].samples[0];
        // Entry 3 is the fourth line; a stave with fewer lines uses its last one. A grid starting
        // above it would reach into the stave above.
        const int fourth = above.y[static_cast<std::size_t>(std::clamp(above.lineCount, 1, 4) - 1)];
        if (frets.e[1][0] < fourth)
            return 0;
    }
    const auto start = [](const TDiagramLines& lines, int i) {
        return static_cast<int>(lines.e[static_cast<std::size_t>(i)][0]);
    };
    const auto end = [](const TDiagramLines& lines, int i) {
        return static_cast<int>(lines.e[static_cast<std::size_t>(i)][1]);
    };
    if (stringCount > 6 && end(strings, stringCount) - start(strings, 1) >= 2 * staveHeight)
        return 0;
    if (stringCount == 4 && (start(strings, 3) - start(strings, 2)) - (start(strings, 2) - start(strings, 1)) >= b / 2)
        return 0;
    // String ends: when nearly every string runs on below the last fret line, a fret line was missed there.
    TRleRect diagram = rect;
    {
        const int lastFirst = start(frets, fretCount);
        const int lastEnd = end(frets, fretCount);
        // Half of the rounded mean fret distance. A string must run on at least this far below the
        // middle of the last line to count as overhanging.
        const int half = ((lastEnd - end(frets, 1) + fretCount / 2) / (fretCount - 1)) / 2;
        const int middle = (lastFirst + lastEnd - 1) / 2;
        int overhang = 0;
        int counted = 0;
        for (int k = 1; k <= stringCount; ++k) {
            TRleRect band;
            SetRect16(band, start(strings, k), lastFirst, end(strings, k), lastEnd);
            if (!HasInk(m_image, band, m_window))
                continue;
            int topEnd[2] = {};
            int bottomEnd[2] = {};
            m_image.TraceVertical(band, 0, topEnd, bottomEnd);
            if (bottomEnd[1] - middle >= half) {
                overhang += bottomEnd[1] - middle;
                ++counted;
            }
        }
        // With six strings at least 7 - 2 = 5 must overhang. If the last line covers rows 100 to
        // 102 and five strings end at row 113, each overhang is 12 and the added line covers rows
        // 112 to 114.
        if (counted > 0 && counted >= (stringCount + 1) - (stringCount + 2) / 4 &&
            frets.Next() < TDiagramLines::kEntries) {
            const int shift = (overhang + counted / 2) / counted;
            frets.e[static_cast<std::size_t>(frets.Next())] = {static_cast<std::int16_t>(lastFirst + shift),
                                                               static_cast<std::int16_t>(lastEnd + shift)};
            ++frets.e[0][0];
            diagram.bottom = static_cast<std::int16_t>(diagram.bottom + shift);
        }
    }
    // Both directions are repaired before cells are read, since cell numbers are line indices and
    // would shift with a line added or removed later. The counts taken above are out of date from
    // here on, hence the second check.
    RegularizeLines(strings, sb);
    RegularizeLines(frets, sb);
    // The record's size byte counts at most 15 strings and 15 fret lines in its two halves: a larger grid is no
    // diagram it can keep.
    constexpr int kMaxNibble = 15;
    if (strings.Count() < 4 || frets.Count() < 4 || strings.Count() > kMaxNibble || frets.Count() > kMaxNibble)
        return 0;
    // One entry per string from index 1: 0 for nothing found, -1 for an open string, and otherwise
    // the index of the fret line below the dot. Dots are read first, because the open-string step
    // passes over strings that already have an entry.
    std::array<int, TDiagramLines::kEntries> cells{};
    ReadDots(frets, strings, cells);
    int top = diagram.top;
    ReadOpenStrings(frets, strings, b, cells, top);
    diagram.top = static_cast<std::int16_t>(std::min<int>(diagram.top, top));
    // Barre: an arc over the nut.
    TRleRect arc;
    const int nut = start(frets, 1);
    // The search area covers one and a half string distances and ends one unit above the nut, so
    // that the nut's own ink is not taken for the arc. On success the rectangle is replaced by the
    // arc's extent.
    SetRect16(arc, diagram.left, std::max(0, nut - u) - (3 * b) / 2, diagram.right, nut - u);
    ClipRect16(arc, m_image.Width(), m_image.Height());
    const int barre = IsRectEmpty16(arc) ? -1 : FindBarreArc(arc, b);
    // The record.
    TChordDiagram result;
    result.stave = cursor;
    result.rect = diagram;
    CGuitarChordData& chord = result.chord;
    // Strings go in the upper half and fret lines in the lower: six strings and five lines give 16
    // * 6 + 5 = 101, or 0x65.
    chord.size = static_cast<std::uint8_t>(16 * strings.Count() + frets.Count());
    for (int k = 0; k < strings.Count(); ++k) {
        const int cell = cells[static_cast<std::size_t>(k + 1)];
        chord.strings[static_cast<std::size_t>(k)] =
            cell > 0 ? static_cast<std::uint16_t>((cell - 1) | 0x10) : (cell < 0 ? 0x10 : 0);
    }
    if (barre > 0) {
        int from = 1;
        int to = 1;
        for (int k = 1; k <= strings.Count(); ++k) {
            // The barre starts at the string whose right edge is nearest to the arc's left end and
            // stops at the one whose left edge is nearest to its right end. On a tie the lower
            // string number stays.
            if (std::abs(end(strings, k) - arc.left) < std::abs(end(strings, from) - arc.left))
                from = k;
            if (std::abs(start(strings, k) - arc.right) < std::abs(start(strings, to) - arc.right))
                to = k;
        }
        // The starting string carries the 0x80 flag and, in its top four bits, the zero-based last
        // string: a barre from string 1 to 6 adds 0x5080. At most 15 strings keeps this within the
        // four bits.
        chord.strings[static_cast<std::size_t>(from - 1)] |= static_cast<std::uint16_t>(0x80 | ((to - 1) << 12));
        result.barre = true;
    }
    found.push_back(result);
    return barre;
}

// Measures the horizontal stroke through every string in every cell twice: first to learn how wide
// dots are in this diagram, then to pick the widest one per string. At least two strings are
// needed for the mean gap; the caller guarantees four.
void CChordDiagramFinder::ReadDots(const TDiagramLines& frets, const TDiagramLines& strings,
                                   std::array<int, TDiagramLines::kEntries>& cells) {
    const int u = m_unit;
    const int count = strings.Count();
    const auto first = [](const TDiagramLines& lines, int i) {
        return static_cast<int>(lines.e[static_cast<std::size_t>(i)][0]);
    };
    const auto after = [](const TDiagramLines& lines, int i) {
        return static_cast<int>(lines.e[static_cast<std::size_t>(i)][1]);
    };
    int widths = 0;
    for (int k = 1; k <= count; ++k)
        widths += after(strings, k) - first(strings, k);
    int ws = (widths + (count + 2) / 2) / count;
    const int gs = (after(strings, count) - first(strings, 1) + (count + 2) / 2) / (count - 1);
    // The window of cell j on string k: between the two fret lines, kept off both.
    const auto window = [&](int j, int k, TRleRect& out) {
        const int cell = first(frets, j) - after(frets, j - 1);
        int top = 0;
        int bottom = 0;
        // A cell of 12 rows with a unit of 3 loses 3 rows at either side, so the middle 6 are
        // examined. In a low cell the window is measured from the outer edges of both lines
        // instead, and lines practically touching give no window.
        if (cell > 2 * u) {
            const int margin = std::max((u + 1) / 2, (cell + 2) / 4);
            top = after(frets, j - 1) + margin;
            bottom = first(frets, j) - margin;
        } else {
            if (cell <= u && first(frets, j) - first(frets, j - 1) <= 2 * u)
                return false;
            const int height = after(frets, j) - first(frets, j - 1);
            const int margin = std::max((height + 2) / 4, u);
            top = first(frets, j - 1) + margin;
            bottom = after(frets, j) - margin;
        }
        SetRect16(out, first(strings, k), top, after(strings, k), bottom);
        return top < bottom && HasInk(m_image, out, m_window);
    };
    // The widest stroke across the string in cell j: its left column and the column after it.
    const auto stroke = [&](int j, int k, int& left, int& right) {
        TRleRect w;
        if (!window(j, k, w))
            return false;
        int leftEnd[2] = {};
        int rightEnd[2] = {};
        m_image.TraceHorizontal(w, 0, leftEnd, rightEnd);
        left = leftEnd[0];
        right = rightEnd[0];
        return true;
    };
    // The dot width reference, from the strokes of the taller cells.
    int sum = 0;
    int strokes = 0;
    for (int j = 2; j < frets.Next(); ++j) {
        if (first(frets, j) - after(frets, j - 1) <= 2 * u)
            continue;
        for (int k = 1; k <= count; ++k) {
            int left = 0;
            int right = 0;
            if (!stroke(j, k, left, right))
                continue;
            // Only strokes clearly wider than a string but narrower than a string gap count, which
            // keeps out plain strings and fret lines running across.
            if (right - left >= ws + (ws + 1) / 2 && right - left < gs) {
                sum += right - left;
                ++strokes;
            }
        }
    }
    if (strokes > 1)
        ws = std::max(ws, ((2 * sum + 3 * strokes + 1) / 2) / (3 * strokes));
    // Per string the widest dot candidate.
    for (int k = 1; k <= count; ++k) {
        int widest = 0;
        for (int j = 2; j < frets.Next(); ++j) {
            int left = 0;
            int right = 0;
            if (!stroke(j, k, left, right))
                continue;
            const int width = right - left;
            // A dot may reach less than three quarters of a string gap past its string on either
            // side; a stroke reaching farther belongs to something running across. Because the
            // width must be strictly greater, equal dots leave the one nearer the nut.
            if (width > ws + (ws + 1) / 2 + 1 && 4 * (first(strings, k) - left) < 3 * gs &&
                4 * (right - after(strings, k)) < 3 * gs && width > widest) {
                widest = width;
                cells[static_cast<std::size_t>(k)] = j;
            }
        }
    }
}

// Examines the strip above the nut for each string without a dot. Ink is followed upwards from the
// nut, and a detached mark above it must prove to be a small ring over the string. The top is
// raised to include accepted rings, so that the diagram's rectangle covers them.
void CChordDiagramFinder::ReadOpenStrings(const TDiagramLines& frets, const TDiagramLines& strings, int b,
                                          std::array<int, TDiagramLines::kEntries>& cells, int& top) {
    const int u = m_unit;
    const int nut = frets.e[1][0];
    const int count = strings.Count();
    for (int k = 1; k <= count; ++k) {
        if (cells[static_cast<std::size_t>(k)] != 0)
            continue;
        const int sl = strings.e[static_cast<std::size_t>(k)][0];
        const int sr = strings.e[static_cast<std::size_t>(k)][1];
        TRleRect band;
        SetRect16(band, std::max(0, sl - u), std::max(0, nut - b - u), std::min(m_image.Width(), sr + u), nut);
        int max = 0;
        int mean = 0;
        const TRleRect got = Profile(m_image, band, true, m_window, max, mean);
        const int rows = static_cast<int>(m_window.size());
        // The upward walk assumes that the last row of the window lies directly above the nut. If
        // clipping moved the bottom, the string is skipped.
        if (rows == 0 || got.bottom != band.bottom)
            continue;
        int r = rows - 1;
        int black = 0;
        while (r >= 0 && m_window[static_cast<std::size_t>(r)] > 0) {
            ++black;
            --r;
        }
        if (black > u) {
            cells[static_cast<std::size_t>(k)] = -1;  // the string is drawn on above the nut
            continue;
        }
        // Up to one unit of ink directly above the nut is passed over as its rough edge. After the
        // white rows, r is the lowest row of the next mark; a mark beginning in the top quarter of
        // the strip is too far up.
        while (r >= 0 && m_window[static_cast<std::size_t>(r)] == 0)
            --r;
        if (r < 0 || r < rows / 4)
            continue;
        TRleRect row;
        SetRect16(row, got.left, got.top + r, got.right, got.top + r + 1);
        TRingTrace ring;
        TraceRingAbove(row, b, ring);
        const auto& [oy0, hy0, hy1, oy1] = ring.y;
        const auto& [ox0, hx0, hx1, ox1] = ring.x;
        const bool small = ox1 - ox0 < b + b / 2 && oy1 - oy0 < b + b / 2;
        // Requires a hole with ink on all four sides. A trace that ended early leaves the ring at
        // zero or its hole inverted, and both fail here.
        const bool holed = ox0 < hx0 && hx0 < hx1 && hx1 < ox1 && oy0 < hy0 && hy0 < hy1 && hy1 < oy1;
        const auto inside = [&](int column) { return column >= ox0 && column < ox1; };
        const bool overlaps = inside(sl) || inside(sr - 1) || (ox0 >= sl && ox0 < sr) || (ox1 >= sl && ox1 < sr);
        const bool middle = k > 1 && k < count;
        // An inner string must have both its edges within the ring's width, while for the
        // outermost strings any overlap will do. A ring whose bottom touches the nut is not
        // accepted.
        if (small && holed && oy1 != nut && overlaps && (!middle || (inside(sl) && inside(sr - 1)))) {
            cells[static_cast<std::size_t>(k)] = -1;
            top = std::min(top, oy0);
        }
    }
}

// Finds the prevailing gap, then removes spurious lines and fills in missing ones. Removal comes
// first, as a stray line between two others would hide the double gap that the filling step looks
// for. With fewer than two lines nothing is changed.
int CChordDiagramFinder::RegularizeLines(TDiagramLines& lines, int spacing) const {
    const int u = m_unit;
    const auto s = [&](int i) { return static_cast<int>(lines.e[static_cast<std::size_t>(i)][0]); };
    const auto centre = [&](int i) {
        return (lines.e[static_cast<std::size_t>(i)][0] + lines.e[static_cast<std::size_t>(i)][1]) / 2;
    };
    const int n = lines.Count();
    if (n < 2)
        return 1;
    // 1. The line gap: the distance most neighbours share.
    TClusters clusters;
    for (int i = 1; i < n; ++i) {
        clusters.Add(centre(i + 1) - centre(i), u);
        if (i > 1 && 2 * (centre(i + 1) - centre(i - 1)) < 3 * spacing)
            clusters.Add(centre(i + 1) - centre(i - 1), u);
    }
    int win = 0;
    for (int k = 1; k < clusters.size; ++k)
        if (clusters.count[k] > clusters.count[win] ||
            (clusters.count[k] == clusters.count[win] && clusters.value[k] > clusters.value[win]))
            win = k;
    const int g = clusters.value[win];
    if (g <= 0)
        return 1;
    // 2. Three lines crowded at the start: the first two are spurious.
    if (lines.Count() >= 3 && 2 * (s(3) - s(2)) <= g && 2 * (s(2) - s(1)) <= g && 4 * (s(3) - s(1)) <= 3 * g) {
        RemoveLine(lines, 1);
        RemoveLine(lines, 1);
    }
    // 3. A line between two close neighbours whose removal leaves a regular gap.
    for (int l = 3; l <= lines.Count();) {
        const int before = s(l - 1) - s(l - 2);
        const int afterGap = s(l) - s(l - 1);
        const int joined = s(l) - s(l - 2);
        const bool close = before < g - u && afterGap < g - u && std::abs(joined - g) <= u;
        // Both short, and each shorter than the gap by at least as much as the joined distance misses it.
        const bool short2 =
            before < g && afterGap < g && g - before >= std::abs(joined - g) && g - afterGap >= std::abs(joined - g);
        if (close || short2)
            RemoveLine(lines, l - 1);
        else
            ++l;
    }
    // 4. A missing line between two lines twice the gap apart; a full table takes no more.
    for (int i = 1; i < lines.Count() && lines.Next() < TDiagramLines::kEntries; ++i) {
        // With a gap of 12 and a unit of 2, distances of 20 to 28 count as double. Lines starting
        // at 40 and 64 then get a new one at 52.
        if (std::abs(s(i + 1) - s(i) - 2 * g) > std::min((g + 1) / 2, 2 * u))
            continue;
        const auto a = lines.e[static_cast<std::size_t>(i)];
        const auto c = lines.e[static_cast<std::size_t>(i + 1)];
        std::copy_backward(lines.e.begin() + i + 1, lines.e.begin() + lines.Next(), lines.e.begin() + lines.Next() + 1);
        lines.e[static_cast<std::size_t>(i + 1)] = {static_cast<std::int16_t>((a[0] + c[0]) / 2),
                                                    static_cast<std::int16_t>((a[1] + c[1]) / 2)};
        ++lines.e[0][0];
        // Steps over the inserted line; together with the loop's own step the search continues at
        // the old right-hand neighbour.
        ++i;
    }
    return 1;
}

// Returns 1 and replaces the band by the arc's extent, or returns -1 and leaves the band as it
// was. The shape tested for is a thin middle with both ends reaching down. It uses a probe buffer
// of its own and so disturbs neither shared one.
int CChordDiagramFinder::FindBarreArc(TRleRect& band, int b) const {
    const int u = m_unit;
    const int height = m_image.Height();
    std::vector<int> probe;
    if (!HasInk(m_image, band, probe))
        return -1;
    int leftEnd[2] = {};
    int rightEnd[2] = {};
    m_image.TraceHorizontal(band, 0, leftEnd, rightEnd);
    const int xl = leftEnd[0];
    const int yl = leftEnd[1];
    const int xr = rightEnd[0];
    const int yr = rightEnd[1];
    // The arc must span at least about seven eighths of a string distance: with 12, 12 - 1 = 11
    // columns.
    if (xr - xl < b - b / 8)
        return -1;
    const int m = (xl + xr) >> 1;
    const auto black = [&](int x, int y) { return RowRun(m_image, x, y).kind == kRunBlack; };
    // 2. The arc's middle row.
    const int centre = (yl + yr) / 2;
    int h = -1;
    // Looks for ink in the middle column, first upwards from the mean height of the two ends and
    // then downwards. Without any, the lower end's row is used.
    for (int y = centre; y >= std::min(yl, yr); --y)
        if (black(m, y)) {
            h = y;
            break;
        }
    if (h < 0)
        for (int y = centre; y < std::max(yl, yr); ++y)
            if (black(y == centre ? xl : m, y)) {
                h = y;
                break;
            }
    if (h < 0)
        h = std::max(yl, yr);
    // 3. The middle run must be thin.
    int o = h;
    while (o >= 0 && black(m, o))
        --o;
    int l = h;
    while (l < height && black(m, l))
        ++l;
    if (l - o > 2 * u)
        return -1;
    // 4. Both ends reach down below the middle.
    const TRun leftRun = RowRun(m_image, xl - 1, l);
    const TRun rightRun = RowRun(m_image, xr, l);
    if (leftRun.kind != kRunBlack || leftRun.start > xl || leftRun.end <= xl || rightRun.kind != kRunBlack)
        return -1;
    // 5. and 6. Follow each end down while it narrows towards the outside.
    const auto follow = [&](TRun previous, bool left, TRun& lastRun) {
        int r = l + 1;
        while (r < height) {
            const TRun run = RowRun(m_image, left ? previous.start : previous.end - 1, r);
            const bool outward = left ? run.end <= previous.end : run.end >= previous.end;
            if (run.kind != kRunBlack || !outward || run.end - run.start > 2 * (previous.end - previous.start))
                break;
            previous = run;
            ++r;
        }
        lastRun = previous;
        return r;
    };
    TRun leftLast;
    TRun rightLast;
    const int leftStop = follow(leftRun, true, leftLast);
    // The end must go down some way below row l: with a unit of 3 the stop must be at least 2 rows
    // lower, so at least one row was followed.
    if (leftStop - l < (u + 1) / 2)
        return -1;
    const int rightStop = follow(rightRun, false, rightLast);
    if (rightStop - l < (u + 1) / 2)
        return -1;
    // 7. The arc's extent. Its right x is the last column of the right end's last run, mirroring the left x: the
    // record marks the barre up to the string whose left edge lies nearest to it.
    SetRect16(band, leftLast.start, o + 1, rightLast.end - 1, leftStop);
    return 1;
}

// Climbs from the ring's lowest row through its solid bottom, its hole and its solid top. The
// result is in the ring alone, as the return value is 0 on every path. The ring starts out zeroed,
// and a bottom row as wide as a string distance leaves it so.
int CChordDiagramFinder::TraceRingAbove(const TRleRect& row, int b, TRingTrace& ring) const {
    ring = {};
    const int u = m_unit;
    std::vector<int> probe;
    if (!HasInk(m_image, row, probe))
        return 0;
    int leftEnd[2] = {};
    int rightEnd[2] = {};
    m_image.TraceHorizontal(row, 0, leftEnd, rightEnd);
    const int lx = leftEnd[0];
    const int rx = rightEnd[0];
    if (rx - lx >= b)
        return 0;
    const int y = row.top;
    int outerTop = 0;
    int holeTop = 0;
    int holeBottom = 0;
    int outerBottom = y + 1;
    int outerLeft = lx;
    int outerRight = rx;
    // The hole starts inverted, with its left beyond its right, so that the first hole row sets
    // both through min and max. Left edges stay greater than right ones if no hole is ever
    // entered.
    int holeLeft = 0x7fff;
    int holeRight = 0;
    int r = y + 1;
    int k = 0;
    // Both climbs are bounded by twice the string distance, so that ink joined to the ring cannot
    // lead the trace far up the page.
    const int limit = 2 * b;
    const int longRun = b + b / 2;
    TRun current{kRunBlack, Mid(lx, rx), Mid(lx, rx) + 1};
    // 3. The solid bottom of the ring.
    bool hole = false;
    while (k < limit) {
        ++k;
        // Row r - 1 is examined while r stays one below it. If rows 100 and 99 are solid and row
        // 98 is white in the centre, the loop leaves with the hole's bottom at 99 and r at 99, and
        // the next stage steps to 98 first.
        current = RowRun(m_image, Mid(current.start, current.end), r - 1);
        if (current.end - current.start > longRun) {
            --r;
            hole = true;
            break;
        }
        if (current.kind != kRunBlack) {
            --k;
            hole = true;
            break;
        }
        // A black run beginning or ending strictly inside the known width is one side of the ring.
        // The white run beside it is taken as the start of the hole.
        if (current.start > outerLeft && current.start < outerRight) {
            current = RowRun(m_image, current.start - 1, r - 1);
            --k;
            hole = true;
            break;
        }
        if (current.end > outerLeft && current.end < outerRight) {
            current = RowRun(m_image, current.end, r - 1);
            --k;
            hole = true;
            break;
        }
        holeBottom = r - 1;
        outerLeft = std::min(outerLeft, current.start);
        outerRight = std::max(outerRight, current.end);
        --r;
    }
    // 4. The hole, climbing between the ring's two sides.
    if (hole && current.kind != kRunBlack) {
        // These count successive rows in which the white run breaks out past the left and the
        // right side. A gap of a few rows in a thin ring is tolerated, and a normal row resets
        // both.
        int c1 = 0;
        int c2 = 0;
        const int h = (u + 1) / 2;
        while (r >= 0 && k < limit) {
            ++k;
            --r;
            current = RowRun(m_image, Mid(current.start, current.end), r);
            int f = current.start;
            int g = current.end;
            if (current.kind == kRunBlack) {
                // The row closes the hole if a black run within the outer width covers the hole
                // entirely, or covers one side of it while the other side is broken open.
                const bool closes =
                    f > outerLeft && holeLeft < holeRight && g < outerRight &&
                    ((f <= holeLeft && g >= holeRight) || (f <= holeLeft && c2 > 0) || (g >= holeRight && c1 > 0));
                if (closes)
                    break;
                if ((f < holeLeft || g > holeRight) && !(f > outerLeft && g < outerRight))
                    break;
                // Ink reaching into the hole from one side is stepped over: the climb goes on in
                // the white run beyond it on the same row.
                if (outerLeft < f && f < holeLeft) {
                    current = RowRun(m_image, g, r);
                } else {
                    if (!(holeRight < g && g < outerRight))
                        break;
                    current = RowRun(m_image, f - 1, r);
                }
                f = current.start;
                g = current.end;
            }
            // The white run's two neighbours are the ring's sides, and their far edges give the
            // outer width for this row. A row is normal if that width is within a string distance
            // or the white lies within the width known so far.
            const int a = RowRun(m_image, f - 1, r).start;
            const int d = RowRun(m_image, g, r).end;
            if (d - a <= b || (outerLeft <= f && g <= outerRight)) {
                c1 = 0;
                c2 = 0;
                outerLeft = std::min(outerLeft, a);
                holeLeft = std::min(holeLeft, f);
                holeRight = std::max(holeRight, g);
                outerRight = std::max(outerRight, d);
            } else {
                // A break right above the bottom, or one lasting more than the tolerated rows,
                // means an open shape, and the climb ends.
                if (holeBottom - r < h || c1 > h || c2 > h)
                    break;
                if (f < outerLeft) {
                    ++c1;
                    holeRight = std::max(holeRight, g);
                    outerRight = std::max(outerRight, d);
                    // The broken side is put back to the known hole edge, so that the next row is
                    // probed near the middle of the hole and not out in the open.
                    f = holeLeft;
                }
                if (g > outerRight) {
                    ++c2;
                    outerLeft = std::min(outerLeft, a);
                    holeLeft = std::min(holeLeft, f);
                    g = holeRight;
                }
                current.start = f;
                current.end = g;
            }
        }
    }
    // 5. The row that closes the hole.
    holeTop = r;
    k = 0;
    const auto store = [&] {
        ring.y = {outerTop, holeTop, holeBottom, outerBottom};
        ring.x = {outerLeft, holeLeft, holeRight, outerRight};
    };
    // The climb may also have ended without a closing row: on white, above the page, or on a run
    // that is off the hole's left side and no wider than the hole. The outer top then stays 0.
    if (current.kind != kRunBlack || r < 0 ||
        ((current.start < outerLeft || current.start > holeLeft) &&
         current.end - current.start <= holeRight - holeLeft)) {
        store();
        return 0;
    }
    // 6. The solid top.
    const int m = Mid(current.start, current.end);
    current = {kRunBlack, m, m + 1};
    while (k < limit) {
        ++k;
        --r;
        current = RowRun(m_image, Mid(current.start, current.end), r);
        if (current.end - current.start > longRun || current.kind != kRunBlack || current.start < outerLeft ||
            current.end > outerRight || r < 0)
            break;
    }
    // The outer top is the first row past the solid part. If the climb used up its limit, it stays
    // 0, and the caller then measures the ring's height from the top of the page.
    if (k > 0 && k < limit)
        outerTop = r;
    store();
    return 0;
}

}  // namespace corv
