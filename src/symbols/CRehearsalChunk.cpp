/*
 * Keeps the symbol number within 0..9 both when it is set and when it is loaded, and stores the
 * hidden flag again after the base record.
 */
#include "symbols/CRehearsalChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"

namespace corv {

CRehearsalChunk::CRehearsalChunk(TObjectId id) : CSimpleMeasureChunk(kRehearsalKind, id, kDefaultStaffPosition, 0) {
    SetWidth(3);
}

void CRehearsalChunk::SetNumber(std::int32_t number) {
    SetSymbolNumber(std::clamp(number, 0, kMaxNumber));
}

void CRehearsalChunk::Load(CDizReadStream& in) {
    CSimpleMeasureChunk::Load(in);
    // The base load stores the number as read, so it passes through the clamp here: a stored 12
    // becomes 9.
    SetNumber(GetSymbolNumber());
    // A second copy of the hidden flag; it wins over the first.
    SetHidden(in.ReadBE(1) != 0);
}

void CRehearsalChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CSimpleMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
}

}  // namespace corv
