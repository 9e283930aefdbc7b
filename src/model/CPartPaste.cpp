// The score clipboard's part paste: the clipboard part's systems go bar by bar into a target part (merged,
// inserted or replacing, as the paste options say), each clipboard staff into the target staff of the same
// instrument template, then the spanning markings follow. Also the remapping of template and text-style
// indexes that the clipboard's prune of unused templates and styles records. Every change goes through the
// recorder.

#include <map>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CPasteAssociationsMap.h"
#include "model/CPasteOptions.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CClefChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = CMeasureChunk::kMaxPosition;

bool InTable(std::int32_t index) {
    return index >= 0 && index < CPasteOptions::kTableSize;
}

// The n-th target staff (counted from 0) whose template is `templateIndex`, or null.
CStaff* NthStaffWithTemplate(const CSystemManager& manager, std::int32_t templateIndex, int n) {
    for (CStaff* staff : manager.GetStaves()) {
        if (staff->GetTemplate() == templateIndex && n-- == 0)
            return staff;
    }
    return nullptr;
}

// A new staff at the bottom of the target part for a clipboard staff that found no partner.
CStaff* AddStaffLike(CSystemManager& manager, const CStaff& source, std::int32_t templateIndex,
                     COperationRecorder* recorder) {
    CPart* part = manager.GetPart();
    CStaff* staff =
        part ? part->InsertStaffWithUndo(recorder, manager.GetStaffCount(), CStaff::kNormal, nullptr) : nullptr;
    if (!staff)
        return nullptr;
    if (staff->GetTemplate() != templateIndex)
        staff->SetTemplateWithUndo(recorder, templateIndex);
    staff->SetNameAndAbbreviationWithUndo(recorder, source.GetName(), source.GetAbbreviation());
    if (staff->GetGrouping() != source.GetGrouping())
        staff->SetBracketingWithUndo(recorder, source.GetGrouping());
    return staff;
}

// The target system a clipboard system goes to: a new one in insert mode, else the one at the index, or a new
// one after the last.
CSystem* TargetSystem(CSystemManager& manager, int index, const CSystem& source, const CPasteOptions& options,
                      COperationRecorder* recorder) {
    CSystem* system = options.insertNewBars ? nullptr : manager.GetSystem(index);
    if (system)
        return system;
    const int at = options.insertNewBars ? index : manager.GetSystemCount();
    // Before the barline the new system gets a new start barline and the clicked one stays on its right.
    system = manager.InsertSystemWithUndo(recorder, at, !options.insertNewBars || options.beforeBarline != 0);
    if (system && system->GetNominalWidth() != source.GetNominalWidth())
        system->SetWidthWithUndo(recorder, source.GetNominalWidth());
    return system;
}

}  // namespace

bool CPart::PasteInto(CSystemManager& target, int systemIndex, COperationRecorder* recorder,
                      CPasteAssociationsMap& associations, CPasteOptions& options) const {
    if (!m_manager || !recorder || systemIndex < 0 || systemIndex > target.GetSystemCount())
        return false;
    const bool skipHidden = !options.includeHiddenMeasures && !options.plainCopy;
    bool done = true;
    int running = systemIndex;
    for (const CSystem* source : m_manager->GetSystems()) {
        CSystem* into = TargetSystem(target, running, *source, options, recorder);
        if (!into)
            return false;
        if (source->OwnsTimeSignature())
            done = source->GetTimeSignature()->Paste(*into, recorder, associations) != nullptr && done;
        options.staffCounters.fill(0);
        std::map<std::int32_t, int> taken;
        const int slot = target.IndexOfSystem(into);
        for (const CMeasure* measure : source->GetMeasures()) {
            const CStaff* staff = measure ? measure->GetStaff() : nullptr;
            if (!staff || (skipHidden && !measure->IsShown()))
                continue;
            const std::int32_t own = staff->GetTemplate();
            const std::int32_t templateIndex = InTable(own) ? options.templateMap[static_cast<std::size_t>(own)] : own;
            const int n = taken[templateIndex]++;
            if (InTable(templateIndex))
                options.staffCounters[static_cast<std::size_t>(templateIndex)] = taken[templateIndex];
            CStaff* targetStaff = NthStaffWithTemplate(target, templateIndex, n);
            if (!targetStaff)
                targetStaff = AddStaffLike(target, *staff, templateIndex, recorder);
            CMeasure* targetMeasure = targetStaff ? targetStaff->GetMeasure(slot) : nullptr;
            if (!targetMeasure)
                return false;
            if (options.replace)
                targetMeasure->DeleteChunksWithUndo(recorder, 0, 0, kBarEnd, true, false);
            done = measure->PasteInto(*targetMeasure, recorder, associations, 0) && done;
        }
        ++running;
    }
    for (const CStaff* staff : m_manager->GetStaves()) {
        if (CStaff* into = associations.FindStaff(staff->GetId()))
            done = staff->PasteSpans(*into, recorder, associations, systemIndex, 0) && done;
    }
    if (options.insertNewBars)
        done = target.RestoreClefContinuity(recorder, systemIndex, running) && done;
    if (CPart* part = target.GetPart())
        done = part->ReapplyStaffGrouping(recorder) && done;
    return done;
}

bool CStaff::PasteSpans(CStaff& target, COperationRecorder* recorder, CPasteAssociations& associations, int systemIndex,
                        std::int32_t offset) const {
    return PasteInto(target, recorder, associations, systemIndex, offset, true);
}

bool CSystemManager::RestoreClefContinuity(COperationRecorder* recorder, int first, int end) {
    // The bars after the inserted range go on in the clef they had before the insertion: the clef in force
    // at the end of the bar before the range.
    bool done = true;
    for (CStaff* staff : m_staves) {
        CMeasure* before = first > 0 ? staff->GetMeasure(first - 1) : nullptr;
        CMeasure* after = staff->GetMeasure(end);
        const CClefChunk* held = before ? before->GetClefAt(kBarEnd) : nullptr;
        if (!after || !held || after->FindStartClefChunk())
            continue;
        const CClefChunk* now = after->GetClefAt(0);
        if (now && now->GetClefKind() == held->GetClefKind())
            continue;
        CClefChunk* clef = InsertClef(recorder, *after, 0, static_cast<TObjectId>(recorder->NewObjectId()));
        done = clef && (clef->SetClefWithUndo(recorder, held->GetClefKind()) || !recorder->HasHistory()) && done;
    }
    return done;
}

bool CSystemManager::RemapStaffTemplates(COperationRecorder* recorder, const std::map<int, int>& remap) {
    bool done = true;
    for (CStaff* staff : m_staves) {
        const auto found = remap.find(staff->GetTemplate());
        if (found != remap.end() && found->second != staff->GetTemplate())
            done = staff->SetTemplateWithUndo(recorder, found->second) && done;
    }
    return done;
}

bool CSystemManager::RemapTextStyles(COperationRecorder* recorder, const std::map<int, int>& remap) {
    bool done = true;
    for (CSystem* system : m_systems)
        done = system->RemapTextStylesWithUndo(recorder, remap) && done;
    return done;
}

}  // namespace corv
