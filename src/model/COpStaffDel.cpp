// Deleting a staff from a part.

#include "model/COpStaffDel.h"

#include <algorithm>

#include "model/COpStaffIns.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"

namespace corv {

COpStaffDel::COpStaffDel(CStaff* staff) {
    SetPathFromStaff(staff, Ids(), Objects());
}

COpStaffDel::COpStaffDel(const COpStaffIns& insertion) {
    CopyPathFrom(insertion);
    // The insertion's path stops at the part, because its staff did not exist yet; adding the
    // staff's id lets GetStaff find what was inserted.
    Ids()[kStaff] = insertion.GetStaffId();
}

bool COpStaffDel::Apply() {
    CStaff* staff = GetStaff();
    CSystemManager* manager = staff->GetSystemManager();
    // A part with two staves may lose one, but a part with a single staff may not.
    if (!manager || manager->GetStaffCount() < 2 || !staff->GetSpanningData().empty())
        return false;
    const auto& measures = staff->GetMeasures();
    // The list can hold null slots, so its size proves nothing: a staff with five empty slots may
    // go, one with a single measure may not.
    if (std::any_of(measures.begin(), measures.end(), [](const CMeasure* measure) { return measure != nullptr; }))
        return false;
    // Index, kind and values must be read before RemoveStaff, after which the staff is gone.
    m_index = manager->IndexOfStaff(staff);
    m_ossiaKind = staff->GetOssiaKind();
    m_values = staff->SaveOwnValues();
    manager->RemoveStaff(staff);
    return true;
}

std::unique_ptr<CAtomOperation> COpStaffDel::CreateAtomInverse() const {
    auto inverse = std::unique_ptr<COpStaffIns>(new COpStaffIns());
    inverse->CopyPathFrom(*this);
    // The staff will not exist when the inverse runs, so its id leaves the path and travels in
    // m_staffId.
    inverse->Ids()[kStaff] = 0;
    inverse->m_index = m_index;
    inverse->m_staffId = GetPath()[kStaff];
    inverse->m_ossiaKind = m_ossiaKind;
    inverse->m_values = m_values;
    return inverse;
}

}  // namespace corv
