// Inserting a system into a part's grid.

#include "model/COpSystemIns.h"

#include "model/COpSystemDel.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {

COpSystemIns::COpSystemIns(CPart* part, TObjectId systemId, TObjectId barlineId, int index, bool keepRight)
    : m_systemId(systemId), m_barlineId(barlineId), m_index(index), m_keepRight(keepRight) {
    SetPathFromPart(part, Ids(), Objects());
}

bool COpSystemIns::Apply() {
    CSystemManager* manager = GetPart()->GetSystemManager();
    // Both ids must be nonzero and new to this part's grid. Everything is checked before
    // InsertSystem, so a refusal leaves the grid as it was.
    if (!manager || m_systemId == 0 || m_barlineId == 0 || manager->FindSystemById(m_systemId) ||
        manager->FindBarlineById(m_barlineId))
        return false;
    manager->InsertSystem(m_systemId, m_barlineId, m_index, m_keepRight);
    return true;
}

// The deletion takes m_keepRight as its joinPrevious: when set, the start barline is dropped,
// which is the one the insertion added.
std::unique_ptr<CAtomOperation> COpSystemIns::CreateAtomInverse() const {
    return std::make_unique<COpSystemDel>(*this);
}

}  // namespace corv
