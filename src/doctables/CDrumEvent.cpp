/*
 * Converts a drum hit between ticks and thousandths of a beat, rounding down, so that one pattern
 * fits measures of different lengths.
 */
#include "doctables/CDrumEvent.h"

namespace corv {
namespace {

// Ticks of one beat; 0 for a measure without beats, which makes every conversion give 0 instead of dividing
// by zero.
int TicksPerBeat(int ticksPerMeasure, int beats) {
    return beats > 0 ? ticksPerMeasure / beats : 0;
}

}  // namespace

void CDrumEvent::SetFromTicks(int offsetTicks, int durationTicks, int ticksPerMeasure, int beats) {
    const int t = TicksPerBeat(ticksPerMeasure, beats);
    if (t <= 0) {
        beat = 0;
        position = 0;
        length = 0;
        return;
    }
    // With 1920 ticks in 4 beats, offset 720 gives beat 1 and position 240 * 1000 / 480 = 500.
    beat = static_cast<std::uint8_t>(offsetTicks / t);
    position = static_cast<std::uint16_t>(static_cast<long long>(offsetTicks % t) * 1000 / t);
    length = static_cast<std::uint16_t>(static_cast<long long>(durationTicks) * 1000 / t);
}

int CDrumEvent::GetStartTick(int ticksPerMeasure, int beats) const {
    const int t = TicksPerBeat(ticksPerMeasure, beats);
    // Beat 1, position 500 in a 960-tick measure of 4 beats starts at 240 + 120 = 360.
    return t * beat + static_cast<int>(static_cast<long long>(t) * position / 1000);
}

int CDrumEvent::GetDurationTicks(int ticksPerMeasure, int beats) const {
    const int t = TicksPerBeat(ticksPerMeasure, beats);
    const int ticks = static_cast<int>(static_cast<long long>(t) * length / 1000);
    // Rounding down can reach 0, as does a measure without beats; the hit still gets one tick.
    return ticks != 0 ? ticks : 1;
}

}  // namespace corv
