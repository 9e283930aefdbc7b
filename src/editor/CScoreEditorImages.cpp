// The image pane's side of the editor: the scanned page of every score page drawn at the page's place, reduced to
// the zoom once and kept, and the map from a point on a staff to the same place on its scan for the magnifier.

#include "editor/CScoreEditor.h"

#include "editor/IScoreEditorHost.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/PageImageList.h"
#include "platform/gdi/CDeviceContext.h"

#include <algorithm>

namespace corv {

namespace {

constexpr std::uint32_t kInk = 0xFF000000;
// The paper of a scan: drawn transparent, so that the image page's own colour shows through.
constexpr std::uint32_t kPaper = 0xFFFFFFFF;
constexpr ColorRef kTransparentPaper = 0xFFFFFF;

// The source range [first, last) that target index i of `target` covers in `source`; at least one source index.
std::pair<int, int> SourceSpan(int i, int target, int source) {
    const auto first = static_cast<int>(static_cast<std::int64_t>(i) * source / target);
    const auto last = static_cast<int>(static_cast<std::int64_t>(i + 1) * source / target);
    return {first, std::max(last, first + 1)};
}

// The scan reduced to width x height: a pixel is ink when any scan pixel it covers is, so that one-pixel staff
// lines and stems survive the reduction. Never larger than the scan.
std::vector<std::uint32_t> ReduceScan(const CPageBitmap& scan, int width, int height) {
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = SourceSpan(x, width, scan.width);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kPaper);
    for (int y = 0; y < height; ++y) {
        const auto [top, bottom] = SourceSpan(y, height, scan.height);
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const auto [left, right] = columns[static_cast<std::size_t>(x)];
            bool ink = false;
            for (int sy = top; sy < bottom && !ink; ++sy)
                for (int sx = left; sx < right && !ink; ++sx)
                    ink = scan.GetPixel(sx, sy);
            if (ink)
                row[x] = kInk;
        }
    }
    return pixels;
}

// The size a scan is drawn at for the zoom. The entry takes a whole-number percent, and the zoom of a view is a
// fraction near 1 at 100 %: the size is asked for a thousand times the zoom and divided back.
std::optional<PageImageEntry::TScaledSize> ScaledSize(const PageImageEntry& entry, double zoom,
                                                      const CScorePage& page) {
    constexpr int kFinerZoom = 1000;
    auto size = entry.GetScaledSize(static_cast<int>(zoom * kFinerZoom), page.GetWidth(), page.GetHeight());
    if (size) {
        size->width /= kFinerZoom;
        size->height /= kFinerZoom;
    }
    return size;
}

// The part's scan of the page, when it could be read.
const PageImageEntry* LoadedScan(const CScorePage& page) {
    CPart* part = page.GetPart();
    const PageImageEntry* entry = part != nullptr ? part->GetPageImages().GetEntry(page.GetPageIndex()) : nullptr;
    return entry != nullptr && entry->IsLoaded() ? entry : nullptr;
}

CBitmapView ViewOf(int width, int height, const std::vector<std::uint32_t>& pixels) {
    return {width, height, width, std::span<const std::uint32_t>(pixels)};
}

}  // namespace

void CScoreEditor::ClearPageImageCache() {
    m_pageImageCache.clear();
    m_pageImageZoom = 0;
}

void CScoreEditor::RefreshSourceImages() {
    ClearPageImageCache();
    if (!m_host.IsPageImageMode())
        return;
    m_pageImageCache.resize(static_cast<std::size_t>(m_score.GetPartCount()));
    for (int i = 0; i < m_score.GetPartCount(); ++i)
        if (const auto* part = dynamic_cast<const CPart*>(m_score.GetPart(i)))
            m_pageImageCache[static_cast<std::size_t>(i)].resize(static_cast<std::size_t>(part->GetPageCount()));
    m_pageImageZoom = GetZoom();
}

const CScoreEditor::TPageImageBitmap* CScoreEditor::CachedPageImage(const CScorePage& page) {
    const PageImageEntry* entry = LoadedScan(page);
    const auto size = entry != nullptr ? ScaledSize(*entry, GetZoom(), page) : std::nullopt;
    const CPageBitmap* scan = entry != nullptr ? &entry->GetBitmap() : nullptr;
    if (!size || size->width <= 0 || size->height <= 0 || size->width > scan->width || size->height > scan->height)
        return nullptr;
    if (m_pageImageZoom != GetZoom())
        ClearPageImageCache();
    m_pageImageZoom = GetZoom();
    const auto partIndex = static_cast<std::size_t>(std::max(page.GetPart()->GetPartIndex(), 0));
    if (m_pageImageCache.size() <= partIndex)
        m_pageImageCache.resize(partIndex + 1);
    auto& slots = m_pageImageCache[partIndex];
    const auto slot = static_cast<std::size_t>(page.GetPageIndex());
    if (slots.size() <= slot)
        slots.resize(slot + 1);
    std::unique_ptr<TPageImageBitmap>& cached = slots[slot];
    if (!cached || cached->width != size->width || cached->height != size->height) {
        cached = std::make_unique<TPageImageBitmap>();
        cached->width = size->width;
        cached->height = size->height;
        cached->pixels = ReduceScan(*scan, size->width, size->height);
    }
    return cached.get();
}

void CScoreEditor::DrawSourceImages(CDeviceContext& dc, const CRect& clip) {
    EnsureInSync();
    m_painter.SetDocument(nullptr);
    m_painter.Begin(&dc, false, false);
    for (int i = 0; i < m_score.GetPageCount(); ++i) {
        const CRect rect = m_painter.GetPageRect(static_cast<std::size_t>(i));
        if (rect.right < clip.left || rect.left > clip.right || rect.bottom < clip.top || rect.top > clip.bottom)
            continue;
        const CScorePage& page = *m_score.GetPageAt(i);
        if (const TPageImageBitmap* image = CachedPageImage(page)) {
            const CBitmapView view = ViewOf(image->width, image->height, image->pixels);
            page.DrawPageImage(m_painter, &view, clip);
            continue;
        }
        page.DrawPageImage(m_painter, nullptr, clip);
        const PageImageEntry* entry = LoadedScan(page);
        const auto size = entry != nullptr ? ScaledSize(*entry, GetZoom(), page) : std::nullopt;
        if (!size || size->width <= 0 || size->height <= 0)
            continue;
        // Enlarged by the zoom: the visible part only, straight from the scan. A whole enlarged page is not kept;
        // at the highest zoom one would take hundreds of megabytes.
        const CPageBitmap& scan = entry->GetBitmap();
        const CRect shown{std::max(rect.left, clip.left), std::max(rect.top, clip.top),
                          std::min({rect.right, clip.right, rect.left + size->width}),
                          std::min({rect.bottom, clip.bottom, rect.top + size->height})};
        if (shown.Width() < 1 || shown.Height() < 1)
            continue;
        std::vector<std::uint32_t> part(static_cast<std::size_t>(shown.Width()) *
                                        static_cast<std::size_t>(shown.Height()));
        for (int y = 0; y < shown.Height(); ++y) {
            const auto sy =
                static_cast<int>(static_cast<std::int64_t>(shown.top - rect.top + y) * scan.height / size->height);
            std::uint32_t* to = part.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.Width());
            for (int x = 0; x < shown.Width(); ++x) {
                const auto sx =
                    static_cast<int>(static_cast<std::int64_t>(shown.left - rect.left + x) * scan.width / size->width);
                to[x] = scan.GetPixel(sx, sy) ? kInk : kPaper;
            }
        }
        dc.TransparentBitmap(shown.left, shown.top, shown.Width(), shown.Height(),
                             ViewOf(shown.Width(), shown.Height(), part), kTransparentPaper, 0, 0);
    }
    m_painter.End();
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
