#pragma once
// What the bar-to-bar tempo chain and the MIDI model read from a symbol that changes the tempo (metronome marks
// and tempo words): the tempo it sets and where in its measure it takes effect.

#include <cstdint>

namespace corv {

class ITempoChange {
public:
    virtual ~ITempoChange() = default;

    // Quarter notes per minute.
    virtual std::int32_t GetQuarterTempo() const = 0;
    // Ticks from the start of the measure (the chunk's CMeasureChunk::GetTimeOffset).
    virtual std::int32_t GetTimeOffset() const = 0;
};

}  // namespace corv
