// What a beam-end change captures and applies.

#include "spans/COpBeamPitchEx.h"

#include "model/CScoreValueOperation.h"
#include "spans/CBeamChunkData.h"

namespace corv {

COpBeamPitchEx::COpBeamPitchEx(CBeamChunkData* beam, int index, std::int32_t position)
    : CLongChunkValueOperation(index == kBegin ? kBegin : kEnd, position, beam) {
    SetMergeKind(kMergeBasePitch);
    SetOldValue(index == kBegin ? beam->GetBeginPosition() : beam->GetEndPosition());
}

bool COpBeamPitchEx::Apply() {
    auto* beam = dynamic_cast<CBeamChunkData*>(GetData());
    if (!beam)
        return false;
    if (m_index == kBegin)
        beam->SetBeginPosition(m_new);
    else
        beam->SetEndPosition(m_new);
    beam->LayoutPieces();
    return true;
}

}  // namespace corv
