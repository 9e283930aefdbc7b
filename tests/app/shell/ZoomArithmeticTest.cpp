/*
 * Checks the zoom calculations: the limits, the percentage shown to the user, the state of the
 * zoom menu items, and the centre and zoom that result from zooming. Document positions are turned
 * into screen pixels by multiplying by the zoom and dividing by 100. The percentage is the zoom
 * times a display factor that depends on the unit and calibration preferences. The tests on
 * centres allow for the rounding to whole pixels.
 */
#include "app/shell/ZoomArithmetic.h"

#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace corv {
namespace {

// This is 4.3 x 0.291 x 72, the factor for display units 0.
constexpr double kDefaultF = 90.0936;  // calibration 4.3 in inches

TEST(ZoomArithmeticTest, ZoomFactorStaysWithinItsLimits) {
    EXPECT_DOUBLE_EQ(ClampZoomFactor(100), 14.11111111111111);
    EXPECT_DOUBLE_EQ(ClampZoomFactor(0.1), 0.2160763888888889);
    EXPECT_DOUBLE_EQ(ClampZoomFactor(1.5), 1.5);
}

TEST(ZoomArithmeticTest, DisplayFactorFollowsUnitsAndCalibrationPreferences) {
    IPropertiesOwner app;
    app.NewPreferenceSet(false);
    app.AddInt(kPrefDisplayUnits, false, 0);
    app.AddDouble(kPrefZoomCalibration, false, 4.3);
    EXPECT_NEAR(GetZoomDisplayFactor(app), kDefaultF, 1e-9);
    // The shown percentage is rounded up: zoom 1 gives 90.09 and so reads 91.
    EXPECT_EQ(static_cast<int>(std::ceil(GetZoomDisplayFactor(app) * 1.0)), 91);
    app.SetPrefInt(kPrefDisplayUnits, 1);
    // Units 1 uses 72 / 2.54 = 28.346 in place of 72.
    EXPECT_NEAR(GetZoomDisplayFactor(app), 4.3 * 0.291 * 28.346456692913385, 1e-9);
    app.SetPrefInt(kPrefDisplayUnits, 2);
    EXPECT_EQ(GetZoomDisplayFactor(app), 0);
}

// An item is marked only when the rounded-up percentage equals its level: 1.11 x 90.0936 is just
// over 100 and reads 101. The zoom limits decide what is reachable: 0.216 x 90.09 is about 19.5 %
// and 14.11 x 90.09 about 1271 %, so 20 and 800 are enabled but 16 and 1600 are not.
TEST(ZoomArithmeticTest, ZoomItemsShowTheLevelInForceAndTheReachableRange) {
    const struct {
        const char* name;
        double zoom;
        int command;
        bool enabled;
        int radio;  // -1 untouched
    } cases[] = {
        {"91 % matches no level", 1.0, kCmdZoom100, true, -1},
        {"1.11 shows 101 %, no mark", 1.11, kCmdZoom100, true, -1},
        {"100 % marks its item", 100 / kDefaultF, kCmdZoom100, true, 1},
        {"and unmarks the others", 100 / kDefaultF, kCmdZoom100 + 1, true, 0},
        {"8 % lies below the smallest zoom", 1.0, 40270, false, -1},
        {"16 % too", 1.0, 40274, false, -1},
        {"20 % is reachable", 1.0, 40275, true, -1},
        {"800 % is reachable", 1.0, 40282, true, -1},
        {"1600 % lies above the largest", 1.0, 40283, false, -1},
        {"fit width always", 1.0, kCmdZoomFitWidth, true, -1},
        {"fit height always", 1.0, kCmdZoomFitHeight, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TZoomCommandState state = ZoomCommandState(c.command, kDefaultF, c.zoom);
        EXPECT_EQ(state.enabled, c.enabled);
        // An empty radio value means the item's mark is left alone, which differs from false, so
        // it is mapped to -1.
        EXPECT_EQ(state.radio.has_value() ? static_cast<int>(*state.radio) : -1, c.radio);
    }
}

TEST(ZoomArithmeticTest, ZoomingAroundTheVisibleCentreKeepsIt) {
    // The view's own sequence: centre in document units, new zoom, scroll so that the centre is in the middle.
    const int width = 800;
    const int height = 600;
    for (double zoom : {0.5, 1.0, 2.7}) {
        SCOPED_TRACE(zoom);
        const CPoint scroll{3000, 5000};
        const CPoint centre = VisibleCentre(scroll, width, height, zoom);
        for (double next : {zoom * kZoomStep, zoom / kZoomStep}) {
            // The centre is scaled to pixels, and half the window is taken off to get the scroll
            // position of the top left corner.
            const CPoint newScroll{static_cast<int>(next * centre.x / 100) - width / 2,
                                   static_cast<int>(next * centre.y / 100) - height / 2};
            const CPoint after = VisibleCentre(newScroll, width, height, next);
            // The scroll position is cut to whole pixels, and one pixel covers 100 / next document
            // units, so the centre may move by that much plus one unit.
            EXPECT_LE(std::abs(after.x - centre.x), 1 + static_cast<int>(100 / next));
            EXPECT_LE(std::abs(after.y - centre.y), 1 + static_cast<int>(100 / next));
        }
    }
}

TEST(ZoomArithmeticTest, ZoomAtPointKeepsThePointOnTheScreen) {
    const double zoom = 1.0;
    const CPoint scroll{1000, 2000};
    const CPoint centre = VisibleCentre(scroll, 800, 600, zoom);
    // At zoom 1 the point lies 200 pixels left of the middle and 150 below it.
    const CPoint point{centre.x - 20000, centre.y + 15000};
    const double factor = 2;
    // Doubling the zoom must halve the distance to the centre: 10000 units at zoom 2 are again 200
    // pixels.
    const CPoint newCentre = ZoomAtPointCentre(point.x, point.y, factor, centre);
    // On screen the point lies (point - centre) x zoom / 100 from the middle, before and after.
    const double before = (point.x - centre.x) * zoom / 100;
    const double after = (point.x - newCentre.x) * zoom * factor / 100;
    EXPECT_NEAR(after, before, 1);
    EXPECT_NEAR((point.y - newCentre.y) * zoom * factor / 100, (point.y - centre.y) * zoom / 100, 1);
}

TEST(ZoomArithmeticTest, ZoomToRectanglePlansDragsAndClicks) {
    // Each point holds its screen position first and its document position after it. The screen
    // distance tells a click from a drag, while the document positions give the area to show.
    const auto make = [](TViewPoint start, TViewPoint end) {
        CSelectionRect rect;
        rect.Begin(start);
        rect.MoveEnd(end);
        return rect;
    };
    // Fit width: a rectangle across a page 20 000 units wide at zoom 1 (200 pixels: a drag).
    const TZoomToRectPlan width = PlanZoomToRect(make({0, 50, 0, 5000}, {200, 50, 20000, 5000}), 800, 600, 1);
    EXPECT_FALSE(width.click);
    // The rectangle has no height, so only the width can set the zoom: 800 / 20000 x 100 = 4. The
    // point is the middle of the rectangle.
    EXPECT_DOUBLE_EQ(width.zoom, 800.0 / 20000 * 100);
    EXPECT_EQ(width.point, (CPoint{10000, 5000}));
    // The page (0, 0): a click, zoomed in by the square root of 2 at the point.
    const TZoomToRectPlan empty = PlanZoomToRect(make({0, 0, 300, 400}, {0, 0, 300, 400}), 800, 600, 1);
    EXPECT_TRUE(empty.click);
    EXPECT_EQ(empty.point, (CPoint{300, 400}));
    // A tall rectangle fits its height.
    const TZoomToRectPlan tall = PlanZoomToRect(make({0, 0, 0, 0}, {100, 300, 1000, 6000}), 800, 600, 0);
    // The width alone would allow 800 / 1000 x 100 = 80, but the height allows only 10, and the
    // smaller zoom shows the whole rectangle.
    EXPECT_DOUBLE_EQ(tall.zoom, 600.0 / 6000 * 100);
    EXPECT_EQ(tall.point, (CPoint{500, 3000}));
}

}  // namespace
}  // namespace corv
