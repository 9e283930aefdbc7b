/*
 * Replaces whole document tables of a score, through a recorded operation when the recorder keeps
 * a history and through the lambda directly otherwise. The two merges build their result in a copy
 * of the target's table and hand it to these setters, so a merge is undone as one replacement of
 * the table.
 */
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

void CScore::MergeInstrumentTemplatesInto(CScore& target, COperationRecorder& recorder,
                                          std::array<int, CInstrumentTemplateTable::kMaxTemplates>& map) const {
    // A copy, so the target keeps its old table until the replacement runs.
    CInstrumentTemplateTable merged = target.GetInstrumentTemplates();
    const int before = merged.GetCount();
    merged.MergeTable(m_instrumentTemplates, map);
    // Only growth is written back: 5 templates before and 7 after make one replacement, 5 and 5
    // record nothing, though map went through MergeTable either way.
    if (merged.GetCount() != before)
        SetInstrumentTemplatesWithUndo(target, &recorder, merged);
}

void CScore::MergeTextStylesInto(CScore& target, COperationRecorder& recorder, std::map<int, int>& map) const {
    CETextStyleMgr merged = target.GetTextStyles();
    const int before = merged.GetSize();
    merged.MergeStyles(m_textStyles, map);
    if (merged.GetSize() != before)
        SetTextStylesWithUndo(target, &recorder, merged);
}

}  // namespace corv
