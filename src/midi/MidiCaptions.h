#pragma once
// The captions the MIDI views show for parts and tracks, from the string table: a bare number ("3", "3: Flute")
// in the short form, "Score Part  2" and "Part  2, Track  3" with their names in the long one; and the names the
// event list shows in its status column and over its columns.

#include <string>

namespace corv {

// The part numbered `part` (from 1).
std::string MidiPartCaption(unsigned part, const std::string& name, bool shortForm);
// Track `track` (the conductor track 0) of the part numbered `part` (from 1); the short form leaves the part out.
std::string MidiTrackCaption(unsigned part, unsigned track, const std::string& name, bool shortForm);

// The name of a status byte ("Note On" for 0x90 to 0x9F); empty for a byte that is no status.
std::string GetMidiStatusName(int status);
// The name of a system message by its status byte ("Song Position" for 0xF2); "Simple" for any other.
std::string MidiSystemTypeName(int type);
// The name of a meta event type ("# Tempo" for 0x51); "# Undefined" for a type of no known meaning.
std::string MidiMetaTypeName(int type);
// The name of a controller ("@ Volume" for 7), the number clamped to 0..127.
std::string MidiControllerName(int controller);
// The caption every event gives a column without a value of its own kind: "Status", "Channel" (or "Voice" for
// an event of a score-linked measure), "Time", "Duration", "Pitch", "P1" to "P5"; empty beyond.
std::string MidiColumnCaption(int column, bool scoreLinked);

}  // namespace corv
