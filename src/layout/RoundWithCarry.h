#pragma once
// Rounding of a run of values whose errors should not pile up (the centre points of a tapered curve): the result
// is always trunc(x) or trunc(x) + 1, and the carry, the error of the previous value, decides between them.

namespace corv {

// b = x + *carry (x without a carry); the nearer of trunc(x) and trunc(x) + 1 to b, ties going up. The carry, when
// given, becomes result - x.
int RoundWithCarry(double x, double* carry);

}  // namespace corv
