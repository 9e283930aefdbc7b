#pragma once
// Deletes a measure: it leaves its system and staff slots (the slots stay, empty) and is deleted with what it
// holds. Callers record the deletion of its symbols and the restoring value changes first, so that the inverse
// (COpMeasureCreate) and their inverses bring it back as it was.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpMeasureCreate;

class COpMeasureDel : public CScoreAtomOperation {
public:
    explicit COpMeasureDel(CMeasure* measure);
    // The deletion of the measure a creation made.
    explicit COpMeasureDel(const COpMeasureCreate& creation);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;
};

}  // namespace corv
