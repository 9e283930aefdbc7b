// The commands of a staff row (CStaffLayout): hiding a staff on one line, moving texts, deleting a voice, moving
// the selected notes and inserting or removing lyric lines; inserting a staff near an entry of a line; and the
// page's commands over several lines. Each changes the model through the recorder; the caller repaginates.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CLyricItem.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// The events of the row's measures, gathered before a pass that may change the lists.
std::vector<CVerticalEventChunk*> RowEvents(const CStaffLayout& row) {
    std::vector<CVerticalEventChunk*> events;
    for (const CMeasure* measure : row.GetMeasures()) {
        if (!measure)
            continue;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                events.push_back(event);
        }
    }
    return events;
}

std::int32_t OssiaKindOf(const CStaffLayout* entry) {
    return entry && entry->GetStaff() ? entry->GetStaff()->GetOssiaKind() : CStaff::kNormal;
}

// The nearest entry from `from` on in steps of `step` whose staff is not an ossia staff; null when none.
CStaffLayout* NearestOrdinaryEntry(const CSystemLayout& line, int from, int step) {
    for (int i = from; i >= 0 && i < line.GetStaffCount(); i += step) {
        CStaffLayout* entry = line.GetStaff(i);
        if (OssiaKindOf(entry) == CStaff::kNormal)
            return entry;
    }
    return nullptr;
}

// Lyric line `line` of the event goes; the lines below it move up one.
bool DeleteEventLyricLine(COperationRecorder* recorder, CVerticalEventChunk& event, int line) {
    const int count = event.GetLyricCount();
    if (line < 0 || line >= count)
        return true;
    bool done = true;
    for (int i = line; i + 1 < count; ++i)
        done = event.SetLyricWithUndo(recorder, i, event.GetLyric(i + 1)) && done;
    // Emptying the last item drops it with the empty ones before it.
    return event.SetLyricWithUndo(recorder, count - 1, CLyricItem()) && done;
}

// An empty lyric line at `line`; the lines from there on move down one.
bool InsertEventLyricLine(COperationRecorder* recorder, CVerticalEventChunk& event, int line) {
    const int count = event.GetLyricCount();
    if (line < 0 || line >= count)
        return line >= 0;
    bool done = true;
    for (int i = count - 1; i >= line; --i)
        done = event.SetLyricWithUndo(recorder, i + 1, event.GetLyric(i)) && done;
    return event.SetLyricWithUndo(recorder, line, CLyricItem()) && done;
}

// Whether the line shows no measure of the staff.
bool HiddenInLine(const CSystemLayout& line, const CStaff* staff) {
    return staff && !line.ShowsStaff(staff);
}

// Where a staff of the ossia kind goes beside the staff at c, or the staff to show or reuse instead.
struct TInsertPlace {
    int index = 0;
    CStaff* reuse = nullptr;
};

// An ossia staff of `kind` at `neighbour` is reused unless the line shows it with an ossia already covering x.
TInsertPlace OssiaPlace(const CSystemLayout& line, CStaff* neighbour, std::int32_t kind, std::int32_t x, int insertAt) {
    if (!neighbour || neighbour->GetOssiaKind() != kind)
        return {insertAt, nullptr};
    const CStaffLayout* shown = line.FindStaffEntry(neighbour);
    if (shown && shown->FindOssiaAt(x) != 0)
        return {insertAt, nullptr};
    return {insertAt, neighbour};
}

TInsertPlace FindInsertPlace(const CSystemLayout& line, const CSystemManager& staves, int c, bool below,
                             std::int32_t kind, std::int32_t x) {
    const int count = staves.GetStaffCount();
    if (kind == CStaff::kNormal) {
        // The walk skips ossia staves; one that belongs to the far side of a staff marks where the new one goes.
        const int step = below ? 1 : -1;
        const std::int32_t marking = below ? CStaff::kOssiaAbove : CStaff::kOssiaBelow;
        int marked = -1;
        for (int i = c + step; i >= 0 && i < count; i += step) {
            CStaff* staff = staves.GetStaff(i);
            if (staff->IsOssia()) {
                if (marked < 0 && staff->GetOssiaKind() == marking)
                    marked = below ? i : i + 1;
                continue;
            }
            if (HiddenInLine(line, staff))
                return {i, staff};
            return {marked >= 0 ? marked : (below ? i : i + 1), nullptr};
        }
        return {marked >= 0 ? marked : (below ? count : 0), nullptr};
    }
    if (kind == CStaff::kOssiaAbove) {
        if (below)
            return {c + 1, nullptr};
        if (c == 0)
            return {0, nullptr};
        return OssiaPlace(line, staves.GetStaff(c - 1), kind, x, c);
    }
    if (!below)
        return {c, nullptr};
    if (c + 1 >= count)
        return {count, nullptr};
    return OssiaPlace(line, staves.GetStaff(c + 1), kind, x, c + 1);
}

}  // namespace

CStaff* CSystemLayout::InsertStaffNear(COperationRecorder* recorder, const CStaffLayout& entry, bool below,
                                       std::int32_t kind, std::int32_t x) {
    CStaff* staff = entry.GetStaff();
    CPart* part = staff ? staff->GetPart() : nullptr;
    CSystemManager* staves = part ? part->GetSystemManager() : nullptr;
    if (!staves || kind < CStaff::kNormal || kind > CStaff::kOssiaBelow)
        return nullptr;
    const TInsertPlace place = FindInsertPlace(*this, *staves, entry.GetStaffIndex(), below, kind, x);
    CStaff* result = place.reuse ? place.reuse : part->InsertStaffWithUndo(recorder, place.index, kind, staff);
    if (!result)
        return nullptr;
    bool done = true;
    if (kind == CStaff::kNormal)
        done = ShowStaffMeasures(recorder, result->GetIndex(), false);
    done = result->CopyGeometryToLeadingHiddenWithUndo(recorder) && done;
    return done ? result : nullptr;
}

bool CStaffLayout::HideStaff(COperationRecorder* recorder) {
    const bool group = recorder != nullptr;
    if (group)
        recorder->Begin(kUndoDeleteStaff);
    bool done = true;
    const CSystemLayout& line = *m_line;
    const int index = line.IndexOfStaff(this);
    const bool last = index == line.GetStaffCount() - 1;
    if (CStaffLayout* heir =
            last ? NearestOrdinaryEntry(line, index - 1, -1) : NearestOrdinaryEntry(line, index + 1, 1))
        done = MoveTextsTo(recorder, *heir);
    for (int i = index - 1; i >= 0 && OssiaKindOf(line.GetStaff(i)) == CStaff::kOssiaAbove; --i)
        done = line.GetStaff(i)->ClearAndHideMeasures(recorder) && done;
    for (int i = index + 1; i < line.GetStaffCount() && OssiaKindOf(line.GetStaff(i)) == CStaff::kOssiaBelow; ++i)
        done = line.GetStaff(i)->ClearAndHideMeasures(recorder) && done;
    for (CMeasure* measure : m_measures) {
        if (measure)
            done = measure->CarryOverSignatures(recorder) && done;
    }
    done = ClearAndHideMeasures(recorder) && done;
    // The voices of the part's first bar are put in order again, from the first staff down.
    const CPart* part = m_staff ? m_staff->GetPart() : nullptr;
    const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
    if (const CSystem* first = manager ? manager->GetSystem(0) : nullptr) {
        for (int staff = 0; staff < first->GetMeasureCount(); ++staff) {
            if (CMeasure* measure = first->GetMeasure(staff))
                done = measure->ReorderVoicesEx(recorder, false, false) && done;
        }
    }
    if (group)
        done = recorder->End() && done;
    return done;
}

bool CStaffLayout::ClearAndHideMeasures(COperationRecorder* recorder) {
    bool done = true;
    for (CMeasure* measure : m_measures) {
        if (measure)
            done = measure->ClearAndHideWithUndo(recorder) && done;
    }
    return done;
}

bool CStaffLayout::MoveTextsTo(COperationRecorder* recorder, const CStaffLayout& other) {
    if (other.m_measures.size() != m_measures.size() || &other == this)
        return false;
    bool done = true;
    for (std::size_t i = 0; i < m_measures.size(); ++i) {
        if (m_measures[i] && other.m_measures[i])
            done = m_measures[i]->MoveTextsTo(recorder, *other.m_measures[i]) && done;
    }
    return done;
}

bool CStaffLayout::DeleteVoice(COperationRecorder* recorder, int voice, bool toEnd) {
    if (!m_staff || m_measures.empty())
        return false;
    const int first = m_staff->IndexOfMeasure(m_measures.front());
    const int last = toEnd ? m_staff->GetMeasureCount() - 1 : m_staff->IndexOfMeasure(m_measures.back());
    if (first < 0 || last < 0)
        return false;
    return m_staff->DeleteVoiceInRange(recorder, voice, first, last);
}

bool CStaffLayout::MoveSelectedNotes(COperationRecorder* recorder, std::int32_t steps, int staves) {
    bool moved = false;
    for (CVerticalEventChunk* event : RowEvents(*this))
        moved = event->ShiftSelectedWithUndo(recorder, steps, staves) || moved;
    return moved;
}

int CStaffLayout::DeleteLyricLine(COperationRecorder* recorder, int line) {
    for (CVerticalEventChunk* event : RowEvents(*this))
        DeleteEventLyricLine(recorder, *event, line);
    return static_cast<int>(m_measures.size());
}

bool CStaffLayout::InsertLyricLine(COperationRecorder* recorder, int line) {
    bool done = true;
    for (CVerticalEventChunk* event : RowEvents(*this))
        done = InsertEventLyricLine(recorder, *event, line) && done;
    return done;
}

bool CScorePage::HideStaffFromSystem(COperationRecorder* recorder, const CStaff& staff, int firstSystem) {
    bool done = true;
    for (const auto& line : m_lines) {
        const CSystem* first = line->GetFirstSystem();
        if (!first || first->GetIndex() < firstSystem)
            continue;
        if (CStaffLayout* entry = line->FindStaffEntry(&staff))
            done = entry->HideStaff(recorder) && done;
    }
    return done;
}

bool CScorePage::CopyLineLayouts(COperationRecorder* recorder) {
    bool done = true;
    for (const auto& line : m_lines)
        done = line->CopyLayoutToSystems(recorder) && done;
    return done;
}

}  // namespace corv
