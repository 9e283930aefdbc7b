#include "layout/CDragHandle.h"

#include "layout/CLayoutPool.h"
#include "layout/ILayoutItem.h"
#include "layout/ILayoutOwner.h"

#include <algorithm>
#include <optional>

namespace corv {
namespace {

// Whether the staff entry still lists the handle: a released handle keeps its old contents, owner included.
bool IsListed(const ILayoutItem& item, int index) {
    const std::vector<int> handles = item.GetDragHandles();
    return std::find(handles.begin(), handles.end(), index) != handles.end();
}

}  // namespace

int CDragHandle::Create(CDragHandlePool& pool, ILayoutOwner* owner, std::int32_t x, std::int32_t y, std::int32_t kind,
                        ILayoutItem* item, std::vector<int>& handles) {
    const int index = pool.Alloc();
    CDragHandle& handle = pool[index];
    handle.Set(x, y, 0, owner, kind);
    handle.SetLayoutItem(item);
    handles.push_back(index);
    return index;
}

void CDragHandle::Init(CDragHandlePool& pool, int index) {
    m_layoutItem = nullptr;
    m_xOffset = 0;
    m_flags = 0;
    m_pool = &pool;
    m_index = index;
    m_partner = -1;
}

void CDragHandle::Set(std::int32_t x, std::int32_t y, std::int32_t mode, ILayoutOwner* owner, std::int32_t kind) {
    m_x = x;
    m_y = y;
    m_mode = mode;
    m_owner = owner;
    m_kind = kind;
    if (m_owner != nullptr && m_pool != nullptr)
        m_owner->AddDragHandle(*m_pool, m_index);
}

void CDragHandle::Pair(int otherIndex) {
    if (m_pool == nullptr || otherIndex < 0 || otherIndex >= m_pool->Capacity() || otherIndex == m_index)
        return;
    CDragHandle& other = (*m_pool)[otherIndex];
    if (m_partner >= 0)
        (*m_pool)[m_partner].m_partner = -1;
    if (other.m_partner >= 0)
        (*m_pool)[other.m_partner].m_partner = -1;
    m_partner = otherIndex;
    other.m_partner = m_index;
}

CDragHandle* CDragHandle::GetPartner() const {
    return (m_pool != nullptr && m_partner >= 0) ? &(*m_pool)[m_partner] : nullptr;
}

TDragHandleIdentity CDragHandle::GetIdentity() const {
    const TObjectId ownerId = m_owner != nullptr ? m_owner->GetLayoutObject().GetId() : 0;
    return {ownerId, m_mode, m_kind};
}

bool CDragHandle::IsOwnerSelected() const {
    return m_owner != nullptr && m_owner->GetLayoutObject().IsSelected();
}

void CDragHandle::BeginDrag() {
    if (m_owner != nullptr)
        m_owner->SetAssociatedHighlight(true);
}

void CDragHandle::MoveTo(std::int32_t x, std::int32_t y, COperationRecorder* recorder) {
    if (m_owner == nullptr || m_layoutItem == nullptr)
        return;
    // The owner's edit may re-lay out the page and move this record: keep what is needed afterwards.
    ILayoutOwner* owner = m_owner;
    ILayoutItem* item = m_layoutItem;
    const int index = m_index;
    owner->SetAssociatedHighlight(false);
    std::optional<std::int32_t> ownerX;
    if ((m_flags & kDragHandleEntryRelativeX) != 0)
        ownerX = x - m_layoutItem->GetLeftX();
    else if (owner->KeepsXInOwnMeasure())
        ownerX = m_layoutItem->XInOwnerMeasure(*owner, x);
    else
        ownerX = m_layoutItem->XInMeasureAt(x);
    if (ownerX)
        owner->DragHandle(*this, *ownerX, y, recorder);
    // The edit may have rebuilt the owner away (a span piece whose bar the marking left): its handles then left
    // the entry's list with it, and the marking lit itself up again.
    if (IsListed(*item, index))
        owner->SetAssociatedHighlight(true);
}

void CDragHandle::MoveBy(std::int32_t dx, std::int32_t dy, COperationRecorder* recorder) {
    MoveTo(m_x + dx, m_y + dy, recorder);
}

void CDragHandle::Drag(std::int32_t x, std::int32_t y, COperationRecorder* recorder) {
    if (!IsOwnerSelected() || m_layoutItem == nullptr) {
        MoveTo(x, y, recorder);
        return;
    }
    // The entry moves the handles of every selected owner, this one's among them.
    m_layoutItem->MoveHandlesOf(recorder, x - m_x, y - m_y, m_kind);
}

void CDragHandle::Release() {
    if (m_owner != nullptr)
        m_owner->RemoveDragHandle(m_index, false);
    if (m_layoutItem != nullptr)
        m_layoutItem->RemoveDragHandleIndex(m_index);
    if (CDragHandle* partner = GetPartner())
        partner->m_partner = -1;
}

}  // namespace corv
