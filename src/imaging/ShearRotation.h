#pragma once
// Straightening a page in place by three shears (rows, columns, rows again): the image keeps its size and its
// placement. A positive angle (degrees) turns the picture clockwise as seen on the screen, so the angle that
// EstimateStaffSpacing measures straightens the page it was measured on.

#include "imaging/RasterImage.h"

#include <cstdint>
#include <span>

namespace corv {

// Turns the packed DIB (40-byte header, colour table, bottom-up rows) in place. Pixels moved in from outside are
// set bits in 1- and 4-bit images (paper, in the recognition form of a page) and 0 in deeper ones. Does nothing
// when `doIt` is false, or for a header that does not describe the bytes given or a depth other than 1, 4, 8,
// 16 or 24. True when the image was turned.
bool ShearRotateDib(std::span<std::uint8_t> dib, double angle, bool doIt);
// ShearRotateDib on the image's block; false for an empty record.
bool ShearRotateImage(RasterImage& image, double angle, bool doIt);

}  // namespace corv
