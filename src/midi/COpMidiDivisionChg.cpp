// Undoable changes of a MIDI model's division.

#include "midi/COpMidiDivisionChg.h"

#include <utility>

#include "midi/CMidi.h"

namespace corv {

COpMidiDivisionChg::COpMidiDivisionChg(CMidi& midi, std::int32_t division) : m_division(division) {
    SetRoot(&midi);
    SetDepth(-1);
}

COpMidiDivisionChg::COpMidiDivisionChg(const CMidiAtomOperation& other, std::int32_t division,
                                       CMidiLayoutKeeper::TLayout wanted)
    : m_division(division), m_layouts(std::move(wanted)) {
    CopyPathFrom(other);
}

bool COpMidiDivisionChg::Apply() {
    auto* midi = dynamic_cast<CMidi*>(GetRoot());
    if (!midi)
        return false;
    const std::int32_t old = midi->GetDivision();
    m_layouts.Before(*midi, nullptr);
    if (!midi->SetDivision(m_division))
        return false;
    m_layouts.After(*midi, nullptr);
    m_old = old;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiDivisionChg::CreateAtomInverse() const {
    if (m_old == 0)
        return nullptr;
    return std::unique_ptr<CAtomOperation>(new COpMidiDivisionChg(*this, m_old, m_layouts.GetBefore()));
}

}  // namespace corv
