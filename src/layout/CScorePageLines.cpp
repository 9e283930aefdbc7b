// Navigation over the laid-out lines and pages of a part, the questions the editor asks of where a line stands,
// and the full layout of a page's lines.

#include <algorithm>

#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "symbols/CBarlineChunk.h"

namespace corv {

// A line that is not on this page has index -1 and gets null, with or without `leavePage`.
CSystemLayout* CScorePage::GetPreviousLine(const CSystemLayout* line, bool leavePage) const {
    if (!line)
        return m_lines.empty() ? nullptr : m_lines.back().get();
    const int index = IndexOfLine(line);
    if (index > 0)
        return m_lines[index - 1].get();
    // Pages without lines are stepped over, so the result can lie several pages back.
    if (index == 0 && leavePage) {
        // The nearest earlier page that holds a line.
        for (const CScorePage* page = GetPreviousPage(); page; page = page->GetPreviousPage())
            if (page->GetLineCount() > 0)
                return page->GetLine(page->GetLineCount() - 1);
    }
    return nullptr;
}

CSystemLayout* CScorePage::GetNextLine(const CSystemLayout* line, bool leavePage) const {
    if (!line)
        return m_lines.empty() ? nullptr : m_lines.front().get();
    const int index = IndexOfLine(line);
    if (index >= 0 && index + 1 < GetLineCount())
        return m_lines[index + 1].get();
    // Reached only for the page's last line or for a line not found here; the index test keeps the
    // latter from jumping to another page.
    if (index >= 0 && leavePage) {
        for (const CScorePage* page = GetNextPage(); page; page = page->GetNextPage())
            if (page->GetLineCount() > 0)
                return page->GetLine(0);
    }
    return nullptr;
}

// Finds the page by its address in the part's list, not by its stored index. The search starts at
// 1, so the first page falls through to null, as does a page the part does not hold. Each call
// scans the list from the start, so walking over many pages repeats that scan at every step.
CScorePage* CScorePage::GetPreviousPage() const {
    if (!m_part)
        return nullptr;
    for (int i = 1; i < m_part->GetPageCount(); ++i)
        if (m_part->GetPage(i) == this)
            return m_part->GetPage(i - 1);
    return nullptr;
}

// Stops one short of the end, so the last page has no successor and GetPage(i + 1) stays within
// the list.
CScorePage* CScorePage::GetNextPage() const {
    if (!m_part)
        return nullptr;
    for (int i = 0; i + 1 < m_part->GetPageCount(); ++i)
        if (m_part->GetPage(i) == this)
            return m_part->GetPage(i + 1);
    return nullptr;
}

bool CScorePage::IsFirstPage() const {
    return m_part && m_part->GetPageCount() > 0 && m_part->GetPage(0) == this;
}

// Both ends are compared by the barline that starts the system, so a line whose last system starts
// at bar 8 matches up to 8. A line lacking either system or either barline is skipped.
CSystemLayout* CScorePage::FindLineByBarNumber(std::int32_t barNumber) const {
    for (const auto& line : m_lines) {
        const CSystem* first = line->GetFirstSystem();
        const CSystem* last = line->GetLastSystem();
        const CBarlineChunk* from = first ? first->GetBarline(true) : nullptr;
        const CBarlineChunk* to = last ? last->GetBarline(true) : nullptr;
        if (from && to && from->GetBarNumber() <= barNumber && to->GetBarNumber() >= barNumber)
            return line.get();
    }
    return nullptr;
}

void CScorePage::LayoutSystems(CLayoutBoxPool& boxes, CDragHandlePool& handles) {
    for (const auto& line : m_lines)
        line->Layout(boxes, handles, false);
}

// Refreshes the insets first, then lays out measures and handles entry by entry. A line not yet on
// a page passes a null measurer.
int CSystemLayout::Layout(CLayoutBoxPool& boxes, CDragHandlePool& handles, bool lyricsOnly) {
    ComputeInsets(m_page ? m_page->GetSignMeasurer() : nullptr);
    for (const auto& entry : m_entries) {
        entry->LayoutMeasures(boxes, lyricsOnly);
        entry->BuildHandles(handles);
    }
    return GetStaffCount();
}

// The counterpart of Layout: the insets are still recomputed, but the entries give up their boxes,
// handles, velocity items and tempo items.
int CSystemLayout::ResetStaffEntries() {
    ComputeInsets(m_page ? m_page->GetSignMeasurer() : nullptr);
    for (const auto& entry : m_entries) {
        entry->ReleaseBoxes(false);
        entry->ReleaseHandles();
        entry->ReleaseVelocityItems();
        entry->ReleaseTempoItems();
    }
    return GetStaffCount();
}

int CSystemLayout::CountVisibleStaves() const {
    return static_cast<int>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) { return !entry->IsOssia(); }));
}

// Counts only entries that are not ossias. For entries staff, ossia, staff, index 1 gives the
// third entry. A negative index never reaches zero and ends in null, as does one past the last
// visible staff.
CStaffLayout* CSystemLayout::GetVisibleStaff(int index) const {
    for (const auto& entry : m_entries) {
        if (entry->IsOssia())
            continue;
        if (index-- == 0)
            return entry.get();
    }
    return nullptr;
}

// Crosses to earlier pages, so null means that no earlier page holds a line, or that the line has
// no page.
CSystemLayout* CSystemLayout::GetPreviousLine() const {
    return m_page ? m_page->GetPreviousLine(this, true) : nullptr;
}

bool CSystemLayout::IsFirstOnPage() const {
    return m_page && m_page->IsFirstLine(this);
}

bool CSystemLayout::IsLastOnPage() const {
    return m_page && m_page->IsLastLine(this);
}

// IsFirstOnPage is false without a page, so the short circuit keeps m_page from being dereferenced
// when null.
bool CSystemLayout::IsFirstOfPart() const {
    return IsFirstOnPage() && m_page->IsFirstPage();
}

void CScorePage::CollectMeasuresInRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                       std::vector<CMeasure*>& measures) const {
    for (const auto& line : m_lines)
        line->CollectMeasuresInRect(x1, y1, x2, y2, measures);
}

void CScorePage::SelectBoxesInRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                   const std::vector<TKindCode>* filter) const {
    for (const auto& line : m_lines)
        line->SelectBoxesInRect(x1, y1, x2, y2, filter);
}

}  // namespace corv
