#pragma once
// The meta event of each type: one place that knows which class carries which meta type, for the file reader
// and for the events made from score-side MIDI symbols.

#include <cstdint>

namespace corv {

class CMidiMetaEvent;

// A new, empty meta event of the type (kept raw for a type without a class of its own); the caller owns it.
// The end of track (0x2F) is the track's own and is not made here: null.
CMidiMetaEvent* CreateMidiMetaEvent(std::int32_t id, int type);

}  // namespace corv
