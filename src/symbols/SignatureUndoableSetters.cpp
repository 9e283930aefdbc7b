// The ...WithUndo members of key and time signatures and their insertion: each records its operation when the
// recorder keeps an undo history, and otherwise executes the same operation once, directly.

#include <memory>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/CPasteAssociations.h"
#include "model/CSystem.h"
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
    if (!KeepsHistory(recorder)) {
        RemoveFromStaff();
        return true;
    }
    return recorder->Do(std::make_unique<COpKeySignatureDel>(this));
}

CKeySignatureChunk* InsertKeySignature(COperationRecorder* recorder, TObjectId id, CMeasure& measure) {
    // A measure starts one key at most: it keeps the one it has.
    if (measure.OwnsKeySignature())
        return measure.GetKeySignature();
    if (!KeepsHistory(recorder))
        return CKeySignatureChunk::InsertAt(measure, id);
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
    if (!GetOwner() || !static_cast<CSystem*>(GetOwner())->OwnsTimeSignature())
        return false;
    return RecordOrExecute<COpTimeSignatureDel>(recorder, this);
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
