// Deleting the editor's selection from a part: every measure deletes what is selected in it (the whole content of
// a bar selected as a whole, which is then hidden), and a bar the deletion leaves without a shown measure goes.
// The part never loses its last bar: when only one would remain, the part is emptied instead.

#include <vector>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

constexpr std::int32_t kUndoDeleteSelection = 44043;  // "Delete selection"

bool IsStillListed(const CMeasure& measure, const CMeasureChunk* chunk) {
    for (const CMeasureChunk* listed : measure.GetChunks()) {
        if (listed == chunk)
            return true;
    }
    return false;
}

}  // namespace

bool CMeasure::DeleteSelectionWithUndo(COperationRecorder* recorder) {
    if (IsMeasureSelected())
        return ClearContentWithUndo(recorder, true);
    if (m_system && m_system->OwnsTimeSignature()) {
        // The part's first signature refuses to go, changing nothing: the bars after it need one.
        if (CTimeSignatureChunk* signature = m_system->GetTimeSignature(); signature && signature->IsSelected())
            signature->DeleteWithUndo(recorder);
    }
    // A copy: deletions take chunks out of the list, and an event left without voices takes itself out.
    const std::vector<CMeasureChunk*> chunks(m_chunks.begin(), m_chunks.end());
    for (CMeasureChunk* chunk : chunks) {
        if (!IsStillListed(*this, chunk))
            continue;
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk)) {
            if (event->IsAnySelected() &&
                event->DeleteSelectedWithUndo(recorder) == CVerticalEventChunk::kDeleteRefused)
                return false;
        } else if (chunk->IsSelected() && !chunk->Delete(recorder)) {
            return false;
        }
    }
    return true;
}

bool CSystemManager::DeleteSelectionWithUndo(COperationRecorder* recorder) {
    const bool group = KeepsHistory(recorder);
    if (group)
        recorder->Begin(kUndoDeleteSelection);
    bool done = true;
    // Over a copy: systems that the deletion empties leave the list.
    for (CSystem* system : std::vector<CSystem*>(m_systems)) {
        // Only a bar that had something shown and lost it to this deletion goes; bars hidden before (an ossia
        // staff's unused bars, bars hidden on purpose) stay, and a part with nothing selected is left as it is.
        const bool hadShown = !system->AreAllMeasuresHidden();
        for (CMeasure* measure : std::vector<CMeasure*>(system->GetMeasures())) {
            if (done && measure)
                done = measure->DeleteSelectionWithUndo(recorder);
        }
        if (!done)
            break;
        if (!hadShown || !system->AreAllMeasuresHidden())
            continue;
        if (GetSystemCount() == 1) {
            done = ClearWithUndo(recorder);
            break;
        }
        done = system->DeleteWithUndo(recorder);
        if (!done)
            break;
    }
    if (done && !m_systems.empty()) {
        for (CMeasure* measure : std::vector<CMeasure*>(m_systems.front()->GetMeasures())) {
            if (done && measure)
                done = measure->ReorderVoicesEx(recorder, false, false);
        }
    }
    if (!group)
        return done;
    if (!done) {
        recorder->Abort();
        return false;
    }
    return recorder->End();
}

}  // namespace corv
