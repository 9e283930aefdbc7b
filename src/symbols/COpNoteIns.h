#pragma once
// Puts a note head into a chord (a staff note into a "stem", a tablature note into a "tstm") under the id the
// path keeps at level 6. A forward insertion makes a note with
// default values (the same transaction then sets its pitch); the inverse of COpNoteDel brings the deleted note
// back from the record it kept, with every value it had. While the MIDI model plays with fixed channels, the
// new note's MIDI twin marks one instrument of its track as holding its channel; the inverse clears that mark
// again, finding the instrument by its id and staff voice.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"
#include "symbols/COpNoteDel.h"

namespace corv {

class CDurationChunk;

class COpNoteIns : public CScoreAtomOperation {
public:
    COpNoteIns(CDurationChunk* chord, TObjectId id);
    // The inverse of a deletion: `path` names the chord and the note's id; `record` the note's saved record.
    COpNoteIns(const CScoreAtomOperation& path, std::vector<std::uint8_t> record);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, creating nothing, when the chord is gone or holds no notes, or already holds a note with the id.
    bool Apply() override;

private:
    std::vector<std::uint8_t> m_record;
    TMarkedInstrument m_marked;
};

}  // namespace corv
