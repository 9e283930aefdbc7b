#pragma once
// The hints the MIDI model sends its document's MIDI views when its structure changes. A hint names the part
// or track by object id, never by address: a view looks the object up again and finds nothing once it has
// been deleted.

#include <cstdint>

namespace corv {

constexpr int kMidiHintTrackRemoving = 4;
constexpr int kMidiHintTrackRemoved = 5;
constexpr int kMidiHintTrackInserted = 6;
constexpr int kMidiHintPartRemoving = 7;
constexpr int kMidiHintPartRemoved = 8;
constexpr int kMidiHintPartInserted = 9;
constexpr int kMidiHintTrackInstruments = 19;

struct TMidiViewHint {
    int code = 0;
    std::int32_t objectId = -1;  // the part or track concerned
};

}  // namespace corv
