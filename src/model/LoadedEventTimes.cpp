/*
 * Postpones two kinds of work while a score loads and does them as measures are reached: event
 * times per part, and key signature and dynamic chains per staff. Defer and DeferStaff set a
 * cursor at the start of a part or staff. Reach moves those cursors up to a given measure, staves
 * before times, and Finish runs what is left and empties both lists. The instances open on a
 * thread form a stack through t_active and m_outer, so they must be destroyed in reverse order of
 * construction.
 */
#include "model/LoadedEventTimes.h"

#include <algorithm>
#include <cstddef>

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CKeySignatureChunk.h"

namespace corv {

namespace {

thread_local CLoadedEventTimes* t_active = nullptr;

}  // namespace

CLoadedEventTimes::CLoadedEventTimes() : m_outer(t_active) {
    t_active = this;
}

// Entries still pending are dropped here without being worked out; only Finish runs both lists to
// their ends.
CLoadedEventTimes::~CLoadedEventTimes() {
    t_active = m_outer;
}

CLoadedEventTimes* CLoadedEventTimes::Active() {
    return t_active;
}

// Keeps one cursor per manager, so Reach can stop at the first match. Deferring a manager again
// puts its cursor back at the first measure.
void CLoadedEventTimes::Defer(CSystemManager& manager) {
    const auto same = [&manager](const TCursor& cursor) { return cursor.manager == &manager; };
    const auto found = std::find_if(m_parts.begin(), m_parts.end(), same);
    if (found != m_parts.end())
        *found = TCursor{&manager};
    else
        m_parts.push_back(TCursor{&manager});
}

// With systems of 3 and 2 measures and the cursor at (0, 1), a run to (1, 1) recalculates slots 1
// and 2 of the first system and slot 0 of the second, then rests at (1, 1).
void CLoadedEventTimes::RunTo(TCursor& cursor, std::size_t system, std::size_t slot) {
    const std::vector<CSystem*>& systems = cursor.manager->GetSystems();
    for (;;) {
        // The cursor stays on a measure slot, so that the next measure in the file is found at it.
        while (cursor.system < systems.size() && cursor.slot >= systems[cursor.system]->GetMeasures().size()) {
            ++cursor.system;
            cursor.slot = 0;
        }
        // The size test comes first because it guards the index below, and it is what ends the run
        // when Finish passes the system count as its limit.
        if (cursor.system >= systems.size() || cursor.system > system ||
            (cursor.system == system && cursor.slot >= slot))
            return;
        if (CMeasure* measure = systems[cursor.system]->GetMeasures()[cursor.slot])
            measure->RecalcEventTimes(false);
        ++cursor.slot;
    }
}

void CLoadedEventTimes::DeferStaff(CStaff& staff) {
    const auto same = [&staff](const TStaffChain& chain) { return chain.staff == &staff; };
    const auto found = std::find_if(m_staves.begin(), m_staves.end(), same);
    // The manager is noted now, so that Finish can match the chain to its part without reading the
    // staff.
    const TStaffChain chain{&staff, staff.GetSystemManager()};
    if (found != m_staves.end())
        *found = chain;
    else
        m_staves.push_back(chain);
}

void CLoadedEventTimes::ChainTo(TStaffChain& chain, std::size_t end) {
    const std::vector<CMeasure*>& measures = chain.staff->GetMeasures();
    end = std::min(end, measures.size());
    // The position, key signature and dynamic persist between calls, so each call resumes where
    // the last one stopped, and an `end` already passed does nothing.
    for (; chain.next < end; ++chain.next) {
        if (CMeasure* measure = measures[chain.next])
            chain.key = ChainLoadedMeasure(*measure, chain.key, chain.dynamic);
    }
}

void CLoadedEventTimes::EndChain(TStaffChain& chain) {
    ChainTo(chain, chain.staff->GetMeasures().size());
    if (chain.key)
        CKeySignatureChunk::LinkNeighbours(chain.key, nullptr);
}

void CLoadedEventTimes::Reach(const CMeasure& measure) {
    const CSystem* system = measure.GetSystem();
    CSystemManager* manager = system ? system->GetSystemManager() : nullptr;
    if (!manager)
        return;
    const auto found = std::find_if(m_parts.begin(), m_parts.end(),
                                    [manager](const TCursor& cursor) { return cursor.manager == manager; });
    const bool chainsStaves = std::any_of(m_staves.begin(), m_staves.end(),
                                          [manager](const TStaffChain& chain) { return chain.manager == manager; });
    if (found == m_parts.end() && !chainsStaves)
        return;
    const std::vector<CSystem*>& systems = manager->GetSystems();
    // A saved score lists its measures in the part's order: the measure is nearly always the cursor's.
    std::size_t systemIndex = found != m_parts.end() ? found->system : 0;
    std::size_t slot = found != m_parts.end() ? found->slot : 0;
    const bool atCursor = found != m_parts.end() && systemIndex < systems.size() && systems[systemIndex] == system &&
                          slot < system->GetMeasures().size() && system->GetMeasures()[slot] == &measure;
    // Out of order, the position is searched for instead. A measure that its system or part
    // doesn't list returns before any chain or cursor moves.
    if (!atCursor) {
        const int index = manager->IndexOfSystem(system);
        if (index == CSystemManager::kAbsent || index < 0)
            return;
        const std::vector<CMeasure*>& measures = system->GetMeasures();
        const auto at = std::find(measures.begin(), measures.end(), &measure);
        if (at == measures.end())
            return;
        systemIndex = static_cast<std::size_t>(index);
        slot = static_cast<std::size_t>(at - measures.begin());
    }
    // The staves first, in the order their steps handed them over, as their own walks ran before any measure's.
    for (TStaffChain& chain : m_staves) {
        // The limit is exclusive and a staff's slot is its system's index: for system 2, slots 0
        // to 2 are chained.
        if (chain.manager == manager)
            ChainTo(chain, systemIndex + 1);
    }
    if (found == m_parts.end())
        return;
    TCursor& cursor = *found;
    if (systemIndex < cursor.system || (systemIndex == cursor.system && slot < cursor.slot))
        return;
    RunTo(cursor, systemIndex, slot + 1);
}

void CLoadedEventTimes::FinishStaves() {
    for (TStaffChain& chain : m_staves)
        EndChain(chain);
    // Emptied so that a later Reach or Finish doesn't chain or close these staves again; the
    // parts' cursors stay pending.
    m_staves.clear();
}

void CLoadedEventTimes::Finish(const std::vector<CSystemManager*>& managers) {
    // A staff the load deleted (one no grid took) is recognised by its address alone, never read.
    for (TStaffChain& chain : m_staves) {
        // Staves are read through the listed manager, while chain.manager is only compared, as it
        // may no longer exist.
        const auto listed = [&chain](const CSystemManager* manager) {
            const std::vector<CStaff*>& staves = manager->GetStaves();
            return chain.manager == manager && std::find(staves.begin(), staves.end(), chain.staff) != staves.end();
        };
        if (std::any_of(managers.begin(), managers.end(), listed))
            EndChain(chain);
    }
    m_staves.clear();
    for (TCursor& cursor : m_parts) {
        // Membership is checked before the cursor's manager is dereferenced, so a part no longer
        // listed is skipped.
        if (std::find(managers.begin(), managers.end(), cursor.manager) != managers.end())
            RunTo(cursor, cursor.manager->GetSystems().size(), 0);
    }
    m_parts.clear();
}

}  // namespace corv
