// Removing the key signature that starts at a measure.

#include "symbols/COpKeySignatureDel.h"

#include "model/CMeasure.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/COpKeySignatureIns.h"

namespace corv {

COpKeySignatureDel::COpKeySignatureDel(CKeySignatureChunk* signature) {
    SetPathFromMeasure(signature->GetFirstMeasure(), Ids(), Objects());
    Ids()[kChunk] = signature->GetId();
}

COpKeySignatureDel::COpKeySignatureDel(const CScoreAtomOperation& insertion) {
    CopyPathFrom(insertion);
}

bool COpKeySignatureDel::Apply() {
    const CMeasure* measure = GetMeasure();
    CKeySignatureChunk* key = measure && measure->OwnsKeySignature() ? measure->GetKeySignature() : nullptr;
    if (!key || key->GetId() != GetPath()[kChunk])
        return false;
    key->RemoveFromStaff();
    return true;
}

std::unique_ptr<CAtomOperation> COpKeySignatureDel::CreateAtomInverse() const {
    return std::make_unique<COpKeySignatureIns>(*this);
}

}  // namespace corv
