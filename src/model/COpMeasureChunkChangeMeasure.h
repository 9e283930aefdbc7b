#pragma once
// Moves a measure symbol into another measure, keeping its id and its position value. The own path names the
// symbol in its measure, a second path the destination measure. The symbol's place among the saved chunks of
// the list it left (CMeasure::SavedIndexOfChunk) is kept, so that the inverse (the same class with the two
// measures exchanged) puts it back exactly there.
//
// The move spells both measures' notes afresh, and a note that comes to stand under no clef keeps the spelling
// it had under the clef it left: moving back alone would not give a note its old spelling. The move keeps the
// saved spellings of the notes it re-spelled in the staves it touches and hands them to its inverse, which
// gives them back after moving, so that undo restores the notes' bytes too.

#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"
#include "symbols/COpClefIns.h"

namespace corv {

class COpMeasureChunkChangeMeasure : public CScoreAtomOperation {
public:
    COpMeasureChunkChangeMeasure(CMeasureChunk* chunk, CMeasure* destination);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, changing nothing, when the destination is gone, is the symbol's own measure, or refuses it.
    bool Apply() override;

private:
    COpMeasureChunkChangeMeasure(const COpMeasureChunkChangeMeasure& of, int index);

    TIdPath m_otherIds{};
    TObjectPath m_otherObjects{};
    // Saved index the symbol takes in the destination's list (-1: where the measure sorts it), and the saved
    // index it had in the list it left at the last execution.
    int m_toIndex = -1;
    int m_fromIndex = -1;
    // Filled by Apply: the spellings from before of the notes the move re-spelled.
    std::vector<TKeptSpelling> m_respelled;
    // Given to an inverse: the spellings to put back once the symbol is back in place.
    std::vector<TKeptSpelling> m_restore;
};

}  // namespace corv
