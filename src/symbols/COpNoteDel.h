#pragma once
// Takes a note head out of its chord and deletes it, keeping its record for its inverse, COpNoteIns, so that
// undo brings the note back with its id and every value it had. A note that a tie or glissando still links is
// refused: the link would not come back with it; the caller removes the marking first.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CMidiInstrument;
class CNoteBaseChunk;

// The instrument a note insertion marked as holding its channel: its id, and the staff voice it plays when it
// is one (owned voice instruments have no id of their list). None: id -1 and voice -1.
struct TMarkedInstrument {
    std::int32_t id = -1;
    int voice = -1;
    bool IsSet() const { return id != -1 || voice != -1; }
};

class COpNoteDel : public CScoreAtomOperation {
public:
    explicit COpNoteDel(CNoteBaseChunk* note);
    // The inverse of an insertion: the same chord and note id, and the instrument the insertion marked as
    // holding its channel, whose mark the deletion clears when it finds that instrument again.
    COpNoteDel(const CScoreAtomOperation& insertion, TMarkedInstrument marked);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    CMidiInstrument* FindMarkedInstrument(const CNoteBaseChunk& note) const;

    std::vector<std::uint8_t> m_record;
    TMarkedInstrument m_marked;
};

}  // namespace corv
