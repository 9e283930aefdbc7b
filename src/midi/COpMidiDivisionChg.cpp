// Undoable changes of a MIDI model's division.

#include "midi/COpMidiDivisionChg.h"

#include "midi/CMidi.h"

namespace corv {

COpMidiDivisionChg::COpMidiDivisionChg(CMidi& midi, std::int32_t division) : m_division(division) {
    SetRoot(&midi);
    SetDepth(-1);
}

COpMidiDivisionChg::COpMidiDivisionChg(const CMidiAtomOperation& other, std::int32_t division) : m_division(division) {
    CopyPathFrom(other);
}

bool COpMidiDivisionChg::Apply() {
    auto* midi = dynamic_cast<CMidi*>(GetRoot());
    if (!midi)
        return false;
    const std::int32_t old = midi->GetDivision();
    if (!midi->SetDivision(m_division))
        return false;
    m_old = old;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiDivisionChg::CreateAtomInverse() const {
    if (m_old == 0)
        return nullptr;
    return std::unique_ptr<CAtomOperation>(new COpMidiDivisionChg(*this, m_old));
}

}  // namespace corv
