// Undoable changes of a MIDI model's division.

#include "midi/COpMidiDivisionChg.h"

#include <utility>
#include <vector>

#include "midi/CMidi.h"
#include "midi/CMidiPart.h"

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
    std::vector<int> systemCounts;
    for (int p = 0; p < midi->GetPartCount(); ++p)
        systemCounts.push_back(midi->GetPart(p)->GetSystemCount());
    m_layouts.Before(*midi, nullptr);
    if (!midi->SetDivision(m_division))
        return false;
    m_layouts.After(*midi, nullptr);
    // Events put back on their ticks may have reached past the last bar (events that lay past the end of
    // their shortened bars do) and brought systems of their own; once the layout is given back, those that
    // hold nothing go again, or an undo would leave them behind.
    for (std::size_t p = 0; p < systemCounts.size(); ++p)
        midi->GetPart(static_cast<int>(p))->RemoveEmptySystemsPast(systemCounts[p]);
    m_old = old;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiDivisionChg::CreateAtomInverse() const {
    if (m_old == 0)
        return nullptr;
    return std::unique_ptr<CAtomOperation>(new COpMidiDivisionChg(*this, m_old, m_layouts.GetBefore()));
}

}  // namespace corv
