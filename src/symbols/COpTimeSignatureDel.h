#pragma once
// Removes a system's own time signature: every system it governed falls back to the signature in force at
// the system before it (or to none), and the signature is deleted. Keeps the values and hidden flag that its
// inverse, COpTimeSignatureIns, gives the re-created signature.

#include <memory>

#include "model/CScoreAtomOperation.h"
#include "symbols/COpSignatureChg.h"

namespace corv {

class CTimeSignatureChunk;

class COpTimeSignatureDel : public CScoreAtomOperation {
public:
    // The signature must be owned by a system (its first governed system).
    explicit COpTimeSignatureDel(CTimeSignatureChunk* signature);
    // The inverse of an insertion: the same system and id.
    explicit COpTimeSignatureDel(const CScoreAtomOperation& insertion);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    TTimeValue m_time;
    bool m_hidden = false;
};

}  // namespace corv
