/*
 * Turns elapsed time and a position into clock texts and a bar value, keeping no state beyond the
 * caller's TProgressClocks.
 */
#include "progress/ProgressClock.h"

#include <cstdio>

namespace corv {

std::string FormatClock(long long seconds) {
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return text;
}

void UpdateProgressClocks(TProgressClocks& clocks, double position, long long elapsedMs) {
    const long long elapsed = elapsedMs / 1000;
    clocks.elapsed = FormatClock(elapsed);
    if (position > 0.01) {
        // 30 s at position 0.25 gives a total of 120 s, so 90 s remain.
        const auto total = static_cast<long long>(static_cast<double>(elapsed) / position);
        clocks.total = FormatClock(total);
        clocks.remaining = FormatClock(total - elapsed);
    }
}

int ProgressBarValue(double position) {
    // Written as a negated test so that NaN also gives 0.
    if (!(position > 0.0))
        return 0;
    if (position >= 1.0)
        return 1000;
    return static_cast<int>(position * 1000.0);
}

}  // namespace corv
