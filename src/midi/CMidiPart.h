#pragma once
// The MIDI counterpart of one score part, or one part of a MIDI file: its tracks (slot 0 the conductor track
// with tempo, time and key signatures, user tracks from slot 1) and its systems in time order. A part converts
// between ticks and measure:beat:tick positions and their texts, keeps the queue of measures waiting to be
// regenerated, puts its events back on their ticks when the division changes, and tells the MIDI views about
// inserted and removed tracks.
//
// The model root owns its parts; a part owns its tracks and its systems.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/CMidiRangeSelectionObject.h"

namespace corv {

class CMidi;
class CMidiMeasure;
class CHint;
class CMidiInstrument;
class CMidiProgramChange;
class CMidiStyle;
class CMidiStylesGroup;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class COperationRecorder;
class CPart;
class CRepeatStructure;

// How times are shown and read: measure:beat:tick ("1:1:0000") or absolute ticks.
enum class MidiTimeDisplay { MeasureBeatTick, Ticks };

class CMidiPart : public CMidiRangeSelectionObject {
public:
    CMidiPart(std::int32_t id, CMidi* midi);
    ~CMidiPart() override;

    CMidi* GetMidi() const { return m_midi; }
    CPart* GetScorePart() const;
    CMidiPart* AsMidiPart() override { return this; }
    // The order the score part's systems play in: while some measure carries the measure mark, the first run
    // of systems that hold a marked measure, each once; otherwise the order through repeats and endings
    // (CPart::BuildPlayOrder). Null for a part without a score.
    std::unique_ptr<CRepeatStructure> BuildRepeatStructure() const;
    std::string GetName() const;
    // "n" or "n: name" in the short form, "Score Part  n" or "Score Part  n: name" otherwise; n is the part
    // index + 1.
    std::string GetCaption(bool shortForm) const;
    void SetName(std::string name) { m_name = std::move(name); }
    int GetPartIndex() const { return m_partIndex; }
    void SetPartIndex(int index) { m_partIndex = index; }
    int GetFirstGlobalTrackNumber() const { return m_firstGlobalTrack; }
    void SetFirstGlobalTrackNumber(int number) { m_firstGlobalTrack = number; }

    // Deletes every track and system and makes a new conductor track in slot 0.
    void Reset();

    // Tracks.
    int GetTrackCount(bool excludeConductor) const;
    CMidiTrack* GetTrack(int index) const;
    CMidiTrack* GetConductorTrack() const { return GetTrack(0); }
    int IndexOfTrack(const CMidiTrack* track) const;
    CMidiTrack* FindTrackById(std::int32_t id) const;
    // Inserts at the slot (clamped to 0..count), renumbers the slots and the global track numbers, gives the
    // track's measures to the systems in order (appending systems for measures beyond the last) and sends the
    // insertion hint.
    CMidiTrack* InsertTrack(int index, std::unique_ptr<CMidiTrack> track);
    CMidiTrack* AppendTrack(std::unique_ptr<CMidiTrack> track);
    // Takes the track out with its measures (they keep their system links), sending the removal hints; null
    // for a track of another part.
    std::unique_ptr<CMidiTrack> TakeTrack(CMidiTrack* track);
    void RemoveTrack(CMidiTrack* track);
    // Whether the MIDI editor may delete the track: any track but the conductor track of a pure MIDI part; of
    // a score-linked part a staff's track while the part keeps another staff that is no ossia.
    bool CanRemoveTrack(const CMidiTrack* track) const;
    // A new empty track at the slot (1 .. the track count) under a new id, in an edit named "Add midi track";
    // a new system at the index with an empty measure in every track, in an edit named "Add midi system"
    // (MidiStructureUndo.cpp). Both refuse a part linked to a score.
    CMidiTrack* InsertTrackWithUndo(COperationRecorder* recorder, int index, const std::string& name);
    CMidiSystem* InsertSystemWithUndo(COperationRecorder* recorder, int index);
    // Before a division change: appends, each as such a system, the systems the events of a pure MIDI part
    // reach past once the bars take their length at the division (the events keep their ticks), so that the
    // change appends none that its undo would leave behind. True when nothing was missing or all were made.
    bool ExtendForDivisionWithUndo(COperationRecorder* recorder, std::int32_t division);
    // The clipboard's preparations (MidiClipboardEdits.cpp). AppendMeasures appends systems with undo until
    // one covers the tick (strictly after it with exclusive): a pure MIDI part a system with a measure in every
    // track, a score-linked part a score system (edit "Insert barline") whose twin then follows; answers the
    // system that covers the tick, null when one could not be made. PrepareRangeWithUndo makes the ticks
    // start .. start + length lie in systems of their own (appending what is missing) and answers the system
    // at the start; a range that would have to split a multi-bar system is refused (null).
    CMidiSystem* AppendMeasures(COperationRecorder* recorder, std::int32_t tick, bool exclusive);
    CMidiSystem* PrepareRangeWithUndo(COperationRecorder* recorder, std::int32_t start, std::int32_t length);
    // One edit "Change midi channel": walking the part's events in time order, every channel event takes the
    // instrument of the program change in force on its port and channel (its track's first, else any
    // track's), as after a cut or paste that moved events away from their program changes. Events twinned
    // with score symbols are left to the score.
    bool ReassignInstrumentsWithUndo(COperationRecorder* recorder);
    // The MIDI editor's dialogs re-link the part's events through this name, inside their own edit.
    bool ReassignInstruments(COperationRecorder* recorder) { return ReassignInstrumentsWithUndo(recorder); }
    // Over all tracks, the latest program change at or before the tick whose instrument plays on the channel
    // and port (the first track's on a tie); FindProgramChangeFor asks the event's own track first, at the
    // event's time. GetInstrumentInForce answers that program change's instrument. Null when there is none.
    CMidiProgramChange* FindLastProgramChange(std::int32_t tick, int channel, std::uint32_t port) const;
    CMidiProgramChange* FindProgramChangeFor(const CMidiTrackEvent& event, int channel, std::uint32_t port) const;
    CMidiInstrument* GetInstrumentInForce(const CMidiTrackEvent& event, int channel, std::uint32_t port) const;
    // A score-linked part has its score part laid out again; nothing for a pure MIDI part.
    void RequestRepaginate();
    // The automatic drum track (MidiDrumTrack.cpp): a track at the end, named "Automatic drum track", with a
    // measure in every system, filled from the score's drum plan; an existing one is only filled again.
    CMidiTrack* AddAutomaticDrumTrack();
    CMidiTrack* GetDrumTrack() const { return m_drumTrack; }
    void SortEvents(int mode);
    // The event with the object id in any track; null once it has gone.
    CMidiTrackEvent* FindEventById(std::int32_t id) const;
    // Moves the events of the conductor track (slot 0), where a format-0 file leaves them all, onto tracks
    // of their own: one per channel in use, in channel order after the conductor track, or with perChannel
    // false one track for all. Tempo and time-signature events stay on the conductor track.
    void SplitChannelsToTracks(bool perChannel);

    // Systems.
    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    CMidiSystem* GetFirstSystem() const;
    CMidiSystem* GetLastSystem() const;
    CMidiSystem* GetSystem(int index) const;
    int IndexOfSystem(const CMidiSystem* system) const;
    CMidiSystem* FindSystemById(std::int32_t id) const;
    int GetFirstMeasureNumber(const CMidiSystem* system) const;
    int GetLastMeasureNumber() const;
    // The last system that starts at or before the tick (strictly before with exclusive); the first one when
    // none does; null without systems.
    CMidiSystem* FindSystemAt(std::int32_t tick, bool exclusive) const;
    // The same answer found by walking from a system near it (the one a player found last); FindSystemAt
    // without one.
    CMidiSystem* FindSystemNear(CMidiSystem* from, std::int32_t tick, bool exclusive) const;
    std::int32_t GetEndTime() const;
    // A new 4/4 system of one bar at the index (appended past the end); with allTracks, or for the tracks
    // without a staff of a score-linked part, it gets a new measure in each track.
    CMidiSystem* InsertSystem(std::int32_t id, int index, bool allTracks) {
        return InsertSystem(id, index, allTracks ? EMeasures::AllTracks : EMeasures::TracksWithoutStaff);
    }
    CMidiSystem* AppendSystem(bool allTracks);
    // Removes the system with every measure it holds and deletes them all.
    void RemoveSystem(CMidiSystem* system);
    // Removes the last system while the part has more than `count` and that system's measures hold no event.
    void RemoveEmptySystemsPast(int count);
    // Appends systems with measures in all tracks until one covers the tick; answers that system.
    CMidiSystem* ExtendTo(std::int32_t tick, bool exclusive);

    // Positions are 0-based in memory and 1-based in text.
    void TimeToPosition(std::int32_t tick, std::int32_t& measure, std::int32_t& beat, std::int32_t& tickInBeat) const;
    std::int32_t PositionToTime(std::int32_t measure, std::int32_t beat, std::int32_t tick) const;
    std::string FormatTime(std::int32_t tick) const;
    std::string FormatPosition(std::int32_t measure, std::int32_t beat, std::int32_t tick) const;
    // -1 for a text that cannot be read.
    std::int32_t ParseTime(const std::string& text) const;
    void ParsePosition(const std::string& text, std::int32_t& measure, std::int32_t& beat, std::int32_t& tick) const;

    // Puts every event back on its tick after the division changed.
    void Rescale(std::int32_t oldDivision, std::int32_t newDivision);

    // The queue of measures waiting to be regenerated.
    void AddPending(CMidiMeasure* measure);
    void RemovePending(CMidiMeasure* measure);
    void FlushPendingUpdates(bool reapplyStyles);

private:
    // Queues the other bars of this track that hold the tie chains of the measure's notes, in the twin or in the
    // score.
    void AddTieChainMeasuresPending(const CMidiMeasure& measure);
    // A guard against a tie chain that runs in a ring.
    static constexpr int kMaxTieWalk = 4096;

public:
    const std::vector<CMidiMeasure*>& GetPending() const { return m_pending; }
    // The playback styles of the part; a track inserted into the part takes them.
    CMidiStylesGroup& GetStyles() { return *m_styles; }
    // The part's group takes (or lets go of) the style, and so does every track, which plays again with it.
    void AddStyle(CMidiStyle* style);
    void RemoveStyle(int kind);
    void ApplyStyles();

    bool HasSelection() const;

protected:
    void ForEachChild(const TChildVisit& visit) override;
    std::int32_t GetExtent() const override { return GetEndTime(); }

private:
    // Which tracks a new system gives a measure: all, those without a staff in a score-linked part, or none
    // (the system waits for measures that already exist).
    enum class EMeasures { AllTracks, TracksWithoutStaff, None };
    CMidiSystem* InsertSystem(std::int32_t id, int index, EMeasures measures);
    MidiTimeDisplay GetTimeDisplay() const;
    void RelinkSystems(int from);
    void RenumberTracks(int from);
    // A new track at the slot with a measure in every system and its end of track at the tick.
    CMidiTrack* AddChannelTrack(int slot, std::int32_t endTick);
    void RenumberGlobalTracks();
    void Notify(const CHint& hint) const;

    CMidi* m_midi = nullptr;
    std::string m_name;
    std::vector<std::unique_ptr<CMidiSystem>> m_systems;  // time order
    std::vector<std::unique_ptr<CMidiTrack>> m_tracks;    // slot 0 the conductor track
    CMidiTrack* m_drumTrack = nullptr;                    // one of m_tracks, or none
    int m_partIndex = 0;
    int m_firstGlobalTrack = 0;
    std::vector<CMidiMeasure*> m_pending;  // unique, sorted
    std::unique_ptr<CMidiStylesGroup> m_styles;
    std::vector<CMidiMeasure*> m_work;  // queued since the last pass of a flush
};

}  // namespace corv
