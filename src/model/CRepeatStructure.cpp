/*
 * Holds the played systems in order, where one system may stand several times, and converts
 * between positions in that order and times. Times are not stored but summed from the durations
 * object at each call, so they follow its current answers.
 */
#include "model/CRepeatStructure.h"

#include "model/CSystem.h"

namespace corv {

CRepeatStructure::CRepeatStructure(const ISystemDurations* durations) : m_durations(durations) {
    m_entries.reserve(kReservedEntries);
}

void CRepeatStructure::Clear() {
    m_entries.clear();
    m_entries.reserve(kReservedEntries);
}

int CRepeatStructure::FindEntry(const CSystem* system) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].system == system)
            return static_cast<int>(i);
    }
    return -1;
}

// Tries the system itself, then steps outwards one system per side and round; at equal distance
// the forward one wins.
int CRepeatStructure::FindEntryNear(const CSystem* system, bool searchForward, bool searchBackward) const {
    if (!system)
        return -1;
    const int own = FindEntry(system);
    if (own >= 0)
        return own;
    const CSystem* forward = searchForward ? system->GetNext() : nullptr;
    const CSystem* backward = searchBackward ? system->GetPrevious() : nullptr;
    while (forward || backward) {
        if (forward) {
            const int found = FindEntry(forward);
            if (found >= 0)
                return found;
            forward = forward->GetNext();
        }
        if (backward) {
            const int found = FindEntry(backward);
            if (found >= 0)
                return found;
            backward = backward->GetPrevious();
        }
    }
    return -1;
}

// Without a durations object or a system an entry lasts 0.
std::int64_t CRepeatStructure::DurationOf(const PlaybackOrderEntry& entry) const {
    if (!m_durations || !entry.system)
        return 0;
    return m_durations->GetSystemDuration(*entry.system);
}

std::int64_t CRepeatStructure::TimeOfEntry(int n) const {
    std::int64_t time = 0;
    for (int i = 0; i < n && i < GetCount(); ++i)
        time += DurationOf(m_entries[static_cast<std::size_t>(i)]);
    return time;
}

// Answers the last entry that starts at or before the time. With two entries of 100 ticks, 99
// gives 0 and 100 gives 1; times past the end give the last entry, negative ones the first.
int CRepeatStructure::EntryAtTime(std::int64_t ticks) const {
    if (m_entries.empty())
        return -1;
    std::int64_t start = 0;
    int found = 0;
    for (int i = 0; i < GetCount(); ++i) {
        if (start > ticks)
            break;
        found = i;
        start += DurationOf(m_entries[static_cast<std::size_t>(i)]);
    }
    return found;
}

std::int64_t CRepeatStructure::GetTotalTime() const {
    if (m_entries.empty())
        return 0;
    return TimeOfEntry(GetCount() - 1) + DurationOf(m_entries.back());
}

}  // namespace corv
