#pragma once
// Puts a new event into a MIDI measure under a given id: either a fresh event of a status and meta type (the
// event factory's class, values at their defaults, at an offset in ticks from the start of the measure's
// system), or a copy of a kept event with its own offsets, values and instrument (the inverse of a deletion).
// Executing it again recreates the event under the same id, so later operations on that id find it.

#include <cstdint>
#include <memory>

#include "midi/COpMidiEvent.h"

namespace corv {

class CMidiMeasure;

// Whether an event's end lies on the event's own offset (a note of no length): the event placed it right behind
// itself, which an undo keeps rather than the end's old rank among the other ends there.
bool EndsOnItsStart(const CMidiTrackEvent& event, const CMidiTrackEvent& end);

class COpMidiEventIns final : public COpMidiEvent {
public:
    COpMidiEventIns(const CMidiMeasure& measure, std::int32_t id, std::int32_t offset, int status, int type);
    // A copy of `prototype` (unattached, kept by the operation, inserted under its own id and offsets) in the
    // measure, playing through the instrument of the id (none: 0).
    COpMidiEventIns(const CMidiMeasure& measure, std::unique_ptr<CMidiTrackEvent> prototype, std::int32_t instrumentId);
    // A copy of `prototype` (unattached, kept by the operation) under the measure `other` names.
    COpMidiEventIns(const CMidiAtomOperation& other, std::unique_ptr<CMidiTrackEvent> prototype,
                    std::int32_t instrumentId);
    ~COpMidiEventIns() override;

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;
    // The place among the events at the same place in event order that the event goes back to (-1: after them),
    // and the same for its end event.
    void SetRank(int rank, int endRank = -1) {
        m_rank = rank;
        m_endRank = endRank;
    }

protected:
    bool Apply() override;

private:
    std::int32_t m_id;
    std::int32_t m_offset = 0;
    int m_status = 0;
    int m_type = 0;
    std::unique_ptr<CMidiTrackEvent> m_prototype;
    std::int32_t m_instrumentId = 0;
    int m_rank = -1;
    int m_endRank = -1;
    bool m_applied = false;
};

}  // namespace corv
