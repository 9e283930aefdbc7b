#pragma once
// Turning page images: exact quarter and half turns, and turns by any angle into a larger image. Angles are in
// degrees. As seen on the screen, the quarter turns and the forward mapping (bilevel images, fill white) turn
// counterclockwise for a positive angle; the inverse mapping (gray images, or without fill white) turns
// clockwise. Every turn composes the new image's placement with its move.

#include "imaging/RasterImage.h"

namespace corv {

// The turned source in `destination`. The angle is normalised once into (-180, 180]; 0 copies any image,
// otherwise only bilevel and 8-bit gray images are turned. `fillWhite` paints the uncovered corners white (else
// black). 0, -4 for another type (with a message), or the CreateImage code.
RasterStatus Rotate(RasterImage& destination, const RasterImage& source, double angle, bool fillWhite);
// Rotate with fill white, replacing the image; a quarter turn exchanges the x and y resolution. 0, or -1 with
// the image unchanged.
RasterStatus RotateImage(RasterImage& image, double angle);

}  // namespace corv
