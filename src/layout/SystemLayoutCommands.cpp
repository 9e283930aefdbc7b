// The commands the editor gives a line of music (CSystemLayout) and a staff row (CStaffLayout): staff geometry,
// line spacing, system widths, shown staves and the split of a line. Each changes the model through the
// recorder; the caller groups the changes and repaginates.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/IMessageBoxService.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CBarlineChunk.h"

namespace corv {
namespace {

// Measure parameters of the staff geometry.
constexpr int kSpaceAbove = 0;
// These three values double as slots of the array in SetRowGeometry and follow the argument order
// of SetStaffGeometryWithUndo, so they must stay 0 to 2.
constexpr int kSpaceBelow = 1;
constexpr int kStaffSpace = 2;
// This one lies outside the geometry triple: only the split copies it, and passing it to
// SetRowGeometry would write past the array.
constexpr int kLyricBaseline = 3;
// System spacing parameters.
constexpr int kSystemSpacing = 0;
constexpr int kLeftIndent = 1;
constexpr int kRightIndent = 2;
constexpr int kNameOffset = 3;
constexpr int kTopOffset = 4;

// The systems of the line, or from its first system to the part's last.
std::vector<CSystem*> Range(const CSystemLayout& line, bool toEnd) {
    // The list is complete before a caller edits the first system, so a change to the links or to
    // the line cannot disturb the caller's loop.
    std::vector<CSystem*> systems;
    if (toEnd) {
        // This walk ignores line ends and follows the links until there is no next system.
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

// The setter stands left of && so that it still runs for the remaining systems after one has
// failed. The result is true only if all succeeded, and also for an empty list. The loops below
// that fold into `done` work the same way.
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
        // The measure's setter takes all three values at once, so the current ones are read first.
        // With 10, 12, 8 and kSpaceBelow set to 20, the call passes 10, 20, 8.
        std::int32_t geometry[3] = {measure->GetParam(kSpaceAbove), measure->GetParam(kSpaceBelow),
                                    measure->GetParam(kStaffSpace)};
        geometry[which] = value;
        done = measure->SetStaffGeometryWithUndo(recorder, geometry[0], geometry[1], geometry[2]) && done;
    }
    return done;
}

// The line's systems and those of the line below (above), pair by pair; empty when the counts differ or there is
// no such line.
bool SameSystemCount(const CSystemLayout* line, const CSystemLayout* other, IMessageBoxService* messages) {
    // A missing neighbour is refused like one with another count. The message needs a service, but
    // the answer is the same without it.
    if (other && other->GetSystemCount() == line->GetSystemCount())
        return true;
    if (messages)
        messages->ShowStopMessage(CSystemLayout::kMergeRefusedMessage);
    return false;
}

// Each system of the lower line joins its staves to the system of the upper line at the same place.
bool MergeLines(const CSystemLayout& upper, const CSystemLayout& lower, COperationRecorder* recorder) {
    // The pairs are looked up before the first move, so a move that changes either line cannot
    // shift the places of those still to come.
    std::vector<std::pair<CSystem*, CSystem*>> pairs;
    for (int i = 0; i < lower.GetSystemCount(); ++i)
        pairs.emplace_back(upper.GetSystem(i), lower.GetSystem(i));
    for (auto [top, bottom] : pairs) {
        // Unlike the setter loops, this one stops at the first failure and leaves the pairs
        // already joined as they are, so false can mean a partly changed model.
        if (!top || !bottom || !bottom->MoveStavesIntoWithUndo(*top, recorder))
            return false;
    }
    return true;
}

}  // namespace

bool CSystemLayout::SetStaffGeometryWithUndo(COperationRecorder* recorder, int entry, std::int32_t above,
                                             std::int32_t below, std::int32_t space, bool toEnd) {
    // `entry` counts the rows of this line, while measures are found by staff index. Translating
    // it once lets toEnd reach the same staff in the systems of later lines.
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

// Only the first system is written, and a line without one gives false. SetTopOffsetAllWithUndo
// writes the whole line and gives true when it has no systems.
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

// A delta of 0 makes the factor 1, so each system takes its present scaled width as its set width.
bool CSystemLayout::FreezeSystemWidths(COperationRecorder* recorder) {
    return ResizeSystems(recorder, 0);
}

// The factor is worked out before any system changes, so all are scaled alike: with a total of 800
// and a delta of 200 it is 1.25, and a system 240 wide becomes 300.
bool CSystemLayout::ResizeSystems(COperationRecorder* recorder, std::int32_t delta) {
    const double width = static_cast<double>(m_systemsWidth);
    // A line that shares out no width has nothing to scale by: its systems keep their scaled widths.
    const double factor = width > 0 ? (width + delta) / width : 1.0;
    bool done = true;
    for (CSystem* system : Range(*this, false)) {
        const double scaled = static_cast<double>(system->GetScaledWidth()) * factor;
        // The clamp must come before the cast, because converting a double outside the 32-bit
        // range is undefined. The cast then drops the fraction.
        const auto target = static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
        done = system->SetWidthWithUndo(recorder, target) && done;
    }
    return done;
}

bool CSystemLayout::ShowStaffMeasures(COperationRecorder* recorder, int staffIndex, bool toEnd) {
    bool done = true;
    for (CSystem* system : Range(*this, toEnd)) {
        // A system with no measure for this staff is passed over and does not count as a failure.
        if (CMeasure* measure = system->GetMeasure(staffIndex))
            done = measure->SetShownWithUndo(recorder, true) && done;
    }
    return done;
}

// The two halves are set apart by indents. With both old indents 0, a total width of 1000 and x at
// 400, the right half is indented by 400 + kSplitGap from the left, and the first system's right
// indent becomes 600 + kSplitGap.
bool CSystemLayout::SplitAtBarlineWithUndo(COperationRecorder* recorder, const CBarlineChunk& barline, std::int32_t x) {
    CSystem* left = barline.GetLeftSystem();
    CSystem* right = barline.GetRightSystem();
    CSystem* first = GetFirstSystem();
    if (!left || !right || !first)
        return false;
    // Holding the total in 64 bits widens the whole right-indent sum below, so it cannot overflow
    // before `clamp` brings it back into range.
    const std::int64_t w = m_systemsWidth;
    const auto clamp = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    bool done = right->SetSpacingParamWithUndo(
        recorder, kLeftIndent, clamp(std::int64_t{first->GetSpacingParam(kLeftIndent)} + x + kSplitGap));
    done = first->SetSpacingParamWithUndo(recorder, kRightIndent,
                                          clamp(first->GetSpacingParam(kRightIndent) + w - x + kSplitGap)) &&
           done;
    // The systems on both sides of the barline each give up one gap of their nominal width,
    // matching the gap added to each indent.
    done = left->SetWidthWithUndo(recorder, left->GetNominalWidth() - kSplitGap) && done;
    done = right->SetWidthWithUndo(recorder, right->GetNominalWidth() - kSplitGap) && done;
    // The right half's top offset is the line's own less the line's height: an offset of 100 and a
    // height of 500 give -400.
    done =
        right->SetSpacingParamWithUndo(recorder, kTopOffset, clamp(std::int64_t{GetTopOffset()} - GetHeight())) && done;
    // The right half takes its vertical measure values from the line's first system, staff by
    // staff. When both are the same system the measures coincide and there is nothing to copy.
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

// The copy runs while the first system still holds its old indent, since that system may itself be
// the source. If the copy fails, && leaves the indent unwritten.
bool CSystemLayout::SetLeftIndentWithUndo(COperationRecorder* recorder, std::int32_t value) {
    CSystem* first = GetFirstSystem();
    return first && CopyLayoutToSystems(recorder) && first->SetSpacingParamWithUndo(recorder, kLeftIndent, value);
}

bool CSystemLayout::SetRightIndentWithUndo(COperationRecorder* recorder, std::int32_t value) {
    CSystem* first = GetFirstSystem();
    return first && CopyLayoutToSystems(recorder) && first->SetSpacingParamWithUndo(recorder, kRightIndent, value);
}

// The preferred source is the system that follows this line. At the end of the part the line's own
// first system serves instead, and a line with no systems at all counts as done.
bool CSystemLayout::CopyLayoutToSystems(COperationRecorder* recorder) {
    const CSystem* last = GetLastSystem();
    const CSystem* source = last ? last->GetNext() : nullptr;
    if (!source)
        source = GetFirstSystem();
    return !source || CopyLayoutFrom(recorder, *source);
}

bool CSystemLayout::CopyLayoutFrom(COperationRecorder* recorder, const CSystem& source) {
    bool done = true;
    // Starting at 1 leaves the first system's own layout alone, and also avoids copying it onto
    // itself when it is the source.
    for (int i = 1; i < GetSystemCount(); ++i) {
        if (CSystem* system = GetSystem(i))
            done = source.ApplyLayoutTo(recorder, *system) && done;
    }
    return done;
}

bool CSystemLayout::ClearStaffMeasures(COperationRecorder* recorder, int staffIndex, bool toEnd) {
    const CSystem* first = GetFirstSystem();
    CSystemManager* manager = first ? first->GetSystemManager() : nullptr;
    // This also proves the index valid, which the two searches below rely on as their starting
    // point.
    if (!manager || !manager->GetStaff(staffIndex))
        return false;
    // The staff with the ossia staves that stand directly above and below it.
    int top = staffIndex;
    // The bound is tested before the neighbour is read. If staff 3 has ossia staves at 1 and 2
    // above it and at 4 below it, the range becomes 1 to 4, both ends included.
    while (top > 0 && manager->GetStaff(top - 1)->GetOssiaKind() == CStaff::kOssiaAbove)
        --top;
    int bottom = staffIndex;
    while (bottom + 1 < manager->GetStaffCount() &&
           manager->GetStaff(bottom + 1)->GetOssiaKind() == CStaff::kOssiaBelow)
        ++bottom;
    bool done = true;
    for (CSystem* system : Range(*this, toEnd)) {
        for (int staff = top; staff <= bottom; ++staff) {
            if (CMeasure* measure = system->GetMeasure(staff))
                done = measure->ClearAndHideWithUndo(recorder) && done;
        }
    }
    return done;
}

void CSystemLayout::CollectVoiceUsage(CSystemManager::TVoiceUsage& table) const {
    // Rows of staves that this line does not show stay 0, which DeleteUnusedVoices reads as
    // unused.
    for (auto& row : table)
        row.fill(0);
    for (int i = 0; i < GetStaffCount(); ++i) {
        const CStaffLayout* entry = GetStaff(i);
        const int staff = entry->GetStaffIndex();
        // Staves beyond the table are skipped here and in DeleteUnusedVoices, so their voices are
        // not deleted for want of an entry.
        if (staff < 0 || staff >= CSystemManager::kVoiceUsageStaves)
            continue;
        for (int voice = 0; voice < CStaff::kVoiceCount; ++voice)
            table[static_cast<std::size_t>(staff)][static_cast<std::size_t>(voice)] = entry->UsesVoice(voice) ? 1 : 0;
    }
}

// The table decides alone; usage is not looked up again. It must therefore cover the staves of
// this line, since a row left at 0 loses all its voices.
bool CSystemLayout::DeleteUnusedVoices(COperationRecorder* recorder, const CSystemManager::TVoiceUsage& table,
                                       bool toEnd) {
    bool done = true;
    for (int i = 0; i < GetStaffCount(); ++i) {
        CStaffLayout* entry = GetStaff(i);
        const int staff = entry->GetStaffIndex();
        if (staff < 0 || staff >= CSystemManager::kVoiceUsageStaves)
            continue;
        for (int voice = 0; voice < CStaff::kVoiceCount; ++voice) {
            if (table[static_cast<std::size_t>(staff)][static_cast<std::size_t>(voice)] == 0)
                done = entry->DeleteVoice(recorder, voice, toEnd) && done;
        }
    }
    return done;
}

// Ask this before MergeWithNext, which does not compare the counts itself. A line without a page
// has no neighbour and is refused.
bool CSystemLayout::CanMergeWithNext(IMessageBoxService* messages) const {
    return SameSystemCount(this, m_page ? m_page->GetNextLine(this, true) : nullptr, messages);
}

bool CSystemLayout::CanMergeWithPrevious(IMessageBoxService* messages) const {
    return SameSystemCount(this, m_page ? m_page->GetPreviousLine(this, true) : nullptr, messages);
}

bool CSystemLayout::MergeWithNext(COperationRecorder* recorder) {
    const CSystemLayout* next = m_page ? m_page->GetNextLine(this, true) : nullptr;
    return next && MergeLines(*this, *next, recorder);
}

// Here this line is the lower one, so its staves move into the previous line; in MergeWithNext it
// is the upper one and receives them.
bool CSystemLayout::MergeWithPrevious(COperationRecorder* recorder) {
    const CSystemLayout* previous = m_page ? m_page->GetPreviousLine(this, true) : nullptr;
    return previous && MergeLines(*previous, *this, recorder);
}

bool CSystemLayout::ReorderStaves(std::span<const int> order, COperationRecorder* recorder, int scope) {
    bool done = true;
    // The same order is applied to each system of this line only; later lines keep theirs.
    for (CSystem* system : Range(*this, false))
        done = system->RelinkStavesWithUndo(order, recorder, scope) && done;
    return done;
}

// The three row setters change one value and reach only this row's measures, whereas
// CSystemLayout::SetStaffGeometryWithUndo replaces all three and can run on to the part's end.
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
