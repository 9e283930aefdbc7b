/*
 * Carries a tempo, held as microseconds per quarter note, to and from three file bytes, high byte
 * first, and into the player's command word. Both outputs drop whatever lies above the low 24
 * bits.
 */
#include "midi/CMidiTempo.h"

#include "midi/CMidiFileBuffer.h"
#include "midi/MidiStatus.h"

namespace corv {

std::int32_t TempoBpmToMicroseconds(std::int32_t bpm) {
    // Truncation makes the conversion lossy: 500001 microseconds reads as 119, not 120.
    return bpm > 0 ? 60000000 / bpm : 0;
}

CMidiTempo::CMidiTempo(std::int32_t id) : CMidiMetaEvent(id, kMetaTempo) {}

std::uint32_t CMidiTempo::GetMessage(int /*index*/) const {
    return kTempoCommand << 24 | (static_cast<std::uint32_t>(m_microseconds) & 0xFFFFFFu);
}

std::vector<std::uint8_t> CMidiTempo::GetData() const {
    const auto value = static_cast<std::uint32_t>(m_microseconds);
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

bool CMidiTempo::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    std::uint8_t bytes[3] = {};
    if (length < 3 || !reader.ReadBytes(3, bytes))
        return false;
    // The bytes 07 A1 20 give 500000.
    m_microseconds = bytes[0] << 16 | bytes[1] << 8 | bytes[2];
    return true;
}

CMidiTrackEvent* CMidiTempo::Clone() const {
    auto* copy = new CMidiTempo(GetId());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->m_microseconds = m_microseconds;
    return copy;
}

}  // namespace corv
