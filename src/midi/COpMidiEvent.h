#pragma once
// The base of the undoable operations that change one event of the MIDI model. The event is named by the path
// of its measure (part, system, track, measure) and its own id, taken when the operation is built and looked
// up afresh at every execution; the root is the event's model until a recorder binds the document's.

#include <cstdint>

#include "base/CMidiAtomOperation.h"

namespace corv {

class CMidi;
class CMidiInstrument;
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
};

}  // namespace corv
