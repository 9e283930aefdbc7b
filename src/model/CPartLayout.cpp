// The part's pages and its part-wide layout commands.

#include <algorithm>

#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {

namespace {

// Wider than any page: a system this wide stands alone on its line.
constexpr std::int32_t kLoneSystemWidth = 0x19999999;

}  // namespace

void CPart::Paginate(bool longView) {
    if (m_manager) {
        m_manager->Paginate(m_pages, m_pageTemplates, longView);
    } else {
        // A part that never got its grid still shows one empty page.
        m_pages.clear();
        m_pageTemplates.ResetPageCounter();
        m_pages.push_back(std::make_unique<CScorePage>(m_pageTemplates.NextPageTemplate(), 0, this));
    }
    // Pages are numbered through the score: this part's come after those of the parts before it.
    int number = 0;
    if (m_score) {
        for (int i = 0; i < m_score->GetPartCount(); ++i) {
            const auto* other = dynamic_cast<const CPart*>(m_score->GetPart(i));
            if (other == this)
                break;
            if (other)
                number += other->GetPageCount();
        }
    }
    for (const auto& page : m_pages)
        page->SetPageNumber(number++);
}

CScorePage* CPart::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)].get() : nullptr;
}

CSystemLayout* CPart::FindLineBySystemIndex(int index) const {
    for (const auto& page : m_pages) {
        if (CSystemLayout* line = page->FindLineBySystemIndex(index))
            return line;
    }
    return nullptr;
}

void CPart::RepaginateThroughScore() {
    if (m_score)
        m_score->Repaginate(this);
    else
        Paginate(false);
}

void CPart::SetMeasuresPerLine(int first, int last, int n) {
    if (!m_manager)
        return;
    n = std::max(n, 1);
    first = std::max(first, 0);
    last = std::min(last, m_manager->GetSystemCount() - 1);
    while (first <= last) {
        const CSystemLayout* line = FindLineBySystemIndex(first);
        if (!line || !line->GetPage())
            break;
        const std::int64_t usable = line->GetPage()->GetContentWidth() - line->GetLeftIndent() - line->GetRightIndent();
        const auto width = static_cast<std::int32_t>(std::clamp<std::int64_t>(usable / n, 1, 0x7fffffff));
        CSystem* system = line->GetFirstSystem();
        for (int i = 0; i < n && system; ++i, system = system->GetNext())
            system->SetWidth(width);
        RepaginateThroughScore();
        // A pass that ends at the last system has nothing after it; stop before `first` wraps.
        if (first > last - n)
            break;
        first += n;
    }
}

void CPart::AddEmptyLines(int lines, int barsPerLine) {
    if (!m_manager)
        return;
    const int n = std::max(barsPerLine, 1);
    const CSystem* model = m_manager->GetLastSystem();
    auto applyModel = [model](CSystem* system) {
        if (!model)
            return;
        for (int p = 0; p < 4; ++p)
            system->SetSpacingParam(p, model->GetSpacingParam(p));
        for (int slot = 0; slot < system->GetMeasureCount() && slot < model->GetMeasureCount(); ++slot) {
            CMeasure* measure = system->GetMeasure(slot);
            const CMeasure* from = model->GetMeasure(slot);
            if (!measure || !from)
                continue;
            for (int p = 0; p < 4; ++p)
                measure->SetParam(p, from->GetParam(p));
        }
    };
    auto showMainMeasures = [](CSystem* system) {
        for (int slot = 0; slot < system->GetMeasureCount(); ++slot) {
            CMeasure* measure = system->GetMeasure(slot);
            const CStaff* staff = system->GetStaffAt(slot);
            if (measure && staff && !staff->IsOssia())
                measure->SetShown(true);
        }
    };
    for (int line = 0; line < lines; ++line) {
        CSystem* system = m_manager->CreateSystemAt(m_manager->GetSystemCount(), kLoneSystemWidth);
        showMainMeasures(system);
        applyModel(system);
        RepaginateThroughScore();
        const std::int32_t width = std::max(system->GetScaledWidth() / n, 1);
        system->SetWidth(width);
        for (int bar = 1; bar < n; ++bar) {
            CSystem* added = m_manager->CreateSystemAt(m_manager->GetSystemCount(), width);
            showMainMeasures(added);
            applyModel(added);
        }
    }
    m_manager->RenumberMeasures();
    RepaginateThroughScore();
}

void CPart::SetFirstLineIndent(std::int32_t indent) {
    if (!m_manager)
        return;
    const auto& systems = m_manager->GetSystems();
    for (std::size_t i = 0; i < systems.size(); ++i) {
        CSystem* system = systems[i];
        system->SetSpacingParam(1, i == 0 ? indent : 0);
        system->SetSpacingParam(2, 0);
    }
}

void CPart::SetStaffGeometryAll(std::int32_t lineGap, std::int32_t spaceAbove, std::int32_t spaceBelow) {
    if (!m_manager)
        return;
    for (CSystem* system : m_manager->GetSystems()) {
        system->SetSpacingParam(0, lineGap);
        for (CMeasure* measure : system->GetMeasures()) {
            if (!measure)
                continue;
            measure->SetParam(0, spaceAbove);
            measure->SetParam(1, spaceBelow);
        }
    }
}

void CPart::SetStaffSpaceAll(std::int32_t staffSpace) {
    if (!m_manager)
        return;
    for (CSystem* system : m_manager->GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            if (measure)
                measure->SetParam(2, staffSpace);
        }
    }
}

}  // namespace corv
