#pragma once
// Drum-key maps: for a percussion staff, which MIDI percussion key sits on which staff position. A block holds
// five maps of 25 slots, map m for staves with m + 1 visible lines; slot s is the staff step 0x7FF8 + s (from
// eight steps below the bottom line to sixteen above it), holding a MIDI key or 0 for none.

#include <array>
#include <cstdint>

namespace corv {

constexpr int kDrumMapCount = 5;
constexpr int kDrumMapSlots = 25;
using TDrumKeyMaps = std::array<std::uint8_t, kDrumMapCount * kDrumMapSlots>;

// Clears the block and fills map m with built-in layout m + 1, for m = 0..4.
void InitDrumKeyMaps(TDrumKeyMaps& maps);

}  // namespace corv
