#pragma once
// The pitch word that notes, rests and spanning markings use for a vertical place: a staff step in bits 0..15
// (0x8000 the bottom line of a five-line staff, 0x8004 the middle line, one unit per line or space) and one
// staff flag saying which staff of the part the step counts on.

#include <cstdint>

namespace corv::pitchword {

constexpr std::int32_t kOwnStaff = 0x80000;
constexpr std::int32_t kStaffBelow = 0x10000;
constexpr std::int32_t kStaffAbove = 0x200000;
constexpr std::int32_t kStaffFlags = 0x2F0000;
constexpr std::int32_t kStepBits = 0xFFFF;
constexpr std::int32_t kBottomLine = 0x8000;
constexpr std::int32_t kMiddleLine = 0x8004;

constexpr std::int32_t StaffFlagOf(std::int32_t word) {
    return word & kStaffFlags;
}
constexpr std::int32_t StepOf(std::int32_t word) {
    return word & kStepBits;
}
// The step on a staff; a flag other than the three counts as the own staff.
constexpr std::int32_t Make(std::int32_t step, std::int32_t staffFlag) {
    const bool known = staffFlag == kOwnStaff || staffFlag == kStaffBelow || staffFlag == kStaffAbove;
    return (step & kStepBits) | (known ? staffFlag : kOwnStaff);
}

}  // namespace corv::pitchword
