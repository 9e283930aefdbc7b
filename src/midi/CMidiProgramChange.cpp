#include "midi/CMidiProgramChange.h"

#include "doctables/CMidiInstrument.h"
#include "midi/CMidiFileBuffer.h"

namespace corv {

int CMidiProgramChange::GetProgram() const {
    const CMidiInstrument* instrument = GetInstrument();
    if (m_follows && instrument && instrument->HasOwnProgram())
        return instrument->GetProgram() & 0x7F;
    return m_program;
}

std::uint32_t CMidiProgramChange::GetMessage(int index) const {
    return GetStatus(index) | static_cast<std::uint32_t>(GetProgram()) << 8;
}

bool CMidiProgramChange::ReadDataBytes(CMidiFileBuffer& reader) {
    std::uint8_t program = 0;
    if (!reader.ReadByte(program))
        return false;
    SetProgram(program);
    return true;
}

bool CMidiProgramChange::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    return WriteChannelMessage(buffer, GetStatusByte(), GetProgram(), 0, 1);
}

CMidiTrackEvent* CMidiProgramChange::Clone() const {
    auto* copy = new CMidiProgramChange(GetId());
    copy->SetOffsets(GetOffset(), GetNotatedOffset());
    copy->SetInstrument(GetInstrument());
    // The own program and the follow flag as stored: a copy that took the instrument's program as its own
    // would keep it after the instrument's changed.
    copy->m_program = m_program;
    copy->m_follows = m_follows;
    return copy;
}

}  // namespace corv
