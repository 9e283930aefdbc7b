// The commands the editor gives a line of music (CSystemLayout) and a staff row (CStaffLayout): staff geometry,
// line spacing, system widths, shown staves and the split of a line. Each changes the model through the
// recorder; the caller groups the changes and repaginates.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "symbols/CBarlineChunk.h"

namespace corv {
namespace {

// Measure parameters of the staff geometry.
constexpr int kSpaceAbove = 0;
constexpr int kSpaceBelow = 1;
constexpr int kStaffSpace = 2;
constexpr int kLyricBaseline = 3;
// System spacing parameters.
constexpr int kSystemSpacing = 0;
constexpr int kLeftIndent = 1;
constexpr int kRightIndent = 2;
constexpr int kNameOffset = 3;
constexpr int kTopOffset = 4;

// The systems of the line, or from its first system to the part's last.
std::vector<CSystem*> Range(const CSystemLayout& line, bool toEnd) {
    std::vector<CSystem*> systems;
    if (toEnd) {
        for (CSystem* system = line.GetFirstSystem(); system; system = system->GetNext())
            systems.push_back(system);
        return systems;
    }
    for (int i = 0; i < line.GetSystemCount(); ++i) {
        if (CSystem* system = line.GetSystem(i))
            systems.push_back(system);
    }
    return systems;
}

bool SetParamOnAll(const std::vector<CSystem*>& systems, COperationRecorder* recorder, int index, std::int32_t value) {
    bool done = true;
    for (CSystem* system : systems)
        done = system->SetSpacingParamWithUndo(recorder, index, value) && done;
    return done;
}

// The row's measures take `value` as geometry parameter `which`, keeping the other two.
bool SetRowGeometry(const CStaffLayout& row, COperationRecorder* recorder, int which, std::int32_t value) {
    bool done = true;
    for (CMeasure* measure : row.GetMeasures()) {
        if (!measure)
            continue;
        std::int32_t geometry[3] = {measure->GetParam(kSpaceAbove), measure->GetParam(kSpaceBelow),
                                    measure->GetParam(kStaffSpace)};
        geometry[which] = value;
        done = measure->SetStaffGeometryWithUndo(recorder, geometry[0], geometry[1], geometry[2]) && done;
    }
    return done;
}

}  // namespace

bool CSystemLayout::SetStaffGeometryWithUndo(COperationRecorder* recorder, int entry, std::int32_t above,
                                             std::int32_t below, std::int32_t space, bool toEnd) {
    const CStaffLayout* row = GetStaff(entry);
    if (!row)
        return false;
    bool done = true;
    for (CSystem* system : Range(*this, toEnd)) {
        if (CMeasure* measure = system->GetMeasure(row->GetStaffIndex()))
            done = measure->SetStaffGeometryWithUndo(recorder, above, below, space) && done;
    }
    return done;
}

bool CSystemLayout::SetSystemSpacingWithUndo(COperationRecorder* recorder, std::int32_t value, bool toEnd) {
    return SetParamOnAll(Range(*this, toEnd), recorder, kSystemSpacing, value);
}

bool CSystemLayout::SetTopOffsetWithUndo(COperationRecorder* recorder, std::int32_t value) {
    CSystem* first = GetFirstSystem();
    return first && first->SetSpacingParamWithUndo(recorder, kTopOffset, value);
}

bool CSystemLayout::SetTopOffsetAllWithUndo(COperationRecorder* recorder, std::int32_t value) {
    return SetParamOnAll(Range(*this, false), recorder, kTopOffset, value);
}

bool CSystemLayout::SetNameOffsetWithUndo(COperationRecorder* recorder, std::int32_t value) {
    return SetParamOnAll(Range(*this, false), recorder, kNameOffset, value);
}

bool CSystemLayout::FreezeSystemWidths(COperationRecorder* recorder) {
    return ResizeSystems(recorder, 0);
}

bool CSystemLayout::ResizeSystems(COperationRecorder* recorder, std::int32_t delta) {
    const double width = static_cast<double>(m_systemsWidth);
    // A line that shares out no width has nothing to scale by: its systems keep their scaled widths.
    const double factor = width > 0 ? (width + delta) / width : 1.0;
    bool done = true;
    for (CSystem* system : Range(*this, false)) {
        const double scaled = static_cast<double>(system->GetScaledWidth()) * factor;
        const auto target = static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
        done = system->SetWidthWithUndo(recorder, target) && done;
    }
    return done;
}

bool CSystemLayout::ShowStaffMeasures(COperationRecorder* recorder, int staffIndex, bool toEnd) {
    bool done = true;
    for (CSystem* system : Range(*this, toEnd)) {
        if (CMeasure* measure = system->GetMeasure(staffIndex))
            done = measure->SetShownWithUndo(recorder, true) && done;
    }
    return done;
}

bool CSystemLayout::SplitAtBarline(COperationRecorder* recorder, const CBarlineChunk& barline, std::int32_t x) {
    CSystem* left = barline.GetLeftSystem();
    CSystem* right = barline.GetRightSystem();
    CSystem* first = GetFirstSystem();
    if (!left || !right || !first)
        return false;
    const std::int64_t w = m_systemsWidth;
    const auto clamp = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    bool done = right->SetSpacingParamWithUndo(
        recorder, kLeftIndent, clamp(std::int64_t{first->GetSpacingParam(kLeftIndent)} + x + kSplitGap));
    done = first->SetSpacingParamWithUndo(recorder, kRightIndent,
                                          clamp(first->GetSpacingParam(kRightIndent) + w - x + kSplitGap)) &&
           done;
    done = left->SetWidthWithUndo(recorder, left->GetNominalWidth() - kSplitGap) && done;
    done = right->SetWidthWithUndo(recorder, right->GetNominalWidth() - kSplitGap) && done;
    done =
        right->SetSpacingParamWithUndo(recorder, kTopOffset, clamp(std::int64_t{GetTopOffset()} - GetHeight())) && done;
    for (int i = 0; i < right->GetMeasureCount(); ++i) {
        CMeasure* target = right->GetMeasure(i);
        const CMeasure* source = first->GetMeasure(i);
        if (!target || !source || target == source)
            continue;
        for (int param : {kSpaceAbove, kStaffSpace, kSpaceBelow, kLyricBaseline})
            done = target->SetParamWithUndo(recorder, param, source->GetParam(param)) && done;
    }
    return done;
}

bool CStaffLayout::SetSpaceAboveWithUndo(COperationRecorder* recorder, std::int32_t value) {
    return SetRowGeometry(*this, recorder, kSpaceAbove, value);
}

bool CStaffLayout::SetSpaceBelowWithUndo(COperationRecorder* recorder, std::int32_t value) {
    return SetRowGeometry(*this, recorder, kSpaceBelow, value);
}

bool CStaffLayout::SetStaffSpaceWithUndo(COperationRecorder* recorder, std::int32_t value) {
    return SetRowGeometry(*this, recorder, kStaffSpace, value);
}

}  // namespace corv
