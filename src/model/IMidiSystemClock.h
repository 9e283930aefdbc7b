#pragma once
// What the score asks of a system's MIDI twin about time: where the system starts and how score units become
// ticks. The MIDI model implements it; the score reaches it through the system's MIDI partner link.

#include <cstdint>

namespace corv {

class IMidiSystemClock {
public:
    virtual ~IMidiSystemClock() = default;
    // The system's first tick, in ticks of the MIDI model's division.
    virtual std::int32_t GetStartTick() const = 0;
    // Score units (0x2A000 a whole note) to ticks.
    virtual std::int32_t ScoreTimeToTicks(std::int64_t scoreTime) const = 0;
};

}  // namespace corv
