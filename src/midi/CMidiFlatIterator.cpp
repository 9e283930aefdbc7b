/*
 * Walks several track iterators as if they were one. The sub-iterators lie in one ascending array
 * whichever way the walk goes, so the current one is at the front on a forward walk and at the
 * back on a backward one; time, system and the end of the walk are read from it. Step moves the
 * current one and files it again, while a seek moves the whole set and sorts it; both then copy
 * the current position into m_position. Play orders built here are owned by this iterator, because
 * the sub-iterators are handed plain pointers to them.
 */
#include "midi/CMidiFlatIterator.h"

#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiPlayOrder.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackIterator.h"

#include <algorithm>
#include <limits>
#include <map>

namespace corv {

CMidiFlatIterator::CMidiFlatIterator(bool forward, CMidi& midi, bool expandRepeats)
    : m_forward(forward), m_expandRepeats(expandRepeats) {
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart& part = *midi.GetPart(p);
        const CMidiPlayOrder* order = nullptr;
        if (expandRepeats) {
            if (std::unique_ptr<CMidiPlayOrder> built = CMidiPlayOrder::FromPart(part)) {
                // The plain pointer is taken before the move; moving a unique_ptr leaves the play
                // order itself where it is, so the pointer stays good.
                order = built.get();
                m_playOrders.push_back(std::move(built));
            }
        }
        AddTracksOf(part, order);
    }
}

CMidiFlatIterator::CMidiFlatIterator(bool forward, CMidiPart& part, const CMidiPlayOrder* playOrder)
    : m_forward(forward) {
    AddTracksOf(part, playOrder);
}

CMidiFlatIterator::CMidiFlatIterator(bool forward, const std::vector<CMidiTrack*>& tracks, bool expandRepeats)
    : m_forward(forward), m_expandRepeats(expandRepeats) {
    std::map<const CMidiPart*, const CMidiPlayOrder*> orders;
    for (CMidiTrack* track : tracks) {
        const CMidiPart* part = track->GetPart();
        const CMidiPlayOrder* order = nullptr;
        if (expandRepeats && part) {
            const auto known = orders.find(part);
            if (known != orders.end()) {
                order = known->second;
            } else {
                std::unique_ptr<CMidiPlayOrder> built = CMidiPlayOrder::FromPart(*part);
                order = built.get();
                if (built)
                    m_playOrders.push_back(std::move(built));
                // A null order is noted too, so a part without a play order is asked once, however
                // many of its tracks are listed.
                orders[part] = order;
            }
        }
        m_iterators.push_back(std::make_unique<CMidiTrackIterator>(m_forward, track, order));
    }
}

CMidiFlatIterator::~CMidiFlatIterator() = default;

void CMidiFlatIterator::AddTracksOf(CMidiPart& part, const CMidiPlayOrder* playOrder) {
    for (int t = 0; t < part.GetTrackCount(false); ++t)
        m_iterators.push_back(std::make_unique<CMidiTrackIterator>(m_forward, part.GetTrack(t), playOrder));
}

CMidiTrackIterator* CMidiFlatIterator::GetCurrentIterator() const {
    if (m_iterators.empty())
        return nullptr;
    return m_forward ? m_iterators.front().get() : m_iterators.back().get();
}

CMidiSystem* CMidiFlatIterator::GetSystem() const {
    const CMidiTrackIterator* current = GetCurrentIterator();
    return current ? current->GetSystem() : nullptr;
}

std::int32_t CMidiFlatIterator::GetTime(int mode) const {
    const CMidiTrackIterator* current = GetCurrentIterator();
    // Without tracks the time lies at the far end of the walk's direction, so a caller comparing
    // times finds nothing due here.
    if (!current)
        return m_forward ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    return current->GetTime(mode);
}

bool CMidiFlatIterator::IsBeforeStart() const {
    const CMidiTrackIterator* current = GetCurrentIterator();
    return current && current->IsBeforeStart();
}

bool CMidiFlatIterator::IsAtEnd() const {
    const CMidiTrackIterator* current = GetCurrentIterator();
    // A walk without tracks counts as ended, while IsBeforeStart answers false for it, so it is
    // not taken for one that has yet to begin.
    return !current || current->IsAtEnd();
}

bool CMidiFlatIterator::Precedes(const CMidiTrackIterator& a, const CMidiTrackIterator& b) const {
    const std::int32_t timeA = a.GetTime(m_mode);
    const std::int32_t timeB = b.GetTime(m_mode);
    if (timeA != timeB)
        return timeA < timeB;
    const CMidiTrack* trackA = a.GetTrack();
    const CMidiTrack* trackB = b.GetTrack();
    if (trackA && trackB && trackA->GetPart() == trackB->GetPart() && a.IsValid() && b.IsValid()) {
        // Example: at tick 1920 one track still has an event of entry 2 while another already
        // stands in entry 3. The times are equal, so the entries decide and what is left of entry
        // 2 comes first. A sub-iterator b without a play order counts as entry -1.
        if (a.GetPlayOrder()) {
            const int entryB = b.GetPlayOrder() ? b.GetEntryIndex() : -1;
            if (a.GetEntryIndex() != entryB)
                return a.GetEntryIndex() < entryB;
        } else if (a.GetSystem() && b.GetSystem() && a.GetSystem()->GetIndex() != b.GetSystem()->GetIndex()) {
            return a.GetSystem()->GetIndex() < b.GetSystem()->GetIndex();
        }
        // A jump marker before the events of its tick; two markers by track number, to keep the order strict.
        const bool markerA = !a.GetPosition().event;
        const bool markerB = !b.GetPosition().event;
        if (markerA != markerB)
            return markerA;
    }
    const int indexA = trackA ? trackA->GetGlobalIndex() : 0;
    const int indexB = trackB ? trackB->GetGlobalIndex() : 0;
    return indexA < indexB;
}

void CMidiFlatIterator::SortAll() {
    // Two sub-iterators of one track can compare equal; the stable sort keeps them in their array
    // order.
    std::stable_sort(m_iterators.begin(), m_iterators.end(),
                     [this](const auto& a, const auto& b) { return Precedes(*a, *b); });
}

// Needs the rest of the array in order, with only the current sub-iterator out of place. Example,
// forward, with times 480, 600 and 960: the front steps to 700, is taken out and goes in before
// 960, and the one at 600 becomes current. On a tie the stepped one lands on the current side of
// its equals in both directions, so it stays current.
void CMidiFlatIterator::Resort() {
    if (m_iterators.size() < 2)
        return;
    if (m_forward) {
        std::unique_ptr<CMidiTrackIterator> stepped = std::move(m_iterators.front());
        m_iterators.erase(m_iterators.begin());
        const auto place = std::find_if(m_iterators.begin(), m_iterators.end(),
                                        [&](const auto& other) { return !Precedes(*other, *stepped); });
        m_iterators.insert(place, std::move(stepped));
        return;
    }
    std::unique_ptr<CMidiTrackIterator> stepped = std::move(m_iterators.back());
    m_iterators.pop_back();
    auto place = m_iterators.end();
    while (place != m_iterators.begin() && Precedes(*stepped, **(place - 1)))
        --place;
    m_iterators.insert(place, std::move(stepped));
}

void CMidiFlatIterator::CopyPosition() {
    const CMidiTrackIterator* current = GetCurrentIterator();
    m_position = current ? current->GetPosition() : TMidiPosition{};
}

void CMidiFlatIterator::Seek(int mode, std::int64_t tick) {
    // Precedes compares times in m_mode, so the mode must be set before the sort.
    m_mode = mode;
    for (auto& iterator : m_iterators)
        iterator->Seek(mode, tick);
    SortAll();
    CopyPosition();
}

void CMidiFlatIterator::SeekInDirection(bool forward, int mode, std::int64_t tick) {
    // The direction first: the sort that picks the current sub-iterator depends on it.
    m_forward = forward;
    m_mode = mode;
    for (auto& iterator : m_iterators)
        iterator->SeekInDirection(forward, mode, tick);
    SortAll();
    CopyPosition();
}

void CMidiFlatIterator::SeekScoreTime(int mode, std::int64_t tick) {
    m_mode = mode;
    for (auto& iterator : m_iterators)
        iterator->SeekScoreTime(mode, tick);
    SortAll();
    CopyPosition();
}

const CMidiPlayOrder* CMidiFlatIterator::PlayOrderFor(const CMidiPart& part) {
    // The first sub-iterator found for the part decides, even when its order is null: a part
    // already walked in stored order gets no play order for a new track, so its tracks stay on one
    // time line.
    for (const auto& iterator : m_iterators) {
        if (iterator->GetTrack() && iterator->GetTrack()->GetPart() == &part)
            return iterator->GetPlayOrder();
    }
    if (!m_expandRepeats)
        return nullptr;
    std::unique_ptr<CMidiPlayOrder> built = CMidiPlayOrder::FromPart(part);
    if (!built)
        return nullptr;
    m_playOrders.push_back(std::move(built));
    return m_playOrders.back().get();
}

void CMidiFlatIterator::ResumeAfterChange(bool wasStarted) {
    // A walk not yet started stays before its start: its first Step must still deliver the first event.
    const CMidiTrackIterator* current = GetCurrentIterator();
    if (wasStarted && current && !current->IsValid())
        Step();
    CopyPosition();
}

void CMidiFlatIterator::AddTrack(CMidiTrack& track) {
    // Read before the new sub-iterator joins, since after the sort the current one may be the new
    // one. A walk without tracks counts as not started.
    const bool wasStarted = !m_iterators.empty() && !IsBeforeStart();
    const CMidiTrackIterator* before = GetCurrentIterator();
    const CMidiPart* part = track.GetPart();
    const CMidiPlayOrder* order = part ? PlayOrderFor(*part) : nullptr;
    auto added = std::make_unique<CMidiTrackIterator>(m_forward, &track, order);
    // In a walk not yet started the new sub-iterator stays as constructed, and Step starts it
    // along with the others.
    if (before && !before->IsBeforeStart())
        added->Seek(m_mode, before->GetTime(m_mode));
    m_iterators.push_back(std::move(added));
    SortAll();
    ResumeAfterChange(wasStarted);
}

bool CMidiFlatIterator::RemoveTrack(const CMidiTrack& track) {
    const bool wasStarted = !m_iterators.empty() && !IsBeforeStart();
    const auto found = std::find_if(m_iterators.begin(), m_iterators.end(),
                                    [&](const auto& iterator) { return iterator->GetTrack() == &track; });
    if (found == m_iterators.end())
        return false;
    // Erasing leaves the others in order, so no sort is needed; if the current one went, its
    // neighbour in the array becomes current.
    m_iterators.erase(found);
    ResumeAfterChange(wasStarted);
    return true;
}

void CMidiFlatIterator::SkipEvent(const CMidiTrackEvent* event) {
    if (!event)
        return;
    const bool wasStarted = !m_iterators.empty() && !IsBeforeStart();
    for (auto& iterator : m_iterators) {
        if (iterator->GetPosition().event == event)
            iterator->Step();
    }
    // More than one sub-iterator may have moved, so Resort, which files only the current one,
    // would not do.
    SortAll();
    ResumeAfterChange(wasStarted);
}

bool CMidiFlatIterator::Step() {
    if (m_iterators.empty())
        return false;
    // Sub-iterators that a seek or the construction left before their start are started one by one.
    do {
        GetCurrentIterator()->Step();
        Resort();
    } while (GetCurrentIterator()->IsBeforeStart());
    CopyPosition();
    CMidiTrackIterator* current = GetCurrentIterator();
    if (current->IsValid() && !m_position.event) {
        // One jump marker per part: the part's other tracks go on in the new entry.
        const CMidiPart* part = current->GetTrack() ? current->GetTrack()->GetPart() : nullptr;
        for (auto& iterator : m_iterators) {
            if (iterator.get() != current && iterator->GetTrack() && iterator->GetTrack()->GetPart() == part)
                iterator->Step();
        }
        // Only the others are sorted. The current one keeps its end of the array, because
        // m_position was copied from it and the next Step has to move it off the marker.
        const auto others = m_forward ? m_iterators.begin() + 1 : m_iterators.begin();
        const auto othersEnd = m_forward ? m_iterators.end() : m_iterators.end() - 1;
        std::stable_sort(others, othersEnd, [this](const auto& a, const auto& b) { return Precedes(*a, *b); });
    }
    return !current->IsAtEnd();
}

void CMidiFlatIterator::SetDirection(bool forward) {
    if (forward == m_forward)
        return;
    CMidiTrackIterator* current = GetCurrentIterator();
    // The current one only turns, so the next Step goes on from where it stands. The others wait
    // at positions still ahead in the old direction and must step back as well. Example: with 480
    // just delivered and another track waiting at 600, that track moves back from 600 to its
    // position before it.
    for (auto& iterator : m_iterators) {
        iterator->SetDirection(forward);
        if (iterator.get() != current)
            iterator->Step();
    }
    m_forward = forward;
    // The current end of the array changes sides with the direction; the reversal takes the
    // sub-iterators there before the stable sort settles their order.
    std::reverse(m_iterators.begin(), m_iterators.end());
    // The full order, so that at the last tick the walk back starts from the highest track.
    SortAll();
}

}  // namespace corv
