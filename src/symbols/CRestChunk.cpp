/*
 * Gives a rest its extent and width from a table indexed by note value, and keeps its place as one
 * pitch word. Rows are turned into 1/256-step positions for the collision resolver, which writes
 * back the horizontal shift that GetWidthUnits adds. Changing the place makes the vertical event
 * resolve its collisions again, while loading only stores it.
 */
#include "symbols/CRestChunk.h"
#include "base/ScoreKinds.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

using pitchword::kOwnStaff;
using pitchword::kStaffAbove;
using pitchword::kStaffBelow;
using pitchword::kStaffFlags;

struct TRestGeometry {
    std::int32_t top;     // staff steps above the position
    std::int32_t bottom;  // staff steps below it
    std::int32_t width;   // quarter head widths
};

// By note-value code 1..9; other codes take the last row.
constexpr TRestGeometry kGeometry[] = {
    {2, 2, 6}, {2, 0, 8}, {2, 0, 8}, {3, 2, 4}, {2, 2, 4}, {2, 3, 4}, {4, 3, 6}, {4, 3, 6}, {4, 5, 6}, {2, 2, 2},
};

// Code 1 takes row 0 and code 9 row 8; an invalid code takes row 9, so the index stays inside the
// table.
const TRestGeometry& GeometryOf(int code) {
    return kGeometry[CDurationChunk::IsValidCode(code) ? code - 1 : 9];
}

}  // namespace

CRestChunk::CRestChunk(TObjectId id, int code, int dots) : CDurationChunk(id, kRestKind, code, dots) {}

void CRestChunk::SetBasePitch(std::int32_t position) {
    m_position = position;
    // The new place must be stored first, because the resolver reads it back through GetTopY and
    // GetBottomY. A rest without an event just keeps the value.
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->ResolveCollisions();
}

void CRestChunk::Shift(std::int32_t steps) {
    // Unsigned addition wraps, where signed overflow would be undefined behaviour.
    SetBasePitch(static_cast<std::int32_t>(static_cast<std::uint32_t>(m_position) + static_cast<std::uint32_t>(steps)));
}

std::int32_t CRestChunk::GetCodeWidthUnits(int code) {
    return GeometryOf(code).width;
}

std::int32_t CRestChunk::GetTopY(bool) const {
    const auto word =
        static_cast<std::uint32_t>(m_position) + static_cast<std::uint32_t>(GeometryOf(GetDurationCode()).top);
    // The default place 0x88004 with a top of 2 gives row 0x88006 and so 0x8800600; the staff flag
    // is shifted along with the step.
    return static_cast<std::int32_t>(word << 8);
}

std::int32_t CRestChunk::GetBottomY(bool) const {
    const auto word =
        static_cast<std::uint32_t>(m_position) - static_cast<std::uint32_t>(GeometryOf(GetDurationCode()).bottom);
    return static_cast<std::int32_t>(word << 8);
}

bool CRestChunk::IsOnStaffAbove() const {
    return (m_position & kStaffFlags) == kStaffAbove;
}

bool CRestChunk::IsOnStaffBelow() const {
    return (m_position & kStaffFlags) == kStaffBelow;
}

bool CRestChunk::IsOnOwnStaff() const {
    return (m_position & kStaffFlags) == kOwnStaff;
}

std::int32_t CRestChunk::GetWidthUnits() const {
    return GetCodeWidthUnits(GetDurationCode()) + GetHorizontalShift();
}

void CRestChunk::Load(CDizReadStream& in) {
    CDurationChunk::Load(in);
    m_position = static_cast<std::int32_t>(in.ReadBE(4));
}

void CRestChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CDurationChunk::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(m_position), 4);
}

}  // namespace corv
