#pragma once
// Cutting rectangles out of page images. The cut keeps its type and resolution, and its placement says where
// it sits in the page.

#include "imaging/RasterImage.h"

#include <memory>

namespace corv {

// Copies the rectangle (x, y from the top-left, width and height in pixels) into a new image; the rectangle
// must lie inside the source and not be empty. Bilevel, 8-bit gray, RGB, RGBA and gray-with-alpha images only.
// 0, -4 for a rectangle or type it cannot take, or the CreateImage code.
RasterStatus CropImageInto(RasterImage& destination, const RasterImage& source, int x, int y, int width, int height);
// The same into a new record, with a rectangle that passes the right or bottom edge shortened to end there;
// null on failure.
std::unique_ptr<RasterImage> CropImage(const RasterImage& source, int x, int y, int width, int height);

}  // namespace corv
