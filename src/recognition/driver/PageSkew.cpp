// The turn that straightens a skewed page.

#include "recognition/driver/PageSkew.h"

#include <cmath>

namespace corv {

namespace {

constexpr double kDegreesPerRadian = 57.29577950560105;

}  // namespace

double SkewCorrectionDegrees(int skewIndicator) {
    if (skewIndicator == 0)
        return 0.0;
    return -std::atan(1.0 / skewIndicator) * kDegreesPerRadian;
}

}  // namespace corv
