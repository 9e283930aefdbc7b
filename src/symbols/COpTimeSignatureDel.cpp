// Removing a system's own time signature.

#include "symbols/COpTimeSignatureDel.h"

#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/COpTimeSignatureIns.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

COpTimeSignatureDel::COpTimeSignatureDel(CTimeSignatureChunk* signature) {
    SetPathFromSystem(dynamic_cast<CSystem*>(signature->GetOwner()), Ids(), Objects(), true);
    Ids()[kChunk] = signature->CScoreObject::GetId();
}

COpTimeSignatureDel::COpTimeSignatureDel(const CScoreAtomOperation& insertion) {
    CopyPathFrom(insertion);
}

bool COpTimeSignatureDel::Apply() {
    CSystem* system = GetSystem();
    CTimeSignatureChunk* signature = FindOwnedTimeSignature(system, GetPath()[kChunk]);
    CSystemManager* manager = system->GetSystemManager();
    if (!signature || !manager)
        return false;
    m_time = {signature->GetNumerator(), signature->GetDenominator(), signature->HasCourtesy()};
    m_hidden = signature->IsHidden();
    const CSystem* before = manager->GetSystem(system->GetIndex() - 1);
    CTimeSignatureChunk* previous = before ? before->GetTimeSignature() : nullptr;
    // The last system to leave deletes the signature.
    const std::vector<CSystem*> governed = signature->GetSystems();
    for (CSystem* each : governed) {
        if (previous)
            previous->AddSystem(each, true);
        else
            signature->RemoveSystem(each, true);
    }
    // The bars take the length of the signature now in force: their event times, and what they sound, follow.
    for (CSystem* each : governed)
        each->RecalcEventTimes();
    return true;
}

std::unique_ptr<CAtomOperation> COpTimeSignatureDel::CreateAtomInverse() const {
    return std::make_unique<COpTimeSignatureIns>(*this, m_time, m_hidden);
}

}  // namespace corv
