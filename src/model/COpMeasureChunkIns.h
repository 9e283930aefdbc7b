#pragma once
// Puts a deleted symbol back into its measure under its id: created by the score's kind table, read back from
// the record its deletion kept, placed at its position and at its old place among the saved chunks. The inverse of
// COpMeasureChunkDel.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CKindFactory;

class COpMeasureChunkIns : public CScoreAtomOperation {
public:
    // `path` names the measure and, at level 4, the id the symbol takes; `record` is its saved record (kind,
    // id and body), empty for a bare symbol of the kind.
    COpMeasureChunkIns(const CScoreAtomOperation& path, TKindCode kind, std::int32_t position, int index,
                       std::vector<std::uint8_t> record);
    // A new symbol with id `id` in `measure`, at the end of its chunk list.
    COpMeasureChunkIns(CMeasure* measure, TObjectId id, TKindCode kind, std::int32_t position,
                       std::vector<std::uint8_t> record);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // A new symbol of the kind from the table, given the state of `record` (kind, id and body; empty for a bare
    // symbol). Null when the table makes no measure symbol of the kind or the record does not read whole.
    static std::unique_ptr<CMeasureChunk> MakeChunk(const CKindFactory& kinds, TKindCode kind, TObjectId id,
                                                    const std::vector<std::uint8_t>& record);

protected:
    bool Apply() override;

private:
    TKindCode m_kind;
    std::int32_t m_position;
    int m_index;
    std::vector<std::uint8_t> m_record;
};

}  // namespace corv
