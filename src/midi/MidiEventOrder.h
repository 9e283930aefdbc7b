#pragma once
// The order of the events in a measure's list. Events go by offset; at one offset note-offs come first, then
// program changes, then everything else, and the end of track last; among the rest, sustain-pedal control
// changes go before every other event of the offset, in ascending value. Events that compare equal keep the
// order in which they arrived (the lists insert after equals and sort stably).
//
// This is a strict weak ordering, as the sorts and binary searches of the measures need: every pair of kinds
// has one fixed place, so a note-off and a program change, or a sustain pedal and any other event, never
// claim to go before each other.

namespace corv {

class CMidiTrackEvent;

// Performed order: by performed offset, then the rules above.
bool MidiEventPrecedes(const CMidiTrackEvent& x, const CMidiTrackEvent& y);
// Notated order: by notated offset, then the same rules without the sustain-pedal one.
bool MidiEventPrecedesNotated(const CMidiTrackEvent& x, const CMidiTrackEvent& y);

}  // namespace corv
