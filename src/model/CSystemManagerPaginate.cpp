// Pagination: the distribution of a part's systems over lines and of its lines over pages.

#include <limits>

#include "layout/CPageTemplateList.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/AskForMemory.h"
#include "model/CMeasure.h"
#include "model/CPaginationPass.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"

namespace corv {

namespace {

std::int32_t ClampToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Asks for every cache line of `object`, if any.
template <class T>
void AskFor(const T* object) {
    AskForMemory(object, sizeof(T));
}

// A long part's systems lie far apart in memory, each among its own measures and symbols, and a step reads the
// system after the one it places, that system's barlines and then its measures: in a long part each of them is
// a wait for memory. The step placing system `at` asks for them ahead, in stages, since the later reads need
// the earlier ones' fields: the system three ahead, the barlines and measure list of the system two ahead
// (asked for one step before), and the measures of the next one.
void AskAhead(const CSystemManager& manager, int at) {
    const int count = manager.GetSystemCount();
    if (at + 3 < count)
        AskFor(manager.GetSystem(at + 3));
    if (const CSystem* const ahead = at + 2 < count ? manager.GetSystem(at + 2) : nullptr) {
        AskFor(ahead->GetStartBarline());
        AskFor(ahead->GetEndBarline());
        __builtin_prefetch(ahead->GetMeasures().data());
    }
    if (const CSystem* const next = at + 1 < count ? manager.GetSystem(at + 1) : nullptr) {
        for (const CMeasure* measure : next->GetMeasures())
            AskFor(measure);
    }
}

}  // namespace

CPaginationPass::CPaginationPass(CSystemManager& manager, std::vector<std::unique_ptr<CScorePage>>& pages,
                                 const CPageTemplateList& templates, bool longView)
    : m_manager(manager), m_pages(pages), m_templates(templates), m_longView(longView) {
    const std::size_t previousCount = m_pages.size();
    m_pages.clear();
    m_pages.reserve(previousCount + 1);
    CPageTemplate pageTemplate = m_templates.GetTemplateForPage(0);
    if (m_longView) {
        const TPageMargins& margins = pageTemplate.GetMargins();
        pageTemplate.SetSize(ClampToInt32(m_manager.GetTotalWidth() + margins.left + margins.right),
                             pageTemplate.GetHeight());
    }
    CPart* part = m_manager.GetPart();
    auto page = std::make_unique<CScorePage>(pageTemplate, 0, part);
    if (part)
        page->SetHeaderHeights(part->GetParam(0) ? CScorePage::kTitleHeight : 0,
                               part->GetParam(1) ? CScorePage::kComposerHeight : 0);
    m_usable = page->GetContentWidth();
    m_pages.push_back(std::move(page));
}

void CPaginationPass::OpenPage() {
    const int index = static_cast<int>(m_pages.size());
    m_pages.push_back(std::make_unique<CScorePage>(m_templates.GetTemplateForPage(index), index, m_manager.GetPart()));
    m_usable = m_pages.back()->GetContentWidth();
}

const CSystemLayout* CPaginationPass::Step() {
    const int count = m_manager.GetSystemCount();
    if (m_next >= count)
        return nullptr;
    const int e = m_next++;
    AskAhead(m_manager, e);
    if (!m_line) {
        m_lineStarts.push_back({e, m_pages.size(), m_pages.back()->GetLineCount()});
        m_line = std::make_unique<CSystemLayout>();
    }
    m_line->AddSystem(m_manager.GetSystem(e));
    const std::int64_t width = m_line->GetFitWidth();

    const bool last = e + 1 == count;
    const CSystem* next = last ? nullptr : m_manager.GetSystem(e + 1);
    const bool overflows = next && width + next->GetChainWidth() > m_usable && !next->IsKeptWithPrevious();
    const bool forced = next && next->HasForcedBreak();
    if (!(last || overflows || (forced && !m_longView)))
        return nullptr;

    const CSystemLayout* closed = m_line.get();
    if (m_pages.back()->AddLine(m_line))
        return closed;
    // The page is full: open the next one and test the open line against its width.
    OpenPage();
    const bool overflowsThere = next && width + next->GetChainWidth() > m_usable && !next->IsKeptWithPrevious();
    if (!(last || overflowsThere || forced))
        return nullptr;
    m_pages.back()->AddLine(m_line);  // the first line of a page is always taken
    return closed;
}

const CSystemLayout* CPaginationPass::LayOutThrough(int index) {
    if (index < 0 || index >= m_manager.GetSystemCount())
        return nullptr;
    // A line at or before `index` was laid out already: go back to the start of the line that holds it.
    if (m_next > index)
        RewindBefore(index + 1);
    while (m_next < m_manager.GetSystemCount()) {
        const CSystemLayout* placed = Step();
        if (placed && placed->GetLastSystem() && placed->GetLastSystem()->GetIndex() >= index)
            return placed;
    }
    return nullptr;
}

int CPaginationPass::ChainEnd(int index) const {
    const CSystem* system = m_manager.GetSystem(index);
    return system ? system->GetChainEnd()->GetIndex() : index;
}

void CPaginationPass::RewindBefore(int index) {
    // The state at a line start comes from the decisions before it, which read the systems up to the chain
    // that follows the previous line onto its own, the chain that starts the line.
    std::size_t keep = m_lineStarts.size();
    while (keep > 0) {
        const int start = m_lineStarts[keep - 1].system;
        if (start == 0 || (start < index && ChainEnd(start) < index))
            break;
        --keep;
    }
    if (keep == 0) {
        m_line.reset();
        m_lineStarts.clear();
        m_pages.resize(1);
        m_pages.front()->DropLinesFrom(0);
        m_usable = m_pages.front()->GetContentWidth();
        m_next = 0;
        return;
    }
    const TLineStart start = m_lineStarts[keep - 1];
    m_lineStarts.resize(keep - 1);  // the step that opens the line again records it again
    m_line.reset();
    m_pages.resize(start.pages);
    m_pages.back()->DropLinesFrom(start.lines);
    m_usable = m_pages.back()->GetContentWidth();
    m_next = start.system;
}

void CPaginationPass::Finish() {
    while (m_next < m_manager.GetSystemCount())
        Step();
    if (m_line) {
        // Only reached when the loop ended with a line still open, which the last system always closes; kept so
        // that no system is ever left off the pages.
        m_pages.back()->AddLine(m_line);
    }
    if (m_longView)
        m_pages.front()->FitLongView();
}

void CSystemManager::Paginate(std::vector<std::unique_ptr<CScorePage>>& pages, const CPageTemplateList& templates,
                              bool longView) {
    CPaginationPass pass(*this, pages, templates, longView);
    pass.Finish();
}

bool CSystemManager::HasUniformShownStaves() const {
    if (m_systems.empty())
        return true;
    const CSystem* first = m_systems.front();
    const int slots = first->GetMeasureCount();
    bool anyShown = false;
    for (int slot = 0; slot < slots; ++slot) {
        const CMeasure* measure = first->GetMeasure(slot);
        if (!measure)
            return false;
        anyShown = anyShown || measure->IsShown();
    }
    if (!anyShown)
        return false;
    for (const CSystem* system : m_systems) {
        if (system->GetMeasureCount() != slots)
            return false;
        for (int slot = 0; slot < slots; ++slot) {
            const CMeasure* measure = system->GetMeasure(slot);
            if (!measure || measure->IsShown() != first->GetMeasure(slot)->IsShown())
                return false;
        }
    }
    return true;
}

}  // namespace corv
