#pragma once
// Permutes the four voice slots of a vertical event: slot i receives the chunk that was in slot order[i], and
// every chunk is told its new slot. The inverse holds the inverse permutation.

#include <array>
#include <memory>

#include "model/CScoreAtomOperation.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

class COpVeReorderVoices : public CScoreAtomOperation {
public:
    using TOrder = std::array<int, CVerticalEventChunk::kVoiceSlots>;

    COpVeReorderVoices(CVerticalEventChunk* event, const TOrder& order);
    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The permutation that undoes `order`: slot order[i] of it holds i. A list that is no permutation of 0..3
    // comes back unchanged (and is refused when applied).
    static TOrder Invert(const TOrder& order);
    // The change itself, without undo; false, changing nothing, for a list that is no permutation.
    static bool ApplyDirect(CVerticalEventChunk& event, const TOrder& order);

protected:
    bool Apply() override;

private:
    COpVeReorderVoices(const COpVeReorderVoices& of, const TOrder& order);

    TOrder m_order;
};

}  // namespace corv
