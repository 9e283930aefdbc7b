// What a beam-end change captures and applies.

#include "spans/COpBeamPitchEx.h"

#include "model/CScoreValueOperation.h"
#include "spans/CBeamChunkData.h"

namespace corv {

// An index other than kBegin is stored as kEnd. The old value is read from the beam here, so the
// operation must be built before that end is moved.
COpBeamPitchEx::COpBeamPitchEx(CBeamChunkData* beam, int index, std::int32_t position)
    : CLongChunkValueOperation(index == kBegin ? kBegin : kEnd, position, beam) {
    SetMergeKind(kMergeBasePitch);
    SetOldValue(index == kBegin ? beam->GetBeginPosition() : beam->GetEndPosition());
}

bool COpBeamPitchEx::Apply() {
    auto* beam = dynamic_cast<CBeamChunkData*>(GetData());
    if (!beam)
        return false;
    ApplyDirect(*beam, m_index == kBegin, m_new);
    return true;
}

void COpBeamPitchEx::ApplyDirect(CBeamChunkData& beam, bool begin, std::int32_t position) {
    if (begin)
        beam.SetBeginPosition(position);
    else
        beam.SetEndPosition(position);
    // Moving an end only stores the position; the pieces follow through this lay-out.
    beam.LayoutPieces();
}

}  // namespace corv
