#pragma once
// Moves one channel event to another MIDI channel: the event takes the instrument of the document's list that
// plays on the new channel, or a new instrument made for it (program 0) when the channel is free. The inverse
// gives the event back the very instrument it had, when the list still holds it, and else the first
// instrument of the old channel. The undoable setter records the insertion of the new instrument in the same
// edit, before this operation, so that undoing the change removes the instrument it made.

#include <cstdint>
#include <memory>

#include "midi/COpMidiEvent.h"

namespace corv {

class CMidiEvent;

class COpMidiEventChanChg final : public COpMidiEvent {
public:
    COpMidiEventChanChg(const CMidiEvent& event, int channel);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpMidiEventChanChg(const CMidiAtomOperation& other, int channel, int oldChannel, std::int32_t instrumentId);

    int m_channel;
    int m_oldChannel = -1;
    std::int32_t m_instrumentId = 0;     // the instrument to take, 0 for the channel's first one
    std::int32_t m_oldInstrumentId = 0;  // set by the last execution
    bool m_applied = false;
};

}  // namespace corv
