/*
 * Scales a document point to window pixels, cutting fractions toward zero: 15 at 50 percent gives
 * 7.
 */
#include "layout/ViewPoint.h"

namespace corv {

void SetZoomedPoint(TViewPoint& point, int x, int y, double zoom) {
    point.clientX = static_cast<int>(x * zoom / 100);
    point.clientY = static_cast<int>(y * zoom / 100);
    point.docX = x;
    point.docY = y;
}

}  // namespace corv
