// Exchanging two measures of a part.

#include "model/COpSwapMeasures.h"

#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {

COpSwapMeasures::COpSwapMeasures(CStaff* staffA, CSystem* systemA, CStaff* staffB, CSystem* systemB) {
    SetPathFromStaff(staffA, Ids(), Objects());
    SetPathFromSystem(systemA, Ids(), Objects(), false);
    SetPathFromStaff(staffB, m_otherIds, m_otherObjects);
    SetPathFromSystem(systemB, m_otherIds, m_otherObjects, false);
}

// Builds the inverse: the spellings the swap saved in m_respelled become the ones to restore. That
// list is filled by Apply, so an inverse made before it would restore none.
COpSwapMeasures::COpSwapMeasures(const COpSwapMeasures& of)
    : CScoreAtomOperation(0), m_otherIds(of.m_otherIds), m_restore(of.m_respelled) {
    CopyPathFrom(of);
}

bool COpSwapMeasures::Apply() {
    // An inverse copies the second side's ids without its objects, so they must be looked up here
    // before use.
    if (!ResolvePath(GetRoot(), m_otherIds, m_otherObjects))
        return false;
    auto* staffB = dynamic_cast<CStaff*>(m_otherObjects[kStaff]);
    auto* systemB = dynamic_cast<CSystem*>(m_otherObjects[kSystem]);
    CSystemManager* manager = GetStaff() ? GetStaff()->GetSystemManager() : nullptr;
    // Both staves must share one manager, because the system indexes passed to SwapMeasures are
    // positions in its grid.
    if (!manager || !GetSystem() || !staffB || !systemB || staffB->GetSystemManager() != manager)
        return false;
    // The manager does nothing, silently, when a side has no measure: that is a failure here.
    if (!GetSystem()->GetMeasure(GetStaff()->GetIndex()) || !systemB->GetMeasure(staffB->GetIndex()))
        return false;
    // The order matters: the snapshot precedes the swap, the changes are collected right after it,
    // and the restoring comes last, since the swap itself re-spells notes.
    const CSpellingsBefore before(manager);
    manager->SwapMeasures(GetStaff(), manager->IndexOfSystem(GetSystem()), staffB, manager->IndexOfSystem(systemB));
    m_respelled = before.Changed();
    if (!m_restore.empty())
        RestoreSpellings(*manager, m_restore);
    return true;
}

std::unique_ptr<CAtomOperation> COpSwapMeasures::CreateAtomInverse() const {
    return std::unique_ptr<CAtomOperation>(new COpSwapMeasures(*this));
}

}  // namespace corv
