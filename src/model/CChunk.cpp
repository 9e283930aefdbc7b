#include "model/CChunk.h"

#include <algorithm>

#include "base/CDizWriteStream.h"
#include "model/IChunkRecordPool.h"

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
    if (m_layoutBoxPool) {
        for (int index : m_layoutBoxes)
            m_layoutBoxPool->ReleaseRecord(index);
    }
    if (m_dragHandlePool) {
        for (int index : m_dragHandles)
            m_dragHandlePool->ReleaseRecord(index);
    }
}

void CChunk::AddDragHandle(IChunkRecordPool& pool, int index) {
    if (!m_dragHandlePool)
        m_dragHandlePool = &pool;
    m_dragHandles.push_back(index);
}

void CChunk::RemoveDragHandle(int index, bool release) {
    if (EraseIndex(m_dragHandles, index) && release && m_dragHandlePool)
        m_dragHandlePool->ReleaseRecord(index);
}

void CChunk::AddLayoutBox(IChunkRecordPool& pool, int index) {
    if (!m_layoutBoxPool)
        m_layoutBoxPool = &pool;
    m_layoutBoxes.push_back(index);
}

void CChunk::RemoveLayoutBox(int index, bool release) {
    if (!EraseIndex(m_layoutBoxes, index) || !m_layoutBoxPool)
        return;
    if (release)
        m_layoutBoxPool->ReleaseRecord(index);
    else
        m_layoutBoxPool->ClearRecordOwner(index);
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

void CChunk::Load(CDizReadStream&) {
    InitReferences();
}

}  // namespace corv
