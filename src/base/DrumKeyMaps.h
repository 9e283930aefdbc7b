#pragma once
// Drum-key maps: for a percussion staff, which MIDI percussion key sits on which staff position. A block holds
// five maps of 25 slots, map m for staves with m + 1 visible lines; slot s is the staff step 0x7FF8 + s (from
// eight steps below the bottom line to sixteen above it), holding a MIDI key or 0 for none. Every staff owns a
// block; the operations here are free functions over it so the staff record, the stream and the MIDI import
// share them.

#include <array>
#include <bitset>
#include <cstdint>

namespace corv {

class CDizReadStream;
class CDizWriteStream;

constexpr int kDrumMapCount = 5;
constexpr int kDrumMapSlots = 25;
using TDrumKeyMaps = std::array<std::uint8_t, kDrumMapCount * kDrumMapSlots>;

// Steps of the operations below carry the own-staff flag: slot 0 is step 0x87FF8, slot 24 step 0x88010.
constexpr int kDrumFirstStep = 0x87FF8;
constexpr int kDrumLastStep = kDrumFirstStep + kDrumMapSlots - 1;
// Staff records of versions before this one carry only the five-line map.
constexpr int kDrumAllMapsVersion = 576;

// Clears the block and fills map m with built-in layout m + 1, for m = 0..4.
void InitDrumKeyMaps(TDrumKeyMaps& maps);

// The map used for a staff of `lineCount` visible lines: (lineCount - 1) mod 5, taken as 0..4 for every
// count, zero and negative ones included.
int DrumMapIndex(int lineCount);

// The key at a step of the map for `lineCount` lines; 0 for steps outside the 25 positions.
int DrumKeyAtStep(const TDrumKeyMaps& maps, int lineCount, int step);
// The lowest step of the map for `lineCount` lines that holds the key, or -1.
int StepOfDrumKey(const TDrumKeyMaps& maps, int lineCount, int key);
// Stores the key at the step; false (and nothing changed) for a step outside the 25 positions.
bool SetDrumKeyAtStep(TDrumKeyMaps& maps, int lineCount, int step, int key);
// Puts the key into a slot of map `mapNumber` (1..5); when the key was already in that map, its old slot gets
// the key the target slot held, so no key is lost. False (nothing changed) for a map or slot out of range.
bool MoveDrumKeyToSlot(TDrumKeyMaps& maps, int mapNumber, int slot, int key);

// Places the used percussion keys of a staff made from MIDI data on the maps and answers the number of staff
// lines to use. Key 0 means "no key" and is never placed.
int ArrangeDrumKeys(TDrumKeyMaps& maps, const std::bitset<256>& usedKeys);

// The block inside the staff record: 125 bytes, map 0 slot 0 first.
void WriteDrumKeyMaps(const TDrumKeyMaps& maps, CDizWriteStream& out);
// Reads the block of the stream's version (25 bytes into the five-line map before kDrumAllMapsVersion, the
// other maps keep what they hold). False when the stream ran out; `maps` is then unchanged.
bool ReadDrumKeyMaps(TDrumKeyMaps& maps, CDizReadStream& in);

}  // namespace corv
