// Inserting a key signature at a measure.

#include "symbols/COpKeySignatureIns.h"

#include "model/CMeasure.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/COpKeySignatureDel.h"

namespace corv {

COpKeySignatureIns::COpKeySignatureIns(CMeasure* measure, TObjectId id) {
    SetPathFromMeasure(measure, Ids(), Objects());
    Ids()[kChunk] = id;
}

COpKeySignatureIns::COpKeySignatureIns(const CScoreAtomOperation& deletion) {
    CopyPathFrom(deletion);
}

bool COpKeySignatureIns::Apply() {
    CMeasure* measure = GetMeasure();
    const TObjectId id = GetPath()[kChunk];
    return measure && id != 0 && CKeySignatureChunk::InsertAt(*measure, id);
}

std::unique_ptr<CAtomOperation> COpKeySignatureIns::CreateAtomInverse() const {
    return std::make_unique<COpKeySignatureDel>(*this);
}

}  // namespace corv
