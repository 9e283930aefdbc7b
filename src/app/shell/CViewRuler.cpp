/*
 * Draws a horizontal or vertical ruler with numbered units and draggable markers, beside a view
 * that supplies scroll position, page origin, zoom and unit. Marker positions are kept in unzoomed
 * page coordinates; Draw converts them to pixels, while HitMarker and DragMarker convert mouse
 * pixels back. A drag runs HitMarker, DragMarker and EndDrag in that order, linked by m_dragged,
 * and the view hears of the new position only at the end. Without a view, drawing and dragging do
 * nothing.
 */
#include "app/shell/CViewRuler.h"

#include "platform/gdi/CDeviceContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace corv {

namespace {

// The desktop's button colours: face, light edge and shadow edge.
constexpr ColorRef kFaceColour = MakeRgb(240, 240, 240);
constexpr ColorRef kLightColour = MakeRgb(255, 255, 255);
constexpr ColorRef kShadowColour = MakeRgb(160, 160, 160);
constexpr ColorRef kBlack = 0;
constexpr ColorRef kWhite = MakeRgb(255, 255, 255);
// Numbers at least this many pixels apart.
constexpr double kMinLabelSpacing = 30;
constexpr int kLabelAcross = 13;
// Half a marker's width and the mouse's reach, in pixels.
constexpr int kMarkerHalfWidth = 5;
constexpr int kHitReach = 5;

int Sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

void CViewRuler::AddMarker(int position, int identifier, bool side, bool bar, ColorRef fill, ColorRef dark,
                           ColorRef light) {
    // Positions are never negative, which leaves -1 free as MarkerPosition's answer for an unknown
    // identifier. The colours go in as light, dark, fill, the reverse of the parameter order.
    m_markers.push_back({side, bar, light, dark, fill, identifier, std::max(0, position)});
}

void CViewRuler::AddDefaultMarker(int position, int identifier, bool side, bool bar) {
    AddMarker(position, identifier, side, bar, kDefaultFill, kDefaultDark, kDefaultLight);
}

int CViewRuler::MarkerPosition(int identifier) const {
    for (const TMarker& marker : m_markers)
        if (marker.identifier == identifier)
            return marker.position;
    return -1;
}

// Scroll and Origin use m_view unchecked, so callers must have tested it for null, as Draw,
// HitMarker and DragMarker do.
int CViewRuler::Scroll() const {
    const CPoint s = m_view->RulerScrollPosition();
    return m_vertical ? s.y : s.x;
}

int CViewRuler::Origin() const {
    const CPoint o = m_view->RulerPageOrigin();
    return m_vertical ? o.y : o.x;
}

void CViewRuler::Draw(CDeviceContext& dc) const {
    if (m_view == nullptr)
        return;
    const CSize client = m_view->RulerClientSize();
    const int length = m_vertical ? client.cy : client.cx;
    const double z = m_view->RulerZoomFactor();
    const int s = Scroll();
    const int o = Origin();

    dc.FillRect(m_vertical ? CRect{0, 0, kThickness, length} : CRect{0, 0, length, kThickness}, kFaceColour);
    const CPenSpec oldPen = dc.SelectPen({kLightColour, 0, PenStyle::Solid});
    const CPoint outerFrom = At(0, 0);
    const CPoint outerTo = At(length, 0);
    dc.Line(outerFrom.x, outerFrom.y, outerTo.x, outerTo.y);
    dc.SelectPen({kShadowColour, 0, PenStyle::Solid});
    const CPoint innerFrom = At(0, kThickness - 1);
    const CPoint innerTo = At(length, kThickness - 1);
    dc.Line(innerFrom.x, innerFrom.y, innerTo.x, innerTo.y);

    const CPoint oldOrigin = dc.GetViewportOrigin();
    const CPoint shift = At(kThickness, 0);
    // From here position 0 lies just past the corner square, so the page band, scale and markers
    // need no thickness added. The mouse methods subtract kThickness for the same reason.
    dc.SetViewportOrigin({oldOrigin.x + shift.x, oldOrigin.y + shift.y});

    const CSize page = m_view->RulerPageSize();
    // Zoom is a percentage: a page of 800 at zoom 150 covers 1200 pixels.
    const int extent = static_cast<int>((m_vertical ? page.cy : page.cx) * z / 100);
    dc.SelectPen({kBlack, 0, PenStyle::Solid});
    const CBrushSpec oldBrush = dc.SelectBrush({kWhite, false});
    const CPoint bandFrom = At(o - s, 3);
    const CPoint bandTo = At(o - s + extent, 17);
    dc.Rectangle({bandFrom.x, bandFrom.y, bandTo.x, bandTo.y});

    DrawScale(dc, -s, o, s + length, m_view->RulerUnit());
    for (const TMarker& marker : m_markers)
        DrawMarker(dc, marker, static_cast<int>(marker.position * z / 100 + o - s));

    // The corner square is painted last and at the original origin, to cover whatever scrolled
    // into it.
    dc.SetViewportOrigin(oldOrigin);
    dc.FillRect({0, 0, kThickness, kThickness}, kFaceColour);
    dc.SelectPen({kLightColour, 0, PenStyle::Solid});
    dc.SelectBrush({kWhite, true});
    dc.Rectangle({0, 0, kThickness, kThickness});
    dc.SelectPen({kShadowColour, 0, PenStyle::Solid});
    const CPoint corner[] = {{18, 0}, {18, 18}, {0, 18}};
    dc.Polyline(corner);
    // Also undoes the pens and brushes that DrawMarker selects and leaves in place.
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// The caller passes the negated scroll as a, the page origin as b and scroll plus length as c, so
// c + a is the ruler's length. The unit u is in pixels.
void CViewRuler::DrawScale(CDeviceContext& dc, double a, double b, double c, double u) const {
    // Written as a negation so that a NaN unit is refused as well as zero and negative ones,
    // before anything divides by it.
    if (!(u > 0))
        return;
    const CFontSpec oldFont = dc.SelectFont({"Arial", 10, 400, false, false});
    const ColorRef oldColour = dc.SetTextColor(kBlack);
    const bool oldTransparent = dc.SetBackgroundTransparent(true);
    const TextAlign oldAlign = dc.SetTextAlign({HAlign::Center, VAlign::Baseline});

    // Labels every n-th unit so that numbers keep their distance: a unit of 12 pixels gives n = 3
    // and a step of 36. The tiny subtraction stops rounding noise from raising an exact quotient
    // to the next integer.
    const int n = std::max(1, static_cast<int>(std::ceil(kMinLabelSpacing / u - 1e-9)));
    const double step = n * u;
    // The first label is the remainder of the origin by the unit, less the scroll. With origin
    // 130, unit 50 and scroll 20 it stands at 10 and reads 2; 60 reads 1, and 110, where the page
    // begins, reads 0.
    const double t0 = static_cast<int>(b - u * std::trunc(b / u) + a);
    // At least 1, because the number below is an integer division by it.
    const int unit = static_cast<int>(std::max(u, 1.0));
    // The extra half step lets a label centred just past the end still show its near part.
    for (double t = t0; t < c + a + step / 2; t += step) {
        const int number = std::abs((static_cast<int>(t) - static_cast<int>(a) - static_cast<int>(b)) / unit);
        // The device context has no turned text: the vertical ruler's numbers stand upright, centred on the
        // position along the ruler.
        const CPoint at =
            m_vertical ? CPoint{kThickness / 2, static_cast<int>(t) + 4} : CPoint{static_cast<int>(t), kLabelAcross};
        dc.TextOut(at.x, at.y, std::to_string(number));
    }
    // Half and quarter ticks appear only when every unit has a number. With a unit of 40 and the
    // first label at 10, a half tick falls at 30 and quarter ticks at 20 and 40.
    if (n == 1) {
        const auto tick = [&](double t, int from, int to) {
            const CPoint p = At(static_cast<int>(t), from);
            const CPoint q = At(static_cast<int>(t), to);
            dc.Line(p.x, p.y, q.x, q.y);
        };
        for (double t = t0 - u / 2; t < c + a; t += u)
            tick(t, 8, 12);
        for (double t = t0 - u / 4; t < c + a; t += u) {
            tick(t, 9, 11);
            tick(t + u / 2, 9, 11);
        }
    }
    dc.SetTextAlign(oldAlign);
    dc.SetBackgroundTransparent(oldTransparent);
    dc.SetTextColor(oldColour);
    dc.SelectFont(oldFont);
}

// The coordinate k runs along the ruler in pixels, relative to the origin Draw has shifted past
// the corner.
void CViewRuler::DrawMarker(CDeviceContext& dc, const TMarker& marker, int k) const {
    dc.SelectPen({kBlack, 0, PenStyle::Solid});
    // The bar shape exists only on the vertical ruler; on a horizontal one the flag is ignored and
    // the pointer is drawn.
    if (m_vertical && marker.bar) {
        dc.SelectBrush({kFaceColour, false});
        if (marker.side) {
            dc.Rectangle({2, k - 5, 4, k + 5});
            dc.Rectangle({2, k - 1, 7, k + 1});
        } else {
            dc.Rectangle({16, k - 5, 18, k + 5});
            dc.Rectangle({13, k - 1, 18, k + 1});
        }
        return;
    }
    // Side markers sit against the outer edge and the others against the inner one, both pointing
    // to the middle. HitMarker relies on this when it compares the halves.
    const int apex = marker.side ? 9 : 10;
    const int shoulder = marker.side ? 4 : 15;
    const int base = marker.side ? 2 : 17;
    const int h = kMarkerHalfWidth;
    const std::array<CPoint, 5> shape = {At(k, apex), At(k - h, shoulder), At(k - h, base), At(k + h, base),
                                         At(k + h, shoulder)};
    dc.SelectBrush({marker.fill, false});
    dc.Polygon(shape);

    // One pixel inside the outline: edges facing up or left in the light colour, the others in the dark one.
    CPoint centre;
    for (const CPoint& p : shape) {
        centre.x += p.x;
        centre.y += p.y;
    }
    // The mean of the five corners serves as an inside point, for shrinking the outline and for
    // telling outward from inward.
    centre = {centre.x / 5, centre.y / 5};
    std::array<CPoint, 5> inner;
    for (std::size_t i = 0; i < shape.size(); ++i)
        inner[i] = {shape[i].x + Sign(centre.x - shape[i].x), shape[i].y + Sign(centre.y - shape[i].y)};
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const CPoint p = inner[i];
        const CPoint q = inner[(i + 1) % inner.size()];
        int nx = q.y - p.y;
        int ny = p.x - q.x;
        const int mx = (p.x + q.x) / 2 - centre.x;
        const int my = (p.y + q.y) / 2 - centre.y;
        // A perpendicular pointing towards the centre is turned round, so the colour does not
        // depend on the direction in which the corners are listed. A top edge then has ny below 0
        // and gets the light colour.
        if (nx * mx + ny * my < 0) {
            nx = -nx;
            ny = -ny;
        }
        dc.SelectPen({nx + ny < 0 ? marker.light : marker.dark, 0, PenStyle::Solid});
        dc.Line(p.x, p.y, q.x, q.y);
    }
}

void CViewRuler::HitMarker(int x, int y) {
    // Cleared first, so a press that misses every marker leaves nothing to drag. Zero means none,
    // hence a marker with identifier 0 cannot be dragged.
    m_dragged = 0;
    if (m_view == nullptr)
        return;
    const double z = m_view->RulerZoomFactor();
    const int d = (m_vertical ? y : x) - kThickness;
    const int offset = Scroll() + d - Origin();
    const int m = static_cast<int>(offset * 100 / z);
    // The reach is fixed in pixels, so its size in page coordinates varies with zoom. At zoom 50
    // and offset 100, m is 200 and the tolerance 210 - 200 = 10.
    const int tolerance = static_cast<int>((offset + kHitReach) * 100 / z) - m;
    const bool outer = (m_vertical ? x : y) < kThickness / 2;
    // The loop does not stop at a hit: of overlapping markers the last wins, which is also the one
    // Draw paints on top.
    for (const TMarker& marker : m_markers)
        if (marker.side == outer && std::abs(marker.position - m) < tolerance)
            m_dragged = marker.identifier;
}

void CViewRuler::DragMarker(int coordinate) {
    if (m_view == nullptr || m_dragged == 0)
        return;
    const double z = m_view->RulerZoomFactor();
    // Inverse of the conversion in Draw: 120 pixels past the corner with scroll 30, origin 0 and
    // zoom 150 gives 150 * 100 / 150 = 100. Positions before the page start become 0; the page's
    // end sets no limit.
    const int position = std::max(0, static_cast<int>((Scroll() + coordinate - kThickness - Origin()) * 100 / z));
    for (TMarker& marker : m_markers)
        if (marker.identifier == m_dragged)
            marker.position = position;
}

void CViewRuler::EndDrag() {
    const int dragged = m_dragged;
    // Cleared before the view is called, so the drag is already over when OnRulerMarkerMoved runs.
    m_dragged = 0;
    if (dragged == 0 || m_view == nullptr)
        return;
    const int position = MarkerPosition(dragged);
    // Negative when the dragged marker no longer exists; the view is then not told.
    if (position >= 0)
        m_view->OnRulerMarkerMoved(dragged, position);
}

}  // namespace corv
