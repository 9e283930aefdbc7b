// Bringing a deleted symbol back into its measure.

#include "model/COpMeasureChunkIns.h"

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/COpMeasureChunkDel.h"
#include "model/CScore.h"
#include "model/ChunkRecords.h"

namespace corv {

COpMeasureChunkIns::COpMeasureChunkIns(const CScoreAtomOperation& path, TKindCode kind, std::int32_t position,
                                       int index, std::vector<std::uint8_t> record)
    : m_kind(kind), m_position(position), m_index(index), m_record(std::move(record)) {
    CopyPathFrom(path);
    // Only the measure is looked up: the symbol is not there yet.
    SetDepth(0);
}

bool COpMeasureChunkIns::Apply() {
    CMeasure* measure = GetMeasure();
    const TObjectId id = GetPath()[kChunk];
    if (!measure || id == 0 || measure->FindChunkById(id))
        return false;
    std::unique_ptr<CScoreObject> object = GetRoot()->GetKindFactory().Create(m_kind, id);
    auto* chunk = dynamic_cast<CMeasureChunk*>(object.get());
    if (!chunk)
        return false;
    if (!m_record.empty() && !LoadKeptChunkRecord(*chunk, m_record))
        return false;
    chunk->SetPosition(m_position);
    object.release();
    chunk->AttachToMeasure(*measure);
    if (m_index >= 0)
        measure->MoveChunkTo(*chunk, m_index);
    return true;
}

std::unique_ptr<CAtomOperation> COpMeasureChunkIns::CreateAtomInverse() const {
    return std::make_unique<COpMeasureChunkDel>(*this);
}

}  // namespace corv
