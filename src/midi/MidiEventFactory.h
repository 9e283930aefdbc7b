#pragma once
// The one place that knows which event class stands for a status byte and a meta type: the Standard MIDI File
// reader makes its events here, and so do the undoable insertions when they (re)create an event by its id.

#include <cstdint>
#include <memory>

namespace corv {

class CMidiEvent;
class CMidiMeasure;
class CMidiMetaEvent;
class CMidiTrackEvent;

// A channel event for the status (channel bits ignored): notes for 0x80 and 0x90, key pressure, control
// change, program change, channel pressure, and pitch bend for 0xE0; null for 0xF0 and above.
std::unique_ptr<CMidiEvent> CreateMidiChannelEvent(std::int32_t id, int status);
// The meta event class of the type; CMidiMetaData for a type the model has no class of its own for. End of
// track (0x2F) is a CMidiMetaEOT.
std::unique_ptr<CMidiMetaEvent> CreateMidiMetaEvent(std::int32_t id, int type);
// Any event, as the undoable insertions store it: a channel event for the channel-less statuses 0x90 (note),
// 0xA0, 0xB0, 0xC0, 0xD0 and 0xE0; a system-exclusive event for 0xF0; a system-common event of the type for
// 0xF7; a meta event of the type for 0xFF. Any other status (note off, a status with a channel, a bare system
// status) makes nothing and answers null.
std::unique_ptr<CMidiTrackEvent> CreateMidiEvent(std::int32_t id, int status, int type);
// Puts a new event of the factory into the measure at the offset (performed and notated alike) without undo;
// false, with nothing made and the measure untouched, for a status the factory refuses.
bool InsertMidiEvent(CMidiMeasure& measure, std::int32_t id, std::int32_t offset, int status, int type);

}  // namespace corv
