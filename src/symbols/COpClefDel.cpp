// Deleting a clef, keeping what brings it back.

#include "symbols/COpClefDel.h"

#include <utility>

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "symbols/CClefChunk.h"

namespace corv {

COpClefDel::COpClefDel(CClefChunk* clef) {
    SetPathFromChunk(clef);
}

// The insertion's path has depth 0 because its clef did not exist yet. The clef is there now, so
// depth 1 makes the lookup reach it through the chunk id in the copied path.
COpClefDel::COpClefDel(const CScoreAtomOperation& insertion, std::vector<TKeptSpelling> unclefed)
    : m_unclefed(std::move(unclefed)) {
    CopyPathFrom(insertion);
    SetDepth(1);
}

bool COpClefDel::Apply() {
    auto* clef = dynamic_cast<CClefChunk*>(GetChunk());
    if (!clef)
        return false;
    // Read before ApplyDirect, which deletes the clef.
    m_position = clef->GetPosition();
    CMeasure* measure = GetMeasure();
    CSystemManager* manager = measure ? measure->GetSystemManager() : nullptr;
    std::optional<TClefState> state = ApplyDirect(*clef);
    if (!state)
        return false;
    m_state = std::move(*state);
    // Comes after ApplyDirect has propagated the clefs, since that spells the notes again and
    // would replace what is restored here.
    if (manager && !m_unclefed.empty())
        RestoreSpellings(*manager, m_unclefed);
    return true;
}

std::optional<TClefState> COpClefDel::ApplyDirect(CClefChunk& clef) {
    IChunkMeasure* owner = clef.GetMeasure();
    auto* measure = owner ? dynamic_cast<CMeasure*>(&owner->GetMeasureObject()) : nullptr;
    if (!measure)
        return std::nullopt;
    // The saved index can only be asked while the clef is still in the measure's list, and the
    // staff on the next line only while the clef exists.
    TClefState state{clef.GetClefKind(), clef.IsHidden(), clef.GetStringPitches(), measure->SavedIndexOfChunk(clef)};
    CStaff* staff = clef.GetStaff();
    if (!clef.DetachFromMeasure(*owner, true, nullptr))
        return std::nullopt;
    // The measures after it read their pitches through the clef in force before it.
    if (staff != nullptr)
        staff->PropagateClefs();
    return state;
}

// The position and state are those Apply stored, so the inverse is meaningful only after a
// successful Apply.
std::unique_ptr<CAtomOperation> COpClefDel::CreateAtomInverse() const {
    return std::make_unique<COpClefIns>(*this, m_position, m_state);
}

}  // namespace corv
