// Putting a clef into a measure.

#include "symbols/COpClefIns.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/CClefChunk.h"
#include "symbols/COpClefDel.h"

namespace corv {

COpClefIns::COpClefIns(CMeasure* measure, std::int32_t position, TObjectId id) : m_position(position) {
    SetPathFromMeasure(measure, Ids(), Objects());
    Ids()[kChunk] = id;
    // Only the measure is looked up: the clef is not there yet.
    SetDepth(0);
}

COpClefIns::COpClefIns(const CScoreAtomOperation& path, std::int32_t position, TClefState state)
    : m_position(position), m_state(std::move(state)) {
    CopyPathFrom(path);
    SetDepth(0);
}

bool COpClefIns::Apply() {
    CMeasure* measure = GetMeasure();
    return measure && ApplyDirect(*measure, m_position, GetPath()[kChunk], m_state ? &*m_state : nullptr);
}

CClefChunk* COpClefIns::ApplyDirect(CMeasure& measure, std::int32_t position, TObjectId id, const TClefState* state) {
    if (id == 0 || measure.FindChunkById(id))
        return nullptr;
    auto* clef = new CClefChunk(id);
    clef->SetPosition(position);
    if (state) {
        clef->SetClefKind(state->kind);
        clef->SetHidden(state->hidden);
        clef->SetStringPitches(state->stringPitches);
    }
    clef->AttachToMeasure(measure);
    if (state && state->index >= 0)
        measure.MoveChunkToSavedIndex(*clef, state->index);
    // Every measure from here to the staff's next clef reads its pitches through the new clef.
    if (CStaff* staff = measure.GetStaff())
        staff->PropagateClefs();
    return clef;
}

std::unique_ptr<CAtomOperation> COpClefIns::CreateAtomInverse() const {
    return std::make_unique<COpClefDel>(*this);
}

}  // namespace corv
