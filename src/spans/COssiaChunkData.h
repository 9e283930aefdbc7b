#pragma once
// Ossia spans ("oss-"): the bars of an ossia staff in which the ossia shows. The span draws nothing; its
// pieces only mark the stretches the ossia staff shows. An anchor within about 5 % of a bar's edge snaps to
// the edge, so a span over whole bars covers them edge to edge.
//
// Record body: the base fields only.

#include <cstdint>

#include "spans/CAnchoredSpanData.h"

namespace corv {

class COperationRecorder;

class COssiaChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    int GetVoice() const override { return -1; }
    // Never drawn, selected or not.
    void Draw(CScorePainter&, std::int32_t, std::int32_t, int, std::int32_t) const override {}
    // A step below and above the middle line, from anchor to anchor.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t) const override {
        return {kMiddleLine - 256, kMiddleLine + 256};
    }
    bool BoxTakesStartExtension() const override { return false; }
    bool BoxTakesEndExtension() const override { return false; }
    // Picked only as a marking, and not by the everything option.
    bool MatchesFilter(int filter, int, int options) const override {
        return (options & kFilterOptionAll) == 0 && (filter & kFilterMarkings) != 0;
    }

private:
    static constexpr std::int32_t kMiddleLine = 0x8800400;
};

class COssiaChunkData : public CAnchoredSpanData {
public:
    // The middle line of a five-line staff, fixed.
    static constexpr std::int32_t kBasePosition = 0x8800400;
    // Anchors closer than this to a bar's edge snap to it.
    static constexpr std::int32_t kSnapToStart = 1638;
    static constexpr std::int32_t kSnapToEnd = 31130;
    static constexpr std::int32_t kBarEnd = 0x7FFF;

    explicit COssiaChunkData(TObjectId id) : CAnchoredSpanData("oss", id) {}

    std::int32_t GetBasePitch() const override { return kBasePosition; }
    // After an anchor moved: positions near either edge snap to it, and anchors that met or crossed in one bar
    // are set one apart around each other's old places. Each change is recorded when the recorder keeps a
    // history.
    void AnchorMoved(COperationRecorder* recorder);
    // Records, in the caller's edit, an ossia from the start place to the end place on the start measure's staff
    // with its two anchors (CreateWithUndo). Null when the staff refused it.
    static COssiaChunkData* CreateOssiaWithUndo(COperationRecorder& recorder, CMeasure& startMeasure,
                                                std::int32_t startPosition, CMeasure& endMeasure,
                                                std::int32_t endPosition);
    void ClampAnchors() override { AnchorMoved(nullptr); }
    bool ClampAnchorsWithUndo(COperationRecorder* recorder) override {
        AnchorMoved(recorder);
        return true;
    }

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;
    // A start anchor at position 0 leaves the first piece at its bar's left edge, an end anchor at 0x7fff the
    // last piece at its bar's right edge.
    std::int32_t FirstPieceStartX(std::int32_t barLeft) const override;
    std::int32_t LastPieceEndX(std::int32_t barWidth) const override;
};

}  // namespace corv
