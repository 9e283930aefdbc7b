// The score's undoable edits of ScoreEdits.h. A whole part: COpPartIns re-creates only a minimal part (one staff,
// one system, its measure and barlines), so a deletion first records, one change at a time, what brings the part
// down to that shape; undo then re-creates the minimal part under the same ids and the inverses of those changes
// fill it again, newest first.

#include "model/ScoreEdits.h"

#include <memory>
#include <string>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/COpPartIns.h"
#include "model/COpPartPageTemplates.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreValueOperation.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/COpTimeSignatureDel.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

namespace {

// The part's values that a re-created part starts without: name, the two flags and the two offsets.
constexpr int kPartParamCount = 4;

bool RecordBarlineAsItIs(CBarlineChunk& barline, COperationRecorder* recorder) {
    for (int index = 0; index < CBarlineChunk::kParamCount; ++index) {
        if (!barline.SetParamWithUndo(recorder, index, barline.GetParam(index)))
            return false;
    }
    return barline.SetAltRepeatNumWithUndo(recorder, barline.GetEndingNumbers()) &&
           barline.SetAltRepeatEndWithUndo(recorder, barline.IsEndingEnd()) && barline.DeleteJumpsWithUndo(recorder);
}

bool EmptyDownToMinimalPart(CPart& part, COperationRecorder* recorder) {
    CScore& score = *part.GetScore();
    CSystemManager& manager = *part.GetSystemManager();
    if (score.GetDrumTrackPart() == &part && !SetDrumTrackWithUndo(score, recorder, score.GetDrumTrack(), nullptr))
        return false;
    // A staff and a system made in this step become the minimal part. Every staff and system the part had is
    // deleted with all it holds and its own values, which undo gives back from their records; the new ones
    // only have to be there for the re-created part to stand in for them.
    if (!part.InsertStaffWithUndo(recorder, manager.GetStaffCount(), CStaff::kNormal, nullptr))
        return false;
    while (manager.GetStaffCount() > 1) {
        if (!manager.GetStaff(0)->DeleteWithUndo(recorder))
            return false;
    }
    if (!manager.InsertSystemWithUndo(recorder, manager.GetSystemCount(), false))
        return false;
    while (manager.GetSystemCount() > 1) {
        if (!manager.GetSystem(0)->DeleteWithUndo(recorder))
            return false;
    }
    // What the deleted systems handed on: their clefs and signatures. The part's first time signature goes
    // through the operation, which its own delete refuses.
    if (!manager.GetStaff(0)->ClearWithUndo(recorder))
        return false;
    CSystem& last = *manager.GetSystem(0);
    CMeasure* measure = last.GetMeasure(0);
    if (measure && measure->OwnsKeySignature() && !measure->GetKeySignature()->DeleteWithUndo(recorder))
        return false;
    if (last.OwnsTimeSignature() && !recorder->Do(std::make_unique<COpTimeSignatureDel>(last.GetTimeSignature())))
        return false;
    // The two barlines stay and come back bare: their state is recorded as it is, and their jumps go.
    for (CBarlineChunk* barline : {last.GetStartBarline(), last.GetEndBarline()}) {
        if (!barline || !RecordBarlineAsItIs(*barline, recorder))
            return false;
    }
    if (!recorder->Do(std::make_unique<COpPartPageTemplates>(&part, part.GetPageTemplates())))
        return false;
    if (!part.SetNameWithUndo(recorder, std::string()))
        return false;
    for (int index = kPartParamCount - 1; index >= 0; --index) {
        if (!part.SetParamWithUndo(recorder, index, 0))
            return false;
    }
    return true;
}

}  // namespace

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

bool DeletePartWithUndo(CPart& part, COperationRecorder* recorder) {
    CScore* score = part.GetScore();
    const int index = part.GetPartIndex();
    if (!score || !part.GetSystemManager() || score->GetPart(index) != &part)
        return false;
    if (!KeepsHistory(recorder))
        return score->DeletePart(index);
    const bool outermost = recorder->Begin(kUndoDeletePart) != nullptr;
    // The deletion destroys the part: nothing of it is touched after COpPartDel.
    const bool done = EmptyDownToMinimalPart(part, recorder) && recorder->Do(std::make_unique<COpPartDel>(part));
    if (!done && outermost) {
        recorder->Abort();
        return false;
    }
    return recorder->End() && done;
}

}  // namespace corv
