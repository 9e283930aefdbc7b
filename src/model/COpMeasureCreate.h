#pragma once
// Creates an empty measure under a given id in the slot where a staff crosses a system (the slot must be
// empty). The new measure starts hidden, with the key in force before it; the inverse is COpMeasureDel.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpMeasureCreate : public CScoreAtomOperation {
public:
    COpMeasureCreate(CStaff* staff, CSystem* system, TObjectId measureId);
    // The re-creation of a deleted measure: the deletion's part, system and staff, and its measure id.
    explicit COpMeasureCreate(const CScoreAtomOperation& deletion);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;
    TObjectId GetMeasureId() const { return m_measureId; }

protected:
    bool Apply() override;

private:
    TObjectId m_measureId = 0;
};

}  // namespace corv
