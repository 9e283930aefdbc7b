/*
 * Picks one of two neighbouring integers for each value, while the caller keeps the carry between
 * calls.
 */
#include "layout/RoundWithCarry.h"

#include <cmath>

namespace corv {

int RoundWithCarry(double x, double* carry) {
    const double b = carry != nullptr ? x + *carry : x;
    const int low = static_cast<int>(std::trunc(x));
    const int high = low + 1;
    // With x 2.4 and carry 0.2, b is 2.6, so the result is 3 and the carry becomes 0.6.
    const int result = b - low < high - b ? low : high;
    if (carry != nullptr)
        *carry = result - x;
    return result;
}

}  // namespace corv
