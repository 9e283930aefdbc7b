/*
 * Converts between view pixels and the limited step range of a scroll bar, separately for the
 * horizontal and vertical axis. SetScrollSizes derives each axis's page, range, scale and
 * visibility from the client size less the margins, so margins and client size must be set before
 * it. Scroll requests pass through OnScroll, which turns them into pixel differences, and end in
 * OnScrollBy, where the limits are applied. Positions are stored in bar steps and multiplied by
 * the scale whenever pixels are wanted.
 */
#include "app/shell/CScrollModel.h"

#include <algorithm>
#include <climits>

namespace corv {

// Only stores the margins; the pages and ranges follow at the next SetScrollSizes or OnSize.
void CScrollModel::SetMargins(int left, int top) {
    m_leftMargin = left;
    m_topMargin = top;
}

void CScrollModel::SetClientSize(int width, int height) {
    m_clientWidth = width;
    m_clientHeight = height;
}

void CScrollModel::OnSize(int width, int height) {
    // The new client size has to be in place first, because SetScrollSizes computes the pages from
    // it.
    SetClientSize(width, height);
    SetScrollSizes(Axis(EScrollAxis::Horizontal).total, Axis(EScrollAxis::Vertical).total,
                   Axis(EScrollAxis::Horizontal).line, Axis(EScrollAxis::Vertical).line);
}

void CScrollModel::SetScrollSizes(int totalWidth, int totalHeight, int lineX, int lineY) {
    const int pages[2] = {m_clientWidth - m_leftMargin, m_clientHeight - m_topMargin};
    const int totals[2] = {totalWidth, totalHeight};
    const int lines[2] = {lineX, lineY};
    int oldPosition[2];
    int oldScale[2];
    for (int i = 0; i < 2; ++i) {
        TAxis& axis = m_axes[i];
        // Position and scale are saved before the new scale replaces the old one and
        // UpdateScrollBars possibly zeroes the position.
        oldPosition[i] = axis.position;
        oldScale[i] = axis.scale;
        axis.page = pages[i];
        axis.total = totals[i];
        axis.line = lines[i];
        axis.range = std::max(0, axis.total - axis.page);
        // The smallest scale is 1, so dividing by it is always possible. A total of 100000 with a
        // page of 1000 gives range 99000, scale 99000 / 32760 + 1 = 4 and maximum 24750.
        axis.scale = axis.range > kMaxBarRange ? axis.range / kMaxBarRange + 1 : 1;
        axis.maximum = axis.range / axis.scale;
    }
    // Must precede the OnScroll calls, since OnScrollBy skips axes not marked visible.
    UpdateScrollBars();
    // Old steps become pixels, then steps of the new scale: step 100 at scale 4 is pixel 400, or
    // step 200 at scale 2. OnScroll then limits the result to the new size.
    const int x = oldPosition[0] * oldScale[0] / m_axes[0].scale;
    const int y = oldPosition[1] * oldScale[1] / m_axes[1].scale;
    OnScroll(MakeScrollCode(kScrollThumbTrack, kScrollNone), x);
    OnScroll(MakeScrollCode(kScrollNone, kScrollThumbTrack), y);
}

void CScrollModel::UpdateScrollBars() {
    for (TAxis& axis : m_axes) {
        axis.visible = axis.maximum > 0;
        if (!axis.visible)
            axis.position = 0;
    }
}

int CScrollModel::NewPosition(const TAxis& axis, int request, int pos) const {
    const int at = axis.position * axis.scale;
    // The axis is recognised by its address, so callers must pass an element of m_axes and not a
    // copy.
    const int page = &axis == &m_axes[0] ? m_clientWidth - m_leftMargin : m_clientHeight - m_topMargin;
    switch (request) {
        case kScrollLineUp:
            return at - axis.scale * axis.line;
        case kScrollLineDown:
            return at + axis.scale * axis.line;
        case kScrollPageUp:
            return at - axis.scale * page;
        case kScrollPageDown:
            return at + axis.scale * page;
        case kScrollThumbTrack:
            return axis.scale * pos;
        case kScrollTop:
            return 0;
        case kScrollBottom:
            // Deliberately beyond any limit; OnScrollBy cuts it back to the last position.
            return INT_MAX;
        default:
            return at;
    }
}

bool CScrollModel::OnScroll(int code, int pos) {
    const TAxis& h = m_axes[0];
    const TAxis& v = m_axes[1];
    const int x = h.position * h.scale;
    const int y = v.position * v.scale;
    const int newX = NewPosition(h, code & 0xFF, pos);
    // A high byte of 8 or more, which covers kScrollEnd and kScrollNone, leaves the vertical axis
    // alone. For the horizontal byte the default case of NewPosition does the same.
    const int newY = code >= 0x800 ? y : NewPosition(v, (code >> 8) & 0xFF, pos);
    // 64-bit differences: "bottom" asks for INT_MAX, which the limits then bring back.
    const auto clampDelta = [](long long d) { return static_cast<int>(std::clamp<long long>(d, INT_MIN, INT_MAX)); };
    return OnScrollBy(clampDelta(static_cast<long long>(newX) - x), clampDelta(static_cast<long long>(newY) - y));
}

bool CScrollModel::OnScrollBy(int dx, int dy) {
    bool changed = false;
    const int deltas[2] = {dx, dy};
    for (int i = 0; i < 2; ++i) {
        TAxis& axis = m_axes[i];
        if (!axis.visible)
            continue;
        const int at = axis.position * axis.scale;
        const long long wanted = static_cast<long long>(at) + deltas[i];
        const int limit = GetScrollLimit(static_cast<EScrollAxis>(i));
        const int next = static_cast<int>(std::clamp<long long>(wanted, 0, std::max(0, limit)));
        if (next != at) {
            // Division rounds down to a whole bar step: at scale 4, pixel 13 is stored as step 3
            // and reads back as 12.
            axis.position = next / axis.scale;
            changed = true;
        }
    }
    return changed;
}

bool CScrollModel::ScrollHorz(int code, int pos) {
    // OnScroll expects the thumb in bar steps, so the pixel position is divided here and
    // multiplied back in NewPosition.
    return OnScroll(MakeScrollCode(code, kScrollNone), pos / m_axes[0].scale);
}

bool CScrollModel::ScrollVert(int code, int pos) {
    return OnScroll(MakeScrollCode(kScrollNone, code), pos / m_axes[1].scale);
}

void CScrollModel::ScrollToPosition(int x, int y) {
    ScrollHorz(kScrollThumbTrack, x);
    ScrollVert(kScrollThumbTrack, y);
}

CPoint CScrollModel::GetScrollPosition() const {
    return {GetBarPosition(EScrollAxis::Horizontal), GetBarPosition(EScrollAxis::Vertical)};
}

int CScrollModel::GetBarPosition(EScrollAxis axis) const {
    return Axis(axis).position * Axis(axis).scale;
}

void CScrollModel::GetBarRange(EScrollAxis which, int& minimum, int& maximum) const {
    const TAxis& axis = Axis(which);
    minimum = 0;
    maximum = axis.visible ? axis.total / axis.scale * axis.scale : 0;
}

int CScrollModel::GetScrollLimit(EScrollAxis which) const {
    const TAxis& axis = Axis(which);
    const int barMaximum = axis.total / axis.scale;
    const int barPage = axis.page / axis.scale;
    // A page smaller than one bar step takes nothing off the limit.
    if (barPage <= 0)
        return barMaximum * axis.scale;
    return std::max(0, barMaximum - barPage + 1) * axis.scale;
}

TScrollBarState CScrollModel::Bar(EScrollAxis which) const {
    const TAxis& axis = Axis(which);
    return {axis.visible, axis.total / axis.scale, axis.page / axis.scale, axis.position};
}

}  // namespace corv
