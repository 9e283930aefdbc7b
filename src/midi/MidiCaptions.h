#pragma once
// The captions the MIDI views show for parts and tracks, from the string table: a bare number ("3", "3: Flute")
// in the short form, "Score Part  2" and "Part  2, Track  3" with their names in the long one.

#include <string>

namespace corv {

// The part numbered `part` (from 1).
std::string MidiPartCaption(unsigned part, const std::string& name, bool shortForm);
// Track `track` (the conductor track 0) of the part numbered `part` (from 1); the short form leaves the part out.
std::string MidiTrackCaption(unsigned part, unsigned track, const std::string& name, bool shortForm);

}  // namespace corv
