#pragma once
// Exchanges two measures of one part: the measure of one staff in one system and that of another (or the same)
// staff in another (or the same) system trade their slots in both staves and both systems. Each side is named
// by its staff and system; a swap undoes itself, so the inverse is the same swap.
//
// The swap spells the notes of both places afresh under the clefs they now carry in. A note that ends up under
// no clef keeps the spelling it had, so swapping back alone would leave it with the one from the other place:
// the swap keeps the saved spellings of the notes it re-spelled and hands them to its inverse, which gives them
// back after swapping, so that undo restores the notes' bytes too.

#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"
#include "symbols/COpClefIns.h"

namespace corv {

class COpSwapMeasures : public CScoreAtomOperation {
public:
    COpSwapMeasures(CStaff* staffA, CSystem* systemA, CStaff* staffB, CSystem* systemB);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, changing nothing, when either side has no measure.
    bool Apply() override;

private:
    explicit COpSwapMeasures(const COpSwapMeasures& of);

    TIdPath m_otherIds{};
    TObjectPath m_otherObjects{};
    // Filled by Apply: the spellings from before of the notes the swap re-spelled.
    std::vector<TKeptSpelling> m_respelled;
    // Given to an inverse: the spellings to put back once the measures are back in place.
    std::vector<TKeptSpelling> m_restore;
};

}  // namespace corv
