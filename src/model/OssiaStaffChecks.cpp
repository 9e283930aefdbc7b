// Ossia staves that no ossia marking uses: a bar of an ossia staff shows only while a piece of an ossia marking
// lies in it, and a staff none of whose bars holds one goes.

#include "model/CStaff.h"

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CSystemManager.h"

#include <vector>

namespace corv {

bool CStaff::CheckOssiaWithUndo(COperationRecorder* recorder) {
    if (!IsOssia())
        return true;
    bool inUse = false;
    const TKindCode keep[] = {kClefKind};
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        if (measure->HasChunkOfKind(kOssiaPieceKind)) {
            inUse = true;
            if (!measure->IsShown())
                measure->SetShownWithUndo(recorder, true);
        } else if (measure->IsShown()) {
            measure->DeleteChunksNotOfKindsWithUndo(recorder, keep);
            measure->SetShownWithUndo(recorder, false);
        }
    }
    return inUse;
}

bool CStaff::HoldsOssiaPiece() const {
    for (const CMeasure* measure : m_measures) {
        if (measure && measure->HasChunkOfKind(kOssiaPieceKind))
            return true;
    }
    return false;
}

bool CSystemManager::DeleteUnusedOssiaStaves(COperationRecorder* recorder) {
    bool done = true;
    // Over a copy: a staff that goes leaves the list.
    for (CStaff* staff : std::vector<CStaff*>(m_staves)) {
        if (IndexOfStaff(staff) == kAbsent || !staff->IsOssia())
            continue;
        // An unused staff that cannot go (the part's only staff, or one holding a marking without an undoable
        // deletion) is left as it is: hiding its bars first and then failing to delete it would keep half an edit.
        if (!staff->HoldsOssiaPiece() && !staff->CanDeleteWithUndo())
            continue;
        if (!staff->CheckOssiaWithUndo(recorder))
            done = staff->DeleteWithUndo(recorder) && done;
    }
    return done;
}

}  // namespace corv
