// The ...WithUndo members of key and time signatures and their insertion: each records its operation when the
// recorder keeps an undo history, and otherwise executes the same operation once, directly.

#include <memory>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/COpKeySignatureDel.h"
#include "symbols/COpKeySignatureIns.h"
#include "symbols/COpSignatureChg.h"
#include "symbols/COpTimeSignatureDel.h"
#include "symbols/COpTimeSignatureIns.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

TObjectId NewId(COperationRecorder& recorder) {
    return static_cast<TObjectId>(recorder.NewObjectId());
}

}  // namespace

bool CKeySignatureChunk::SetKeyWithUndo(COperationRecorder* recorder, std::uint8_t count, std::uint8_t kind,
                                        bool courtesy) {
    if (!GetFirstMeasure() || count > kMaxCount)
        return false;
    return RecordOrExecute<COpKeySignatureChg>(recorder, this, TKeyValue{count, kind, courtesy});
}

bool CKeySignatureChunk::DeleteWithUndo(COperationRecorder* recorder) {
    if (!GetFirstMeasure() || !GetFirstMeasure()->OwnsKeySignature())
        return false;
    if (!KeepsHistory(recorder))
        return COpKeySignatureDel::ApplyDirect(*this);
    return recorder->Do(std::make_unique<COpKeySignatureDel>(this));
}

CKeySignatureChunk* InsertKeySignature(COperationRecorder* recorder, TObjectId id, CMeasure& measure) {
    // A measure starts one key at most: it keeps the one it has.
    if (measure.OwnsKeySignature())
        return measure.GetKeySignature();
    if (!KeepsHistory(recorder))
        return COpKeySignatureIns::ApplyDirect(measure, id);
    if (!recorder->Do(std::make_unique<COpKeySignatureIns>(&measure, id)))
        return nullptr;
    return FindOwnedKeySignature(&measure, id);
}

CKeySignatureChunk* CKeySignatureChunk::Paste(CMeasure& target, COperationRecorder* recorder,
                                              CPasteAssociations& associations) const {
    if (!recorder)
        return nullptr;
    // The signature the target starts already takes the values; otherwise a new one.
    CKeySignatureChunk* signature =
        target.OwnsKeySignature() ? target.GetKeySignature() : InsertKeySignature(recorder, NewId(*recorder), target);
    if (!signature)
        return nullptr;
    associations.Register(GetId(), signature);
    return signature->SetKeyWithUndo(recorder, m_count, m_keyKind, m_courtesy) ? signature : nullptr;
}

bool CTimeSignatureChunk::SetSignatureWithUndo(COperationRecorder* recorder, std::int32_t numerator,
                                               std::int32_t denominator, bool courtesy) {
    if (!GetOwner() || !IsValidSignature(numerator, denominator))
        return false;
    return RecordOrExecute<COpTimeSignatureChg>(recorder, this, TTimeValue{numerator, denominator, courtesy});
}

bool CTimeSignatureChunk::DeleteWithUndo(COperationRecorder* recorder) {
    if (!GetOwner() || !static_cast<CSystem*>(GetOwner())->OwnsTimeSignature() || m_systems.empty())
        return false;
    // The part's first signature has none before it to take its systems back: they would be left without one.
    // A system's deletion carries it to the next system instead, and the undo of an insertion removes it
    // through the operation itself.
    const CSystem* first = m_systems.front();
    const CSystemManager* manager = first->GetSystemManager();
    const CSystem* before = manager ? manager->GetSystem(first->GetIndex() - 1) : nullptr;
    if (!before || !before->GetTimeSignature())
        return false;
    return RecordOrExecute<COpTimeSignatureDel>(recorder, this);
}

namespace {

// A new id from the recorder, or from the staff's manager without one; 0 when there is neither.
TObjectId NewSignatureId(COperationRecorder* recorder, const CMeasure& measure) {
    if (recorder)
        return static_cast<TObjectId>(recorder->NewObjectId());
    CSystemManager* manager = measure.GetStaff() ? measure.GetStaff()->GetSystemManager() : nullptr;
    return manager ? manager->NewId() : 0;
}

// The measure starts a key signature with the values (inserting one when it has none of its own).
bool GiveKeySignature(COperationRecorder* recorder, CMeasure& measure, std::uint8_t count, std::uint8_t kind,
                      bool courtesy) {
    CKeySignatureChunk* key = measure.OwnsKeySignature() ? measure.GetKeySignature() : nullptr;
    if (!key) {
        const TObjectId id = NewSignatureId(recorder, measure);
        key = id != 0 ? InsertKeySignature(recorder, id, measure) : nullptr;
    }
    if (!key)
        return false;
    if (key->GetCount() == count && key->GetKeyKind() == kind && key->HasCourtesy() == courtesy)
        return true;
    return key->SetKeyWithUndo(recorder, count, kind, courtesy);
}

}  // namespace

bool CStaff::UnifyKeySignaturesWithUndo(COperationRecorder* recorder) {
    CMeasure* first = GetMeasure(0);
    if (!first)
        return false;
    std::uint8_t count = 0;
    std::uint8_t kind = CKeySignatureChunk::kSharps;
    for (const CMeasure* measure : GetMeasures()) {
        if (measure && measure->IsShown()) {
            if (const CKeySignatureChunk* key = measure->GetKeySignature()) {
                count = key->GetCount();
                kind = key->GetKeyKind();
            }
            break;
        }
    }
    bool done = true;
    // From the last measure back, so that each deletion leaves the ones before it in place.
    for (auto it = GetMeasures().rbegin(); it != GetMeasures().rend(); ++it) {
        if (*it && (*it)->OwnsKeySignature())
            done = (*it)->GetKeySignature()->DeleteWithUndo(recorder) && done;
    }
    return GiveKeySignature(recorder, *first, count, kind, true) && done;
}

bool CSystem::UnifyKeySignaturesWithUndo(COperationRecorder* recorder) {
    CMeasure* reference = nullptr;
    for (CMeasure* measure : GetMeasures()) {
        if (measure && measure->IsShown()) {
            reference = measure;
            break;
        }
    }
    if (!reference)
        reference = GetMeasure(0);
    if (!reference)
        return false;
    const CKeySignatureChunk* model = reference->OwnsKeySignature() ? reference->GetKeySignature() : nullptr;
    // Copied: the model's values must not change under the loop.
    const bool hasModel = model != nullptr;
    const std::uint8_t count = hasModel ? model->GetCount() : 0;
    const std::uint8_t kind = hasModel ? model->GetKeyKind() : 0;
    const bool courtesy = hasModel && model->HasCourtesy();
    bool done = true;
    for (CMeasure* measure : GetMeasures()) {
        if (!measure || measure == reference)
            continue;
        if (hasModel)
            done = GiveKeySignature(recorder, *measure, count, kind, courtesy) && done;
        else if (measure->OwnsKeySignature())
            done = measure->GetKeySignature()->DeleteWithUndo(recorder) && done;
    }
    return done;
}

CTimeSignatureChunk* InsertTimeSignature(COperationRecorder* recorder, TObjectId id, CSystem& system) {
    // A system starts one time signature at most: it keeps the one it has.
    if (system.OwnsTimeSignature())
        return system.GetTimeSignature();
    if (!RecordOrExecute<COpTimeSignatureIns>(recorder, &system, id))
        return nullptr;
    return FindOwnedTimeSignature(&system, id);
}

CTimeSignatureChunk* CTimeSignatureChunk::Paste(CSystem& target, COperationRecorder* recorder,
                                                CPasteAssociations& associations) const {
    if (!recorder)
        return nullptr;
    CTimeSignatureChunk* signature = target.OwnsTimeSignature()
                                         ? target.GetTimeSignature()
                                         : InsertTimeSignature(recorder, NewId(*recorder), target);
    if (!signature)
        return nullptr;
    associations.Register(GetId(), signature);
    return signature->SetSignatureWithUndo(recorder, m_numerator, m_denominator, m_courtesy) ? signature : nullptr;
}

}  // namespace corv
