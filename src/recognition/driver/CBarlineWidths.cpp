// CBarlineFinder: the width classes of a system's barlines, double barlines and the repeat dots beside them.

#include "recognition/driver/CBarlineFinder.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

// Barline widths are grouped across a range of staves and each barline position gets a thick or
// thin kind; neighbouring barlines are then paired into doubles, and the outer sides of a pair are
// probed for repeat dots. The pairing reads the width bits in each entry's kind, so widths have to
// be classified first. The stave being probed travels through the table's cursor, and a successful
// probe is recorded as one more bit in the entry's kind.
constexpr int kMaxWidthClusters = 10;

// One group of similar widths: the rounded mean in pixels and how many barlines fed it. Zero
// members marks a missing group.
struct TCluster {
    int mean = 0;
    int members = 0;
};

}  // namespace

// Works on staves first to end - 1 and on block entries from index 1. Widths are clustered, the
// two most frequent clusters are settled, and each position k is then decided for all these staves
// together.
void CBarlineFinder::ClassifyBarlineWidths(TBarlineTable& barlines, int first, int end) const {
    const int u = m_scale.unit;
    const int n = end - first;
    if (n <= 0)
        return;
    std::vector<TCluster> clusters;
    // The comparison below is strict, so 1 demands an equal width and 2 accepts a difference of
    // one pixel.
    const int c = u <= 2 ? 1 : 2;
    for (int s = first; s < end; ++s) {
        const TBarlineBlock& block = barlines[s];
        for (int k = 1; k < block.NextFree(); ++k) {
            if (block[k].kind == 0)
                continue;
            const int w = block[k].right - block[k].left;
            auto near = std::find_if(clusters.begin(), clusters.end(),
                                     [&](const TCluster& cl) { return std::abs(cl.mean - w) < c; });
            if (near != clusters.end()) {
                // Running mean rounded to nearest: mean 4 with one member and a new width 5 gives
                // (5 + 4 + 1) / 2 = 5.
                near->mean = (w + near->members * near->mean + (near->members + 1) / 2) / (near->members + 1);
                ++near->members;
                continue;
            }
            if (static_cast<int>(clusters.size()) == kMaxWidthClusters) {
                // The least frequent width gives way; the later one among equals.
                auto fewest = clusters.begin();
                for (auto it = clusters.begin(); it != clusters.end(); ++it)
                    if (it->members <= fewest->members)
                        fewest = it;
                clusters.erase(fewest);
            }
            clusters.push_back({w, 1});
        }
    }
    // Merge distance: 2 for units up to 3, 3 from unit 4 on.
    const int t = std::clamp(u - (u + 2) / 4, 2, 3);
    TCluster a;
    TCluster b;
    // Each merge can change the ranking, so the two leaders are chosen again after it. Every
    // repeat has erased at least one cluster, which ends the loop. The last pass merges nothing,
    // so the copies in a and b are current and their means lie at least t apart.
    for (;;) {
        auto most = [&](int skip) {
            int best = -1;
            for (int i = 0; i < static_cast<int>(clusters.size()); ++i)
                if (i != skip && (best < 0 || clusters[i].members > clusters[best].members))
                    best = i;
            return best;
        };
        const int ia = most(-1);
        const int ib = ia < 0 ? -1 : most(ia);
        a = ia < 0 ? TCluster{} : clusters[ia];
        b = ib < 0 ? TCluster{} : clusters[ib];
        if (b.members == 0)
            break;
        auto fold = [&](int into) {
            bool folded = false;
            for (int i = 0; i < static_cast<int>(clusters.size());) {
                if (i != into && std::abs(clusters[i].mean - clusters[into].mean) < t) {
                    clusters[into].members += clusters[i].members;
                    clusters.erase(clusters.begin() + i);
                    // Erasing an earlier cluster shifts the target down by one. The target keeps
                    // its own mean; only its member count grows.
                    if (i < into)
                        --into;
                    folded = true;
                } else {
                    ++i;
                }
            }
            return folded;
        };
        if (fold(ia))
            continue;
        if (fold(ib))
            continue;
        break;
    }
    int M = 0;
    for (int s = first; s < end; ++s)
        M = std::max(M, barlines[s].NextFree());
    if (M <= 1)
        return;
    // Means 3 and 9 differ by 6, enough for two classes, with threshold 6. Means 8 and 13 differ
    // by 5 where 6 is needed, so everything becomes thin.
    const bool twoWidths = b.members > 0 && std::abs(a.mean - b.mean) >= std::max(3, 3 * std::min(a.mean, b.mean) / 4);
    const int threshold = (a.mean + b.mean + 1) / 2;
    for (int k = 1; k < M; ++k) {
        int zero = 0;
        int wide = 0;
        for (int s = first; s < end; ++s) {
            const TBarlineEntry& entry = barlines[s][k];
            zero += entry.kind == 0;
            wide += entry.right - entry.left > threshold;
        }
        // A position is skipped only if every stave has kind 0 there. Otherwise all its entries
        // get a kind, including those that were 0.
        if (zero >= n)
            continue;
        for (int s = first; s < end; ++s) {
            TBarlineEntry& entry = barlines[s][k];
            // Thick needs a strict majority of wide entries, 3 of 4 staves for example, or a kind
            // bit above 0x3f in the entry itself. This branch replaces the whole kind, while the
            // other keeps those upper bits.
            if (twoWidths)
                entry.kind = static_cast<std::uint16_t>((wide >= n / 2 + 1 || (entry.kind & ~0x3f)) ? kBarlineThick
                                                                                                    : kBarlineThin);
            else
                entry.kind = static_cast<std::uint16_t>((entry.kind & ~0x3f) | kBarlineThin);
        }
    }
}

// Drops entries of kind 0, then walks the rest in neighbouring pairs. Dots are sought only on the
// outer sides of a pair, and the outcome is left in the entries' kinds.
void CBarlineFinder::PairDoubleBarlines(TSystemTable& table, TBarlineTable& barlines) {
    const int u = m_scale.unit;
    for (int s = 0; s < std::clamp(table.count, 0, kMaxStaves); ++s) {
        TBarlineBlock& block = barlines[s];
        // Going backwards keeps the indices still to be visited valid after a removal.
        for (int k = block.NextFree() - 1; k >= 1; --k)
            if (block[k].kind == 0)
                block.Remove(k);
        // FindRepeatDots picks its stave by this cursor, so it is set before any probe.
        table.cursor = s;
        const int count = block.NextFree();
        for (int i = 2; i < count;) {
            TBarlineEntry& before = block[i - 1];
            TBarlineEntry& after = block[i];
            if (after.left - before.left >= 8 * u) {
                ++i;
                continue;
            }
            const int a = before.kind & 6;
            const int b = after.kind & 6;
            if (a == 4 && b == 2) {
                FindRepeatDots(after, +1, 6, table);
            } else if (a == 2 && b == 4) {
                FindRepeatDots(before, -1, 6, table);
            } else if (a == 4 && b == 4) {
                FindRepeatDots(after, +1, 4, table);
                FindRepeatDots(before, -1, 4, table);
            } else if (a == 2 && b == 2 && after.left - before.left < 4 * u + u / 2) {
                FindRepeatDots(after, +1, 2, table);
                FindRepeatDots(before, -1, 2, table);
            }
            // A thick barline followed by a thin one starts the next pair (a repeat sign on both sides).
            const bool chained = i + 1 < count && (after.kind & kBarlineThick) && (block[i + 1].kind & kBarlineThin);
            i += chained ? 1 : 2;
        }
    }
    table.cursor = 0;
}

// Probes beside the barline, to the right for side +1 and to the left for -1. Returns 1 and sets
// the dots bit only if every test passes; an early return of 0 leaves the entry unchanged.
int CBarlineFinder::FindRepeatDots(TBarlineEntry& entry, int side, int pairKind, const TSystemTable& table) const {
    const TStaveEntry& stave = table.entries[table.cursor];
    const int u = m_scale.unit;
    const int e = stave.typicalBlack;
    const int x0 = side > 0 ? entry.right : entry.left;
    const int x = x0 + side * std::max(1, u / 2);
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, stave);
    if (lines.lineCount < 5)
        return 0;
    const int* y = lines.y.data();  // y[0] .. y[4]: the five lines
    const int height = y[4] - y[0];

    // The white gap between the barline and the dots.
    const TProfile gapProfile =
        side > 0 ? Columns(x + 1, y[0], x + 5 * u + 1, y[4]) : Columns(x - 5 * u, y[0], x, y[4]);
    // Counts the columns, going outward from the barline, that stay at or below the profile's
    // mean; the left side is therefore read from its end.
    int g = 0;
    {
        const int n = static_cast<int>(gapProfile.counts.size());
        for (int i = 0; i < n; ++i) {
            const int c = side > 0 ? gapProfile.counts[i] : gapProfile.counts[n - 1 - i];
            if (c > gapProfile.mean)
                break;
            ++g;
        }
    }
    const int B = std::max(2 * u, u + g);
    // A column inked over more than three quarters of the stave height is taken for another
    // vertical stroke, not dots.
    if ((side > 0 ? Columns(x, y[0], x + B, y[4]) : Columns(x - B, y[0], x, y[4])).max > height * 3 / 4)
        return 0;
    const TProfile band = side > 0 ? Columns(x, y[1], x + B, y[3]) : Columns(x - 6 * u, y[1], x - 3 * u, y[3]);
    if (band.max > (y[3] - y[1]) - u + (u + 2) / 4)
        return 0;

    // The dots: one in each of the two middle spaces, none in the outer ones.
    const int K = 4 * u;
    // Required dot extent, between one unit and one and a half: unit 4 with e = 10 gives 5.
    const int m = std::max(u, std::min(e / 2, u + u / 2));
    for (int space = 1; space <= 4; ++space) {
        int top = y[space - 1] + u + u / 2;
        int bottom = y[space] - u - u / 2;
        if (bottom - top < u) {
            top -= u / 2;
            bottom += u / 2;
        }
        if (bottom - top < u) {
            top -= (u + 2) / 4;
            bottom += (u + 2) / 4;
        }
        const int left = side > 0 ? x : x - K;
        const int right = side > 0 ? x + K : x;
        const TProfile rows = Rows(left, top, right, bottom);
        const TProfile columns = Columns(left, top, right, bottom);
        // A dot may pass on one direction alone, or on a weaker peak that contrasts with a nearly
        // blank row or column. An outer space fails only if ink reaches m in both directions.
        const bool dot = rows.max >= m || columns.max >= m || (rows.max >= u && rows.min <= u / 2) ||
                         (columns.max >= u && columns.min <= u / 2);
        const bool empty = rows.max < m || columns.max < m;
        if ((space == 2 || space == 3) ? !dot : !empty)
            return 0;
    }

    if ((pairKind & 2) && side > 0) {
        // A thin barline with dots on its right: the band must not be filled by a symbol standing there.
        const int V = u > 4 ? (u + 1) / 2 : 3;
        for (int half = 0; half < 2; ++half) {
            const int top = y[1 + half];
            const int bottom = y[2 + half];
            const TProfile columns = Columns(x, top, x + K + 2 * u, bottom);
            const TProfile rows = Rows(x, top, x + K + 2 * u, bottom);
            // Rejects a half where some column is nearly full and no row is blank.
            if (columns.max > (bottom - top) - V && rows.min != 0)
                return 0;
        }
    }
    entry.kind = static_cast<std::uint16_t>(entry.kind | kBarlineRepeatDots);
    return 1;
}

}  // namespace corv
