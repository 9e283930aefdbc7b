// The undoable structure edits of staves: inserting a staff into a part (with its measures), deleting or clearing
// one with its ossia staves, emptying the whole grid of a part, and the staff's own values that an undone deletion
// gives back.

#include <algorithm>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/DizFormat.h"
#include "base/UndoNames.h"
#include "layout/CScorePage.h"
#include "model/CMeasure.h"
#include "model/COpMeasureCreate.h"
#include "model/COpStaffDel.h"
#include "model/COpStaffIns.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "platform/CodePage.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/COpTimeSignatureDel.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

// Space above, space below, staff space and low position: what a new staff takes from its neighbour.
constexpr int kGeometryParams = 4;

// The staff and, for a normal staff, the runs of ossia staves directly above and below it, ossias first.
std::vector<CStaff*> StavesDeletedWith(const CStaff& staff) {
    // The staff must be in its manager's list, since its index is used unchecked; callers test
    // this first. An ossia staff yields only itself.
    std::vector<CStaff*> staves;
    const CSystemManager& manager = *staff.GetSystemManager();
    const int index = manager.IndexOfStaff(&staff);
    if (!staff.IsOssia()) {
        // Both runs are collected from the staff outwards and end at the first staff of another
        // kind. With ossias above at 0 and 1, the staff at 2 and an ossia below at 3, the result
        // is 1, 0, 3, 2.
        for (int above = index - 1; above >= 0 && manager.GetStaff(above)->GetOssiaKind() == CStaff::kOssiaAbove;
             --above)
            staves.push_back(manager.GetStaff(above));
        for (int below = index + 1;
             below < manager.GetStaffCount() && manager.GetStaff(below)->GetOssiaKind() == CStaff::kOssiaBelow; ++below)
            staves.push_back(manager.GetStaff(below));
    }
    staves.push_back(manager.GetStaff(index));
    return staves;
}

// Only markings with their own undoable deletion can go; anything else keeps the staff.
bool CanDeleteMarkings(const CStaff& staff) {
    // A staff without markings passes.
    const auto& markings = staff.GetSpanningData();
    return std::all_of(markings.begin(), markings.end(),
                       [](CLongChunkData* data) { return dynamic_cast<CAnchoredSpanData*>(data) != nullptr; });
}

bool ClearOneStaff(CStaff& staff, COperationRecorder* recorder) {
    if (!staff.DeleteSpanningMarkingsWithUndo(recorder))
        return false;
    // Walks a copy of the list, so a change to the staff's own list during clearing can't upset
    // the loop. The first bar that fails ends it.
    for (CMeasure* measure : std::vector<CMeasure*>(staff.GetMeasures())) {
        if (measure && !measure->ClearContentWithUndo(recorder, true))
            return false;
    }
    return true;
}

// Takes the staff apart from the outside in: markings, then bars, then the staff itself. A failure
// stops at once and leaves what has already been deleted to the caller's undo step.
bool DeleteOneStaff(CStaff& staff, COperationRecorder* recorder) {
    if (!staff.DeleteSpanningMarkingsWithUndo(recorder))
        return false;
    // From the last bar back, so that a key signature never moves into a bar about to go.
    const std::vector<CMeasure*> measures = staff.GetMeasures();
    for (auto measure = measures.rbegin(); measure != measures.rend(); ++measure) {
        if (*measure && !(*measure)->DeleteWithUndo(recorder))
            return false;
    }
    // With history the removal is an operation that undo can reverse; without it the manager drops
    // the staff directly.
    if (KeepsHistory(recorder))
        return recorder->Do(std::make_unique<COpStaffDel>(&staff));
    staff.GetSystemManager()->RemoveStaff(&staff);
    return true;
}

}  // namespace

// The bytes carry no tags or counts of their own for the voices, so RestoreOwnValues must read the
// same fields in the same order. A change to one needs the same change in the other.
std::vector<std::uint8_t> CStaff::SaveOwnValues() {
    CDizWriteStream out;
    out.WriteString(m_name, kTextCodeUtf8);
    out.WriteString(m_abbreviation, kTextCodeUtf8);
    out.WriteBE(m_grouping, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_template), 4);
    for (int voice = 0; voice < kVoiceCount; ++voice)
        WriteVoiceBlock(out, voice);
    WriteDrumKeyMaps(m_drumKeyMaps, out);
    const auto bytes = out.Bytes();
    return {bytes.begin(), bytes.end()};
}

void CStaff::RestoreOwnValues(const std::vector<std::uint8_t>& values) {
    CDizReadStream in(values);
    // The saved bytes hold no version, so the reader is told the current one, the format
    // SaveOwnValues has just written.
    in.SetVersion(kDizVersion);
    m_name = in.ReadString(kTextCodeUtf8);
    m_abbreviation = in.ReadString(kTextCodeUtf8);
    m_grouping = in.ReadBE(4);
    in.ReadBE(m_template, 4);
    for (int voice = 0; voice < kVoiceCount; ++voice)
        ReadVoiceBlock(in, voice);
    ReadDrumKeyMaps(m_drumKeyMaps, in);
}

// At least one staff must remain in the part. A staff with two ossias in a part of three gives 3 <
// 3, so it can't be deleted, though either ossia alone could be if its markings allow it.
bool CStaff::CanDeleteWithUndo() const {
    // This test has to come before StavesDeletedWith, which uses the staff's manager and index
    // unchecked.
    if (!m_manager || m_manager->IndexOfStaff(this) == CSystemManager::kAbsent)
        return false;
    const std::vector<CStaff*> staves = StavesDeletedWith(*this);
    return static_cast<int>(staves.size()) < m_manager->GetStaffCount() &&
           std::all_of(staves.begin(), staves.end(), [](const CStaff* staff) { return CanDeleteMarkings(*staff); });
}

bool CStaff::DeleteWithUndo(COperationRecorder* recorder) {
    if (!CanDeleteWithUndo())
        return false;
    // The list is fixed before the first deletion, because each removal shifts the indices it was
    // built from.
    const std::vector<CStaff*> staves = StavesDeletedWith(*this);
    const bool group = KeepsHistory(recorder);
    if (group)
        recorder->Begin(kUndoDeleteStaff);
    bool done = true;
    // After one staff fails, the others are left alone.
    for (CStaff* staff : staves)
        done = done && DeleteOneStaff(*staff, recorder);
    // The group is closed whether or not the deletions worked, and a failing End makes the whole
    // answer false.
    return group ? recorder->End() && done : done;
}

// Empties the same staves that DeleteWithUndo would remove, but keeps them, so it needs no check
// that another staff remains. It opens no undo step of its own.
bool CStaff::ClearWithUndo(COperationRecorder* recorder) {
    if (!m_manager || m_manager->IndexOfStaff(this) < 0)
        return false;
    const std::vector<CStaff*> staves = StavesDeletedWith(*this);
    // All the staves are checked before the first is touched, so an unsuitable marking on an ossia
    // doesn't leave the group half cleared.
    if (!std::all_of(staves.begin(), staves.end(), [](const CStaff* staff) { return CanDeleteMarkings(*staff); }))
        return false;
    bool done = true;
    for (CStaff* staff : staves)
        done = done && ClearOneStaff(*staff, recorder);
    return done;
}

CStaff* CPart::InsertStaffWithUndo(COperationRecorder* recorder, int index, std::int32_t ossiaKind,
                                   CStaff* staffBelow) {
    if (!m_manager || !recorder)
        return nullptr;
    // An index out of range means the end: with 4 staves, both -1 and 9 become 4.
    if (index < 0 || index > m_manager->GetStaffCount())
        index = m_manager->GetStaffCount();
    const bool group = KeepsHistory(recorder);
    if (group)
        recorder->Begin(kUndoCreateStaff);
    // The staff and its bars are made inside one undo step. If closing that step fails, the caller
    // gets null even when a staff was returned here.
    CStaff* staff = m_manager->InsertStaffWithUndo(recorder, ossiaKind, index, staffBelow);
    if (group && !recorder->End())
        return nullptr;
    return staff;
}

CStaff* CSystemManager::InsertStaffWithUndo(COperationRecorder* recorder, std::int32_t ossiaKind, int index,
                                            const CStaff* staffBelow) {
    if (!recorder || !m_part)
        return nullptr;
    if (index < 0 || index > GetStaffCount())
        index = GetStaffCount();
    // The id is drawn before the staff exists, so the staff can be found by it afterwards, whether
    // an operation or CreateStaff made it.
    const auto staffId = static_cast<TObjectId>(recorder->NewObjectId());
    const bool done = KeepsHistory(recorder)
                          ? recorder->Do(std::make_unique<COpStaffIns>(m_part, index, staffId, ossiaKind))
                          : CreateStaff(staffId, ossiaKind, index) != nullptr;
    return done ? CreateMeasuresForStaffWithUndo(recorder, staffId, staffBelow) : nullptr;
}

// The slot at this system and staff must be empty; a measure already there is never replaced, and
// the answer is null.
CMeasure* CSystemManager::CreateMeasureWithUndo(int systemIndex, int staffIndex, COperationRecorder* recorder) {
    CSystem* system = GetSystem(systemIndex);
    CStaff* staff = GetStaff(staffIndex);
    if (!system || !staff || !recorder || system->GetMeasure(staffIndex))
        return nullptr;
    const auto measureId = static_cast<TObjectId>(recorder->NewObjectId());
    if (KeepsHistory(recorder)) {
        if (!recorder->Do(std::make_unique<COpMeasureCreate>(staff, system, measureId)))
            return nullptr;
    } else {
        (new CMeasure(measureId))->AttachToSystemAndStaff(system, staff);
    }
    // The recorded operation hands back no measure, so it is fetched from the grid. Comparing ids
    // makes sure it is the one just asked for.
    CMeasure* measure = system->GetMeasure(staffIndex);
    return measure && measure->GetId() == measureId ? measure : nullptr;
}

// Gives the new staff one bar in each system. One failure ends it with null, and the bars made
// until then stay in the caller's undo step.
CStaff* CSystemManager::CreateMeasuresForStaffWithUndo(COperationRecorder* recorder, TObjectId staffId,
                                                       const CStaff* staffBelow) {
    CStaff* staff = FindStaffById(staffId);
    if (!staff || !recorder)
        return nullptr;
    for (CSystem* system : m_systems) {
        CMeasure* measure = CreateMeasureWithUndo(system->GetIndex(), staff->GetIndex(), recorder);
        if (!measure)
            return nullptr;
        // The model's index is asked for now, after the insertion: a staff that was at 2 stands at
        // 3 once the new one is put above it. Without a model the bars keep the values they were
        // created with.
        const CMeasure* model = staffBelow ? system->GetMeasure(staffBelow->GetIndex()) : nullptr;
        for (int param = 0; model && param < kGeometryParams; ++param) {
            // Only values that differ are set, which keeps needless changes out of the undo
            // history.
            if (measure->GetParam(param) != model->GetParam(param) &&
                !measure->SetParamWithUndo(recorder, param, model->GetParam(param)))
                return nullptr;
        }
    }
    return staff;
}

// Reduces the grid to one staff and one system. Markings go first, then signatures and bar
// contents, then the surplus staves and systems, and each stage runs only if the ones before it
// succeeded.
bool CSystemManager::ClearWithUndo(COperationRecorder* recorder) {
    if (!std::all_of(m_staves.begin(), m_staves.end(), [](const CStaff* staff) { return CanDeleteMarkings(*staff); }))
        return false;
    bool done = true;
    for (CStaff* staff : m_staves)
        done = done && staff->DeleteSpanningMarkingsWithUndo(recorder);
    for (CSystem* system : m_systems) {
        if (!done)
            break;
        // The part's first signature too, which its own delete refuses: the whole grid is being emptied.
        if (CTimeSignatureChunk* signature = system->GetTimeSignature(); signature && system->OwnsTimeSignature())
            done = RecordOrExecute<COpTimeSignatureDel>(recorder, signature);
        for (CMeasure* measure : system->GetMeasures()) {
            // Key signatures are deleted separately, before the content of their bar is cleared.
            if (done && measure && measure->OwnsKeySignature())
                done = measure->GetKeySignature()->DeleteWithUndo(recorder);
            if (done && measure)
                done = measure->ClearContentWithUndo(recorder, false);
        }
    }
    // Staves go singly from the end, ossias like the others, without collecting groups. With 5
    // staves, 4, 3, 2 and 1 are deleted and 0 stays. Their markings were checked at the start.
    while (done && GetStaffCount() > 1)
        done = DeleteOneStaff(*m_staves.back(), recorder);
    while (done && GetSystemCount() > 1)
        done = m_systems.back()->DeleteWithUndo(recorder);
    // The first system is used without a check, so the grid must hold at least one.
    if (done)
        m_systems.front()->DeselectMeasures();
    return done;
}

// Each page is tried even after an earlier one has failed, and empty page slots are passed over.
bool CPart::DeleteStaffFromLines(COperationRecorder* recorder, const CStaff& staff, int first) {
    bool done = true;
    for (int page = 0; page < GetPageCount(); ++page)
        if (CScorePage* each = GetPage(page))
            done = each->HideStaffFromSystem(recorder, staff, first) && done;
    return done;
}

}  // namespace corv
