// A new beam over a list of stems, recorded so that undo removes it and redo makes it again under its id.

#include "spans/BeamInsertion.h"

#include <algorithm>

#include "model/CStaff.h"
#include "model/UndoRecording.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CDurationChunk.h"

namespace corv {

CBeamChunkData* InsertBeamWithUndo(CStaff& staff, std::span<CDurationChunk* const> stems,
                                   COperationRecorder* recorder) {
    if (!KeepsHistory(recorder))
        return CBeamChunkData::Create(staff, stems, recorder);
    if (std::any_of(stems.begin(), stems.end(), [](const CDurationChunk* stem) { return stem && stem->IsInBeam(); }))
        return nullptr;
    // Made aside first, with its stems and no slope, then put on the staff by an undoable creation. The slope
    // (which may turn the last stem) is recorded after it, on the beam itself, so that undo takes the slope back
    // while the beam is still there and removes the beam last.
    CBeamChunkData* aside = CBeamChunkData::CreateUnsloped(staff, stems);
    if (!aside)
        return nullptr;
    auto* beam = dynamic_cast<CBeamChunkData*>(CAnchoredSpanData::RemakeWithUndo(*aside, *recorder));
    if (beam)
        beam->ComputeSlope(recorder);
    return beam;
}

}  // namespace corv
