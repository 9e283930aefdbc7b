// The undoable structure edits of whole parts: inserting a part into the score and deleting one. A part is
// deleted by emptying it down to the skeleton a part insertion makes (one staff, one system, its measure and
// its two barlines, every value as a new part has it) and then taking the skeleton out, so that undo first
// re-creates the skeleton under the same ids and then runs the recorded emptying backwards.

#include <memory>
#include <string>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/COpGridValue.h"
#include "model/COpPartIns.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreValueOperation.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreEdits.h"
#include "model/UndoRecording.h"
#include "symbols/CBarlineChunk.h"

namespace corv {

namespace {

bool ResetBarline(CBarlineChunk* barline, const CBarlineChunk* fresh, COperationRecorder* recorder) {
    if (!barline || !fresh)
        return true;
    bool done = barline->DeleteJumpsWithUndo(recorder);
    for (int index = 0; index < CBarlineChunk::kParamCount; ++index) {
        if (barline->GetParam(index) != fresh->GetParam(index))
            done = barline->SetParamWithUndo(recorder, index, fresh->GetParam(index)) && done;
    }
    if (barline->GetEndingNumbers() != fresh->GetEndingNumbers())
        done = barline->SetAltRepeatNumWithUndo(recorder, fresh->GetEndingNumbers()) && done;
    if (barline->IsEndingEnd() != fresh->IsEndingEnd())
        done = barline->SetAltRepeatEndWithUndo(recorder, fresh->IsEndingEnd()) && done;
    return done;
}

bool ResetMeasure(CMeasure* measure, const CMeasure* fresh, COperationRecorder* recorder) {
    if (!measure || !fresh)
        return true;
    bool done = true;
    for (int index = 0; index < CMeasure::kParamCount; ++index) {
        if (measure->GetParam(index) != fresh->GetParam(index))
            done = measure->SetParamWithUndo(recorder, index, fresh->GetParam(index)) && done;
    }
    if (measure->IsShown() != fresh->IsShown())
        done = measure->SetShownWithUndo(recorder, fresh->IsShown()) && done;
    if (measure->IsRepeatLast() != fresh->IsRepeatLast())
        done = measure->SetRepeatLastWithUndo(recorder, fresh->IsRepeatLast()) && done;
    if (!(measure->GetSourceImageRect() == fresh->GetSourceImageRect()))
        done = RecordOrApply<COpMeasureRecogRect>(
                   recorder, [&] { measure->SetSourceImageRect(fresh->GetSourceImageRect()); }, measure,
                   fresh->GetSourceImageRect()) &&
               done;
    return done;
}

// The emptied part's remaining staff, system, measure and barlines take the values of the same objects in a
// part just made, recording each change; undo of the deletion then gives every value back.
bool ResetSkeleton(CPart& part, COperationRecorder* recorder) {
    CSystemManager& manager = *part.GetSystemManager();
    CStaff* staff = manager.GetStaff(0);
    CSystem* system = manager.GetSystem(0);
    if (!staff || !system)
        return false;
    CPart fresh(0);
    fresh.Init(nullptr, 1, 2, 3, 4, 5);
    const CSystemManager& freshManager = *fresh.GetSystemManager();
    CStaff* freshStaff = freshManager.GetStaff(0);
    const CSystem* freshSystem = freshManager.GetSystem(0);

    bool done = true;
    const TStaffValues freshValues{freshStaff->GetOssiaKind(), freshStaff->SaveOwnValues()};
    if (!(TStaffValues{staff->GetOssiaKind(), staff->SaveOwnValues()} == freshValues))
        done = RecordOrExecute<COpStaffOwnValues>(recorder, staff, freshValues) && done;
    for (int index = 0; index < CSystem::kSpacingParamCount + 1; ++index) {
        if (system->GetSpacingParam(index) != freshSystem->GetSpacingParam(index))
            done = system->SetSpacingParamWithUndo(recorder, index, freshSystem->GetSpacingParam(index)) && done;
    }
    // Also when only the line layout's width or insets differ: the part comes back as a new object, and the
    // width's undo gives the laid-out values back with it.
    if (system->GetNominalWidth() != freshSystem->GetNominalWidth() ||
        system->GetScaledWidth() != freshSystem->GetScaledWidth() ||
        system->GetLeftInset() != freshSystem->GetLeftInset() ||
        system->GetRightInset() != freshSystem->GetRightInset())
        done = system->SetWidthWithUndo(recorder, freshSystem->GetNominalWidth()) && done;
    if (system->GetMultiRestCount() != freshSystem->GetMultiRestCount())
        done = system->SetMultiRestWithUndo(recorder, freshSystem->GetMultiRestCount()) && done;
    done = ResetMeasure(system->GetMeasure(0), freshSystem->GetMeasure(0), recorder) && done;
    done = ResetBarline(system->GetStartBarline(), freshSystem->GetStartBarline(), recorder) && done;
    done = ResetBarline(system->GetEndBarline(), freshSystem->GetEndBarline(), recorder) && done;
    return done;
}

}  // namespace

bool CPart::DeleteWithUndo(COperationRecorder* recorder) {
    if (!m_manager || !m_score || !KeepsHistory(recorder) || m_score->GetPartIndex(this) < 0)
        return false;
    if (!m_manager->ClearWithUndo(recorder) || !ResetSkeleton(*this, recorder))
        return false;
    bool done = SetPageTemplatesWithUndo(recorder, CPageTemplateList());
    done = done && (m_name.empty() || SetNameWithUndo(recorder, ""));
    for (int index = kParamCount - 1; done && index >= 0; --index) {
        if (GetParam(index) != 0)
            done = SetParamWithUndo(recorder, index, 0);
    }
    return done && recorder->Do(std::make_unique<COpPartDel>(*this));
}

CPart* CScore::InsertPartWithUndo(COperationRecorder* recorder, int index) {
    if (!recorder || index < 0 || index > GetPartCount())
        return nullptr;
    TPartIds ids{};
    for (TObjectId& id : ids)
        id = static_cast<TObjectId>(recorder->NewObjectId());
    recorder->Begin(kUndoInsertPart);
    const bool done = RecordOrExecute<COpPartIns>(recorder, this, index, ids);
    CPart* part = done ? dynamic_cast<CPart*>(FindPartById(ids[0])) : nullptr;
    // The parts around it keep their lines; only the page numbers after it move, which its pagination renumbers.
    // Pagination may show or hide measures, so it runs inside the step.
    if (part)
        part->RepaginateRecorded(recorder);
    if (!recorder->End())
        return nullptr;
    return part;
}

bool CScore::DeletePartWithUndo(CPart& part, COperationRecorder* recorder) {
    const int index = GetPartIndex(&part);
    if (index < 0)
        return false;
    if (!KeepsHistory(recorder))
        return DeletePart(index);
    recorder->Begin(kUndoDeletePart);
    // A part that plays the drum track hands it over to none first, so that undo gives it back.
    const bool handedOver =
        GetDrumTrackPart() != &part || SetDrumTrackWithUndo(*this, recorder, GetDrumTrack(), nullptr);
    const bool deleted = handedOver && part.DeleteWithUndo(recorder);
    const bool done = recorder->End() && deleted;
    // The pages of the parts after it are numbered again; no line of theirs changes.
    UpdatePartIndexes();
    RebuildPageList();
    return done;
}

}  // namespace corv
