// Attaching a jump symbol to a barline.

#include "symbols/COpJumpSymbolIns.h"

#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/COpJumpSymbolDel.h"

namespace corv {

COpJumpSymbolIns::COpJumpSymbolIns(CBarlineChunk* barline, TObjectId jumpId, std::int32_t type) : m_type(type) {
    SetPathFromBarline(barline);
    Ids()[kChild] = jumpId;
}

COpJumpSymbolIns::COpJumpSymbolIns(const CScoreAtomOperation& deletion, std::int32_t type, int index)
    : m_type(type), m_index(index) {
    CopyPathFrom(deletion);
}

bool COpJumpSymbolIns::Apply() {
    CBarlineChunk* barline = FindBarline();
    const TObjectId id = GetPath()[kChild];
    // Id 0 and an id the barline already holds are refused before a jump is created, so a refusal
    // leaves nothing to undo.
    if (!barline || id == 0 || barline->FindJumpById(id))
        return false;
    auto* jump = new CJumpChunk(id);
    jump->SetJumpType(m_type);
    jump->SetBarline(barline);
    // The jump must be attached before it can be moved within the list. With two jumps present and
    // index 0, it joins them and then goes to the front; with -1 it stays where attaching put it.
    if (m_index >= 0)
        barline->MoveJumpTo(jump, m_index);
    return true;
}

std::unique_ptr<CAtomOperation> COpJumpSymbolIns::CreateAtomInverse() const {
    return std::make_unique<COpJumpSymbolDel>(*this, m_type);
}

}  // namespace corv
