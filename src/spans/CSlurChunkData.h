#pragma once
// Slurs ("slu-"): a cubic curve over or under a group of notes of one staff, anchored by "slu[" and "slu]", with
// pieces "slu~". The curve base (four points) is shared with ties.
//
// Points, in order: 0 = (kept, start height), 1 = (first control's horizontal offset from the start, its
// vertical offset from the start height), 2 = (second control's horizontal offset back from the end, its
// vertical offset from the end height), 3 = (total length over all pieces, end height). A positive vertical
// offset bends the curve upwards.
//
// Record body after the base fields: the four points (i32 x, i32 y each), voice (i8), extension byte (u8:
// bits 0-6 percent, bit 7 off), flag byte (u8, read as a truth value).

#include <array>
#include <cstdint>
#include <utility>

#include "spans/CAnchoredSpanData.h"

namespace corv {

struct ArcPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ArcPoint&) const = default;
};

class CArcChunkData : public CAnchoredSpanData {
public:
    CArcChunkData(const char (&family)[4], TObjectId id);

    const std::array<ArcPoint, 4>& GetPoints() const { return m_points; }
    void SetPoint(int index, ArcPoint point);
    // In the caller's edit: one point (COpArcChangePoint), or the start (true) or end height, keeping its x.
    bool SetPointWithUndo(COperationRecorder* recorder, int index, ArcPoint point);
    bool SetEndHeightWithUndo(COperationRecorder* recorder, bool start, std::int32_t height);
    // The start height (true) or the end height.
    std::int32_t GetEndHeight(bool start) const { return m_points[start ? 0 : 3].y; }
    void SetEndHeight(bool start, std::int32_t height) { m_points[start ? 0 : 3].y = height; }
    // Whether the curve bends downwards: the first vertical offset is negative.
    bool IsBelow() const { return m_points[1].y < 0; }
    // Every vertical offset -|offset| (below) or |offset|.
    void SetCurveSide(bool below);
    // Control offsets for the slope between the end heights: close ends get ±768 each; otherwise the control
    // at the lower end (curve above) or the higher end (curve below) takes 3/4 of the difference, the other
    // ±375. Signs follow the curve's side.
    void FitControlPointsToSlope();
    // A dragged vertical control offset is at least 256 in size: smaller positive results become 256, zero and
    // negative ones -256.
    static std::int32_t ClampDraggedOffset(std::int32_t offset);

    // The control polygon of a piece in unrolled page units, from the piece's layout box edges and the staff
    // space: every piece of one curve gets the same polygon. Control points that would cross meet at their
    // middle; all points stay between the two ends.
    std::array<ArcPoint, 4> CurveOfPiece(const CAnchoredSpanPiece& piece, std::int32_t boxLeft, std::int32_t boxRight,
                                         std::int32_t space) const;

    void LayoutPieces() override;
    // A curve has no place among a tablature staff's numbers.
    bool CanPasteOnto(const CStaff& target) const override;
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    std::array<ArcPoint, 4> m_points;
};

// A piece of a curve (slurs and ties): its box reaches from the lowest to the highest point of the curve's
// control polygon.
class CArcChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t space) const override;
};

class CSlurChunk : public CArcChunk {
public:
    // Handle kinds: the start point, the first control point, the second control point, the end point.
    static constexpr std::int32_t kStartPoint = 0;
    static constexpr std::int32_t kFirstControl = 1;
    static constexpr std::int32_t kSecondControl = 2;
    static constexpr std::int32_t kEndPoint = 3;

    using CArcChunk::CArcChunk;
    // The piece's share of the curve, filled and clipped to the box.
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // The first piece has handles at the curve's start and its first control point, the last piece at the
    // second control point and the end, each end linked with its control point.
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    // An end point sets its height and moves its anchor; a control point sets its offsets, the horizontal one
    // by the distance dragged and the vertical one from its end's height, at least 256 either way.
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // "Legato".
    bool IsFamilyTool(int tool) const override { return tool == 16436; }
};

class CSlurChunkData : public CArcChunkData {
public:
    static constexpr std::int32_t kDefaultHeight = 0x8800A00;
    static constexpr int kDefaultExtensionPercent = 25;

    // A new slur lengthens its notes by 25 %.
    explicit CSlurChunkData(TObjectId id);

    // A slur stands only with both anchors.
    bool IsComplete() const override { return GetStartAnchor() && GetEndAnchor(); }
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice; }
    // The curve begins 9/16 of a staff space after its start anchor and ends 9/32 of one after its end anchor.
    std::int32_t GetStartExtension(std::int32_t space) const override { return -(space * 9 / 16); }
    std::int32_t GetEndExtension(std::int32_t space) const override { return space * 9 / 32; }

    int GetExtendDuration() const { return m_extension & 0x7F; }
    bool IsExtendDisabled() const { return (m_extension & 0x80) != 0; }
    // Tells the MIDI twin.
    void SetExtendDuration(int percent, bool on);
    // One "Slur properties" edit (COpSlurExtendDurationValue).
    bool SetExtendDurationWithUndo(COperationRecorder* recorder, int percent, bool on);
    bool GetFlag() const { return m_flag; }
    // Where a slurred note that starts at `start` and lasts `length` ticks ends when played: lengthened by the
    // extension percentage while the extension is on, never beyond `latestEnd`, the latest end of the notes
    // under the slur, and never shortened.
    std::int64_t PlayedEnd(std::int64_t start, std::int64_t length, std::int64_t latestEnd) const;
    // Turns the curve to one side and sets both heights half a space clear of the given extremes (the first
    // and last slurred events' bottom extremes when below, top extremes when above), then fits the controls.
    void PlaceAboveOrBelow(bool below, std::int32_t firstExtreme, std::int32_t lastExtreme);

    // The covered chords (AddAssociated, RemoveAssociated, GetFirstStem, GetLastStem, StartsAtEvent,
    // EndsAtEvent, CountStemGroups of the base): collected again from the start anchor up to the end anchor, or
    // to the end of the staff without one; none without a start anchor.
    void Reassociate() { ReassociateStems(m_voice); }
    void RefreshCoveredNotes() override { Reassociate(); }
    bool KeepsCoveredNotes() const override { return true; }
    void RefreshAfterVoiceChange() override { Reassociate(); }
    // The pieces, then the covered chords.
    void RebuildPieces() override;
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;

private:
    int m_voice = -1;
    std::uint8_t m_extension = kDefaultExtensionPercent;
    bool m_flag = false;
};

}  // namespace corv
