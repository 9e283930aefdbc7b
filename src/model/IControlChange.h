#pragma once
// What the MIDI model reads from a score symbol that produces MIDI controller events (pedal marks, score-side
// controller events): how many events, and each event's voice, controller number and value, at the symbol's time
// in its measure.

#include <cstdint>

namespace corv {

class COperationRecorder;
class CSystem;

class IControlChange {
public:
    virtual ~IControlChange() = default;

    virtual int GetEventCount() const = 0;
    // Staff voice 0..3 of event `index`.
    virtual int GetEventVoice(int index) const = 0;
    virtual std::int32_t GetController(int index) const = 0;
    virtual std::int32_t GetEventValue(int index) const = 0;
    // Changes the value of the symbol's events where the symbol has one to change; answers whether it did.
    virtual bool SetValueWithUndo(COperationRecorder* recorder, std::int32_t value) = 0;
    // Ticks from the start of the measure.
    virtual std::int32_t GetTimeOffset() const = 0;
    // Moves the symbol to `time` (ticks from the start of the measure) in its staff's measure of `system` (the
    // score system the MIDI event's system stands for; null for the symbol's own), with undo. False when the
    // symbol has no measure, the system no measure on its staff, or a change was refused.
    virtual bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) = 0;
};

}  // namespace corv
