// Long runs: finding the candidate stave lines of a page, cleaning the list and estimating the line spacing.

#include "recognition/driver/CLongRunFinder.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

// Pairs of a row record, 1-based as runs P1 .. Pk; Pk is the row's end marker.
struct CRowPairs {
    explicit CRowPairs(TRleLine line) : pairs(line + kRleHeaderWords), k((line[0] - kRleHeaderWords) / 2) {}
    int S(int j) const { return pairs[2 * (j - 1)]; }
    int E(int j) const { return pairs[2 * (j - 1) + 1]; }
    int L(int j) const { return E(j) - S(j); }
    int Gap(int j) const { return S(j) - E(j - 1); }  // white gap before run j
    const std::uint16_t* pairs;
    int k;
};

struct TCluster {
    int value = 0;
    int count = 0;
    int anchor = 0;  // the first value of the cluster
};

bool IsDarkRow(const CRleImage& image, int y, int width) {
    return image.RowLine(y)[2] > 3 * width / 4;
}

// A row of a dark border: more than three quarters of the width black, in a band of such rows taller than
// `thickest` (no stave line is that thick). A thin dark row is a stave line that fills the width of a tightly
// cropped image, and skipping it lost the stave.
bool IsBorderRow(const CRleImage& image, int y, int width, int thickest) {
    if (!IsDarkRow(image, y, width))
        return false;
    int top = y;
    int bottom = y;
    while (top > 0 && bottom - top <= thickest && IsDarkRow(image, top - 1, width))
        --top;
    while (bottom + 1 < image.Height() && bottom - top <= thickest && IsDarkRow(image, bottom + 1, width))
        ++bottom;
    return bottom - top + 1 > thickest;
}

}  // namespace

CLongRunFinder::CLongRunFinder(const CRleImage& image, const TPageScale& scale) : m_image(image), m_scale(scale) {}

TProbeRun CLongRunFinder::RunLengthAt(int y, int x) const {
    TProbeRun run;
    if (y < 0 || y >= m_scale.height || x < 0 || x >= m_scale.width)
        return run;
    // Black runs end at the width already (padding is background), so no end needs clipping here.
    if (m_image.GetRowRun(x, y, run.start, run.end) == kRunBlack)
        run.length = run.end - run.start;
    return run;
}

TProbeRun CLongRunFinder::BridgedRunLength(int y, int x) const {
    TProbeRun none;
    if (y < 0 || y >= m_scale.height || x < 0 || x >= m_scale.width)
        return none;
    const CRowPairs p(m_image.RowLine(y));
    if (x < p.S(1))
        return none;
    int j = 1;
    while (j < p.k && p.E(j) <= x)
        ++j;
    const int m = m_scale.dpi / 8;
    auto extent = [](int start, int end) { return TProbeRun{end - start, start, end}; };
    if (x < p.S(j)) {
        // In the white gap before run j: bridged only between two runs well inside the row.
        const int g = p.Gap(j);
        if (j >= 3 && j <= p.k - 2 && g < m / 4 && 2 * g < p.L(j - 1) && 2 * g < p.L(j) && p.L(j - 1) + p.L(j) >= 3 * g)
            return extent(p.S(j - 1), p.E(j));
        return none;
    }
    const int l0 = p.L(j);
    if (j < 3 || j > p.k - 3 || l0 > m)
        return extent(p.S(j), p.E(j));
    const int g1 = p.Gap(j), l1 = p.L(j - 1), g2 = p.Gap(j - 1);
    const int g3 = p.Gap(j + 1), l3 = p.L(j + 1), g4 = p.Gap(j + 2), l4 = p.L(j + 2);
    const bool previous = g1 < m / 2 && g1 < 2 * l0 && g1 < 2 * l1;
    const bool beforePrevious = previous && l1 >= m / 2 && g2 < m / 2 && g2 < 2 * l1;
    const bool next = g3 < m / 4 && g3 < 2 * l0 && g3 < 2 * l3;
    const bool afterNext = next && l4 >= m / 2 && g4 < m / 2 && g4 < 2 * l3 && g4 < 2 * l4;
    const int v = g1 + (beforePrevious ? g2 : 0) + (next ? g3 : 0) + (afterNext ? g4 : 0);
    const int b = l0 + (previous ? l1 : 0) + (beforePrevious ? p.L(j - 2) : 0) + (next ? l3 : 0) + (afterNext ? l4 : 0);
    if (v >= b)
        return extent(p.S(j), p.E(j));
    const int first = beforePrevious ? j - 2 : previous ? j - 1 : j;
    const int last = afterNext ? j + 2 : next ? j + 1 : j;
    return extent(p.S(first), p.E(last));
}

std::optional<int> CLongRunFinder::TraceLongRun(int y, CLongRunList& list, int o, int c) const {
    const int height = m_scale.height;
    const int unit = m_scale.unit;
    bool opened = false;
    bool weakFlag = false;
    TLongRun run;
    int examined = 0;
    // The row that ends the line counts as examined: it belongs to no line that starts above it.
    for (int r = y; r < height && r < y + m_scale.sixthInch / 8; ++r) {
        ++examined;
        const TRleLine line = m_image.RowLine(r);
        int l = CRleImage::CountBlack(c, c + 2 * o, line);
        const int t = l + CRleImage::CountBlack(c + 2 * o, c + 3 * o, line) + CRleImage::CountBlack(c - o, c, line);
        if (l <= o) {
            // A line that leaves the centre window on one side still belongs when its neighbours carry it.
            if (t > o && (2 * l < t || weakFlag)) {
                weakFlag = true;
                l = t / 2;
            } else {
                break;
            }
        }
        const int v = (2 * o - l) / 2;
        const int left = c + v;
        const int right = c + 2 * o - v;
        if (!opened) {
            run = TLongRun{left, r, right, r, left, right, r, r, 0};
            opened = true;
        } else if (right - left > run.xm2 - run.xm1) {
            run.xm1 = run.x0 = left;
            run.xm2 = run.x1 = right;
            run.ym = run.y0 = run.y1 = r;
        }
    }
    if (!opened)
        return examined;
    if (y <= run.ym + unit) {
        for (int r = y; r <= run.ym + unit; ++r) {
            for (int side = 0; side < 2; ++side) {
                const int base = side == 0 ? c : c + 2 * o;
                const int sign = side == 0 ? -1 : 1;
                TProbeRun best;
                for (int offset : {unit, o / 4, o / 2}) {
                    const TProbeRun probe = BridgedRunLength(r, base + sign * offset);
                    if (probe.length > best.length)
                        best = probe;
                    if (best.length >= o)
                        break;
                }
                if (best.length <= o)
                    continue;
                if (best.start < run.x0) {
                    run.x0 = best.start;
                    run.y0 = r;
                }
                if (best.end > run.x1) {
                    run.x1 = best.end;
                    run.y1 = r;
                }
            }
        }
    }
    if ((run.y0 - run.ym) * (run.y1 - run.firstRow) >= unit)
        run.ym = run.firstRow = (run.y1 + run.y0) / 2;
    if (!list.Open(run))
        return std::nullopt;
    return examined;
}

std::optional<int> CLongRunFinder::FindLongRuns(CLongRunList& list) const {
    const int unit = m_scale.unit;
    const int sixth = m_scale.sixthInch;
    const int width = m_scale.width;
    const int height = m_scale.height;
    list.Clear();
    int row = 4 * unit;
    const int thickest = sixth / 8;  // TraceLongRun takes at most this many rows into one line
    while (row < sixth + 2 * unit && row < height && IsBorderRow(m_image, row, width, thickest))
        ++row;
    const int firstRow = row;
    // Rows that lie on a run already found: the second search must not find the same line again.
    std::vector<bool> covered;
    auto scan = [&](int limit, bool skipDark, int centre) {
        while (row < limit) {
            const int black = m_image.RowLine(row)[2];
            if (black < sixth || (skipDark && IsBorderRow(m_image, row, width, thickest)) ||
                (!covered.empty() && covered[row])) {
                ++row;
                continue;
            }
            const std::optional<int> examined = TraceLongRun(row, list, 2 * sixth, centre);
            if (!examined)
                return false;
            row += std::max(*examined, 1);
        }
        return true;
    };
    auto search = [&](int centre) {
        row = firstRow;
        return scan(height - 2 * unit - sixth, false, centre) && scan(height - unit, true, centre);
    };
    bool ok = search(width / 2 - 2 * sixth);
    // A staff that ends before the middle of the page (an incipit, a short piece on one line, a short last
    // system) crosses no line of the centre window. A second search through the left quarter of the page finds
    // its lines, on the rows that no line found so far lies on; the list is kept in page order.
    if (ok && width / 4 - 2 * sixth > 0) {
        covered.assign(static_cast<std::size_t>(height) + 1, false);
        for (int i = 1; i < list.Count(); ++i) {
            const TLongRun& r = list.Run(i);
            const int top = std::max(0, std::min({r.y0, r.y1, r.ym, r.firstRow}) - thickest);
            const int bottom = std::min(height, std::max({r.y0, r.y1, r.ym, r.firstRow}) + thickest);
            for (int y = top; y <= bottom; ++y)
                covered[y] = true;
        }
        const int before = list.Count();
        ok = search(width / 4 - 2 * sixth);
        // The trace places a line's middle segment as if the line crossed the whole window; a short staff may
        // end inside it, so the segment is cut to the line's own ink.
        for (int i = before; ok && i < list.Count(); ++i) {
            TLongRun& r = list.Run(i);
            const TProbeRun ink = BridgedRunLength(r.ym, (r.xm1 + r.xm2) / 2);
            if (ink.length == 0)
                continue;
            r.xm1 = std::max(r.xm1, ink.start);
            r.xm2 = std::min(r.xm2, ink.end);
            r.x0 = std::min(r.x0, r.xm1);
            r.x1 = std::min(std::max(r.x1, r.xm2), std::max(r.xm2, ink.end));
        }
        if (ok && list.Count() > before) {
            std::vector<int> order;
            for (int i = 1; i < list.Count(); ++i)
                order.push_back(i);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return list.Run(a).ym < list.Run(b).ym; });
            list.Keep(order);
        }
    }
    if (!ok) {
        list.Clear();
        list.m_countAtSearchEnd = 0;
        return std::nullopt;
    }
    list.m_countAtSearchEnd = list.Count();
    // The average length is first needed by the cleaning sequence, which may move no end.
    list.UpdateAverageLength();
    return list.Count();
}

int CLongRunFinder::ExtendLongRunEnd(TLongRun& run, int side) const {
    const bool right = side == 2;
    const int sign = right ? 1 : -1;
    const int sixth = m_scale.sixthInch;
    const int unit = m_scale.unit;
    const struct { int offset, minimum; } probes[] = {{0, sixth / 2}, {sixth / 2, sixth / 2}, {sixth, sixth}};
    bool any = false;
    // Copies of the end after the upward pass [0] and the downward pass [1].
    int endX[2];
    int endY[2];
    for (int pass = 0; pass < 2; ++pass) {
        const int direction = pass == 0 ? -1 : 1;
        int x = right ? run.x1 : run.x0;
        int y = right ? run.y1 : run.y0;
        int quietRows = 0;
        for (int row = y, visited = 0; row >= 0 && row < m_scale.height && visited < 2 * unit;
             ++visited, row += direction) {
            bool extendedHere = false;
            for (bool again = true; again;) {
                again = false;
                for (const auto& probe : probes) {
                    const TProbeRun found = RunLengthAt(row, x + sign * probe.offset);
                    if (found.length <= probe.minimum || !(right ? found.end > x : found.start < x))
                        continue;
                    x = right ? found.end : found.start;
                    y = row;
                    extendedHere = again = any = true;
                    break;
                }
            }
            quietRows = extendedHere ? 0 : quietRows + 1;
            if (quietRows >= unit)
                break;
        }
        endX[pass] = x;
        endY[pass] = y;
    }
    if (!any)
        return 0;
    // The end that lies farther out; the downward pass on ties.
    const int chosen = (right ? endX[1] >= endX[0] : endX[1] <= endX[0]) ? 1 : 0;
    (right ? run.x1 : run.x0) = endX[chosen];
    (right ? run.y1 : run.y0) = endY[chosen];
    return 1;
}

int CLongRunFinder::RefineLongRunEnds(CLongRunList& list, int sides) const {
    int moved = 0;
    for (int i = 1; i < list.Count(); ++i) {
        if (sides & 1)
            moved |= ExtendLongRunEnd(list.Run(i), 2);
        if (sides & 2)
            moved |= ExtendLongRunEnd(list.Run(i), 0);
    }
    if (moved)
        list.UpdateAverageLength();
    return moved;
}

int CLongRunFinder::DropShortRuns(CLongRunList& list, int minimum) {
    std::vector<int> kept;
    for (int i = 1; i < list.Count(); ++i)
        if (list.Run(i).x1 - list.Run(i).x0 > minimum)
            kept.push_back(i);
    list.Keep(kept);
    return list.Count();
}

int CLongRunFinder::MergeDistance(const CLongRunList& list) const {
    const int unit = m_scale.unit;
    std::vector<TCluster> clusters;
    for (int i = 1; i + 1 < list.Count(); ++i) {
        const TLongRun& a = list.Run(i);
        const TLongRun& b = list.Run(i + 1);
        if (a.x1 - a.x0 <= m_scale.width / 4 || b.x1 - b.x0 <= m_scale.width / 4)
            continue;
        const int e = (std::abs(b.y0 - a.y0) + std::abs(b.y1 - a.y1)) / 2;
        if (e <= unit || e >= m_scale.dpi / 8)
            continue;
        // Membership is measured from the value a cluster started with: measured from the running centre, a page
        // whose staves step through many sizes (12, 13, 14, 16, ... pixels) pulled one cluster across all of
        // them, and the merge distance then fused the lines of its smallest staves.
        auto cluster = std::find_if(clusters.begin(), clusters.end(),
                                    [&](const TCluster& c) { return std::abs(c.anchor - e) <= (unit + 1) / 2; });
        if (cluster != clusters.end()) {
            cluster->value = (cluster->value + e + 1) / 2;
            ++cluster->count;
        } else if (clusters.size() < 20) {
            clusters.push_back({e, 1, e});
        }
    }
    if (clusters.empty())
        return 0;
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const TCluster& a, const TCluster& b) { return a.value < b.value; });
    const TCluster* best = &clusters[0];
    for (const auto& c : clusters)
        if (c.count > best->count)
            best = &c;
    return best->value - (best->value + 2) / 4;
}

int CLongRunFinder::MergeCloseRuns(CLongRunList& list) const {
    const int dpi = m_scale.dpi;
    const int a = MergeDistance(list);
    int b = 0;
    if (a > 0) {
        list.m_mergeDistance = a;
        b = a - m_scale.unit;
    } else {
        int d = -2;
        if (dpi > 512)
            d = (dpi >> 6) & ~7;
        else if (dpi >= 306)
            d = (dpi >> 6) & ~3;
        else if (dpi >= 206)
            d = 0;
        b = dpi / 128 + dpi / 32 - d;
        list.m_mergeDistance = b;
    }
    const int m = std::max(b - b / 4, 5);
    auto score = [&](int distance) { return distance < m ? 0 : distance < b ? 1 : 2; };
    std::vector<int> kept;
    int current = 1;
    for (int next = 2; next <= list.Count(); ++next) {
        if (next < list.Count()) {
            const TLongRun& p = list.Run(current);
            const TLongRun& q = list.Run(next);
            const int sum = score(std::abs(q.y0 - p.y0)) + score(std::abs(q.y1 - p.y1)) + score(std::abs(q.ym - p.ym));
            if (sum < 5) {
                // One line drawn thick: the longer record stands for it.
                if (q.x1 - q.x0 > p.x1 - p.x0)
                    current = next;
                continue;
            }
        }
        if (current < list.Count())
            kept.push_back(current);
        current = next;
    }
    list.Keep(kept);
    return list.Count();
}

int CLongRunFinder::EstimateLineSpacing(CLongRunList& list) const {
    const int unit = m_scale.unit;
    const int tolerance = std::max(unit, 3);
    constexpr std::size_t kMaxClusters = 10;
    std::vector<TCluster> clusters;
    for (int i = 1; i + 1 < list.Count(); ++i) {
        const TLongRun& a = list.Run(i);
        const TLongRun& b = list.Run(i + 1);
        const int d[3] = {b.y0 - a.y0, b.y1 - a.y1, b.ym - a.ym};
        const int mean = (d[0] + d[1] + d[2] + 1) / 3;
        auto cluster = std::find_if(clusters.begin(), clusters.end(), [&](const TCluster& c) {
            return std::abs(d[0] - c.value) <= tolerance && std::abs(d[1] - c.value) <= tolerance &&
                   std::abs(d[2] - c.value) <= tolerance;
        });
        if (cluster != clusters.end()) {
            cluster->value = (cluster->value * cluster->count + mean) / (cluster->count + 1);
            ++cluster->count;
        } else if (clusters.size() < kMaxClusters) {
            clusters.push_back({mean, 1, mean});
        } else {
            *std::min_element(clusters.begin(), clusters.end(),
                              [](const TCluster& x, const TCluster& y) { return x.count < y.count; }) = {mean, 1, mean};
        }
    }
    auto qualifies = [&](const TCluster& c) { return c.count > 4 && c.value > unit && c.value < m_scale.sixthInch; };
    int best = -1;
    int second = -1;
    for (int i = 0; i < static_cast<int>(clusters.size()); ++i) {
        if (best < 0 || clusters[i].count >= clusters[best].count) {
            second = best;
            best = i;
        } else if (second < 0 || clusters[i].count >= clusters[second].count) {
            second = i;
        }
    }
    list.m_spacing = best >= 0 && qualifies(clusters[best]) ? clusters[best].value : 0;
    if (list.m_spacing > 0 && second >= 0 && qualifies(clusters[second]))
        list.m_secondSpacing = std::min(list.m_spacing, clusters[second].value);

    const int s = std::max(list.m_spacing, m_scale.dpi / 8) + m_scale.dpi / 16;
    std::vector<int> kept;
    const int n = list.Count();
    for (int i = 1; i < n; ++i) {
        const bool nearPrevious = i > 1 && list.Run(i).ym - list.Run(i - 1).ym <= s;
        const bool nearNext = i + 1 < n && list.Run(i + 1).ym - list.Run(i).ym <= s;
        if (nearPrevious || nearNext)
            kept.push_back(i);
    }
    list.Keep(kept);
    return kept.empty() ? 0 : list.Count();
}

int CLongRunFinder::CleanLongRuns(CLongRunList& list) const {
    RefineLongRunEnds(list, 3);
    DropShortRuns(list, list.m_averageLength / 8);
    MergeCloseRuns(list);
    RefineLongRunEnds(list, 3);
    RefineLongRunEnds(list, 3);
    const int average = list.m_averageLength;
    const int width = m_scale.width;
    DropShortRuns(list, average < width / 2 ? average / 5 : average < 2 * width / 3 ? average / 3 : average / 2);
    return EstimateLineSpacing(list);
}

}  // namespace corv
