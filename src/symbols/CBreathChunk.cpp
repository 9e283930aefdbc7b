/*
 * Builds a breath mark with width 1, which RecalcWidth leaves unchanged.
 */
#include "symbols/CBreathChunk.h"

#include "base/ScoreKinds.h"

namespace corv {

CBreathChunk::CBreathChunk(TObjectId id) : CSimpleMeasureChunk(kBreathKind, id, kDefaultStaffPosition, 0) {
    SetWidth(1);
}

}  // namespace corv
