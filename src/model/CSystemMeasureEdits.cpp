// CSystem's edits that apply one measure operation to every measure of the bar: signatures recorded again,
// voices reordered, the selection deleted, automatic beams, the text styles of its texts; and the lock flag
// handed to the MIDI twin.

#include <functional>
#include <map>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/IScoreChangeListener.h"
#include "model/UndoRecording.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

namespace {

// A refused step takes back the caller's whole transaction, as a refused operation does, so that an edit is
// kept whole or not at all.
bool Refused(COperationRecorder* recorder) {
    if (KeepsHistory(recorder) && recorder->IsRecording())
        recorder->Abort();
    return false;
}

// Calls `change` for every measure, stopping at the first refusal.
bool ForEachMeasure(const std::vector<CMeasure*>& measures, COperationRecorder* recorder,
                    const std::function<bool(CMeasure&)>& change) {
    for (CMeasure* measure : std::vector<CMeasure*>(measures)) {
        if (measure && !change(*measure))
            return Refused(recorder);
    }
    return true;
}

bool IsOnMainStaff(const CMeasure* measure) {
    return measure && !(measure->GetStaff() && measure->GetStaff()->IsOssia());
}

}  // namespace

bool CSystem::ReapplyTimeSignatureWithUndo(COperationRecorder* recorder) {
    if (!OwnsTimeSignature())
        return true;
    CTimeSignatureChunk& signature = *m_timeSignature;
    return signature.SetSignatureWithUndo(recorder, signature.GetNumerator(), signature.GetDenominator(), true) ||
           Refused(recorder);
}

bool CSystem::ReapplyKeySignaturesWithUndo(COperationRecorder* recorder) {
    return ForEachMeasure(m_measures, recorder, [recorder](CMeasure& measure) {
        if (!measure.OwnsKeySignature())
            return true;
        CKeySignatureChunk& key = *measure.GetKeySignature();
        return key.SetKeyWithUndo(recorder, key.GetCount(), key.GetKeyKind(), key.HasCourtesy());
    });
}

bool CSystem::ReorderVoicesWithUndo(COperationRecorder* recorder, bool gracesOnly) {
    bool changed = false;
    for (CMeasure* measure : m_measures) {
        if (measure)
            changed = measure->ReorderVoicesEx(recorder, gracesOnly, false) || changed;
    }
    return changed;
}

bool CSystem::DeleteSelectedWithUndo(COperationRecorder* recorder) {
    return ForEachMeasure(m_measures, recorder,
                          [recorder](CMeasure& measure) { return measure.DeleteSelectionWithUndo(recorder); });
}

bool CSystem::AutoBeamWithUndo(COperationRecorder* recorder) {
    bool changed = false;
    for (CMeasure* measure : m_measures) {
        if (IsOnMainStaff(measure))
            changed = measure->AutoBeamWithUndo(recorder) || changed;
    }
    return changed;
}

bool CSystem::AutoBeamSelectedWithUndo(COperationRecorder* recorder) {
    bool any = false;
    for (CMeasure* measure : m_measures) {
        if (IsOnMainStaff(measure) && measure->IsMeasureSelected()) {
            measure->AutoBeamWithUndo(recorder);
            any = true;
        }
    }
    return any;
}

bool CSystem::ResetTextStyleWithUndo(COperationRecorder* recorder, int style) {
    return ForEachMeasure(m_measures, recorder,
                          [&](CMeasure& measure) { return measure.ResetTextStyleWithUndo(recorder, style); });
}

bool CSystem::ApplyTextStyleToSelectedWithUndo(COperationRecorder* recorder, int style) {
    return ForEachMeasure(m_measures, recorder,
                          [&](CMeasure& measure) { return measure.ApplyTextStyleToSelectedWithUndo(recorder, style); });
}

bool CSystem::RemapTextStylesWithUndo(COperationRecorder* recorder, const std::map<int, int>& remap) {
    return ForEachMeasure(m_measures, recorder,
                          [&](CMeasure& measure) { return measure.RemapTextStylesWithUndo(recorder, remap); });
}

void CSystem::SyncLockToMidi() {
    // The twin takes the system's timing, the lock flag with it, whenever a measure of the system changes what it
    // sounds; with a changed lock it recomputes its bar starts and plays its measures again.
    IScoreChangeListener* changes = m_manager ? m_manager->GetChangeChannel() : nullptr;
    CMeasure* first = GetMeasure(0);
    if (changes && first)
        changes->MeasureChanged(*first);
}

}  // namespace corv
