#pragma once
// Measures how far a scanned music page is turned, from its staff lines, and its staff spacing. Works on the
// recognition form of a bilevel page, in which ink pixels are clear bits.

#include "imaging/RasterImage.h"

namespace corv {

// The skew of the page in degrees, positive when staff lines rise to the right (turning the page by it with
// ShearRotateImage straightens it); 0 when it cannot be measured. `staffSpacing` gets the distance of staff
// lines in pixels: the most common one when `wantSpacing` is set and staves were found, else the last gap
// measured (0 on a blank page). `dpi` bounds the thickness a staff line may have.
double EstimateStaffSpacing(const RasterImage& page, bool wantSpacing, int& staffSpacing, int dpi);

}  // namespace corv
