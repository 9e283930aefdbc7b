#pragma once
// The base of the score view: a CScrView with a zoom factor (document units to view pixels), the View > Zoom
// commands, fitting the page width or height, zooming to a dragged rectangle, zooming in and out by a fixed step
// and scrolling to a point, and the two rulers along its margins. It knows nothing of scores: the derived view
// says how large the page is and where it starts. In a score window each pane of the splitter is one of these,
// told how many panes there are and which one it is.

#include "app/shell/CViewRuler.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CScrView.h"

#include <memory>

namespace corv {

class CRulerStrip;
class CSelectionRect;
class IPropertiesOwner;

class CScrollZoomView : public CScrView, public IRulerHost, public ICommandTarget {
public:
    explicit CScrollZoomView(QWidget* parent = nullptr);
    ~CScrollZoomView() override;

    // `app` (not owned) holds the display units and the zoom calibration; without it the factor is 0.
    void SetAppProperties(const IPropertiesOwner* app) { m_app = app; }

    // The current page, document units; (0, 0) here. With `inViewUnits` the origin is in view pixels.
    virtual void GetPageSize(int& width, int& height) const;
    virtual void GetPageOrigin(int& x, int& y, bool inViewUnits) const;
    // Stores the zoom clamped to its limits.
    virtual void SetZoomFactor(double zoom);
    // Zooms to `zoom` with document point (x, y) in the middle (mode 1: the page's top at the top).
    virtual void ZoomAroundPoint(double zoom, int x, int y, int mode, bool propagate);
    // View point (x, y) to the middle (mode 2: to the top-left corner).
    virtual void ScrollToPoint(int x, int y, int mode, bool propagate);
    virtual void ZoomToRect(const CSelectionRect& rect, int mode);
    // Zooms by `factor` keeping document point (x, y) where it is on the screen.
    virtual void ZoomAtPoint(int x, int y, double factor);
    void ZoomIn() override;
    void ZoomOut() override;

    double GetZoomFactor() const { return m_zoom; }
    // The percentage the user sees: display factor x zoom factor.
    double GetZoomPercent() const;
    double GetDisplayFactor() const;
    void OnZoomCommand(int command);
    void OnUpdateZoomCommand(CCmdUI& state) const;

    // The pane contract of the score window's splitter: 1 or 2 panes; index 0 of two is the image pane.
    void SetPaneInfo(int count, int index);
    int PaneCount() const { return m_paneCount; }
    int PaneIndex() const { return m_paneIndex; }

    // Shows the rulers in 20-pixel margins along the top and the left.
    void ShowRulers();
    CViewRuler* Ruler(bool vertical) const;

    // ICommandTarget: the View > Zoom commands.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& state) override;

    // IRulerHost
    CPoint RulerScrollPosition() const override { return GetScrollPosition(); }
    CPoint RulerPageOrigin() const override;
    CSize RulerPageSize() const override;
    double RulerZoomFactor() const override { return m_zoom; }
    double RulerUnit() const override;
    CSize RulerClientSize() const override { return ClientSize(); }
    void OnRulerMarkerMoved(int, int) override {}

protected:
    // Called when the splitter changed the pane contract.
    virtual void OnPaneInfoChanged() {}
    void OnMarginsChanged() override;

private:
    // The visible centre in document units over the whole client, or the client less the margins.
    CPoint Centre(bool lessMargins) const;

    const IPropertiesOwner* m_app = nullptr;
    double m_zoom = 1.0;
    int m_paneCount = 1;
    int m_paneIndex = 0;
    std::unique_ptr<CViewRuler> m_rulers[2];
    CRulerStrip* m_strips[2] = {nullptr, nullptr};
};

}  // namespace corv
