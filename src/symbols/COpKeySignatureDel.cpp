// Removing a measure's own key signature.

#include "symbols/COpKeySignatureDel.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/COpKeySignatureIns.h"

namespace corv {

COpKeySignatureDel::COpKeySignatureDel(CKeySignatureChunk* signature) {
    SetPathFromMeasure(signature->GetFirstMeasure(), Ids(), Objects());
    Ids()[kChunk] = signature->CScoreObject::GetId();
}

COpKeySignatureDel::COpKeySignatureDel(const CScoreAtomOperation& insertion) {
    CopyPathFrom(insertion);
}

bool COpKeySignatureDel::Apply() {
    CKeySignatureChunk* signature = FindOwnedKeySignature(GetMeasure(), GetPath()[kChunk]);
    if (!signature)
        return false;
    const TKeyValue key{signature->GetCount(), signature->GetKeyKind(), signature->HasCourtesy()};
    const bool hidden = signature->IsHidden();
    if (!ApplyDirect(*signature))
        return false;
    m_key = key;
    m_hidden = hidden;
    return true;
}

bool COpKeySignatureDel::ApplyDirect(CKeySignatureChunk& signature) {
    CMeasure* measure = signature.GetFirstMeasure();
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!staff)
        return false;
    CKeySignatureChunk* previous = nullptr;
    for (int slot = staff->IndexOfMeasure(measure) - 1; slot >= 0 && !previous; --slot) {
        if (const CMeasure* before = staff->GetMeasure(slot))
            previous = before->GetKeySignature();
    }
    // The last measure to leave deletes the signature.
    const std::vector<CMeasure*> governed = signature.GetMeasures();
    for (CMeasure* each : governed) {
        if (previous)
            previous->AddMeasure(each);
        else
            signature.RemoveMeasure(each, true, nullptr);
    }
    staff->RelinkKeySignatures();
    // The governed measures spell and sound their notes under the key now in force, and are reported again:
    // they were reported as they left the signature, before their notes were spelt anew.
    staff->PropagateClefs();
    for (CMeasure* each : governed)
        each->ReportChanged();
    return true;
}

std::unique_ptr<CAtomOperation> COpKeySignatureDel::CreateAtomInverse() const {
    return std::make_unique<COpKeySignatureIns>(*this, m_key, m_hidden);
}

}  // namespace corv
