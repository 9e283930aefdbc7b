#pragma once
// The score editor's window for tests: a visible area that scrolls over a score extent, a palette manager and a
// score clipboard of its own, switches for Caps Lock, page preview and playback, and a record of what the editor
// asked of it (timers running, scrolls, zooms, pictures, repaints).

#include <map>
#include <vector>

#include "app/shell/CPaletteManager.h"
#include "editor/IScoreEditorHost.h"
#include "model/CScoreClipboard.h"
#include "platform/gdi/CRecordingDeviceContext.h"

namespace corv::test {

class CRecordingEditorHost : public IScoreEditorHost {
public:
    void Invalidate(const CRect*) override { ++invalidations; }
    void UpdateAllViews(int hint) override { updates.push_back(hint); }
    CRect GetVisibleRect() const override { return visible; }
    void ScrollTo(CPoint position) override {
        scrolls.push_back(position);
        visible = {position.x, position.y, position.x + visible.Width(), position.y + visible.Height()};
    }
    // Scrolls as far as the extent allows.
    CPoint ScrollBy(int dx, int dy) override {
        const int x = std::clamp(visible.left + dx, 0, std::max(0, extent.cx - visible.Width()));
        const int y = std::clamp(visible.top + dy, 0, std::max(0, extent.cy - visible.Height()));
        const CPoint moved{x - visible.left, y - visible.top};
        visible = {x, y, x + visible.Width(), y + visible.Height()};
        return moved;
    }
    void ZoomToRect(const CRect& pageRect) override { zoomRects.push_back(pageRect); }
    void ZoomAround(CPoint pagePoint, double factor) override { zoomsAround.push_back({pagePoint, factor}); }
    void RefreshCursor() override { ++cursorRefreshes; }
    void StartTimer(int id, int intervalMs) override { timers[id] = intervalMs; }
    void StopTimer(int id) override { timers.erase(id); }
    void ShowPointerPosition(CPoint) override {}
    void SetStatusText(const char*) override {}
    void RebuildRulerMarkers() override {}
    void CopyPictureToClipboard(int width, int height, const std::function<void(CDeviceContext&)>& draw) override {
        pictures.push_back({width, height});
        CRecordingDeviceContext dc;
        draw(dc);
        if (onPicture)
            onPicture();
    }
    bool IsCapsLockOn() const override { return capsLock; }
    bool IsPagePreview() const override { return pagePreview; }
    bool IsPageImageMode() const override { return pageImageMode; }
    bool IsPlaying() const override { return playing; }
    CPaletteManager& GetPaletteManager() override { return palettes; }
    CScoreClipboard& GetScoreClipboard() override { return clipboard; }
    const IPropertiesOwner* GetAppProperties() const override { return appProperties; }
    IPropertyDialogs* GetPropertyDialogs() override { return propertyDialogs; }
    IScoreCommandDialogs* GetScoreCommandDialogs() override { return scoreCommandDialogs; }

    // Sets the exclusive edit mode (one of the mode bits).
    void SetMode(std::uint32_t mode) { palettes.SetEditModeFlags(kExclusiveModes | kModeTemporaryTool, mode); }
    bool TimerRunning(int id) const { return timers.count(id) != 0; }

    struct TZoomAround {
        CPoint point;
        double factor = 0;
    };

    // The whole of a few pages at zoom 100 unless a test narrows it.
    CRect visible{0, 0, 100000, 400000};
    CSize extent{200000, 800000};
    bool capsLock = false;
    bool pagePreview = false;
    bool playing = false;
    bool pageImageMode = false;
    const IPropertiesOwner* appProperties = nullptr;
    IPropertyDialogs* propertyDialogs = nullptr;
    IScoreCommandDialogs* scoreCommandDialogs = nullptr;
    CPaletteManager palettes;
    CScoreClipboard clipboard;
    std::map<int, int> timers;
    std::vector<int> updates;
    std::vector<CPoint> scrolls;
    std::vector<CRect> zoomRects;
    std::vector<TZoomAround> zoomsAround;
    std::vector<CSize> pictures;
    std::function<void()> onPicture;
    int invalidations = 0;
    int cursorRefreshes = 0;
};

}  // namespace corv::test
