// Bringing a deleted symbol back into its measure.

#include "model/COpMeasureChunkIns.h"

#include "model/CKindFactory.h"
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

COpMeasureChunkIns::COpMeasureChunkIns(CMeasure* measure, TObjectId id, TKindCode kind, std::int32_t position,
                                       std::vector<std::uint8_t> record)
    : m_kind(kind), m_position(position), m_index(-1), m_record(std::move(record)) {
    SetPathFromMeasure(measure, Ids(), Objects());
    // The path taken from the measure ends there, so the symbol's id is entered at the chunk level
    // for Apply, and later the inverse, to read.
    Ids()[kChunk] = id;
    SetDepth(0);
}

bool COpMeasureChunkIns::Apply() {
    CMeasure* measure = GetMeasure();
    const TObjectId id = GetPath()[kChunk];
    // An id of 0 counts as no id, and an id already present in the measure is refused, so one
    // measure does not get two symbols under the same id.
    if (!measure || id == 0 || measure->FindChunkById(id))
        return false;
    std::unique_ptr<CMeasureChunk> made = MakeChunk(GetRoot()->GetKindFactory(), m_kind, id, m_record);
    if (!made)
        return false;
    // Record and position are in place before the symbol is attached, so the measure receives it
    // complete. A failure in MakeChunk returns earlier, with the measure untouched.
    made->SetPosition(m_position);
    CMeasureChunk* chunk = made.release();
    chunk->AttachToMeasure(*measure);
    // An index of 2 makes it the saved chunk at index 2; -1 leaves it where attaching put it.
    if (m_index >= 0)
        measure->MoveChunkToSavedIndex(*chunk, m_index);
    return true;
}

std::unique_ptr<CMeasureChunk> COpMeasureChunkIns::MakeChunk(const CKindFactory& kinds, TKindCode kind, TObjectId id,
                                                             const std::vector<std::uint8_t>& record) {
    std::unique_ptr<CScoreObject> object = kinds.Create(kind, id);
    auto* chunk = dynamic_cast<CMeasureChunk*>(object.get());
    if (!chunk)
        return nullptr;
    // Ownership passes from the base pointer to the typed one, and the release straight after
    // keeps the object from being deleted twice. When the cast fails, the first pointer still owns
    // the object and destroys it.
    std::unique_ptr<CMeasureChunk> made(chunk);
    object.release();
    // An empty record skips loading and gives a bare symbol; if loading fails, the half-read
    // symbol is destroyed on return.
    if (!record.empty() && !LoadKeptChunkRecord(*made, record))
        return nullptr;
    return made;
}

std::unique_ptr<CAtomOperation> COpMeasureChunkIns::CreateAtomInverse() const {
    return std::make_unique<COpMeasureChunkDel>(*this);
}

}  // namespace corv
