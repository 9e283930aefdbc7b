// Rules of measure edits.

#include "model/MeasureEditRules.h"

#include <algorithm>

namespace corv {
namespace {

constexpr int kBreveBit = 10;
constexpr int kShortestBit = 3;

}  // namespace

TDurationValue DurationFromBits(std::uint32_t bits) {
    for (int bit = kBreveBit; bit >= kShortestBit; --bit) {
        if ((bits & (1u << bit)) == 0)
            continue;
        TDurationValue value;
        // Bit 10 gives code 1 and bit 7 gives code 4.
        value.code = kBreveBit + 1 - bit;
        // The first clear bit ends the run: 0xC0 is code 4 with one dot, but 0xA0 is code 4 with
        // none.
        for (int below = bit - 1; below >= kShortestBit && (bits & (1u << below)) != 0; --below)
            ++value.dots;
        return value;
    }
    return {};
}

std::vector<int> CompressTowardsMiddle(std::span<const int> values, double factor, int lowStart, int highStart, int min,
                                       int max) {
    std::vector<int> result(values.begin(), values.end());
    // Written as a negation so that a NaN factor also returns the values unchanged.
    if (!(factor > 0 && factor < 1))
        return result;
    int low = lowStart;
    int high = highStart;
    for (int value : values) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // Returns before the clamp, so values outside min..max stay as they are here.
    if (low >= high)
        return result;
    const int middle = (low + high) / 2;
    // For 40 and 100 with factor 0.5 the middle is 70: 40 moves by 15.5, cut to 15, giving 55; 100
    // moves by -14.5, cut to -14, giving 86.
    for (int& value : result)
        value = std::clamp(value + static_cast<int>(factor * (middle - value) + 0.5), min, max);
    return result;
}

double JoinFactor(std::int32_t option) {
    switch (option) {
        case 0:
            return 0;
        case 1:
            return 0.125;
        case 2:
            return 0.25;
        case 3:
            return 0.5;
        case 4:
            return 0.75;
        default:
            return 1;
    }
}

std::int32_t JoinTolerance(double averageHeadWidth, std::int32_t option) {
    // A width of 10 with option 1 gives 1.25 + 0.5, truncated to 1.
    return static_cast<std::int32_t>(averageHeadWidth * JoinFactor(option) + 0.5);
}

}  // namespace corv
