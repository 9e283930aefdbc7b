// Deleting a system from a part's grid.

#include "model/COpSystemDel.h"

#include "model/COpSystemIns.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"

namespace corv {

COpSystemDel::COpSystemDel(CSystem* system, bool joinPrevious) : m_joinPrevious(joinPrevious) {
    SetPathFromSystem(system, Ids(), Objects(), true);
}

COpSystemDel::COpSystemDel(const COpSystemIns& insertion) : m_joinPrevious(insertion.GetKeepRight()) {
    CopyPathFrom(insertion);
    Ids()[kSystem] = insertion.GetSystemId();
}

bool COpSystemDel::Apply() {
    CSystem* system = GetSystem();
    CSystemManager* manager = system->GetSystemManager();
    if (!manager || manager->GetSystemCount() < 2)
        return false;
    const int index = manager->IndexOfSystem(system);
    // The first system has no previous one to join: it gives up its start barline, so that re-inserting it
    // (where the barline at the insertion point always ends the new system) brings every barline back to its
    // place.
    const bool joinPrevious = index == 0 || m_joinPrevious;
    CBarlineChunk* drop = joinPrevious ? system->GetStartBarline() : system->GetEndBarline();
    if (!drop)
        return false;
    m_joinPrevious = joinPrevious;
    m_barlineId = drop->GetId();
    m_index = index;
    manager->RemoveSystem(system, joinPrevious, nullptr);
    delete system;
    return true;
}

std::unique_ptr<CAtomOperation> COpSystemDel::CreateAtomInverse() const {
    auto inverse = std::unique_ptr<COpSystemIns>(new COpSystemIns());
    inverse->CopyPathFrom(*this);
    inverse->Ids()[kSystem] = 0;
    inverse->m_systemId = GetPath()[kSystem];
    inverse->m_barlineId = m_barlineId;
    inverse->m_index = m_index;
    inverse->m_keepRight = m_joinPrevious;
    return inverse;
}

}  // namespace corv
