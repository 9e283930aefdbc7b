/*
 * Loads, saves and deletes symbols that add a staff position and a hidden flag to a measure
 * chunk's record. Load and WriteBody must keep the same field order.
 */
#include "symbols/CMeasureSimplePosChunk.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"

namespace corv {

CMeasureSimplePosChunk::CMeasureSimplePosChunk(TKindCode kind, TObjectId id, std::uint32_t staffPosition)
    : CMeasureChunk(kind, id), m_staffPosition(staffPosition) {}

bool CMeasureSimplePosChunk::DeleteInGroup(COperationRecorder* recorder, std::int32_t undoName) {
    if (!recorder || !recorder->HasHistory())
        return CMeasureChunk::Delete(recorder);
    recorder->Begin(undoName);
    // Setting the position to its present value puts it on record ahead of the deletion; a refusal
    // skips the deletion.
    const bool done = SetPitchWithUndo(recorder, m_staffPosition) && CMeasureChunk::Delete(recorder);
    // End comes first so that the opened group is closed even when a step failed.
    return recorder->End() && done;
}

void CMeasureSimplePosChunk::Load(CDizReadStream& in) {
    CMeasureChunk::Load(in);
    // A stored 0x800C00 has no flag bit and becomes 0x8800C00.
    m_staffPosition = in.ReadBE(4);
    // Older files wrote positions without a staff flag: they mean the own staff.
    if ((m_staffPosition & kStaffFlagMask) == 0)
        m_staffPosition |= kOwnStaff;
    if (in.GetVersion() >= kHiddenVersion)
        SetHidden(in.ReadBE(1) != 0);
}

void CMeasureSimplePosChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteBE(m_staffPosition, 4);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
}

}  // namespace corv
