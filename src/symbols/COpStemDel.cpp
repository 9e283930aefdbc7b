// Deleting a duration chunk from its vertical event, keeping what brings it back.

#include "symbols/COpStemDel.h"

#include "model/ChunkRecords.h"
#include "symbols/CDurationChunk.h"
#include "symbols/COpStemIns.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

COpStemDel::COpStemDel(CDurationChunk* chunk) {
    SetPathFromChunk(chunk->GetVerticalEvent());
    SetPathLevel(kChild, chunk);
    SetDepth(2);
}

COpStemDel::COpStemDel(const CScoreAtomOperation& insertion) {
    CopyPathFrom(insertion);
    SetDepth(2);
}

bool COpStemDel::Apply() {
    auto* chunk = dynamic_cast<CDurationChunk*>(Objects()[kChild]);
    // A beam lists its stems in the file, and that link would be lost; a tuplet holds what lies between its
    // anchors and lets the chunk go as it leaves its event (the undo of an insertion under a tuplet takes the
    // chunk out this way).
    if (!chunk || chunk->IsInBeam())
        return false;
    m_voice = chunk->GetVoice();
    m_code = chunk->GetDurationCode();
    m_kind = chunk->GetKind();
    // The chunk's own record; what hangs under it (note heads) is deleted by operations recorded before this.
    m_record = KeepChunkRecord(*chunk);
    chunk->RemoveFromVerticalEvent(true);
    return true;
}

std::unique_ptr<CAtomOperation> COpStemDel::CreateAtomInverse() const {
    return std::make_unique<COpStemIns>(*this, m_voice, m_kind, m_code, m_record);
}

}  // namespace corv
