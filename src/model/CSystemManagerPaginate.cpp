// Pagination: the distribution of a part's systems over lines and of its lines over pages.

#include <limits>

#include "layout/CPageTemplateList.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {

namespace {

std::int32_t ClampToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int64_t ContentWidth(const CPageTemplate& pageTemplate) {
    return static_cast<std::int64_t>(pageTemplate.GetWidth()) - pageTemplate.GetMargins().left -
           pageTemplate.GetMargins().right;
}

}  // namespace

void CSystemManager::Paginate(std::vector<std::unique_ptr<CScorePage>>& pages, CPageTemplateList& templates,
                              bool longView) {
    const std::size_t previousCount = pages.size();
    pages.clear();
    pages.reserve(previousCount + 1);

    const std::int64_t total = GetTotalWidth();
    templates.ResetPageCounter();
    CPageTemplate pageTemplate = templates.NextPageTemplate();
    if (longView) {
        const TPageMargins& margins = pageTemplate.GetMargins();
        pageTemplate.SetSize(ClampToInt32(total + margins.left + margins.right), pageTemplate.GetHeight());
    }
    std::int64_t usable = ContentWidth(pageTemplate);

    auto page = std::make_unique<CScorePage>(pageTemplate, 0, m_part);
    if (m_part)
        page->SetHeaderHeights(m_part->GetParam(0) ? CScorePage::kTitleHeight : 0,
                               m_part->GetParam(1) ? CScorePage::kComposerHeight : 0);
    CScorePage* current = page.get();
    pages.push_back(std::move(page));
    int nextPageIndex = 1;

    std::unique_ptr<CSystemLayout> line;
    const int count = GetSystemCount();
    for (int e = 0; e < count; ++e) {
        CSystem* system = m_systems[e];
        if (!line)
            line = std::make_unique<CSystemLayout>();
        line->AddSystem(system);
        const std::int64_t width = line->GetFitWidth();

        const bool last = e + 1 == count;
        const CSystem* next = last ? nullptr : m_systems[e + 1];
        const bool overflows = next && width + next->GetChainWidth() > usable && !next->IsKeptWithPrevious();
        const bool forced = next && next->HasForcedBreak();
        if (!(last || overflows || (forced && !longView)))
            continue;

        if (current->AddLine(line))
            continue;
        // The page is full: open the next one and test the open line against its width.
        CPageTemplate nextTemplate = templates.NextPageTemplate();
        auto nextPage = std::make_unique<CScorePage>(nextTemplate, nextPageIndex++, m_part);
        current = nextPage.get();
        pages.push_back(std::move(nextPage));
        usable = ContentWidth(nextTemplate);
        const bool overflowsThere = next && width + next->GetChainWidth() > usable && !next->IsKeptWithPrevious();
        if (last || overflowsThere || forced)
            current->AddLine(line);  // the first line of a page is always taken
    }
    if (line) {
        // Only reached when the loop ended with a line still open, which the last system always closes; kept so
        // that no system is ever left off the pages.
        current->AddLine(line);
    }

    if (longView)
        pages.front()->FitLongView();
}

}  // namespace corv
