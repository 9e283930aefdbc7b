// The part's walks over its pages for the views: registering them with a painter and laying out their
// symbols, drawing those the clip rectangle meets (as score pages, or as image pages with the part's scans),
// and collecting the symbol boxes a rubber band meets. The score runs each over its parts in order, which is
// the order of its page list.

#include <algorithm>

#include "layout/CHitList.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/PageImageList.h"
#include "platform/gdi/CDeviceContext.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {
namespace {

// A staff step as the layout boxes keep it: 256 positions per step, with the staff flags.
std::int64_t StepToPosition(std::int32_t step) {
    // The mask keeps 24 bits, so the shift by eight still fits in 32: step 3 becomes 768.
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(step) & 0xFFFFFFU) << 8);
}

// Every symbol box of the page's staff rows that meets the rectangle (page units of the page, corners in any
// order).
template <typename Visit>
void ForEachBoxInRect(const CScorePage& page, CLayoutBoxPool& pool, const CRect& rect, Visit visit) {
    // Only the horizontal corners are sorted here. The vertical ones are sorted after their
    // conversion to staff positions, so it doesn't matter whether steps grow up or down the page.
    const int left = std::min(rect.left, rect.right);
    const int right = std::max(rect.left, rect.right);
    for (int l = 0; l < page.GetLineCount(); ++l) {
        const CSystemLayout& line = *page.GetLine(l);
        for (int s = 0; s < line.GetStaffCount(); ++s) {
            const CStaffLayout& entry = *line.GetStaff(s);
            // Box x values count from the left edge of their staff row, so the rectangle is
            // shifted for each row: a left of 1000 on a row starting at 300 becomes 700. The
            // 64-bit subtraction can't overflow.
            const std::int64_t x1 = std::int64_t{left} - entry.GetLeftX();
            const std::int64_t x2 = std::int64_t{right} - entry.GetLeftX();
            const std::int64_t p1 = StepToPosition(entry.YToStep(rect.top));
            const std::int64_t p2 = StepToPosition(entry.YToStep(rect.bottom));
            const std::int64_t low = std::min(p1, p2);
            const std::int64_t high = std::max(p1, p2);
            // A row holds only indices into the score's box pool. Entries marked free are passed
            // over, and the comparisons are inclusive, so a box that just touches the rectangle
            // counts.
            for (const int index : entry.GetLayoutBoxIndices()) {
                CLayoutBox& box = pool[index];
                if (!box.IsFree() && box.GetX1() <= x2 && box.GetX2() >= x1 && box.GetY1() <= high &&
                    box.GetY2() >= low)
                    visit(box);
            }
        }
    }
}

// Both rectangles need ordered corners. Shared edges count as meeting: one ending at x 100 meets
// one starting at x 100.
bool Meets(const CRect& a, const CRect& b) {
    return !(a.right < b.left || a.left > b.right || a.bottom < b.top || a.top > b.bottom);
}

constexpr std::uint32_t kInk = 0xFF000000;
// The paper of a scan: drawn transparent, so that the image page's own colour shows through.
constexpr std::uint32_t kPaper = 0xFFFFFFFF;
// The paper's colour without its alpha byte; it has to match kPaper, or the paper would be drawn
// opaque.
constexpr ColorRef kTransparentPaper = 0xFFFFFF;

// The view borrows the pixels, so the vector must outlive it.
CBitmapView ViewOf(int width, int height, const std::vector<std::uint32_t>& pixels) {
    return {width, height, width, std::span<const std::uint32_t>(pixels)};
}

// A scan the zoom enlarges, page at `rect` (device pixels): the part of it inside the clip, straight from the
// scan. A whole enlarged page is not kept; at the highest zoom one would take hundreds of megabytes.
void DrawEnlargedScan(CDeviceContext& device, const PageImageEntry& entry, const CRect& rect, const CRect& clip,
                      const PageImageEntry::TScaledSize& size) {
    const CPageBitmap& scan = entry.GetBitmap();
    // The overlap of page, clip and drawn scan. The scan starts at the page's top left corner and
    // may be smaller than the page, so its own right and bottom limit the area too.
    const CRect shown{std::max(rect.left, clip.left), std::max(rect.top, clip.top),
                      std::min({rect.right, clip.right, rect.left + size.width}),
                      std::min({rect.bottom, clip.bottom, rect.top + size.height})};
    // Without an overlap the differences come out zero or negative; leaving here keeps a negative
    // one from becoming a huge size_t in the allocation below.
    if (shown.Width() < 1 || shown.Height() < 1)
        return;
    std::vector<std::uint32_t> part(static_cast<std::size_t>(shown.Width()) * static_cast<std::size_t>(shown.Height()));
    for (int y = 0; y < shown.Height(); ++y) {
        // Maps a drawn row back to the scan row it shows: with a 1000-row scan drawn 2500 high,
        // row 1250 reads scan row 500. The offset stays below size.height because of the clipping
        // above, so the result stays below scan.height. The product is taken in 64 bits, as it can
        // exceed an int at high zoom.
        const auto sy =
            static_cast<int>(static_cast<std::int64_t>(shown.top - rect.top + y) * scan.height / size.height);
        std::uint32_t* to = part.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.Width());
        for (int x = 0; x < shown.Width(); ++x) {
            const auto sx =
                static_cast<int>(static_cast<std::int64_t>(shown.left - rect.left + x) * scan.width / size.width);
            to[x] = scan.GetPixel(sx, sy) ? kInk : kPaper;
        }
    }
    device.TransparentBitmap(shown.left, shown.top, shown.Width(), shown.Height(),
                             ViewOf(shown.Width(), shown.Height(), part), kTransparentPaper, 0, 0);
}

}  // namespace

void CPart::BuildPainterLayout(CScorePainter& painter) {
    if (!m_score)
        return;
    // The methods below hand the score's page index to the painter, so the painter must hold the
    // pages in the order of the score's page list. Registering them here in part order keeps the
    // two in step.
    for (int i = 0; i < GetPageCount(); ++i) {
        if (CScorePage* page = GetPage(i)) {
            page->RegisterLayout(painter);
            page->BuildLayoutBoxes(m_score->GetLayoutBoxPool());
        }
    }
}

void CPart::DrawPages(CScorePainter& painter, CDeviceContext& device, const CRect& clip, bool black, bool rendered,
                      const CSystemLayout* handlesLine) const {
    if (!m_score)
        return;
    const IPropertiesOwner* properties = GetDocumentProperties();
    for (int i = 0; i < GetPageCount(); ++i) {
        const CScorePage* page = GetPage(i);
        // A missing page and one the score doesn't list both give a negative index, which must be
        // caught before the cast to size_t.
        const int index = page ? m_score->GetPageIndex(page) : -1;
        if (index < 0 || !Meets(painter.GetPageRect(static_cast<std::size_t>(index)), clip))
            continue;
        painter.SetDocument(properties);
        painter.Begin(&device, black, rendered);
        page->Draw(painter, properties, handlesLine);
        painter.End();
    }
}

// Each visible page ends in one of three ways: with a reduced scan from the cache, with an
// enlarged scan drawn directly from the source, or without a scan when its entry is missing,
// unloaded or has an empty size. The view owns the cache and passes the same one for each drawing,
// which is what saves reducing the scans again.
void CPart::DrawPagesWithImages(CScorePainter& painter, CDeviceContext& device, const CRect& clip,
                                TPageImageCache& cache) const {
    if (!m_score)
        return;
    // Scans reduced at another zoom are of no use any more.
    if (cache.zoom != painter.Zoom()) {
        // A fresh cache has zoom 0, so its first drawing at a real zoom comes through here and
        // sizes it to the slots.
        ClearPageImageBitmaps(cache);
        cache.zoom = painter.Zoom();
    }
    const IPropertiesOwner* properties = GetDocumentProperties();
    for (int i = 0; i < GetPageCount(); ++i) {
        const CScorePage* page = GetPage(i);
        const int index = page ? m_score->GetPageIndex(page) : -1;
        if (index < 0)
            continue;
        const CRect rect = painter.GetPageRect(static_cast<std::size_t>(index));
        if (!Meets(rect, clip))
            continue;
        painter.SetDocument(properties);
        painter.Begin(&device, false, false);
        // Scans are looked up by the page's number within the part (i), while the painter counts
        // pages over the whole score (index).
        const PageImageEntry* entry = m_pageImages.GetEntry(i);
        // Working out the size is cheap and makes no bitmap, so it can be compared with the cached
        // one on each drawing.
        const auto size = entry && entry->IsLoaded()
                              ? entry->GetDrawnSize(painter.Zoom(), page->GetWidth(), page->GetHeight())
                              : std::nullopt;
        const TPageImageBitmap* bitmap = nullptr;
        if (size && size->width > 0 && size->height > 0) {
            const auto slot = static_cast<std::size_t>(i);
            if (cache.bitmaps.size() <= slot)
                cache.bitmaps.resize(slot + 1);
            // Only zoom and size tell whether the cached scan still fits. Another scan put into
            // this slot with the same drawn size would go unnoticed, so ClearPageImageBitmaps must
            // run after such a change.
            std::unique_ptr<TPageImageBitmap>& cached = cache.bitmaps[slot];
            // A page whose size changed since needs its scan reduced again.
            if (!cached || cached->width != size->width || cached->height != size->height)
                cached = m_pageImages.GetScaledBitmap(i, painter.Zoom(), page->GetWidth(), page->GetHeight());
            // Still null when the drawn size exceeds the scan in either direction, for example a
            // scan 2000 pixels wide drawn at 3000. Asking again at the next drawing costs little,
            // because GetScaledBitmap gives up before allocating.
            bitmap = cached.get();
        }
        if (bitmap) {
            const CBitmapView view = ViewOf(bitmap->width, bitmap->height, bitmap->pixels);
            page->DrawPageImage(painter, &view, clip);
        } else {
            // The page goes first, without an image, and the enlarged scan is laid over it; the
            // other way round the page would be painted over the scan.
            page->DrawPageImage(painter, nullptr, clip);
            if (size && size->width > 0 && size->height > 0)
                DrawEnlargedScan(device, *entry, rect, clip, *size);
        }
        painter.End();
    }
}

void CPart::ClearPageImageBitmaps(TPageImageCache& cache) const {
    m_pageImages.ClearCachedBitmaps(cache);
}

void CPart::FillPageImageItems(std::vector<TPageImageItem>& items) const {
    m_pageImages.FillItems(items, m_index);
    // Pages past the last slot get empty items, so they can be assigned a scan as well: with two
    // slots and five pages, items for slots 2, 3 and 4 are added here. Slots beyond the page count
    // were already listed above.
    for (int page = m_pageImages.GetSlotCount(); page < GetPageCount(); ++page) {
        TPageImageItem item;
        item.partIndex = m_index;
        item.slot = page;
        items.push_back(std::move(item));
    }
}

void CPart::SelectInPages(CHitList& list, const CScorePainter& painter, int filter, int tool, int options) const {
    if (!m_score)
        return;
    // The band is in the coordinates of the painter's page origins, so it is moved into each
    // page's own coordinates below. Its corners may stay in any order, as ForEachBoxInRect sorts
    // them.
    const CRect band = list.GetArea();
    for (int i = 0; i < GetPageCount(); ++i) {
        const CScorePage* page = GetPage(i);
        const int index = page ? m_score->GetPageIndex(page) : -1;
        if (index < 0)
            continue;
        const CPoint origin = painter.GetPageOrigin(static_cast<std::size_t>(index));
        const CRect rect{band.left - origin.x, band.top - origin.y, band.right - origin.x, band.bottom - origin.y};
        ForEachBoxInRect(*page, m_score->GetLayoutBoxPool(), rect, [&](CLayoutBox& box) {
            if (!box.MatchesFilter(filter, tool, options))
                return;
            // The list collects objects, not boxes: an owner with several boxes in the band is
            // added once.
            if (CScoreObject* owner = &box.GetOwner()->GetLayoutObject(); !list.ContainsCandidate(owner))
                list.AddCandidate(owner);
        });
    }
}

// Answers with the first page, in part order, that has a staff row at the point. Both out
// parameters may be null, and they are written only on a hit, so callers must not read them after
// a null result.
CStaffLayout* CPart::HitTestPages(const CScorePainter& painter, std::int32_t x, std::int32_t y, CSystemLayout** line,
                                  CScorePage** page) const {
    if (!m_score)
        return nullptr;
    for (int i = 0; i < GetPageCount(); ++i) {
        CScorePage* each = GetPage(i);
        const int index = each ? m_score->GetPageIndex(each) : -1;
        // The painter may hold fewer pages than the score lists, for instance before the layout
        // was registered; such pages can't be hit.
        if (index < 0 || static_cast<std::size_t>(index) >= painter.Pages().size())
            continue;
        const CPoint origin = painter.GetPageOrigin(static_cast<std::size_t>(index));
        CSystemLayout* found = nullptr;
        if (CStaffLayout* entry = each->HitTestLine(x - origin.x, y - origin.y, &found)) {
            if (line)
                *line = found;
            if (page)
                *page = each;
            return entry;
        }
    }
    return nullptr;
}

void CScore::BuildPainterLayout(CScorePainter& painter) {
    for (const auto& each : m_parts) {
        // A score part that is not a CPart has no pages of this kind and is passed over, here and
        // in the score's other walks.
        if (auto* part = dynamic_cast<CPart*>(each.get()))
            part->BuildPainterLayout(painter);
    }
    // Comes once, after the last part has registered its pages and built its boxes.
    painter.ComputeTypicalSpace();
}

void CScore::DrawPages(CScorePainter& painter, CDeviceContext& device, const CRect& clip, bool black, bool rendered,
                       const CSystemLayout* handlesLine) const {
    for (const auto& each : m_parts) {
        if (const auto* part = dynamic_cast<const CPart*>(each.get()))
            part->DrawPages(painter, device, clip, black, rendered, handlesLine);
    }
}

// Gives one cache per score part at the same index, including parts that are not a CPart, whose
// cache stays unused. Bitmaps of assigned slots are dropped, so the next drawing reduces those
// scans afresh.
void CScore::CollectPageImageCaches(std::vector<TPageImageCache>& caches) const {
    caches.resize(m_parts.size());
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (const auto* part = dynamic_cast<const CPart*>(m_parts[i].get()))
            part->ClearPageImageBitmaps(caches[i]);
    }
}

void CScore::DrawPagesWithImages(CScorePainter& painter, CDeviceContext& device, const CRect& clip,
                                 std::vector<TPageImageCache>& caches) const {
    // Only grows, so existing caches keep their bitmaps; caches[i] must exist for each part below.
    if (caches.size() < m_parts.size())
        caches.resize(m_parts.size());
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (const auto* part = dynamic_cast<const CPart*>(m_parts[i].get()))
            part->DrawPagesWithImages(painter, device, clip, caches[i]);
    }
}

// Items are appended part by part and nothing is cleared first, so a caller wanting a fresh list
// passes an empty vector.
void CScore::FillPageImageItems(std::vector<TPageImageItem>& items) const {
    for (const auto& each : m_parts) {
        if (const auto* part = dynamic_cast<const CPart*>(each.get()))
            part->FillPageImageItems(items);
    }
}

}  // namespace corv
