#pragma once
// Takes a clef out of its measure and deletes it, keeping its position, place in the chunk list, kind, hidden
// flag and string pitches, so that its inverse (COpClefIns) brings it back exactly. The staff's pitches then
// follow the clef in force before it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/CScoreAtomOperation.h"
#include "symbols/COpClefIns.h"

namespace corv {

class CClefChunk;

class COpClefDel : public CScoreAtomOperation {
public:
    explicit COpClefDel(CClefChunk* clef);
    // The deletion of the clef an insertion made: the insertion's path, and the spellings the notes it spelled
    // had before it, which come back after the clef is gone.
    COpClefDel(const CScoreAtomOperation& insertion, std::vector<TKeptSpelling> unclefed);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The deletion itself, also the direct path of an edit without a history; answers what re-inserting the
    // clef needs, nothing when the clef belongs to no measure.
    static std::optional<TClefState> ApplyDirect(CClefChunk& clef);

protected:
    // False when the path no longer names a clef.
    bool Apply() override;

private:
    std::int32_t m_position = 0;
    TClefState m_state;
    std::vector<TKeptSpelling> m_unclefed;
};

}  // namespace corv
