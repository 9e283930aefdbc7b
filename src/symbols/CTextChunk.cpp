#include "symbols/CTextChunk.h"

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"

namespace corv {

CTextChunk::CTextChunk(TObjectId id) : CMeasureSimplePosChunk(kTextKind, id, kTextStaffPosition) {}

bool CTextChunk::SetStyleWithUndo(COperationRecorder* recorder, int style) {
    if (m_text.StyleIndex() == style)
        return true;
    CTextData text = m_text;
    text.SetStyleIndex(style);
    return SetTextDataWithUndo(recorder, text);
}

bool CTextChunk::ResetStyleIfUsed(COperationRecorder* recorder, int style) {
    return m_text.StyleIndex() != style || SetStyleWithUndo(recorder, 0);
}

bool CTextChunk::Delete(COperationRecorder* recorder) {
    if (!recorder || !recorder->HasHistory())
        return CMeasureSimplePosChunk::Delete(recorder);
    recorder->Begin(kUndoDeleteText);
    const bool done = SetTextDataWithUndo(recorder, m_text) && DeleteInGroup(recorder, kUndoDeleteSymbol);
    return recorder->End() && done;
}

void CTextChunk::Load(CDizReadStream& in) {
    CMeasureSimplePosChunk::Load(in);
    m_text.Read(in);
}

void CTextChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureSimplePosChunk::WriteBody(out, selectionOnly);
    m_text.Write(out);
}

}  // namespace corv
