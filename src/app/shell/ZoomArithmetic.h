#pragma once
// The numbers behind the score view's zoom: the limits of the zoom factor, the display factor that turns it into
// the percentage the user sees (calibrated so that 100 % is life size), the View > Zoom levels with their
// enabling and radio marks, the visible centre the zoom commands keep, and the plan for zooming to a dragged
// rectangle. Window-free; CScrollZoomView applies it.

#include "layout/CSelectionRect.h"
#include "platform/gdi/GdiTypes.h"

#include <optional>

namespace corv {

class IPropertiesOwner;

// View pixels = document units x zoom factor / 100.
constexpr double kMinZoomFactor = 0.2160763888888889;
constexpr double kMaxZoomFactor = 14.11111111111111;  // 127 / 9
// One zoom-in step: the fourth root of 2.
constexpr double kZoomStep = 1.189207115002721;
// A click (not a drag) on a zoom rectangle zooms in by the square root of 2 around the point.
constexpr double kClickZoom = 1.4142135623730951;

// View > Zoom commands: fourteen levels, then the two fit commands.
constexpr int kCmdZoomFirst = 40270;  // 8 %
constexpr int kCmdZoom100 = 40279;
constexpr int kCmdZoomLast = 40283;  // 1600 %
constexpr int kCmdZoomFitWidth = 40284;
constexpr int kCmdZoomFitHeight = 40285;
constexpr int kZoomLevelCount = 14;
constexpr int kZoomLevels[kZoomLevelCount] = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400, 800, 1600};

double ClampZoomFactor(double zoom);

// F: calibration x 0.291 x unit, unit 72 for inches (display units 0) and 28.35 for cm (1); 0 for other units.
double ZoomDisplayFactor(int displayUnits, double calibration);
// The same from the application's preferences "Display units" and "Zoom calibration", read at every call.
double GetZoomDisplayFactor(const IPropertiesOwner& app);

// The centre of the visible area in document units: scroll position `scroll` (view pixels) and a visible area
// of `width` x `height` pixels at zoom factor `zoom`.
CPoint VisibleCentre(CPoint scroll, int width, int height, double zoom);
// The centre that keeps document point (x, y) in place on the screen when zooming by `factor` around `centre`.
CPoint ZoomAtPointCentre(int x, int y, double factor, CPoint centre);

// What View > Zoom item `command` shows: enabled, and its radio mark (nothing when the marks stay as they are).
struct TZoomCommandState {
    bool enabled = false;
    std::optional<bool> radio;
};
TZoomCommandState ZoomCommandState(int command, double displayFactor, double zoom);

// Zooming to a rectangle: a drag fits the rectangle into width x height pixels around its middle, a click zooms
// in by kClickZoom around the point.
struct TZoomToRectPlan {
    bool click = false;
    double zoom = 0;  // drag: the new zoom factor
    CPoint point;     // drag: the centre for ZoomAroundPoint; click: the point for ZoomAtPoint
    int mode = 0;     // drag: the mode for ZoomAroundPoint
};
TZoomToRectPlan PlanZoomToRect(const CSelectionRect& rect, int width, int height, int mode);

}  // namespace corv
