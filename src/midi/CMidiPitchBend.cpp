/*
 * Converts a signed bend to and from the two seven-bit data bytes of its message, for playback and
 * for files. Each direction shifts by the centre value, and reading goes through SetBend, so the
 * stored bend stays in range.
 */
#include "midi/CMidiPitchBend.h"

#include "midi/CMidiFileBuffer.h"

#include <algorithm>

namespace corv {

namespace {

constexpr int kBendCentre = 0x2000;

}  // namespace

void CMidiPitchBend::SetBend(int bend) {
    m_bend = std::clamp(bend, -kBendCentre, kBendCentre - 1);
}

std::uint32_t CMidiPitchBend::GetMessage(int index) const {
    const auto raw = static_cast<std::uint32_t>(m_bend + kBendCentre);
    // The status sits in the lowest byte, then the low and the high seven bits: bend 0 gives raw
    // 0x2000, so data bytes 0x00 and 0x40.
    return GetStatus(index) | (raw & 0x7Fu) << 8 | (raw >> 7 & 0x7Fu) << 16;
}

bool CMidiPitchBend::ReadDataBytes(CMidiFileBuffer& reader) {
    std::uint8_t bytes[2] = {};
    if (!reader.ReadBytes(2, bytes))
        return false;
    SetBend(((bytes[1] & 0x7F) << 7 | (bytes[0] & 0x7F)) - kBendCentre);
    return true;
}

bool CMidiPitchBend::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    const int raw = m_bend + kBendCentre;
    return WriteChannelMessage(buffer, GetStatusByte(), raw & 0x7F, raw >> 7 & 0x7F, 2);
}

CMidiTrackEvent* CMidiPitchBend::Clone() const {
    auto* copy = new CMidiPitchBend(GetId());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->SetInstrument(GetInstrument());
    copy->m_bend = m_bend;
    return copy;
}

}  // namespace corv
