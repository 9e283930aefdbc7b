// CPart's editing passes over its selection, run by the editor's commands of Edit > Special and Edit > Default
// Voices inside the undo step the command opens: each hands the change to every staff's selection pass, or to
// every measure's, of the same role.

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
    ForEachMeasure(*this, [&](CMeasure& measure) {
        swapped = measure.SwapVoiceOrderOfSelectionWithUndo(recorder) || swapped;
        return true;
    });
    return swapped;
}

bool CPart::ChangeHalfBeamDirection(COperationRecorder* recorder) {
    return ForEachMeasure(*this,
                          [&](CMeasure& measure) { return measure.ToggleHalfBeamsOfSelectionWithUndo(recorder); });
}

bool CPart::DeleteSelectedArticulations(COperationRecorder* recorder) {
    return ForEachMeasure(*this,
                          [&](CMeasure& measure) { return measure.ClearArticulationsOfSelectionWithUndo(recorder); });
}

bool CPart::ChangeArticulation(COperationRecorder* recorder, int kind, bool above) {
    return ForEachMeasure(
        *this, [&](CMeasure& measure) { return measure.ChangeArticulationOfSelectionWithUndo(recorder, kind, above); });
}

bool CPart::DeleteSelectionWithUndo(COperationRecorder* recorder) {
    return m_manager != nullptr && m_manager->DeleteSelectionWithUndo(recorder);
}

}  // namespace corv
