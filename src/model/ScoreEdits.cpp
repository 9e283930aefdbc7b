#include "model/ScoreEdits.h"

#include "base/COperationRecorder.h"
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

}  // namespace corv
