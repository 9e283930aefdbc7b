// The part's queries over its pages, lines, spanning markings and selection, and its passes that reach every
// system and staff without changing the grid: highlights, marking pieces, line layouts and text extents.

#include <algorithm>
#include <span>
#include <vector>

#include "layout/CHitList.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {

int CPart::IndexOfPage(const CScorePage* page) const {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (page && m_pages[static_cast<std::size_t>(i)].get() == page)
            return i;
    }
    return -1;
}

CScorePage* CPart::GetPreviousPage(const CScorePage* page) const {
    const int index = IndexOfPage(page);
    return index > 0 ? GetPage(index - 1) : nullptr;
}

CScorePage* CPart::GetNextPage(const CScorePage* page) const {
    const int index = IndexOfPage(page);
    return index >= 0 ? GetPage(index + 1) : nullptr;
}

void CPart::AppendPagesTo(std::vector<CScorePage*>& list) const {
    for (const auto& page : m_pages)
        list.push_back(page.get());
}

CSystemLayout* CPart::FindLineByBarNumber(std::int32_t n) const {
    for (const auto& page : m_pages) {
        for (int i = 0; i < page->GetLineCount(); ++i) {
            CSystemLayout* line = page->GetLine(i);
            const CSystem* first = line ? line->GetFirstSystem() : nullptr;
            const CSystem* last = line ? line->GetLastSystem() : nullptr;
            if (first && last && first->GetBarNumber() <= n && n <= last->GetBarNumber())
                return line;
        }
    }
    return nullptr;
}

CSystemLayout* CPart::FindLineOfSystem(const CSystem* system) const {
    for (const auto& page : m_pages) {
        if (CSystemLayout* line = system ? page->FindLineOfSystem(system) : nullptr)
            return line;
    }
    return nullptr;
}

CLongChunkData* CPart::FindSpanningDataById(TObjectId id) const {
    return m_manager ? m_manager->FindSpanningDataById(id) : nullptr;
}

namespace {

// Systems first..last of the manager, -1 standing for the first and the last system; empty when the range
// holds none.
std::vector<CSystem*> SystemsInRange(const CSystemManager* manager, int first, int last) {
    if (!manager || manager->GetSystemCount() == 0)
        return {};
    const int count = manager->GetSystemCount();
    const int from = first == -1 ? 0 : std::max(first, 0);
    const int to = last == -1 ? count - 1 : std::min(last, count - 1);
    std::vector<CSystem*> systems;
    for (int i = from; i <= to; ++i)
        systems.push_back(manager->GetSystem(i));
    return systems;
}

}  // namespace

void CPart::CollectSelection(CHitList& list) const {
    for (const CSystem* system : SystemsInRange(m_manager.get(), -1, -1))
        system->CollectSelection(list);
}

void CPart::CollectStaffSelectionInRange(CHitList& list, int first, int last, int staffIndex) const {
    for (const CSystem* system : SystemsInRange(m_manager.get(), first, last))
        system->CollectStaffSelection(list, staffIndex);
}

void CPart::CollectMeasuresInRange(CHitList& list, int first, int last, int staffIndex) const {
    for (const CSystem* system : SystemsInRange(m_manager.get(), first, last)) {
        for (int slot = 0; slot < system->GetMeasureCount(); ++slot) {
            CMeasure* measure = system->GetMeasure(slot);
            if (measure && (staffIndex == -1 || slot == staffIndex))
                list.AddMeasure(measure);
        }
    }
}

void CPart::TouchScore() {
    if (m_score)
        m_score->CountChange();
}

void CPart::LayoutSpanningMarkings() {
    if (m_manager)
        m_manager->LayoutSpanningMarkingsAll();
}

bool CPart::RelayoutPages(COperationRecorder* recorder) {
    // The lines name their systems by pointer, and deleting a system leaves the lines to the next pagination:
    // lines made before the last edit may name a system that is gone. A paginated part is laid out afresh
    // first, its shown flags joining the recorder's step (an unpaginated part has no lines to hand on).
    if (GetPageCount() != 0)
        RepaginateRecorded(recorder);
    bool done = true;
    for (const auto& page : m_pages)
        done = page->CopyLineLayouts(recorder) && done;
    return done;
}

void CPart::MeasureTextExtents(CDeviceContext& device) {
    for (CSystem* system : m_manager ? m_manager->GetSystems() : std::vector<CSystem*>{}) {
        if (system)
            system->DrawTexts(device);
    }
}

void CPart::UnhighlightAll() {
    if (m_manager)
        m_manager->UnhighlightAll();
}

}  // namespace corv
