#include "app/shell/CZoomWnd.h"

#include "platform/gdi/CRecordingDeviceContext.h"
#include "properties/CIniSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corv {
namespace {

namespace fs = std::filesystem;

// Logs the value of each call in order, so a test can tell how often it was reached. The true from
// OnZoomErase is what OnEraseBackground passes on when a live client is found.
class CStandInView : public IScanViewClient {
public:
    explicit CStandInView(int id) : id(id) {}
    bool OnZoomErase(CDeviceContext&, int value) override {
        erased.push_back(value);
        return true;
    }
    void OnZoomPaint(CDeviceContext&, int value) override { painted.push_back(value); }
    void PostCommand(int command) override { posted.push_back(command); }

    int id;
    std::vector<int> erased;
    std::vector<int> painted;
    std::vector<int> posted;
};

// Starts visible, as if already shown, so a later false in `visible` can only come from Hide.
class CStandInWindow : public IScanViewWindow {
public:
    explicit CStandInWindow(const TScreenRect& rect) : rect(rect) {}
    bool IsVisible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool HasFocus() const override { return false; }
    void FocusMainWindow() override {}
    void Repaint(bool) override { ++repaints; }
    TScreenRect Geometry() const override { return rect; }
    bool IsMaximisedOrMinimised() const override { return false; }

    TScreenRect rect;
    bool visible = true;
    int repaints = 0;
};

// After nine additions to eight places the order by id is 9, 8, 7, 6, 5, 4, 3, 2, and view 1 is
// gone. BringClientToFront returns the place where the client was found, or kMaxClients when it is
// not in the list. View 2 is found at place 7 and swapped with view 9, so view 9 is then found at
// 7 and, asked for again, at 0.
TEST(CZoomWndTest, NewestClientsComeFirstAndTheNinthDropsTheFirst) {
    CZoomWnd window;
    std::vector<std::shared_ptr<CStandInView>> views;
    int live = 0;
    for (int i = 1; i <= 9; ++i) {
        views.push_back(std::make_shared<CStandInView>(i));
        live = window.AddClient(views.back());
    }
    EXPECT_EQ(live, 8);
    EXPECT_EQ(window.FrontClient().get(), views[8].get());
    EXPECT_EQ(window.BringClientToFront(views[0].get()), CZoomWnd::kMaxClients);
    // Brought to the front, the view changes places with the front one.
    EXPECT_EQ(window.BringClientToFront(views[1].get()), 7);
    EXPECT_EQ(window.FrontClient().get(), views[1].get());
    EXPECT_EQ(window.BringClientToFront(views[8].get()), 7);
    EXPECT_EQ(window.BringClientToFront(views[8].get()), 0);
    // Removal returns the number of clients left, 8 - 1 = 7, and the next one, view 8, moves up to
    // the front.
    EXPECT_EQ(window.RemoveClient(views[8].get()), 7);
    EXPECT_EQ(window.FrontClient().get(), views[7].get());
}

TEST(CZoomWndTest, PaintingGoesToTheFirstLiveClient) {
    CZoomWnd window;
    auto older = std::make_shared<CStandInView>(1);
    auto newer = std::make_shared<CStandInView>(2);
    window.AddClient(older);
    window.AddClient(newer);
    // The window does not own its clients, so this destroys the view while its entry stays in the
    // list.
    newer.reset();
    CRecordingDeviceContext dc;
    // The dead front client is skipped.
    window.OnPaint(dc);
    EXPECT_EQ(older->painted.size(), 1u);
    EXPECT_TRUE(window.OnEraseBackground(dc));

    // An empty entry ends the search, even with a live client behind it.
    CZoomWnd gap;
    auto dead = std::make_shared<CStandInView>(3);
    gap.AddClient(older);
    // A default-made weak pointer differs from an expired one: the expired entry in front of it is
    // passed over, but this one stops the search before `older` is reached.
    gap.AddClient(std::weak_ptr<IScanViewClient>());
    gap.AddClient(dead);
    dead.reset();
    EXPECT_EQ(gap.FrontClient(), nullptr);
    EXPECT_FALSE(gap.OnEraseBackground(dc));
    gap.OnPaint(dc);
    // The one painting counted here is still that of the first window, as both windows share
    // `older`.
    EXPECT_EQ(older->painted.size(), 1u);
}

TEST(CZoomWndTest, ClosingAsksTheLiveViewOrHidesTheWindow) {
    CZoomWnd window;
    CStandInWindow* shown = nullptr;
    window.SetWindowFactory([&](CZoomWnd&, const TScreenRect& rect) {
        auto made = std::make_unique<CStandInWindow>(rect);
        shown = made.get();
        return made;
    });
    // Has to succeed before the test goes on, since `shown` stays null until the factory has run.
    ASSERT_TRUE(window.CreateWindowIfNeeded());
    auto view = std::make_shared<CStandInView>(1);
    window.AddClient(view);
    window.OnClose();
    // With a live view, closing only posts the toggle command once and leaves the window visible;
    // hiding it is up to the view. Without one, the window hides itself.
    EXPECT_EQ(view->posted, (std::vector<int>{kCmdToggleScanView}));
    EXPECT_TRUE(shown->visible);
    view.reset();
    window.OnClose();
    EXPECT_FALSE(shown->visible);
}

// The rectangle is shifted by just its overhang, keeping its 256 x 256 size. Past the right and
// bottom, 1456 - 1280 = 176 and 1156 - 1000 = 156, so 1200, 900 becomes 1024, 744. Above and left
// it moves by 50 and 20 to reach 0, 0.
TEST(CZoomWndTest, StoredRectangleOffTheScreenMovesInsideUnresized) {
    const TScreenRect work{0, 0, 1280, 1000};
    const struct {
        const char* name;
        TScreenRect stored;
        TScreenRect placed;
    } cases[] = {
        {"inside", {100, 100, 356, 356}, {100, 100, 356, 356}},
        {"past the right and bottom", {1200, 900, 1456, 1156}, {1024, 744, 1280, 1000}},
        {"above and left", {-50, -20, 206, 236}, {0, 0, 256, 256}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIniSettingsStore store{fs::path()};
        WriteProfileRectById(store, kProfileZoomWindowRect, c.stored);
        CZoomWnd window;
        window.SetSettingsStore(&store);
        // Store and work area must both be set before the window is created, because the factory
        // already receives the final rectangle.
        window.SetWorkArea(work);
        TScreenRect placed;
        window.SetWindowFactory([&](CZoomWnd&, const TScreenRect& rect) {
            placed = rect;
            return std::make_unique<CStandInWindow>(rect);
        });
        ASSERT_TRUE(window.CreateWindowIfNeeded());
        EXPECT_EQ(placed, c.placed);
        // The stored options: 25 % with the two display options.
        EXPECT_EQ(window.GetZoomPercent(), 25);
    }
    // Without a stored rectangle: 256 x 256 at the work area's right edge, 140 pixels down.
    CZoomWnd fresh;
    fresh.SetWorkArea(work);
    TScreenRect placed;
    fresh.SetWindowFactory([&](CZoomWnd&, const TScreenRect& rect) {
        placed = rect;
        return std::make_unique<CStandInWindow>(rect);
    });
    ASSERT_TRUE(fresh.CreateWindowIfNeeded());
    // The left edge is 1280 - 256 = 1024 and the bottom 140 + 256 = 396.
    EXPECT_EQ(placed, (TScreenRect{1024, 140, 1280, 396}));
}

TEST(CZoomWndTest, SameImageDoesNotReloadAndPathsAreExactAndWhole) {
    test::CTempFolder folder;
    const fs::path source = fs::path(CORV_TEST_DATA_DIR) / "corpus" / "choir-300.tif";
    // A path past the old 260-character limit is kept whole.
    fs::path deep = folder.Path();
    while (deep.string().size() < 300)
        deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    const fs::path image = deep / "Page.tif";
    fs::copy_file(source, image);

    CZoomWnd window;
    EXPECT_TRUE(window.SetImage(image.c_str(), 1));
    EXPECT_EQ(window.ImagePath(), image.string());
    // False has two meanings: here the path is unchanged and the image stays, while for the other
    // letter case the load fails and the holder is emptied. That failure also replaces the
    // remembered path, so the first path loads again afterwards.
    EXPECT_FALSE(window.SetImage(image.c_str(), 1));
    // Another letter case names another file here: it is not the image shown, and it does not exist.
    const fs::path otherCase = deep / "page.tif";
    EXPECT_FALSE(window.SetImage(otherCase.c_str(), 1));
    EXPECT_EQ(window.PageHolder().Image(), nullptr);
    EXPECT_TRUE(window.SetImage(image.c_str(), 1));
    EXPECT_FALSE(window.SetImage(nullptr, 0));
    EXPECT_TRUE(window.ImagePath().empty());
}

TEST(CZoomWndTest, ZoomModesFollowTheirCommandsAndMenus) {
    CZoomWnd window;
    // This window has not been created; creating it reads the stored options, whose default gives
    // 25 instead.
    EXPECT_EQ(window.GetZoomPercent(), 50);
    EXPECT_EQ(CZoomWnd::ZoomModeFromCommand(285), 0);
    EXPECT_EQ(CZoomWnd::ZoomModeFromCommand(287), 2);
    EXPECT_EQ(CZoomWnd::ZoomModeFromCommand(288), -1);
    EXPECT_EQ(window.SetZoomMode(2), 2);
    EXPECT_EQ(window.GetZoomPercent(), 25);
    EXPECT_NE(window.IsZoomModeSet(2), 0);
    EXPECT_EQ(window.IsZoomModeSet(0), 0);
    // A mode outside the range is refused with -1 rather than moved to the nearest valid one.
    EXPECT_EQ(window.SetZoomMode(4), -1);
    EXPECT_TRUE(window.OnSystemCommand(768));
    EXPECT_EQ(window.GetZoomPercent(), 100);
    EXPECT_EQ(window.MenuCheck(0), std::optional<bool>(true));
    EXPECT_EQ(window.MenuCheck(1), std::optional<bool>(false));
    // No value means that the entry is not a zoom mode at all, as opposed to one that is
    // unchecked.
    EXPECT_EQ(window.MenuCheck(3), std::nullopt);
    EXPECT_FALSE(window.OnSystemCommand(61536));
}

}  // namespace
}  // namespace corv
