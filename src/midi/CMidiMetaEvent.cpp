/*
 * Converts MIDI meta events to and from their file bytes. The base class writes the common frame
 * around whatever GetData returns, so a kind with a payload supplies only GetData and ReadData.
 * SetData sends a byte vector through the same ReadData that file input uses. Clone gives a new
 * event with the same id, both offsets and the kind's own values.
 */
#include "midi/CMidiMetaEvent.h"

#include "midi/CMidiFileBuffer.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"

#include <algorithm>

namespace corv {

CMidiMetaEvent::CMidiMetaEvent(std::int32_t id, int type) : CMidiTrackEvent(id, kMidiMeta), m_type(type) {}

// Keeps no payload: a length of zero or more is accepted and the reader is not advanced.
bool CMidiMetaEvent::ReadData(std::int64_t length, CMidiFileBuffer& /*reader*/) {
    return length >= 0;
}

bool CMidiMetaEvent::SetData(const std::vector<std::uint8_t>& bytes) {
    CMidiFileBuffer reader(bytes.size(), bytes.data());
    return ReadData(static_cast<std::int64_t>(bytes.size()), reader);
}

// Writes 0xFF, the type, the payload length as a variable-length number, then the payload. The
// first failed write ends the chain, so false can leave part of the event in the buffer.
bool CMidiMetaEvent::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    const std::vector<std::uint8_t> data = GetData();
    return buffer.WriteByte(0xFF) && buffer.WriteByte(static_cast<std::uint8_t>(m_type)) &&
           buffer.WriteVarLen(static_cast<std::int32_t>(data.size())) && buffer.WriteBytes(data.size(), data.data());
}

CMidiTrackEvent* CMidiMetaEvent::Clone() const {
    auto* copy = new CMidiMetaEvent(GetId(), m_type);
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    return copy;
}

CMidiMetaEOT::CMidiMetaEOT(std::int32_t id) : CMidiMetaEvent(id, kMetaEndOfTrack) {}

// Tells the track that keeps this event, so that it can let go of the pointer before the event is
// gone.
CMidiMetaEOT::~CMidiMetaEOT() {
    if (m_keptBy)
        m_keptBy->DetachEndOfTrack(this);
}

CMidiTrackEvent* CMidiMetaEOT::Clone() const {
    auto* copy = new CMidiMetaEOT(GetId());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    return copy;
}

bool CMidiMetaData::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    std::optional<std::vector<std::uint8_t>> bytes = reader.ReadVector(length);
    // A failed read returns before the assignment, so the earlier data stays.
    if (!bytes)
        return false;
    m_data = std::move(*bytes);
    return true;
}

CMidiTrackEvent* CMidiMetaData::Clone() const {
    auto* copy = new CMidiMetaData(GetId(), GetType());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->m_data = m_data;
    return copy;
}

namespace {

int DefaultWidth(int type) {
    if (type == kMetaSequenceNumber)
        return 2;
    return type == kMetaChannelPrefix || type == kMetaPortPrefix ? 1 : 4;
}

}  // namespace

// The width ends up between 1 and 4: 6 becomes 4, and 0 or less takes the type's default.
// ReadData's four-byte array relies on that limit.
CMidiMetaNumber::CMidiMetaNumber(std::int32_t id, int type, int width)
    : CMidiMetaEvent(id, type), m_width(width > 0 ? std::min(width, 4) : DefaultWidth(type)) {}

// Highest byte first: width 3 and value 500000 (0x07A120) give 07 A1 20. Bits above the width are
// dropped.
std::vector<std::uint8_t> CMidiMetaNumber::GetData() const {
    std::vector<std::uint8_t> bytes;
    for (int i = m_width - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(m_value >> (8 * i)));
    return bytes;
}

bool CMidiMetaNumber::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    std::uint8_t bytes[4] = {};
    const auto width = static_cast<std::size_t>(m_width);
    // A longer payload passes, but only the width's bytes are consumed; the rest stay in the
    // reader.
    if (length < m_width || !reader.ReadBytes(width, bytes))
        return false;
    m_value = 0;
    for (std::size_t i = 0; i < width; ++i)
        m_value = m_value << 8 | bytes[i];
    return true;
}

CMidiTrackEvent* CMidiMetaNumber::Clone() const {
    auto* copy = new CMidiMetaNumber(GetId(), GetType(), m_width);
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->m_value = m_value;
    return copy;
}

CMidiMetaKeySignature::CMidiMetaKeySignature(std::int32_t id) : CMidiMetaEvent(id, kMetaKeySignature) {}

void CMidiMetaKeySignature::SetKey(int key) {
    m_key = std::clamp(key, -7, 7);
}

// A negative key is stored as a signed byte: -2 becomes 0xFE.
std::vector<std::uint8_t> CMidiMetaKeySignature::GetData() const {
    return {static_cast<std::uint8_t>(static_cast<std::int8_t>(m_key)), static_cast<std::uint8_t>(m_mode)};
}

bool CMidiMetaKeySignature::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    std::uint8_t bytes[2] = {};
    if (length < 2 || !reader.ReadBytes(2, bytes))
        return false;
    // The signed cast must come before SetKey: 0xFE is -2, but taken as 254 it would be clamped to
    // 7.
    SetKey(static_cast<std::int8_t>(bytes[0]));
    SetMode(bytes[1]);
    return true;
}

CMidiTrackEvent* CMidiMetaKeySignature::Clone() const {
    auto* copy = new CMidiMetaKeySignature(GetId());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->m_key = m_key;
    copy->m_mode = m_mode;
    return copy;
}

CMidiMetaSMPTE::CMidiMetaSMPTE(std::int32_t id) : CMidiMetaEvent(id, kMetaSmpteOffset) {}

void CMidiMetaSMPTE::SetOffset(const std::uint8_t (&bytes)[5]) {
    std::copy_n(bytes, 5, m_bytes);
}

std::vector<std::uint8_t> CMidiMetaSMPTE::GetData() const {
    return {m_bytes, m_bytes + 5};
}

bool CMidiMetaSMPTE::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    // Reading into a local array keeps the old offset when the read fails.
    std::uint8_t bytes[5] = {};
    if (length < 5 || !reader.ReadBytes(5, bytes))
        return false;
    SetOffset(bytes);
    return true;
}

CMidiTrackEvent* CMidiMetaSMPTE::Clone() const {
    auto* copy = new CMidiMetaSMPTE(GetId());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->SetOffset(m_bytes);
    return copy;
}

}  // namespace corv
