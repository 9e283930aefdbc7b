#pragma once
// The three clocks of a progress window: time elapsed, estimated total and estimated remaining, as
// "hh:mm:ss". The estimates need a position above 0.01; below it they keep what they showed before.

#include <string>

namespace corv {

struct TProgressClocks {
    std::string elapsed;
    std::string total;
    std::string remaining;
};

std::string FormatClock(long long seconds);

// One timer tick: `elapsedMs` since the start, `position` 0..1; `clocks` keeps its estimates when the
// position is too small to estimate from.
void UpdateProgressClocks(TProgressClocks& clocks, double position, long long elapsedMs);

// The bar's value (0..1000) for a position, clamped.
int ProgressBarValue(double position);

}  // namespace corv
