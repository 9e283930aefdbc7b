/*
 * Implements the box record that ties a rectangle to an owning symbol and a staff entry. Setting a
 * box orders its corners and registers its index with the owner; drawing, filtering, highlighting
 * and drag handles are then passed on to that owner, and do nothing or answer false without one.
 * Releasing undoes the links and marks the record free, but handing the index back to the pool is
 * left to the caller.
 */
#include "layout/CLayoutBox.h"

#include <algorithm>
#include <cstdlib>

#include "base/ScoreKinds.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "layout/ILayoutItem.h"
#include "layout/ILayoutOwner.h"
#include "model/CChunk.h"
#include "model/CScoreObject.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

void CLayoutBox::Init(CLayoutBoxPool& pool, int index) {
    // The rectangle and value also keep what the record last held, so they mean nothing until Set
    // or SetRect is called. Storing the pool is what makes IsFree answer false.
    m_layoutItem = nullptr;
    m_owner = nullptr;
    m_flags = 0;
    m_extra = nullptr;
    m_pool = &pool;
    m_index = index;
}

void CLayoutBox::SetRect(ILayoutOwner* owner, std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
                         std::int32_t value) {
    m_x1 = std::min(xa, xb);
    m_y1 = std::min(ya, yb);
    m_x2 = std::max(xa, xb);
    m_y2 = std::max(ya, yb);
    m_value = value;
    m_owner = owner;
}

void CLayoutBox::Set(ILayoutOwner* owner, std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
                     std::int32_t value) {
    // The fields are stored before registering, so the owner finds a complete box if it looks the
    // index up. A record without a pool is free and is not registered.
    SetRect(owner, xa, ya, xb, yb, value);
    if (m_owner != nullptr && m_pool != nullptr)
        m_owner->AddLayoutBox(*m_pool, m_index);
}

void CLayoutBox::SetOwner(ILayoutOwner* owner) {
    // A previous owner is not told of the change.
    m_owner = owner;
    if (m_owner != nullptr && m_pool != nullptr)
        m_owner->AddLayoutBox(*m_pool, m_index);
}

void CLayoutBox::Unlist() {
    // The flags tell the staff entry which of its lists holds the index, so they must be the same
    // now as when the box was listed.
    if (m_layoutItem != nullptr)
        m_layoutItem->RemoveLayoutBoxIndex(m_index, m_flags);
    // Only the pool pointer is cleared; the owner and staff entry pointers stay in the record
    // until Init.
    m_pool = nullptr;
}

void CLayoutBox::Release() {
    // The owner is told first, while the record is still intact and in use.
    if (m_owner != nullptr)
        m_owner->RemoveLayoutBox(m_index, false);
    Unlist();
}

void CLayoutBox::Detach() {
    Unlist();
}

void CLayoutBox::Draw(CScorePainter& painter, int flags, const CRect* clip) const {
    if (m_owner == nullptr)
        return;
    // Only the x range goes into the clip test, so a box above or below the clip rectangle is
    // still drawn.
    const std::pair<int, int> span{m_x1, m_x2};
    if (clip != nullptr && !painter.IsSpanVisible(&span, clip))
        return;
    const auto* chunk = dynamic_cast<const CChunk*>(&m_owner->GetLayoutObject());
    if (chunk == nullptr)
        return;
    // A metronome mark that is not displayed keeps its boxes for the editor but is never drawn.
    if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk); mark && !mark->GetData().display)
        return;
    // The state is read from the owner at each draw, so selecting or highlighting a symbol needs
    // no change to its boxes.
    if (chunk->IsSelected())
        flags |= kColorSelected;
    if (chunk->IsHighlighted())
        flags |= kColorHighlighted;
    if (chunk->IsHidden())
        flags |= kColorHidden;
    chunk->Draw(painter, *this, flags);
}

void CLayoutBox::DrawColumnJoin(CScorePainter& painter, const CLayoutBox* previous, const CLayoutBox* next) const {
    if (m_owner == nullptr)
        return;
    if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(&m_owner->GetLayoutObject()))
        event->DrawLyrics(painter, *this, previous, next);
}

void CLayoutBox::DrawOwnerBoxes(CScorePainter& painter, const ILayoutItem* entry, int flags) const {
    if (m_owner == nullptr)
        return;
    if (const auto* chunk = dynamic_cast<const CChunk*>(&m_owner->GetLayoutObject()))
        chunk->DrawAllBoxes(painter, entry, flags);
}

bool CLayoutBox::MatchesFilter(int filter, int tool, int options) const {
    if (m_owner == nullptr)
        return false;
    const auto* chunk = dynamic_cast<const CChunk*>(&m_owner->GetLayoutObject());
    // An owner that is not a chunk can never be picked.
    return chunk != nullptr && chunk->MatchesFilter(filter, tool, options);
}

void CLayoutBox::HighlightOwner() {
    if (m_owner != nullptr)
        m_owner->GetLayoutObject().Highlight();
}

void CLayoutBox::UnhighlightOwner() {
    if (m_owner != nullptr)
        m_owner->GetLayoutObject().Unhighlight();
}

bool CLayoutBox::IsOwnerSelected() const {
    return m_owner != nullptr && m_owner->GetLayoutObject().IsSelected();
}

void CLayoutBox::CreateOwnerHandles(CDragHandlePool& pool, std::vector<int>& handles) {
    if (m_layoutItem == nullptr || m_owner == nullptr)
        return;
    // Barlines on an ossia entry get no handles; other symbols there do.
    if (m_layoutItem->IsOssia() && m_owner->GetLayoutObject().GetKind() == kBarlineKind)
        return;
    m_owner->CreateDragHandles(pool, handles, *this);
}

std::int32_t CLayoutBox::GetStaffSpace() const {
    return m_layoutItem != nullptr ? m_layoutItem->GetStaffSpace() : 0;
}

// Larger y is higher, so true means the centre lies below y. A box from 256 to 512 has its centre
// at 384: y = 385 gives true, y = 384 gives false.
bool CLayoutBox::IsCentreAbove(std::int32_t y) const {
    // In 64 bits: staff positions carry the staff flags high up, and two of them may not add up in 32.
    return (static_cast<std::int64_t>(m_y1) + m_y2) / 2 < y;
}

// Tests the other box's centre against this box widened by half the other's size. In x, with this
// box at 0 to 10, another at 10 to 20 has centre 15 and half width 5, and 15 <= 10 + 5 counts as
// touching; one at 11 to 21 has centre 16 and misses.
bool CLayoutBox::Intersects(const CLayoutBox& other) const {
    const std::int64_t cx = (static_cast<std::int64_t>(other.m_x1) + other.m_x2) / 2;
    const std::int64_t cy = (static_cast<std::int64_t>(other.m_y1) + other.m_y2) / 2;
    const std::int64_t hw = std::llabs(static_cast<std::int64_t>(other.m_x2) - other.m_x1) / 2;
    const std::int64_t hh = std::llabs(static_cast<std::int64_t>(other.m_y2) - other.m_y1) / 2;
    return m_x1 - hw <= cx && cx <= m_x2 + hw && m_y1 - hh <= cy && cy <= m_y2 + hh;
}

}  // namespace corv
