// Putting a duration chunk into a voice slot of a vertical event.

#include "symbols/COpStemIns.h"

#include <cstdint>

#include "base/ScoreKinds.h"
#include "model/CKindFactory.h"
#include "model/CScore.h"
#include "model/ChunkRecords.h"
#include "symbols/CDurationChunk.h"
#include "symbols/COpStemDel.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

COpStemIns::COpStemIns(CVerticalEventChunk* event, int voice, TKindCode kind, int code, TObjectId id)
    : m_voice(voice), m_code(code), m_kind(kind) {
    SetPathFromChunk(event);
    Ids()[kChild] = id;
}

COpStemIns::COpStemIns(const CScoreAtomOperation& path, int voice, TKindCode kind, int code,
                       std::vector<std::uint8_t> record)
    : m_voice(voice), m_code(code), m_kind(kind), m_record(std::move(record)) {
    CopyPathFrom(path);
    // Only the event is looked up: the chunk is not there yet.
    SetDepth(1);
}

bool COpStemIns::IsInsertableKind(TKindCode kind) {
    return kind == kStemKind || kind == kTabulatureStemKind || kind == kRestKind;
}

bool COpStemIns::Apply() {
    auto* event = dynamic_cast<CVerticalEventChunk*>(GetChunk());
    const TObjectId id = GetPath()[kChild];
    if (!event || id == 0 || !IsInsertableKind(m_kind) || event->FindChildById(id))
        return false;
    std::unique_ptr<CScoreObject> object = GetRoot()->GetKindFactory().Create(m_kind, id);
    auto* chunk = dynamic_cast<CDurationChunk*>(object.get());
    if (!chunk)
        return false;
    if (m_record.empty()) {
        chunk->SetDurationCode(m_code);
    } else if (!LoadKeptChunkRecord(*chunk, m_record)) {
        return false;
    }
    // Taking a slot fixes an unset remembered first voice; a chunk brought back keeps the one it had.
    const std::uint8_t orderKey = chunk->GetOrderKey();
    int slot = m_voice;
    if (!event->AddDurationChunk(*chunk, slot))
        return false;
    object.release();
    if (!m_record.empty())
        chunk->SetParam(CDurationChunk::kParamOrderKey, orderKey);
    m_voice = slot;
    return true;
}

std::unique_ptr<CAtomOperation> COpStemIns::CreateAtomInverse() const {
    return std::make_unique<COpStemDel>(*this);
}

}  // namespace corv
