#include "spans/CAccelerandoChunkData.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CScorePainter.h"
#include "platform/CodePage.h"

namespace corv {

void CTempoChunkData::SetBeginValue(int value) {
    m_begin = value;
    RefreshTwin();
}

void CTempoChunkData::SetEndValue(int value) {
    m_end = value;
    RefreshTwin();
}

void CTempoChunkData::SetValues(int begin, int end) {
    m_begin = begin;
    m_end = end;
}

void CAccelerandoChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                             std::int32_t space) const {
    const auto* data = dynamic_cast<const CAccelerandoChunkData*>(GetData());
    if (!data)
        return;
    painter.PushColor(ColorFlags(flags), -1);
    const std::string text = data->GetUncommonName();
    if (!text.empty())
        painter.DrawTempoChangeCustomText(boxLeft, data->GetBasePitch(), text, flags, ShowsContinuation(flags),
                                          SpanStart(boxLeft), boxLeft, boxRight, SpanEnd(boxRight, space));
    else
        painter.DrawTempoChangeText(boxLeft, data->GetBasePitch(), data->GetSubtype(), flags, ShowsContinuation(flags),
                                    SpanStart(boxLeft), boxLeft, boxRight, SpanEnd(boxRight, space));
    painter.PopColor(1);
}

CAccelerandoChunkData::CAccelerandoChunkData(TObjectId id) : CTempoChunkData("acc", id) {}

void CAccelerandoChunkData::SetSubtype(int subtype) {
    switch (subtype) {
        case kDecelerando:
            m_subtype = kDecelerando;
            SetValues(100, 35);
            break;
        case kRitenuto:
            m_subtype = kRitenuto;
            SetValues(100, 50);
            break;
        default:
            m_subtype = kAccelerando;
            SetValues(100, 150);
            break;
    }
}

void CAccelerandoChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    const auto* source = dynamic_cast<const CAccelerandoChunkData*>(&other);
    if (!source)
        return;
    m_subtype = source->m_subtype;
    SetBasePitch(source->GetBasePitch());
    SetValues(source->GetBeginValue(), source->GetEndValue());
    m_text = source->m_text;
}

void CAccelerandoChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    SetBasePitch(static_cast<std::int32_t>(in.ReadBE(4)));
    // A damaged subtype reads as an accelerando; the percentages stay as stored.
    const int subtype = static_cast<int>(in.ReadBE(2));
    m_subtype = subtype == kDecelerando || subtype == kRitenuto ? subtype : kAccelerando;
    const int begin = static_cast<int>(in.ReadBE(2));
    const int end = static_cast<int>(in.ReadBE(2));
    SetValues(begin, end);
    if (in.GetVersion() > kLastVersionWithoutText)
        m_text = in.ReadString(kTextCodeUtf8);
}

void CAccelerandoChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(GetBasePitch()), 4);
    out.WriteBE(static_cast<std::uint16_t>(m_subtype), 2);
    out.WriteBE(static_cast<std::uint16_t>(GetBeginValue()), 2);
    out.WriteBE(static_cast<std::uint16_t>(GetEndValue()), 2);
    out.WriteString(m_text, kTextCodeUtf8);
}

CAnchoredSpanPiece* CAccelerandoChunkData::MakePiece(TObjectId id) {
    return new CAccelerandoChunk(GetPieceKind(), id, *this);
}

}  // namespace corv
