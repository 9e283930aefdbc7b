#pragma once
// Puts a clef into a measure: a new clef under the id the path keeps at level 4, at the position, placed last
// among the chunks at that position; or, as the inverse of COpClefDel, the deleted clef with its kind, hidden
// flag and string pitches at its old place in the chunk list. The staff's pitches follow the new clef.
//
// A note under no clef keeps the spelling it was saved with, and a stored spelling may predate markings that
// change it; a new clef spells the staff afresh. The insertion keeps the saved spellings of the notes it
// re-spelled and hands them to its inverse, which gives them back once the clef is gone, so that undo restores
// the notes' bytes too.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CClefChunk;
class CMeasure;
class CNoteChunk;
class CSystemManager;

// The saved spelling of one note that a clef insertion re-spelled (see CNoteChunk::GetStep).
struct TKeptSpelling {
    TObjectId note = 0;
    std::int32_t step = 0;
    std::int32_t keyAlteration = 0;
};

// What a clef deletion keeps so that the clef comes back as it was.
struct TClefState {
    std::int32_t kind = 1;
    bool hidden = false;
    std::vector<std::int32_t> stringPitches;
    int index = -1;  // among the measure's saved chunks
};

class COpClefIns : public CScoreAtomOperation {
public:
    // A new clef of kind 1, or with the kind, hidden flag and string pitches of `state` (its index is not used).
    COpClefIns(CMeasure* measure, std::int32_t position, TObjectId id, const TClefState* state = nullptr);
    // Brings back the clef a deletion removed: `path` names the measure and the clef's id.
    COpClefIns(const CScoreAtomOperation& path, std::int32_t position, TClefState state);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The insertion itself, also the direct path of an edit without a history: a new clef of the id in the
    // measure, given the state when there is one, and the staff's pitches recomputed.
    static CClefChunk* ApplyDirect(CMeasure& measure, std::int32_t position, TObjectId id,
                                   const TClefState* state = nullptr);

protected:
    // False, changing nothing, when the measure holds a chunk of that id already or the id is 0.
    bool Apply() override;

private:
    std::int32_t m_position;
    std::optional<TClefState> m_state;
    // Filled by Apply: the notes of the part that the new clef took over or whose spelling it changed.
    std::vector<TKeptSpelling> m_unclefed;
};

// The spellings of every note of a grid before a change of clefs, to tell afterwards which notes it re-spelled.
class CSpellingsBefore {
public:
    explicit CSpellingsBefore(const CSystemManager* manager);
    // Only the notes of the chords in the staves whose indexes are listed.
    CSpellingsBefore(const CSystemManager* manager, const std::vector<int>& staves);
    // The kept spellings of the notes whose clef or spelling differs now.
    std::vector<TKeptSpelling> Changed() const;

private:
    std::vector<std::tuple<CNoteChunk*, const CClefChunk*, TKeptSpelling>> m_notes;
};

// Gives each note of the grid that the list names its kept spelling back.
void RestoreSpellings(const CSystemManager& manager, const std::vector<TKeptSpelling>& spellings);
// The same over the notes of the chords in the staves whose indexes are listed.
void RestoreSpellings(const CSystemManager& manager, const std::vector<TKeptSpelling>& spellings,
                      const std::vector<int>& staves);

// The indexes of the staves of the measures and of the staves beside them: a measure spelled afresh spells the
// cross-staff notes of its neighbours too.
std::vector<int> StavesAround(std::initializer_list<const CMeasure*> measures);

}  // namespace corv
