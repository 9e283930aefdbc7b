// CStaff's paste: a copied (clipboard) staff puts its measures, one per system from a given system index on,
// into a target staff, making the systems the target part lacks, then its spanning markings, which link the
// copies the measures registered, and last its grouping, template and names. Every change goes through the
// recorder.

#include <array>
#include <vector>

#include "base/COperationRecorder.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

// The spacing parameters a pasted system takes from its source, in the order they are set.
constexpr std::array<int, 4> kCopiedSpacing{0, 3, 1, 2};

bool SizeLike(CSystem& target, const CSystem& source, COperationRecorder* recorder) {
    if (target.GetNominalWidth() != source.GetNominalWidth() &&
        !target.SetWidthWithUndo(recorder, source.GetNominalWidth()))
        return false;
    for (const int index : kCopiedSpacing) {
        const std::int32_t value = source.GetSpacingParam(index);
        if (target.GetSpacingParam(index) != value && !target.SetSpacingParamWithUndo(recorder, index, value))
            return false;
    }
    return true;
}

// The target part's system at `index`, inserted and sized like `source` when the part has none there or one
// without width.
CSystem* TargetSystem(CSystemManager& manager, int index, const CSystem& source, COperationRecorder* recorder) {
    CSystem* system = manager.GetSystem(index);
    if (system && system->GetNominalWidth() > 0)
        return system;
    if (!system && index > manager.GetSystemCount())
        return nullptr;
    system = manager.InsertSystemWithUndo(recorder, index, true);
    return system && SizeLike(*system, source, recorder) ? system : nullptr;
}

}  // namespace

bool CLongChunkData::Paste(CStaff& target, COperationRecorder* recorder, CPasteAssociations& associations,
                           int systemIndex, std::int32_t positionOffset) const {
    // Pasting copies this marking; the clipboard's own marking stays as it is.
    auto* anchored = dynamic_cast<CAnchoredSpanData*>(const_cast<CLongChunkData*>(this));
    if (!anchored)
        return false;
    // Families that link their members find the copies; the others place their anchors by position.
    const std::int32_t offset = systemIndex * CMeasureChunk::kMaxPosition + positionOffset;
    return anchored->PasteWithUndo(target, associations, recorder) || anchored->PasteWithUndo(target, offset, recorder);
}

bool CStaff::PasteInto(CStaff& target, COperationRecorder* recorder, CPasteAssociations& associations, int systemIndex,
                       std::int32_t positionOffset, bool spanningOnly) const {
    CSystemManager* manager = target.GetSystemManager();
    if (!recorder || !manager || systemIndex < 0 || systemIndex > manager->GetSystemCount())
        return false;
    // The measures as they are now: a paste into this staff's own part inserts systems, and measures with them.
    const std::vector<CMeasure*> measures = m_measures;
    if (!spanningOnly) {
        int index = systemIndex;
        for (const CMeasure* measure : measures) {
            const CSystem* source = measure ? measure->GetSystem() : nullptr;
            CSystem* system = source ? TargetSystem(*manager, index, *source, recorder) : nullptr;
            CMeasure* into = system ? target.GetMeasure(index) : nullptr;
            if (!into || !measure->PasteFrom(*into, recorder, associations, 0))
                return false;
            if (source->OwnsTimeSignature() && !source->GetTimeSignature()->Paste(*system, recorder, associations))
                return false;
            const std::int32_t spacing = source->GetSpacingParam(0);
            if (system->GetSpacingParam(0) != spacing && !system->SetSpacingParamWithUndo(recorder, 0, spacing))
                return false;
            ++index;
        }
    }
    // A marking that finds no place on the target (an end beyond its last bar) is left out.
    const std::vector<CLongChunkData*> spanning = m_spanning;
    for (const CLongChunkData* data : spanning)
        data->Paste(target, recorder, associations, systemIndex, positionOffset);
    if (!spanningOnly) {
        if (target.GetGrouping() != m_grouping && !target.SetBracketingWithUndo(recorder, m_grouping))
            return false;
        if (target.GetTemplate() != m_template && !target.SetTemplateWithUndo(recorder, m_template))
            return false;
        if ((target.GetName() != GetName() || target.GetAbbreviation() != GetAbbreviation()) &&
            !target.SetNameAndAbbreviationWithUndo(recorder, GetName(), GetAbbreviation()))
            return false;
    }
    associations.MapStaff(GetId(), target);
    return true;
}

}  // namespace corv
