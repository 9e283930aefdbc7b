#pragma once
// The arithmetic of a few measure edits, apart from the chunks they touch so that each rule is tested by its
// own table: the duration a note-entry bit pattern asks for, moving values (velocities, tempi) towards their
// middle, and how far apart recognised events may lie to be joined into one column.

#include <cstdint>
#include <span>
#include <vector>

namespace corv {

struct TDurationValue {
    int code = 4;  // note-value code: 1 breve, 2 whole, 3 half, 4 quarter ... 8 sixty-fourth
    int dots = 0;
};

// Bit 10 a breve, 9 a whole, 8 a half, 7 a quarter, 6 an eighth, 5 a sixteenth, 4 a thirty-second and 3 a
// sixty-fourth note: the highest set bit gives the value and the run of set bits directly below it the dots
// (0x180 a dotted half). A pattern without any of these bits is a quarter.
TDurationValue DurationFromBits(std::uint32_t bits);

// Moves every value towards the middle of the smallest and largest (integer mean): v + truncate(factor x
// (middle - v) + 0.5), clamped to min..max. The extremes start from `lowStart` and `highStart`, so values
// outside them do not widen the range. Answers the values unchanged unless 0 < factor < 1 and the range is
// not empty.
std::vector<int> CompressTowardsMiddle(std::span<const int> values, double factor, int lowStart, int highStart, int min,
                                       int max);

// The share of a note head that the recognition option "Join Offset Voices" allows between two events: option
// 0 "Never" 0, 1 an eighth, 2 a quarter, 3 a half, 4 three quarters, anything else a whole head.
double JoinFactor(std::int32_t option);
// The tolerance in image pixels: average head width x factor + 0.5, truncated.
std::int32_t JoinTolerance(double averageHeadWidth, std::int32_t option);

}  // namespace corv
