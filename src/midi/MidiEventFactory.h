#pragma once
// The one place that knows which event class stands for a status byte and a meta type: the Standard MIDI File
// reader makes its events here, and so do the undoable insertions when they (re)create an event by its id.

#include <cstdint>
#include <memory>

namespace corv {

class CMidiEvent;
class CMidiMetaEvent;
class CMidiTrackEvent;

// A channel event for the status (channel bits ignored): notes for 0x80 and 0x90, key pressure, control
// change, program change, channel pressure, and pitch bend for 0xE0; null for 0xF0 and above.
std::unique_ptr<CMidiEvent> CreateMidiChannelEvent(std::int32_t id, int status);
// The meta event class of the type; CMidiMetaData for a type the model has no class of its own for. End of
// track (0x2F) is a CMidiMetaEOT.
std::unique_ptr<CMidiMetaEvent> CreateMidiMetaEvent(std::int32_t id, int type);
// Any event: channel events by status, a system-exclusive event for 0xF0, a system-common event of the type
// for 0xF7, a meta event of the type for 0xFF; null for any other status.
std::unique_ptr<CMidiTrackEvent> CreateMidiEvent(std::int32_t id, int status, int type);

}  // namespace corv
