/*
 * Converts between zoom factors, screen percentages, view pixels and document units, and works out
 * centres and menu states from them. The functions keep no state: a caller passes in the scroll
 * position, sizes and factors and applies the result itself. Only GetZoomDisplayFactor reads
 * anything else, namely two preferences.
 */
#include "app/shell/ZoomArithmetic.h"

#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace corv {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPointsPerCm = 28.346456692913385;
constexpr double kCalibrationScale = 0.291;

}  // namespace

double ClampZoomFactor(double zoom) {
    if (zoom > kMaxZoomFactor)
        return kMaxZoomFactor;
    if (zoom < kMinZoomFactor)
        return kMinZoomFactor;
    return zoom;
}

double ZoomDisplayFactor(int displayUnits, double calibration) {
    if (displayUnits == 0)
        return calibration * kCalibrationScale * kPointsPerInch;
    if (displayUnits == 1)
        return calibration * kCalibrationScale * kPointsPerCm;
    return 0;
}

double GetZoomDisplayFactor(const IPropertiesOwner& app) {
    return ZoomDisplayFactor(app.GetPrefInt(kPrefDisplayUnits), app.GetPrefDouble(kPrefZoomCalibration));
}

// At zoom 2, scroll 100 and width 400 give document edges 5000 and 25000, so the centre is 15000.
// The zoom must not be 0.
CPoint VisibleCentre(CPoint scroll, int width, int height, double zoom) {
    const auto toDocument = [zoom](int v) { return static_cast<int>(v * 100 / zoom); };
    return {(toDocument(scroll.x) + toDocument(scroll.x + width)) / 2,
            (toDocument(scroll.y) + toDocument(scroll.y + height)) / 2};
}

// With factor 2, point 100 and centre 300 the new centre is 200: the point's distance from the
// centre halves while the scale doubles, so it stays put on the screen.
CPoint ZoomAtPointCentre(int x, int y, double factor, CPoint centre) {
    const double l = 1 / factor;
    return {static_cast<int>((1 - l) * x + l * centre.x), static_cast<int>((1 - l) * y + l * centre.y)};
}

TZoomCommandState ZoomCommandState(int command, double displayFactor, double zoom) {
    TZoomCommandState state;
    // Rounded up, so 99.2 counts as the 100 % level. If no level equals the result, radio stays
    // unset.
    const int percent = static_cast<int>(std::ceil(displayFactor * zoom));
    for (int i = 0; i < kZoomLevelCount; ++i)
        if (kZoomLevels[i] == percent)
            state.radio = command == kCmdZoomFirst + i;
    const double smallest = displayFactor * kMinZoomFactor;
    const double largest = displayFactor * kMaxZoomFactor;
    // The command ids follow the order of the levels, so counting the levels out of reach gives
    // the first usable id: with a smallest percentage of 11, 8 and 10 drop out and lowest becomes
    // 40272, the 12 % item.
    int lowest = kCmdZoomFirst;
    for (int level : {8, 10, 12, 14, 16, 20, 25, 33, 50})
        if (level < smallest)
            ++lowest;
    int highest = kCmdZoomLast;
    for (int level : {1600, 800, 400, 200})
        if (level > largest)
            --highest;
    state.enabled = command > kCmdZoomLast || (command >= lowest && command <= highest);
    return state;
}

TZoomToRectPlan PlanZoomToRect(const CSelectionRect& rect, int width, int height, int mode) {
    const TViewPoint start = rect.GetStart();
    const TViewPoint end = rect.GetEnd();
    TZoomToRectPlan plan;
    if (!rect.IsDrag()) {
        plan.click = true;
        plan.point = {(start.docX + end.docX) / 2, (start.docY + end.docY) / 2};
        return plan;
    }
    const int w = std::abs(end.docX - start.docX);
    const int h = std::abs(end.docY - start.docY);
    // A rectangle with no width fits any zoom across; the factor's clamp then decides.
    const double across = w == 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(width) / w;
    // The smaller ratio wins so that both sides fit: 20000 x 5000 units in 800 x 600 pixels give
    // 0.04 and 0.12, hence zoom 4. The result is not clamped here.
    const double factor = h == 0 ? across : std::min(static_cast<double>(height) / h, across);
    plan.zoom = factor * 100;
    plan.mode = mode;
    const int middleX = static_cast<int>((start.docX + end.docX) * 0.5);
    // Mode 1 keeps the row where the drag started instead of the middle one.
    plan.point = {middleX, mode == 1 ? start.docY : static_cast<int>((start.docY + end.docY) * 0.5)};
    return plan;
}

}  // namespace corv
