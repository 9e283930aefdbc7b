// CSystem's paste: a clipboard system goes into a target part, into a new system or one that is there, each
// of its measures into the target system's measure on the staff of the matching instrument template (a new
// staff when the part has too few), with its time signature, spacing and multi-measure-rest count. Every
// change goes through the recorder.

#include <map>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CPasteAssociationsMap.h"
#include "model/CPasteOptions.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = CMeasureChunk::kMaxPosition;
// Spacing parameters a pasted bar always takes from its source, and those of its line.
constexpr int kOwnSpacing[] = {0, 3};
constexpr int kLineSpacing[] = {1, 2};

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

bool SetSpacing(CSystem& target, int index, std::int32_t value, COperationRecorder* recorder) {
    return target.GetSpacingParam(index) == value || target.SetSpacingParamWithUndo(recorder, index, value);
}

}  // namespace

CMeasure* CSystem::FindOrCreateTargetMeasure(const CStaff& source, COperationRecorder* recorder, CPasteOptions& options,
                                             std::map<std::int32_t, int>& taken) {
    if (!m_manager)
        return nullptr;
    const std::int32_t own = source.GetTemplate();
    const std::int32_t templateIndex = InTable(own) ? options.templateMap[static_cast<std::size_t>(own)] : own;
    const int n = taken[templateIndex]++;
    if (InTable(templateIndex))
        options.staffCounters[static_cast<std::size_t>(templateIndex)] = taken[templateIndex];
    CStaff* staff = NthStaffWithTemplate(*m_manager, templateIndex, n);
    if (!staff)
        staff = AddStaffLike(*m_manager, source, templateIndex, recorder);
    return staff ? staff->GetMeasure(m_manager->IndexOfSystem(this)) : nullptr;
}

CSystem* CSystem::PasteInto(CSystemManager& target, int& index, COperationRecorder* recorder,
                            CPasteAssociationsMap& associations, CPasteOptions& options) const {
    if (!recorder)
        return nullptr;
    options.staffCounters.fill(0);
    CSystem* into = TargetSystem(target, index, *this, options, recorder);
    if (!into)
        return nullptr;
    ++index;
    if (OwnsTimeSignature())
        GetTimeSignature()->Paste(*into, recorder, associations);
    const bool skipHidden = !options.includeHiddenMeasures && !options.plainCopy;
    std::map<std::int32_t, int> taken;
    for (const CMeasure* measure : m_measures) {
        const CStaff* staff = measure ? measure->GetStaff() : nullptr;
        if (!staff || (skipHidden && !measure->IsShown()))
            continue;
        CMeasure* targetMeasure = into->FindOrCreateTargetMeasure(*staff, recorder, options, taken);
        if (!targetMeasure)
            return nullptr;
        if (options.replace)
            targetMeasure->DeleteChunksWithUndo(recorder, 0, 0, kBarEnd, true, false);
        measure->PasteInto(*targetMeasure, recorder, associations, 0);
    }
    // The bar keeps its own spacing; the line's comes with a plain copy, else from the bar's new neighbours.
    for (const int param : kOwnSpacing)
        SetSpacing(*into, param, GetSpacingParam(param), recorder);
    const CSystem* line = options.plainCopy ? this : into->GetNext() ? into->GetNext() : into->GetPrevious();
    if (line && line != into) {
        for (const int param : kLineSpacing)
            SetSpacing(*into, param, line->GetSpacingParam(param), recorder);
    }
    if (into->GetMultiRestCount() != m_multiRestCount)
        into->SetMultiRestWithUndo(recorder, m_multiRestCount);
    return into;
}

}  // namespace corv
