// CSystem's split: the system half of cutting one bar in two at a place on the page.

#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {
namespace {

// The spacing parameters a new bar takes over from the bar it was cut from.
constexpr int kCopiedSpacingParams = 4;

}  // namespace

CSystem* CSystem::SplitAtWithUndo(std::int32_t x, COperationRecorder* recorder) {
    if (!m_manager || !recorder || GetContentWidth() <= 0)
        return nullptr;
    const std::int32_t width = m_scaledWidth;
    // The new system goes before this system's end barline, which with its kind and jumps now ends it.
    CSystem* added = m_manager->InsertSystemWithUndo(recorder, m_manager->IndexOfSystem(this) + 1, true);
    if (!added)
        return nullptr;
    for (int slot = 0; slot < GetMeasureCount() && slot < added->GetMeasureCount(); ++slot) {
        CMeasure* left = GetMeasure(slot);
        CMeasure* right = added->GetMeasure(slot);
        if (left && right && !left->SplitAtWithUndo(x, *right, recorder))
            return nullptr;
    }
    if (!SetWidthWithUndo(recorder, x) || !added->SetWidthWithUndo(recorder, width - x))
        return nullptr;
    if (const std::int32_t count = m_multiRestCount; count >= 2 && x < width / 2) {
        if (!added->SetMultiRestWithUndo(recorder, count) || !SetMultiRestWithUndo(recorder, 0))
            return nullptr;
    }
    // The new bar looks like this one: staff geometry, shown flags and line spacing.
    for (int slot = 0; slot < GetMeasureCount() && slot < added->GetMeasureCount(); ++slot) {
        const CMeasure* from = GetMeasure(slot);
        CMeasure* to = added->GetMeasure(slot);
        if (!from || !to)
            continue;
        for (int index = 0; index < CMeasure::kParamCount; ++index) {
            if (to->GetParam(index) != from->GetParam(index) &&
                !to->SetParamWithUndo(recorder, index, from->GetParam(index)))
                return nullptr;
        }
        if (to->IsShown() != from->IsShown() && !to->SetShownWithUndo(recorder, from->IsShown()))
            return nullptr;
    }
    for (int index = 0; index < kCopiedSpacingParams; ++index) {
        if (added->GetSpacingParam(index) != GetSpacingParam(index) &&
            !added->SetSpacingParamWithUndo(recorder, index, GetSpacingParam(index)))
            return nullptr;
    }
    return added;
}

}  // namespace corv
