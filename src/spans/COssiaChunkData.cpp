#include "spans/COssiaChunkData.h"

#include "model/CLongChunkEnd.h"

namespace corv {

std::int32_t COssiaChunkData::FirstPieceStartX(std::int32_t barLeft) const {
    return GetStartAnchor() && GetStartAnchor()->GetPosition() == 0 ? barLeft
                                                                    : CAnchoredSpanData::FirstPieceStartX(barLeft);
}

std::int32_t COssiaChunkData::LastPieceEndX(std::int32_t barWidth) const {
    return GetEndAnchor() && GetEndAnchor()->GetPosition() == kBarEnd ? barWidth
                                                                      : CAnchoredSpanData::LastPieceEndX(barWidth);
}

void COssiaChunkData::AnchorMoved(COperationRecorder* recorder) {
    for (CLongChunkEnd* anchor : {GetStartAnchor(), GetEndAnchor()}) {
        if (!anchor)
            continue;
        if (anchor->GetPosition() < kSnapToStart && anchor->GetPosition() != 0)
            anchor->SetPositionWithUndo(recorder, 0);
        else if (anchor->GetPosition() > kSnapToEnd && anchor->GetPosition() != kBarEnd)
            anchor->SetPositionWithUndo(recorder, kBarEnd);
    }
    CLongChunkEnd* start = GetStartAnchor();
    CLongChunkEnd* end = GetEndAnchor();
    if (start && end && start->GetMeasure() && start->GetMeasure() == end->GetMeasure() &&
        end->GetPosition() <= start->GetPosition()) {
        const std::int32_t oldStart = start->GetPosition();
        start->SetPositionWithUndo(recorder, end->GetPosition() - 1);
        end->SetPositionWithUndo(recorder, oldStart + 1);
    }
}

CAnchoredSpanPiece* COssiaChunkData::MakePiece(TObjectId id) {
    return new COssiaChunk(GetPieceKind(), id, *this);
}

}  // namespace corv
