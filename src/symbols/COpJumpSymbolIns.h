#pragma once
// Attaches a new jump symbol of a given id (level 5 of the path) and type to a barline, at the default position;
// at `index` of the barline's jump list when one is given (an undone deletion), else at its end. The inverse is
// COpJumpSymbolDel.

#include <cstdint>
#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpJumpSymbolIns : public CScoreAtomOperation {
public:
    COpJumpSymbolIns(CBarlineChunk* barline, TObjectId jumpId, std::int32_t type);
    // The re-insertion of a deleted jump.
    COpJumpSymbolIns(const CScoreAtomOperation& deletion, std::int32_t type, int index);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    std::int32_t m_type;
    int m_index = -1;
};

}  // namespace corv
