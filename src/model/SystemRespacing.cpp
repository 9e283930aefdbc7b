// Spacing by time from the model's side: a bar, a part's bars, and the whole-bar rest the spacer centres.

#include <cstdint>

#include "layout/CSystemSpacer.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

void CSystem::Respace(COperationRecorder* recorder) {
    // The times must be fresh before the spacer runs, since it spaces by them. They are
    // recalculated even for a system without measures, which then needs no spacing.
    RecalcEventTimes();
    if (GetMeasureCount() == 0)
        return;
    CSystemSpacer spacer(*this, recorder, true, 0, INT32_MAX);
    spacer.Run();
}

void CSystemManager::RespaceAll(COperationRecorder* recorder) {
    for (int i = 0; i < GetSystemCount(); ++i) {
        if (CSystem* system = GetSystem(i))
            system->Respace(recorder);
    }
}

void CSystemManager::RespaceAllWithUndo(COperationRecorder* recorder) {
    // The spacer records every move through the recorder, so the plain pass is already undoable.
    RespaceAll(recorder);
}

// A system is respaced only if it has a selected measure. The answer says whether there was one,
// not whether something moved.
bool CSystemManager::RespaceWhereNeeded(COperationRecorder* recorder) {
    bool any = false;
    for (int i = 0; i < GetSystemCount(); ++i) {
        CSystem* system = GetSystem(i);
        if (system == nullptr || !system->HasSelectedMeasure())
            continue;
        system->Respace(recorder);
        any = true;
    }
    return any;
}

void CPart::RespaceAll(COperationRecorder* recorder) {
    // A part without a system manager has nothing to space.
    if (CSystemManager* manager = GetSystemManager())
        manager->RespaceAll(recorder);
}

// Answers the bar's event only if it is the sole one and holds a single voice that is a whole
// rest. Chunks that aren't events, such as clefs, don't count against it.
CVerticalEventChunk* CMeasure::FindLoneWholeRest() const {
    CVerticalEventChunk* found = nullptr;
    for (CMeasureChunk* chunk : GetChunks()) {
        auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        // A second event rules the bar out, whatever it holds.
        if (found)
            return nullptr;
        found = event;
    }
    if (!found)
        return nullptr;
    const CDurationChunk* voice = nullptr;
    for (int slot = 0; slot < 4; ++slot) {
        if (const CDurationChunk* chunk = found->GetVoiceChunk(slot)) {
            // Two voices in the event rule it out as well, even if both are whole rests.
            if (voice)
                return nullptr;
            voice = chunk;
        }
    }
    // With no voice found the cast gives null, so the duration is not asked for and the answer is
    // null.
    const bool wholeRest = dynamic_cast<const CRestChunk*>(voice) && voice->GetDurationCode() == CDurationChunk::kWhole;
    return wholeRest ? found : nullptr;
}

}  // namespace corv
