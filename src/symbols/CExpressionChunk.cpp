/*
 * Stores a free text and keeps the symbol's width in step with it: the constructor, the text
 * setter and loading each finish with RecalcWidth. The text follows the base class's data in the
 * file, so reading and writing must keep that order.
 */
#include "symbols/CExpressionChunk.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "platform/CodePage.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {

CExpressionChunk::CExpressionChunk(TObjectId id) : CSimpleMeasureChunk(kExpressionKind, id, kDefaultStaffPosition, 0) {
    RecalcWidth();
}

CExpressionChunk* CExpressionChunk::InsertWithUndo(COperationRecorder* recorder, CMeasure& measure,
                                                   std::int32_t position) {
    // The cast passes a null result through, so callers have to check for it.
    return dynamic_cast<CExpressionChunk*>(InsertSimpleMeasureChunk(recorder, measure, kExpressionKind, 0, position));
}

void CExpressionChunk::SetUncommonName(const std::string& text) {
    m_text = text;
    RecalcWidth();
}

bool CExpressionChunk::Delete(COperationRecorder* recorder) {
    return DeleteSymbol(recorder, kUndoDeleteExpression);
}

void CExpressionChunk::Load(CDizReadStream& in) {
    CSimpleMeasureChunk::Load(in);
    m_text = in.ReadString(kTextCodeUtf8);
    // Needs the text just read, since the width derives from it alone.
    RecalcWidth();
}

void CExpressionChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CSimpleMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteString(m_text, kTextCodeUtf8);
}

}  // namespace corv
