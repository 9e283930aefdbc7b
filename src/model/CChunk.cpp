/*
 * Keeps a symbol's indices into two shared layout pools and gives the records back on removal or
 * destruction. Both lists live in one block that the first Add call creates; the other functions
 * accept its absence. Removing without release drops the index but leaves the record in its pool.
 * The rest writes the symbol to a stream and prepares its reference rows.
 */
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
    // Taken out of the member first: releasing a record calls back into RemoveLayoutBox or RemoveDragHandle,
    // which must find nothing left to remove.
    const std::unique_ptr<TLayoutRecords> layout = std::move(m_layout);
    if (!layout)
        return;
    if (layout->boxPool) {
        for (int index : layout->boxes) {
            (*layout->boxPool)[index].SetOwnerField(nullptr);
            (*layout->boxPool)[index].Release();
            layout->boxPool->Free(index);
        }
    }
    if (layout->handlePool) {
        for (int index : layout->handles) {
            (*layout->handlePool)[index].Release();
            layout->handlePool->Free(index);
        }
    }
}

const std::vector<int>& CChunk::NoIndices() {
    // The getters return references, so a chunk without records needs an empty vector that
    // outlives the call.
    static const std::vector<int> none;
    return none;
}

CChunk::TLayoutRecords& CChunk::LayoutRecords() {
    if (!m_layout)
        m_layout = std::make_unique<TLayoutRecords>();
    return *m_layout;
}

void CChunk::AddDragHandle(CDragHandlePool& pool, int index) {
    TLayoutRecords& layout = LayoutRecords();
    // Only the first pool is remembered, and later indices are looked up in it, so a chunk's
    // handles must all come from one pool.
    if (!layout.handlePool)
        layout.handlePool = &pool;
    layout.handles.push_back(index);
}

void CChunk::RemoveDragHandle(int index, bool release) {
    // EraseIndex runs before `release` is tested, so the index leaves the list either way. It is
    // also gone before Release, so a nested call for the same index returns here.
    if (!m_layout || !EraseIndex(m_layout->handles, index) || !release || !m_layout->handlePool)
        return;
    (*m_layout->handlePool)[index].Release();
    m_layout->handlePool->Free(index);
}

void CChunk::AddLayoutBox(CLayoutBoxPool& pool, int index) {
    TLayoutRecords& layout = LayoutRecords();
    if (!layout.boxPool)
        layout.boxPool = &pool;
    layout.boxes.push_back(index);
}

void CChunk::RemoveLayoutBox(int index, bool release) {
    if (!m_layout || !EraseIndex(m_layout->boxes, index) || !m_layout->boxPool)
        return;
    CLayoutBox& box = (*m_layout->boxPool)[index];
    // Cleared even when the box is not released, so that it does not go on naming a chunk that no
    // longer lists it.
    box.SetOwnerField(nullptr);
    if (release) {
        box.Release();
        m_layout->boxPool->Free(index);
    }
}

const CLayoutBox* CChunk::GetLayoutBox(std::size_t i) const {
    if (!m_layout || !m_layout->boxPool || i >= m_layout->boxes.size())
        return nullptr;
    return &(*m_layout->boxPool)[m_layout->boxes[i]];
}

void CChunk::Save(CDizWriteStream& out, bool selectionOnly) {
    // The qualified call bypasses overrides of GetId, so the record carries the object's own id
    // even where a subclass answers another one.
    out.BeginChunk(GetKind(), CScoreObject::GetId());
    WriteBody(out, selectionOnly);
    out.EndChunk();
    // Called after EndChunk, so owned records follow this one instead of being nested in its body.
    SaveDependants(out, selectionOnly);
}

void CChunk::InitReferences() {
    PrepareReferences(3);
}

void CChunk::SetOwnerReference(TObjectId id) {
    InitReferences();
    // An owner already in row 0 is replaced, not followed by a second entry.
    if (GetReferenceCount(0) == 0)
        AddReference(0, id);
    else
        SetReference(0, 0, id);
}

// Reads nothing from the stream, matching the empty body that a plain WriteBody produces.
void CChunk::Load(CDizReadStream&) {
    InitReferences();
}

void CChunk::DrawAllBoxes(CScorePainter& painter, const ILayoutItem* entry, int flags) const {
    if (!m_layout || !m_layout->boxPool)
        return;
    // A copy: the indices stay the record of truth while the owner draws.
    const CLayoutBoxPool& pool = *m_layout->boxPool;
    const std::vector<int> boxes = m_layout->boxes;
    for (const int index : boxes) {
        // A listed index may refer to a slot that is free by now, hence the test before drawing.
        const CLayoutBox& box = pool[index];
        if (!box.IsFree())
            box.Draw(painter, flags | (entry && box.GetLayoutItem() == entry ? kColorActiveStaff : 0), nullptr);
    }
}

}  // namespace corv
