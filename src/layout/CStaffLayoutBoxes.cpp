// The staff row's layout: the boxes its measures and barlines build, their order for hit testing, what an ossia
// staff keeps of them, the drag handles their owners make, and the questions the editor asks of the row.

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "base/ScoreKinds.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "layout/CStaffLayout.h"
#include "layout/CSymbolSignMeasurer.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CChunk.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CSystem.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// Saturates instead of wrapping: a running x past the 32-bit range stays at the limit, so a very
// long row cannot turn into negative coordinates.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Staff steps (with the staff selector) as staff positions: 256 positions a step.
std::int32_t StepToPosition(std::int32_t step) {
    // Only the low 24 bits of the step survive, and the shift is done unsigned so that it cannot
    // overflow a signed value. Step 3 becomes 768, and step -1 becomes 0xFFFFFF00, which reads
    // back as -256, so order around zero is kept for small steps.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(step) & 0xFFFFFFU) << 8);
}

// The staff area of a measure, bottom line to top line of a five-line staff, in staff positions.
constexpr std::int32_t kStaffAreaBottom = 0x8800000;
// The difference of 0x800 is 2048 positions, which is eight steps of 256: the distance between the
// outer lines of five.
constexpr std::int32_t kStaffAreaTop = 0x8800800;

// Gives null for a box without an owner, for an owner of another kind, and for an object that
// fails the cast. The kind is compared first, so the cast runs just for objects that claim to be
// ossia pieces.
const CAnchoredSpanPiece* OssiaPieceOf(const CLayoutBox& box) {
    ILayoutOwner* owner = box.GetOwner();
    if (!owner || owner->GetLayoutObject().GetKind() != kOssiaPieceKind)
        return nullptr;
    return dynamic_cast<const CAnchoredSpanPiece*>(&owner->GetLayoutObject());
}

// A null filter accepts every box, even one without an owner. A filter that is present but empty
// accepts none, and an ownerless box fails against any filter, since it has no kind to compare.
bool Accepts(const std::vector<TKindCode>* filter, const CLayoutBox& box) {
    if (!filter)
        return true;
    const ILayoutOwner* owner = box.GetOwner();
    if (!owner)
        return false;
    const TKindCode kind = const_cast<ILayoutOwner*>(owner)->GetLayoutObject().GetKind();
    return std::find(filter->begin(), filter->end(), kind) != filter->end();
}

// All four edges count as inside. The point must already be relative to the row; it comes in 64
// bits so that subtracting the row's left edge beforehand cannot wrap.
bool Contains(const CLayoutBox& box, std::int64_t x, std::int64_t position) {
    return x >= box.GetX1() && x <= box.GetX2() && position >= box.GetY1() && position <= box.GetY2();
}

// Needs x1 <= x2 and y1 <= y2, which the callers arrange. Touching edges count: a box from 10 to
// 20 meets a range from 20 to 30, but not one from 21 to 30.
bool Meets(const CLayoutBox& box, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    return box.GetX1() <= x2 && box.GetX2() >= x1 && box.GetY1() <= y2 && box.GetY2() >= y1;
}

// The first of the handles listed that the test accepts, or null.
template <typename TTest>
CDragHandle* FirstHandle(CDragHandlePool* pool, const std::vector<int>& handles, TTest accepts) {
    if (!pool)
        return nullptr;
    for (const int index : handles) {
        // An index outside the pool's capacity is passed over, not treated as the end of the
        // search.
        if (index < 0 || index >= pool->Capacity())
            continue;
        CDragHandle& handle = (*pool)[index];
        if (accepts(handle))
            return &handle;
    }
    return nullptr;
}

// Every listed box of the row through its owner. A copy of the list: a box owner never changes it while drawing,
// but the indices stay the record of truth.
void DrawThroughBoxes(CScorePainter& painter, const CLayoutBoxPool& pool, std::vector<int> boxes,
                      const ILayoutItem* row, int flags) {
    for (const int index : boxes) {
        const CLayoutBox& box = pool[index];
        // The list can hold an index whose slot has since been freed or marked for another row, so
        // each box is checked again before its owner is used.
        if (box.IsFree() || !box.GetOwner() || box.GetLayoutItem() != row)
            continue;
        // Owners whose layout object is not a CChunk draw nothing here.
        if (const auto* chunk = dynamic_cast<const CChunk*>(&box.GetOwner()->GetLayoutObject()))
            chunk->Draw(painter, box, flags);
    }
}

}  // namespace

void CStaffLayout::LayoutMeasures(CLayoutBoxPool& pool, bool lyricsOnly) {
    // Must come before m_boxPool is replaced, because the old indices are released through the
    // pool they were built in. A lyrics-only call keeps m_boxes and m_barlineBoxes, so it has to
    // be given the same pool as the last full layout.
    ReleaseBoxes(lyricsOnly);
    m_boxPool = &pool;
    std::vector<int> built;
    if (lyricsOnly) {
        // Only the lyric boxes are built again, and none while the document hides lyrics.
        if (ShowsLyrics()) {
            std::int64_t x = 0;
            for (CMeasure* measure : m_measures) {
                if (!measure)
                    continue;
                // Boxes are placed relative to the row's start. x is summed in 64 bits and
                // narrowed only when handed over, so the running total itself stays exact.
                measure->LayoutLyrics(pool, Clamp32(x), m_staffSpace, built);
                x += measure->GetSystemWidth();
            }
        }
        SortIntoLists(built);
        // The mark is what later ties a box to this row: drawing and ReleaseBoxes both pass over a
        // box whose layout item is not this one.
        for (const int index : m_lyricBoxes)
            pool[index].SetLayoutItem(this);
        if (IsOssia()) {
            CollectOssiaExtents();
            DropBoxesOutsideOssias();
        }
        return;
    }
    // The row that draws the barlines carries the jumps; every row a box of each barline it shows. The end
    // barline of each system stands before the line's courtesy room.
    const bool jumps = m_line && m_line->GetBarlineStaff() == this;
    const std::vector<TSystemRecord>* records = m_line ? &m_line->GetRecords() : nullptr;
    std::int64_t x = 0;
    for (std::size_t i = 0; i < m_measures.size(); ++i) {
        CMeasure* measure = m_measures[i];
        if (!measure)
            continue;
        const bool lineEnd = i + 1 == m_measures.size();
        // Only the first measure gets an opening barline, at x 0. Every later measure starts at
        // the end barline of the one before it.
        if (i == 0 && m_line)
            measure->LayoutBarline(pool, true, 0, m_staffSpace, built, jumps, true);
        measure->LayoutChunks(pool, Clamp32(x), m_staffSpace, i == 0, lineEnd, built);
        // From here on x is the measure's right edge, which is where its end barline is measured
        // from.
        x += measure->GetSystemWidth();
        if (!m_line)
            continue;
        // Records are matched by index, but one is trusted only if it names the measure's own
        // system. With too few records or a mismatch the courtesy room counts as 0.
        const TSystemRecord* record =
            i < records->size() && (*records)[i].system == measure->GetSystem() ? &(*records)[i] : nullptr;
        const std::int32_t endRoom = record ? record->endRoom : 0;
        // With a right edge at 5000 and an end room of 300 the barline stands at 4700. A room
        // wider than x gives 0, not a negative place.
        measure->LayoutBarline(pool, false, Clamp32(std::clamp<std::int64_t>(x - endRoom, 0, 0x7fffffff)), m_staffSpace,
                               built, jumps, lineEnd);
    }
    SortIntoLists(built);
    // The copy has to be taken before the sort below, which destroys the build order that
    // DrawBoxes relies on.
    m_drawOrder = m_boxes;
    SortBoxesByArea();
    for (const std::vector<int>* list : {&m_boxes, &m_barlineBoxes, &m_lyricBoxes})
        for (const int index : *list)
            pool[index].SetLayoutItem(this);
    if (IsOssia()) {
        // The extents must be collected before the drop, which measures each box against them.
        CollectOssiaExtents();
        DropBoxesOutsideOssias();
    }
    m_laidOut = true;
}

// Appends to the lists without clearing them, so ReleaseBoxes has to run first. The lyric flag is
// tested before the barline flag; a box with both is a lyric box. RemoveLayoutBoxIndex tests in
// the same order and has to stay in step with this.
void CStaffLayout::SortIntoLists(std::vector<int>& built) {
    for (const int index : built) {
        const std::int32_t flags = (*m_boxPool)[index].GetFlags();
        if (flags & kLayoutBoxLyricList)
            m_lyricBoxes.push_back(index);
        else if (flags & kLayoutBoxBarlineList)
            m_barlineBoxes.push_back(index);
        else
            m_boxes.push_back(index);
    }
}

void CStaffLayout::ReleaseBoxes(bool lyricsOnly) {
    std::vector<int> boxes = std::move(m_lyricBoxes);
    // A moved-from vector has no promised contents, so it is emptied explicitly.
    m_lyricBoxes.clear();
    if (!lyricsOnly) {
        // Taken out of the members first: releasing a box calls back into RemoveLayoutBoxIndex.
        boxes.insert(boxes.end(), m_boxes.begin(), m_boxes.end());
        boxes.insert(boxes.end(), m_barlineBoxes.begin(), m_barlineBoxes.end());
        m_boxes.clear();
        m_barlineBoxes.clear();
        m_drawOrder.clear();
        // A lyrics-only release leaves this flag alone, because the other boxes stay in place.
        m_laidOut = false;
    }
    if (!m_boxPool)
        return;
    for (const int index : boxes) {
        CLayoutBox& box = (*m_boxPool)[index];
        if (box.IsFree() || box.GetLayoutItem() != this)
            continue;
        // The box is detached from the row first, then released, and its slot goes back to the
        // pool last, when nothing more is read from it.
        box.SetLayoutItem(nullptr);
        box.Release();
        m_boxPool->Free(index);
    }
}

// Forgets the index only; the box is neither released nor freed. The flags come from the pool to
// find the list it was filed in.
void CStaffLayout::RemoveBox(int index) {
    if (!m_boxPool || index < 0 || index >= m_boxPool->Capacity())
        return;
    RemoveLayoutBoxIndex(index, (*m_boxPool)[index].GetFlags());
}

// The flags must be those the box was filed under, or the wrong list is searched and nothing is
// removed. m_drawOrder is not touched: an index left there is passed over while drawing as long as
// its slot is free.
void CStaffLayout::RemoveLayoutBoxIndex(int index, int flags) {
    std::vector<int>& list = (flags & kLayoutBoxLyricList)     ? m_lyricBoxes
                             : (flags & kLayoutBoxBarlineList) ? m_barlineBoxes
                                                               : m_boxes;
    const auto found = std::find(list.begin(), list.end(), index);
    if (found != list.end())
        list.erase(found);
}

// Smallest area first, because HitTestBox returns the first box that contains the point: a small
// box lying on a large one can then still be hit. The sort is stable, so boxes of equal area keep
// their build order.
void CStaffLayout::SortBoxesByArea() {
    if (!m_boxPool)
        return;
    // Each side is capped, so the product of the two fits 64 bits without question.
    const auto area = [this](int index) {
        const CLayoutBox& box = (*m_boxPool)[index];
        // At the cap the area is 65535 * 65535 = 4294836225, which no longer fits 32 bits, hence
        // the 64-bit sides. Lengths beyond the cap compare as equal.
        const std::int64_t height = std::min<std::int64_t>(std::int64_t{box.GetY2()} - box.GetY1(), 65535);
        const std::int64_t width = std::min<std::int64_t>(std::int64_t{box.GetX2()} - box.GetX1(), 65535);
        return height * width;
    };
    std::stable_sort(m_boxes.begin(), m_boxes.end(), [&](int a, int b) { return area(a) < area(b); });
}

// Rebuilds the list from scratch, with one entry for each box of an ossia piece, in the same
// row-relative x as the boxes.
void CStaffLayout::CollectOssiaExtents() {
    m_ossiaExtents.clear();
    if (!m_boxPool)
        return;
    for (const int index : m_boxes) {
        const CLayoutBox& box = (*m_boxPool)[index];
        if (const CAnchoredSpanPiece* piece = OssiaPieceOf(box))
            m_ossiaExtents.push_back({box.GetX1(), box.GetX2(), static_cast<std::int32_t>(piece->GetId())});
    }
}

void CStaffLayout::DropBoxesOutsideOssias() {
    if (!m_boxPool)
        return;
    // Walks a copy, since releasing a box can call back and erase its index from m_boxes in
    // mid-loop.
    const std::vector<int> boxes = m_boxes;
    for (const int index : boxes) {
        CLayoutBox& box = (*m_boxPool)[index];
        // The ossia pieces' own boxes define the extents and are kept.
        if (OssiaPieceOf(box))
            continue;
        const bool touches = std::any_of(m_ossiaExtents.begin(), m_ossiaExtents.end(), [&](const TOssiaExtent& e) {
            const auto inside = [&](std::int32_t x) { return x >= e.from && x <= e.to; };
            // A box stays if either edge falls in an extent or if it spans the whole of it. For an
            // extent from 100 to 200, boxes 150 to 250 and 50 to 300 stay, while 201 to 300 goes.
            // If there are no extents, every box that is not an ossia piece is dropped.
            return inside(box.GetX1()) || inside(box.GetX2()) || (box.GetX1() < e.from && box.GetX2() > e.to);
        });
        if (touches)
            continue;
        box.Release();
        m_boxPool->Free(index);
    }
}

// Returns the first hit, trying m_boxes by rising area and then the barlines, so a barline is
// found only where no other accepted box covers the point. Lyric boxes are not tested. The pointer
// refers into the pool, not to a copy.
CLayoutBox* CStaffLayout::HitTestBox(std::int32_t x, std::int32_t step, const std::vector<TKindCode>* filter) const {
    if (!m_boxPool)
        return nullptr;
    // Boxes are stored relative to the row, so its left edge is taken off, widened first to avoid
    // overflow.
    const std::int64_t rowX = std::int64_t{x} - m_leftX;
    const std::int64_t position = StepToPosition(step);
    for (const std::vector<int>* list : {&m_boxes, &m_barlineBoxes}) {
        for (const int index : *list) {
            CLayoutBox& box = (*m_boxPool)[index];
            if (!box.IsFree() && Contains(box, rowX, position) && Accepts(filter, box))
                return &box;
        }
    }
    return nullptr;
}

// The corners may come in any order. A box the filter rejects is left as it was, neither selected
// nor unhighlighted. Barline and lyric boxes take no part.
void CStaffLayout::SelectBoxesInRect(std::int32_t x1, std::int32_t step1, std::int32_t x2, std::int32_t step2,
                                     const std::vector<TKindCode>* filter) const {
    if (!m_boxPool)
        return;
    const std::int64_t left = std::min<std::int64_t>(x1, x2) - m_leftX;
    const std::int64_t right = std::max<std::int64_t>(x1, x2) - m_leftX;
    // The minimum is taken after conversion, so low and high are ordered as positions even where
    // masking changed a step.
    const std::int64_t low = std::min(StepToPosition(step1), StepToPosition(step2));
    const std::int64_t high = std::max(StepToPosition(step1), StepToPosition(step2));
    // A copy, so the loop stays valid if an owner's reaction changes m_boxes.
    const std::vector<int> boxes = m_boxes;
    for (const int index : boxes) {
        CLayoutBox& box = (*m_boxPool)[index];
        if (box.IsFree() || !box.GetOwner() || !Accepts(filter, box))
            continue;
        if (Meets(box, left, low, right, high))
            box.GetOwner()->GetLayoutObject().Select();
        else
            box.UnhighlightOwner();
    }
}

// Appends to the caller's vector without clearing it. The vertical test uses the fixed staff area,
// so it comes out the same for each measure, however high its symbols reach.
void CStaffLayout::CollectMeasuresInRect(std::int32_t x1, std::int32_t step1, std::int32_t x2, std::int32_t step2,
                                         std::vector<CMeasure*>& measures) const {
    const std::int64_t left = std::min<std::int64_t>(x1, x2) - m_leftX;
    const std::int64_t right = std::max<std::int64_t>(x1, x2) - m_leftX;
    const std::int64_t low = std::min(StepToPosition(step1), StepToPosition(step2));
    const std::int64_t high = std::max(StepToPosition(step1), StepToPosition(step2));
    std::int64_t x = 0;
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        const std::int64_t width = measure->GetSystemWidth();
        // Edges are inclusive: with measures from 0 to 1000 and 1000 to 2000, a rectangle of no
        // width at 1000 collects both.
        if (x <= right && x + width >= left && kStaffAreaBottom <= high && kStaffAreaTop >= low)
            measures.push_back(measure);
        x += width;
    }
}

void CStaffLayout::DrawBoxes(CScorePainter& painter, int flags) const {
    // In the order the measures built the boxes: an event sets up what its chords and notes draw with.
    if (m_boxPool)
        DrawThroughBoxes(painter, *m_boxPool, m_drawOrder, this, flags);
}

// Barlines need no separate draw order, since SortBoxesByArea reorders only m_boxes and this list
// stays as built.
void CStaffLayout::DrawBarlines(CScorePainter& painter, int flags) const {
    if (m_boxPool)
        DrawThroughBoxes(painter, *m_boxPool, m_barlineBoxes, this, flags);
}

void CStaffLayout::DrawHandles(CScorePainter& painter) const {
    if (!m_handlePool)
        return;
    // The current object and origin are set once, ahead of the loop, and serve for all the row's
    // handles.
    painter.SetCurrentObject(this);
    painter.UseStaffOrigin();
    for (const int index : m_handles) {
        if (index >= 0 && index < m_handlePool->Capacity())
            painter.DrawHandle((*m_handlePool)[index]);
    }
}

// Needs the boxes of an earlier LayoutMeasures; without them the handle list ends up empty. Old
// handles are released before the pool is replaced, so that they go back to the pool they came
// from.
void CStaffLayout::BuildHandles(CDragHandlePool& pool) {
    ReleaseHandles();
    m_handlePool = &pool;
    if (m_boxPool) {
        for (const std::vector<int>* list : {&m_boxes, &m_barlineBoxes}) {
            // Copied because the owners are called during the walk and could change the row's
            // lists.
            const std::vector<int> boxes = *list;
            for (const int index : boxes)
                (*m_boxPool)[index].CreateOwnerHandles(pool, m_handles);
        }
    }
    // The first sung event carries the handle of the row's lyric baseline.
    if (m_boxPool && !m_lyricBoxes.empty()) {
        // The lyric list is never sorted, so its front is the first lyric box built. If its owner
        // is not a vertical event, no baseline handle is made.
        ILayoutOwner* owner = (*m_boxPool)[m_lyricBoxes.front()].GetOwner();
        if (auto* event = owner ? dynamic_cast<CVerticalEventChunk*>(&owner->GetLayoutObject()) : nullptr)
            event->AddLyricBaselineHandle(pool, m_handles, *this);
    }
    // The owners only append indices, so the row marks all the handles as its own in one pass at
    // the end.
    for (const int index : m_handles)
        pool[index].SetLayoutItem(this);
    m_handlesBuilt = true;
}

void CStaffLayout::ReleaseHandles() {
    // Taken out of the member first: releasing a handle calls back into RemoveDragHandleIndex.
    const std::vector<int> handles = std::move(m_handles);
    m_handles.clear();
    m_handlesBuilt = false;
    if (!m_handlePool)
        return;
    for (const int index : handles) {
        if (index < 0 || index >= m_handlePool->Capacity())
            continue;
        CDragHandle& handle = (*m_handlePool)[index];
        // Same order as for boxes: detach, release, then free the slot.
        handle.SetLayoutItem(nullptr);
        handle.Release();
        m_handlePool->Free(index);
    }
}

// Takes the index off the row's list and leaves the handle in its pool slot. An index that is not
// listed is ignored.
void CStaffLayout::RemoveHandle(int index) {
    const auto found = std::find(m_handles.begin(), m_handles.end(), index);
    if (found != m_handles.end())
        m_handles.erase(found);
}

void CStaffLayout::RemoveDragHandleIndex(int index) {
    RemoveHandle(index);
}

// Moves each handle of the given kind whose owner is selected, so one drag carries the whole
// selection along.
void CStaffLayout::MoveHandlesOf(COperationRecorder* recorder, std::int32_t dx, std::int32_t dy, std::int32_t kind) {
    if (!m_handlePool)
        return;
    // An owner's edit may re-lay out the row: walk a copy, and pass over what a move took out of the list.
    CDragHandlePool& pool = *m_handlePool;
    const std::vector<int> handles = m_handles;
    for (const int index : handles) {
        // The search runs in the live m_handles, not the copy: an index that an earlier move took
        // out fails it, and its slot is not touched.
        if (index < 0 || index >= pool.Capacity() ||
            std::find(m_handles.begin(), m_handles.end(), index) == m_handles.end())
            continue;
        CDragHandle& handle = pool[index];
        if (handle.GetKind() == kind && handle.IsOwnerSelected())
            handle.MoveBy(dx, dy, recorder);
    }
}

// Compares identities instead of indices, because a rebuild may put the same handle in another
// slot.
CDragHandle* CStaffLayout::FindHandle(const TDragHandleIdentity& identity) const {
    return FirstHandle(m_handlePool, m_handles,
                       [&identity](const CDragHandle& handle) { return handle.GetIdentity() == identity; });
}

// The reach is 3 device units on each axis, so a handle at 100 answers from 97 through 103. Where
// handles overlap, the first in the list wins, not the nearest.
CDragHandle* CStaffLayout::FindHandleAt(std::int32_t deviceX, std::int32_t deviceY) const {
    constexpr std::int64_t kReach = 3;
    return FirstHandle(m_handlePool, m_handles, [&](const CDragHandle& handle) {
        // Widened before subtracting, so that neither the difference nor its absolute value can
        // overflow.
        return std::abs(std::int64_t{handle.GetDeviceX()} - deviceX) <= kReach &&
               std::abs(std::int64_t{handle.GetDeviceY()} - deviceY) <= kReach;
    });
}

bool CStaffLayout::UsesVoice(int voice) const {
    return std::any_of(m_measures.begin(), m_measures.end(), [voice](const CMeasure* measure) {
        if (!measure)
            return false;
        const auto chunks = measure->GetChunks();
        return std::any_of(chunks.begin(), chunks.end(), [voice](const CMeasureChunk* chunk) {
            // An event holds its voices in slots.
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                return event->GetVoiceChunk(voice) != nullptr;
            // Any other chunk belongs to a single voice, so comparing that is enough.
            return chunk->GetVoice() == voice;
        });
    });
}

// Continues past the end of a measure into the following ones. Null comes back when the row has no
// further chunk of the kind, or when the measure holding the given chunk is not in this row.
CMeasureChunk* CStaffLayout::NextChunkOfKind(const CMeasureChunk* after, TKindCode kind) const {
    // From the measure that holds `after`, or from the row's first measure.
    auto measure = m_measures.begin();
    if (after) {
        // Null entries are ruled out first; otherwise a chunk without a measure would match an
        // empty place in the row.
        measure = std::find_if(m_measures.begin(), m_measures.end(),
                               [after](const CMeasure* each) { return each && after->GetMeasure() == each; });
        if (measure == m_measures.end())
            return nullptr;
    }
    for (; measure != m_measures.end(); ++measure) {
        if (!*measure)
            continue;
        if (CMeasureChunk* found = (*measure)->FindNextChunkOfKind(after, kind))
            return found;
        // The starting chunk only has meaning in its own measure; the later ones are searched from
        // their beginning.
        after = nullptr;
    }
    return nullptr;
}

CMeasureChunk* CStaffLayout::FindFirstVerticalEvent() const {
    return NextChunkOfKind(nullptr, kVerticalEventKind);
}

// Looks at the first measure alone, and gives 0 if the row is empty or that entry is null.
std::int32_t CStaffLayout::GetLeadingWidth(std::int32_t space) const {
    const CMeasure* first = m_measures.empty() ? nullptr : m_measures.front();
    return first ? CSymbolSignMeasurer::Instance().ClefWidth(*first, space) : 0;
}

// The row's first measure always shows its key. Further on a key takes room only in the measure
// where it begins: if one starts at index 2 and still holds at index 3, index 2 gets a width and
// index 3 gets 0. A bad index or a measure without a key also gives 0.
std::int32_t CStaffLayout::GetKeyWidth(int measureIndex, std::int32_t space) const {
    if (measureIndex < 0 || measureIndex >= static_cast<int>(m_measures.size()) || !m_measures[measureIndex])
        return 0;
    const CMeasure& measure = *m_measures[measureIndex];
    const CKeySignatureChunk* key = measure.GetKeySignature();
    if (!key)
        return 0;
    if (measureIndex == 0)
        return CSymbolSignMeasurer::Instance().KeyWidth(*key, space, false);
    return key->GetFirstMeasure() == &measure ? CSymbolSignMeasurer::Instance().KeyWidth(*key, space, true) : 0;
}

// The largest count of any one event, not a sum: events with 1, 3 and 2 lyrics give 3, and a row
// without events gives 0.
int CStaffLayout::GetLyricLineCount() const {
    int count = 0;
    for (const CMeasure* measure : m_measures) {
        // A null measure stands in as an empty span, so the inner loop simply does not run.
        for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>{}) {
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                count = std::max(count, event->GetLyricCount());
        }
    }
    return count;
}

// Stops at the first event with text on the line. A row without events counts as empty.
bool CStaffLayout::IsLyricLineEmpty(int line) const {
    for (const CMeasure* measure : m_measures) {
        for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>{}) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            if (event && !event->GetLyric(line).IsEmpty())
                return false;
        }
    }
    return true;
}

}  // namespace corv
