/*
 * Holds a control change as one value and splits it into one or two seven-bit messages on output.
 * Reading fills the coarse part, a later merge adds the fine byte, and GetMessage and WriteToFile
 * both ask HasFineMessage before yielding the second message. The controller has to be stored
 * before its value, because it decides the mask.
 */
#include "midi/CMidiControlEvent.h"

#include "midi/CMidiFileBuffer.h"

#include <algorithm>

namespace corv {

void CMidiControlEvent::SetControl(int controller, int value) {
    m_controller = std::clamp(controller, 0, 127);
    SetControlValue(value);
}

void CMidiControlEvent::SetControlValue(int value) {
    m_value = value & (IsCoarseController(m_controller) ? 0x3FFF : 0x7F);
}

void CMidiControlEvent::MergeFineValue(int fine) {
    if (!IsCoarseController(m_controller))
        return;
    m_value = (m_value & ~0x7F) | (fine & 0x7F);
    // Without this flag a fine byte of 0 that was read would be lost on writing.
    m_fineRead = true;
}

bool CMidiControlEvent::HasFineMessage() const {
    return IsCoarseController(m_controller) && (m_fineRead || (m_value & 0x7F) != 0);
}

std::uint32_t CMidiControlEvent::GetMessage(int index) const {
    // Only the magnitude picks the message, so -2 selects the fine one just as 2 does; the sign
    // matters to GetStatus alone.
    const int magnitude = index < 0 ? -index : index;
    if (magnitude == 2 && HasFineMessage()) {
        return GetStatus(index) | static_cast<std::uint32_t>(m_controller + kFirstFineController) << 8 |
               static_cast<std::uint32_t>(m_value & 0x7F) << 16;
    }
    return GetStatus(index) | static_cast<std::uint32_t>(m_controller) << 8 |
           static_cast<std::uint32_t>(CoarseByte() & 0x7F) << 16;
}

bool CMidiControlEvent::ReadDataBytes(CMidiFileBuffer& reader) {
    std::uint8_t bytes[2] = {};
    if (!reader.ReadBytes(2, bytes))
        return false;
    const int controller = bytes[0] & 0x7F;
    // A coarse byte of 64 is stored as 64 << 7 = 8192, and merging a fine byte of 5 then gives
    // 8197.
    SetControl(controller, IsCoarseController(controller) ? (bytes[1] & 0x7F) << 7 : bytes[1]);
    return true;
}

bool CMidiControlEvent::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    if (!WriteChannelMessage(buffer, GetStatusByte(), m_controller, CoarseByte(), 2))
        return false;
    if (!HasFineMessage())
        return true;
    // The fine message follows at the same tick.
    return buffer.WriteVarLen(0) &&
           WriteChannelMessage(buffer, GetStatusByte(), m_controller + kFirstFineController, m_value & 0x7F, 2);
}

CMidiTrackEvent* CMidiControlEvent::Clone() const {
    auto* copy = new CMidiControlEvent(GetId());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->SetInstrument(GetInstrument());
    copy->SetControl(m_controller, m_value);
    copy->m_fineRead = m_fineRead;
    return copy;
}

}  // namespace corv
