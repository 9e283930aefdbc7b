#pragma once
// Removes the key signature that starts at a measure (the path's measure, the signature's id at the chunk
// level): its measures return to the key in force before it. The inverse is COpKeySignatureIns, which brings
// back a signature of the same id; the values travel in the operations recorded before this one.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CKeySignatureChunk;

class COpKeySignatureDel : public CScoreAtomOperation {
public:
    explicit COpKeySignatureDel(CKeySignatureChunk* signature);
    // The removal of an inserted signature.
    explicit COpKeySignatureDel(const CScoreAtomOperation& insertion);
    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;
};

}  // namespace corv
