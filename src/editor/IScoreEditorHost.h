#pragma once
// What the score editor needs of the window that shows it: repaints, scrolling and zooming, the tool cursor,
// window timers, the clipboards, the status bar and rulers, and a few questions about the view and the keyboard.
// The score view implements it over its widget; tests implement it with a recording fake. Points and rectangles
// are scrolled device units of the score area (client point plus scroll position minus the rulers) unless a
// name says page units.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gdi/CDeviceContext.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {

class CPaletteManager;
class CScoreClipboard;
class IPropertiesOwner;
class ITextClipboard;
class IPropertyDialogs;
class IScoreCommandDialogs;

class IScoreEditorHost {
public:
    // The view timers the editor starts and stops.
    static constexpr int kTimerAutoScroll = 2;
    static constexpr int kTimerCaret = 3;
    static constexpr int kTimerDelayedUpdate = 4;
    static constexpr int kTimerFretMark = 7;

    virtual ~IScoreEditorHost() = default;

    // Repaints the rectangle, or the whole score area for null.
    virtual void Invalidate(const CRect* rect) = 0;
    // Asks every view of the document to update with the hint (0: full refresh).
    virtual void UpdateAllViews(int hint) = 0;
    // The visible part of the score area.
    virtual CRect GetVisibleRect() const = 0;
    // Scrolls so that the point is the top-left of the visible area.
    virtual void ScrollTo(CPoint position) = 0;
    // Scrolls by (dx, dy) as far as the scroll range allows and answers how far it went.
    virtual CPoint ScrollBy(int dx, int dy) = 0;
    // Zooms so that the rectangle (page units) fills the window; zooms by the factor around a point (page units).
    virtual void ZoomToRect(const CRect& pageRect) = 0;
    virtual void ZoomAround(CPoint pagePoint, double factor) = 0;
    // Shows the cursor of the selected tool under the current edit modes again.
    virtual void RefreshCursor() = 0;
    virtual void StartTimer(int id, int intervalMs) = 0;
    virtual void StopTimer(int id) = 0;
    // The pointer's position for the status bar (page units).
    virtual void ShowPointerPosition(CPoint pagePoint) = 0;
    virtual void SetStatusText(const char* text) = 0;
    // The rulers rebuild their markers from the editor's current line.
    virtual void RebuildRulerMarkers() = 0;
    // Lets `draw` paint a picture of width x height pixels and puts it on the system clipboard as a 24-bit
    // bitmap.
    virtual void CopyPictureToClipboard(int width, int height, const std::function<void(CDeviceContext&)>& draw) = 0;

    // Caps Lock is toggled on: the staff lock.
    virtual bool IsCapsLockOn() const = 0;
    virtual bool IsPagePreview() const = 0;
    virtual bool IsPageImageMode() const = 0;
    // The score's MIDI twin is playing.
    virtual bool IsPlaying() const = 0;
    // The program's palettes with the edit-mode word, and its score clipboard.
    virtual CPaletteManager& GetPaletteManager() = 0;
    virtual CScoreClipboard& GetScoreClipboard() = 0;
    // The application's preferences (Show Active Staff, all-black printing); null for the defaults.
    virtual const IPropertiesOwner* GetAppProperties() const = 0;
    // The system clipboard's plain text for the in-place text editor; null when there is none.
    virtual ITextClipboard* GetTextClipboard() { return nullptr; }
    // A device context on the window's score area, its origin at the layout origin, for measuring texts where
    // they are shown; null when the window cannot give one (the text editor then measures with a stand-in).
    virtual std::unique_ptr<CDeviceContext> GetClippedClientDC() { return nullptr; }
    // The dialogs of the Properties-mode click; null where none can open.
    virtual IPropertyDialogs* GetPropertyDialogs() { return nullptr; }
    // The dialogs of the score-wide commands; null where none can open.
    virtual IScoreCommandDialogs* GetScoreCommandDialogs() { return nullptr; }
};

}  // namespace corv
