/*
 * Keeps three lists of raw pointers to score objects (candidates, accepted hits, measures) and
 * derives each from another on request. FilterHits turns candidates into hits, and
 * CollectMeasuresOfObjects turns hits into measures, so they run in that order.
 * ExpandToMeasureBlock then widens the measures to a full rectangle of staves and systems. The
 * lists are not kept in step: changing the candidates leaves the hits and measures as they were
 * until the matching method is called again.
 */
#include "layout/CHitList.h"

#include "layout/CScorePage.h"
#include "layout/CSelectionRect.h"
#include "layout/CSystemLayout.h"
#include "model/CChunk.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <climits>

namespace corv {

namespace {

// The index of the page whose line holds the system; -1 when it stands on no laid-out page.
int PageIndexOf(const CSystem* system) {
    // Searches the pages in order and stops at the first line holding the system. The answer is
    // the page's own index, not the loop position, and a null page is passed over by the inner
    // loop's condition.
    const CPart* part = system != nullptr ? system->GetPart() : nullptr;
    if (part == nullptr)
        return -1;
    for (int p = 0; p < part->GetPageCount(); ++p) {
        const CScorePage* page = part->GetPage(p);
        for (int l = 0; page != nullptr && l < page->GetLineCount(); ++l)
            if (const CSystemLayout* line = page->GetLine(l); line != nullptr && line->HoldsSystem(system))
                return page->GetPageIndex();
    }
    return -1;
}

}  // namespace

CHitList::~CHitList() {
    m_candidates.clear();
    m_hits.clear();
    m_measures.clear();
}

void CHitList::AttachSelection(CSelectionRect* rect) {
    // The points are copied once, so later movement of the rectangle shows here only after
    // attaching again. Attaching null drops the pointer but keeps the last points.
    m_selection = rect;
    if (rect == nullptr)
        return;
    m_startX = rect->GetStart().clientX;
    m_startY = rect->GetStart().clientY;
    m_endX = rect->GetEnd().clientX;
    m_endY = rect->GetEnd().clientY;
}

bool CHitList::ContainsCandidate(const CScoreObject* object) const {
    return std::find(m_candidates.begin(), m_candidates.end(), object) != m_candidates.end();
}

bool CHitList::ContainsMeasure(const CMeasure* measure) const {
    return std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end();
}

// One pass keeps the smallest (staff, system) pair. With measures at (1, 0), (0, 5) and (0, 2) and
// `staffIndex` -1, the last one wins: staff 0 beats staff 1, then system 2 beats system 5.
CMeasure* CHitList::FindFirstMeasure(int staffIndex) const {
    CMeasure* best = nullptr;
    int bestStaff = INT_MAX;
    int bestSystem = INT_MAX;
    for (CMeasure* measure : m_measures) {
        // A measure without a staff counts as INT_MAX, so it sorts behind the others and is
        // dropped when a particular staff is asked for.
        const int staff = measure->GetStaff() ? measure->GetStaff()->GetIndex() : INT_MAX;
        if (staffIndex != -1 && staff != staffIndex)
            continue;
        const int system = measure->GetSystem() ? measure->GetSystem()->GetIndex() : INT_MAX;
        // The null test lets a measure through whose staff and system are both INT_MAX, which
        // could never be smaller than the starting values. On a full tie the earlier measure
        // stays.
        if (best == nullptr || staff < bestStaff || (staff == bestStaff && system < bestSystem)) {
            best = measure;
            bestStaff = staff;
            bestSystem = system;
        }
    }
    return best;
}

int CHitList::GetFirstPageIndex() const {
    // A page of -1 has to be left out here, since it would win every minimum.
    int first = INT_MAX;
    for (const CMeasure* measure : m_measures)
        if (const int page = PageIndexOf(measure->GetSystem()); page >= 0)
            first = std::min(first, page);
    return first;
}

int CHitList::GetLastPageIndex() const {
    // No such test is needed for the maximum: -1 is already the starting value, so systems without
    // a page change nothing.
    int last = -1;
    for (const CMeasure* measure : m_measures)
        last = std::max(last, PageIndexOf(measure->GetSystem()));
    return last;
}

void CHitList::SelectAll() {
    // Selection works on the hits, while HighlightAll works on the candidates, so an object that
    // is no chunk can be highlighted but is not selected here.
    for (CChunk* hit : m_hits)
        hit->Select();
    for (CMeasure* measure : m_measures)
        measure->SelectMeasure();
}

void CHitList::HighlightAll(IHitHighlighter& editor, bool on) {
    for (CScoreObject* candidate : m_candidates)
        editor.HighlightBox(*candidate, on);
    for (CMeasure* measure : m_measures)
        editor.HighlightMeasure(*measure, on);
}

void CHitList::FilterHits() {
    // Hits added by hand through AddObject are lost too, because the list is rebuilt from the
    // candidates alone.
    m_hits.clear();
    for (CScoreObject* candidate : m_candidates)
        if (auto* chunk = dynamic_cast<CChunk*>(candidate))
            m_hits.push_back(chunk);
}

// Finds the bounds first, then refills the list from the manager. Measures at staff 1, system 4
// and staff 3, system 2 give staves 1 to 3 and systems 2 to 4, so up to nine measures.
int CHitList::ExpandToMeasureBlock(const CSystemManager& manager) {
    if (m_measures.empty())
        return -1;
    int firstStaff = INT_MAX;
    int lastStaff = -1;
    int firstSystem = INT_MAX;
    int lastSystem = -1;
    for (const CMeasure* measure : m_measures) {
        // A measure lacking either link cannot widen the block, and it also leaves the list, which
        // is cleared below.
        if (measure->GetStaff() == nullptr || measure->GetSystem() == nullptr)
            continue;
        firstStaff = std::min(firstStaff, measure->GetStaff()->GetIndex());
        lastStaff = std::max(lastStaff, measure->GetStaff()->GetIndex());
        firstSystem = std::min(firstSystem, measure->GetSystem()->GetIndex());
        lastSystem = std::max(lastSystem, measure->GetSystem()->GetIndex());
    }
    // The bounds must be complete before this point, as the old measures are gone afterwards. If
    // none of them had both a staff and a system, the list ends up empty and the answer is -1.
    m_measures.clear();
    if (lastStaff < 0)
        return -1;
    for (int staff = firstStaff; staff <= lastStaff; ++staff) {
        for (int index = firstSystem; index <= lastSystem; ++index) {
            const CSystem* system = manager.GetSystem(index);
            // Gaps are allowed: a missing system, or a system without a measure on this staff, is
            // skipped.
            if (CMeasure* measure = system != nullptr ? system->GetMeasure(staff) : nullptr) {
                measure->HighlightMeasure();
                m_measures.push_back(measure);
            }
        }
    }
    return firstStaff;
}

void CHitList::CollectMeasuresOfObjects() {
    std::list<CMeasure*> measures;
    for (CChunk* hit : m_hits) {
        const auto* duration = dynamic_cast<const CDurationChunk*>(hit);
        const CMeasureChunk* chunk =
            duration != nullptr ? duration->GetVerticalEvent() : dynamic_cast<CMeasureChunk*>(hit);
        auto* measure = chunk != nullptr ? dynamic_cast<CMeasure*>(chunk->GetMeasure()) : nullptr;
        if (measure != nullptr && std::find(measures.begin(), measures.end(), measure) == measures.end())
            measures.push_back(measure);
    }
    // Collecting into a local list is what allows the old measures to survive when the hits yield
    // none.
    if (!measures.empty())
        m_measures = std::move(measures);
}

std::unique_ptr<CHitList> CHitList::Subtract(const CHitList& other) const {
    // Objects are compared by pointer. The new list receives candidates and measures only; its
    // hits stay empty until FilterHits is called on it, and its band, area and state keep their
    // defaults.
    auto rest = std::make_unique<CHitList>();
    for (CScoreObject* candidate : m_candidates)
        if (!other.ContainsCandidate(candidate))
            rest->AddCandidate(candidate);
    for (CMeasure* measure : m_measures)
        if (!other.ContainsMeasure(measure))
            rest->AddMeasure(measure);
    return rest;
}

int CHitList::GetCommonVoice() const {
    if (m_hits.empty())
        return -2;
    // The empty case has to return earlier, because front() on an empty list is undefined.
    // Comparing each hit with the first is enough to prove that they share one voice.
    const int voice = m_hits.front()->GetVoice();
    for (const CChunk* hit : m_hits)
        if (hit->GetVoice() != voice)
            return -1;
    return voice;
}

}  // namespace corv
