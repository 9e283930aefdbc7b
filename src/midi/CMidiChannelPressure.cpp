/*
 * Turns pressure events into packed messages and file bytes, and reads them back. Values enter
 * through the clamping setters, so both output paths work from 0 to 127. The stored key is
 * untransposed; transposition is applied only on output.
 */
#include "midi/CMidiChannelPressure.h"

#include "midi/CMidiFileBuffer.h"

#include <algorithm>

namespace corv {

void CMidiChannelPressure::SetPressure(int pressure) {
    m_pressure = std::clamp(pressure, 0, 127);
}

std::uint32_t CMidiChannelPressure::GetMessage(int index) const {
    // The clamp matters here: a negative pressure would set every bit above the status byte.
    return GetStatus(index) | static_cast<std::uint32_t>(m_pressure) << 8;
}

bool CMidiChannelPressure::ReadDataBytes(CMidiFileBuffer& reader) {
    std::uint8_t pressure = 0;
    if (!reader.ReadByte(pressure))
        return false;
    SetPressure(pressure);
    return true;
}

bool CMidiChannelPressure::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    return WriteChannelMessage(buffer, GetStatusByte(), m_pressure, 0, 1);
}

// Copies only what both classes share; each Clone makes its own type first, keeping its id.
void CMidiChannelPressure::CopyValuesTo(CMidiChannelPressure& copy) const {
    copy.SetOffsets(GetOffset(), GetNotatedOffset());
    copy.SetInstrument(GetInstrument());
    copy.m_pressure = m_pressure;
}

CMidiTrackEvent* CMidiChannelPressure::Clone() const {
    auto* copy = new CMidiChannelPressure(GetId());
    CopyValuesTo(*copy);
    return copy;
}

void CMidiKeyPressure::SetKey(int key) {
    m_key = std::clamp(key, 0, 127);
}

std::uint32_t CMidiKeyPressure::GetMessage(int index) const {
    // Status lowest, then key, then pressure: transposed key 60 with pressure 100 gives 0x643C00
    // above the status.
    return GetStatus(index) | static_cast<std::uint32_t>(TransposedKey(m_key)) << 8 |
           static_cast<std::uint32_t>(GetPressure()) << 16;
}

bool CMidiKeyPressure::ReadDataBytes(CMidiFileBuffer& reader) {
    std::uint8_t bytes[2] = {};
    // Both bytes are read before either is stored, so a failed read leaves the event unchanged.
    if (!reader.ReadBytes(2, bytes))
        return false;
    SetKey(bytes[0]);
    SetPressure(bytes[1]);
    return true;
}

bool CMidiKeyPressure::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    return WriteChannelMessage(buffer, GetStatusByte(), TransposedKey(m_key), GetPressure(), 2);
}

CMidiTrackEvent* CMidiKeyPressure::Clone() const {
    auto* copy = new CMidiKeyPressure(GetId());
    CopyValuesTo(*copy);
    copy->m_key = m_key;
    return copy;
}

}  // namespace corv
