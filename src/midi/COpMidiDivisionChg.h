#pragma once
// Changes the time base of a MIDI model (ticks per quarter note) through CMidi::SetDivision, which keeps every
// event on its absolute tick while the bars take their length at the new division. The inverse sets the old
// division again.

#include <cstdint>
#include <memory>

#include "base/CMidiAtomOperation.h"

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
    COpMidiDivisionChg(const CMidiAtomOperation& other, std::int32_t division);

    std::int32_t m_division;
    std::int32_t m_old = 0;  // set by the last execution
};

}  // namespace corv
