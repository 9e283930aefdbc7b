#pragma once
// Small services of the clef passes: runs of a profile that stand above a threshold (the candidate windows of
// the clef shapes), the four spaces of the current stave inside a box (where the F clef's lines are taken out)
// and the bounding box of two packed rectangles. Plain functions; profiles are the caller's.

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"

#include <array>
#include <cstdint>
#include <span>

namespace corv {

struct TSystemTable;

// The run of `values` around index `index` that stands above `threshold`: leftwards while the values exceed it,
// rightwards until a value at or below 5/6 of it, or until the values between 5/6 of it and it have added up to
// more than a quarter of it (each value above it divides that count by 4). -1 when values[index] does not exceed
// the threshold; else the run's peak value, with `index` set to its first index, `last` to its last and
// `peakIndex` to where the peak stands (the leftmost of equal peaks left of the start).
int FindPeakRun(std::span<const int> values, int count, int threshold, int& index, int& last, int& peakIndex);

// The next run above `threshold` (FindPeakRun) from a previous one. Rightwards (`leftwards` false) the search
// starts one past `index`, the previous run's last index (-1 before the first run); leftwards one before
// `index`, the previous run's first index. On success `index` is the run's first index, `last` its last, and the
// peak value is returned; -1 when no start is left, `index` then the start that was refused.
int NextPeakRun(std::span<const int> values, int count, int threshold, int& index, int& last, int& peakIndex,
                bool leftwards);

// Top and bottom row, relative to box.top, of each of the four spaces of the current stave of `table` inside
// `box`: the lines are the means of their y at the box's left column and at its right column - 1, and each space
// keeps `unit` rows clear of the lines around it. A band may come out empty or inverted when the box holds
// little of its space.
using TSpaceBands = std::array<std::array<std::int16_t, 2>, 4>;
void StaveSpaceBands(const TSystemTable& table, int unit, const TRleRect& box, TSpaceBands& result);

// The bounding box of two rectangles given as packed pairs: a1 and b1 hold (left, top), a2 and b2 (right,
// bottom), the first value in the low 16 bits.
// CPageRecognizer::UnionOfPackedRects(a1, a2, b1, b2)

}  // namespace corv
