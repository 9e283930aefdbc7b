/*
 * Holds the events of one track within one system, sorted by MidiEventPrecedes. An event enters
 * through AddEvent or AddEventAtRank and leaves through RemoveEvent, which keep its back pointer,
 * the count of meta events and the track's record of instrument uses in step with the list. Two
 * states change where events are kept: while the model defers the placement of end events these
 * wait in m_aside until PlaceAsideEvents merges them, and while the measure is being cleared each
 * event sits in a fixed slot that is emptied in place. Regenerate runs styles and note groups over
 * the events and then restores the performed order, which the binary searches here depend on.
 */
#include "midi/CMidiMeasure.h"

#include "midi/CMidiStyles.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "base/FirstPast.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiNoteGroup.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiEventOrder.h"
#include "midi/MidiStatus.h"
#include "midi/ScoreToMidi.h"

namespace corv {

namespace {

bool IsKind(const CMidiTrackEvent* event, int status, int subType) {
    return event->GetStatusByte() == status && event->GetSubType() == subType;
}

// Whether an event is of the kind a status byte and a sub-type name.
auto OfKind(int status, int subType) {
    return [status, subType](const CMidiTrackEvent* event) { return IsKind(event, status, subType); };
}

}  // namespace

CMidiMeasure::CMidiMeasure(std::int32_t id) : CMidiRangeSelectionObject(id) {}

IMidiPathObject* CMidiMeasure::GetPathOwner(int level) const {
    switch (level) {
        case kPart:
            // The track's part comes first; the system's part answers for a measure that has no
            // track or whose track has no part.
            if (m_track && m_track->GetPart())
                return m_track->GetPart();
            return m_system ? m_system->GetPart() : nullptr;
        case kSystem:
            return m_system;
        case kTrack:
            return m_track;
        default:
            return nullptr;
    }
}

CMidiMeasure::~CMidiMeasure() {
    // The model holds a pointer to this measure, so it must be told before the measure goes. This
    // has to come before RemoveAllEvents, which places the events set aside and so clears the flag
    // that tells of the registration.
    if (m_placementDeferred) {
        if (CMidi* midi = m_track ? m_track->GetMidi() : nullptr)
            midi->ForgetDeferredPlacementMeasure(this);
    }
    RemoveAllGroups();
    RemoveAllEvents(true);
}

CMidiMeasure* CMidiMeasure::GetNext() const {
    return dynamic_cast<CMidiMeasure*>(GetNextItem());
}

CMidiMeasure* CMidiMeasure::GetPrevious() const {
    return dynamic_cast<CMidiMeasure*>(GetPreviousItem());
}

// A measure has no times of its own: length, beat and start and end ticks come from its system,
// and are 0 without one.
std::int32_t CMidiMeasure::GetLength() const {
    return m_system ? m_system->GetLength() : 0;
}

std::int32_t CMidiMeasure::GetTicksPerBeat() const {
    return m_system ? m_system->GetTicksPerBeat() : 0;
}

std::int32_t CMidiMeasure::GetStartTick() const {
    return m_system ? m_system->GetStartTick() : 0;
}

std::int32_t CMidiMeasure::GetEndTick() const {
    return m_system ? m_system->GetEndTime() : 0;
}

// Puts the event after those it compares equal to, so equal events keep the order in which they
// were added. The entries before `from` are not looked at, and a `from` past the end means the
// end. Example: in a list of A, B, C, D, an event equal to B and C goes to index 3, before D.
void CMidiMeasure::InsertInOrder(CMidiTrackEvent* event, std::size_t from) {
    const auto begin = m_events.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_events.size()));
    const auto at =
        std::upper_bound(begin, m_events.end(), event,
                         [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) { return MidiEventPrecedes(*a, *b); });
    m_events.insert(at, event);
}

bool CMidiMeasure::AddEvent(CMidiTrackEvent* event) {
    // An event belongs to one measure at a time; it has to be removed from its old one before it
    // can be added here.
    if (!event || event->m_measure)
        return false;
    event->m_measure = this;
    CountMeta(*event, true);
    if (DefersPlacement(*event)) {
        PutAside(event, nullptr);
    } else if (m_clearing) {
        // An event that arrives while the measure empties gets a slot at the end. The loop in
        // RemoveAllEvents reads the size afresh on each pass, so it reaches this one too.
        m_clearingSlots.emplace(event, m_events.size());
        m_events.push_back(event);
    } else {
        InsertInOrder(event, 0);
    }
    // Booked only once the event is in its place, because the first use of an instrument may add a
    // program change to this same list. OnAttached comes last and finds the measure and the
    // booking set.
    Book(*event, true);
    event->OnAttached();
    return true;
}

// Counts how many places the event stands behind the first one equal to it: with that one at index
// 4 and the event at index 6 the rank is 2. An event not in the list, or one still set aside,
// gives -1. AddEventAtRank and MoveToRank take the rank to restore such a place.
int CMidiMeasure::RankAmongEquals(const CMidiTrackEvent* event) const {
    const auto at = std::find(m_events.begin(), m_events.end(), event);
    if (!event || at == m_events.end())
        return -1;
    // In a list that is out of order the bound can lie behind the event; the rank is then 0 rather
    // than negative.
    const auto first =
        std::lower_bound(m_events.begin(), m_events.end(), event,
                         [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) { return MidiEventPrecedes(*a, *b); });
    return static_cast<int>(std::max<std::ptrdiff_t>(0, at - first));
}

bool CMidiMeasure::AddEventAtRank(CMidiTrackEvent* event, int rank) {
    if (!event || event->m_measure)
        return false;
    if (rank < 0 || m_clearing)
        return AddEvent(event);
    auto precedes = [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) { return MidiEventPrecedes(*a, *b); };
    const auto first = std::lower_bound(m_events.begin(), m_events.end(), event, precedes);
    const auto last = std::upper_bound(first, m_events.end(), event, precedes);
    // Neither the back pointer nor the meta count touches the list, so the two bounds still hold
    // at the insertion. Book may change the list and therefore has to wait until after it.
    event->m_measure = this;
    CountMeta(*event, true);
    // A rank beyond the run of equal events is cut to its length: rank 5 among two equals puts the
    // event behind both.
    m_events.insert(first + std::min<std::ptrdiff_t>(rank, last - first), event);
    Book(*event, true);
    event->OnAttached();
    return true;
}

void CMidiMeasure::MoveToRank(CMidiTrackEvent* event, int rank) {
    // While the measure empties, an event keeps its slot: the clearing finds each one by its slot.
    if (!event || event->m_measure != this || rank < 0 || m_clearing)
        return;
    // Taken out first, so that the bounds enclose only the other equal events and the rank counts
    // among those.
    m_events.erase(std::remove(m_events.begin(), m_events.end(), event), m_events.end());
    auto precedes = [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) { return MidiEventPrecedes(*a, *b); };
    const auto first = std::lower_bound(m_events.begin(), m_events.end(), event, precedes);
    const auto last = std::upper_bound(first, m_events.end(), event, precedes);
    m_events.insert(first + std::min<std::ptrdiff_t>(rank, last - first), event);
}

// Looks at the two direct neighbours only, so it tells whether this event is in place, not whether
// the whole list is sorted. Being equal to a neighbour counts as in order.
bool CMidiMeasure::IsInOrderAt(const CMidiTrackEvent* event) const {
    const auto at = std::find(m_events.begin(), m_events.end(), event);
    if (!event || at == m_events.end())
        return false;
    if (at != m_events.begin() && MidiEventPrecedes(*event, **(at - 1)))
        return false;
    return at + 1 == m_events.end() || !MidiEventPrecedes(**(at + 1), *event);
}

bool CMidiMeasure::Reorder(const std::vector<CMidiTrackEvent*>& order) {
    if (m_clearing || !m_aside.empty() || order.size() != m_events.size())
        return false;
    std::vector<CMidiTrackEvent*> mine = m_events;
    std::vector<CMidiTrackEvent*> theirs = order;
    // Both copies are sorted by address, so equal results mean the same events in another order.
    // With A, B and C in the list, an order of A, A, C has the right size but fails here. Whether
    // the new order agrees with MidiEventPrecedes is not checked; that is up to the caller.
    std::sort(mine.begin(), mine.end(), std::less<>());
    std::sort(theirs.begin(), theirs.end(), std::less<>());
    if (mine != theirs)
        return false;
    m_events = order;
    return true;
}

bool CMidiMeasure::RemoveEvent(CMidiTrackEvent* event, bool deleteEvent) {
    if (!event || event->m_measure != this)
        return false;
    // Released while the event is still listed. The last use of an instrument may take a program
    // change out of this list, so the event's place is looked up only afterwards.
    Book(*event, false);
    if (event->m_asideIndex >= 0) {
        TakeFromAside(event);
    } else if (m_clearing) {
        // The slot empties in place; RemoveAllEvents drops the list once every event has left.
        if (const auto slot = m_clearingSlots.find(event); slot != m_clearingSlots.end()) {
            m_events[slot->second] = nullptr;
            m_clearingSlots.erase(slot);
        }
    } else {
        m_events.erase(std::remove(m_events.begin(), m_events.end(), event), m_events.end());
    }
    event->m_measure = nullptr;
    CountMeta(*event, false);
    event->OnDetached();
    // Without deletion the event now belongs to the caller, who can add it to another measure.
    if (deleteEvent)
        delete event;
    return true;
}

// Has to run once for each event that comes and once for each that goes, those set aside included.
// MayHoldKind relies on the count to skip a search for meta events where there are none.
void CMidiMeasure::CountMeta(const CMidiTrackEvent& event, bool added) {
    if (event.GetStatusByte() == kMidiMeta)
        m_metaEvents += added ? 1 : -1;
}

// Only meta events are counted, so for other statuses the answer is true and means no more than
// that a search is needed.
bool CMidiMeasure::MayHoldKind(int status) const {
    return status != kMidiMeta || m_metaEvents > 0;
}

// Only channel events with an instrument are booked, and only in a measure that has a track. The
// release names the instrument the event has at that moment, so a change of instrument in between
// must be booked over separately.
void CMidiMeasure::Book(CMidiTrackEvent& event, bool add) {
    auto* channelEvent = dynamic_cast<CMidiEvent*>(&event);
    if (!m_track || !channelEvent || !channelEvent->GetInstrument())
        return;
    if (add)
        m_track->BookEventUse(*channelEvent, *channelEvent->GetInstrument());
    else
        m_track->ReleaseEventUse(*channelEvent, *channelEvent->GetInstrument());
}

void CMidiMeasure::RepositionEvent(CMidiTrackEvent* event, const CMidiTrackEvent* anchor) {
    // A note deleted while the measure empties re-places the end events of the notes tied to it; their order no
    // longer matters, and moving one would shift the slots the clearing finds events by.
    if (!event || event->m_measure != this || m_clearing)
        return;
    // An event already aside stays there and only takes the new anchor; one that stands in the
    // list is taken out of it first.
    if (event->m_asideIndex >= 0 || DefersPlacement(*event)) {
        if (event->m_asideIndex < 0)
            m_events.erase(std::remove(m_events.begin(), m_events.end(), event), m_events.end());
        PutAside(event, anchor);
        return;
    }
    m_events.erase(std::remove(m_events.begin(), m_events.end(), event), m_events.end());
    std::size_t from = 0;
    if (anchor) {
        const auto found = std::find(m_events.begin(), m_events.end(), anchor);
        // An anchor that is not in this list gives no place to search from, so the event goes to
        // the end.
        if (found == m_events.end()) {
            m_events.push_back(event);
            return;
        }
        from = static_cast<std::size_t>(found - m_events.begin()) + 1;
    }
    // The list before `from` is left alone: the event goes after the first entry it does not precede.
    auto at = m_events.begin() + static_cast<std::ptrdiff_t>(from);
    // An equal entry stops the scan, so the event lands before its equals, where InsertInOrder
    // would put it behind them.
    while (at != m_events.end() && MidiEventPrecedes(**at, *event))
        ++at;
    m_events.insert(at, event);
    // The end event follows with its start as the anchor, so it cannot come before it: with the
    // start at index 2 the search for the end begins at index 3. An end event in another measure
    // is left alone.
    CMidiTrackEvent* end = event->GetEndEventOf();
    if (end && end->m_measure == this)
        RepositionEvent(end, event);
}

bool CMidiMeasure::DefersPlacement(const CMidiTrackEvent& event) const {
    if (!dynamic_cast<const CMidiDurationEndEvent*>(&event))
        return false;
    const CMidi* midi = m_track ? m_track->GetMidi() : nullptr;
    return midi && midi->IsEndPlacementDeferred();
}

// Used both for an event's first placement and for later ones. The first event set aside registers
// the measure with the model, and the flag keeps that to one time. The index stored in the event
// lets TakeFromAside find it without a search.
void CMidiMeasure::PutAside(CMidiTrackEvent* event, const CMidiTrackEvent* anchor) {
    CMidi* midi = m_track ? m_track->GetMidi() : nullptr;
    if (event->m_asideIndex < 0) {
        if (!m_placementDeferred && midi) {
            midi->AddDeferredPlacementMeasure(this);
            m_placementDeferred = true;
        }
        event->m_asideIndex = static_cast<std::int32_t>(m_aside.size());
        m_aside.push_back(event);
    }
    event->m_asideAnchor = anchor;
    // A repeated placement gets a new number as well, so among equal events the one placed last is
    // known when the list is merged.
    event->m_asidePlacement = midi ? midi->NextDeferredPlacement() : 0;
}

// Fills the hole with the last entry: taking a out of a, b, c leaves c, b, with c's index set to
// 0. When the event is itself the last, it is given its own index again here, so the reset to -1
// has to come after that line. The measure stays registered even if nothing is left aside.
void CMidiMeasure::TakeFromAside(CMidiTrackEvent* event) {
    const auto index = static_cast<std::size_t>(event->m_asideIndex);
    m_aside[index] = m_aside.back();
    m_aside[index]->m_asideIndex = static_cast<std::int32_t>(index);
    m_aside.pop_back();
    event->m_asideIndex = -1;
    event->m_asideAnchor = nullptr;
}

void CMidiMeasure::PlaceAsideEvents() {
    // Cleared even when nothing waits, as the events set aside may have been removed since; the
    // next one to be set aside registers the measure again.
    m_placementDeferred = false;
    if (m_aside.empty())
        return;
    // Placing an event one by one puts it after its anchor, before the first entry it does not precede; of
    // two events that land in one gap between entries of the list, the one that precedes the other comes
    // first, and of two equal ones the later placed comes first. The same order, reached in one sort.
    const auto precedes = [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) { return MidiEventPrecedes(*a, *b); };
    std::unordered_map<const CMidiTrackEvent*, std::size_t> indexOf;
    // The index of the list is built only when some event has an anchor, since without one the
    // search starts at the front.
    if (std::any_of(m_aside.begin(), m_aside.end(), [](const CMidiTrackEvent* e) { return e->m_asideAnchor; })) {
        indexOf.reserve(m_events.size());
        for (std::size_t i = 0; i < m_events.size(); ++i)
            indexOf.emplace(m_events[i], i);
    }
    struct TPlacing {
        std::size_t gap;
        CMidiTrackEvent* event;
    };
    std::vector<TPlacing> placings;
    placings.reserve(m_aside.size());
    for (CMidiTrackEvent* event : m_aside) {
        std::size_t from = 0;
        if (event->m_asideAnchor) {
            const auto found = indexOf.find(event->m_asideAnchor);
            // An anchor missing from the list sends the event to the end, as RepositionEvent does;
            // otherwise the search starts one past the anchor.
            from = found == indexOf.end() ? m_events.size() : found->second + 1;
        }
        // Finds the same place as the scan in RepositionEvent, the first entry that does not
        // precede the event. It is an index into the list as it stands now, so the list may not
        // change before the merge.
        const auto first =
            std::lower_bound(m_events.begin() + static_cast<std::ptrdiff_t>(from), m_events.end(), event, precedes);
        placings.push_back({static_cast<std::size_t>(first - m_events.begin()), event});
    }
    std::sort(placings.begin(), placings.end(), [](const TPlacing& a, const TPlacing& b) {
        if (a.gap != b.gap)
            return a.gap < b.gap;
        if (MidiEventPrecedes(*a.event, *b.event))
            return true;
        if (MidiEventPrecedes(*b.event, *a.event))
            return false;
        // Placed one by one, a later event would go in before its equal. So of two equal events
        // with placement numbers 7 and 9, the one with 9 comes first.
        return a.event->m_asidePlacement > b.event->m_asidePlacement;
    });
    std::vector<CMidiTrackEvent*> merged;
    merged.reserve(m_events.size() + placings.size());
    std::size_t next = 0;
    // Copies the old entries up to each gap and then the event. Example: with A, B, C in the list,
    // X for gap 1 and Y for gap 3, the result is A, X, B, C, Y.
    for (const TPlacing& placing : placings) {
        while (next < placing.gap)
            merged.push_back(m_events[next++]);
        merged.push_back(placing.event);
        placing.event->m_asideIndex = -1;
        placing.event->m_asideAnchor = nullptr;
    }
    while (next < m_events.size())
        merged.push_back(m_events[next++]);
    m_events = std::move(merged);
    m_aside.clear();
}

void CMidiMeasure::RemoveAllEvents(bool deleteEvents) {
    // Events set aside are merged first, so the loop below finds them in the list like the others.
    PlaceAsideEvents();
    // A call that comes from a removal already under way returns here and leaves the rest to the
    // outer loop.
    if (m_clearing)
        return;
    // Front to back as one removal after another would go, but each removal empties its slot in place rather
    // than shifting the rest of the list, so that clearing a measure of many events stays linear.
    m_clearing = true;
    m_clearingSlots.reserve(m_events.size());
    for (std::size_t i = 0; i < m_events.size(); ++i)
        m_clearingSlots.emplace(m_events[i], i);
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        // A slot may be empty by now, because removing one event can take others out with it.
        if (CMidiTrackEvent* event = m_events[i])
            RemoveEvent(event, deleteEvents);
    }
    m_events.clear();
    m_clearingSlots.clear();
    m_clearing = false;
}

void CMidiMeasure::RemoveAllEventsForRefill() {
    PlaceAsideEvents();
    // Taken out first, they keep their instruments counted by no one while the rest goes, so the last note of
    // an instrument that leaves finds no program change to take with it; back in, they are counted again
    // before the refill's first note would ask for a new one.
    std::vector<CMidiTrackEvent*> kept;
    for (CMidiTrackEvent* event : m_events) {
        if (event && CMidiTrack::IsAutoProgramChange(*event))
            kept.push_back(event);
    }
    // Between this loop and the last one, `kept` is the only holder of these events: they are
    // removed but not deleted.
    for (CMidiTrackEvent* event : kept)
        RemoveEvent(event, false);
    RemoveAllEvents(true);
    for (CMidiTrackEvent* event : kept)
        AddEvent(event);
}

void CMidiMeasure::AddInstrumentUses() {
    // The first use of an instrument may add its track's program change to this list: it is booked then.
    const std::vector<CMidiTrackEvent*> events = m_events;
    for (CMidiTrackEvent* event : events)
        Book(*event, true);
}

void CMidiMeasure::ReleaseInstrumentUses() {
    // The last use of an instrument may take its track's program change out of this list (and free it). Only
    // the automatic program changes can go, so only they are looked for again: a long bar stays linear.
    const std::vector<CMidiTrackEvent*> events = m_events;
    std::vector<const CMidiTrackEvent*> removable;
    for (const CMidiTrackEvent* event : events) {
        if (CMidiTrack::IsAutoProgramChange(*event))
            removable.push_back(event);
    }
    for (CMidiTrackEvent* event : events) {
        // Only addresses are compared here, as the event may already have been freed; the search
        // has to come before Book, which reads the event.
        const bool mayBeGone = std::find(removable.begin(), removable.end(), event) != removable.end();
        if (!mayBeGone || std::find(m_events.begin(), m_events.end(), event) != m_events.end())
            Book(*event, false);
    }
}

void CMidiMeasure::UnlinkAllEvents() {
    for (CMidiTrackEvent* event : m_events)
        event->Unlink();
}

// Null asks for the first event, and an event that is last or not in the list gives null, so a
// loop can start and end with null. Each call searches the list from the front.
CMidiTrackEvent* CMidiMeasure::GetNextEvent(const CMidiTrackEvent* event) const {
    if (!event)
        return m_events.empty() ? nullptr : m_events.front();
    const auto found = std::find(m_events.begin(), m_events.end(), event);
    return found == m_events.end() || found + 1 == m_events.end() ? nullptr : *(found + 1);
}

// The mirror of GetNextEvent: null asks for the last event.
CMidiTrackEvent* CMidiMeasure::GetPreviousEvent(const CMidiTrackEvent* event) const {
    if (!event)
        return m_events.empty() ? nullptr : m_events.back();
    const auto found = std::find(m_events.begin(), m_events.end(), event);
    return found == m_events.end() || found == m_events.begin() ? nullptr : *(found - 1);
}

CMidiTrackEvent* CMidiMeasure::FindNextOfKind(const CMidiTrackEvent* after, int status, int subType) const {
    if (!MayHoldKind(status))
        return nullptr;
    return FirstMatchPast(m_events.begin(), m_events.end(), after, OfKind(status, subType));
}

CMidiTrackEvent* CMidiMeasure::FindPreviousOfKind(const CMidiTrackEvent* before, int status, int subType) const {
    if (!MayHoldKind(status))
        return nullptr;
    // Reverse iterators let the same helper search from the end towards the front.
    return FirstMatchPast(m_events.rbegin(), m_events.rend(), before, OfKind(status, subType));
}

// With the list in the order of the mode, this and FindLastBefore split it at the tick: for
// offsets 0, 240 and 480 and tick 480 this one gives the event at 480, the other the one at 240.
CMidiTrackEvent* CMidiMeasure::FindFirstAtOrAfter(std::int32_t tick, int mode) const {
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetModeOffset(mode) >= tick)
            return event;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindLastBefore(std::int32_t tick, int mode) const {
    CMidiTrackEvent* last = nullptr;
    for (CMidiTrackEvent* event : m_events) {
        // Stops at the first event at or past the tick, so it needs the list sorted by the mode's
        // offsets; an earlier event behind that one would not be seen.
        if (event->GetModeOffset(mode) >= tick)
            break;
        last = event;
    }
    return last;
}

// Goes by GetOffset rather than by a mode's offset, as does FindLastOfKindBefore. An event exactly
// at the tick is found here and left out there.
CMidiTrackEvent* CMidiMeasure::FindFirstOfKindAtOrAfter(std::int32_t tick, int status, int subType) const {
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetOffset() >= tick && IsKind(event, status, subType))
            return event;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindLastOfKindBefore(std::int32_t tick, int status, int subType) const {
    if (!MayHoldKind(status))
        return nullptr;
    CMidiTrackEvent* last = nullptr;
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetOffset() >= tick)
            break;
        if (IsKind(event, status, subType))
            last = event;
    }
    return last;
}

CMidiTrackEvent* CMidiMeasure::FindEvent(std::int32_t id) const {
    const auto found =
        std::find_if(m_events.begin(), m_events.end(), [id](const CMidiTrackEvent* e) { return e->GetId() == id; });
    return found == m_events.end() ? nullptr : *found;
}

bool CMidiMeasure::HasSelectedContent() const {
    return IsSelected() ||
           std::any_of(m_events.begin(), m_events.end(), [](const CMidiTrackEvent* e) { return e->IsSelected(); });
}

bool CMidiMeasure::HasCopyMarkedEvent() const {
    return std::any_of(m_events.begin(), m_events.end(), [](const CMidiTrackEvent* e) { return e->IsCopyMarked(); });
}

void CMidiMeasure::UpdateKeyRange() {
    m_lowestKey = -1;
    m_highestKey = -1;
    bool first = true;
    for (const CMidiTrackEvent* event : m_events) {
        const auto* note = dynamic_cast<const CMidiNote*>(event);
        if (!note || note->GetStatusByte() != kMidiNoteOn)
            continue;
        // The first note sets both keys, since the minimum with the initial -1 would stay -1.
        // Without a note-on both keep -1, which stands for no range.
        if (first) {
            m_lowestKey = m_highestKey = note->GetKey();
            first = false;
            continue;
        }
        if (note->GetDuration() <= 0)
            break;
        m_lowestKey = std::min(m_lowestKey, note->GetKey());
        m_highestKey = std::max(m_highestKey, note->GetKey());
    }
}

void CMidiMeasure::DistributeByChannel(const TChannelTracks& channelTracks, CMidiTrack* defaultTrack) {
    const CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    if (!part || !m_system)
        return;
    // Each note takes its end event along; the end events themselves are not moved on their own.
    std::vector<CMidiTrackEvent*> events;
    // Collected before anything moves, because each RemoveEvent below changes the list.
    for (CMidiTrackEvent* event : m_events) {
        if (!dynamic_cast<CMidiDurationEndEvent*>(event))
            events.push_back(event);
    }
    for (CMidiTrackEvent* event : events) {
        CMidiTrack* target = defaultTrack;
        if (const auto* channelEvent = dynamic_cast<const CMidiEvent*>(event);
            channelEvent && channelEvent->GetInstrument()) {
            // Only the low four bits count, giving an index from 0 to 15. A channel without a
            // track of its own leaves the event to the default track.
            const std::size_t channel = channelEvent->GetInstrument()->GetChannel() & 0x0F;
            if (channelTracks[channel])
                target = channelTracks[channel];
        } else if (event->GetStatusByte() == kMidiMeta) {
            const int type = event->GetSubType();
            // The end of track stays with its own track. Tempo, time and key signatures go to the
            // part's conductor track, and other meta events to the default track.
            if (type == kMetaEndOfTrack)
                continue;
            if (type == kMetaTempo || type == kMetaTimeSignature || type == kMetaKeySignature)
                target = part->GetConductorTrack();
        }
        // Looked up in the same system, so the event changes track but not bar. Without a target
        // track or measure it stays here.
        CMidiMeasure* destination = target ? m_system->GetMeasureForTrack(target) : nullptr;
        if (!destination || destination == this)
            continue;
        // Removed without deleting, then added: the instrument use is released on this track and
        // booked on the destination's.
        RemoveEvent(event, false);
        destination->AddEvent(event);
    }
}

void CMidiMeasure::SortEvents(int mode) {
    // Slots already emptied hold null, which the comparison could not read, and sorting would
    // break the link between events and their slots.
    if (m_clearing)
        return;
    if (mode == kModeNotated)
        std::stable_sort(m_events.begin(), m_events.end(), [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) {
            return MidiEventPrecedesNotated(*a, *b);
        });
    else
        std::stable_sort(m_events.begin(), m_events.end(),
                         [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) { return MidiEventPrecedes(*a, *b); });
}

// Puts the measure on its part's pending list and, with reapply, also tells its note groups and
// the track's styles of the change. Without a part nothing happens.
void CMidiMeasure::MarkPending(bool reapply) {
    CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    if (!part)
        return;
    part->AddPending(this);
    if (!reapply)
        return;
    // A copy, so that the loop holds even if a group leaves the measure during its call.
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    for (CMidiNoteGroup* group : groups)
        group->OnMeasureChanged(this);
    if (m_track)
        m_track->GetStyles().OnMeasureChanged(this);
}

void CMidiMeasure::ResetGenerated(bool regenerate) {
    // A refresh may re-place events in this list: work on a copy, skipping events that left meanwhile.
    const std::vector<CMidiTrackEvent*> events = m_events;
    for (CMidiTrackEvent* event : events) {
        // Membership first: an event that left may have been deleted (a note's end event when its tie changed).
        if (std::find(m_events.begin(), m_events.end(), event) != m_events.end() &&
            event->GetStatusByte() != kMidiNoteOff && event->GetMidiMeasure() == this)
            RefreshMidiEvent(*event);
    }
    // Regenerate ends with the same sort, so only the other branch has to sort here.
    if (regenerate)
        Regenerate();
    else
        SortEvents(kModePerformed);
}

void CMidiMeasure::Regenerate() {
    if (!m_track)
        return;
    CMidiStylesGroup& styles = m_track->GetStyles();
    // The order of the steps matters: styles that apply before, then the groups by precedence,
    // then the styles that apply after, so that each step works on the result of the one before
    // it.
    styles.ApplyBefore(*this);
    std::stable_sort(m_groups.begin(), m_groups.end(), MidiNoteGroupPrecedes);
    // A group may leave the measure while it generates.
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    for (CMidiNoteGroup* group : groups) {
        // The group is looked for by address before it is used, since one generated earlier may
        // have taken it out of the measure.
        if (std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end())
            group->Generate(*this);
    }
    styles.ApplyAfter(*this);
    // Generated changes can leave the events out of order, and the binary searches in
    // InsertInOrder and AddEventAtRank need them sorted.
    SortEvents(kModePerformed);
}

void CMidiMeasure::AddGroup(CMidiNoteGroup* group) {
    // The group is asked first; when its AddMeasure answers true, nothing more is done here.
    // Otherwise the measure lists the group itself, once only, and keeps the list in order of
    // precedence.
    if (!group || group->AddMeasure(this))
        return;
    if (std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end())
        return;
    m_groups.push_back(group);
    std::stable_sort(m_groups.begin(), m_groups.end(), MidiNoteGroupPrecedes);
}

void CMidiMeasure::RemoveGroup(CMidiNoteGroup* group) {
    if (!group || group->RemoveMeasure(this))
        return;
    m_groups.erase(std::remove(m_groups.begin(), m_groups.end(), group), m_groups.end());
}

void CMidiMeasure::RemoveAllGroups() {
    // The front is read afresh on each pass, as every removal shifts the list. The loop relies on
    // each RemoveGroup shortening m_groups, so a group whose RemoveMeasure answers true must have
    // left the list by then.
    while (!m_groups.empty())
        RemoveGroup(m_groups.front());
}

void CMidiMeasure::MarkAll(bool /*includeSelf*/) {
    for (CMidiTrackEvent* event : m_events)
        event->Mark();
}

void CMidiMeasure::UnmarkAll(bool includeSelf) {
    for (CMidiTrackEvent* event : m_events)
        event->Unmark();
    if (includeSelf)
        Unmark();
}

void CMidiMeasure::SelectRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) {
    TakeRange(start, end, GetExtent());
    Select();
    // The bounds are read back after TakeRange, as it may have fitted them to the measure. A
    // negative bound leaves that side open; the other values are inclusive, so an event exactly at
    // `to` is selected.
    const std::int32_t from = GetRangeStart();
    const std::int32_t to = GetRangeEnd();
    for (CMidiTrackEvent* event : m_events) {
        if (from >= 0 && event->GetOffset() < from)
            continue;
        // The list runs in time order, so nothing behind this event can lie in the range.
        if (to >= 0 && event->GetOffset() > to)
            break;
        if (const auto* channelEvent = dynamic_cast<const CMidiEvent*>(event)) {
            const int channel = channelEvent->GetChannelIndex();
            // An event without instrument has no channel to filter by.
            if (channel >= 0 && !(channelMask >> (channel % 32) & 1u))
                continue;
        }
        event->Select();
    }
}

void CMidiMeasure::SelectAll(bool includeSelf) {
    // A range left from SelectRange would limit the selection to part of the bar, so it goes
    // before the whole bar is selected; DeselectAll drops it too.
    ClearRange();
    if (includeSelf)
        Select();
    for (CMidiTrackEvent* event : m_events)
        event->Select();
}

void CMidiMeasure::DeselectAll(bool includeSelf) {
    ClearRange();
    for (CMidiTrackEvent* event : m_events)
        event->Deselect();
    if (includeSelf)
        Deselect();
}

void CMidiMeasure::SetCopyMarkAll(bool value, bool includeSelf) {
    for (CMidiTrackEvent* event : m_events)
        event->SetCopyMark(value);
    if (includeSelf)
        SetCopyMark(value);
}

void CMidiMeasure::TakeSelectionAll(bool includeSelf) {
    for (CMidiTrackEvent* event : m_events)
        event->TakeSelection();
    if (includeSelf)
        TakeSelection();
}

void CMidiMeasure::FlushPartUpdates(bool reapplyStyles) {
    if (m_track)
        m_track->FlushPartUpdates(reapplyStyles);
}

}  // namespace corv
