#pragma once
// The arithmetic of the graphical velocity and tempo controllers: both draw in one band of a staff, from staff
// position 0x7FF900 (seven steps below the bottom line) to 0x800F00. A velocity v stands at 0x7FF900 + 44 v, a
// tempo t (beats per minute, 30..200) at 0x7FF522 + 33 t. The staff rows build their bars and steps from these.

#include <cstdint>
#include <vector>

namespace corv {

constexpr std::int32_t kLaneBottom = 0x7FF900;
constexpr std::int32_t kLaneTop = 0x800F00;
constexpr std::int32_t kDefaultNoteVelocity = 85;
constexpr std::int32_t kDefaultTempoLevel = 0x80049A;  // 120 beats per minute

std::int32_t VelocityLevel(std::int32_t velocity);
// The velocity of a level, clamped into the band first.
std::int32_t LevelVelocity(std::int32_t level);
std::int32_t TempoLevel(std::int32_t tempo);
std::int32_t LevelTempo(std::int32_t level);
// The tempo shown for one given: 30..200.
std::int32_t ClampTempo(std::int64_t tempo);

// The velocity a hairpin or crescendo word from a to b shows at time t of the covered events tFirst..tLast, for
// an event whose own average velocity is `own`: an event left at the default velocity shows the ramp, an edited
// one keeps its own. Computed in 64 bits: the span of a long hairpin times a tick distance passes 2^31.
std::int32_t RampVelocity(std::int32_t a, std::int32_t b, std::int64_t tFirst, std::int64_t tLast, std::int64_t t,
                          std::int32_t own);

// The velocity a line drawn from (x0, level0) to (x1, level1) gives the bar centred at c, or -1 when c lies
// outside the line or the line is vertical. The staff-selector bits of the levels are ignored.
std::int32_t LineVelocityAt(std::int32_t x0, std::int32_t level0, std::int32_t x1, std::int32_t level1, std::int32_t c);

// One step of the tempo graph: where it rises or falls to a level.
struct TTempoPoint {
    std::int32_t x = 0;
    std::int32_t level = 0;
};

// The points of an accelerando from startX to endX whose tempo before is the level `before`: eleven points from
// the start tempo (before x startPercent / 100) to the end tempo, each clamped to 30..200, then the return to
// `before` at endX + lastWidth.
std::vector<TTempoPoint> AccelerandoPoints(std::int32_t before, std::int32_t startX, std::int32_t endX,
                                           std::int32_t startPercent, std::int32_t endPercent, std::int32_t lastWidth);

}  // namespace corv
