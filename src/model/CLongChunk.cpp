/*
 * Answers for one visible piece of a spanning marking by combining the piece's own stored lengths
 * with what its data object reports. Deletion and visibility go to the data object, so acting on
 * one piece acts on the whole marking.
 */
#include "model/CLongChunk.h"

#include "model/CLongChunkData.h"

namespace corv {

CLongChunk::CLongChunk(TKindCode kind, TObjectId id) : CMeasureChunk(kind, id) {
    SetPosition(kPiecePosition);
}

std::int32_t CLongChunk::GetLengthBefore(std::int32_t unit) const {
    // With a stored length of 400 and a start extension of 30, a later piece answers 370 and the
    // starting piece 400.
    const CLongChunkData* data = GetExtentData();
    return StartsHere() || !data ? m_lengthBefore : m_lengthBefore - data->GetStartExtension(unit);
}

std::int32_t CLongChunk::GetLengthAfter(std::int32_t unit) const {
    const CLongChunkData* data = GetExtentData();
    return EndsHere() || !data ? m_lengthAfter : m_lengthAfter + data->GetEndExtension(unit);
}

std::int32_t CLongChunk::GetStartExtension(std::int32_t unit) const {
    const CLongChunkData* data = GetExtentData();
    return StartsHere() && data ? data->GetStartExtension(unit) : 0;
}

std::int32_t CLongChunk::GetEndExtension(std::int32_t unit) const {
    const CLongChunkData* data = GetExtentData();
    return EndsHere() && data ? data->GetEndExtension(unit) : 0;
}

bool CLongChunk::Delete(COperationRecorder* recorder) {
    CLongChunkData* data = GetData();
    return data && data->DeleteWithUndo(recorder);
}

bool CLongChunk::IsHidden() const {
    const CLongChunkData* data = GetData();
    return data ? data->IsHidden() : CMeasureChunk::IsHidden();
}

void CLongChunk::SetHidden(bool hidden) {
    // Without a data object nothing is stored, and IsHidden keeps answering from the chunk's own
    // flag.
    if (CLongChunkData* data = GetData())
        data->SetHidden(hidden);
}

}  // namespace corv
