#pragma once
// One drum hit of a drum style's pattern: where in the pattern it starts (measure, beat, thousandths of a beat),
// how long it lasts (thousandths of a beat), which drum (MIDI key) and how loud. Timing is relative to beats so
// the pattern fits whatever measure length the piece has; the tick conversions take the actual measure's values.

#include <cstdint>

namespace corv {

class CDrumEvent {
public:
    // From an offset and duration in ticks within a measure of ticksPerMeasure split into `beats` beats.
    // Integer arithmetic throughout; a measure shorter than its beat count gives an event at 0.
    void SetFromTicks(int offsetTicks, int durationTicks, int ticksPerMeasure, int beats);
    // Start within the measure: beat and position scaled to the measure.
    int GetStartTick(int ticksPerMeasure, int beats) const;
    // Duration scaled to the measure, never 0.
    int GetDurationTicks(int ticksPerMeasure, int beats) const;

    bool operator==(const CDrumEvent&) const = default;

    std::uint16_t patternMeasure = 0;  // from 0
    std::uint8_t beat = 0;             // from 0
    std::uint16_t position = 0;        // thousandths of a beat
    std::uint8_t key = 0;              // MIDI note number of the drum sound
    std::uint16_t length = 0;          // thousandths of a beat
    std::uint8_t velocity = 0;
};

}  // namespace corv
