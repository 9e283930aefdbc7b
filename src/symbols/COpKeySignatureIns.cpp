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
    return measure && ApplyDirect(*measure, GetPath()[kChunk], m_key ? &*m_key : nullptr, m_hidden);
}

CKeySignatureChunk* COpKeySignatureIns::ApplyDirect(CMeasure& measure, TObjectId id, const TKeyValue* key,
                                                    bool hidden) {
    CStaff* staff = measure.GetStaff();
    // A signature the measure owns would lose its last measure to the new one and be deleted beyond undo.
    if (!staff || id == 0 || measure.OwnsKeySignature())
        return nullptr;
    const CKeySignatureChunk* previous = measure.GetKeySignature();
    auto* signature = new CKeySignatureChunk(id);
    if (key)
        signature->SetKey(key->count, key->kind, key->courtesy);
    signature->SetHidden(hidden);
    const std::vector<CMeasure*> measures = staff->GetMeasures();
    for (std::size_t slot = static_cast<std::size_t>(staff->IndexOfMeasure(&measure)); slot < measures.size(); ++slot) {
        if (!measures[slot])
            continue;
        if (measures[slot]->GetKeySignature() != previous)
            break;
        signature->AddMeasure(measures[slot]);
    }
    staff->RelinkKeySignatures();
    // The governed measures spell and sound their notes under the key now in force, and are reported with that
    // spelling (nothing reported them yet).
    staff->PropagateClefs();
    for (CMeasure* governed : signature->GetMeasures())
        governed->ReportChanged();
    return signature;
}

std::unique_ptr<CAtomOperation> COpKeySignatureIns::CreateAtomInverse() const {
    return std::make_unique<COpKeySignatureDel>(*this);
}

}  // namespace corv
