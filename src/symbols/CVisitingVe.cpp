/*
 * Carries an event's cross-staff notes through the pitch pass of the neighbouring staff's measure.
 * The pass hands over the running state, IsInPlace decides whether the owner still belongs beside
 * this measure, and the owner's chords then write into that state and are spelt from it. A change
 * of position re-sorts the measure before its pitches are recomputed, since accidentals depend on
 * the order of the columns.
 */
#include "symbols/CVisitingVe.h"

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

CVisitingVe::CVisitingVe(TObjectId id, CVerticalEventChunk* owner, std::int32_t staffFlag)
    : CVeBaseChunk(kVisitingEventKind, id), m_owner(owner), m_staffFlag(staffFlag) {}

CVisitingVe::~CVisitingVe() {
    if (m_owner)
        m_owner->ForgetVisitingVe(*this);
}

bool CVisitingVe::IsInPlace() const {
    if (!m_owner || !GetMeasure())
        return false;
    const CMeasure* neighbour = m_owner->GetMeasureForStaff(m_staffFlag);
    // The link must hold both ways: the owner's neighbour is this measure, and the owner lists
    // this very column.
    return neighbour && static_cast<const IChunkMeasure*>(neighbour) == GetMeasure() &&
           m_owner->FindVisitingVe(m_staffFlag) == this;
}

bool CVisitingVe::SetPositionWithUndo(COperationRecorder*, std::int32_t position) {
    CMeasureChunk::SetPosition(position);
    if (IChunkMeasure* measure = GetMeasure()) {
        if (auto* own = dynamic_cast<CMeasure*>(&measure->GetMeasureObject())) {
            own->SortChunks();
            own->RecalcPitches();
        }
    }
    return true;
}

void CVisitingVe::ApplyAccidentals(CAccidentalState& running, const CClefChunk* clef) {
    m_accidentalsBefore = running;
    const bool inPlace = IsInPlace();
    for (int slot = 0; inPlace && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* chunk = m_owner->GetVoiceChunk(slot);
        if (chunk && chunk->GetKind() == kStemKind)
            static_cast<const CStemChunk*>(chunk)->ApplyAccidentals(running, m_staffFlag, clef);
    }
    // Out of place, both tables are still stored and equal, so the state passes through unchanged.
    m_accidentalsAfter = running;
    for (int slot = 0; inPlace && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        CDurationChunk* chunk = m_owner->GetVoiceChunk(slot);
        if (!chunk || chunk->GetKind() != kStemKind)
            continue;
        auto* chord = static_cast<CStemChunk*>(chunk);
        chord->RefreshSpelling(m_staffFlag, clef, m_accidentalsBefore);
        chord->RefreshNoteKeys();
    }
}

}  // namespace corv
