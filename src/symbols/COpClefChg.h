#pragma once
// The value changes of a clef: its kind, and the MIDI keys of the strings of a tablature clef. The string-pitch
// change keeps the whole array, so that undoing a change that grew it gives back the shorter array.

#include <cstdint>
#include <vector>

#include "model/CScoreValueOperation.h"

namespace corv {

class CClefChunk;

// The clef kind; the staff's pitches follow it.
class COpClefChg : public CScoreValueOperation<COpClefChg, std::int32_t> {
public:
    COpClefChg(CClefChunk* clef, std::int32_t kind);
    COpClefChg(TInverseOf tag, const COpClefChg& of) : CScoreValueOperation(tag, of) {}

    // The change without a history.
    static void ApplyDirect(CClefChunk& clef, std::int32_t kind);

protected:
    bool Apply() override;
};
// The MIDI key of string `string` (the operation's index).
CORV_SCORE_VALUE_OPERATION(COpClefTabStringPitch, std::vector<std::int32_t>, CClefChunk* clef, int string,
                           std::int32_t key);

}  // namespace corv
