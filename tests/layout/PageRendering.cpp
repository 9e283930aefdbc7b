#include "layout/PageRendering.h"

#include "layout/CScorePage.h"
#include "layout/ViewMode.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "properties/IPropertiesOwner.h"

namespace corv::test {

CPageRenderer::CPageRenderer(CScore& score, double zoom) : m_score(score), m_painter(&score.GetTextStyles().Styles()) {
    m_painter.SetZoom(zoom);
    m_painter.ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
    for (int i = 0; i < score.GetPageCount(); ++i) {
        score.GetPageAt(i)->RegisterLayout(m_painter);
        score.GetPageAt(i)->BuildLayoutBoxes(score.GetLayoutBoxPool());
    }
    m_painter.ComputeTypicalSpace();
}

int CPageRenderer::PixelWidth(const CScorePage& page) const {
    return m_painter.Scale(page.GetWidth());
}

int CPageRenderer::PixelHeight(const CScorePage& page) const {
    return m_painter.Scale(page.GetHeight());
}

void CPageRenderer::Draw(const CScorePage& page, CDeviceContext& device, bool printing) {
    const CPart* part = page.GetPart();
    const IPropertiesOwner* properties = part ? part->GetDocumentProperties() : nullptr;
    m_painter.SetDocument(properties);
    m_painter.Begin(&device, printing, printing);
    page.Draw(m_painter, properties);
    m_painter.End();
}

}  // namespace corv::test
