#pragma once
// Walking a column's black runs, and carrying one on across single white rows that a reader takes for a break in
// the scan, not in the stroke (a speck of noise, a seam where a straightened stroke steps aside).

#include "recognition/driver/CRleImage.h"

namespace corv {

// Calls `black(start, end)` for every black run of column x that meets rows [top, bottom), from the top down,
// with the run's own ends: the first may begin above `top`, the last end below `bottom`.
template <class Black>
void ForBlackRuns(const CRleImage& image, int x, int top, int bottom, Black black) {
    for (int y = top; y < bottom;) {
        int start = 0;
        int end = 0;
        const int kind = image.GetColumnRun(y, x, start, end);
        if (end <= y)
            break;
        if (kind == kRunBlack)
            black(start, end);
        y = end;
    }
}

// Carries the black run start .. end (exclusive) of column x on, up and down, across each single white row that
// `crossable(row)` accepts and past which the column is black again.
template <class Crossable>
void CarryColumnRunAcross(const CRleImage& image, int x, int& start, int& end, Crossable crossable) {
    int s = 0;
    int e = 0;
    while (start >= 2 && crossable(start - 1) && image.GetColumnRun(start - 2, x, s, e) == kRunBlack)
        start = s;
    while (end + 1 < image.Height() && crossable(end) && image.GetColumnRun(end + 1, x, s, e) == kRunBlack)
        end = e;
}

}  // namespace corv
