// Page-wide passes over the systems: two systems side by side on the same lines, and the drift of the staves.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CSystemFinder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace corv {

namespace {

// Drifts of up to this many pixels over a stave count as straight; up to kMildDrift as mild.
constexpr int kStraightDrift = 15;
constexpr int kMildDrift = 40;

// The cut of a system at a white gap: its own entries end at G, the copies start at F.
void SplitSystem(TSystemTable& table, int first, int last, int g, int f) {
    const int size = last - first + 1;
    std::copy_backward(table.entries.begin() + last + 1, table.entries.begin() + table.count,
                       table.entries.begin() + table.count + size);
    std::copy(table.entries.begin() + first, table.entries.begin() + last + 1, table.entries.begin() + last + 1);
    table.count += size;
    for (int k = first; k <= last; ++k) {
        TStaveEntry& left = table.entries[k];
        left.rightX = g;
        int n = 0;
        while (n < left.sampleCount && left.samples[n].x < g)
            ++n;
        if (n < left.sampleCount) {
            left.samples[n].x = g;
            ++n;
        }
        std::fill(left.samples.begin() + n, left.samples.end(), TStaveSample{});
        left.sampleCount = n;
        left.splitFlags = kSplitLeftPart | (k == first ? kSplitLeftFirst : 0) | (k == last ? kSplitLeftLast : 0);

        // The copy keeps the samples from F on, with a first sample at F that has the ys of the first kept one.
        TStaveEntry& right = table.entries[k + size];
        int dropped = 0;
        while (dropped < right.sampleCount && right.samples[dropped].x < f)
            ++dropped;
        std::array<TStaveSample, kMaxSamples> kept{};
        int m = 0;
        if (dropped < right.sampleCount) {
            kept[m] = right.samples[dropped];
            kept[m++].x = f;
            for (int j = dropped; j < right.sampleCount && m < kMaxSamples; ++j)
                if (right.samples[j].x > f)
                    kept[m++] = right.samples[j];
        }
        right.samples = kept;
        right.sampleCount = m;
        right.leftX = f;
        right.splitFlags = kSplitRightPart | (k == first ? kSplitRightFirst : 0) | (k == last ? kSplitRightLast : 0);
    }
}

}  // namespace

int CSystemFinder::SplitSideBySideSystems(TSystemTable& table) {
    const int unit = m_scale.unit;
    const int sixth = m_scale.sixthInch;
    const int step = 4 * sixth;
    for (int first = 0; first < table.count; ++first) {
        if (table.entries[first].systemFlags & kSystemJoinedAbove)
            continue;
        int last = first;
        while (last + 1 < table.count && (table.entries[last].systemFlags & kSystemJoinedBelow))
            ++last;
        const TStaveEntry& top = table.entries[first];
        const TStaveEntry& bottom = table.entries[last];
        const int l = std::max(top.leftX, bottom.leftX);
        const int r = std::min(top.rightX, bottom.rightX);
        int y0 = top.samples[0].y[0];
        for (int k = 0; k < top.sampleCount; ++k)
            y0 = std::min(y0, top.samples[k].y[0]);
        int y1 = 0;
        for (int k = 0; k < bottom.sampleCount; ++k)
            y1 = std::max(y1, bottom.samples[k].y[std::clamp(bottom.samples[k].lineCount, 1, kMaxSampleLines) - 1]);
        const int windowTop = std::max(0, y0 - unit);
        const int windowBottom = std::min(m_scale.height, y1 + unit);

        // A stretch of windows in which no row is black across the window: a gap between two systems.
        std::optional<int> open;
        int openMax = 0;
        std::optional<TWindow> candidate;
        for (int x = l; x + step < r && !candidate; x += step) {
            TWindow w{x, windowTop, x + step, windowBottom};
            RowProfile(m_image, w, m_profile);
            const int mx = m_profile.max;
            if (open) {
                if (step * 2 - openMax - mx >= 8 * unit)
                    candidate = TWindow{*open, windowTop, step - unit < mx ? w.left : w.right, windowBottom};
                open.reset();
            }
            if (!candidate && !open && step - unit >= mx) {
                open = w.left;
                openMax = mx;
            }
        }
        if (!candidate)
            continue;

        const int size = Profile(*candidate);
        const int columns = static_cast<int>(m_profile.counts.size());
        auto at = [&](int i) { return m_profile.counts[i]; };
        std::optional<int> g;
        std::optional<int> f;
        for (int i = 0; i < columns;) {
            while (i < columns && at(i) != 0)
                ++i;
            if (i >= columns)
                break;
            g = i;
            f.reset();
            while (i < columns && at(i) == 0)
                ++i;
            if (i >= columns)
                break;
            f = i;
            int tall = i;
            while (tall < columns && at(tall) <= 3 * size / 4)
                ++tall;
            // A tall stroke just after the gap (a bracket or barline opening the second system) starts it where
            // the ink is still low.
            if (tall < columns && tall - *f <= 16 * unit) {
                int low = tall - 1;
                while (low > *f && at(low) > size / 2)
                    --low;
                if (low > *f && at(low) <= size / 2)
                    f = low;
            }
            if (*f - *g >= 2 * unit)
                break;
            i = *f;
        }
        if (!g || !f)
            continue;
        const int gx = candidate->left + *g;
        const int fx = candidate->left + *f;
        if (gx - l >= step && r - fx >= step && fx - gx >= 2 * sixth) {
            // The copies must fit the table; a page that cannot take them stays unsplit. A page that prints
            // systems side by side usually does so on every row, so the search goes on after the copies.
            const int staves = last - first + 1;
            if (table.count + staves <= kMaxStaves) {
                SplitSystem(table, first, last, gx, fx);
                last += staves;
            }
        }
        first = last;
    }
    return 1;
}

int CSystemFinder::ComputeSkewIndicator(TSystemTable& table) const {
    const int count = std::clamp(table.count, 0, kMaxStaves);
    // Only staves long enough to measure take part; a short stave's drift stays 0 and is not counted as straight.
    int straight = 0, mildFalling = 0, falling = 0, mildRising = 0, rising = 0;
    for (int i = 0; i < count; ++i) {
        TStaveEntry& entry = table.entries[i];
        entry.drift = 0;
        if (entry.rightX - entry.leftX <= 16 * m_scale.sixthInch || entry.sampleCount < 1)
            continue;
        const int f = entry.samples[entry.sampleCount - 1].y[0] - entry.samples[0].y[0];
        entry.drift = f;
        if (std::abs(f) <= kStraightDrift)
            ++straight;
        else if (f > kMildDrift)
            ++falling;
        else if (f > 0)
            ++mildFalling;
        else if (f < -kMildDrift)
            ++rising;
        else
            ++mildRising;
    }
    const int p = falling + mildFalling;
    const int n = rising + mildRising;
    const int b = straight + p;
    int direction = 0;  // 1 falling, -1 rising
    if (b == 0 && n > 0)
        direction = -1;
    else if (straight == 0 && n == 0 && p > 0)
        direction = 1;
    else if ((b <= 1 && n > 3) || (b <= 2 && n > 6))
        direction = -1;
    else if ((straight + n <= 1 && p > 3) || (straight + n <= 2 && p > 6))
        direction = 1;
    int indicator = 0;
    if (direction != 0) {
        int sum = 0;
        int measured = 0;
        for (int i = 0; i < count; ++i) {
            const TStaveEntry& entry = table.entries[i];
            const int f = entry.drift;
            if (direction > 0 ? f > kStraightDrift : f < -kStraightDrift) {
                const int half = direction > 0 ? f / 2 : (-f + 1) / 2;
                sum += (entry.rightX - entry.leftX + half) / f;
                ++measured;
            }
        }
        if (measured > 0)
            indicator = direction > 0 ? (sum + measured / 2) / measured : (sum - measured / 2) / measured;
    }
    table.skew = indicator;
    return indicator;
}

}  // namespace corv
