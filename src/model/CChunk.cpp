#include "model/CChunk.h"

#include <algorithm>

#include "base/CDizWriteStream.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"

namespace corv {
namespace {

// Removes the first occurrence of index; false when the list lacks it.
bool EraseIndex(std::vector<int>& indices, int index) {
    const auto found = std::find(indices.begin(), indices.end(), index);
    if (found == indices.end())
        return false;
    indices.erase(found);
    return true;
}

}  // namespace

CChunk::~CChunk() {
    // Taken out of the members first: releasing a record calls back into RemoveLayoutBox or RemoveDragHandle,
    // which must find nothing left to remove.
    const std::vector<int> boxes = std::move(m_layoutBoxes);
    const std::vector<int> handles = std::move(m_dragHandles);
    m_layoutBoxes.clear();
    m_dragHandles.clear();
    if (m_layoutBoxPool) {
        for (int index : boxes) {
            (*m_layoutBoxPool)[index].SetOwnerField(nullptr);
            (*m_layoutBoxPool)[index].Release();
            m_layoutBoxPool->Free(index);
        }
    }
    if (m_dragHandlePool) {
        for (int index : handles) {
            (*m_dragHandlePool)[index].Release();
            m_dragHandlePool->Free(index);
        }
    }
}

void CChunk::AddDragHandle(CDragHandlePool& pool, int index) {
    if (!m_dragHandlePool)
        m_dragHandlePool = &pool;
    m_dragHandles.push_back(index);
}

void CChunk::RemoveDragHandle(int index, bool release) {
    if (!EraseIndex(m_dragHandles, index) || !release || !m_dragHandlePool)
        return;
    (*m_dragHandlePool)[index].Release();
    m_dragHandlePool->Free(index);
}

void CChunk::AddLayoutBox(CLayoutBoxPool& pool, int index) {
    if (!m_layoutBoxPool)
        m_layoutBoxPool = &pool;
    m_layoutBoxes.push_back(index);
}

void CChunk::RemoveLayoutBox(int index, bool release) {
    if (!EraseIndex(m_layoutBoxes, index) || !m_layoutBoxPool)
        return;
    CLayoutBox& box = (*m_layoutBoxPool)[index];
    box.SetOwnerField(nullptr);
    if (release) {
        box.Release();
        m_layoutBoxPool->Free(index);
    }
}

const CLayoutBox* CChunk::GetLayoutBox(std::size_t i) const {
    if (!m_layoutBoxPool || i >= m_layoutBoxes.size())
        return nullptr;
    return &(*m_layoutBoxPool)[m_layoutBoxes[i]];
}

void CChunk::Save(CDizWriteStream& out, bool selectionOnly) {
    out.BeginChunk(GetKind(), CScoreObject::GetId());
    WriteBody(out, selectionOnly);
    out.EndChunk();
    SaveDependants(out, selectionOnly);
}

void CChunk::InitReferences() {
    PrepareReferences(3);
}

void CChunk::SetOwnerReference(TObjectId id) {
    InitReferences();
    if (GetReferenceCount(0) == 0)
        AddReference(0, id);
    else
        SetReference(0, 0, id);
}

void CChunk::Load(CDizReadStream&) {
    InitReferences();
}

void CChunk::DrawAllBoxes(CScorePainter& painter, const ILayoutItem* entry, int flags) const {
    if (!m_layoutBoxPool)
        return;
    // A copy: the indices stay the record of truth while the owner draws.
    const std::vector<int> boxes = m_layoutBoxes;
    for (const int index : boxes) {
        const CLayoutBox& box = (*m_layoutBoxPool)[index];
        if (!box.IsFree())
            box.Draw(painter, flags | (entry && box.GetLayoutItem() == entry ? kColorActiveStaff : 0), nullptr);
    }
}

}  // namespace corv
