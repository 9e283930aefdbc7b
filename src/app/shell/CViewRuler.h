#pragma once
// One ruler of the score view: 20 pixels thick along the top (horizontal) or the left edge (vertical), in the
// margin the view keeps free. It shows the current page as a white band, a scale in the display units and
// coloured markers (page margins, indents) that the user drags; the view hears where a marker was dropped. The
// score view owns one of each orientation, draws them from its paint handler and hands them its mouse events.

#include "platform/gdi/GdiTypes.h"

#include <list>

namespace corv {

class CDeviceContext;

// What a ruler reads from its view at every call, and where it reports a dropped marker.
class IRulerHost {
public:
    virtual ~IRulerHost() = default;
    // View pixels.
    virtual CPoint RulerScrollPosition() const = 0;
    virtual CPoint RulerPageOrigin() const = 0;
    // Document units.
    virtual CSize RulerPageSize() const = 0;
    virtual double RulerZoomFactor() const = 0;
    // Pixels per display unit (inch or cm) at the current zoom.
    virtual double RulerUnit() const = 0;
    virtual CSize RulerClientSize() const = 0;
    virtual void OnRulerMarkerMoved(int identifier, int position) = 0;
};

class CViewRuler {
public:
    static constexpr int kThickness = 20;
    // Default marker colours: shades of green.
    static constexpr ColorRef kDefaultFill = 0xC400;
    static constexpr ColorRef kDefaultDark = 0x8000;
    static constexpr ColorRef kDefaultLight = 0xFF00;

    explicit CViewRuler(bool vertical) : m_vertical(vertical) {}

    void SetView(IRulerHost* view) { m_view = view; }
    bool IsVertical() const { return m_vertical; }

    // `side` true puts the marker in the outer half (top of the horizontal ruler, left of the vertical one); a
    // `bar` marker on the vertical ruler is a small bar. A negative position is stored as 0 (document units).
    void AddMarker(int position, int identifier, bool side, bool bar, ColorRef fill, ColorRef dark, ColorRef light);
    void AddDefaultMarker(int position, int identifier, bool side, bool bar);
    void ClearMarkers() { m_markers.clear(); }
    // Position of the first marker with `identifier`, or -1.
    int MarkerPosition(int identifier) const;

    // Paints the whole ruler with its top-left corner at (0, 0) of `dc`.
    void Draw(CDeviceContext& dc) const;

    // Mouse down at client point (x, y): picks the marker to drag (the last one in the list within five pixels
    // on the clicked half), or none.
    void HitMarker(int x, int y);
    // Mouse moved to `coordinate` along the ruler (client pixels) while a marker is dragged.
    void DragMarker(int coordinate);
    // Mouse up: tells the view where the dragged marker is now.
    void EndDrag();
    int DraggedMarker() const { return m_dragged; }

private:
    struct TMarker {
        bool side = false;
        bool bar = false;
        ColorRef light = 0;
        ColorRef dark = 0;
        ColorRef fill = 0;
        int identifier = 0;
        int position = 0;
    };

    // Scroll position and page origin along this ruler, view pixels.
    int Scroll() const;
    int Origin() const;
    void DrawScale(CDeviceContext& dc, double a, double b, double c, double u) const;
    void DrawMarker(CDeviceContext& dc, const TMarker& marker, int k) const;
    // A point along (t) and across (a) the ruler, in the ruler's own orientation.
    CPoint At(int along, int across) const { return m_vertical ? CPoint{across, along} : CPoint{along, across}; }

    IRulerHost* m_view = nullptr;
    std::list<TMarker> m_markers;
    bool m_vertical;
    int m_dragged = 0;
};

}  // namespace corv
