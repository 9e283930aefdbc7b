// CPart's editing passes over its selection, run by the editor's commands of Edit > Special and Edit > Default
// Voices inside the undo step the command opens: each hands the change to every staff's selection pass of the
// same role, and those that change stems, voices, beams or positions then have every system lay its measures out
// again (RefreshSystems). The articulation passes and the nudge change nothing the chords lay out.

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/PartWalks.h"

namespace corv {

bool CPart::BeamSelectedNotes(COperationRecorder* recorder) {
    // The staff's beam pass makes one beam over the selected chords of one voice and kind.
    constexpr int kVoices = 4;
    bool beamed = false;
    for (CStaff* staff : StavesOf(*this)) {
        bool staffBeamed = false;
        for (int voice = 0; voice < kVoices; ++voice)
            for (const bool grace : {false, true})
                staffBeamed = staff->BeamSelectedWithUndo(recorder, voice, grace) != nullptr || staffBeamed;
        // A beam the chords left with a single chord of its own goes (a lone grace chord keeps its beam).
        for (CMeasure* measure : staffBeamed ? staff->GetMeasures() : std::vector<CMeasure*>{})
            if (measure != nullptr)
                measure->RemoveTrivialBeamsWithUndo(recorder);
        beamed = staffBeamed || beamed;
    }
    RefreshSystems();
    return beamed;
}

bool CPart::FlipSelectedStems(COperationRecorder* recorder) {
    bool flipped = false;
    for (CStaff* staff : StavesOf(*this))
        flipped = staff->FlipSelectedStemsWithUndo(recorder) || flipped;
    RefreshSystems();
    return flipped;
}

bool CPart::SplitVoices(COperationRecorder* recorder) {
    const bool done =
        ForEachStaffOfPart(*this, [&](CStaff& staff) { return staff.SplitSelectedChordsWithUndo(recorder); });
    RefreshSystems();
    return done;
}

bool CPart::SetDefaultVoices(COperationRecorder* recorder) {
    const bool done = ForEachStaffOfPart(
        *this, [&](CStaff& staff) { return staff.ClearPermanentVoiceOfSelectionWithUndo(recorder); });
    RefreshSystems();
    return done;
}

bool CPart::SwapStems(COperationRecorder* recorder) {
    bool swapped = false;
    for (CStaff* staff : StavesOf(*this))
        swapped = staff->SwapVoiceOrderOfSelectionWithUndo(recorder) || swapped;
    RefreshSystems();
    return swapped;
}

bool CPart::ChangeHalfBeamDirection(COperationRecorder* recorder) {
    const bool done =
        ForEachStaffOfPart(*this, [&](CStaff& staff) { return staff.ToggleHalfBeamsOfSelectionWithUndo(recorder); });
    RefreshSystems();
    return done;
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
    if (m_manager == nullptr)
        return false;
    const bool done = m_manager->DeleteSelectionWithUndo(recorder);
    RefreshSystems();
    return done;
}

bool CPart::AlignVertically(COperationRecorder* recorder) {
    if (m_manager == nullptr)
        return false;
    const bool aligned = m_manager->AlignVertically(recorder);
    RefreshSystems();
    return aligned;
}

int CPart::EditShapeAndPosition(COperationRecorder* recorder, std::int32_t steps, int staves) {
    int count = 0;
    for (CStaff* staff : StavesOf(*this)) {
        staff->ShiftSelectedWithUndo(recorder, steps, staves);
        ++count;
    }
    return count;
}

void CPart::RefreshSystems() {
    if (m_manager != nullptr)
        m_manager->RefreshSystems();
}

}  // namespace corv
