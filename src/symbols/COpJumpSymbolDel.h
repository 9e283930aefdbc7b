#pragma once
// Deletes a jump symbol from its barline, keeping its type and its place in the barline's jump list so that the
// inverse (COpJumpSymbolIns) re-attaches a jump of the same id and type at the same place. Callers record the
// jump's position and hidden flag first, so that undo gives them back too.

#include <cstdint>
#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpJumpSymbolDel : public CScoreAtomOperation {
public:
    explicit COpJumpSymbolDel(CJumpChunk* jump);
    // The deletion of the jump an insertion made: its path and type.
    COpJumpSymbolDel(const CScoreAtomOperation& insertion, std::int32_t type);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    std::int32_t m_type = 0;
    int m_index = -1;  // taken when the deletion executes
};

}  // namespace corv
