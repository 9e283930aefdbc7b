/*
 * Follows a drag by its fixed start, its current end and the end before the last move, and turns
 * these into the old and the new band. Begin sets all three points alike, so until MoveEnd runs
 * both bands have no size.
 */
#include "layout/CSelectionRect.h"

#include <cstdlib>

namespace corv {

void CSelectionRect::Begin(const TViewPoint& point) {
    m_start = point;
    m_end = point;
    m_previousEnd = point;
}

void CSelectionRect::MoveEnd(const TViewPoint& point) {
    m_previousEnd = m_end;
    m_end = point;
}

bool CSelectionRect::IsDrag() const {
    // The comparison is strict: 40 pixels on both axes is still a click, 41 on either one is a
    // drag.
    return std::abs(m_start.clientX - m_end.clientX) > kClickTolerance ||
           std::abs(m_start.clientY - m_end.clientY) > kClickTolerance;
}

void CSelectionRect::GetTrackRects(std::unique_ptr<TTrackRect>& previousRect, std::unique_ptr<TTrackRect>& currentRect,
                                   int left, int top, int right, int bottom, TTrackRect& movedRect, int offsetX,
                                   int offsetY) {
    currentRect =
        std::make_unique<TTrackRect>(TTrackRect{m_start.clientX, m_start.clientY, m_end.clientX, m_end.clientY});
    previousRect = std::make_unique<TTrackRect>(
        TTrackRect{m_start.clientX, m_start.clientY, m_previousEnd.clientX, m_previousEnd.clientY});
    m_previousDragOffsetX = m_dragOffsetX;
    m_previousDragOffsetY = m_dragOffsetY;
    m_dragOffsetX = offsetX;
    m_dragOffsetY = offsetY;
    // Old offset minus new: a change from 10 to 25 gives dx -15, so the rectangle moves left.
    const int dx = m_previousDragOffsetX - offsetX;
    const int dy = m_previousDragOffsetY - offsetY;
    movedRect = {left + dx, top + dy, right + dx, bottom + dy};
    if (m_firstTrack) {
        previousRect.reset();
        m_firstTrack = false;
    }
}

}  // namespace corv
