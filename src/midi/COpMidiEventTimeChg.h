#pragma once
// Moves one MIDI event to an absolute tick through its track (CMidiTrack::MoveEvent), which may carry it into
// another measure of the track. The inverse names the event where the move left it and moves it back. A move
// past the systems the part has is refused: the track would append systems that no undo takes away, so the
// caller inserts them first with undo (CMidiTrackEvent::SetTimeWithUndo does).

#include <cstdint>
#include <memory>

#include "midi/COpMidiEvent.h"

namespace corv {

class CMidiPart;

// Whether the part's systems hold an event moved to `tick` without the track appending any: a note (length 0 or
// more, its whole tie chain) must start before the part's end and end by it; another event (length -1) must
// start before the end, or on it with atEnd.
bool MidiPartHolds(const CMidiPart& part, std::int32_t tick, std::int32_t length, bool atEnd);

class COpMidiEventTimeChg final : public COpMidiEvent {
public:
    // With atEnd the event may stand exactly on the end tick of a measure (the end of track does).
    COpMidiEventTimeChg(const CMidiTrackEvent& event, std::int32_t tick, bool atEnd);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpMidiEventTimeChg(const CMidiAtomOperation& other, std::int32_t tick, bool atEnd);

    std::int32_t m_tick;
    bool m_atEnd;
    bool m_applied = false;
    std::int32_t m_oldTick = 0;
    TIdPath m_movedPath{};  // the event's path after the last execution
};

}  // namespace corv
