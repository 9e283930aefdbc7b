#pragma once
// Staff steps and staff positions, the vertical places of the score's symbols.
//
// A staff step holds the step in its low 16 bits, 0x8000 being the bottom line of a five-line staff and each
// line or space one more upward, and a selector that says which staff it is counted on: the symbol's own staff,
// the staff below or the staff above it. A staff position is a staff step shifted left by 8 with a fraction of a
// step (0..255, upward) in its low byte, so its selector bits are those of the step shifted by 8.

#include <algorithm>
#include <cstdint>

namespace corv {

constexpr int kStepMask = 0xFFFF;
constexpr int kStepBottomLine = 0x8000;
constexpr int kStepTopLine = 0x8008;  // of a five-line staff

constexpr int kStepOwnStaff = 0x80000;
constexpr int kStepStaffBelow = 0x10000;
constexpr int kStepStaffAbove = 0x200000;
// The bits a step's selector is read from.
constexpr int kStepSelectorMask = 0x2F0000;

constexpr int kStaffPositionShift = 8;
constexpr int kPositionFractionMask = 0xFF;
constexpr int kPositionOwnStaff = kStepOwnStaff << kStaffPositionShift;
constexpr int kPositionStaffBelow = kStepStaffBelow << kStaffPositionShift;
constexpr int kPositionStaffAbove = kStepStaffAbove << kStaffPositionShift;
constexpr int kPositionSelectorMask = kStepSelectorMask << kStaffPositionShift;

// A position or length worked out in 64 bits, saturated to the 32 bits it is kept in: pitch words and stem
// lengths from damaged files can lie near the ends of the range.
constexpr std::int32_t ClampPosition(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace corv
