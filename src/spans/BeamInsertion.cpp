// A new beam over a list of stems, recorded so that undo removes it and redo makes it again under its id.

#include "spans/BeamInsertion.h"

#include <algorithm>
#include <memory>

#include "model/CStaff.h"
#include "model/UndoRecording.h"
#include "spans/CBeamChunkData.h"
#include "spans/COpLongChunkDel.h"
#include "symbols/CDurationChunk.h"

namespace corv {

CBeamChunkData* InsertBeamWithUndo(CStaff& staff, std::span<CDurationChunk* const> stems,
                                   COperationRecorder* recorder) {
    if (!KeepsHistory(recorder))
        return CBeamChunkData::Create(staff, stems, recorder);
    if (std::any_of(stems.begin(), stems.end(), [](const CDurationChunk* stem) { return stem && stem->IsInBeam(); }))
        return nullptr;
    // Made aside first: the beam's ends come from its stems, and turning the last stem is recorded on the way.
    CBeamChunkData* aside = CBeamChunkData::Create(staff, stems, recorder);
    if (!aside)
        return nullptr;
    std::unique_ptr<COpLongChunkRestore> create = COpLongChunkRestore::Capture(*aside);
    const TObjectId id = aside->GetId();
    aside->Delete();
    if (!recorder->Do(std::move(create)))
        return nullptr;
    return dynamic_cast<CBeamChunkData*>(staff.FindSpanningDataById(id));
}

}  // namespace corv
