#pragma once
// Inserts a key signature of a given id (the chunk level of the path) starting at a measure, with the values of
// the key in force there; the measures after it up to the staff's next key follow it. The inverse is
// COpKeySignatureDel.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpKeySignatureIns : public CScoreAtomOperation {
public:
    COpKeySignatureIns(CMeasure* measure, TObjectId id);
    // The re-insertion of a deleted signature.
    explicit COpKeySignatureIns(const CScoreAtomOperation& deletion);
    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;
};

}  // namespace corv
