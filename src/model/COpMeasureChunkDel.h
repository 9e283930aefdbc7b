#pragma once
// Deletes a symbol from its measure. The deletion keeps what its inverse (COpMeasureChunkIns) needs to bring
// the symbol back exactly: its kind, id, position, place in the measure's chunk list and its saved record,
// taken when the deletion executes. Callers record the value changes that restore the symbol's state first
// (CMeasureChunk::Delete un-hides it), so undo re-creates the symbol and then gives it back its state.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpMeasureChunkDel : public CScoreAtomOperation {
public:
    explicit COpMeasureChunkDel(CMeasureChunk* chunk);
    // The deletion of the symbol an insertion created: the insertion's path.
    explicit COpMeasureChunkDel(const CScoreAtomOperation& insertion);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    TKindCode m_kind = 0;
    std::int32_t m_position = 0;
    int m_index = -1;
    std::vector<std::uint8_t> m_record;
};

}  // namespace corv
