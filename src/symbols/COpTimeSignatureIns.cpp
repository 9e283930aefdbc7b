// Giving a system a time signature of its own.

#include "symbols/COpTimeSignatureIns.h"

#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/COpTimeSignatureDel.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

COpTimeSignatureIns::COpTimeSignatureIns(CSystem* system, TObjectId id) {
    SetPathFromSystem(system, Ids(), Objects(), true);
    Ids()[kChunk] = id;
}

COpTimeSignatureIns::COpTimeSignatureIns(const CScoreAtomOperation& path, TTimeValue time, bool hidden)
    : m_time(time), m_hidden(hidden) {
    CopyPathFrom(path);
}

bool COpTimeSignatureIns::Apply() {
    CSystem* system = GetSystem();
    return system && ApplyDirect(*system, GetPath()[kChunk], m_time ? &*m_time : nullptr, m_hidden);
}

CTimeSignatureChunk* COpTimeSignatureIns::ApplyDirect(CSystem& system, TObjectId id, const TTimeValue* time,
                                                      bool hidden) {
    CSystemManager* manager = system.GetSystemManager();
    // A signature the system owns would lose its first system to the new one and be deleted beyond undo.
    if (!manager || id == 0 || system.OwnsTimeSignature())
        return nullptr;
    const CTimeSignatureChunk* previous = system.GetTimeSignature();
    auto* signature = new CTimeSignatureChunk(id);
    if (time)
        signature->SetSignature(time->numerator, time->denominator, time->courtesy);
    signature->SetHidden(hidden);
    for (int index = system.GetIndex(); index < manager->GetSystemCount(); ++index) {
        CSystem* each = manager->GetSystem(index);
        if (each->GetTimeSignature() != previous)
            break;
        signature->AddSystem(each, true);
    }
    // The bars take the new signature's length: their event times, and what they sound, follow.
    for (CSystem* each : signature->GetSystems())
        each->RecalcEventTimes();
    return signature;
}

std::unique_ptr<CAtomOperation> COpTimeSignatureIns::CreateAtomInverse() const {
    return std::make_unique<COpTimeSignatureDel>(*this);
}

}  // namespace corv
