/*
 * Turns zoom commands, steps and rectangles into a new zoom factor plus a scroll position that
 * keeps a chosen document point in view. The zoom paths end in ZoomAroundPoint, which stores the
 * clamped factor, has the derived view lay out again through OnUpdate and only then scrolls,
 * because the scroll limits depend on the new size. View pixels are document units times the zoom
 * factor over 100. The rulers are fed from the same zoom, page and scroll state, and their strips
 * are placed again whenever the base view reports a move or resize.
 */
#include "app/ui/CScrollZoomView.h"

#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CRulerStrip.h"
#include "layout/CSelectionRect.h"
#include "layout/ViewPoint.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <algorithm>

namespace corv {

namespace {

// Document units are 1/360 mm: 9144 to the inch, 3600 to the cm.
constexpr double kUnitsPerInch = 9144;
constexpr double kUnitsPerCm = 3600;

}  // namespace

CScrollZoomView::CScrollZoomView(QWidget* parent) : CScrView(parent) {}

CScrollZoomView::~CScrollZoomView() = default;

void CScrollZoomView::GetPageSize(int& width, int& height) const {
    width = 0;
    height = 0;
}

void CScrollZoomView::GetPageOrigin(int& x, int& y, bool) const {
    x = 0;
    y = 0;
}

void CScrollZoomView::SetZoomFactor(double zoom) {
    m_zoom = ClampZoomFactor(zoom);
}

double CScrollZoomView::GetDisplayFactor() const {
    // Without application properties the factor is 0, and so is the percentage computed from it.
    return m_app != nullptr ? GetZoomDisplayFactor(*m_app) : 0;
}

double CScrollZoomView::GetZoomPercent() const {
    return GetDisplayFactor() * m_zoom;
}

CPoint CScrollZoomView::Centre(bool lessMargins) const {
    const CSize client = ClientSize();
    const int width = lessMargins ? client.cx - ScrollModel().LeftMargin() : client.cx;
    const int height = lessMargins ? client.cy - ScrollModel().TopMargin() : client.cy;
    return VisibleCentre({GetBarPosition(EScrollAxis::Horizontal), GetBarPosition(EScrollAxis::Vertical)}, width,
                         height, m_zoom);
}

void CScrollZoomView::ZoomAroundPoint(double zoom, int x, int y, int mode, bool) {
    SetZoomFactor(zoom);
    // Reads the stored factor and not the argument, since SetZoomFactor may have clamped it.
    const double z = m_zoom;
    // Document units to view pixels: at zoom 2, x = 5000 becomes 100.
    const int xd = static_cast<int>(z * x / 100);
    const int yd = static_cast<int>(z * y / 100);
    int pageWidth = 0;
    int pageHeight = 0;
    GetPageSize(pageWidth, pageHeight);
    const int hd = static_cast<int>(pageHeight * z / 100);
    // The derived view sets its new scroll sizes here; before this call GetScrollLimit would still
    // answer for the old zoom.
    OnUpdate();
    const CSize client = ClientSize();
    // Half the client is taken off to put the point in the middle: a point at 1000 in a client 400
    // wide scrolls to 800. The inner max keeps the clamp's upper bound from falling below 0.
    const int x0 = std::clamp(xd - client.cx / 2, 0, std::max(0, GetScrollLimit(EScrollAxis::Horizontal)));
    // Mode 1 takes off half the page's height instead of half the client's, so a point halfway
    // down the page brings the page's top to the top. For a page 500 pixels high whose middle is
    // at 270, the position is 20.
    const int y0 =
        std::clamp(yd - (mode == 1 ? hd : client.cy) / 2, 0, std::max(0, GetScrollLimit(EScrollAxis::Vertical)));
    ScrollHorz(kScrollThumbTrack, x0);
    ScrollVert(kScrollThumbTrack, y0);
}

void CScrollZoomView::ScrollToPoint(int x, int y, int mode, bool) {
    if (mode != 2) {
        x -= ClientSize().cx / 2;
        y -= ClientSize().cy / 2;
    }
    // Unlike ZoomAroundPoint, the point is already in view pixels, so no zoom is applied.
    ScrollHorz(kScrollThumbTrack, std::clamp(x, 0, std::max(0, GetScrollLimit(EScrollAxis::Horizontal))));
    ScrollVert(kScrollThumbTrack, std::clamp(y, 0, std::max(0, GetScrollLimit(EScrollAxis::Vertical))));
}

void CScrollZoomView::ZoomToRect(const CSelectionRect& rect, int mode) {
    const CSize client = ClientSize();
    // The plan is made for the area left after the margins, as the rulers cover the rest. It comes
    // back either as a click, which zooms in at the point by a fixed factor, or as a zoom with its
    // own centre and mode.
    const TZoomToRectPlan plan =
        PlanZoomToRect(rect, client.cx - ScrollModel().LeftMargin(), client.cy - ScrollModel().TopMargin(), mode);
    if (plan.click)
        ZoomAtPoint(plan.point.x, plan.point.y, kClickZoom);
    else
        ZoomAroundPoint(plan.zoom, plan.point.x, plan.point.y, plan.mode, true);
}

void CScrollZoomView::ZoomAtPoint(int x, int y, double factor) {
    // The new centre has to be worked out from the present one before ZoomAroundPoint changes the
    // zoom.
    const CPoint centre = ZoomAtPointCentre(x, y, factor, Centre(false));
    ZoomAroundPoint(m_zoom * factor, centre.x, centre.y, 0, true);
}

void CScrollZoomView::ZoomIn() {
    const CPoint centre = Centre(false);
    ZoomAroundPoint(m_zoom * kZoomStep, centre.x, centre.y, 0, true);
}

void CScrollZoomView::ZoomOut() {
    const CPoint centre = Centre(false);
    ZoomAroundPoint(m_zoom / kZoomStep, centre.x, centre.y, 0, true);
}

void CScrollZoomView::OnZoomCommand(int command) {
    if (command >= kCmdZoomFirst && command <= kCmdZoomLast) {
        const CPoint centre = Centre(true);
        // A level is the percentage the user sees, so this inverts GetZoomPercent: level 100 with
        // a display factor of 50 gives a zoom factor of 2.
        ZoomAroundPoint(kZoomLevels[command - kCmdZoomFirst] / GetDisplayFactor(), centre.x, centre.y, 0, true);
        return;
    }
    if (command != kCmdZoomFitWidth && command != kCmdZoomFitHeight)
        return;
    int ox = 0;
    int oy = 0;
    int w = 0;
    int h = 0;
    GetPageOrigin(ox, oy, false);
    GetPageSize(w, h);
    TViewPoint start;
    TViewPoint end;
    if (command == kCmdZoomFitWidth) {
        // Fitting is done as a zoom to a dragged rectangle: for the width, a flat one from the
        // left to the right page edge at half the page's height. Its corners are built at the
        // current zoom, as those of a real drag would be.
        SetZoomedPoint(start, ox, oy + h / 2, m_zoom);
        SetZoomedPoint(end, ox + w, oy + h / 2, m_zoom);
    } else {
        SetZoomedPoint(start, ox + w / 2, oy, m_zoom);
        SetZoomedPoint(end, ox + w / 2, oy + h, m_zoom);
    }
    CSelectionRect rect;
    rect.Begin(start);
    rect.MoveEnd(end);
    ZoomToRect(rect, command == kCmdZoomFitWidth ? 1 : 0);
}

void CScrollZoomView::OnUpdateZoomCommand(CCmdUI& state) const {
    const TZoomCommandState zoom = ZoomCommandState(state.Id(), GetDisplayFactor(), m_zoom);
    state.Enable(zoom.enabled);
    if (zoom.radio)
        state.SetRadio(*zoom.radio);
}

bool CScrollZoomView::OnCommand(int id) {
    // The test relies on the zoom command ids forming one block from kCmdZoomFirst to
    // kCmdZoomFitHeight; OnUpdateCommand uses the same bounds.
    if (id < kCmdZoomFirst || id > kCmdZoomFitHeight)
        return false;
    OnZoomCommand(id);
    return true;
}

bool CScrollZoomView::OnUpdateCommand(CCmdUI& state) {
    if (state.Id() < kCmdZoomFirst || state.Id() > kCmdZoomFitHeight)
        return false;
    OnUpdateZoomCommand(state);
    return true;
}

void CScrollZoomView::SetPaneInfo(int count, int index) {
    m_paneCount = count;
    m_paneIndex = index;
    OnPaneInfoChanged();
}

void CScrollZoomView::ShowRulers() {
    // A second call leaves the existing rulers as they are.
    if (m_rulers[0])
        return;
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the horizontal ruler and 1 the vertical one, the order that Ruler and
        // OnMarginsChanged count on.
        m_rulers[i] = std::make_unique<CViewRuler>(i == 1);
        m_rulers[i]->SetView(this);
        // The strip is a Qt child deleted with this widget, while its ruler belongs to m_rulers.
        m_strips[i] = new CRulerStrip(*m_rulers[i], this);
        m_strips[i]->show();
    }
    SetMargins(CViewRuler::kThickness, CViewRuler::kThickness);
    OnMarginsChanged();
}

CViewRuler* CScrollZoomView::Ruler(bool vertical) const {
    return m_rulers[vertical ? 1 : 0].get();
}

void CScrollZoomView::OnMarginsChanged() {
    // The base view reports moves and resizes even when ShowRulers was never called, and then
    // there are no strips to place.
    if (m_strips[0] == nullptr)
        return;
    const QRect area = viewport()->geometry();
    // The viewport starts after the margins, so taking them off gives the client's corner: a
    // viewport at 20 with a margin of 20 gives 0. Both strips start at that corner and overlap
    // there.
    const int left = area.left() - ScrollModel().LeftMargin();
    const int top = area.top() - ScrollModel().TopMargin();
    const CSize client = ClientSize();
    m_strips[0]->setGeometry(left, top, client.cx, CViewRuler::kThickness);
    m_strips[1]->setGeometry(left, top, CViewRuler::kThickness, client.cy);
    for (CRulerStrip* strip : m_strips)
        strip->update();
}

CPoint CScrollZoomView::RulerPageOrigin() const {
    CPoint origin;
    GetPageOrigin(origin.x, origin.y, true);
    return origin;
}

CSize CScrollZoomView::RulerPageSize() const {
    CSize size;
    GetPageSize(size.cx, size.cy);
    return size;
}

double CScrollZoomView::RulerUnit() const {
    const int units = m_app != nullptr ? m_app->GetPrefInt(kPrefDisplayUnits) : -1;
    // View pixels per displayed unit: at zoom 2 an inch is 2 * 9144 / 100 = 182.88 and a
    // centimetre 72. Other settings, or no application properties, give 1, which makes the unit a
    // pixel.
    if (units == 0)
        return m_zoom * kUnitsPerInch / 100;
    if (units == 1)
        return m_zoom * kUnitsPerCm / 100;
    return 1;
}

}  // namespace corv
