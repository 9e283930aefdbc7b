#pragma once
// One volta bracket found by the long-symbol localizer: a long thin line clear of the staves with a hook hanging
// from its left end, its right end or both, and the numbers written under its line (1., 2., ...) as a bit mask.
// It belongs to the stave below it; at the hand-over its numbers go on the barline at its left end and its end
// mark on the barline at its right end.

#include "recognition/driver/TRleRect.h"

#include <cstdint>

namespace corv {

class CEnding {
public:
    // The mask bit of pass `number` (1..8).
    static constexpr std::uint8_t NumberBit(int number) { return static_cast<std::uint8_t>(1u << (number - 1)); }

    int stave = 0;
    TRect32 box{};             // the line's left to right end, its top row down to the lower end of the longer hook
    std::uint8_t numbers = 0;  // bit 0 pass 1, ..., bit 7 pass 8; 0 when none were read
    bool leftHook = false;     // a hook of at least a staff space and a half hangs from the left end
    bool rightHook = false;    // likewise from the right end
};

}  // namespace corv
