/*
 * Fits an ossia span to the bars it covers. An end lying exactly on its bar's edge makes the outer
 * piece run flush with that edge, and any other place is left to the base class. The flush test is
 * exact, so it counts on the snapping, which also keeps two anchors of one bar in order, having
 * run after a move.
 */
#include "spans/COssiaChunkData.h"

#include <algorithm>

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
        // Both limits are strict: 1637 goes to 0 but 1638 stays, and 31131 goes to 0x7FFF but
        // 31130 stays. An anchor already on the edge is skipped, so no change is requested for it.
        if (anchor->GetPosition() < kSnapToStart && anchor->GetPosition() != 0)
            anchor->SetPositionWithUndo(recorder, 0);
        else if (anchor->GetPosition() > kSnapToEnd && anchor->GetPosition() != kBarEnd)
            anchor->SetPositionWithUndo(recorder, kBarEnd);
    }
    CLongChunkEnd* start = GetStartAnchor();
    CLongChunkEnd* end = GetEndAnchor();
    if (start && end && start->GetMeasure() && start->GetMeasure() == end->GetMeasure() &&
        end->GetPosition() <= start->GetPosition()) {
        // Kept inside the bar: anchors that met at an edge stay there.
        const std::int32_t oldStart = start->GetPosition();
        // A start at 5000 and an end at 4000 become 3999 and 5001. The old start has to be read
        // beforehand, because this call overwrites it.
        start->SetPositionWithUndo(recorder, std::max(end->GetPosition() - 1, 0));
        end->SetPositionWithUndo(recorder, std::min(oldStart + 1, CMeasureChunk::kMaxPosition));
    }
}

CAnchoredSpanPiece* COssiaChunkData::MakePiece(TObjectId id) {
    return new COssiaChunk(GetPieceKind(), id, *this);
}

COssiaChunkData* COssiaChunkData::CreateOssiaWithUndo(COperationRecorder& recorder, CMeasure& startMeasure,
                                                      std::int32_t startPosition, CMeasure& endMeasure,
                                                      std::int32_t endPosition) {
    return dynamic_cast<COssiaChunkData*>(
        CreateWithUndo(recorder, MakeKind("oss-"), 0, startMeasure, startPosition, endMeasure, endPosition));
}

}  // namespace corv
