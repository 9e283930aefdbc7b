// Inserting a staff into a part.

#include "model/COpStaffIns.h"

#include "model/COpStaffDel.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"

namespace corv {

COpStaffIns::COpStaffIns(CPart* part, int index, TObjectId staffId, std::int32_t ossiaKind)
    : m_index(index), m_staffId(staffId), m_ossiaKind(ossiaKind) {
    SetPathFromPart(part, Ids(), Objects());
}

bool COpStaffIns::Apply() {
    CSystemManager* manager = GetPart()->GetSystemManager();
    // A staff id of 0, or one the part already uses, is refused before anything is created.
    if (!manager || m_staffId == 0 || manager->FindStaffById(m_staffId))
        return false;
    CStaff* staff = manager->CreateStaff(m_staffId, m_ossiaKind, m_index);
    // The values are empty for a new staff and filled when a deletion is undone; they are applied
    // after creation because they need a staff to go into.
    if (staff && !m_values.empty())
        staff->RestoreOwnValues(m_values);
    return staff != nullptr;
}

std::unique_ptr<CAtomOperation> COpStaffIns::CreateAtomInverse() const {
    return std::make_unique<COpStaffDel>(*this);
}

}  // namespace corv
