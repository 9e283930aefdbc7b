/*
 * Tests zooming, scrolling and rulers on a small view with one page, and the search for the menu
 * that holds a command. Document units become view pixels by multiplying by the zoom factor and
 * dividing by 100, and the tests use the same formula backwards to check which document point
 * stays in place. The view needs its preferences, rulers and size before its scroll sizes are laid
 * out.
 */
#include "app/ui/CScrollZoomView.h"

#include "app/shell/ZoomArithmetic.h"
#include "app/ui/MenuSearch.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyle>

#include <cmath>
#include <cstdlib>

namespace corv {
namespace {

// The application's zoom preferences: calibration 4.3 in inches (display factor 90.0936).
class CZoomPreferences : public IPropertiesOwner {
public:
    CZoomPreferences() {
        NewPreferenceSet(false);
        AddInt(kPrefDisplayUnits, false, 0);
        AddDouble(kPrefZoomCalibration, false, 4.3);
    }
};

// A stand-in document view: one page of `page` document units at (1000, 1000), laid out again on every update.
class CPageView : public CScrollZoomView {
public:
    explicit CPageView(CSize page) : m_page(page) {}
    void GetPageSize(int& width, int& height) const override {
        width = m_page.cx;
        height = m_page.cy;
    }
    void GetPageOrigin(int& x, int& y, bool inViewUnits) const override {
        // At a zoom factor of 50 the origin of 1000 document units lies 500 view pixels in.
        x = inViewUnits ? static_cast<int>(1000 * GetZoomFactor() / 100) : 1000;
        y = x;
    }
    void OnUpdate() override {
        const double z = GetZoomFactor();
        // The 2000 extra units are the 1000 before the page and as many after it. The line step of
        // 16 is what one wheel line scrolls.
        SetScrollSizes(static_cast<int>((m_page.cx + 2000) * z / 100), static_cast<int>((m_page.cy + 2000) * z / 100),
                       16, 16);
    }

private:
    CSize m_page;
};

class CScrollZoomViewTest : public testing::Test {
protected:
    void Open(CPageView& view) {
        view.SetAppProperties(&prefs);
        view.ShowRulers();
        view.resize(820, 620);
        view.show();
        QCoreApplication::processEvents();
        // Laid out once more after the events, when the window has its final size and zoom.
        view.OnUpdate();
    }
    // Kept in the fixture, so the preferences outlive the views, which are locals of the tests.
    CZoomPreferences prefs;
};

TEST_F(CScrollZoomViewTest, ZoomStepsKeepTheCentreAndZoomAtPointItsPoint) {
    CPageView view({200000, 260000});
    Open(view);
    view.ScrollToPoint(1000, 1300, 0, false);
    // Gives the visible centre in document units, worked out afresh at each call, so centres taken
    // at different zooms can be compared.
    const auto centre = [&view] {
        const CSize client = view.ClientSize();
        return VisibleCentre(view.GetScrollPosition(), client.cx, client.cy, view.GetZoomFactor());
    };
    const CPoint before = centre();
    const double zoom = view.GetZoomFactor();
    view.ZoomIn();
    EXPECT_DOUBLE_EQ(view.GetZoomFactor(), zoom * kZoomStep);
    // One view pixel in document units, rounded up: at a factor of 40 it is 2.5 units, so 3.
    // Scroll positions are whole pixels, so the centre cannot be kept more exactly.
    const int pixel = static_cast<int>(100 / view.GetZoomFactor()) + 1;
    EXPECT_LE(std::abs(centre().x - before.x), pixel);
    EXPECT_LE(std::abs(centre().y - before.y), pixel);
    view.ZoomOut();
    EXPECT_DOUBLE_EQ(view.GetZoomFactor(), zoom);
    // Two zooms have each rounded the position, so twice the tolerance is allowed.
    EXPECT_LE(std::abs(centre().x - before.x), 2 * pixel);

    // The document point under client pixel (300, 200) stays under it.
    const CPoint scroll = view.GetScrollPosition();
    // Client pixel plus scroll position is the view pixel; times 100 and divided by the zoom
    // factor it is the document point.
    const int pointX = static_cast<int>((scroll.x + 300) * 100 / view.GetZoomFactor());
    const int pointY = static_cast<int>((scroll.y + 200) * 100 / view.GetZoomFactor());
    view.ZoomAtPoint(pointX, pointY, 2);
    const CPoint after = view.GetScrollPosition();
    EXPECT_NEAR(pointX * view.GetZoomFactor() / 100 - after.x, 300, 2);
    EXPECT_NEAR(pointY * view.GetZoomFactor() / 100 - after.y, 200, 2);
}

TEST_F(CScrollZoomViewTest, WheelScrollsByLinesAndZoomsWithCtrl) {
    CPageView view({200000, 260000});
    Open(view);
    const double zoom = view.GetZoomFactor();
    // With Ctrl, a wheel delta of 0 counts as backwards and zooms out by one step.
    view.OnMouseWheel(true, 0);
    EXPECT_DOUBLE_EQ(view.GetZoomFactor(), zoom / kZoomStep);
    view.OnMouseWheel(true, 120);
    EXPECT_DOUBLE_EQ(view.GetZoomFactor(), zoom);
    const int y = view.GetScrollPosition().y;
    // Any backward delta scrolls a whole line, so -1 is enough for 16 pixels.
    view.OnMouseWheel(false, -1);
    EXPECT_EQ(view.GetScrollPosition().y, y + 16);
    view.OnMouseWheel(false, 360);
    EXPECT_EQ(view.GetScrollPosition().y, y);
    // The Qt scroll bar and the scroll model each hold a position, and the two must agree after
    // wheel scrolling.
    EXPECT_EQ(view.verticalScrollBar()->value(), view.ScrollModel().Bar(EScrollAxis::Vertical).position);
}

TEST_F(CScrollZoomViewTest, FitCommandsAndZoomLimits) {
    CPageView empty({0, 0});
    Open(empty);
    empty.SetZoomFactor(1.0);
    // A page of no size makes the fit rectangle a click: in by the square root of 2.
    empty.OnZoomCommand(kCmdZoomFitWidth);
    EXPECT_DOUBLE_EQ(empty.GetZoomFactor(), 1.0 * kClickZoom);
    // Factors out of range are not refused but brought to the nearest limit.
    empty.SetZoomFactor(100);
    EXPECT_DOUBLE_EQ(empty.GetZoomFactor(), kMaxZoomFactor);
    empty.SetZoomFactor(0.1);
    EXPECT_DOUBLE_EQ(empty.GetZoomFactor(), kMinZoomFactor);

    CPageView page({77724, 100584});
    Open(page);
    page.OnZoomCommand(kCmdZoomFitWidth);
    // The page's width fills the scrolled area; its left and top edges come to the window's.
    // (A scroll bar that comes or goes with the new zoom changes the client by its thickness.)
    const int scrollBar = page.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    // The 20 pixels taken off equal the width of the ruler margin.
    EXPECT_NEAR(77724 * page.GetZoomFactor() / 100, page.ClientSize().cx - 20, scrollBar);
    EXPECT_NEAR(page.GetScrollPosition().y, 1000 * page.GetZoomFactor() / 100, 1);
    page.OnZoomCommand(kCmdZoomFitHeight);
    EXPECT_NEAR(100584 * page.GetZoomFactor() / 100, page.ClientSize().cy - 20, scrollBar);

    page.OnZoomCommand(kCmdZoom100);
    // The percentage is derived from the calibrated factor and may fall just short of 100, so it
    // is rounded up before comparing.
    EXPECT_EQ(static_cast<int>(std::ceil(page.GetZoomPercent())), 100);
    CCmdUI hundred(kCmdZoom100);
    ASSERT_TRUE(page.OnUpdateCommand(hundred));
    EXPECT_TRUE(hundred.IsEnabled());
    EXPECT_EQ(hundred.Check(), 1);
    CCmdUI eight(kCmdZoomFirst);
    page.OnUpdateCommand(eight);
    EXPECT_FALSE(eight.IsEnabled());
    EXPECT_EQ(eight.Check(), 0);
}

TEST_F(CScrollZoomViewTest, RulersSitInTheMarginsAndFollowTheScroll) {
    CPageView view({200000, 260000});
    Open(view);
    // The frame width is taken off because Qt places the viewport inside both the frame and the
    // margins; what is left is the ruler's 20 pixels.
    EXPECT_EQ(view.viewport()->x() - view.frameWidth(), 20);
    EXPECT_EQ(view.viewport()->y() - view.frameWidth(), 20);
    ASSERT_NE(view.Ruler(false), nullptr);
    ASSERT_NE(view.Ruler(true), nullptr);
    view.ScrollToPosition(300, 500);
    EXPECT_EQ(view.RulerScrollPosition(), (CPoint{300, 500}));
    EXPECT_DOUBLE_EQ(view.RulerUnit(), 91.44);
}

TEST(MenuSearchTest, FindsTheInnermostMenuHoldingTheCommand) {
    QMenuBar bar;
    // The router has no targets: the search needs only the command numbers bound to the actions.
    CCommandRouter router([] { return std::vector<ICommandTarget*>{}; });
    QMenu* view = bar.addMenu(QStringLiteral("View"));
    router.Bind(view->addAction(QStringLiteral("Split")), 852);
    QMenu* outer = view->addMenu(QStringLiteral("Outer"));
    QMenu* inner = outer->addMenu(QStringLiteral("Zoom"));
    router.Bind(inner->addAction(QStringLiteral("8%")), kCmdZoomFirst);
    view->addAction(QStringLiteral("unbound"));
    // View and Outer contain this command too, but only through submenus; the menu that holds the
    // action itself is returned.
    EXPECT_EQ(FindMenuWithCommand(&bar, kCmdZoomFirst), inner);
    EXPECT_EQ(FindMenuWithCommand(&bar, 852), view);
    // The unbound action must not be taken for command 0.
    EXPECT_EQ(FindMenuWithCommand(&bar, 0), nullptr);
    EXPECT_EQ(FindMenuWithCommand(&bar, 12345), nullptr);
}

}  // namespace
}  // namespace corv
