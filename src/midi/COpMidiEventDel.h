#pragma once
// Takes one MIDI event out of its measure and deletes it. The operation keeps an unattached copy (Clone) and
// the id of the instrument the event played through, so that its inverse (COpMidiEventIns) puts back the same
// event: same id, offsets, values and instrument. Kinds that cannot be copied (end events) are not deleted.

#include <cstdint>
#include <memory>

#include "midi/COpMidiEvent.h"

namespace corv {

class COpMidiEventDel final : public COpMidiEvent {
public:
    explicit COpMidiEventDel(const CMidiTrackEvent& event);
    // The inverse of an insertion: the event with the id in the measure `other` names.
    COpMidiEventDel(const CMidiAtomOperation& other, std::int32_t eventId);
    ~COpMidiEventDel() override;

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    std::unique_ptr<CMidiTrackEvent> m_copy;  // the deleted event as it was, without instrument
    std::int32_t m_instrumentId = 0;
    int m_rank = -1;     // its place among the events at its place in event order
    int m_endRank = -1;  // the same of its end event, for an event with a duration
};

}  // namespace corv
