#pragma once
// What a spanning marking tells its MIDI twin, the note group of the MIDI model that plays it (a slur's
// lengthened notes, a hairpin's velocity ramp). The MIDI model implements it; the marking reaches its twin
// through its MIDI partner link and never owns it here.

#include <cstdint>
#include <span>

#include "model/CMidiSyncObject.h"

namespace corv {

class INoteGroupTwin : public CMidiSyncObject {
public:
    // A note of a covered chord joins or leaves the group; `note` is the MIDI model's note object.
    virtual void AddNote(void* note) = 0;
    virtual void RemoveNote(void* note) = 0;
    virtual void ClearNotes() = 0;
    // The MIDI measure whose notes changed is rebuilt.
    virtual void RefreshMeasure(void* midiMeasure) = 0;
    // A value the twin reads back (velocities, extension) changed.
    virtual void Refresh() = 0;
};

class CMeasure;
class CStemChunk;

// The twin linked to the score object, null when it has none or its partner is not a note group.
INoteGroupTwin* NoteGroupTwinOf(const CScoreSyncObject& object);
// The marking's twin, when it has one, takes (joined) or drops the MIDI notes of the chords' heads, then rebuilds
// the MIDI measure of `measure`.
void TellNoteGroupTwin(const CScoreSyncObject& marking, std::span<const CStemChunk* const> chords,
                       const CMeasure* measure, bool joined);

}  // namespace corv
