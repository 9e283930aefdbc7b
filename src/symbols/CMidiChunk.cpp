/*
 * Stores score-side MIDI events as one value block and moves it to and from the file. The base
 * class reads and writes the fields all kinds share, then hands over to LoadValues or WriteValues
 * for the kind's own. Each pair must use the same order and widths, since the record carries no
 * field names. SetValues and SetTime end by reporting the change.
 */
#include "symbols/CMidiChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CMeasure.h"

namespace corv {

CMidiChunk::CMidiChunk(TKindCode kind, TObjectId id) : CMeasureChunk(kind, id) {
    m_values.kind = kind;
}

// The block is taken over whole except for its kind, so values copied from another kind of event
// cannot relabel this chunk. Data is cut to its first 0xFF00 (65280) bytes.
void CMidiChunk::SetValues(const CMidiChunkValues& values) {
    m_values = values;
    m_values.kind = GetKind();
    if (m_values.data.size() > kMaxDataBytes)
        m_values.data.resize(kMaxDataBytes);
    // The MIDI twin takes the new values.
    ReportChanged();
}

void CMidiChunk::SetTime(std::int32_t time) {
    m_values.time = time;
    auto* measure = dynamic_cast<CMeasure*>(GetMeasure());
    // The position is derived from the time by the measure, so without one it falls back to 0
    // while the time is still kept.
    SetPosition(measure ? measure->PositionFromTime(time) : 0);
    // The new position may break the order of the measure's chunks, so they are sorted before the
    // change is reported.
    if (measure)
        measure->SortChunks();
    // The MIDI twin takes the new time.
    ReportChanged();
}

void CMidiChunk::Load(CDizReadStream& in) {
    CMeasureChunk::Load(in);
    m_values.subtype = static_cast<std::int32_t>(in.ReadBE(4));
    m_values.time = static_cast<std::int32_t>(in.ReadBE(4));
    // A signed byte: 255 is "no voice".
    m_values.voice = static_cast<std::int8_t>(in.ReadBE(1));
    LoadValues(in);
}

void CMidiChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(m_values.subtype), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_values.time), 4);
    // The mask turns voice -1 into 255, which Load reads back as -1 through its signed byte.
    out.WriteBE(static_cast<std::uint32_t>(m_values.voice) & 0xFF, 1);
    WriteValues(out);
}

void CMidiChunk::LoadData(CDizReadStream& in) {
    in.ReadByteVector(m_values.data);
}

void CMidiChunk::WriteData(CDizWriteStream& out) const {
    out.WriteBlob(m_values.data.data(), m_values.data.size());
}

void CChanPressureChunk::LoadValues(CDizReadStream& in) {
    Values().valueB = static_cast<std::int32_t>(in.ReadBE(4));
}

void CChanPressureChunk::WriteValues(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(GetValues().valueB), 4);
}

CKeyPressureChunk::CKeyPressureChunk(TObjectId id) : CChanPressureChunk(kKeyPressureKind, id) {}

// Pressure comes before the key because the base class handles it first; controller events store
// valueA first instead.
void CKeyPressureChunk::LoadValues(CDizReadStream& in) {
    CChanPressureChunk::LoadValues(in);
    Values().valueA = static_cast<std::int32_t>(in.ReadBE(4));
}

void CKeyPressureChunk::WriteValues(CDizWriteStream& out) const {
    CChanPressureChunk::WriteValues(out);
    out.WriteBE(static_cast<std::uint32_t>(GetValues().valueA), 4);
}

CControlEvChunk::CControlEvChunk(TObjectId id) : CMidiChunk(kControlEventKind, id) {}

void CControlEvChunk::LoadValues(CDizReadStream& in) {
    Values().valueA = static_cast<std::int32_t>(in.ReadBE(4));
    Values().valueB = static_cast<std::int32_t>(in.ReadBE(4));
}

void CControlEvChunk::WriteValues(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(GetValues().valueA), 4);
    out.WriteBE(static_cast<std::uint32_t>(GetValues().valueB), 4);
}

CPitchBendChunk::CPitchBendChunk(TObjectId id) : CMidiChunk(kPitchBendKind, id) {}

void CPitchBendChunk::LoadValues(CDizReadStream& in) {
    Values().valueA = static_cast<std::int32_t>(in.ReadBE(4));
}

// A negative bend survives saving: -1 goes out as 0xFFFFFFFF and the cast in LoadValues restores
// it.
void CPitchBendChunk::WriteValues(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(GetValues().valueA), 4);
}

CProgramChangeChunk::CProgramChangeChunk(TObjectId id) : CMidiChunk(kProgramChangeKind, id) {}

void CProgramChangeChunk::LoadValues(CDizReadStream& in) {
    // One unsigned byte gives 0 to 255, so only the upper bound needs a test. A value such as 200
    // stays in the block while the stream is marked damaged.
    Values().valueA = static_cast<std::int32_t>(in.ReadBE(1));
    if (Values().valueA > kMaxProgram)
        in.MarkDamaged();
}

void CProgramChangeChunk::WriteValues(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(GetValues().valueA) & 0xFF, 1);
}

// Bytes are copied one for one by range, so zero bytes inside the data do not end the text.
std::string CMetaEvChunk::GetText() const {
    const std::vector<std::uint8_t>& data = GetValues().data;
    return {data.begin(), data.end()};
}

// The limit is applied before copying: a text of 70000 bytes keeps its first 65280.
void CMetaEvChunk::SetText(const std::string& text) {
    Values().data.assign(text.begin(),
                         text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), kMaxDataBytes)));
}

}  // namespace corv
