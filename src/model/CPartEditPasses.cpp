// CPart's editing passes over its selection, run by the editor's commands of Edit > Special and Edit > Default
// Voices inside the undo step the command opens: each hands the change to every staff's selection pass of the
// same role.

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/PartWalks.h"

namespace corv {

bool CPart::SplitVoices(COperationRecorder* recorder) {
    return ForEachStaffOfPart(*this, [&](CStaff& staff) { return staff.SplitSelectedChordsWithUndo(recorder); });
}

bool CPart::SetDefaultVoices(COperationRecorder* recorder) {
    return ForEachStaffOfPart(*this,
                              [&](CStaff& staff) { return staff.ClearPermanentVoiceOfSelectionWithUndo(recorder); });
}

bool CPart::SwapStems(COperationRecorder* recorder) {
    bool swapped = false;
    for (CStaff* staff : StavesOf(*this))
        swapped = staff->SwapVoiceOrderOfSelectionWithUndo(recorder) || swapped;
    return swapped;
}

bool CPart::ChangeHalfBeamDirection(COperationRecorder* recorder) {
    return ForEachStaffOfPart(*this, [&](CStaff& staff) { return staff.ToggleHalfBeamsOfSelectionWithUndo(recorder); });
}

bool CPart::DeleteSelectedArticulations(COperationRecorder* recorder) {
    return ForEachStaffOfPart(*this,
                              [&](CStaff& staff) { return staff.ClearArticulationsOfSelectionWithUndo(recorder); });
}

bool CPart::ChangeArticulation(COperationRecorder* recorder, int kind, bool above) {
    return ForEachStaffOfPart(
        *this, [&](CStaff& staff) { return staff.ChangeArticulationOfSelectionWithUndo(recorder, kind, above); });
}

bool CPart::DeleteSelectionWithUndo(COperationRecorder* recorder) {
    return m_manager != nullptr && m_manager->DeleteSelectionWithUndo(recorder);
}

}  // namespace corv
