/*
 * Reads, writes and copies the two system events of a MIDI file. The derived event uses the base
 * class's reading and storage but keeps its first byte apart as the type, so reading splits the
 * bytes and GetData and writing join them again.
 */
#include "midi/CMidiSysExEvent.h"

#include "midi/CMidiFileBuffer.h"

namespace corv {

bool CMidiSysExEvent::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    // On failure the event keeps its old data.
    std::optional<std::vector<std::uint8_t>> bytes = reader.ReadVector(length);
    if (!bytes)
        return false;
    m_data = std::move(*bytes);
    return true;
}

bool CMidiSysExEvent::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    return buffer.WriteByte(0xF0) && buffer.WriteVarLen(static_cast<std::int32_t>(m_data.size())) &&
           buffer.WriteBytes(m_data.size(), m_data.data());
}

// The copy has the same id and both offsets; the caller owns it.
CMidiTrackEvent* CMidiSysExEvent::Clone() const {
    auto* copy = new CMidiSysExEvent(GetId());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->m_data = m_data;
    return copy;
}

std::vector<std::uint8_t> CMidiSysCommon::GetData() const {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(GetType())};
    bytes.insert(bytes.end(), Data().begin(), Data().end());
    return bytes;
}

void CMidiSysCommon::SetData(std::vector<std::uint8_t> bytes) {
    // Empty input keeps the present type and clears the data.
    if (!bytes.empty()) {
        SetType(bytes.front());
        bytes.erase(bytes.begin());
    }
    Data() = std::move(bytes);
}

bool CMidiSysCommon::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    if (!CMidiSysExEvent::ReadData(length, reader))
        return false;
    // The base class stored all bytes as data; SetData now splits them, so F3 05 becomes type F3
    // with data 05.
    SetData(std::move(Data()));
    return true;
}

bool CMidiSysCommon::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    // The length counts the type byte too: type F3 with data 05 is written as F7 02 F3 05.
    return buffer.WriteByte(0xF7) && buffer.WriteVarLen(static_cast<std::int32_t>(Data().size() + 1)) &&
           buffer.WriteByte(static_cast<std::uint8_t>(GetType())) && buffer.WriteBytes(Data().size(), Data().data());
}

CMidiTrackEvent* CMidiSysCommon::Clone() const {
    auto* copy = new CMidiSysCommon(GetId(), GetType());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->Data() = Data();
    return copy;
}

}  // namespace corv
