#include "layout/CDragHandle.h"

#include "layout/CLayoutPool.h"
#include "layout/ILayoutItem.h"
#include "layout/ILayoutOwner.h"

namespace corv {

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

void CDragHandle::Release() {
    if (m_owner != nullptr)
        m_owner->RemoveDragHandle(m_index, false);
    if (m_layoutItem != nullptr)
        m_layoutItem->RemoveDragHandleIndex(m_index);
    if (CDragHandle* partner = GetPartner())
        partner->m_partner = -1;
}

}  // namespace corv
