#pragma once
// What a measure chunk that sends MIDI controller events tells the MIDI model: how many events it makes and,
// for each, its voice, controller, value and time in its bar. The MIDI model builds the events from it.

#include <cstdint>

namespace corv {

class IControlChange {
public:
    virtual ~IControlChange() = default;

    virtual int GetEventCount() const = 0;
    // Voice 0..3 of the staff whose instrument plays event i.
    virtual int GetEventVoice(int i) const = 0;
    virtual int GetController(int i) const = 0;
    virtual int GetEventValue(int i) const = 0;
    // Ticks from the start of the bar.
    virtual std::int32_t GetEventTime(int i) const = 0;
};

}  // namespace corv
