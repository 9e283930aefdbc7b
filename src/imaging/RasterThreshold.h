#pragma once
// Turning gray and colour page images into bilevel ones: the automatic threshold computed from the page,
// binarisation, conversions to 8-bit gray, inversion, and a few whole-image tests on bilevel pages.

#include "imaging/RasterImage.h"

#include <memory>

namespace corv {

// The threshold (20..254) whose two-level version of the page correlates best with the 8-bit page, plus 20.
// On deeper images the first `width` bytes of each row are read as gray values. An empty image gives 20.
int ComputeAutoThreshold(const RasterImage& image);
// A bilevel image of the 8-bit source's size: a bit is set where the value is below `threshold`. Dpi copied,
// identity placement. 0 or the CreateImage code.
RasterStatus BinarizeGray(RasterImage& destination, const RasterImage& source, int threshold);
// Replaces the image by its binarised version (types 1, 2, 6, 7; a bilevel image stays). The record keeps its
// identity, the new image starts with the identity placement. 0, or -1 (image unchanged) for an empty image,
// types 3 and 4, or a failure.
RasterStatus BinarizeInPlace(RasterImage& image, int threshold);
// Type 1 from type 2: (B + G + R) / 3.
RasterStatus RgbToGray(RasterImage& destination, const RasterImage& source);
// Type 1 from type 6: (B + G + R) / 3 of each pixel's first three bytes.
RasterStatus RgbaToGray(RasterImage& destination, const RasterImage& source);
// Type 1 from type 7: each pixel's first byte.
RasterStatus GrayAlphaToGray(RasterImage& destination, const RasterImage& source);
// A new gray record from an RGB one, which is freed in every case; null on failure.
std::unique_ptr<RasterImage> RgbToGrayAndFree(std::unique_ptr<RasterImage> source);
// Any of types 2, 6 and 7 to gray, through the converters above; -4 for another type.
RasterStatus ColorToGray(RasterImage& destination, const RasterImage& source);
// Set bits / bits counted, over the whole bytes of each row (at least one byte a row).
double GetSetBitShare(const RasterImage& image);
// Complements a bilevel image (whole rows, padding included) or the pixels of an 8-bit one; 0, or -4 (with a
// message) for other types.
RasterStatus Invert(RasterImage& image);
// Whether every pixel equals the top-left one; padding bits do not count. An empty record is not blank, an
// image without rows is.
bool IsBlankImage(const RasterImage* image);
// Sets (`set`) or clears the bits of a rectangle of a bilevel image, rows counted from the top. The rectangle
// is clipped to the image. 0, or -1 for another type.
RasterStatus FillBilevelRect(RasterImage& image, int x, int y, int width, int height, bool set);

}  // namespace corv
