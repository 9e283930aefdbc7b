#pragma once
// One pane of a score window: the score's pages one below the other, drawn as printing draws them, with the
// rulers along the top and the left. In two panes, pane 0 stands for the page images and shows the pages' paper
// only. The score editor's view, with its symbols' editing, derives from the same zoom view base. Owned by the
// window's splitter.

#include "app/ui/CScrollZoomView.h"

#include <memory>

namespace corv {

class CCorvanelle4Doc;
class CScorePainter;

class CScorePaneView : public CScrollZoomView {
public:
    // Paper between and around the pages, document units (1/4 inch).
    static constexpr int kPageGap = 2286;

    CScorePaneView(const CCorvanelle4Doc& document, const IPropertiesOwner& app, QWidget* parent = nullptr);
    ~CScorePaneView() override;

    void GetPageSize(int& width, int& height) const override;
    void GetPageOrigin(int& x, int& y, bool inViewUnits) const override;
    void SetZoomFactor(double zoom) override;

protected:
    void OnUpdate() override;
    void OnDraw(CDeviceContext& dc) override;
    void OnPaneInfoChanged() override { viewport()->update(); }
    void showEvent(QShowEvent* event) override;

private:
    int PageCount() const;

    const CCorvanelle4Doc& m_document;
    std::unique_ptr<CScorePainter> m_painter;
};

}  // namespace corv
