// The ...WithUndo members of clefs, their insertion and deletion, and the staff's clef passes: each records its
// operation when the recorder keeps an undo history, and otherwise executes the same operation once, directly.

#include <memory>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "symbols/CClefChunk.h"
#include "symbols/COpClefChg.h"
#include "symbols/COpClefDel.h"
#include "symbols/COpClefIns.h"

namespace corv {

// Clef edits branch on KeepsHistory: either an operation object goes to the recorder's Do, or the
// change is applied at once. The two staff passes are built from the single-clef edits, so each
// step takes that branch for itself. Unifying reads the kind to keep, deletes the staff's clefs,
// inserts one at position 0 of the first measure and then sets its kind.
CClefChunk* InsertClef(COperationRecorder* recorder, CMeasure& measure, std::int32_t position, TObjectId id,
                       const TClefState* state) {
    if (!KeepsHistory(recorder))
        return COpClefIns::ApplyDirect(measure, position, id, state);
    if (!recorder->Do(std::make_unique<COpClefIns>(&measure, position, id, state)))
        return nullptr;
    // Do reports only success, so the new clef is fetched by the id given to the operation.
    return dynamic_cast<CClefChunk*>(measure.FindChunkById(id));
}

bool CClefChunk::SetClefWithUndo(COperationRecorder* recorder, std::int32_t kind) {
    if (!KeepsHistory(recorder)) {
        COpClefChg::ApplyDirect(*this, kind);
        // False means here that nothing was recorded, although the change was made;
        // UnifyClefsWithUndo allows for this.
        return false;
    }
    return GetMeasure() && recorder->Do(std::make_unique<COpClefChg>(this, kind));
}

bool CClefChunk::SetStringPitchWithUndo(COperationRecorder* recorder, int string, std::int32_t key) {
    if (!KeepsHistory(recorder)) {
        SetStringPitch(string, key);
        return true;
    }
    return GetMeasure() && recorder->Do(std::make_unique<COpClefTabStringPitch>(this, string, key));
}

bool CClefChunk::Delete(COperationRecorder* recorder) {
    if (!GetMeasure())
        return false;
    if (!KeepsHistory(recorder))
        return COpClefDel::ApplyDirect(*this).has_value();
    recorder->Begin(kUndoDeleteClef);
    const bool done = recorder->Do(std::make_unique<COpClefDel>(this));
    // End comes first in the condition so that the group is closed even when the deletion failed.
    return recorder->End() && done;
}

bool CStaff::DeleteClefsWithUndo(COperationRecorder* recorder) {
    bool done = true;
    for (CMeasure* measure : GetMeasures()) {
        if (!measure)
            continue;
        // Gathered before any deletion, since deleting a clef may change the chunk list being
        // walked.
        std::vector<CClefChunk*> clefs;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (auto* clef = dynamic_cast<CClefChunk*>(chunk))
                clefs.push_back(clef);
        }
        // Delete stands before done, so one failure does not spare the remaining clefs.
        for (CClefChunk* clef : clefs)
            done = clef->Delete(recorder) && done;
    }
    return done;
}

bool CStaff::UnifyClefsWithUndo(COperationRecorder* recorder) {
    CMeasure* first = GetMeasure(0);
    if (!first)
        return false;
    // Only the first shown measure counts: if measure 0 is hidden, 1 is shown without a start clef
    // and 2 has one, the kind stays treble. This must be read before the clefs are deleted.
    std::int32_t kind = CClefChunk::kTreble;
    for (const CMeasure* measure : GetMeasures()) {
        if (measure && measure->IsShown()) {
            if (const CClefChunk* clef = measure->FindStartClefChunk())
                kind = clef->GetClefKind();
            break;
        }
    }
    bool done = DeleteClefsWithUndo(recorder);
    CSystemManager* manager = GetSystemManager();
    const auto id = static_cast<TObjectId>(recorder ? recorder->NewObjectId() : manager ? manager->NewId() : 0);
    CClefChunk* clef = InsertClef(recorder, *first, 0, id);
    if (!clef)
        return false;
    if (clef->GetClefKind() != kind)
        done = (clef->SetClefWithUndo(recorder, kind) || !KeepsHistory(recorder)) && done;
    return done;
}

}  // namespace corv
