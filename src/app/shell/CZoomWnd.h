#pragma once
// The "Scan View window": a small floating tool window that shows the scanned page around the place the user
// works on, at 100 %, 50 % or 25 %. It draws nothing itself: erasing and painting go to the most recent score
// view still alive, which paints the page image it fed in. One object for the program, made at start-up; the
// first score view creates its window and registers itself as a client. This class is the window's logic; the
// window itself is an IScanViewWindow the application makes on demand.

#include "imaging/CGear.h"
#include "platform/gdi/GdiTypes.h"
#include "settings/ProfileValues.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corv {

class CDeviceContext;
class ISettingsStore;

// "Show/Hide Scan View window": what a client view is asked to do when the user closes the window.
constexpr int kCmdToggleScanView = 288;

// A score view that paints for the window (its side of the erase and paint requests).
class IScanViewClient {
public:
    virtual ~IScanViewClient() = default;
    // Erase the background; true when done, false for the window's own erasing.
    virtual bool OnZoomErase(CDeviceContext& dc, int value) = 0;
    virtual void OnZoomPaint(CDeviceContext& dc, int value) = 0;
    // Posted, not run at once.
    virtual void PostCommand(int command) = 0;
};

// The window on screen.
class IScanViewWindow {
public:
    virtual ~IScanViewWindow() = default;
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool HasFocus() const = 0;
    // Gives the keyboard focus back to the main window.
    virtual void FocusMainWindow() = 0;
    // Marks the window for repainting and paints at once.
    virtual void Repaint(bool erase) = 0;
    virtual TScreenRect Geometry() const = 0;
    virtual bool IsMaximisedOrMinimised() const = 0;
};

class CZoomWnd {
public:
    static constexpr int kMaxClients = 8;
    static constexpr int kDefaultSize = 256;
    static constexpr int kDefaultTopOffset = 140;
    // Magnification code 4 (25 %) with the display options 0x100 and 0x10000.
    static constexpr int kDefaultStoredFlags = 65796;

    // A zoom mode: flags = (flags & ~mask) | value.
    struct TZoomMode {
        int mask;
        int value;
        int systemCommand;  // 0: a separator
        const char* menuText;
        int programCommand;  // 0: none
    };
    static const std::array<TZoomMode, 4> kZoomModes;

    // Makes the window at `placement` (screen pixels), not shown; null when it cannot be made.
    using WindowFactory = std::function<std::unique_ptr<IScanViewWindow>(CZoomWnd&, const TScreenRect& placement)>;

    CZoomWnd() = default;
    ~CZoomWnd();

    // `store` (not owned, may be null) keeps the window's rectangle and options.
    void SetSettingsStore(ISettingsStore* store) { m_store = store; }
    void SetWindowFactory(WindowFactory factory) { m_factory = std::move(factory); }
    // The desktop area free of panels, screen pixels.
    void SetWorkArea(const TScreenRect& workArea) { m_workArea = workArea; }

    bool CreateWindowIfNeeded();
    IScanViewWindow* Window() const { return m_window.get(); }

    // Clients, most recent first. Both answer the number of live clients at the front of the list.
    int AddClient(const std::weak_ptr<IScanViewClient>& view);
    int RemoveClient(const IScanViewClient* view);
    // 0 when already first or null, kMaxClients when absent, else the former position.
    int BringClientToFront(const IScanViewClient* view);
    // The first live client, searching from the front up to the first empty entry.
    std::shared_ptr<IScanViewClient> FrontClient() const;

    bool Refresh(const CPoint* centre, int value, bool erase);
    // True when a new image was loaded. Paths are compared exactly.
    bool SetImage(const char* path, int page);
    const std::string& ImagePath() const { return m_imagePath; }
    int ImagePage() const { return m_imagePage; }
    const CGear& PageHolder() const { return m_pageHolder; }
    CPoint Centre() const { return m_centre; }
    int ClientValue() const { return m_clientValue; }

    int SetZoomMode(int index);
    int IsZoomModeSet(int index) const;
    static int ZoomModeFromCommand(int command);
    int GetZoomPercent() const;
    int Flags() const { return m_flags; }

    // What the window does with its events.
    bool OnEraseBackground(CDeviceContext& dc);
    void OnPaint(CDeviceContext& dc);
    void OnClose();
    // Check state of each zoom mode's menu item, by index (nothing for the separator).
    std::optional<bool> MenuCheck(int index) const;
    // A system-menu command; false when it is none of the zoom modes'.
    bool OnSystemCommand(int command);
    // Stores the rectangle (unless maximised or minimised) and the flags, and lets the window go.
    void OnDestroy();

    // The rectangle moved into the work area without changing its size.
    static TScreenRect MoveInside(TScreenRect rect, const TScreenRect& workArea);

private:
    std::array<std::weak_ptr<IScanViewClient>, kMaxClients> m_clients;
    int m_flags = 0x10102;
    std::string m_imagePath;
    int m_imagePage = 0;
    CGear m_pageHolder;
    CPoint m_centre;
    int m_clientValue = 0;

    ISettingsStore* m_store = nullptr;
    WindowFactory m_factory;
    TScreenRect m_workArea{0, 0, 1024, 768};
    std::unique_ptr<IScanViewWindow> m_window;

    int LiveCount() const;
};

}  // namespace corv
