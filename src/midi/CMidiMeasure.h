#pragma once
// The events of one track inside one MIDI system: the only container of events. The measure owns its events
// and keeps them in the order of MidiEventPrecedes; an event's time is its system's start plus its offset.
// The track owns the measure and chains its measures in time order; the system holds it in the track's slot.
// Built from a score, a measure is the twin of one CMeasure.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "midi/CMidiRangeSelectionObject.h"
#include "midi/ILinkedItem.h"
#include "midi/MidiStatus.h"

namespace corv {

class CDrumData;
class CMidiNoteGroup;
class CMidiSystem;
class CMidiTrack;
class COperationRecorder;
class CMidiTrackEvent;

// One track per MIDI channel, or null where a channel has none.
using TChannelTracks = std::array<CMidiTrack*, kMidiChannelCount>;

class CMidiMeasure : public CMidiRangeSelectionObject, public ILinkedItem {
public:
    explicit CMidiMeasure(std::int32_t id);
    // Lets every note group go, then removes and deletes every event.
    ~CMidiMeasure() override;

    CMidiTrack* GetTrack() const { return m_track; }
    void SetTrack(CMidiTrack* track) { m_track = track; }
    CMidiSystem* GetSystem() const { return m_system; }
    void SetSystem(CMidiSystem* system) { m_system = system; }
    // Its track, its system, and the part of either.
    IMidiPathObject* GetPathOwner(int level) const override;
    CMidiMeasure* AsMidiMeasure() override { return this; }
    CMidiMeasure* GetNext() const;
    CMidiMeasure* GetPrevious() const;

    // The system's values; 0 without a system.
    std::int32_t GetLength() const;
    std::int32_t GetTicksPerBeat() const;
    std::int32_t GetStartTick() const;
    std::int32_t GetEndTick() const;

    int GetEventCount() const { return static_cast<int>(m_events.size()); }
    CMidiTrackEvent* GetEvent(int index) const { return m_events.at(static_cast<std::size_t>(index)); }
    const std::vector<CMidiTrackEvent*>& GetEvents() const { return m_events; }

    // Takes an event that belongs to no measure, places it after the events it does not precede and books
    // its instrument with the track. False (and nothing changes) for an event that already sits in a measure.
    bool AddEvent(CMidiTrackEvent* event);
    // The event's place among the events its list holds at the same place in event order (0 the first), and
    // AddEvent putting an event back at such a place, so that an undone deletion gives the list its order.
    int RankAmongEquals(const CMidiTrackEvent* event) const;
    bool AddEventAtRank(CMidiTrackEvent* event, int rank);
    // Moves an event of this list to such a place; nothing for another measure's event or a rank below 0.
    void MoveToRank(CMidiTrackEvent* event, int rank);
    // Whether an event of this list stands in event order with its neighbours (after a value that decides its
    // place changed); false for an event of another list.
    bool IsInOrderAt(const CMidiTrackEvent* event) const;
    // Takes the list in the given order (one it had before) when it holds the same events; false, changing
    // nothing, otherwise (and while the measure empties or keeps end events aside).
    bool Reorder(const std::vector<CMidiTrackEvent*>& order);
    // Takes the event out of the list and releases its instrument; deletes it when asked. False for an event
    // of another measure.
    bool RemoveEvent(CMidiTrackEvent* event, bool deleteEvent);
    // Places an event of this list again, searching only after the anchor when one is given; an anchor that
    // is not in the list sends the event to the end. An event's end event follows it.
    void RepositionEvent(CMidiTrackEvent* event, const CMidiTrackEvent* anchor);
    void RemoveAllEvents(bool deleteEvents);
    // Empties the measure for a refill from its score measure or its drum plan: every event is deleted but the
    // track's automatic program changes, which stay where they are, so that the track goes on sending the
    // programs of its instruments from its start.
    void RemoveAllEventsForRefill();
    // True while RemoveAllEvents empties the measure.
    bool IsClearing() const { return m_clearing; }
    // Merges the end events kept aside while their placement was deferred (CMidi::DeferEndPlacement) into the
    // list, each where placing it at its last asked placement would have put it.
    void PlaceAsideEvents();
    bool HasAsideEvents() const { return !m_aside.empty(); }
    // Deletes the measure with its events in an edit named "Remove midi measure" (MidiStructureUndo.cpp):
    // every event's deletion is recorded before the measure's, so undo brings back the measure, then its
    // events. A measure of a score-linked track is the score's to change, and one holding a tied note would
    // lose the tie: both refused.
    bool DeleteWithUndo(COperationRecorder* recorder);
    // Deletes the measure's events in the caller's edit, keeping the staff's own program changes and the end
    // of the track. A staff's measure records nothing: its events are made again from the staff's measure,
    // which is asked to play anew. False when a deletion was refused (MidiStructureUndo.cpp).
    bool DeleteEventsWithUndo(COperationRecorder* recorder) override;
    bool HasTiedNotes() const;
    // A new empty measure of the track in the system (which must hold none of it), under a new id, in an edit
    // named "Add midi measure"; the track's end of track follows. Tracks of staves and the conductor track are
    // refused (null).
    static CMidiMeasure* InsertMeasureWithUndo(COperationRecorder* recorder, CMidiTrack& track, CMidiSystem& system);
    // The key (sharps positive, flats negative, at most 7) and mode (1 minor) from this bar on: through the
    // score measure when the bar has one, else by changing the track's key-signature event of this bar or
    // inserting one at its start.
    bool SetKeySignatureWithUndo(COperationRecorder* recorder, int key, int mode);
    // The score measure's repeat-last-bar flag, and the order of its voices; true with nothing to do for a bar
    // without score measure.
    bool SetRepeatLastWithUndo(COperationRecorder* recorder, bool value);
    bool ReorderScoreVoices(COperationRecorder* recorder);
    // Regenerates the pending measures of the part.
    void FlushPartUpdates(bool reapplyStyles);
    // Books (or releases) the instruments of every channel event with the track.
    void AddInstrumentUses();
    void ReleaseInstrumentUses();
    void UnlinkAllEvents();

    CMidiTrackEvent* GetNextEvent(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* GetPreviousEvent(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* FindNextOfKind(const CMidiTrackEvent* after, int status, int subType) const;
    CMidiTrackEvent* FindPreviousOfKind(const CMidiTrackEvent* before, int status, int subType) const;
    CMidiTrackEvent* FindFirstAtOrAfter(std::int32_t tick, int mode) const;
    CMidiTrackEvent* FindLastBefore(std::int32_t tick, int mode) const;
    CMidiTrackEvent* FindFirstOfKindAtOrAfter(std::int32_t tick, int status, int subType) const;
    CMidiTrackEvent* FindLastOfKindBefore(std::int32_t tick, int status, int subType) const;
    CMidiTrackEvent* FindEvent(std::int32_t id) const;
    bool HasSelectedContent() const;
    bool HasCopyMarkedEvent() const;

    // Moves each event to the measure of this system in the track its kind and channel choose: a channel
    // event to the track of its instrument's channel (the default track when that has none), tempo, time and
    // key signatures to the conductor track, the end of track nowhere, everything else to the default track.
    void DistributeByChannel(const TChannelTracks& channelTracks, CMidiTrack* defaultTrack);
    // Rebuilds a measure of the automatic drum track (MidiDrumTrack.cpp): every event goes, then each bar of
    // the system gets the pattern's hits through the percussion instrument; the track's first measure keeps
    // (or gets) the pan and volume controls of that instrument. Without a pattern the measure stays empty.
    void FillFromDrumPattern(CDrumData* pattern);

    // Lowest and highest key of the notes (-1 when none).
    void UpdateKeyRange();
    int GetLowestKey() const { return m_lowestKey; }
    int GetHighestKey() const { return m_highestKey; }

    // Stable sort by the performed order, or the notated one for mode 1.
    void SortEvents(int mode);
    // Queues the measure in its part's pending-update queue; with reapply, every note group of the measure is
    // told that the measure changed (a group spanning several measures queues them all).
    void MarkPending(bool reapply);
    // Re-derives every score-linked event from its score symbol, which puts back what the note groups changed;
    // then regenerates when asked, else only restores the performed order.
    void ResetGenerated(bool regenerate);
    // Runs the note groups in MidiNoteGroupPrecedes order, each changing its members in this measure, and
    // restores the performed order.
    void Regenerate();

    // The note groups with a member here, kept in MidiNoteGroupPrecedes order; mutual with the group's
    // measures (CMidiNoteGroup::AddMeasure). Not owned.
    void AddGroup(CMidiNoteGroup* group);
    void RemoveGroup(CMidiNoteGroup* group);
    void RemoveAllGroups();
    const std::vector<CMidiNoteGroup*>& GetGroups() const { return m_groups; }

    void MarkAll(bool includeSelf) override;
    void UnmarkAll(bool includeSelf) override;
    void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) override;
    void SelectAll(bool includeSelf) override;
    void DeselectAll(bool includeSelf) override;
    void SetCopyMarkAll(bool value, bool includeSelf) override;
    void TakeSelectionAll(bool includeSelf) override;

protected:
    // A measure's children are events, which its own walks visit.
    void ForEachChild(const TChildVisit& /*visit*/) override {}
    std::int32_t GetExtent() const override { return GetLength(); }

private:
    void Book(CMidiTrackEvent& event, bool add);
    // Inserts without the tracking: after every entry that the event does not precede, from `from` on.
    void InsertInOrder(CMidiTrackEvent* event, std::size_t from);
    // True for an end event while the model defers end placement.
    bool DefersPlacement(const CMidiTrackEvent& event) const;
    // Puts the event aside (or, already aside, renews its placement) with the anchor its placement names.
    void PutAside(CMidiTrackEvent* event, const CMidiTrackEvent* anchor);
    void TakeFromAside(CMidiTrackEvent* event);
    // Meta events (tempo, key and time signatures, texts) are few and far between: the measure counts its own,
    // so that a search of a track for the one in force skips the measures of notes without reading them.
    void CountMeta(const CMidiTrackEvent& event, bool added);
    bool MayHoldKind(int status) const;

    CMidiTrack* m_track = nullptr;
    CMidiSystem* m_system = nullptr;
    std::vector<CMidiTrackEvent*> m_events;  // owned
    std::vector<CMidiTrackEvent*> m_aside;   // owned; end events waiting for their placement
    bool m_placementDeferred = false;        // listed with the model as a measure to merge
    // While RemoveAllEvents runs: removals leave null slots, found through the map.
    bool m_clearing = false;
    std::unordered_map<const CMidiTrackEvent*, std::size_t> m_clearingSlots;
    std::vector<CMidiNoteGroup*> m_groups;  // not owned
    int m_metaEvents = 0;                   // attached events with the meta status
    int m_lowestKey = -1;
    int m_highestKey = -1;
};

}  // namespace corv
