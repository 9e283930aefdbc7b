#pragma once
// The value changes of a clef: its kind, and the MIDI keys of the strings of a tablature clef. The string-pitch
// change keeps the whole array, so that undoing a change that grew it gives back the shorter array.

#include <cstdint>
#include <vector>

#include "model/CScoreValueOperation.h"
#include "symbols/COpClefIns.h"

namespace corv {

class CClefChunk;

// The clef kind; the staff's pitches follow it, spelled afresh under the new kind. As with a clef insertion
// (COpClefIns.h), the saved spellings of the notes that re-spelled go to the inverse, which gives them back after
// spelling the staff under the old kind: a pasted note's stored spelling survives undo.
class COpClefChg : public CScoreValueOperation<COpClefChg, std::int32_t> {
public:
    COpClefChg(CClefChunk* clef, std::int32_t kind);
    COpClefChg(TInverseOf tag, const COpClefChg& of) : CScoreValueOperation(tag, of), m_restore(of.m_respelled) {}

    // The change without a history.
    static void ApplyDirect(CClefChunk& clef, std::int32_t kind);

protected:
    bool Apply() override;

private:
    // Filled by Apply: the spellings the notes it re-spelled had before.
    std::vector<TKeptSpelling> m_respelled;
    // Given back after the change: what the operation this one undoes re-spelled.
    std::vector<TKeptSpelling> m_restore;
};
// The MIDI key of string `string` (the operation's index).
class COpClefTabStringPitch : public CScoreValueOperation<COpClefTabStringPitch, std::vector<std::int32_t>> {
public:
    COpClefTabStringPitch(CClefChunk* clef, int string, std::int32_t key);
    COpClefTabStringPitch(TInverseOf tag, const COpClefTabStringPitch& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

}  // namespace corv
