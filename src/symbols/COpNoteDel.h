#pragma once
// Takes a note head out of its chord and deletes it, keeping its record for its inverse, COpNoteIns, so that
// undo brings the note back with its id and every value it had. A note that a tie or glissando still links is
// refused: the link would not come back with it; the caller removes the marking first.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CNoteBaseChunk;

class COpNoteDel : public CScoreAtomOperation {
public:
    explicit COpNoteDel(CNoteBaseChunk* note);
    // The inverse of an insertion: the same chord and note id, and the id of the instrument the insertion
    // marked as holding its channel (-1 for none), whose mark the deletion clears.
    COpNoteDel(const CScoreAtomOperation& insertion, std::int32_t markedInstrument);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    std::vector<std::uint8_t> m_record;
    std::int32_t m_markedInstrument = -1;
};

}  // namespace corv
