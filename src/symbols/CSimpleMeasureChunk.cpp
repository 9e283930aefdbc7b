/*
 * Extends the measure-position record with a 16-bit symbol number and deletes a symbol either
 * directly or as one undoable group. The layout width is not stored, so it has to be computed
 * again after loading.
 */
#include "symbols/CSimpleMeasureChunk.h"

#include <algorithm>
#include <memory>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/UndoRecording.h"
#include "symbols/MeasureSymbolOperations.h"

namespace corv {

CSimpleMeasureChunk::CSimpleMeasureChunk(TKindCode kind, TObjectId id, std::uint32_t staffPosition,
                                         std::int32_t symbolNumber)
    : CMeasureSimplePosChunk(kind, id, staffPosition), m_symbolNumber(symbolNumber) {}

// An e with an acute accent takes two bytes in UTF-8 but counts as one character.
std::int32_t CSimpleMeasureChunk::TextWidth(const std::string& text) {
    // Continuation bytes (10xxxxxx) do not start a character.
    return static_cast<std::int32_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

bool CSimpleMeasureChunk::Delete(COperationRecorder* recorder) {
    return DeleteSymbol(recorder, kUndoDeleteSymbol);
}

bool CSimpleMeasureChunk::DeleteSymbol(COperationRecorder* recorder, std::int32_t undoName) {
    if (!KeepsHistory(recorder))
        return CMeasureChunk::Delete(recorder);
    recorder->Begin(undoName);
    // The first step that fails stops the chain, so the removal itself is recorded only after the
    // values its undo needs.
    const bool done = SetUncommonNameWithUndo(recorder, GetUncommonName()) && RecordValuesWithUndo(recorder) &&
                      SetHiddenWithUndo(recorder, false) && SetPitchWithUndo(recorder, GetPitch()) &&
                      recorder->Do(std::make_unique<COpSimpleMeasureChunkDel>(this));
    // End is called before done is tested, so the group is closed even when a step failed.
    return recorder->End() && done;
}

void CSimpleMeasureChunk::Load(CDizReadStream& in) {
    CMeasureSimplePosChunk::Load(in);
    m_symbolNumber = static_cast<std::int32_t>(in.ReadBE(2));
}

void CSimpleMeasureChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureSimplePosChunk::WriteBody(out, selectionOnly);
    // Only the low 16 bits are kept: 70000 would be written as 4464.
    out.WriteBE(static_cast<std::uint32_t>(m_symbolNumber) & 0xFFFF, 2);
}

}  // namespace corv
