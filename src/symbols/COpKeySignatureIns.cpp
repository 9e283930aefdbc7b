// Giving a measure a key signature of its own.

#include "symbols/COpKeySignatureIns.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/COpKeySignatureDel.h"

namespace corv {

COpKeySignatureIns::COpKeySignatureIns(CMeasure* measure, TObjectId id) {
    SetPathFromMeasure(measure, Ids(), Objects());
    Ids()[kChunk] = id;
}

COpKeySignatureIns::COpKeySignatureIns(const CScoreAtomOperation& path, TKeyValue key, bool hidden)
    : m_key(key), m_hidden(hidden) {
    CopyPathFrom(path);
}

bool COpKeySignatureIns::Apply() {
    CMeasure* measure = GetMeasure();
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    const TObjectId id = GetPath()[kChunk];
    // A signature the measure owns would lose its last measure to the new one and be deleted beyond undo.
    if (!staff || id == 0 || measure->OwnsKeySignature())
        return false;
    const CKeySignatureChunk* previous = measure->GetKeySignature();
    auto* signature = new CKeySignatureChunk(id);
    if (m_key)
        signature->SetKey(m_key->count, m_key->kind, m_key->courtesy);
    signature->SetHidden(m_hidden);
    const std::vector<CMeasure*> measures = staff->GetMeasures();
    for (std::size_t slot = static_cast<std::size_t>(staff->IndexOfMeasure(measure)); slot < measures.size(); ++slot) {
        if (!measures[slot])
            continue;
        if (measures[slot]->GetKeySignature() != previous)
            break;
        signature->AddMeasure(measures[slot]);
    }
    staff->RelinkKeySignatures();
    // The governed measures spell and sound their notes under the key now in force.
    staff->PropagateClefs();
    return true;
}

std::unique_ptr<CAtomOperation> COpKeySignatureIns::CreateAtomInverse() const {
    return std::make_unique<COpKeySignatureDel>(*this);
}

}  // namespace corv
