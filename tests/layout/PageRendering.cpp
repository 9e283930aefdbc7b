/*
 * Lays out a whole score once and then draws single pages from it through one shared painter. The
 * constructor registers the pages and fills the score's box pool, so it has to run after the score
 * is loaded and paginated. Each drawing method then opens its own Begin/End pass on the given
 * device, which lets outlines and handles go over a page drawn earlier. The loader stands apart
 * and turns a file into a score, with a status that tells an unreadable file from a readable one
 * that holds no score.
 */
#include "layout/PageRendering.h"

#include "base/CDizReadStream.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/ViewMode.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "platform/gdi/CDeviceContext.h"
#include "properties/IPropertiesOwner.h"

namespace corv::test {

// The score is touched only after the file has been read, so an Unreadable result leaves it as it
// was. `error` is handed to the file read alone; a NotAScore result adds no reason to it.
DocumentLoad LoadScoreDocument(const std::filesystem::path& file, CStandaloneScoreDocument& document, CScore& score,
                               std::string& error) {
    CDizReadStream in(file.string(), &document);
    if (!in.LoadFile(&error))
        return DocumentLoad::Unreadable;
    score.SetDocument(&document);
    return score.LoadFromStream(&document, in) == ScoreLoadStatus::Loaded ? DocumentLoad::Loaded
                                                                          : DocumentLoad::NotAScore;
}

// The renderer keeps a reference to the score, which must therefore outlive it. Pages added after
// construction are not registered here.
CPageRenderer::CPageRenderer(CScore& score, double zoom) : m_score(score), m_painter(&score.GetTextStyles().Styles()) {
    m_painter.SetZoom(zoom);
    m_painter.ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
    for (int i = 0; i < score.GetPageCount(); ++i) {
        score.GetPageAt(i)->RegisterLayout(m_painter);
        score.GetPageAt(i)->BuildLayoutBoxes(score.GetLayoutBoxPool());
    }
    // Runs after the loop, when the staves of all the pages are known to the painter.
    m_painter.ComputeTypicalSpace();
}

int CPageRenderer::PixelWidth(const CScorePage& page) const {
    return m_painter.Scale(page.GetWidth());
}

int CPageRenderer::PixelHeight(const CScorePage& page) const {
    return m_painter.Scale(page.GetHeight());
}

// A page without a part is drawn with null properties. The painter gets them before Begin, and the
// page receives the same pointer.
void CPageRenderer::Draw(const CScorePage& page, CDeviceContext& device, bool printing) {
    const CPart* part = page.GetPart();
    const IPropertiesOwner* properties = part ? part->GetDocumentProperties() : nullptr;
    m_painter.SetDocument(properties);
    m_painter.Begin(&device, printing, printing);
    page.Draw(m_painter, properties);
    m_painter.End();
}

void CPageRenderer::DrawBoxOutlines(const CScorePage& page, CDeviceContext& device) {
    constexpr ColorRef kSymbolBox = MakeRgb(230, 0, 0);
    constexpr ColorRef kBarlineBox = MakeRgb(0, 0, 230);
    m_painter.Begin(&device, false, false);
    const CLayoutBoxPool& pool = m_score.GetLayoutBoxPool();
    for (int l = 0; l < page.GetLineCount(); ++l) {
        const CSystemLayout& line = *page.GetLine(l);
        for (int s = 0; s < line.GetStaffCount(); ++s) {
            const CStaffLayout& row = *line.GetStaff(s);
            m_painter.SetCurrentObject(&row);
            m_painter.UseStaffOrigin();
            const auto outline = [&](const std::vector<int>& boxes, ColorRef color) {
                const CPenSpec old = device.SelectPen({color, 1, PenStyle::Solid});
                for (const int index : boxes) {
                    // Rows hold indices, not boxes; they are looked up in the score's pool that
                    // the constructor filled.
                    const CLayoutBox& box = pool[index];
                    const int x1 = m_painter.DeviceX(box.GetX1());
                    const int x2 = m_painter.DeviceX(box.GetX2());
                    const int top = m_painter.StaffPosToY(box.GetY2());
                    const int bottom = m_painter.StaffPosToY(box.GetY1());
                    // The first corner is repeated as the fifth point because a polyline does not
                    // close itself.
                    const CPoint corners[] = {{x1, top}, {x2, top}, {x2, bottom}, {x1, bottom}, {x1, top}};
                    device.Polyline(corners);
                }
                device.SelectPen(old);
            };
            outline(row.GetLayoutBoxIndices(), kSymbolBox);
            outline(row.GetBarlineBoxIndices(), kBarlineBox);
        }
    }
    m_painter.End();
}

void CPageRenderer::DrawHandles(const CScorePage& page, CDeviceContext& device) {
    m_painter.Begin(&device, false, false);
    for (int l = 0; l < page.GetLineCount(); ++l) {
        const CSystemLayout& line = *page.GetLine(l);
        for (int s = 0; s < line.GetStaffCount(); ++s) {
            CStaffLayout& row = *line.GetStaff(s);
            row.BuildHandles(m_score.GetDragHandlePool());
            row.DrawHandles(m_painter);
        }
    }
    m_painter.End();
}

}  // namespace corv::test
