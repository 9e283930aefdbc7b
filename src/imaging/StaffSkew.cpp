#include "imaging/StaffSkew.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace corv {
namespace {

constexpr int kStripWidth = 16;       // pixels: two bytes of a row
constexpr int kStripStep = 17;        // the next strip starts one pixel after the previous one ends
constexpr int kMaxBandHeight = 1024;  // rows
constexpr int kMaxCentres = 32;       // line centres per strip
constexpr int kMaxStaves = 20;        // staves per strip
constexpr int kMaxStrips = 20;        // kept strips
constexpr int kMinStrips = 5;         // fewer kept strips: try the band further down
constexpr int kMaxGap = 150;          // gaps between line centres counted in the histogram: 1..149
constexpr int kGapTolerance = 3;      // pixels a staff's line gaps may differ from its first gap
constexpr int kChainDistance = 16;    // pixels a staff may move in y from one strip to the next
constexpr int kMinChain = 5;          // staves in the best chain needed to measure a slope
constexpr double kDegreesPerRadian = 57.29577950560105;

struct CStrip {
    int x = 0;
    std::vector<int> staves;  // y of each staff's second line
};

// Line centres in one strip of the band: runs of dark rows no longer than `maxRun` that end inside the band.
std::vector<int> FindLineCentres(const RasterImage& page, int x, int top, int bandHeight, int maxRun) {
    std::vector<int> centres;
    const std::size_t firstByte = static_cast<std::size_t>(x / 8);
    int runStart = -1;
    for (int i = 0; i < bandHeight && static_cast<int>(centres.size()) < kMaxCentres; ++i) {
        const std::uint8_t* row = GetImageRow(page, top + i);
        const int paper = std::popcount(row[firstByte]) + std::popcount(row[firstByte + 1]);
        const bool dark = kStripWidth - paper > 8;
        if (dark) {
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            if (i - runStart <= maxRun)
                centres.push_back(top + (runStart + i - 1) / 2);
            runStart = -1;
        }
    }
    return centres;
}

// Nearest staff of a strip to `y` (the first of equal ones); -1 when the strip is farther than the limit.
int NearestStaff(const CStrip& strip, int y) {
    int best = -1;
    int bestDistance = 0;
    for (int staffY : strip.staves) {
        const int distance = std::abs(staffY - y);
        if (best < 0 || distance < bestDistance) {
            best = staffY;
            bestDistance = distance;
        }
    }
    return best >= 0 && bestDistance < kChainDistance ? best : -1;
}

// The staves that continue a staff of strip `from` across the other kept strips, as (strip x, staff y).
std::vector<std::pair<int, int>> FollowChain(const std::vector<CStrip>& strips, std::size_t from, int y) {
    std::vector<std::pair<int, int>> chain = {{strips[from].x, y}};
    int current = y;
    for (std::size_t k = from; k-- > 0;) {
        const int next = NearestStaff(strips[k], current);
        if (next >= 0) {
            chain.emplace_back(strips[k].x, next);
            current = next;
        }
    }
    current = y;
    for (std::size_t k = from + 1; k < strips.size(); ++k) {
        const int next = NearestStaff(strips[k], current);
        if (next >= 0) {
            chain.emplace_back(strips[k].x, next);
            current = next;
        }
    }
    return chain;
}

}  // namespace

double EstimateStaffSpacing(const RasterImage& page, bool wantSpacing, int& staffSpacing, int dpi) {
    staffSpacing = 0;
    if (GetImageType(page) != IMG_BILEVEL)
        return 0;
    const int width = GetImageWidth(page);
    const int height = GetImageHeight(page);
    int top = height / 8;
    const int bandHeight = std::min(height / 2, kMaxBandHeight);
    int bottom = top + bandHeight;
    if (bandHeight < 2)  // the band could not move down
        return 0;
    const int firstX = width / 4 / 8 * 8;
    const int maxRun = std::max(dpi, 0) / 5 + 1;
    std::array<int, kMaxGap> gaps{};
    std::vector<CStrip> strips;
    bool topBandTried = false;
    for (;;) {
        strips.clear();
        for (int x = firstX; x + kStripWidth - 1 < width - width / 4 && strips.size() < kMaxStrips; x += kStripStep) {
            const std::vector<int> centres = FindLineCentres(page, x, top, bandHeight, maxRun);
            for (std::size_t i = 1; i < centres.size(); ++i) {
                const int gap = centres[i] - centres[i - 1];
                if (gap >= 1 && gap < kMaxGap)
                    ++gaps[static_cast<std::size_t>(gap)];
                staffSpacing = gap;
            }
            CStrip strip{x, {}};
            for (std::size_t i = 0; i + 4 < centres.size() && strip.staves.size() < kMaxStaves; ++i) {
                const int first = centres[i + 1] - centres[i];
                bool even = true;
                for (std::size_t k = i + 2; k <= i + 4; ++k)
                    even = even && std::abs(centres[k] - centres[k - 1] - first) <= kGapTolerance;
                if (even)
                    strip.staves.push_back(centres[i + 1]);
            }
            if (!strip.staves.empty())
                strips.push_back(std::move(strip));
        }
        if (strips.size() >= kMinStrips)
            break;
        if (topBandTried)
            return 0;
        top = (top + bottom) / 2;
        bottom = top + bandHeight;
        if (bottom >= height - height / 8) {
            // The walk starts an eighth down the page and only moves down, so a short piece whose staves all
            // stand above that line is never seen by it: the band at the page's top is tried once more.
            top = 0;
            bottom = bandHeight;
            topBandTried = true;
        }
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < strips.size(); ++k)
        if (strips[k].staves.size() > strips[best].staves.size())
            best = k;
    std::vector<std::pair<int, int>> longest;
    for (int y : strips[best].staves) {
        std::vector<std::pair<int, int>> chain = FollowChain(strips, best, y);
        if (chain.size() > longest.size())
            longest = std::move(chain);
    }
    if (wantSpacing) {
        int bestScore = -1;
        for (int g = 0; g < kMaxGap; ++g) {
            int score = gaps[static_cast<std::size_t>(g)];
            for (int j = std::max(g - 2, 1); j <= std::min(g + 2, kMaxGap - 1); ++j)
                score += gaps[static_cast<std::size_t>(j)];
            if (score > bestScore) {
                bestScore = score;
                staffSpacing = g;
            }
        }
    }
    if (longest.size() < kMinChain)
        return 0;
    double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
    for (const auto& [x, y] : longest) {
        sumX += x;
        sumY += y;
        sumXY += static_cast<double>(x) * y;
        sumXX += static_cast<double>(x) * x;
    }
    const double n = static_cast<double>(longest.size());
    const double denominator = n * sumXX - sumX * sumX;
    if (denominator == 0)
        return 0;
    const double slope = (n * sumXY - sumX * sumY) / denominator;
    return -std::atan(slope) * kDegreesPerRadian;
}

}  // namespace corv
