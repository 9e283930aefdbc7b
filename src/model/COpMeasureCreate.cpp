// Creating a measure in an empty slot of the grid.

#include "model/COpMeasureCreate.h"

#include "model/CMeasure.h"
#include "model/COpMeasureDel.h"
#include "model/CStaff.h"
#include "model/CSystem.h"

namespace corv {

COpMeasureCreate::COpMeasureCreate(CStaff* staff, CSystem* system, TObjectId measureId) : m_measureId(measureId) {
    SetPathFromStaff(staff, Ids(), Objects());
    SetPathFromSystem(system, Ids(), Objects(), false);
}

COpMeasureCreate::COpMeasureCreate(const CScoreAtomOperation& deletion) : m_measureId(deletion.GetPath()[kMeasure]) {
    CopyPathFrom(deletion);
    // The measure is not there yet: only its system and staff are looked up.
    Ids()[kMeasure] = 0;
}

bool COpMeasureCreate::Apply() {
    CStaff* staff = GetStaff();
    CSystem* system = GetSystem();
    if (!staff || !system || m_measureId == 0)
        return false;
    const int slot = staff->GetIndex();
    const int systemIndex = system->GetIndex();
    if (system->GetMeasure(slot) || staff->GetMeasure(systemIndex) || slot >= system->GetMeasureCount() ||
        systemIndex >= staff->GetMeasureCount())
        return false;
    (new CMeasure(m_measureId))->AttachToSystemAndStaff(system, staff);
    return true;
}

std::unique_ptr<CAtomOperation> COpMeasureCreate::CreateAtomInverse() const {
    return std::make_unique<COpMeasureDel>(*this);
}

}  // namespace corv
