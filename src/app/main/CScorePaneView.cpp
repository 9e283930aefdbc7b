/*
 * Draws the score's pages as white sheets in one column on a grey desk. OnUpdate sizes the scroll
 * area from the page size, page count and zoom, and OnDraw places the sheets by the same
 * arithmetic, so the two must change together. The painter holding the page layout is built at the
 * first draw that has pages and kept until the zoom changes. Sheet sizes come from the first page
 * alone.
 */
#include "app/main/CScorePaneView.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "layout/CPageTemplate.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/ViewMode.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "platform/gdi/CDeviceContext.h"
#include "properties/IPropertiesOwner.h"

#include <algorithm>

namespace corv {

namespace {

constexpr ColorRef kDeskColour = MakeRgb(128, 128, 128);
constexpr ColorRef kPaperColour = MakeRgb(255, 255, 255);
constexpr int kLineStep = 16;

}  // namespace

CScorePaneView::CScorePaneView(const CCorvanelle4Doc& document, const IPropertiesOwner& app, QWidget* parent)
    : CScrollZoomView(parent), m_document(document) {
    SetAppProperties(&app);
    ShowRulers();
}

CScorePaneView::~CScorePaneView() = default;

// At least 1, so a document without a score or pages still shows one blank sheet.
int CScorePaneView::PageCount() const {
    const CScore* score = m_document.GetScore();
    return score != nullptr ? std::max(1, score->GetPageCount()) : 1;
}

void CScorePaneView::GetPageSize(int& width, int& height) const {
    const CScore* score = m_document.GetScore();
    if (score != nullptr && score->GetPageCount() > 0) {
        width = score->GetPageAt(0)->GetWidth();
        height = score->GetPageAt(0)->GetHeight();
        return;
    }
    const CPageTemplate letter;
    width = letter.GetWidth();
    height = letter.GetHeight();
}

// The gap is in document units; view units scale it by the zoom percentage, so 2286 becomes 1143
// at 50.
void CScorePaneView::GetPageOrigin(int& x, int& y, bool inViewUnits) const {
    x = kPageGap;
    y = kPageGap;
    if (inViewUnits) {
        x = static_cast<int>(x * GetZoomFactor() / 100);
        y = static_cast<int>(y * GetZoomFactor() / 100);
    }
}

void CScorePaneView::SetZoomFactor(double zoom) {
    CScrollZoomView::SetZoomFactor(zoom);
    // The painter was given the old zoom before its layout was registered, so it is dropped here
    // and the next OnDraw builds a new one.
    m_painter.reset();
    viewport()->update();
}

void CScorePaneView::showEvent(QShowEvent* event) {
    CScrollZoomView::showEvent(event);
    OnUpdate();
}

void CScorePaneView::OnUpdate() {
    int width = 0;
    int height = 0;
    GetPageSize(width, height);
    const double z = GetZoomFactor();
    const int pages = PageCount();
    // One gap follows each page and one more precedes the first: two pages 10000 high at zoom 100
    // give 12286 * 2 + 2286 = 26858. The cast to double keeps the multiplication by the page count
    // out of int range limits.
    SetScrollSizes(static_cast<int>((width + 2 * kPageGap) * z / 100),
                   static_cast<int>((static_cast<double>(height) + kPageGap) * pages * z / 100 + kPageGap * z / 100),
                   kLineStep, kLineStep);
}

void CScorePaneView::OnDraw(CDeviceContext& dc) {
    const CSize client = ClientSize();
    const CPoint scroll = GetScrollPosition();
    dc.FillRect({scroll.x, scroll.y, scroll.x + client.cx, scroll.y + client.cy}, kDeskColour);
    const CScore* score = m_document.GetScore();
    const double z = GetZoomFactor();
    if (score != nullptr && !m_painter && score->GetPageCount() > 0) {
        m_painter = std::make_unique<CScorePainter>(&score->GetTextStyles().Styles());
        m_painter->SetZoom(z);
        m_painter->ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
        // Every page registers its layout before the typical space is computed from it.
        for (int i = 0; i < score->GetPageCount(); ++i)
            score->GetPageAt(i)->RegisterLayout(*m_painter);
        m_painter->ComputeTypicalSpace();
    }
    int width = 0;
    int height = 0;
    GetPageSize(width, height);
    const CPoint origin = dc.GetViewportOrigin();
    // The image pane of two shows the paper the page images are scanned onto.
    const bool imagePane = PaneCount() == 2 && PaneIndex() == 0;
    for (int i = 0; i < PageCount(); ++i) {
        const int left = static_cast<int>(kPageGap * z / 100);
        const int top = static_cast<int>((kPageGap + static_cast<double>(height + kPageGap) * i) * z / 100);
        dc.FillRect({left, top, left + static_cast<int>(width * z / 100), top + static_cast<int>(height * z / 100)},
                    kPaperColour);
        // Without a score or pages no painter gets built, so this also keeps the blank sheet away
        // from the score pointer.
        if (imagePane || !m_painter)
            continue;
        const CScorePage* page = score->GetPageAt(i);
        const CPart* part = page->GetPart();
        const IPropertiesOwner* properties = part ? part->GetDocumentProperties() : nullptr;
        // The page draws from its own corner, so the origin moves to the sheet and is put back
        // afterwards; the next sheet's fill counts from the original origin.
        dc.SetViewportOrigin({origin.x + left, origin.y + top});
        m_painter->SetDocument(properties);
        m_painter->Begin(&dc, false, false);
        page->Draw(*m_painter, properties);
        m_painter->End();
        dc.SetViewportOrigin(origin);
    }
}

}  // namespace corv
