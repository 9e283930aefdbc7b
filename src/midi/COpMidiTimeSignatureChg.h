#pragma once
// Changes the time signature of one MIDI system (numerator, denominator, MIDI clocks per click, notated 32nds
// per quarter) through CMidiSystem::SetTimeSignature, which carries it on to the following systems up to the
// next signature of their own. Built from the system or from its time-signature event; the inverse restores
// the values the system had.

#include <memory>
#include <utility>
#include <vector>

#include "base/CMidiAtomOperation.h"
#include "midi/CMidiSystem.h"

namespace corv {

class CMidiTimeSignature;

class COpMidiTimeSignatureChg final : public CMidiAtomOperation {
public:
    COpMidiTimeSignatureChg(const CMidiSystem& system, const TMidiTimeSignature& signature);
    // The system of the event's measure; an event outside a system gives an operation that cannot execute.
    COpMidiTimeSignatureChg(const CMidiTimeSignature& event, const TMidiTimeSignature& signature);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    // The signature of each system from the operation's on, by id.
    using TRun = std::vector<std::pair<std::int32_t, TMidiTimeSignature>>;

    COpMidiTimeSignatureChg(const CMidiAtomOperation& other, const TMidiTimeSignature& signature,
                            std::int32_t wantedEventId, TRun wantedRun);
    void SetPathFrom(const CMidiSystem* system);

    TMidiTimeSignature m_signature;
    // A system that takes a signature its predecessor does not have gets a time-signature event. An inverse must
    // leave the system with the event it had before the change it undoes, under the same id (0: none), taking
    // away one the change added and putting back one it took; -1 for an operation the caller made, which then
    // keeps what its first execution left.
    std::int32_t m_wantedEventId = -1;
    // What an inverse gives back besides the signature: each following system's own, which the change may
    // have carried over systems that held another one without an event of their own.
    TRun m_wantedRun;
    TRun m_runBefore;                           // the systems before the last execution
    std::unique_ptr<TMidiTimeSignature> m_old;  // set by the last execution
    std::int32_t m_eventBefore = 0;             // the system's event before and after the last execution
    std::int32_t m_eventAfter = 0;
};

}  // namespace corv
