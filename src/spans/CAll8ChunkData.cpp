/*
 * Gives an octave line its kind, height and voice, draws it, and moves these values to and from
 * the file. The kind matters most, since it decides how the member chords sound: changing it
 * through SetSubtype reports the chords' keys as changed, while loading and copying set it without
 * a report.
 */
#include "spans/CAll8ChunkData.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CScorePainter.h"

namespace corv {

void CAll8Chunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                      std::int32_t space) const {
    const auto* data = dynamic_cast<const CAll8ChunkData*>(GetData());
    if (!data)
        return;
    painter.PushColor(ColorFlags(flags), data->GetVoice());
    painter.DrawOttava(StartsHere(), SpanStart(boxLeft), boxLeft, boxRight, SpanEnd(boxRight, space),
                       data->GetSubtype() == CAll8ChunkData::kOttavaAlta, data->GetBasePitch());
    painter.PopColor(1);
}

CAll8ChunkData::CAll8ChunkData(TObjectId id) : CLineSpanData("al8", id, kAltaBasePosition) {}

// Only kind 6 makes a bassa. The kind is stored before the report, so that whoever reads
// OctaveShift during it gets the new octave. The height is reset even when the kind stays the
// same, but then no key is reported.
void CAll8ChunkData::SetSubtype(int kind) {
    const int old = m_kind;
    m_kind = kind == kOttavaBassa ? kOttavaBassa : kOttavaAlta;
    SetBasePitch(m_kind == kOttavaBassa ? kBassaBasePosition : kAltaBasePosition);
    if (m_kind != old)
        ReportKeysChanged(GetAssociatedStems());
}

void CAll8ChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    const auto* source = dynamic_cast<const CAll8ChunkData*>(&other);
    if (!source)
        return;
    // Taken over as it is, so a kind other than 5 and 6 survives the copy, as does a height moved
    // by hand.
    m_kind = source->m_kind;
    SetVoice(source->GetVoice());
    SetBasePitch(source->GetBasePitch());
}

void CAll8ChunkData::PastePropertiesFrom(const CLongChunkData& source) {
    SetSubtype(source.GetSubtype());
    SetVoice(source.GetVoice());
}

void CAll8ChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    // Kinds other than 5 and 6 are kept as read: they play an octave lower, as every kind but 5 does.
    m_kind = static_cast<int>(in.ReadBE(2));
    LoadVoice(in);
    SetBasePitch(static_cast<std::int32_t>(in.ReadBE(4)));
}

void CAll8ChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint16_t>(m_kind), 2);
    // A voice of -1 goes out as the byte 0xFF.
    out.WriteBE(static_cast<std::uint8_t>(GetVoice()), 1);
    out.WriteBE(static_cast<std::uint32_t>(GetBasePitch()), 4);
}

CAnchoredSpanPiece* CAll8ChunkData::MakePiece(TObjectId id) {
    return new CAll8Chunk(GetPieceKind(), id, *this);
}

}  // namespace corv
