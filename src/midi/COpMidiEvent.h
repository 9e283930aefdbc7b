#pragma once
// The base of the undoable operations that change one event of the MIDI model. The event is named by the path
// of its measure (part, system, track, measure) and its own id, taken when the operation is built and looked
// up afresh at every execution; the root is the event's model until a recorder binds the document's.

#include <cstdint>

#include "base/CMidiAtomOperation.h"
#include "midi/MidiEventLayout.h"

namespace corv {

class CMidi;
class CMidiInstrument;
class CMidiTrack;
class CMidiTrackEvent;

class COpMidiEvent : public CMidiAtomOperation {
public:
    // An event outside any measure gives a path that never resolves: the operation then cannot execute.
    explicit COpMidiEvent(const CMidiTrackEvent& event);

    // The instrument of a channel event by its id in the model's instrument list, 0 without one.
    static std::int32_t InstrumentIdOf(const CMidiTrackEvent& event);
    // The instrument with the id in the model's list; null for 0 and for an id the list no longer holds.
    static CMidiInstrument* FindInstrument(const CMidi* midi, std::int32_t id);

protected:
    COpMidiEvent() = default;
    // For inverses: the same root and path as `other`.
    explicit COpMidiEvent(const CMidiAtomOperation& other) { CopyPathFrom(other); }
    // The event after the last resolution.
    CMidiTrackEvent* GetEvent() const;
    // Points the path at the measure the event lies in now, for an inverse after a move across measures.
    void RetargetToEventMeasure(const CMidiTrackEvent& event);
    // The path the event has in the measure it lies in now, for the inverse of a move across measures; this
    // operation's own path stays as it is, for redo.
    TIdPath PathInEventMeasure(const CMidiTrackEvent& event);

    // For the operations that re-place events (moves, lengths, values that decide the order): the layout of the
    // measures around the event is recorded before the change and, once it succeeded, the wanted one restored
    // (CMidiLayoutKeeper); an inverse wants the layout its forward operation found. The ticks from .. to name
    // the reach of a move or a new length.
    void KeepLayoutBefore(const CMidiTrackEvent& event, std::int64_t from = 0, std::int64_t to = -1);
    void KeepLayoutAfter(const CMidiTrackEvent& event);
    void RestoreLayoutOf(const COpMidiEvent& forward) { m_layouts = CMidiLayoutKeeper(forward.m_layouts.GetBefore()); }
    // Whether the track's part holds the ticks tick .. tick + length (MidiPartHolds), where an edit may put
    // the event. An operation that refuses otherwise, or whose placement by tick fails, asks MayGoOutside: an
    // inverse or a redo, whose wanted layout puts the event back where it lay, goes ahead without that
    // placement. A shortened bar leaves events past its end: past the part's end, where a placement would
    // append systems, or on a tick of the next system, where the track may have no measure.
    static bool PartHolds(const CMidiTrack& track, std::int32_t tick, std::int32_t length, bool atEnd);
    bool MayGoOutside() const { return m_layouts.HasWanted(); }

private:
    CMidiLayoutKeeper m_layouts;
};

}  // namespace corv
