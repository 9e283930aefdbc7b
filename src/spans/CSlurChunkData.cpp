/*
 * Keeps the shape of slurs and other arcs as four points and turns it into a drawn curve, a
 * bounding box and drag handles. The outer two points hold the heights of the ends, while the
 * inner two are control offsets counted inward and upward from their own end, so moving an end
 * carries its control along. Drawing and handle creation both go through the same curve
 * calculation, which works out absolute places from a piece's box, and dragging converts handle
 * places back into stored offsets. Horizontal end places come from the anchors and the layout, not
 * from the outer points.
 */
#include "spans/CSlurChunkData.h"

#include <algorithm>
#include <cstdlib>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "model/CStaff.h"
#include "model/StaffPosition.h"

namespace corv {
namespace {

// Staff positions that name no staff at all are read as the own staff's.
constexpr std::uint32_t kStaffSelectBits = 0x2F000000;
constexpr std::uint32_t kOwnStaffFlag = 0x8000000;

// A height with none of the select bits set gets the own-staff bit: 0x400 becomes 0x8000400, while
// 0x8800400 already carries it and passes unchanged.
std::int32_t WithStaffFlag(std::int32_t height) {
    const auto bits = static_cast<std::uint32_t>(height);
    return (bits & kStaffSelectBits) ? height : static_cast<std::int32_t>(bits | kOwnStaffFlag);
}

std::int32_t WithSign(std::int32_t magnitude, std::int32_t like) {
    return like < 0 ? -magnitude : magnitude;
}

}  // namespace

CArcChunkData::CArcChunkData(const char (&family)[4], TObjectId id) : CAnchoredSpanData(family, id) {
    m_points[1] = {1200, -256};
    m_points[2] = {1200, -256};
}

void CArcChunkData::SetPoint(int index, ArcPoint point) {
    if (index >= 0 && index < 4)
        m_points[static_cast<std::size_t>(index)] = point;
}

void CArcChunkData::SetCurveSide(bool below) {
    for (int index : {1, 2}) {
        std::int32_t& y = m_points[static_cast<std::size_t>(index)].y;
        // The magnitude of INT32_MIN doesn't fit in 32 bits, so it is cut to INT32_MAX before the
        // sign is chosen.
        const std::int32_t magnitude = y == INT32_MIN ? INT32_MAX : std::abs(y);
        y = below ? -magnitude : magnitude;
    }
}

// Chooses control heights from the difference between the two ends. Up to 767 both get magnitude
// 768 and keep their own signs. Beyond that the sign of the first control decides the side for
// both: ends at 0 and 1000 with a positive first control give 750 and 375, with a negative one
// -375 and -750. The side therefore has to be set before this runs.
void CArcChunkData::FitControlPointsToSlope() {
    const std::int64_t start = m_points[0].y;
    const std::int64_t end = m_points[3].y;
    const std::int64_t distance = start > end ? start - end : end - start;
    std::int32_t& first = m_points[1].y;
    std::int32_t& second = m_points[2].y;
    if (distance <= 767) {
        first = WithSign(768, first);
        second = WithSign(768, second);
        return;
    }
    const auto threeQuarters = static_cast<std::int32_t>(std::min<std::int64_t>(distance * 3 / 4, INT32_MAX));
    const bool endLower = end < start;
    if (first >= 0) {
        // Above: the control at the lower end rises by 3/4 of the difference.
        first = endLower ? 375 : threeQuarters;
        second = endLower ? threeQuarters : 375;
    } else {
        // Below: the control at the higher end drops by 3/4 of the difference.
        first = endLower ? -threeQuarters : -375;
        second = endLower ? -375 : -threeQuarters;
    }
}

// Keeps a dragged control at least 256 away from the height of its end, so the arc can't be pulled
// flat. 100 becomes 256; 0 and -100 both become -256.
std::int32_t CArcChunkData::ClampDraggedOffset(std::int32_t offset) {
    if (offset >= 256 || offset <= -256)
        return offset;
    return offset > 0 ? 256 : -256;
}

std::array<ArcPoint, 4> CArcChunkData::CurveOfPiece(const CAnchoredSpanPiece& piece, std::int32_t boxLeft,
                                                    std::int32_t boxRight, std::int32_t space) const {
    // Every piece computes the curve of the whole marking, not just its own stretch, so the parts
    // join up across pieces. With the box at 1000, a length of 300 before it and a start extension
    // of 50, a later piece puts the curve's start at 650. The sums are 64-bit so that large
    // lengths can't overflow.
    std::int64_t x0 = std::int64_t{boxLeft} - piece.GetRawLengthBefore();
    if (!piece.StartsHere())
        x0 -= GetStartExtension(space);
    std::int64_t x3 = std::int64_t{boxRight} + piece.GetRawLengthAfter();
    if (!piece.EndsHere())
        x3 += GetEndExtension(space);
    std::int64_t x1 = x0 + m_points[1].x;
    std::int64_t x2 = x3 - m_points[2].x;
    // On a short arc the controls would pass each other, so both take the middle: ends at 0 and
    // 1000 with offsets of 600 give 600 and 400, and both become 500.
    if (x2 < x1)
        x1 = x2 = (x1 + x2) / 2;
    // The order matters: everything is first raised to the start, then lowered to the end. If the
    // end lies left of the start, all four points fall together at the start instead of running
    // backwards.
    x1 = std::max(x1, x0);
    x2 = std::max(x2, x0);
    x3 = std::max(x3, x0);
    x0 = std::min(x0, x3);
    x1 = std::min(x1, x3);
    x2 = std::min(x2, x3);
    const auto clamp = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    const std::int64_t y0 = m_points[0].y;
    const std::int64_t y3 = m_points[3].y;
    return {{{clamp(x0), clamp(y0)},
             {clamp(x1), clamp(y0 + m_points[1].y)},
             {clamp(x2), clamp(y3 + m_points[2].y)},
             {clamp(x3), clamp(y3)}}};
}

void CArcChunkData::LayoutPieces() {
    CAnchoredSpanData::LayoutPieces();
    // The total length is read only after the base class has laid out the pieces. The curve
    // calculation doesn't use this value, but it is saved with the points.
    m_points[3].x = GetTotalLength();
}

bool CArcChunkData::CanPasteOnto(const CStaff& target) const {
    return !target.IsTablature();
}

void CArcChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    if (const auto* source = dynamic_cast<const CArcChunkData*>(&other))
        m_points = source->m_points;
}

void CArcChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    for (ArcPoint& point : m_points) {
        point.x = static_cast<std::int32_t>(in.ReadBE(4));
        point.y = static_cast<std::int32_t>(in.ReadBE(4));
    }
    // Only the end heights name a staff. The two inner points are offsets, and a staff bit would
    // turn them into huge distances.
    m_points[0].y = WithStaffFlag(m_points[0].y);
    m_points[3].y = WithStaffFlag(m_points[3].y);
}

void CArcChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    for (const ArcPoint& point : m_points) {
        out.WriteBE(static_cast<std::uint32_t>(point.x), 4);
        out.WriteBE(static_cast<std::uint32_t>(point.y), 4);
    }
}

void CSlurChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                      std::int32_t space) const {
    const auto* data = dynamic_cast<const CSlurChunkData*>(GetData());
    if (!data)
        return;
    // A selected slur shows in the selection colour and filled.
    painter.PushColor(flags | (data->IsSelected() ? 0x2 | 0x8 : 0), data->GetVoice());
    const std::array<ArcPoint, 4> curve = data->CurveOfPiece(*this, boxLeft, boxRight, space);
    const CPoint points[4] = {
        {curve[0].x, curve[0].y}, {curve[1].x, curve[1].y}, {curve[2].x, curve[2].y}, {curve[3].x, curve[3].y}};
    painter.DrawArc(points, boxLeft, boxRight);
    painter.PopColor(1);
}

// A new slur bows upward, since both control offsets are positive. The last point keeps its x
// because the layout sets it.
CSlurChunkData::CSlurChunkData(TObjectId id) : CArcChunkData("slu", id) {
    SetPoint(0, {0, kDefaultHeight});
    SetPoint(1, {600, 375});
    SetPoint(2, {600, 375});
    SetPoint(3, {GetPoints()[3].x, kDefaultHeight});
}

void CSlurChunkData::RebuildPieces() {
    CArcChunkData::RebuildPieces();
    Reassociate();
}

// The low seven bits hold the percentage and 0x80 marks the extension as off, so switching it off
// keeps the number: 50 is stored as 0x32 when on and as 0xB2 when off.
void CSlurChunkData::SetExtendDuration(int percent, bool on) {
    const auto bits = static_cast<std::uint8_t>(std::clamp(percent, 0, 0x7F));
    m_extension = on ? bits : static_cast<std::uint8_t>(bits | 0x80);
    RefreshTwin();
}

// Lengthens by a percentage of the length, but not past the latest end, and never shortens. From 0
// with length 200 and 50 percent, the end would be 300; a latest end of 280 gives 280, and one of
// 150 still gives 200.
std::int64_t CSlurChunkData::PlayedEnd(std::int64_t start, std::int64_t length, std::int64_t latestEnd) const {
    const std::int64_t end = start + length;
    if (IsExtendDisabled() || length <= 0)
        return end;
    return std::max(end, std::min(end + GetExtendDuration() * length / 100, latestEnd));
}

// The side comes first and the end heights second, because the final fit reads the sign of the
// first control and both heights. An extreme of 1000 puts that end at 1512 above or 488 below.
void CSlurChunkData::PlaceAboveOrBelow(bool below, std::int32_t firstExtreme, std::int32_t lastExtreme) {
    SetCurveSide(below);
    const std::int32_t clearance = below ? -512 : 512;
    const auto clear = [clearance](std::int32_t extreme) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{extreme} + clearance, INT32_MIN, INT32_MAX));
    };
    SetEndHeight(true, clear(firstExtreme));
    SetEndHeight(false, clear(lastExtreme));
    FitControlPointsToSlope();
}

// An arc of another family hands over its points only; the extension is copied just from another
// slur.
void CSlurChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    CArcChunkData::CopyPropertiesFrom(other);
    if (const auto* source = dynamic_cast<const CSlurChunkData*>(&other))
        m_extension = source->m_extension;
}

// Reads the fields in the order WriteBody puts them out: the arc's part, then one byte each for
// voice, extension and flag. Both methods have to change together.
void CSlurChunkData::Load(CDizReadStream& in) {
    CArcChunkData::Load(in);
    m_voice = static_cast<std::int8_t>(in.ReadBE(1));
    m_extension = static_cast<std::uint8_t>(in.ReadBE(1));
    m_flag = in.ReadBE(1) != 0;
}

void CSlurChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CArcChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint8_t>(m_voice), 1);
    out.WriteBE(m_extension, 1);
    out.WriteBE(m_flag ? 1 : 0, 1);
}

CAnchoredSpanPiece* CSlurChunkData::MakePiece(TObjectId id) {
    return new CSlurChunk(GetPieceKind(), id, *this);
}

// The box spans both ends and both control heights, whichever is highest or lowest, and is the
// same for each piece of the marking. Sums are made in 64 bits and then clamped.
std::pair<std::int32_t, std::int32_t> CArcChunk::BoxHeights(std::int32_t) const {
    const auto* arc = dynamic_cast<const CArcChunkData*>(GetData());
    if (!arc)
        return {0, 0};
    const std::array<ArcPoint, 4>& points = arc->GetPoints();
    const std::int64_t heights[] = {points[0].y, std::int64_t{points[0].y} + points[1].y, points[3].y,
                                    std::int64_t{points[3].y} + points[2].y};
    const auto [low, high] = std::minmax_element(std::begin(heights), std::end(heights));
    return {ClampPosition(*low), ClampPosition(*high)};
}

void CSlurChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    const auto* arc = dynamic_cast<const CArcChunkData*>(GetData());
    if (!arc)
        return;
    const std::int32_t space = box.GetStaffSpace();
    const std::array<ArcPoint, 4> curve = arc->CurveOfPiece(*this, box.GetX1(), box.GetX2(), space);
    const std::array<ArcPoint, 4>& points = arc->GetPoints();
    // The end handles stand for their anchors: the curve starts and ends the extensions away from them.
    if (StartsHere()) {
        // The offset is the handle's distance from its anchor. With an extension of 50 and the
        // anchor at 1000, the handle sits at 950 with offset -50, and dragging subtracts the
        // offset to get back to 1000.
        const std::int32_t offset = -arc->GetStartExtension(space);
        const int start = AddHandle(pool, handles, box, curve[0].x, points[0].y, kStartPoint, offset);
        // The handle uses the stored offset rather than the curve's own control point, which may
        // have been moved to the middle or clamped on a short arc.
        const int control = AddHandle(pool, handles, box, ClampPosition(std::int64_t{curve[0].x} + points[1].x),
                                      ClampPosition(std::int64_t{points[0].y} + points[1].y), kFirstControl, offset);
        pool[start].LinkGroup(control);
    }
    if (EndsHere()) {
        const std::int32_t offset = arc->GetEndExtension(space);
        const int control = AddHandle(pool, handles, box, ClampPosition(std::int64_t{curve[3].x} - points[2].x),
                                      ClampPosition(std::int64_t{points[3].y} + points[2].y), kSecondControl, offset);
        const int end = AddHandle(pool, handles, box, curve[3].x, points[3].y, kEndPoint, offset);
        pool[end].LinkGroup(control);
    }
}

void CSlurChunk::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) {
    auto* arc = dynamic_cast<CArcChunkData*>(GetData());
    if (!arc)
        return;
    // This is a copy, so the offsets below are worked out from the shape as it was before the drag
    // changes it.
    const std::array<ArcPoint, 4> points = arc->GetPoints();
    const std::int64_t moved = std::int64_t{x} - handle.GetX();
    const std::int32_t anchorX = ClampPosition(std::int64_t{x} - handle.GetXOffset());
    switch (handle.GetKind()) {
        case kStartPoint:
            // Only the height goes into the point; the sideways part of the drag moves the anchor
            // instead.
            arc->SetPointWithUndo(recorder, 0, {points[0].x, y});
            MoveAnchorOfHandle(handle, false, anchorX, recorder);
            break;
        case kFirstControl:
            arc->SetPointWithUndo(recorder, 1,
                                  {ClampPosition(std::max<std::int64_t>(0, points[1].x + moved)),
                                   CArcChunkData::ClampDraggedOffset(ClampPosition(std::int64_t{y} - points[0].y))});
            break;
        case kSecondControl:
            // This offset counts leftward from the end, so a move to the right makes it smaller:
            // 600 moved by 100 becomes 500. It stops at 0, which keeps the control from passing
            // beyond its end.
            arc->SetPointWithUndo(recorder, 2,
                                  {ClampPosition(std::max<std::int64_t>(0, points[2].x - moved)),
                                   CArcChunkData::ClampDraggedOffset(ClampPosition(std::int64_t{y} - points[3].y))});
            break;
        case kEndPoint:
            arc->SetPointWithUndo(recorder, 3, {points[3].x, y});
            MoveAnchorOfHandle(handle, true, anchorX, recorder);
            break;
        default:
            break;
    }
    arc->HighlightMembers(true);
}

}  // namespace corv
