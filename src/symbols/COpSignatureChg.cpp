// Value changes of key and time signatures, and finding the signature a path names.

#include "symbols/COpSignatureChg.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

CKeySignatureChunk* FindOwnedKeySignature(const CMeasure* measure, TObjectId id) {
    // Ownership is tested before the id, so a signature that merely governs this measure is not
    // matched. The pointer is then used without a null test, relying on OwnsKeySignature.
    if (!measure || !measure->OwnsKeySignature())
        return nullptr;
    CKeySignatureChunk* signature = measure->GetKeySignature();
    return signature->CScoreObject::GetId() == id ? signature : nullptr;
}

CTimeSignatureChunk* FindOwnedTimeSignature(const CSystem* system, TObjectId id) {
    // Same rule for systems: one that shares an earlier system's signature yields null, even when
    // the id fits.
    if (!system || !system->OwnsTimeSignature())
        return nullptr;
    CTimeSignatureChunk* signature = system->GetTimeSignature();
    return signature->CScoreObject::GetId() == id ? signature : nullptr;
}

COpKeySignatureChg::COpKeySignatureChg(CKeySignatureChunk* signature, TKeyValue key) : CScoreValueOperation(0, 0, key) {
    SetPathFromMeasure(signature->GetFirstMeasure(), Ids(), Objects());
    Ids()[kChunk] = signature->CScoreObject::GetId();
    // The old values are read at construction, so the operation must be built before the signature
    // changes; built later, it would record the new key as the old one.
    SetOldValue({signature->GetCount(), signature->GetKeyKind(), signature->HasCourtesy()});
}

bool COpKeySignatureChg::Apply() {
    // The signature is looked up by id on every run instead of through a kept pointer, because
    // deleting and re-creating it gives a different object with the same id.
    CKeySignatureChunk* signature = FindOwnedKeySignature(GetMeasure(), GetPath()[kChunk]);
    if (!signature)
        return false;
    ApplyDirect(*signature, m_new);
    return true;
}

void COpKeySignatureChg::ApplyDirect(CKeySignatureChunk& signature, const TKeyValue& key) {
    // The key is set before the staff re-links, so re-linking sees the new values. Without a first
    // measure or staff the key still changes and re-linking is skipped.
    signature.SetKey(key.count, key.kind, key.courtesy);
    CMeasure* first = signature.GetFirstMeasure();
    if (CStaff* staff = first ? first->GetStaff() : nullptr)
        staff->RelinkKeySignatures();
}

COpTimeSignatureChg::COpTimeSignatureChg(CTimeSignatureChunk* signature, TTimeValue time)
    : CScoreValueOperation(0, 0, time) {
    // The owner is a general object, so the cast picks out the system that the path has to name.
    auto* system = dynamic_cast<CSystem*>(signature->GetOwner());
    SetPathFromSystem(system, Ids(), Objects(), true);
    Ids()[kChunk] = signature->CScoreObject::GetId();
    SetOldValue({signature->GetNumerator(), signature->GetDenominator(), signature->HasCourtesy()});
}

bool COpTimeSignatureChg::Apply() {
    CTimeSignatureChunk* signature = FindOwnedTimeSignature(GetSystem(), GetPath()[kChunk]);
    // False covers two cases: the system no longer owns a signature of that id, or the new values
    // are not valid.
    return signature && ApplyDirect(*signature, m_new);
}

bool COpTimeSignatureChg::ApplyDirect(CTimeSignatureChunk& signature, const TTimeValue& time) {
    // Validity is tested before anything is written, so a refused change leaves numerator,
    // denominator and courtesy flag as they were.
    if (!CTimeSignatureChunk::IsValidSignature(time.numerator, time.denominator))
        return false;
    signature.SetSignature(time.numerator, time.denominator, time.courtesy);
    return true;
}

}  // namespace corv
