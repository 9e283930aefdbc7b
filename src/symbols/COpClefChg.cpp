// Changing a clef's kind and its string pitches.

#include "symbols/COpClefChg.h"

#include "model/CMeasure.h"
#include "symbols/CClefChunk.h"

namespace corv {

COpClefChg::COpClefChg(CClefChunk* clef, std::int32_t kind) : CScoreValueOperation(0, 0, kind) {
    SetPathFromChunk(clef);
    SetOldValue(clef->GetClefKind());
}

// The order matters. The snapshot is taken before the kind changes, and the kept spellings go back
// only after the change has spelled the staff. The comparison comes last, so m_respelled lists
// what differs between the state before and the final one, restored spellings included.
bool COpClefChg::Apply() {
    auto* clef = dynamic_cast<CClefChunk*>(GetChunk());
    if (!clef)
        return false;
    const CMeasure* measure = GetMeasure();
    const CSystemManager* manager = measure ? measure->GetSystemManager() : nullptr;
    const CSpellingsBefore before(manager);
    ApplyDirect(*clef, m_new);
    if (manager && !m_restore.empty())
        RestoreSpellings(*manager, m_restore);
    m_respelled = before.Changed();
    return true;
}

void COpClefChg::ApplyDirect(CClefChunk& clef, std::int32_t kind) {
    clef.SetClefKind(kind);
}

COpClefTabStringPitch::COpClefTabStringPitch(CClefChunk* clef, int string, std::int32_t key)
    : CScoreValueOperation(0, string, clef->GetStringPitches()) {
    SetPathFromChunk(clef);
    SetOldValue(clef->GetStringPitches());
    // m_new starts as a copy of the clef's whole array and only this string's key is replaced, so
    // Apply can hand over the array in one piece.
    CClefChunk::SetStringPitchIn(m_new, string, key);
}

bool COpClefTabStringPitch::Apply() {
    auto* clef = dynamic_cast<CClefChunk*>(GetChunk());
    if (!clef)
        return false;
    clef->SetStringPitches(m_new);
    return true;
}

}  // namespace corv
