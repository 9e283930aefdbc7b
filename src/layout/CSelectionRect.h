#pragma once
// The rubber band the user drags in a score view: where the drag began, where it ends now and where it ended
// before the last move, with what the editor needs to repaint only the strips that changed. The score editor
// owns one per drag; the zoom views also build one to zoom to a rectangle.

#include "layout/ViewPoint.h"

#include <memory>

namespace corv {

// Corners as given, not normalised; right and bottom may lie left of or above left and top.
struct TTrackRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const TTrackRect&, const TTrackRect&) = default;
};

class CSelectionRect {
public:
    // A movement of at most this many pixels along both axes is a click.
    static constexpr int kClickTolerance = 40;

    CSelectionRect() = default;
    virtual ~CSelectionRect() = default;

    void Begin(const TViewPoint& point);
    void MoveEnd(const TViewPoint& point);
    TViewPoint GetStart() const { return m_start; }
    TViewPoint GetEnd() const { return m_end; }
    void UpdateDirection() { m_upward = m_end.clientY < m_start.clientY; }
    bool IsUpward() const { return m_upward; }
    bool IsDrag() const;

    // The band now and before the last move, and (left, top, right, bottom) shifted by how far the drag offset
    // moved since the previous call. The first call after construction gives no previous band.
    void GetTrackRects(std::unique_ptr<TTrackRect>& previousRect, std::unique_ptr<TTrackRect>& currentRect, int left,
                       int top, int right, int bottom, TTrackRect& movedRect, int offsetX, int offsetY);

private:
    TViewPoint m_start;
    TViewPoint m_end;
    TViewPoint m_previousEnd;
    int m_dragOffsetX = 0;
    int m_dragOffsetY = 0;
    int m_previousDragOffsetX = 0;
    int m_previousDragOffsetY = 0;
    bool m_firstTrack = true;
    bool m_upward = false;
};

}  // namespace corv
