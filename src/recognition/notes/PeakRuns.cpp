// Profile peak runs, the stave's spaces inside a box, and the union of packed rectangles.

#include "recognition/notes/PeakRuns.h"

#include "recognition/driver/TSystemTable.h"

#include <algorithm>

namespace corv {

int FindPeakRun(std::span<const int> values, int count, int threshold, int& index, int& last, int& peakIndex) {
    // The caller's count is cut to the span's size, so neither walk below can read past the
    // profile.
    count = std::min<int>(count, static_cast<int>(values.size()));
    const int start = index;
    // A refused start leaves index, last and peakIndex as they were; NextPeakRun counts on that
    // while it tries one start after another.
    if (start < 0 || start >= count || values[start] <= threshold)
        return -1;
    int peak = values[start];
    int at = start;
    int first = 0;
    for (int i = start; i >= 0; --i) {
        if (values[i] <= threshold) {
            first = i + 1;
            break;
        }
        if (values[i] > peak) {
            peak = values[i];
            at = i;
        }
    }
    // Rightwards a run may cross shallow dips (a stroke thinning between two loops) as long as they stay short.
    const int low = 5 * threshold / 6;
    // With a threshold of 12, low is 10 and up to three values of 11 or 12 are crossed; a fourth
    // ends the run just before itself. The three crossed ones stay in the run, so `last` may stand
    // on a value that does not exceed the threshold.
    int shallow = 0;
    int end = count - 1;
    for (int i = start + 1; i < count; ++i) {
        const int v = values[i];
        if (v <= low) {
            end = i - 1;
            break;
        }
        if (v > threshold) {
            shallow /= 4;
        } else if (++shallow > threshold / 4) {
            end = i - 1;
            break;
        }
        if (v > peak) {
            peak = v;
            at = i;
        }
    }
    index = first;
    last = end;
    peakIndex = at;
    return peak;
}

int NextPeakRun(std::span<const int> values, int count, int threshold, int& index, int& last, int& peakIndex,
                bool leftwards) {
    count = std::min<int>(count, static_cast<int>(values.size()));
    if (leftwards) {
        int start = index - 1;
        if (start <= 0) {
            index = -1;
            return -1;
        }
        for (; start >= 0; --start) {
            // FindPeakRun moves its index argument, so it gets a copy and `index` changes only
            // once a run is found.
            int first = start;
            const int peak = FindPeakRun(values, count, threshold, first, last, peakIndex);
            if (peak > 0) {
                index = first;
                return peak;
            }
        }
        index = 0;
        return -1;
    }
    // The value after a run's last index is at or below the threshold, so the new run's leftward
    // walk cannot run back into the old one.
    int start = index + 1;
    if (start >= count) {
        index = start;
        return -1;
    }
    for (; start < count; ++start) {
        int first = start;
        const int peak = FindPeakRun(values, count, threshold, first, last, peakIndex);
        if (peak > 0) {
            index = first;
            return peak;
        }
    }
    index = count;
    return -1;
}

void StaveSpaceBands(const TSystemTable& table, int unit, const TRleRect& box, TSpaceBands& result) {
    TStaveLines atLeft;
    TStaveLines atRight;
    atLeft.x = box.left;
    atRight.x = box.right - 1;
    InterpolateCurrentStaveLines(atLeft, table);
    InterpolateCurrentStaveLines(atRight, table);
    // At least two lines are assumed, which keeps upper + 1 a valid index. With three lines, upper
    // stops at 1 and the last three bands are the same space.
    const int lines = std::clamp(atLeft.lineCount, 2, kMaxSampleLines);
    for (int k = 0; k < 4; ++k) {
        const int upper = std::min(k, lines - 2);
        const int lineAbove = (atLeft.y[upper] + atRight.y[upper]) / 2;
        const int lineBelow = (atLeft.y[upper + 1] + atRight.y[upper + 1]) / 2;
        // Lines at 100 and 120, unit 3 and a box from 90 to 130 give rows 13 to 27, both
        // inclusive.
        result[k][0] = static_cast<std::int16_t>(std::max<int>(box.top, lineAbove + unit) - box.top);
        result[k][1] = static_cast<std::int16_t>(std::min<int>(lineBelow - unit, box.bottom - 1) - box.top);
    }
}

// The casts to 16 bits bring back the sign: 0xFFFF in either half is -1, not 65535.
TRleRect CPageRecognizer::UnionOfPackedRects(std::uint32_t a1, std::uint32_t a2, std::uint32_t b1, std::uint32_t b2) {
    const auto low = [](std::uint32_t v) { return static_cast<std::int16_t>(v & 0xFFFF); };
    const auto high = [](std::uint32_t v) { return static_cast<std::int16_t>(v >> 16); };
    return {std::min(low(a1), low(b1)), std::min(high(a1), high(b1)), std::max(low(a2), low(b2)),
            std::max(high(a2), high(b2))};
}

}  // namespace corv
