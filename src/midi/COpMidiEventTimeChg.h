#pragma once
// Moves one MIDI event to an absolute tick through its track (CMidiTrack::MoveEvent), which may carry it into
// another measure of the track. The inverse names the event where the move left it and moves it back.

#include <cstdint>
#include <memory>

#include "midi/COpMidiEvent.h"

namespace corv {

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
