// The wavy vertical line test: whether a tall region holds a line whose two edges swing left and right
// regularly along its length (an arpeggio), so that the barline search never takes one for a barline.

#include "recognition/driver/WavyLine.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TWindow.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace corv {

namespace {

// The black run of row `row` at a quarter of [left, right) (or the first one after it when that point is
// white), when it lies inside [left, right]; false otherwise.
bool FindRunInSpan(const CRleImage& image, int row, int& left, int& right) {
    int start = 0;
    int end = 0;
    const int probe = left + (right - left) / 4;
    if (image.GetRowRun(probe, row, start, end) == kRunWhite) {
        if (end >= right)
            return false;
        if (image.GetRowRun(end, row, start, end) != kRunBlack)
            return false;
    }
    if (start < left || end - 1 > right)
        return false;
    left = start;
    right = end - 1;
    return true;
}

// Alternating maxima and minima of an edge profile with a hysteresis: the mean distance between consecutive
// maxima (peaks) and minima (valleys), and their counts after the first of each.
struct TWaves {
    double peakPeriod = 0;
    double valleyPeriod = 0;
    int peaks = 0;
    int valleys = 0;
};

// The hysteresis floor of the wave walk, in pixels: an edge must swing further than this to wave.
constexpr int kLeastWave = 2;

// Walks the whole edge profile with a hysteresis of a quarter of `range`, the edge's swing on the middle of the
// traced rows. False unless both counts reach `least`.
bool Waves(const std::vector<int>& edge, int range, int least, TWaves& waves) {
    // An edge that stays within a pixel either side of its middle is straight: a straight stroke on a page that
    // was turned straight by shears steps a pixel sideways and back every few rows (as do the edges of a scanned
    // stroke), and with a swing no larger than the hysteresis every such step would count as a wave.
    if (range <= kLeastWave)
        return false;
    const int hysteresis = std::max(kLeastWave, range / 4);
    const int n = static_cast<int>(edge.size());
    int lastPeak = -1;
    int lastValley = -1;
    long peakSum = 0;
    long valleySum = 0;
    bool rising = edge[n > 1 ? 1 : 0] >= edge[0];
    int extreme = 0;
    for (int i = 1; i < n; ++i) {
        if (rising) {
            if (edge[i] > edge[extreme]) {
                extreme = i;
            } else if (edge[extreme] - edge[i] >= hysteresis) {
                if (lastPeak >= 0) {
                    peakSum += extreme - lastPeak;
                    ++waves.peaks;
                }
                lastPeak = extreme;
                rising = false;
                extreme = i;
            }
        } else if (edge[i] < edge[extreme]) {
            extreme = i;
        } else if (edge[i] - edge[extreme] >= hysteresis) {
            if (lastValley >= 0) {
                valleySum += extreme - lastValley;
                ++waves.valleys;
            }
            lastValley = extreme;
            rising = true;
            extreme = i;
        }
    }
    if (waves.peaks < least || waves.valleys < least)
        return false;
    waves.peakPeriod = static_cast<double>(peakSum) / waves.peaks;
    waves.valleyPeriod = static_cast<double>(valleySum) / waves.valleys;
    return true;
}

bool WithinTwice(double a, double b) {
    return a <= 2 * b && b <= 2 * a;
}

// An arpeggio piece traced over fewer rows than this many period limits is a short piece.
constexpr int kShortPiecePeriods = 3;

// The test of a region; with `shortPieces` a piece shorter than three periods is walked as IsArpeggioPiece says.
bool TestWavyLine(const CRleImage& image, TWavyRegion& region, int sizeLimit, int periodLimit, bool shortPieces) {
    const int w = region.right - region.left;
    const int n = region.bottom - region.top;
    if (w <= 0 || n < 2 * w || w > sizeLimit)
        return false;
    const TWindow inner{region.left, region.top + w / 2, region.right, region.bottom - w / 2};
    if (inner.bottom - inner.top > sizeLimit || inner.bottom <= inner.top)
        return false;
    TProfile rows;
    if (!RowProfile(image, inner, rows) || rows.min <= 0)
        return false;
    TProfile columns;
    if (!ColumnProfile(image, TWindow{region.left, region.top, region.right, region.bottom}, columns))
        return false;
    const int tallest =
        static_cast<int>(std::max_element(columns.counts.begin(), columns.counts.end()) - columns.counts.begin());
    int first = tallest;
    int last = tallest;
    while (first > 0 && columns.counts[first - 1] > n / 3)
        --first;
    while (last + 1 < w && columns.counts[last + 1] > n / 3)
        ++last;
    const int c = last - first + 1;
    const int a = region.left + std::max(0, first - c / 2);
    const int b = region.left + std::min(w - 1, last + c / 2);
    if (n < 3 * (b - a + 1))
        return false;

    int top = -1;
    int bottom = -1;
    for (int y = region.top; y < region.bottom && top < 0; ++y) {
        int l = a;
        int r = b;
        if (FindRunInSpan(image, y, l, r))
            top = y;
    }
    for (int y = region.bottom - 1; y >= region.top && bottom < 0; --y) {
        int l = a;
        int r = b;
        if (FindRunInSpan(image, y, l, r))
            bottom = y;
    }
    const int t = bottom - top;
    if (top < 0 || t < b - a + 1 || (sizeLimit < std::numeric_limits<int>::max() / 2 && t > sizeLimit / 2))
        return false;

    // Edge profiles; rows without a run take the line between their neighbours.
    std::vector<int> leftEdge(t + 1, -1);
    std::vector<int> rightEdge(t + 1, -1);
    for (int i = 0; i <= t; ++i) {
        int l = a;
        int r = b;
        if (FindRunInSpan(image, top + i, l, r)) {
            leftEdge[i] = l;
            rightEdge[i] = r;
        }
    }
    for (std::vector<int>* edge : {&leftEdge, &rightEdge}) {
        int previous = -1;
        for (int i = 0; i <= t; ++i) {
            if ((*edge)[i] >= 0) {
                for (int k = previous + 1; k < i && previous >= 0; ++k)
                    (*edge)[k] = (*edge)[previous] + ((*edge)[i] - (*edge)[previous]) * (k - previous) / (i - previous);
                previous = i;
            }
        }
        for (int i = previous + 1; i <= t && previous >= 0; ++i)
            (*edge)[i] = (*edge)[previous];
    }

    // The edges' swings, which set the walk's hysteresis, are read on the middle of the traced rows, a tenth
    // trimmed at each end; the waves are walked over every traced row, the height the coverage rule measures them
    // against. (Walked over the middle alone, a clean line's waves came out at four fifths of the height give or
    // take a period: a line whose last crest fell just inside the trimmed end was refused, and on the noise page
    // a white speck in the stroke on the last middle row cost an arpeggio across the grand staff its last valley.)
    // An arpeggio piece traced over fewer than three periods (one before a chord of a few notes is two waves
    // long) cannot show two waves after its first maximum and minimum on each edge, and trimming its ends takes
    // one of its few turns: its swings are read over its whole height, and one wave after the first is enough.
    const bool shortPiece = shortPieces && t < kShortPiecePeriods * periodLimit;
    const int from = shortPiece ? 0 : t / 10;
    const int to = shortPiece ? t + 1 : t + 1 - t / 10;
    const int leastWaves = shortPiece ? 1 : 2;
    auto range = [&](const std::vector<int>& edge) {
        const auto [lo, hi] = std::minmax_element(edge.begin() + from, edge.begin() + to);
        return *hi - *lo;
    };
    const int G = range(leftEdge);
    const int Rr = range(rightEdge);
    if (2 * G < Rr || 2 * Rr < G)
        return false;
    TWaves leftWaves;
    TWaves rightWaves;
    if (!Waves(leftEdge, G, leastWaves, leftWaves) || !Waves(rightEdge, Rr, leastWaves, rightWaves))
        return false;
    if (!WithinTwice(leftWaves.peakPeriod, rightWaves.valleyPeriod) ||
        !WithinTwice(leftWaves.valleyPeriod, rightWaves.peakPeriod))
        return false;
    const double limit = 1.5 * periodLimit;
    const struct {
        double period;
        int count;
    } all[] = {{leftWaves.peakPeriod, leftWaves.peaks},
               {leftWaves.valleyPeriod, leftWaves.valleys},
               {rightWaves.peakPeriod, rightWaves.peaks},
               {rightWaves.valleyPeriod, rightWaves.valleys}};
    for (const auto& wave : all)
        if (wave.period > limit || wave.period * (wave.count + 2) < 4.0 * t / 5)
            return false;
    region = {a, top, b, bottom};
    return true;
}

}  // namespace

bool IsWavyVerticalLine(const CRleImage& image, TWavyRegion& region, int sizeLimit, int periodLimit) {
    return TestWavyLine(image, region, sizeLimit, periodLimit, false);
}

bool IsArpeggioPiece(const CRleImage& image, TWavyRegion& region, int sizeLimit, int periodLimit) {
    return TestWavyLine(image, region, sizeLimit, periodLimit, true);
}

bool IsWavyBarCandidate(const CRleImage& image, const TRleRect& rect) {
    TWavyRegion region{rect.left, rect.top, rect.right, rect.bottom};
    return IsWavyVerticalLine(image, region, std::numeric_limits<int>::max(), (rect.bottom - rect.top) / 5);
}

}  // namespace corv
