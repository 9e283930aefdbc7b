#pragma once
// What the bar-to-bar tempo chain and the MIDI model read from a symbol that changes the tempo (metronome marks
// and tempo words): the tempo it sets and where in its measure it takes effect.

#include <cstdint>

namespace corv {

class COperationRecorder;
class CSystem;

class ITempoChange {
public:
    virtual ~ITempoChange() = default;

    // Quarter notes per minute.
    virtual std::int32_t GetQuarterTempo() const = 0;
    // Sets the tempo from quarter notes per minute, with undo, in the symbol's own terms (a metronome mark
    // converts it to its beat unit).
    virtual bool SetQuarterTempoWithUndo(COperationRecorder* recorder, std::int32_t quarterTempo) = 0;
    // Ticks from the start of the measure (the chunk's CMeasureChunk::GetTimeOffset).
    virtual std::int32_t GetTimeOffset() const = 0;
    // Moves the symbol to `time` (ticks from the start of the measure) in its staff's measure of `system` (the
    // score system the MIDI event's system stands for; null for the symbol's own), with undo. False when the
    // symbol has no measure, the system no measure on its staff, or a change was refused.
    virtual bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) = 0;
};

}  // namespace corv
