// The two palette tools whose click asks the user first: the Metronome Mark tool opens the tempo dialog and puts
// a metronome mark with the chosen beat and speed where the click was; the Expression tool opens the expression
// dialog for a new expression, or for the expression clicked, and stores its text. Each OK is one undo step;
// Cancel (or an empty expression) changes nothing.

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "editor/CScoreEditor.h"
#include "editor/IPropertyDialogs.h"
#include "editor/IScoreEditorHost.h"
#include "model/CMeasure.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/MeasureChunkInsertion.h"

#include <algorithm>

namespace corv {

namespace {

constexpr std::int32_t kBarEnd = 0x8000;
constexpr std::int32_t kUndoInsertTempoMark = 44096;
constexpr std::int32_t kUndoInsertExpression = 44189;
constexpr std::int32_t kUndoChangeExpression = 44190;

}  // namespace

void CScoreEditor::InsertTempoMark(int x, bool hidden) {
    IPropertyDialogs* dialogs = m_host.GetPropertyDialogs();
    if (dialogs == nullptr)
        return;
    CTempoValues values;
    if (!dialogs->Tempo(values))
        return;
    m_recorder.Begin(kUndoInsertTempoMark);
    std::int32_t position = 0;
    if (CMeasure* measure = MeasureAt(x, position, true)) {
        measure->SetShownWithUndo(&m_recorder, true);
        CTempoMarkChunk* mark = corv::InsertTempoMark(&m_recorder, *measure, std::clamp(position, 0, kBarEnd),
                                                      static_cast<TObjectId>(m_recorder.NewObjectId()));
        if (mark != nullptr) {
            mark->SetDataWithUndo(&m_recorder, values.beatUnit, values.dots, values.beatsPerMinute);
            if (hidden)
                mark->SetHiddenWithUndo(&m_recorder, true);
        }
    }
    m_recorder.End();
}

void CScoreEditor::EditExpression(int x, std::int32_t /*step*/, CExpressionChunk* expression) {
    IPropertyDialogs* dialogs = m_host.GetPropertyDialogs();
    if (dialogs == nullptr)
        return;
    TExpressionValues values;
    if (expression != nullptr)
        values.text = expression->GetText();
    if (!dialogs->Expression(values) || values.text.empty())
        return;
    CMeasure* measure = nullptr;
    if (expression != nullptr) {
        m_recorder.Begin(kUndoChangeExpression);
        measure = dynamic_cast<CMeasure*>(expression->GetMeasure());
    } else {
        std::int32_t position = 0;
        measure = MeasureAt(x, position, true);
        if (measure == nullptr)
            return;
        m_recorder.Begin(kUndoInsertExpression);
        expression = CExpressionChunk::InsertWithUndo(&m_recorder, *measure, std::clamp(position, 0, kBarEnd));
    }
    if (measure != nullptr)
        measure->SetShownWithUndo(&m_recorder, true);
    if (expression != nullptr) {
        expression->SetUncommonNameWithUndo(&m_recorder, values.text);
        expression->RecalcWidth();
    }
    m_recorder.End();
}

}  // namespace corv
