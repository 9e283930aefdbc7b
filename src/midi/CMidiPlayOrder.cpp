/*
 * Lays the played systems end to end on a performed time line and answers which entry plays at a
 * tick and where an entry starts. FromPart maps the score's order onto MIDI systems, and the
 * constructor sums their lengths once, so the starts do not follow later length changes.
 */
#include "midi/CMidiPlayOrder.h"

#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "model/CPart.h"
#include "model/CRepeatStructure.h"

#include <algorithm>

namespace corv {

CMidiPlayOrder::CMidiPlayOrder(std::vector<CMidiSystem*> systems) : m_systems(std::move(systems)) {
    m_starts.reserve(m_systems.size() + 1);
    std::int64_t start = 0;
    for (const CMidiSystem* system : m_systems) {
        m_starts.push_back(start);
        start += system ? system->GetLength() : 0;
    }
    // Closes the list with the total: lengths 1920 and 1440 give starts 0, 1920 and 3360.
    m_starts.push_back(start);
}

std::unique_ptr<CMidiPlayOrder> CMidiPlayOrder::FromPart(const CMidiPart& part) {
    const std::unique_ptr<CRepeatStructure> order = part.BuildRepeatStructure();
    if (!order)
        return nullptr;
    std::vector<CMidiSystem*> systems;
    for (const PlaybackOrderEntry& entry : order->GetEntries()) {
        for (int i = 0; i < part.GetSystemCount(); ++i) {
            CMidiSystem* system = part.GetSystem(i);
            // A system played twice is added twice; an entry without a MIDI twin is left out.
            if (system->GetScoreSystem() == entry.system) {
                systems.push_back(system);
                break;
            }
        }
    }
    if (systems.empty())
        return nullptr;
    return std::make_unique<CMidiPlayOrder>(std::move(systems));
}

CMidiSystem* CMidiPlayOrder::GetSystem(int entry) const {
    return entry >= 0 && entry < GetCount() ? m_systems[static_cast<std::size_t>(entry)] : nullptr;
}

std::int64_t CMidiPlayOrder::TimeOfEntry(int entry) const {
    if (entry <= 0 || m_starts.empty())
        return 0;
    return m_starts[static_cast<std::size_t>(std::min(entry, GetCount()))];
}

int CMidiPlayOrder::EntryAtTime(std::int64_t tick) const {
    if (m_systems.empty())
        return -1;
    if (tick < 0)
        return 0;
    // The total is kept out of the search, so a tick past the end gives the last entry. With
    // starts 0, 1920 and total 3360, tick 2000 gives entry 1.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end() - 1, tick);
    return std::max(0, static_cast<int>(after - m_starts.begin()) - 1);
}

int CMidiPlayOrder::FindEntryNear(const CMidiSystem* system, bool searchForward) const {
    for (const CMidiSystem* near = system; near; near = searchForward ? near->GetNext() : near->GetPrevious()) {
        const auto found = std::find(m_systems.begin(), m_systems.end(), near);
        if (found != m_systems.end())
            return static_cast<int>(found - m_systems.begin());
    }
    return -1;
}

}  // namespace corv
