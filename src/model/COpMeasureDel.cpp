// Deleting a measure from the grid.

#include "model/COpMeasureDel.h"

#include "model/CMeasure.h"
#include "model/COpMeasureCreate.h"
#include "model/CStaff.h"
#include "model/CSystem.h"

namespace corv {

COpMeasureDel::COpMeasureDel(CMeasure* measure) {
    SetPathFromMeasure(measure, Ids(), Objects());
}

COpMeasureDel::COpMeasureDel(const COpMeasureCreate& creation) {
    CopyPathFrom(creation);
    // The creation keeps the measure's id apart from its path, since the measure does not exist
    // when it runs. Here it does, so the id goes into the path for GetMeasure to find.
    Ids()[kMeasure] = creation.GetMeasureId();
}

bool COpMeasureDel::Apply() {
    CMeasure* measure = GetMeasure();
    CSystem* system = measure->GetSystem();
    CStaff* staff = measure->GetStaff();
    if (!system || !staff)
        return false;
    const int slot = system->IndexOfMeasure(measure);
    const int systemIndex = staff->IndexOfMeasure(measure);
    // Both the system and the staff must list the measure; if either does not, the deletion is
    // refused before anything is changed.
    if (slot < 0 || systemIndex < 0)
        return false;
    measure->RemoveFromSystemAndStaff(nullptr);
    return true;
}

std::unique_ptr<CAtomOperation> COpMeasureDel::CreateAtomInverse() const {
    return std::make_unique<COpMeasureCreate>(*this);
}

}  // namespace corv
