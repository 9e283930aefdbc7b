#pragma once
// Changes the time base of a MIDI model (ticks per quarter note) through CMidi::SetDivision, which keeps every
// event on its absolute tick while the bars take their length at the new division. The inverse sets the old
// division again and gives the model back the layout it had (the order of every measure, and the ids of the
// notes that continue tie chains: bars of another length split chains anew); a redo gives the model the layout
// the first execution left.

#include <cstdint>
#include <memory>

#include "base/CMidiAtomOperation.h"
#include "midi/MidiEventLayout.h"

namespace corv {

class CMidi;

class COpMidiDivisionChg final : public CMidiAtomOperation {
public:
    COpMidiDivisionChg(CMidi& midi, std::int32_t division);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // The model is the operation's root itself; without one bound it fails.
    bool Apply() override;

private:
    COpMidiDivisionChg(const CMidiAtomOperation& other, std::int32_t division, CMidiLayoutKeeper::TLayout wanted);

    std::int32_t m_division;
    std::int32_t m_old = 0;  // set by the last execution
    CMidiLayoutKeeper m_layouts;
};

}  // namespace corv
