/*
 * Keeps, stores, draws and edits gradual loudness changes, either as words (crescendo text) or as
 * a hairpin. The shared data class holds direction, voice, height and the two end velocities; the
 * text and hairpin classes each add one value of their own and extend copying, loading and writing
 * by calling the shared version first. Data objects make their own pieces, and a piece reads
 * everything it draws back from its data object. Dragging a hairpin's handle goes the other way,
 * from the piece into the data through the recorder. Loading and writing must keep the same field
 * order, because the record has no field tags.
 */
#include "spans/CDynamicsChunkData.h"

#include <algorithm>
#include <cstdlib>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "model/StaffPosition.h"
#include "platform/CodePage.h"

namespace corv {

// The array reference admits only a three-letter family plus its terminating zero, so a literal of
// another length does not compile.
CDynamicsChunkData::CDynamicsChunkData(const char (&family)[4], TObjectId id, std::int32_t basePosition)
    : CAnchoredSpanData(family, id), m_basePosition(basePosition) {}

// The caller passes velocities by loudness, not by place: with soft 40 and loud 90 a crescendo
// runs from 40 to 90 and a diminuendo from 90 to 40. Kinds other than kDiminuendo count as a
// crescendo.
void CDynamicsChunkData::SetSubtype(int kind, int softVelocity, int loudVelocity) {
    m_kind = kind == kDiminuendo ? kDiminuendo : kCrescendo;
    m_begin = m_kind == kCrescendo ? softVelocity : loudVelocity;
    m_end = m_kind == kCrescendo ? loudVelocity : softVelocity;
}

// Without an end anchor there is no closed range to take stems from, so the members are let go
// instead of being kept from an earlier range.
void CDynamicsChunkData::Reassociate() {
    if (GetEndAnchor())
        ReassociateStems(m_voice);
    else
        ReleaseMembers();
}

// The base rebuilds the pieces first; the stems are then associated anew, so the members follow
// each change of the span.
void CDynamicsChunkData::RebuildPieces() {
    CAnchoredSpanData::RebuildPieces();
    Reassociate();
}

void CDynamicsChunkData::SetBeginVelocity(int velocity) {
    m_begin = velocity;
    RefreshTwin();
}

void CDynamicsChunkData::SetEndVelocity(int velocity) {
    m_end = velocity;
    RefreshTwin();
}

// A source that is not a dynamics span leaves every field here as it was.
void CDynamicsChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    const auto* source = dynamic_cast<const CDynamicsChunkData*>(&other);
    if (!source)
        return;
    m_kind = source->m_kind;
    m_voice = source->m_voice;
    m_basePosition = source->m_basePosition;
    m_begin = source->m_begin;
    m_end = source->m_end;
}

void CDynamicsChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    // The voice byte exists only in later versions; reading it from an older record would shift
    // every field after it by one byte. The signed cast turns a stored 0xFF back into -1.
    if (in.GetVersion() > kLastVersionWithoutVoice)
        m_voice = static_cast<std::int8_t>(in.ReadBE(1));
    const std::uint32_t kind = in.ReadBE(4);
    m_kind = kind == kDiminuendo ? kDiminuendo : kCrescendo;
    m_basePosition = static_cast<std::int32_t>(in.ReadBE(4));
    // Velocities come back unsigned, 0 to 255.
    m_begin = static_cast<int>(in.ReadBE(1));
    m_end = static_cast<int>(in.ReadBE(1));
}

// Writes the current layout without a version check, voice included. Voice and velocities keep
// just their low byte, so a velocity must lie in 0 to 255 to survive a round trip.
void CDynamicsChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint8_t>(m_voice), 1);
    out.WriteBE(static_cast<std::uint32_t>(m_kind), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_basePosition), 4);
    out.WriteBE(static_cast<std::uint8_t>(m_begin), 1);
    out.WriteBE(static_cast<std::uint8_t>(m_end), 1);
}

namespace {

// Takes a 64-bit sum so that a height near the integer limits stops at the limit instead of
// wrapping to the other side.
int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void CCrescendoChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                           std::int32_t space) const {
    const auto* data = dynamic_cast<const CCrescendoChunkData*>(GetData());
    if (!data)
        return;
    // Pushed only after the type check, so the early return leaves the colour stack balanced; the
    // pop at the end removes this one entry.
    painter.PushColor(ColorFlags(flags), data->GetVoice());
    const bool showContinuation = ShowsContinuation(flags);
    const int spanStart = SpanStart(boxLeft);
    const int spanEnd = SpanEnd(boxRight, space);
    const std::string text = data->GetUncommonName();
    // A custom text replaces the standard wording, and then the direction is not passed to the
    // painter at all.
    if (!text.empty())
        painter.DrawCrescendoCustomText(boxLeft, data->GetBasePitch(), text, flags, showContinuation, spanStart,
                                        boxLeft, boxRight, spanEnd);
    else
        painter.DrawCrescendoText(boxLeft, data->GetBasePitch(), data->GetSubtype() == CDynamicsChunkData::kCrescendo,
                                  flags, showContinuation, spanStart, boxLeft, boxRight, spanEnd);
    painter.PopColor(1);
}

void CHarpinChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                        std::int32_t space) const {
    const auto* data = dynamic_cast<const CHairpinChunkData*>(GetData());
    if (!data)
        return;
    painter.PushColor(ColorFlags(flags), data->GetVoice());
    // Widened to 64 bits before the half opening is added and subtracted: base 1000 with half
    // opening 300 gives legs at 1300 and 700. The painter gets the whole span's ends as well as
    // the box edges, since a piece may cover only part of the hairpin.
    const std::int64_t base = data->GetBasePitch();
    painter.DrawHairpin(SpanStart(boxLeft), boxLeft, boxRight, SpanEnd(boxRight, space),
                        data->GetSubtype() == CDynamicsChunkData::kCrescendo, ClampToInt(base + data->GetProperty0()),
                        ClampToInt(base - data->GetProperty0()));
    painter.PopColor(1);
}

CCrescendoChunkData::CCrescendoChunkData(TObjectId id) : CDynamicsChunkData("cre", id, kDefaultBasePosition) {}

// The text comes through the general interface, so it is replaced even when the source is no
// dynamics span and the base call copied nothing.
void CCrescendoChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    CDynamicsChunkData::CopyPropertiesFrom(other);
    m_text = other.GetUncommonName();
}

void CCrescendoChunkData::Load(CDizReadStream& in) {
    CDynamicsChunkData::Load(in);
    // In older records the text is absent and m_text keeps the value it had.
    if (in.GetVersion() > kLastVersionWithoutText)
        m_text = in.ReadString(kTextCodeUtf8);
}

void CCrescendoChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CDynamicsChunkData::WriteBody(out, selectionOnly);
    out.WriteString(m_text, kTextCodeUtf8);
}

CAnchoredSpanPiece* CCrescendoChunkData::MakePiece(TObjectId id) {
    return new CCrescendoChunk(GetPieceKind(), id, *this);
}

CHairpinChunkData::CHairpinChunkData(TObjectId id) : CDynamicsChunkData("dyn", id, kDefaultBasePosition) {}

// The drag's distance from the middle line counts, not its side: with the base at 1000, dragging
// to 700 or to 1300 gives 300, unless kMinHalfOpening is larger. The difference of two 32-bit
// heights can need 33 bits, hence the 64-bit arithmetic and the upper cap.
std::int32_t CHairpinChunkData::HalfOpeningForDrag(std::int32_t y) const {
    const std::int64_t distance = std::llabs(static_cast<std::int64_t>(y) - GetBasePitch());
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max<std::int64_t>(distance, kMinHalfOpening), INT32_MAX));
}

void CHairpinChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    CDynamicsChunkData::CopyPropertiesFrom(other);
    // Property 0 is taken as a half opening only from another hairpin; from other dynamics the
    // shared fields are copied and this hairpin keeps its own opening.
    if (dynamic_cast<const CHairpinChunkData*>(&other))
        m_halfOpening = other.GetProperty0();
}

void CHairpinChunkData::Load(CDizReadStream& in) {
    CDynamicsChunkData::Load(in);
    m_halfOpening = static_cast<std::int32_t>(in.ReadBE(4));
}

void CHairpinChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CDynamicsChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(m_halfOpening), 4);
}

CAnchoredSpanPiece* CHairpinChunkData::MakePiece(TObjectId id) {
    return new CHarpinChunk(GetPieceKind(), id, *this);
}

// Lower edge first, then upper. Without data the half opening is 0 and the band shrinks to the
// handle height.
std::pair<std::int32_t, std::int32_t> CHarpinChunk::BoxHeights(std::int32_t) const {
    const std::int64_t base = GetHandleY();
    const std::int64_t half = GetData() ? GetData()->GetProperty0() : 0;
    return {ClampPosition(base - half), ClampPosition(base + half)};
}

// One handle sits at the point and two at the open end, so a hairpin held in one piece gets three,
// and a piece where it neither starts nor ends gets none. Handles at the end carry the end
// extension; those at the start pass 0.
void CHarpinChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    const CLongChunkData* data = GetData();
    if (!data)
        return;
    const std::int64_t base = data->GetBasePitch();
    const std::int64_t half = data->GetProperty0();
    const std::int32_t extension = GetEndExtension(box.GetStaffSpace());
    // An opening hairpin (kind 1) has its point at the start, a closing one at the end.
    const bool opening = data->GetSubtype() == 1;
    if (StartsHere()) {
        if (opening) {
            AddHandle(pool, handles, box, box.GetX1(), ClampPosition(base), kSpanStartHandle, 0);
        } else {
            AddHandle(pool, handles, box, box.GetX1(), ClampPosition(base + half), kUpperLegAtStart, 0);
            AddHandle(pool, handles, box, box.GetX1(), ClampPosition(base - half), kLowerLegAtStart, 0);
        }
    }
    if (EndsHere()) {
        if (opening) {
            AddHandle(pool, handles, box, box.GetX2(), ClampPosition(base + half), kUpperLegAtEnd, extension);
            AddHandle(pool, handles, box, box.GetX2(), ClampPosition(base - half), kLowerLegAtEnd, extension);
        } else {
            AddHandle(pool, handles, box, box.GetX2(), ClampPosition(base), kSpanEndHandle, extension);
        }
    }
}

void CHarpinChunk::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) {
    auto* hairpin = dynamic_cast<CHairpinChunkData*>(GetData());
    if (!hairpin)
        return;
    // Only kinds with this bit change the opening, and y alone decides it. The base handler runs
    // afterwards for every kind, so one drag can change both the opening and whatever the base
    // adjusts.
    if ((handle.GetKind() & kSpanHandleOpening) != 0)
        hairpin->SetProperty0WithUndo(recorder, hairpin->HalfOpeningForDrag(y));
    CAnchoredSpanPiece::DragHandle(handle, x, y, recorder);
}

}  // namespace corv
