// Page values from the run image and the resolution.

#include "recognition/driver/TPageScale.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>

namespace corv {

TPageScale TPageScale::For(const CRleImage& image, int dpi) {
    TPageScale scale;
    scale.dpi = dpi > 0 ? dpi : 300;
    scale.unit = std::max(1, scale.dpi >> 6);
    scale.sixthInch = scale.dpi / 6;
    scale.width = image.Width();
    scale.height = image.Height();
    return scale;
}

}  // namespace corv
