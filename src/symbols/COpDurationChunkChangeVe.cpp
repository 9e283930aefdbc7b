// Moving a duration chunk into another vertical event.

#include "symbols/COpDurationChunkChangeVe.h"

#include "model/CMeasure.h"
#include "model/IChunkMeasure.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

COpDurationChunkChangeVe::COpDurationChunkChangeVe(CDurationChunk* chunk, CVerticalEventChunk* destination, int voice)
    : m_newVoice(voice) {
    SetPathFromChunk(chunk->GetVerticalEvent());
    SetPathLevel(kChild, chunk);
    SetDepth(2);
    SetPathFromMeasure(dynamic_cast<CMeasure*>(&destination->GetMeasure()->GetMeasureObject()), m_otherIds,
                       m_otherObjects);
    m_otherIds[kChunk] = destination->CScoreObject::GetId();
}

COpDurationChunkChangeVe::COpDurationChunkChangeVe(const COpDurationChunkChangeVe& of, int voice) : m_newVoice(voice) {
    // The chunk now sits in the other event: that becomes the own path, the first event the destination.
    CopyPathFrom(of);
    Ids() = of.m_otherIds;
    Ids()[kChild] = of.GetPath()[kChild];
    m_otherIds = of.GetPath();
    m_otherIds[kChild] = 0;
}

bool COpDurationChunkChangeVe::Apply() {
    if (!ResolvePath(GetRoot(), m_otherIds, m_otherObjects))
        return false;
    auto* destination = dynamic_cast<CVerticalEventChunk*>(m_otherObjects[kChunk]);
    auto* event = dynamic_cast<CVerticalEventChunk*>(GetChunk());
    auto* chunk = dynamic_cast<CDurationChunk*>(Objects()[kChild]);
    if (!destination || !event || !chunk || destination == event)
        return false;
    int slot = m_newVoice;
    if (slot == -1)
        slot = destination->GetFreeVoice();
    if (slot < 0 || slot >= CVerticalEventChunk::kVoiceSlots || !destination->IsVoiceFree(slot))
        return false;
    const int oldVoice = chunk->GetVoice();
    chunk->RemoveFromVerticalEvent(false);
    if (!destination->AddDurationChunk(*chunk, slot)) {
        int back = oldVoice;
        event->AddDurationChunk(*chunk, back);
        return false;
    }
    m_oldVoice = oldVoice;
    // A chord's accidentals hold from its event on to the end of its measure: both measures spell again, and
    // are reported again with the keys the new spelling gives (the move reported them before it).
    if (chunk->CanHoldNotes()) {
        event->RefreshPitches();
        destination->RefreshPitches();
        event->ReportChanged();
        destination->ReportChanged();
    }
    return true;
}

std::unique_ptr<CAtomOperation> COpDurationChunkChangeVe::CreateAtomInverse() const {
    return std::unique_ptr<CAtomOperation>(new COpDurationChunkChangeVe(*this, m_oldVoice));
}

}  // namespace corv
