// CSystemManager's passes that visit every system or every staff of the part in order.

#include <algorithm>
#include <limits>

#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {

// Staves are asked in order and the first that knows the id ends the search, so a later staff is
// not consulted. Null means that no staff holds it.
CLongChunkData* CSystemManager::FindSpanningDataById(TObjectId id) const {
    for (const CStaff* staff : m_staves) {
        if (CLongChunkData* data = staff ? staff->FindSpanningDataById(id) : nullptr)
            return data;
    }
    return nullptr;
}

void CSystemManager::RecalcEventTimes() {
    for (CSystem* system : m_systems) {
        if (system)
            system->RecalcEventTimes();
    }
}

// Each staff goes through its three steps before the next staff starts. No recorder is passed, so
// nothing here is handed to undo.
void CSystemManager::RelinkSignatures() {
    for (CStaff* staff : m_staves) {
        if (!staff)
            continue;
        staff->RelinkKeySignatures();
        staff->PropagateClefs();
        staff->RelinkDynamics();
    }
}

void CSystemManager::RebuildSpanningMarkingsAll() {
    for (CStaff* staff : m_staves) {
        if (staff)
            staff->RebuildSpanningMarkings();
    }
}

void CSystemManager::LayoutSpanningMarkingsAll() {
    for (CStaff* staff : m_staves) {
        if (staff)
            staff->LayoutSpanningMarkings();
    }
}

// Two sweeps are needed because the long markings are reached through the staves' spanning data,
// not through the list of systems.
void CSystemManager::UnhighlightAll() {
    for (CSystem* system : m_systems) {
        if (system)
            system->UnhighlightAll();
    }
    for (const CStaff* staff : m_staves) {
        if (!staff)
            continue;
        for (CLongChunkData* data : staff->GetSpanningData())
            data->Unhighlight();
    }
}

void CSystemManager::SyncLockToTimeSignature() {
    for (CSystem* system : m_systems) {
        if (system)
            system->SyncLockToMidi();
    }
}

void CSystemManager::RelinkClefsAll() {
    for (CStaff* staff : m_staves) {
        if (staff)
            staff->RelinkClefs();
    }
}

// Walks down the chain of measures that starts at the first one instead of going through m_staves.
// The call stands left of the `||` so that it still runs once `changed` is true; the other way
// round, the first reordered measure would keep the rest from being visited.
bool CSystemManager::ReorderVoicesDownward(COperationRecorder* recorder) {
    bool changed = false;
    for (CMeasure* measure = GetFirstMeasure(true); measure; measure = measure->GetMeasureBelow(true))
        changed = measure->ReorderVoicesEx(recorder, false, false) || changed;
    return changed;
}

bool CSystemManager::ApplyAutoBeams(COperationRecorder* recorder) {
    bool changed = false;
    for (CSystem* system : m_systems) {
        // The call comes before `|| changed`, so a system already beamed does not stop the later
        // ones.
        if (system)
            changed = system->AutoBeamWithUndo(recorder) || changed;
    }
    return changed;
}

// A system whose parameter 0 already equals `gap` is passed over and records nothing. True
// therefore means that no setter failed, not that something changed: it is also the answer when
// every system had the gap.
bool CSystemManager::SetLineGapAll(COperationRecorder* recorder, std::int32_t gap) {
    bool done = true;
    for (CSystem* system : m_systems) {
        if (system && system->GetSpacingParam(0) != gap)
            done = system->SetSpacingParamWithUndo(recorder, 0, gap) && done;
    }
    return done;
}

// The signatures are relinked before any marking is pruned, and only the pruning receives the
// recorder.
void CSystemManager::RelinkPartsPass(COperationRecorder* recorder) {
    RelinkSignatures();
    for (CStaff* staff : m_staves) {
        if (staff)
            staff->PruneIncompleteSpanningMarkingsWithUndo(recorder);
    }
}

bool CSystemManager::ApplyTextStyleChange(COperationRecorder* recorder, TTextStyleChange change, int style) {
    bool done = true;
    for (CSystem* system : m_systems) {
        if (system == nullptr)
            continue;
        // The parentheses keep the whole choice left of `&& done`. One system's failure makes the
        // result false, yet the remaining systems are still handled.
        done =
            (change == TTextStyleChange::kStyleRemoved ? system->ResetTextStyleWithUndo(recorder, style)
                                                       : system->ApplyTextStyleToSelectedWithUndo(recorder, style)) &&
            done;
    }
    return done;
}

bool CSystemManager::ApplyArpeggioProperties(COperationRecorder* recorder, std::uint8_t value) {
    bool done = true;
    for (CStaff* staff : m_staves)
        if (staff != nullptr)
            done = staff->SetArpeggioPropertyWithUndo(recorder, value) && done;
    return done;
}

bool CSystemManager::ApplySelectionProperties(COperationRecorder* recorder, std::int32_t headKind) {
    bool done = true;
    for (CStaff* staff : m_staves)
        if (staff != nullptr)
            done = staff->SetHeadKindOfSelectionWithUndo(recorder, headKind) && done;
    return done;
}

// Works in two sweeps, since the target is not known until every staff has been asked. With staff
// minima of 3, -2 and none, `lowest` ends at -2 and all three staves are then given -2.
bool CSystemManager::AlignSymbols(COperationRecorder* recorder, TKindCode kind, bool selectedOnly) {
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    for (const CStaff* staff : m_staves)
        if (staff != nullptr)
            lowest = std::min(lowest, staff->GetMinStaffPositionOfKind(kind, selectedOnly));
    // The staves answer the largest value when they hold no such symbol.
    if (lowest == std::numeric_limits<std::int32_t>::max())
        return false;
    for (CStaff* staff : m_staves)
        if (staff != nullptr)
            staff->SetStaffPositionOfKindWithUndo(recorder, kind, lowest, selectedOnly);
    // True tells the caller that at least one staff held a symbol of this kind.
    return true;
}

// Adds up what the staves report, so 0 means that no staff made a tuplet.
int CSystemManager::InsertTupletPass(COperationRecorder* recorder, const std::string& pattern, std::int32_t actual,
                                     std::int32_t normal, const std::string& label) {
    int made = 0;
    for (CStaff* staff : m_staves)
        if (staff != nullptr)
            made += staff->InsertTupletsWithUndo(recorder, pattern, actual, normal, label);
    return made;
}

void CSystemManager::RecognitionStaffPass() {
    for (CStaff* staff : m_staves)
        if (staff != nullptr)
            staff->FinishSpanningRecognition();
}

int CSystemManager::RefreshSystems() {
    for (CSystem* system : m_systems)
        if (system != nullptr)
            system->RefreshMeasures();
    return GetSystemCount();
}

// The selected events are counted over all systems before any staff is touched, because the total
// picks the method for every staff. Two systems with one each give 1 + 1 = 2, so the
// several-column call is used although neither system has more than one.
bool CSystemManager::AlignVertically(COperationRecorder* recorder) {
    int columns = 0;
    for (const CSystem* system : m_systems)
        if (system != nullptr)
            columns += system->CountSelectedVerticalEvents();
    if (columns == 0)
        return false;
    bool changed = false;
    for (CStaff* staff : m_staves) {
        if (staff == nullptr)
            continue;
        changed = (columns == 1 ? staff->AlignSelectedColumnWithUndo(recorder)
                                : staff->AlignSelectedColumnsWithUndo(recorder)) ||
                  changed;
    }
    return changed;
}

void CSystemManager::ResetStaffPass() {
    for (CStaff* staff : m_staves)
        if (staff != nullptr)
            staff->RefreshMeasures();
}

// Entry i of `keep` belongs to staff i, and a zero in it deletes that voice from the first system
// to the last. For example, {1, 0, 0, 1} removes voices 1 and 2 and leaves 0 and 3. The loop stops
// at the shorter of the two lists, so staves without an entry keep all their voices.
bool CSystemManager::HideVoices(COperationRecorder* recorder, std::span<const std::array<std::int32_t, 4>> keep) {
    bool done = true;
    const int last = GetSystemCount() - 1;
    for (std::size_t i = 0; i < keep.size() && i < m_staves.size(); ++i) {
        // The staff is tested in the loop condition, so a null one ends the voice loop before its
        // first turn.
        for (int voice = 0; m_staves[i] && voice < 4; ++voice) {
            if (!keep[i][static_cast<std::size_t>(voice)])
                done = m_staves[i]->DeleteVoiceInRange(recorder, voice, 0, last) && done;
        }
    }
    return done;
}

}  // namespace corv
