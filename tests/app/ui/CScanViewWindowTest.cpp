/*
 * Drives the zoom logic with a real Qt window and a recording client. The logic creates the window
 * through a factory, passes erasing and painting on to the client, and turns a close request into
 * a command for it. With no client left, the window closes by itself.
 */
#include "app/ui/CScanViewWindow.h"

#include "app/ui/WorkArea.h"
#include "platform/gdi/CDeviceContext.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include <vector>

namespace corv {
namespace {

class CPaintingView : public IScanViewClient {
public:
    bool OnZoomErase(CDeviceContext& dc, int value) override {
        dc.FillRect({0, 0, 10, 10}, 0xFFFFFF);
        erased.push_back(value);
        return true;
    }
    void OnZoomPaint(CDeviceContext&, int value) override { painted.push_back(value); }
    void PostCommand(int command) override { posted.push_back(command); }
    std::vector<int> erased;
    std::vector<int> painted;
    std::vector<int> posted;
};

TEST(CScanViewWindowTest, TheLiveViewPaintsAndIsAskedToCloseTheWindow) {
    // Declared before the logic so that it is destroyed after it: the logic receives the window as
    // a unique_ptr, while Qt would also delete it as a child of this widget.
    QWidget mainWindow;
    CZoomWnd logic;
    const TScreenRect work = GetWorkArea();
    ASSERT_GT(work.right - work.left, CZoomWnd::kDefaultSize);
    logic.SetWorkArea(work);
    logic.SetWindowFactory([&mainWindow](CZoomWnd& owner, const TScreenRect& rect) {
        return std::make_unique<CScanViewWindow>(owner, rect, &mainWindow);
    });
    ASSERT_TRUE(logic.CreateWindowIfNeeded());
    auto* window = dynamic_cast<CScanViewWindow*>(logic.Window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Scan View window"));
    // At the work area's right edge, 140 pixels down.
    EXPECT_EQ(window->geometry().right() + 1, work.right);
    EXPECT_EQ(window->geometry().top(), work.top + CZoomWnd::kDefaultTopOffset);
    EXPECT_FALSE(window->isVisible());

    auto view = std::make_shared<CPaintingView>();
    logic.AddClient(view);
    window->show();
    QCoreApplication::processEvents();
    const CPoint centre{40, 50};
    EXPECT_TRUE(logic.Refresh(&centre, 7, true));
    EXPECT_EQ(logic.Centre(), centre);
    ASSERT_FALSE(view->painted.empty());
    // The last entry is checked because showing the window may already have painted with another
    // value.
    EXPECT_EQ(view->painted.back(), 7);
    ASSERT_FALSE(view->erased.empty());
    EXPECT_EQ(view->erased.back(), 7);

    window->close();
    // With a client present, closing only posts the toggle command, and the window stays until the
    // client acts.
    EXPECT_EQ(view->posted, (std::vector<int>{kCmdToggleScanView}));
    EXPECT_TRUE(window->isVisible());
    // This drops the test's only reference, so the logic must not keep the client alive itself.
    view.reset();
    window->close();
    EXPECT_FALSE(window->isVisible());
    logic.OnDestroy();
}

}  // namespace
}  // namespace corv
