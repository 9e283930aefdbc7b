#pragma once
// Removes a measure's own key signature: every measure it governed falls back to the signature in force
// before it on the staff (or to none), and the signature is deleted. Keeps the values and hidden flag that
// its inverse, COpKeySignatureIns, gives the re-created signature.

#include <memory>

#include "model/CScoreAtomOperation.h"
#include "symbols/COpSignatureChg.h"

namespace corv {

class CKeySignatureChunk;

class COpKeySignatureDel : public CScoreAtomOperation {
public:
    // The signature must be owned by a measure (its first governed measure).
    explicit COpKeySignatureDel(CKeySignatureChunk* signature);
    // The inverse of an insertion: the same measure and id.
    explicit COpKeySignatureDel(const CScoreAtomOperation& insertion);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The deletion itself, also the direct path of an edit without a history: the governed measures fall back
    // to the signature in force before it, and it is deleted. False when it governs no measure of a staff.
    static bool ApplyDirect(CKeySignatureChunk& signature);

protected:
    bool Apply() override;

private:
    TKeyValue m_key;
    bool m_hidden = false;
};

}  // namespace corv
