#pragma once
// The events a score measure sounds, made in the measure's MIDI twin and kept in step with the score: one
// CMidiNote per note head (joined into tie chains where the score ties heads that touch), a tempo event in the
// conductor track per metronome mark or tempo word, the event of each score-side MIDI symbol, and the key
// signature in force as a key-signature event of the staff's track. Each event is linked to its symbol, so that the
// next pass updates it in place.
//
// Score time is in score units (0x2A000 a whole note) from the start of the measure; the MIDI system of the
// twin converts it to ticks. Notes are cut at the end of their measure: a chord that starts beyond it gets
// length 0 at the measure's end.

#include <cstdint>

namespace corv {

class CArpeggioChunk;
class CDurationChunk;
class CMeasure;
class CMeasureChunk;
class CMidiArpeggio;
class CMidiChunk;
class CMidiControlEvent;
class CMidiLyricText;
class CMidiMeasure;
class CMidiNote;
class CMidiTempo;
class CMidiTrackEvent;
class CNoteBaseChunk;
class CVerticalEventChunk;

// Makes or updates the MIDI note of one head in the head's measure twin, links the two and joins the note to
// the MIDI notes of the heads tied to it when they have its key and touch it. Null when the measure twin has
// no system or the head no chord.
CMidiNote* BuildMidiNote(CNoteBaseChunk& head, CMidiMeasure& midiMeasure);

// Makes or updates the tempo event of a metronome mark or tempo word, in the conductor track's measure of
// the twin's system. Null for a chunk that sets no tempo.
CMidiTempo* BuildMidiTempo(CMeasureChunk& chunk, CMidiMeasure& midiMeasure);

// Makes or updates the event a score-side MIDI symbol sounds (channel or key pressure, pitch bend, program
// change, meta or system-exclusive event) at the symbol's time, through the staff's instrument of its voice.
// Null for controllers (BuildMidiControlEvents makes those) and for meta data too short for its type.
CMidiTrackEvent* BuildMidiEventForMidiChunk(CMidiChunk& chunk, CMidiMeasure& midiMeasure);

// Makes or refills the note group that plays the arpeggio of a vertical event spread (owned by the model,
// linked to the arpeggio) and queues the measures of its chain for regeneration. Null when the measure twin
// belongs to no model.
CMidiArpeggio* BuildMidiArpeggio(CArpeggioChunk& arpeggio, CMidiMeasure& midiMeasure);

// Makes, updates or removes the lyric event of a vertical event: the syllable of its first lyric line at the
// chord's time, linked to the event, followed by its separator unless that is a hyphen or an extender; a lone
// "_" sings nothing. An empty first line removes the event. Null when there is none.
CMidiLyricText* BuildMidiLyric(CVerticalEventChunk& event, CMidiMeasure& midiMeasure);

// Makes or updates the controller events of a symbol that sends control changes (a score-side controller
// event, a pedal mark): one per controller the symbol reports, at the symbol's time, through the staff's
// instrument of the controller's voice; events beyond the symbol's count go. The events name the symbol as
// their source. Answers the last event handled.
CMidiControlEvent* BuildMidiControlEvents(CMeasureChunk& chunk, CMidiMeasure& midiMeasure);

// The events of one chunk: the notes of every chord of a vertical event and its arpeggio's note group, the
// lyric event, the tempo of a tempo symbol, the controllers of a symbol that sends control changes or the
// event of a score-side MIDI symbol; other kinds make nothing yet.
void BuildMidiEventsForChunk(CMeasureChunk& chunk, CMidiMeasure& midiMeasure);

// Re-derives an event from the score symbol it is linked to (a note from its head, a tempo from its mark, the
// event of a score-side MIDI symbol), in the measure it lies in. An event without symbol or measure is left.
void RefreshMidiEvent(CMidiTrackEvent& event);

// Removes and deletes the events made for the chunk (for a vertical event, those of its heads, its lyric and
// its arpeggio's note group; for a symbol that sends control changes, its controller events).
void RemoveMidiEventsOfChunk(CMeasureChunk& chunk);

// Ties the measure's notes to the notes of the bars on either side again, as far as the score ties their heads
// and the notes touch as notated: a system that came or went between two bars joins or parts their chains. The
// measure's note groups are queued to play it again; nothing else of it is read again (the score may be
// half-way through the edit).
void RelinkMidiTies(CMidiMeasure& midiMeasure);

// The key in force in the measure (sharps positive, flats negative, major) given to the staff's track in
// the twin's system. A measure without a key signature loses a key event of its own and plays no key.
void SyncMidiKeySignature(const CMeasure& measure, CMidiMeasure& midiMeasure);

// Brings the whole twin in step: notes whose heads have left the measure go, the key follows, every chunk's
// events are made or updated in list order, note groups whose symbol has gone are deleted, and the measures
// queued for regeneration run their note groups.
void FillMidiMeasure(CMeasure& measure, CMidiMeasure& midiMeasure);

// Deletes the note groups of the measure's model whose symbol has gone and lets every queued measure
// regenerate with its note groups.
void SettleMidiGroups(CMidiMeasure& midiMeasure);

// Moves an event made earlier into the given measure, or adds a new one; an event already there is placed
// again for its new values.
void PlaceIn(CMidiMeasure& midiMeasure, CMidiTrackEvent& event);

// The chord's (or rest's) performed start in the measure, in ticks, as the note of a head of it starts;
// answers its length without grace time, both cut at the measure's end as a note is.
std::int32_t ClipChunkToMidiMeasure(const CDurationChunk& chunk, const CMidiMeasure& midiMeasure, std::int32_t& start);

// Whether something ending at `endOffset` of measure A goes on without a gap at `startOffset` of measure B:
// the same measure and the same offset, or B right after A, the end at or beyond A's length and the start 0.
bool IsContiguous(std::int32_t endOffset, const CMidiMeasure* a, std::int32_t startOffset, const CMidiMeasure* b);

}  // namespace corv
