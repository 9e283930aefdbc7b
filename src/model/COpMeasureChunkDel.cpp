// Deleting a symbol from its measure, keeping what brings it back.

#include "model/COpMeasureChunkDel.h"

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/COpMeasureChunkIns.h"
#include "model/ChunkRecords.h"

namespace corv {

COpMeasureChunkDel::COpMeasureChunkDel(CMeasureChunk* chunk) {
    SetPathFromChunk(chunk);
}

COpMeasureChunkDel::COpMeasureChunkDel(const CScoreAtomOperation& insertion) {
    CopyPathFrom(insertion);
    SetDepth(1);
}

bool COpMeasureChunkDel::Apply() {
    CMeasure* measure = GetMeasure();
    CMeasureChunk* chunk = GetChunk();
    m_kind = chunk->GetKind();
    m_position = chunk->GetPosition();
    m_index = measure->SavedIndexOfChunk(*chunk);
    // The record only, not the records of what the symbol owns: deletions of owned objects are recorded before
    // this one and brought back after it.
    m_record = KeepChunkRecord(*chunk);
    return chunk->DetachFromMeasure(*measure, true, nullptr);
}

std::unique_ptr<CAtomOperation> COpMeasureChunkDel::CreateAtomInverse() const {
    return std::make_unique<COpMeasureChunkIns>(*this, m_kind, m_position, m_index, m_record);
}

}  // namespace corv
