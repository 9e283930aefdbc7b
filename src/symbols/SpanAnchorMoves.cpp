#include "symbols/SpanAnchorMoves.h"

#include <algorithm>

#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/IChunkMeasure.h"

namespace corv {

bool MoveSpanAnchorWithUndo(COperationRecorder* recorder, CLongChunkEnd* anchor, CMeasure& measure,
                            std::int32_t position, bool anyMeasure, bool admitted) {
    if (!anchor || !anchor->GetMeasure())
        return true;
    const bool inMeasure = &anchor->GetMeasure()->GetMeasureObject() == &measure;
    if (inMeasure ? !admitted : !anyMeasure)
        return true;
    // An anchor at -1 or past the bar's end would stand where no measure has a place.
    const std::int32_t target = std::clamp<std::int32_t>(position, 0, CMeasureChunk::kMaxPosition);
    if (!inMeasure && !anchor->ChangeMeasureWithUndo(recorder, measure))
        return false;
    return anchor->GetPosition() == target || anchor->SetPositionWithUndo(recorder, target);
}

}  // namespace corv
