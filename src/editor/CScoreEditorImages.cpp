// The image pane's side of the editor: the scanned page of every score page drawn at the page's place (the parts
// reduce their scans to the zoom once and keep them in the editor's caches), and the map from a point on a staff
// to the same place on its scan for the magnifier.

#include "editor/CScoreEditor.h"

#include "editor/IScoreEditorHost.h"
#include "layout/CStaffLayout.h"
#include "model/CMeasure.h"
#include "model/CScore.h"

#include <algorithm>

namespace corv {

void CScoreEditor::RefreshSourceImages() {
    m_pageImageCaches.clear();
    if (m_host.IsPageImageMode())
        m_score.CollectPageImageCaches(m_pageImageCaches);
}

void CScoreEditor::DrawSourceImages(CDeviceContext& dc, const CRect& clip) {
    EnsureInSync();
    m_score.DrawPagesWithImages(m_painter, dc, clip, m_pageImageCaches);
}

CPoint CScoreEditor::MapToSourceImage(CPoint point, int& imagePage) {
    imagePage = -1;
    if (!EnsureInSync() || m_staff == nullptr)
        return point;
    const CPoint at = ToPagePoint(point);
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!m_staff->FindMeasureAt(at.x, measure, offset, true) || measure == nullptr)
        return point;
    const SourceImageRect& rect = measure->GetSourceImageRect();
    if (!rect.HasImage())
        return point;
    const std::int64_t width = std::max<std::int32_t>(measure->GetSystemWidth(), 1);
    const std::int64_t x = rect.left + offset * (static_cast<std::int64_t>(rect.right) - rect.left) / width;
    // The staff's bottom line goes to the scan's bottom edge, its top line to the top edge.
    const std::int64_t bottomY = m_staff->StepToY(CStaffLayout::kBottomLineStep);
    const std::int64_t topY = m_staff->StepToY(CStaffLayout::kTopLineStep);
    const std::int64_t span = bottomY != topY ? bottomY - topY : 1;
    const std::int64_t y = rect.bottom + (at.y - bottomY) * (static_cast<std::int64_t>(rect.bottom) - rect.top) / span;
    imagePage = rect.page;
    return {static_cast<int>(x), static_cast<int>(y)};
}

}  // namespace corv
