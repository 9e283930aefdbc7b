#pragma once
// Shrinking bilevel pages into gray or bilevel previews: every output pixel shows how much of its box of source
// pixels is ink (set bits).

#include "imaging/RasterImage.h"

#include <memory>

namespace corv {

// An 8-bit gray image of `width` x `height`: 255 - 255 * set pixels / box pixels, white where the box holds no
// set pixel. Exactly half the source size goes through HalveBilevelToGray. Dpi copied. 0, -4 for a source that
// is not bilevel or a size outside 1..kMaxImageSide, or the CreateImage code.
RasterStatus ScaleBilevelToGray(RasterImage& destination, const RasterImage& source, int width, int height);
// Half the width and height (rounded down), each output pixel from a 2 x 2 block: 0, 63, 127, 191 or 255.
RasterStatus HalveBilevelToGray(RasterImage& destination, const RasterImage& source);
// ScaleBilevelToGray then BinarizeGray with the threshold; null on failure. With threshold 20 an output pixel
// is set only where nearly all of its box is set.
std::unique_ptr<RasterImage> ReduceToBilevel(const RasterImage& source, int width, int height, int threshold);

}  // namespace corv
