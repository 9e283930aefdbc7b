/*
 * Drives the status bar through its own calls and checks what it asks of its surroundings. The
 * fixture places the bar in a visible window and gives it callbacks that write posted commands,
 * sent commands and message ids into vectors. A test then points or clicks at a pane's centre and
 * compares those records. Panes must be created and the window laid out before such a point means
 * anything, so the fixture does both. The zoom test also joins a real view, a command router and a
 * menu to the bar.
 */
#include "app/ui/CCVStatusBar.h"

#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CScrollZoomView.h"
#include "app/ui/MenuSearch.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace corv {
namespace {

class CStatusBarTest : public testing::Test {
protected:
    CStatusBarTest() {
        window.setStatusBar(bar);
        bar->InitPanes();
        bar->SetActions({
            [this](int command) { posted.push_back(command); },
            [this](int command) {
                // The returned flag tells the bar whether someone took the sent command; while it
                // is false, the bar goes on to its second choice.
                sent.push_back(command);
                return pageSetupHandled;
            },
            [this](std::uint32_t flags) { requestFlags |= flags; },
            [this] { return zoomMenu; },
            [this](int id) { messages.push_back(id); },
        });
        window.resize(1200, 400);
        window.show();
        // Running the pending events settles the layout, without which CentreOf would work from
        // unplaced panes.
        QCoreApplication::processEvents();
    }
    QPoint CentreOf(int indicator) const { return bar->Pane(indicator)->geometry().center(); }

    QMainWindow window;
    CCVStatusBar* bar = new CCVStatusBar;
    std::vector<int> posted;
    std::vector<int> sent;
    std::vector<int> messages;
    std::uint32_t requestFlags = 0;
    bool pageSetupHandled = false;
    QMenu* zoomMenu = nullptr;
};

TEST_F(CStatusBarTest, IconsComeFromTheProgramsOwnSet) {
    for (int pane = 0; pane < CStatusPaneStates::kIconPaneCount; ++pane)
        for (int state = 0; state < 4; ++state) {
            SCOPED_TRACE(testing::Message() << pane << "/" << state);
            // The add-page pane is never the current mode.
            EXPECT_EQ(bar->Icon(pane, state) != nullptr, !(pane == 0 && state == 2));
        }
    EXPECT_GE(bar->height(), CCVStatusBar::kMinHeight);
    EXPECT_EQ(bar->Pane(kPaneFacing)->toolTip(), QStringLiteral("Facing Pages"));
    // Panes are as wide as their template strings.
    EXPECT_GT(bar->Pane(kPanePageSize)->width(), bar->Pane(kPaneZoom)->width());
}

TEST_F(CStatusBarTest, HoverFollowsThePointerAndLeavingClearsIt) {
    bar->SetPaneEnabled(true, true, true, true, true);
    bar->SetMode(0);
    bar->MouseMovedTo(CentreOf(kPaneVertical));
    // Icon states are numbered by icon pane, not by pane id: the vertical pane has number 2, and
    // mode 0 makes number 1 the current one.
    EXPECT_EQ(bar->States().State(2), CStatusPaneStates::kHovered);
    EXPECT_EQ(bar->States().State(1), CStatusPaneStates::kCurrent);
    EXPECT_EQ(bar->Pane(kPaneVertical)->pixmap().toImage(), bar->Icon(2, CStatusPaneStates::kHovered)->toImage());
    QEvent leave(QEvent::Leave);
    // sendEvent delivers before it returns, so the state can be checked on the next line.
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_EQ(bar->States().State(2), CStatusPaneStates::kNormal);
}

TEST_F(CStatusBarTest, ClicksPostTheirCommands) {
    bar->SetPaneEnabled(true, true, false, true, true);
    bar->ClickAt(CentreOf(kPanePage));
    bar->ClickAt(CentreOf(kPaneLongView));
    // A disabled icon pane ignores the click.
    bar->ClickAt(CentreOf(kPaneVertical));
    // Page setup is sent; nobody took it, so image information is posted.
    bar->ClickAt(CentreOf(kPanePageSize));
    // The vector also fixes the order of the posts, and the click on the disabled vertical pane
    // leaves no entry.
    EXPECT_EQ(posted, (std::vector<int>{kCmdGoTo, kCmdViewLongView, kCmdImageInformation}));
    EXPECT_EQ(sent, (std::vector<int>{kCmdPageSetup}));
    EXPECT_EQ(requestFlags, kGoToPageField);
}

TEST_F(CStatusBarTest, ZoomPaneOpensTheZoomMenuWithItsMarks) {
    IPropertiesOwner prefs;
    prefs.NewPreferenceSet(false);
    prefs.AddInt(kPrefDisplayUnits, false, 0);
    prefs.AddDouble(kPrefZoomCalibration, false, 4.3);
    CScrollZoomView view;
    view.SetAppProperties(&prefs);
    // Dividing by the display factor gives the view factor that the user sees as 200 %, whatever
    // the calibration value makes of it.
    view.SetZoomFactor(200 / GetZoomDisplayFactor(prefs));
    CCommandRouter router([&view] { return std::vector<ICommandTarget*>{&view}; });
    QMenu* zoom = window.menuBar()->addMenu(QStringLiteral("View"))->addMenu(QStringLiteral("Zoom"));
    // Consecutive ids tie menu item i to kZoomLevels[i], which is what lets the checks below pick
    // items by index.
    for (int i = 0; i < kZoomLevelCount; ++i)
        router.Bind(zoom->addAction(QString::number(kZoomLevels[i])), kCmdZoomFirst + i);
    // The marks are refreshed as the menu is about to open, so they show the view's zoom at that
    // moment.
    QObject::connect(zoom, &QMenu::aboutToShow, [&router] { router.UpdateActions(); });

    // Without the menu the bar says so.
    bar->ClickAt(CentreOf(kPaneZoom));
    EXPECT_EQ(messages, (std::vector<int>{CCVStatusBar::kStrCantFindMenu}));

    // The callback reads this member at each click, so setting it now is enough for the bar to
    // find the menu.
    zoomMenu = FindMenuWithCommand(window.menuBar(), kCmdZoomFirst);
    ASSERT_EQ(zoomMenu, zoom);
    bar->ClickAt(CentreOf(kPaneZoom));
    EXPECT_TRUE(zoom->isVisible());
    const QList<QAction*> items = zoom->actions();
    EXPECT_TRUE(items[10]->isChecked());  // 200 %
    EXPECT_FALSE(items[9]->isChecked());
    EXPECT_FALSE(items[0]->isEnabled());  // 8 %
    zoom->hide();
}

}  // namespace
}  // namespace corv
