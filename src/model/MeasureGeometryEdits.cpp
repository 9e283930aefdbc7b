// The undoable geometry and visibility edits of measures and staves: a measure's staff geometry set or copied to
// another measure (scaled between a normal and an ossia staff), its system's multi-measure rest cleared, and
// every measure of a staff shown.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"

namespace corv {
namespace {

constexpr int kSpaceAboveParam = 0;
constexpr int kSpaceBelowParam = 1;
constexpr int kStaffSpaceParam = 2;
constexpr int kLowPositionParam = 3;
constexpr int kLineCountParam = 4;
constexpr int kBottomStepParam = 5;

std::int32_t Held(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool IsOnOssia(const CMeasure& measure) {
    return measure.GetStaff() && measure.GetStaff()->IsOssia();
}

}  // namespace

bool CMeasure::SetStaffGeometryWithUndo(COperationRecorder* recorder, std::int32_t above, std::int32_t below,
                                        std::int32_t space) {
    return SetParamWithUndo(recorder, kSpaceAboveParam, above) && SetParamWithUndo(recorder, kSpaceBelowParam, below) &&
           SetParamWithUndo(recorder, kStaffSpaceParam, space);
}

bool CMeasure::ClearMultiRestWithUndo(COperationRecorder* recorder) {
    return !m_system || m_system->GetMultiRestCount() == 0 || m_system->SetMultiRestWithUndo(recorder, 0);
}

bool CMeasure::CopyGeometryTo(CMeasure& target, COperationRecorder* recorder, bool withFlags, bool geometryOnly) const {
    std::int64_t above = GetParam(kSpaceAboveParam);
    std::int64_t below = GetParam(kSpaceBelowParam);
    std::int64_t space = GetParam(kStaffSpaceParam);
    // An ossia staff is drawn at three quarters of the staff space, with a quarter of the spaces around it.
    if (IsOnOssia(target) && !IsOnOssia(*this)) {
        space = space * 3 / 4;
        above /= 4;
        below /= 4;
    } else if (IsOnOssia(*this) && !IsOnOssia(target)) {
        above *= 4;
        below *= 4;
        space = space * 4 / 3;
    }
    if (!target.SetStaffGeometryWithUndo(recorder, Held(above), Held(below), Held(space)) ||
        !target.SetParamWithUndo(recorder, kLowPositionParam, GetParam(kLowPositionParam)))
        return false;
    if (geometryOnly)
        return true;
    if (!target.SetParamWithUndo(recorder, kLineCountParam, GetParam(kLineCountParam)) ||
        !target.SetParamWithUndo(recorder, kBottomStepParam, GetParam(kBottomStepParam)))
        return false;
    if (!withFlags)
        return true;
    return target.SetShownWithUndo(recorder, m_shown) &&
           (!m_repeatLast || target.SetRepeatLastWithUndo(recorder, true));
}

bool CStaff::ShowAllMeasures(COperationRecorder* recorder) {
    bool changed = false;
    for (CMeasure* measure : m_measures) {
        if (measure && !measure->IsShown()) {
            if (!measure->SetShownWithUndo(recorder, true))
                return false;
            changed = true;
        }
    }
    return changed;
}

bool CStaff::SetStaffGeometryWithUndo(COperationRecorder* recorder, std::int32_t above, std::int32_t below,
                                      std::int32_t space) {
    bool done = true;
    for (CMeasure* measure : m_measures) {
        if (measure)
            done = measure->SetStaffGeometryWithUndo(recorder, above, below, space) && done;
    }
    return done;
}

}  // namespace corv
