// The arithmetic of the graphical velocity and tempo controllers.

#include "layout/VelocityTempoLanes.h"

#include <algorithm>
#include <cstdlib>

namespace corv {
namespace {

constexpr std::int32_t kVelocityStep = 44;
constexpr std::int32_t kTempoStep = 33;
constexpr std::int32_t kTempoBase = 0x7FF522;
constexpr std::int32_t kLowestTempo = 30;
constexpr std::int32_t kHighestTempo = 200;
// The bits of a staff position that name the staff (own, above, below).
constexpr std::uint32_t kPositionMask = 0xD0FFFFFF;

std::int32_t Saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// One unit of velocity is 44 levels, counted from the lane's bottom; the product is taken in 64
// bits and then saturated.
std::int32_t VelocityLevel(std::int32_t velocity) {
    return Saturate(kLaneBottom + std::int64_t{kVelocityStep} * velocity);
}

// Levels outside the lane count as its edge, so the result is not negative. Division rounds down:
// 100 above the bottom gives 2.
std::int32_t LevelVelocity(std::int32_t level) {
    return (std::clamp(level, kLaneBottom, kLaneTop) - kLaneBottom) / kVelocityStep;
}

std::int32_t TempoLevel(std::int32_t tempo) {
    return Saturate(kTempoBase + std::int64_t{kTempoStep} * tempo);
}

// The bottom level gives 30 and each 33 levels add 1. The result is not held to 200; callers use
// ClampTempo for that.
std::int32_t LevelTempo(std::int32_t level) {
    return Saturate((std::int64_t{level} - kLaneBottom) / kTempoStep + kLowestTempo);
}

std::int32_t ClampTempo(std::int64_t tempo) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(tempo, kLowestTempo, kHighestTempo));
}

std::int32_t RampVelocity(std::int32_t a, std::int32_t b, std::int64_t tFirst, std::int64_t tLast, std::int64_t t,
                          std::int32_t own) {
    // A note whose velocity differs from the default keeps it; only default notes follow the ramp.
    if (own != kDefaultNoteVelocity)
        return own;
    if (tLast <= tFirst)
        return a;
    // The guard above keeps the divisor positive. From 40 to 80 over times 0 to 4, time 1 gives 40
    // + 40 * 1 / 4 = 50.
    const std::int64_t offset = std::llabs(std::int64_t{b} - a) * (t - tFirst) / (tLast - tFirst);
    return Saturate(b < a ? a - offset : a + offset);
}

std::int32_t LineVelocityAt(std::int32_t x0, std::int32_t level0, std::int32_t x1, std::int32_t level1,
                            std::int32_t c) {
    if (x0 == x1)
        return -1;
    // The mask clears the staff bits, so that both ends are plain levels before the slope is
    // taken.
    level0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(level0) & kPositionMask);
    level1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(level1) & kPositionMask);
    // Each level is swapped along with its x, so a line drawn from right to left gives the same
    // result.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(level0, level1);
    }
    // -1 means the line does not reach `c`; it cannot be mistaken for a velocity, as LevelVelocity
    // gives none below 0.
    if (c < x0 || c > x1)
        return -1;
    const double slope = (static_cast<double>(level1) - level0) / (static_cast<double>(x1) - x0);
    const auto level = static_cast<std::int64_t>(level0) + static_cast<std::int64_t>(slope * (c - x0));
    return LevelVelocity(Saturate(level));
}

std::vector<TTempoPoint> AccelerandoPoints(std::int32_t before, std::int32_t startX, std::int32_t endX,
                                           std::int32_t startPercent, std::int32_t endPercent, std::int32_t lastWidth) {
    // `before` is a level, not a tempo, so it is converted before the percentages apply.
    const std::int64_t tempo = LevelTempo(before);
    // A percentage read from a file may be anything: the product is taken in 64 bits before the clamp.
    const std::int32_t startTempo = ClampTempo(tempo * startPercent / 100);
    const std::int32_t endTempo = ClampTempo(tempo * endPercent / 100);
    // The rise is in levels for each tenth of the way: from tempo 100 to 150 it is 50 * 33 / 10 =
    // 165.
    const std::int32_t rise = (endTempo - startTempo) * kTempoStep / 10;
    std::vector<TTempoPoint> points;
    for (int k = 0; k <= 10; ++k) {
        const double x = startX + k * (static_cast<double>(endX) - startX) / 10;
        points.push_back({static_cast<std::int32_t>(x), TempoLevel(startTempo) + k * rise});
    }
    // A twelfth point, `lastWidth` past the end, returns the curve to the level it had before.
    points.push_back({Saturate(std::int64_t{endX} + lastWidth), before});
    return points;
}

}  // namespace corv
