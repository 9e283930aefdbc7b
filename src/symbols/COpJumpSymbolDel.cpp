// Deleting a jump symbol from its barline.

#include "symbols/COpJumpSymbolDel.h"

#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/COpJumpSymbolIns.h"

namespace corv {

COpJumpSymbolDel::COpJumpSymbolDel(CJumpChunk* jump) : m_type(jump->GetJumpType()) {
    SetPathFromJump(jump);
}

COpJumpSymbolDel::COpJumpSymbolDel(const CScoreAtomOperation& insertion, std::int32_t type) : m_type(type) {
    CopyPathFrom(insertion);
}

bool COpJumpSymbolDel::Apply() {
    CJumpChunk* jump = FindJump();
    if (!jump)
        return false;
    // Type and place are read while the jump is still in the barline's list, since afterwards
    // there is nothing to ask. Reading them at each execution also replaces the type taken at
    // construction.
    m_type = jump->GetJumpType();
    m_index = jump->GetBarline()->IndexOfJump(jump);
    jump->Detach(true);
    return true;
}

// The place is known only once the deletion has executed; before that it is -1, which the
// insertion takes as the end of the list.
std::unique_ptr<CAtomOperation> COpJumpSymbolDel::CreateAtomInverse() const {
    return std::make_unique<COpJumpSymbolIns>(*this, m_type, m_index);
}

}  // namespace corv
