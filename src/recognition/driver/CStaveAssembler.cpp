// Stave assembly: long runs into stave records, end votes, line balancing and the condensed system-table entry.

#include "recognition/driver/CStaveAssembler.h"

#include "recognition/driver/CLongRunFinder.h"
#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

// A stave taller than this is no stave of any page we can read (the filled test measures it in one profile).
constexpr int kMaxStaveHeight = 1999;
// Slopes of stave lines stay below 64/1024, about 3.6 degrees; steeper runs belong to a page to be deskewed.
constexpr int kMaxLineSlope = 64;
// Local spacing: at most this many distance clusters; a cluster of this many members settles the spacing.
constexpr std::size_t kMaxSpacingClusters = 20;
constexpr int kSettledClusterSize = 5;

// One group of similar line distances: value is their running rounded mean, count how many joined
// it.
struct TCluster {
    int value = 0;
    int count = 0;
};

// Lines whose ends fall close together. The x stays that of the line that opened the group; later
// members raise count without moving it.
struct TEndGroup {
    int x = 0;
    int count = 0;
    int slot = 0;
};

}  // namespace

CStaveAssembler::CStaveAssembler(const CRleImage& image, const TPageScale& scale, const CLongRunFinder& finder)
    : m_image(image), m_scale(scale), m_finder(finder) {}

// Slope in 1/1024 of a row per column: 10 rows down over 1000 columns gives 655360 / 1000 = 655,
// and 655 >> 6 = 10. The shift rounds down, so 10 rows up gives -11. A run of zero width counts as
// level.
int CStaveAssembler::Slope(const TLongRun& run) {
    const int dx = run.x1 - run.x0;
    if (dx == 0)
        return 0;
    return ((run.y1 - run.y0) * 65536 / dx) >> 6;
}

// Turns a run into a line of four points: left end, two middle points at the same height, right
// end. An end closer to its middle point than half the extension is moved outwards by the whole
// extension, at its old height, so that the end segment keeps some length. With an extension of
// 50, x0 = 100 and xm1 = 120 the line starts at 50.
void CStaveAssembler::LineFromLongRun(TStaveLine& line, const TLongRun& run, int extension) {
    line = TStaveLine{};
    const int x0 = run.xm1 - run.x0 <= extension / 2 ? run.x0 - extension : run.x0;
    const int x1 = run.x1 - run.xm2 <= extension / 2 ? run.x1 + extension : run.x1;
    const int points[8] = {x0, run.y0, run.xm1, run.ym, run.xm2, run.ym, x1, run.y1};
    line.w[kLineFirst] = kLinePointsStart;
    line.w[kLineEnd] = kLinePointsEnd;
    line.w[kLineSlope] = static_cast<std::int16_t>(Slope(run));
    for (int i = 0; i < 8; ++i)
        line.w[kLinePointsStart + i] = static_cast<std::int16_t>(points[i]);
}

// Returns how far below y the first row with a long run lies, or `rows` when there is none, so
// callers test the result against `rows`. A y above the page starts the scan at row 0, but the
// offset still counts from y. The run is taken from index 1, as a list with a count of 1 holds no
// usable run.
int CStaveAssembler::FindLineNear(int y, int rows, TLongRun& found) const {
    for (int r = std::max(y, 0); r < y + rows && r < m_scale.height;) {
        CLongRunList temporary;
        const int examined = m_finder.TraceLongRun(r, temporary, m_scale.sixthInch, m_scale.width / 2).value_or(1);
        if (temporary.Count() > 1) {
            found = temporary.Run(1);
            return r - y;
        }
        // The trace reports how many rows it examined, and these are skipped; at least one row is
        // stepped so that the loop ends.
        r += std::max(examined, 1);
    }
    return rows;
}

// Grows a stave from runs a and a + 1, which go to slots 4 and 5 so that slots 1 to 3 stay free
// for lines above. Further runs of the list are added downwards, then the image is searched for
// lines above and below. The result counts the lines taken from the list, not those found by the
// search. It is 0 when fewer than three came from the list, even though the record may then be
// filled.
int CStaveAssembler::BuildStave(int a, TStaveRecord& record, CLongRunList& list) const {
    const int unit = m_scale.unit;
    const int sixth = m_scale.sixthInch;
    const int count = list.Count();
    if (a < 1 || a + 1 >= count)
        return 0;
    auto run = [&](int k) -> TLongRun& { return list.Run(k); };

    int lo = list.m_secondSpacing != 0 ? list.m_secondSpacing : list.m_mergeDistance;
    const int g = m_scale.dpi >> 6;
    const int l = std::max(g, 3);
    // The upper limit is the larger of g + 2 * lo and the page spacing plus l. At 300 dpi g and l
    // are both 4, so lo = 16 and a spacing of 20 give max(36, 24) = 36.
    int hi = g + 2 * lo < list.m_spacing + l ? list.m_spacing + l : g + 2 * lo;

    // Local spacing from the left-end distances of the runs from a on.
    std::vector<TCluster> clusters;
    int lastDistance = 0;
    for (int k = a; k + 1 < count; ++k) {
        // A distance of twice the upper limit or more is taken as the gap below the stave, so the
        // runs after it do not vote.
        if (k > a && lastDistance >= 2 * hi)
            break;
        const int d = run(k + 1).y0 - run(k).y0;
        lastDistance = d;
        auto cluster = std::find_if(clusters.begin(), clusters.end(),
                                    [&](const TCluster& c) { return std::abs(c.value - d) < unit; });
        if (cluster != clusters.end()) {
            const int n = ++cluster->count;
            // Updates the mean without keeping the members; (n + 1) / 2 does the rounding. A value
            // of 20 joined by 21 gives (20 + 1 + 21) / 2 = 21.
            cluster->value = (cluster->value * (n - 1) + (n + 1) / 2 + d) / n;
            if (n >= kSettledClusterSize)
                break;
        } else {
            clusters.push_back({d, 1});
            if (clusters.size() >= kMaxSpacingClusters)
                break;
        }
    }
    // On equal counts the cluster found first wins, which is the one nearer to run a.
    const TCluster* common = nullptr;
    for (const auto& c : clusters)
        if (!common || c.count > common->count)
            common = &c;
    if (common && common->count > 3) {
        // Four equal distances are a stave's own spacing. Within the page's range they narrow it; outside it (a
        // page that mixes staff sizes beyond its two most common spacings) they replace it, since narrowing
        // would leave a range that excludes the stave's own spacing.
        if (common->value < lo || common->value > hi) {
            lo = common->value - unit;
            hi = common->value + unit;
        } else {
            lo = std::max(lo, common->value - unit);
            hi = std::min(hi, common->value + unit);
        }
    }

    const int slopeA = Slope(run(a));
    const int slopeB = Slope(run(a + 1));
    if (std::abs(slopeA) >= kMaxLineSlope || std::abs(slopeB) >= kMaxLineSlope)
        return 0;
    run(a).slope = slopeA;
    run(a + 1).slope = slopeB;
    // Two runs whose ends differ by more than four sixths of an inch cover different stretches of
    // the page, so their slopes may differ by 8 instead of 4.
    const bool endsApart =
        std::abs(run(a).x0 - run(a + 1).x0) > 4 * sixth || std::abs(run(a).x1 - run(a + 1).x1) > 4 * sixth;
    if (std::abs(slopeA - slopeB) > (endsApart ? 8 : 4))
        return 0;
    const int sigma = (slopeA + slopeB) / 2;

    // Distance of two runs' middles, corrected for the common slope.
    auto distance = [&](const TLongRun& p, const TLongRun& q) {
        // The sums of the middle points are twice the middle x, hence the shift by 11 for a slope
        // in 1/1024. With sigma = 16 and q lying 256 columns further right, the product is 16 *
        // 512 = 8192 and the correction 4 rows, the drop the slope alone explains.
        const int product = sigma * ((q.xm1 + q.xm2) - (p.xm1 + p.xm2));
        const int correction = product > 0 ? (product + 1024) >> 11 : (product - 1024) >> 11;
        return q.ym - p.ym - correction;
    };
    auto put = [&](int slot, const TLongRun& from, int index) {
        LineFromLongRun(record.slot[slot], from, sixth);
        // LineFromLongRun clears the whole line, so the index has to be written after it. Index 0
        // marks a line that was found by searching the image and has no run in the list.
        record.slot[slot].w[kLineRun] = static_cast<std::int16_t>(index);
    };

    int s = distance(run(a), run(a + 1));
    put(4, run(a), a);
    put(5, run(a + 1), a + 1);
    int used = 2;
    int i = 6;
    // When the two seeds are not one spacing apart nothing is added, i stays at 6 and the record
    // is emptied below.
    if (s >= lo && s <= hi + (unit + 2) / 4) {
        int last = a + 1;
        auto add = [&](int j) {
            put(i, run(j), j);
            ++i;
            ++used;
            last = j;
        };
        for (int j = a + 2; j < count && i <= 13; ++j) {
            // A run more than two spacings and a little below the last line cannot be bridged by
            // one missing line, so the stave ends there.
            if (run(j).ym - run(last).ym > lo / 4 + 2 * s)
                break;
            const int slope = Slope(run(j));
            if (std::abs(slope) >= kMaxLineSlope)
                break;
            run(j).slope = slope;
            const int b = distance(run(last), run(j));
            // The normal case: a parallel run one spacing down. With s = 20 and lo = 16 distances
            // from 15 to 25 fit, and the spacing follows the stave by averaging, so 22 makes it
            // 21.
            if (std::abs(slope - sigma) <= 15 && std::abs(b - s) <= lo / 4 + 1) {
                s = (b + s) / 2;
                add(j);
                continue;
            }
            const int u = lo / 2 + 1;
            if (std::abs(b - 2 * s) > lo / 4 + 2) {
                // A looser second chance for a run that is not two spacings away: its middle
                // height without slope correction may miss the spacing by up to u rows. A run
                // outside that is skipped, and the search goes on with the next one.
                if (std::abs(run(j).ym - run(last).ym - s) > u)
                    continue;
                s = (b + s) / 2;
                add(j);
                continue;
            }
            // Two spacings away: one line is missing between them.
            TLongRun missing;
            // The search window is centred one spacing below the last line: for a line at 100, s =
            // 20 and lo = 16 it covers rows 116 to 124.
            if (FindLineNear(record.slot[i - 1].SecondY() + s - lo / 4, u, missing) < u) {
                // Here b spans two spacings, so b + s holds three: (41 + 20) / 3 = 20.
                s = (b + s) / 3;
                put(i, missing, 0);
                ++i;
                // The line just found may have used up the last slot, in which case run j is left
                // out.
                if (i <= kMaxStaveSlot)
                    add(j);
            } else {
                // The line between is missing from the page, not just from the long runs: run j still continues
                // the stave two spacings down. Skipping it (when b - s > u, which always holds two spacings
                // away) lost the whole stave.
                add(j);
            }
        }
    }
    record.Header(kStaveSpacing) = static_cast<std::int16_t>(s);
    // No line joined the seeds. Equal first and end slots make the record read as empty, whatever
    // slots 4 and 5 still hold.
    if (i == 6) {
        record.Header(kStaveFirstSlot) = record.Header(kStaveEndSlot) = record.Header(kStaveSpacing) = 0;
        return 0;
    }
    int top = 4;
    const int rows = lo / 2 + 2;
    // Searches upwards one spacing at a time and stops at the first miss, because the lines
    // between first and end slot must be contiguous.
    for (int slot = 3; slot >= 1; --slot) {
        const int expected = record.slot[slot + 1].SecondY() - lo / 4 - s;
        TLongRun found;
        if (expected < unit || FindLineNear(expected, rows, found) >= rows)
            break;
        put(slot, found, 0);
        top = slot;
    }
    record.Header(kStaveFirstSlot) = static_cast<std::int16_t>(top);
    // The same search downwards, filling at most up to slot 10. It starts from the last line
    // placed, so it adds nothing when the list already reached that far.
    while (i < 11) {
        const int expected = record.slot[i - 1].SecondY() + s - lo / 4;
        TLongRun found;
        if (expected + lo + 4 > m_scale.height || FindLineNear(expected, rows, found) >= rows)
            break;
        put(i, found, 0);
        ++i;
    }
    record.Header(kStaveEndSlot) = static_cast<std::int16_t>(i);
    return used > 2 ? used : 0;
}

// Sorts the line ends of one side (0 is left, anything else right) into the outermost group and
// the next one inwards. With unit = 3 the tolerance b is 3, and left ends of 100, 101, 90, 100
// give an outer group at 90 with one line and a next group at 100 with three. Ends further in than
// both groups are not counted.
void CStaveAssembler::VoteStaveEnds(TStaveRecord& record, int side) const {
    const int b = (m_scale.unit + 1) / 2 + 1;
    TEndGroup outer;
    TEndGroup next;
    // The left groups start at the far side of the page so that a real end lies outside them; the
    // right groups start at 0 for the same reason.
    if (side == 0)
        outer.x = next.x = kMaxPageSide;
    for (int k = record.FirstSlot(); k < record.EndSlot(); ++k) {
        const TStaveLine& line = record.slot[k];
        if (side == 0) {
            const int o = line.FirstX();
            if (std::abs(outer.x - o) < b) {
                ++outer.count;
                outer.slot = k;
            } else if (std::abs(next.x - o) < b) {
                ++next.count;
                next.slot = k;
            } else if (outer.x - o > b) {
                // A new outermost end pushes the old outer group inwards, and the former next
                // group is forgotten.
                next = outer;
                outer = {o, 1, k};
            } else if (next.x - o > b) {
                next = {o, 1, k};
            }
        } else {
            // The right groups keep the first line of the group as their slot.
            const int o = line.LastX();
            if (std::abs(outer.x - o) < b) {
                ++outer.count;
            } else if (std::abs(next.x - o) < b) {
                ++next.count;
            } else if (o - outer.x > b) {
                next = outer;
                outer = {o, 1, k};
            } else if (o - next.x > b) {
                next = {o, 1, k};
            }
        }
    }
    const int base = side == 0 ? kLeftOuterX : kRightOuterX;
    const TEndGroup groups[2] = {outer, next};
    for (int gIndex = 0; gIndex < 2; ++gIndex) {
        // Each group takes a stride of four header words, of which x, count and slot are written
        // here.
        record.Header(base + 4 * gIndex) = static_cast<std::int16_t>(groups[gIndex].x);
        record.Header(base + 4 * gIndex + 1) = static_cast<std::int16_t>(groups[gIndex].count);
        record.Header(base + 4 * gIndex + 2) = static_cast<std::int16_t>(groups[gIndex].slot);
    }
}

// Trims a record to five lines by dropping the shorter of its outer lines, then, if pad is not 0,
// adds guide lines up to seven. Dropping moves the slot limits and leaves the line data in place.
// Returns the resulting line count.
int CStaveAssembler::BalanceStaveLines(TStaveRecord& record, int pad) const {
    auto extent = [&](int slot) { return record.slot[slot].LastX() - record.slot[slot].FirstX(); };
    while (record.LineCount() > 5) {
        const int topExtent = extent(record.FirstSlot());
        const int bottomExtent = extent(record.EndSlot() - 1);
        // On equal lengths both outer lines go while more than seven remain; with six or seven
        // lines a tie drops the bottom one.
        if (topExtent == bottomExtent && record.LineCount() > 7) {
            ++record.Header(kStaveFirstSlot);
            --record.Header(kStaveEndSlot);
        } else if (topExtent < bottomExtent) {
            ++record.Header(kStaveFirstSlot);
        } else {
            --record.Header(kStaveEndSlot);
        }
    }
    if (pad == 0)
        return record.LineCount();

    const int s = record.Spacing();
    const int unit = m_scale.unit;
    // A guide line one spacing away from `from`: a flattened copy of a bent line, else a short stub at the
    // page's middle that line following can grow when a real line lies there.
    auto guide = [&](const TStaveLine& from, int dy) {
        TStaveLine copy{};
        copy.w[kLineFirst] = kLinePointsStart;
        copy.w[kLineEnd] = kLinePointsEnd;
        copy.w[kLineRun] = from.w[kLineRun];
        for (int p = 0; p < 4; ++p) {
            copy.w[18 + 2 * p] = from.w[18 + 2 * p];
            copy.w[19 + 2 * p] = static_cast<std::int16_t>(from.w[19 + 2 * p] + dy);
        }
        bool bent = false;
        for (int p = 0; p < 4; ++p)
            for (int q = p + 1; q < 4; ++q)
                bent |= std::abs(from.w[19 + 2 * p] - from.w[19 + 2 * q]) > unit;
        // A bent line keeps its two middle points, and the outer points are set one unit beyond
        // them at the same heights. Otherwise the heights stay and the columns are replaced: a
        // page 2400 wide with s = 20 gives 1160, 1180, 1220 and 1240.
        if (bent) {
            copy.w[19] = copy.w[21];
            copy.w[25] = copy.w[23];
            copy.w[18] = static_cast<std::int16_t>(copy.w[20] - unit);
            copy.w[24] = static_cast<std::int16_t>(copy.w[22] + unit);
        } else {
            const int middle = m_scale.width / 2;
            const int xs[4] = {middle - 2 * s, middle - s, middle + s, middle + 2 * s};
            for (int p = 0; p < 4; ++p)
                copy.w[18 + 2 * p] = static_cast<std::int16_t>(xs[p]);
        }
        return copy;
    };
    bool aboveDone = false;
    bool belowDone = false;
    // Each round tries one line above and one below, so five lines normally become seven with one
    // on each side. A side without a free slot or room on the page is closed, and the other may
    // then take both. Every pass adds a line or closes a side, so the loop ends.
    while (record.LineCount() < 7 && !(aboveDone && belowDone)) {
        if (!aboveDone) {
            const int first = record.FirstSlot();
            if (first > 1 && record.slot[first].SecondY() - s > unit) {
                record.slot[first - 1] = guide(record.slot[first], -s);
                --record.Header(kStaveFirstSlot);
            } else {
                aboveDone = true;
            }
        }
        if (record.LineCount() >= 7)
            break;
        if (!belowDone) {
            const int end = record.EndSlot();
            if (end < 12 && record.slot[end - 1].SecondY() + s < m_scale.height - unit) {
                record.slot[end] = guide(record.slot[end - 1], s);
                ++record.Header(kStaveEndSlot);
            } else {
                belowDone = true;
            }
        }
    }
    return record.LineCount();
}

// Writes the record into the entry at the table's cursor and returns 1 if it passes as a stave.
// The end votes of both sides must be in the header before the call. A rejected entry may stay
// half filled, but the cursor does not move, so the next call overwrites it.
int CStaveAssembler::AddStaveEntry(TSystemTable& table, const TStaveRecord& record) const {
    if (table.cursor < 0 || table.cursor >= kMaxStaves)
        return 0;
    TStaveEntry& entry = table.entries[table.cursor];
    entry = TStaveEntry{};
    entry.spacing = record.Spacing();
    // The group with more lines gives the stave's end; on a tie the inner one wins.
    const int left = record.Header(kLeftNextCount) < record.Header(kLeftOuterCount) ? record.Header(kLeftOuterX)
                                                                                    : record.Header(kLeftNextX);
    const int right = record.Header(kRightNextCount) < record.Header(kRightOuterCount) ? record.Header(kRightOuterX)
                                                                                       : record.Header(kRightNextX);
    entry.leftX = left;
    entry.rightX = right;
    const int first = record.FirstSlot();
    const int lines = std::min(record.LineCount(), kMaxSampleLines);
    if (lines < 1)
        return 0;
    int g = 0;
    for (int k = first; k < first + lines; ++k)
        g = std::max(g, record.slot[k].End() - record.slot[k].First());
    // More line data gives more samples: g = 8 makes h = 2 and n = 5, and the limits keep n
    // between 3 and 9.
    const int h = std::clamp(g >> 2, 1, 4);
    const int n = 2 * h + 1;
    const int o = (right - left) >> h;
    int xs[kMaxSamples] = {};
    xs[0] = left;
    xs[n - 1] = right;
    for (int q = 0; q + 1 < h; ++q) {
        // Steps double away from both ends, so samples are densest there. From 0 to 1600 with h =
        // 4, o is 100 and the columns are 0, 100, 200, 400, 800, 1200, 1400, 1500, 1600.
        xs[1 + q] = left + (o << q);
        xs[n - 2 - q] = right - (o << q);
    }
    xs[h] = (left + right) / 2;
    for (int k = 0; k < n; ++k) {
        TStaveSample& sample = entry.samples[k];
        sample.x = xs[k];
        sample.lineCount = lines;
        for (int j = 0; j < lines; ++j) {
            const TStaveLine& line = record.slot[first + j];
            // The outer samples use each line's own end height, since a single line may stop short
            // of the voted end or run past it.
            sample.y[j] = k == 0 ? line.FirstY() : k == n - 1 ? line.LastY() : PolylineYAt(xs[k], line);
        }
    }
    if (right - left < m_scale.width / 8)
        return 0;
    // Lines that nearly meet or cross are no stave: spacing 20 and unit 3 require at least min(10,
    // 6) = 6 rows between neighbours.
    const int closest = std::min((entry.spacing + 1) / 2, 2 * m_scale.unit);
    for (int k = 0; k <= h; ++k)
        for (int j = 0; j + 1 < lines; ++j)
            if (entry.samples[k].y[j + 1] - entry.samples[k].y[j] < closest)
                return 0;
    entry.sampleCount = n;

    // A solid black block the height of a stave is no stave: count the sample windows that are nearly all ink.
    int filled = 0;
    std::vector<int> profile;
    for (int k = 1; k <= n - 2; ++k) {
        const int top = entry.samples[k].y[0];
        const int bottom = entry.samples[k].y[lines - 1];
        const int height = bottom - top;
        if (height > kMaxStaveHeight)
            return 0;
        // The window reaches to the neighbouring samples, but no further than one stave height to
        // each side.
        const TRleRect window{
            static_cast<std::int16_t>(std::max(xs[k - 1], xs[k] - height)), static_cast<std::int16_t>(top),
            static_cast<std::int16_t>(std::min(xs[k + 1], xs[k] + height)), static_cast<std::int16_t>(bottom)};
        int min = 0, max = 0, mean = 0;
        if (m_image.RowProfile(window, min, max, mean, profile) == 0 && max == 0)
            continue;
        long black = 0;
        for (int count : profile)
            black += count;
        const long area = static_cast<long>(window.right - window.left) * (window.bottom - window.top);
        // Nearly all ink means more than nine tenths, kept in whole numbers: an area of 4000 needs
        // over 3600 black pixels.
        if (black * 10 > area * 9)
            ++filled;
    }
    // There are n - 2 windows, so five samples are rejected by one filled window of three, nine
    // samples by five of seven.
    if (filled >= 1 && filled >= n - 4)
        return 0;
    // The entry counts as stored from here on; every rejection has returned before this point.
    ++table.cursor;
    ++table.count;
    return 1;
}

}  // namespace corv
