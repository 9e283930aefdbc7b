#pragma once
// One track of a MIDI part: its measures, one per system of the part, holding the track's events. A track
// built from a score is the twin of a CStaff; the conductor track (slot 0 of every part) and the tracks of a
// pure MIDI part have no staff. The track places and moves events in time (making systems when a tick lies
// beyond the part's end), keeps its end-of-track event at the end, counts the instruments its events play
// and keeps its events' ticks when the division changes.
//
// The part owns its tracks; a track owns its measures, chained in time order.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi/CMidiMeasure.h"
#include "midi/CMidiRangeSelectionObject.h"

namespace corv {

class COperationRecorder;

class CMidi;
class CMidiEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiMetaEOT;
class CMidiNote;
class CMidiPart;
class CMidiProgramChange;
class CMidiStyle;
class CMidiStylesGroup;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

// A new track at the slot of the part, with undo: for a score-linked part a new staff (edit "Create staff",
// named and abbreviated `name`) whose twin is answered, for a pure MIDI part an empty track with a measure in
// every system (edit "Add midi track"). Null when refused (MidiClipboardEdits.cpp).
CMidiTrack* AddMidiTrackWithUndo(COperationRecorder* recorder, CMidiPart& part, int index, const std::string& name);

class CMidiTrack : public CMidiRangeSelectionObject {
public:
    CMidiTrack(std::int32_t id, CMidiPart* part, bool conductor);
    // Deletes the measures with their events.
    ~CMidiTrack() override;

    CMidiPart* GetPart() const { return m_part; }
    CMidi* GetMidi() const;
    // Its part at the part level.
    IMidiPathObject* GetPathOwner(int level) const override;
    CMidiTrack* AsMidiTrack() override { return this; }
    bool IsConductor() const { return m_conductor; }
    int GetSlotIndex() const { return m_slotIndex; }
    void SetSlotIndex(int index) { m_slotIndex = index; }
    // The part's first global track number plus the slot index.
    int GetGlobalIndex() const;
    // The staff's name for a staff track, else the own name.
    std::string GetName() const;
    // Refills the part's automatic drum track from the system on, from the score's drum plan (the system's
    // index is the plan's bar number); nothing for any other track or without a score (MidiDrumTrack.cpp).
    void RegenerateDrumPattern(CMidiSystem* from);
    // The slot number (the conductor track 0), with the name when there is one; in the long form, used when
    // the model has two parts or more, "Part  p, Track  n" first.
    std::string GetCaption(bool shortForm) const;
    void SetName(std::string name) { m_name = std::move(name); }
    // Renames the track as an undoable change: a staff's track through its staff (name and abbreviation), any
    // other track through its first track-name text, made at the start of its first measure when it has none.
    // False when nothing could take the name (no measure) or the recorder refused the change.
    bool SetNameWithUndo(COperationRecorder* recorder, const std::string& name);
    // The own name becomes the text of the track's first track-name text (empty when there is none); a staff's
    // track keeps its staff's name.
    void RefreshNameFromMeta();

    // Measures.
    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    CMidiMeasure* GetFirstMeasure() const;
    CMidiMeasure* GetLastMeasure() const;
    CMidiMeasure* GetMeasure(int n) const;
    int IndexOfMeasure(const CMidiMeasure* measure) const;
    CMidiMeasure* FindMeasureById(std::int32_t id) const;
    CMidiMeasure* GetMeasureAt(std::int32_t tick, bool exclusive) const;
    // GetMeasureAt after the part appended, with undo, the systems up to the tick, and the track a measure in
    // that system when it had none; null when none could be made.
    CMidiMeasure* GetMeasureAtWithUndo(COperationRecorder* recorder, std::int32_t tick, bool exclusive);
    // Appends the measure in the given system, or in the part's system at the measure's position (appending
    // one when the part has none there).
    bool AddMeasure(std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system);
    // False (and the measure is deleted) for a position outside 0..count.
    bool InsertMeasure(int position, std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system);
    // Takes the measure out; with shift the later measures move one system earlier. Answers the measure,
    // null for one of another track.
    std::unique_ptr<CMidiMeasure> TakeMeasure(CMidiMeasure* measure, bool shift);
    bool RemoveMeasure(CMidiMeasure* measure, bool shift);
    // Deletes the whole track with its measures and events, in an edit named "Remove midi track", the
    // contents' deletions recorded first (MidiStructureUndo.cpp). Tracks of staves, the conductor track and a
    // track holding tied notes are refused.
    bool DeleteWithUndo(COperationRecorder* recorder);
    // The MIDI editor's delete-track command: a staff's track goes with its staff (edit "Delete staff") and the
    // score is laid out again; any other track as DeleteWithUndo.
    bool RemoveWithUndo(COperationRecorder* recorder);
    bool HasTiedNotes() const;
    // The instrument of the first program change (measures from the first), else of the first note, else a
    // staff track's voice 0 instrument, else the first of the instrument uses; null when there is none.
    CMidiInstrument* GetMainInstrument() const;

    // Events across measures.
    CMidiTrackEvent* FindLastEventBefore(std::int32_t tick, int status, int type) const;
    CMidiTrackEvent* FindEventAt(std::int32_t tick, int status, int type) const;
    CMidiTrackEvent* GetNextEvent(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* GetPrevEvent(const CMidiTrackEvent* event) const;
    // The neighbours of the status and type (the meta type, the controller number, else 0) only.
    CMidiTrackEvent* FindNextEvent(const CMidiTrackEvent* event, int status, int type) const;
    CMidiTrackEvent* FindPrevEvent(const CMidiTrackEvent* event, int status, int type) const;
    CMidiTrackEvent* FindEventById(std::int32_t id) const;
    std::int32_t GetLastEventTime() const;
    // Moves the event to the absolute tick, into the measure that covers it (systems are appended as needed);
    // notes keep their tie-chain length. With allowAtEnd the event may stand on the end tick of its measure.
    // False, the event left where it was, when the track has no measure where the tick lies.
    bool MoveEvent(CMidiTrackEvent* event, std::int32_t tick, bool allowAtEnd);
    bool PlaceEvent(CMidiTrackEvent* event, std::int32_t tick);
    // A negative duration keeps the note's tie-chain length.
    bool MoveNote(CMidiNote* note, std::int32_t tick, std::int32_t duration);
    // Gives the chain that starts at the note the duration, splitting it into tied notes at every bar line it
    // crosses and deleting continuations it no longer reaches. A chain running past the part's end appends the
    // systems it needs (the file reader relies on this; undoable edits refuse such a length instead).
    bool ApplyNoteDuration(CMidiNote* note, std::int32_t duration);
    void SortEvents(int mode);
    // Every measure hands its events to the track of their channel (DistributeByChannel).
    void MoveEventsToTracks(const TChannelTracks& channelTracks, CMidiTrack* defaultTrack);
    void UpdateKeyRange();
    int GetLowestKey() const { return m_lowestKey; }
    int GetHighestKey() const { return m_highestKey; }

    // End of track: the last one in the measures, kept once found for as long as it stays in one of them.
    CMidiTrackEvent* GetEndOfTrack() const;
    // Forgets the kept end-of-track event when it is this one (the event's destructor calls it).
    void DetachEndOfTrack(const CMidiTrackEvent* event);
    void SetEndOfTrack(std::int32_t tick);
    void UpdateEndOfTrack();
    // After an undoable edit of the track's events: a score-linked track (or one without part) as
    // UpdateEndOfTrack; a track of a pure MIDI part moves its end-of-track event, or inserts one, with undo to
    // the time of its last event, or to the end of that event's system with atMeasureEnd. Returns the
    // end-of-track event; null when the track has no measure at that time.
    CMidiTrackEvent* UpdateEndOfTrackWithUndo(COperationRecorder* recorder, bool atMeasureEnd);

    // Instruments the events of the track play.
    int GetInstrumentUseCount(const CMidiInstrument* instrument) const;
    int GetNoteInstrumentUseCount(const CMidiInstrument* instrument) const;
    const std::map<CMidiInstrument*, int>& GetInstrumentUses() const { return m_instrumentUses; }
    void AddInstrumentUse(CMidiInstrument* instrument);
    void RemoveInstrumentUse(CMidiInstrument* instrument);
    void AddNoteInstrumentUse(CMidiInstrument* instrument);
    void RemoveNoteInstrumentUse(CMidiInstrument* instrument);
    // The note or other use of one channel event.
    void BookEventUse(const CMidiEvent& event, CMidiInstrument& instrument);
    void ReleaseEventUse(const CMidiEvent& event, CMidiInstrument& instrument);

    // Automatic program changes: a staff's track and the drum track send the program of every instrument they
    // play from their start, through one program change per instrument that follows it, made when the first
    // event with the instrument comes and removed when the last one goes. Other tracks carry their program
    // changes as ordinary events. EnsureProgramChange answers the track's one for the instrument, made when
    // the track has none and a first measure to hold it.
    bool TakesAutoProgramChanges() const;
    static bool IsAutoProgramChange(const CMidiTrackEvent& event);
    CMidiProgramChange* FindAutoProgramChange(const CMidiInstrument* instrument) const;
    CMidiProgramChange* EnsureProgramChange(CMidiInstrument* instrument);
    void RemoveAutoProgramChange(CMidiInstrument* instrument);
    // Brings the automatic program changes in step with the instruments the track's other events play, after
    // a rebuild emptied the measure that held one while other measures still play its instrument.
    void RefreshAutoProgramChanges();
    // The last program change at or before the tick whose instrument plays on the channel and port, and that
    // program change's instrument; null when there is none.
    CMidiProgramChange* FindLastProgramChange(std::int32_t tick, int channel, std::uint32_t port) const;
    CMidiInstrument* GetInstrumentInForce(std::int32_t tick, int channel, std::uint32_t port) const;

    // After the division changed: staff tracks (and the conductor of a score-linked part) are queued for
    // regeneration; every other track puts each event back at its old absolute tick in the new grid.
    void Rescale(std::int32_t oldDivision, std::int32_t newDivision);
    void FlushPartUpdates(bool reapplyStyles);

    // The playback styles of the track, which its measures apply when they regenerate. Adding or removing one
    // plays every measure again with the styles; the conductor track and the drum track take none.
    CMidiStylesGroup& GetStyles() { return *m_styles; }
    void AddStyle(CMidiStyle* style);
    void RemoveStyle(int kind);
    void ApplyStyles();
    // The part's automatic drum track.
    bool IsDrumTrack() const;

    bool HasSelection() const;
    void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) override;

protected:
    void ForEachChild(const TChildVisit& visit) override;
    std::int32_t GetExtent() const override;

private:
    // Links from the measure before `from` on; those before it stand.
    void RelinkMeasures(int from = 0);
    void PlaceMeasure(CMidiMeasure& measure, CMidiSystem* system, int position);
    // The model's playback stops before the track's measures change (CMidi::StopUnlessRecording).
    void StopPlayback() const;
    // The generated tracks of a score-linked part keep their end of track at the end of their last measure.
    bool KeepsEndAtLastMeasure() const;
    bool PlaceAt(CMidiTrackEvent* event, std::int32_t tick, bool allowAtEnd);
    void NotifyInstrumentsChanged();

    CMidiPart* m_part = nullptr;
    std::vector<std::unique_ptr<CMidiMeasure>> m_measures;  // time order
    std::map<CMidiInstrument*, int> m_instrumentUses;
    std::map<CMidiInstrument*, int> m_noteInstrumentUses;
    std::unique_ptr<CMidiStylesGroup> m_styles;
    std::string m_name;
    int m_lowestKey = -1;
    int m_highestKey = -1;
    bool m_conductor = false;
    bool m_changingAutoPrograms = false;
    int m_slotIndex = -1;
    mutable CMidiMetaEOT* m_endOfTrack = nullptr;  // not owned: it lives in one of the measures, or went out
};

}  // namespace corv
