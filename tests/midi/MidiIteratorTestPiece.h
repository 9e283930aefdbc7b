#pragma once
// The piece the iterator tests walk: three 4/4 bars (division 120, 480 ticks a bar) in two tracks, each event a
// control change whose value names it, and the play order of a repeat of the first two bars: 1 2 1 2 3.

#include <string>
#include <vector>

#include "midi/CMidiPlayOrder.h"
#include "midi/MidiTestModel.h"

namespace corv::test {

class CIteratorPiece {
public:
    CIteratorPiece() : m_model(3, 2) {
        // Track 1: a at 0, b at bar 2 + 100, c at bar 3. Track 2: x at 0, y at the last tick of bar 2, z at bar 3.
        Add(1, 0, 0, 'a');
        Add(1, 1, 100, 'b');
        Add(1, 2, 0, 'c');
        Add(2, 0, 0, 'x');
        Add(2, 1, 479, 'y');
        Add(2, 2, 0, 'z');
        m_repeat = CMidiPlayOrder(
            {&m_model.System(0), &m_model.System(1), &m_model.System(0), &m_model.System(1), &m_model.System(2)});
    }

    CMidiTestModel& Model() { return m_model; }
    const CMidiPlayOrder* Repeat() const { return &m_repeat; }

    // "a@0" for an event, "|@960" for a jump marker.
    static std::string Describe(const TMidiPosition& position, std::int32_t tick) {
        const char label = position.event ? static_cast<char>(position.event->GetOrderValue()) : '|';
        return std::string(1, label) + "@" + std::to_string(tick);
    }

private:
    void Add(int slot, int system, int offset, char label) {
        auto* event = new CTestChannelEvent(m_model.Midi().NewObjectId(), 0xB0, 1, label);
        event->SetOffsets(offset, offset);
        m_model.Measure(system, slot).AddEvent(event);
    }

    CMidiTestModel m_model;
    CMidiPlayOrder m_repeat;
};

}  // namespace corv::test
