/*
 * Sets the copy mark from the selection through the virtual accessors, so overrides take part, and
 * narrows the linked score object by dynamic_cast, null on a mismatch.
 */
#include "midi/CMidiObject.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"

namespace corv {

bool CMidiObject::TakeSelection() {
    SetCopyMark(IsSelected());
    return IsCopyMarked();
}

CMeasure* CMidiObject::GetMeasure() const {
    return dynamic_cast<CMeasure*>(GetScoreObject());
}

CStaff* CMidiObject::GetStaff() const {
    return dynamic_cast<CStaff*>(GetScoreObject());
}

CSystem* CMidiObject::GetScoreSystem() const {
    return dynamic_cast<CSystem*>(GetScoreObject());
}

}  // namespace corv
