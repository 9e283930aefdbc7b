// The score's undoable edits of ScoreEdits.h.

#include "model/ScoreEdits.h"

#include <memory>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/COpPartIns.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreValueOperation.h"
#include "model/UndoRecording.h"

namespace corv {

bool SetDrumTrackWithUndo(CScore& score, COperationRecorder* recorder, const CDrumTrackList& list, IScorePart* part) {
    return RecordOrApply<COpScoreDrumTrack>(
        recorder, [&] { score.SetDrumTrack(&list, part); }, &score, list, part);
}

bool SetTextStylesWithUndo(CScore& score, COperationRecorder* recorder, const CETextStyleMgr& styles) {
    return RecordOrApply<COpScoreTextStylesChange>(
        recorder, [&] { score.GetTextStyles() = styles; }, &score, styles);
}

bool SetInstrumentTemplatesWithUndo(CScore& score, COperationRecorder* recorder,
                                    const CInstrumentTemplateTable& table) {
    return RecordOrApply<COpScoreVoicesChange>(
        recorder, [&] { score.SetInstrumentTemplates(table); }, &score, table);
}

CPart* InsertPartWithUndo(CScore& score, COperationRecorder* recorder, int index) {
    if (!recorder || index < 0 || index > score.GetPartCount())
        return nullptr;
    TPartIds ids{};
    for (TObjectId& id : ids)
        id = static_cast<TObjectId>(recorder->NewObjectId());
    if (!KeepsHistory(recorder))
        return COpPartIns::ApplyDirect(score, index, ids);
    recorder->Begin(kUndoInsertPart);
    const bool done = recorder->Do(std::make_unique<COpPartIns>(&score, index, ids));
    if (!recorder->End() || !done)
        return nullptr;
    return dynamic_cast<CPart*>(score.FindPartById(ids[0]));
}

}  // namespace corv
