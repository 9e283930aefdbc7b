// Interpolating the lines of a stave between its samples.

#include "recognition/driver/TSystemTable.h"

#include <algorithm>

namespace corv {

int InterpolateStaveLines(TStaveLines& result, const TStaveEntry& entry) {
    const int x = result.x;
    // Keeps samples[0] and samples[n - 1] inside the array whatever the stored count.
    const int n = std::clamp(entry.sampleCount, 1, kMaxSamples);
    if (x <= entry.leftX || n < 2) {
        result = entry.samples[0];
        // The copy overwrote x with the sample's own, so the requested one is put back.
        result.x = x;
        return 0;
    }
    if (x >= entry.rightX) {
        result = entry.samples[n - 1];
        result.x = x;
        return 0;
    }
    // The bound n - 2 keeps k + 1 a valid sample. With samples at 100, 200 and 300, x 200 stays at
    // k = 0 and takes the y values of the second sample exactly.
    int k = 0;  // samples[k] and samples[k + 1] enclose x
    while (k < n - 2 && entry.samples[k + 1].x < x)
        ++k;
    const TStaveSample& a = entry.samples[k];
    const TStaveSample& b = entry.samples[k + 1];
    result.lineCount = a.lineCount;
    result.last = a.last;
    for (int j = 0; j < kMaxSampleLines; ++j)
        result.y[j] = b.x == a.x ? a.y[j] : a.y[j] + (b.y[j] - a.y[j]) * (x - a.x) / (b.x - a.x);
    return 1;
}

int InterpolateCurrentStaveLines(TStaveLines& result, const TSystemTable& table) {
    // A cursor outside the table reads the nearest entry; result.x must be set beforehand.
    return InterpolateStaveLines(result, table.entries[std::clamp(table.cursor, 0, kMaxStaves - 1)]);
}

}  // namespace corv
