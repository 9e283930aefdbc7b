// Value changes of key and time signatures, and finding the signature a path names.

#include "symbols/COpSignatureChg.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

CKeySignatureChunk* FindOwnedKeySignature(const CMeasure* measure, TObjectId id) {
    if (!measure || !measure->OwnsKeySignature())
        return nullptr;
    CKeySignatureChunk* signature = measure->GetKeySignature();
    return signature->CScoreObject::GetId() == id ? signature : nullptr;
}

CTimeSignatureChunk* FindOwnedTimeSignature(const CSystem* system, TObjectId id) {
    if (!system || !system->OwnsTimeSignature())
        return nullptr;
    CTimeSignatureChunk* signature = system->GetTimeSignature();
    return signature->CScoreObject::GetId() == id ? signature : nullptr;
}

COpKeySignatureChg::COpKeySignatureChg(CKeySignatureChunk* signature, TKeyValue key) : CScoreValueOperation(0, 0, key) {
    SetPathFromMeasure(signature->GetFirstMeasure(), Ids(), Objects());
    Ids()[kChunk] = signature->CScoreObject::GetId();
    SetOldValue({signature->GetCount(), signature->GetKeyKind(), signature->HasCourtesy()});
}

bool COpKeySignatureChg::Apply() {
    CKeySignatureChunk* signature = FindOwnedKeySignature(GetMeasure(), GetPath()[kChunk]);
    if (!signature)
        return false;
    signature->SetKey(m_new.count, m_new.kind, m_new.courtesy);
    if (CStaff* staff = GetMeasure()->GetStaff())
        staff->RelinkKeySignatures();
    return true;
}

COpTimeSignatureChg::COpTimeSignatureChg(CTimeSignatureChunk* signature, TTimeValue time)
    : CScoreValueOperation(0, 0, time) {
    auto* system = dynamic_cast<CSystem*>(signature->GetOwner());
    SetPathFromSystem(system, Ids(), Objects(), true);
    Ids()[kChunk] = signature->CScoreObject::GetId();
    SetOldValue({signature->GetNumerator(), signature->GetDenominator(), signature->HasCourtesy()});
}

bool COpTimeSignatureChg::Apply() {
    CTimeSignatureChunk* signature = FindOwnedTimeSignature(GetSystem(), GetPath()[kChunk]);
    if (!signature || !CTimeSignatureChunk::IsValidSignature(m_new.numerator, m_new.denominator))
        return false;
    signature->SetSignature(m_new.numerator, m_new.denominator, m_new.courtesy);
    return true;
}

}  // namespace corv
