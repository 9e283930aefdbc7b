/*
 * Stacks system lines down one page and answers where they stand. AddLine sizes a line, tests it
 * against the height left beside the lines and header heights already counted, and takes ownership
 * on success; the running height it keeps is rebuilt when lines are dropped. The header heights
 * have to be set before lines are added, since the fit test and the line tops both count them.
 * Positions are not stored here but summed from the line heights on request, and the searches walk
 * the lines from the top.
 */
#include "layout/CScorePage.h"

#include <algorithm>
#include <limits>

#include "layout/CSymbolSignMeasurer.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"

namespace corv {

CScorePage::CScorePage(const CPageTemplate& pageTemplate, int pageIndex, CPart* part)
    : m_template(pageTemplate), m_pageIndex(pageIndex), m_part(part), m_measurer(&CSymbolSignMeasurer::Instance()) {
    m_lines.reserve(10);
}

CScorePage::~CScorePage() = default;

// Widened to 64 bits before subtracting, so margins larger than the page give a negative width
// instead of overflowing.
std::int64_t CScorePage::GetContentWidth() const {
    const TPageMargins& margins = m_template.GetMargins();
    return static_cast<std::int64_t>(m_template.GetWidth()) - margins.left - margins.right;
}

std::int64_t CScorePage::GetContentHeight() const {
    const TPageMargins& margins = m_template.GetMargins();
    return static_cast<std::int64_t>(m_template.GetHeight()) - margins.top - margins.bottom;
}

void CScorePage::SetHeaderHeights(std::int32_t title, std::int32_t composer) {
    m_titleHeight = title;
    m_composerHeight = composer;
}

// On refusal the caller still owns the line, but its width, staff entries and handle pool have
// already been set for this page.
bool CScorePage::AddLine(std::unique_ptr<CSystemLayout>& line) {
    if (!line)
        return false;
    const std::int64_t contentWidth = GetContentWidth();
    line->SetWidth(static_cast<std::int32_t>(std::clamp<std::int64_t>(
        contentWidth, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    line->BuildStaffEntries();
    if (m_part && m_part->GetScore())
        line->SetStaffHandlePool(&m_part->GetScore()->GetStaffHandlePool());
    const std::int64_t contentHeight = GetContentHeight();
    // An empty page skips this test and takes even a line with a forced break or one that is too
    // tall. With content height 50000, header 4572 + 3048 and 30000 used, a line of 12000 fits
    // (49620) and one of 13000 does not (50620).
    if (!m_lines.empty()) {
        const std::int64_t needed =
            static_cast<std::int64_t>(m_titleHeight) + m_composerHeight + m_usedHeight + line->GetHeight();
        if (needed > contentHeight || line->StartsWithForcedBreak())
            return false;
    }
    if (line->GetHeight() > contentHeight)
        line->Squeeze(line->GetHeight() - contentHeight);
    // Read after Squeeze, so the total counts the reduced height.
    m_usedHeight += line->GetHeight();
    line->SetPage(this);
    line->ComputeInsets(m_measurer);
    m_lines.push_back(std::move(line));
    // The move has emptied `line`, so the page's own pointer is used from here.
    m_lines.back()->PlaceStaves();
    return true;
}

// Destroys the dropped lines, so pointers to them become invalid. A negative count, or one at or
// past the end, changes nothing.
void CScorePage::DropLinesFrom(int count) {
    if (count < 0 || count >= GetLineCount())
        return;
    m_lines.erase(m_lines.begin() + count, m_lines.end());
    m_usedHeight = 0;
    for (const auto& line : m_lines)
        m_usedHeight += line->GetHeight();
}

void CScorePage::FitLongView() {
    if (m_lines.empty())
        return;
    const TPageMargins& margins = m_template.GetMargins();
    const std::int64_t height = static_cast<std::int64_t>(margins.top) + margins.bottom + m_titleHeight +
                                m_composerHeight + m_lines.front()->GetHeight();
    m_template.SetSize(m_template.GetWidth(), static_cast<std::int32_t>(std::min<std::int64_t>(
                                                  height, std::numeric_limits<std::int32_t>::max())));
}

CSystemLayout* CScorePage::GetLine(int index) const {
    return index >= 0 && index < GetLineCount() ? m_lines[index].get() : nullptr;
}

int CScorePage::IndexOfLine(const CSystemLayout* line) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].get() == line)
            return static_cast<int>(i);
    }
    return -1;
}

bool CScorePage::IsFirstLine(const CSystemLayout* line) const {
    return !m_lines.empty() && m_lines.front().get() == line;
}

bool CScorePage::IsLastLine(const CSystemLayout* line) const {
    return !m_lines.empty() && m_lines.back().get() == line;
}

// The loop stops before adding the line's own height. With top margin 3000, header 7620 and a
// first line of 9000, the second line starts at 19620.
std::int32_t CScorePage::GetLineTop(const CSystemLayout* line) const {
    std::int64_t top = static_cast<std::int64_t>(m_template.GetMargins().top) + m_titleHeight + m_composerHeight;
    for (const auto& each : m_lines) {
        if (each.get() == line)
            break;
        top += each->GetHeight();
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(top, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

CSystemLayout* CScorePage::FindLineBySystemIndex(int index) const {
    for (const auto& line : m_lines) {
        const CSystem* first = line->GetFirstSystem();
        const CSystem* last = line->GetLastSystem();
        if (first && last && first->GetIndex() <= index && last->GetIndex() >= index)
            return line.get();
    }
    return nullptr;
}

CSystemLayout* CScorePage::FindLineOfSystem(const CSystem* system) const {
    for (const auto& line : m_lines) {
        if (line->HoldsSystem(system))
            return line.get();
    }
    return nullptr;
}

// `line` is written only on a hit, so the caller has to initialise it.
CStaffLayout* CScorePage::HitTestLine(std::int32_t x, std::int32_t y, CSystemLayout** line) const {
    for (const auto& each : m_lines) {
        if (CStaffLayout* entry = each->HitTestStaff(x, y)) {
            if (line)
                *line = each.get();
            return entry;
        }
    }
    return nullptr;
}

CStaffLayout* CScorePage::FindNearestLine(std::int32_t x, std::int32_t y, CSystemLayout** line) const {
    CStaffLayout* nearest = nullptr;
    std::int64_t best = 0;
    for (const auto& each : m_lines) {
        std::int64_t distance = 0;
        CStaffLayout* entry = each->FindNearestStaff(x, y, distance);
        // The strict comparison keeps the earlier line on a tie; the null test lets the first
        // candidate in although `best` starts at 0.
        if (entry && (!nearest || distance < best)) {
            nearest = entry;
            best = distance;
            if (line)
                *line = each.get();
        }
    }
    return nearest;
}

}  // namespace corv
