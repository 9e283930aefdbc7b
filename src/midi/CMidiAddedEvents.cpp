/*
 * Reuses, orders and deletes the events a group made, kept as one flat vector of pointers. A
 * regeneration opens a run with BeginRun, takes or inserts events at its positions, and ends with
 * EraseRange over what is left. The clearing methods and EraseRange only choose events; Delete
 * alone takes them off the list and destroys them. Runs are found by scanning for neighbours of
 * one measure, so the list must stay grouped by measure.
 */
#include "midi/CMidiAddedEvents.h"

#include <algorithm>

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrackEvent.h"

namespace corv {

namespace {

// Answers -1 for an event without a measure or system, so unplaced events sort before those of
// system 0.
int SystemIndexOf(const CMidiTrackEvent* event) {
    const CMidiMeasure* measure = event->GetMidiMeasure();
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    return system ? system->GetIndex() : -1;
}

}  // namespace

void CMidiAddedEvents::ClearAll(bool withTieChains) {
    Delete(m_events, withTieChains);
}

void CMidiAddedEvents::ClearMeasure(const CMidiMeasure* measure, bool withTieChains) {
    ClearWhere([measure](const CMidiTrackEvent& event) { return event.GetMidiMeasure() == measure; }, withTieChains);
}

void CMidiAddedEvents::RemoveStale(const std::vector<CMidiMeasure*>& measures, bool withTieChains) {
    ClearWhere(
        [&measures](const CMidiTrackEvent& event) {
            const CMidiMeasure* measure = event.GetMidiMeasure();
            return !measure || std::find(measures.begin(), measures.end(), measure) == measures.end();
        },
        withTieChains);
}

// The picks are gathered first because Delete changes m_events, which would break the loop over
// it.
void CMidiAddedEvents::ClearWhere(const std::function<bool(const CMidiTrackEvent&)>& doomed, bool withTieChains) {
    std::vector<CMidiTrackEvent*> events;
    for (CMidiTrackEvent* event : m_events) {
        if (doomed(*event))
            events.push_back(event);
    }
    Delete(std::move(events), withTieChains);
}

// A run taken to its end gives first equal to last, so nothing is deleted. For a run of 4 to 7
// with two events taken, next is 6 and only the event at 6 goes.
void CMidiAddedEvents::EraseRange(std::size_t first, std::size_t last, bool withTieChains) {
    last = std::min(last, m_events.size());
    if (first >= last)
        return;
    Delete(std::vector<CMidiTrackEvent*>(m_events.begin() + static_cast<std::ptrdiff_t>(first),
                                         m_events.begin() + static_cast<std::ptrdiff_t>(last)),
           withTieChains);
}

std::size_t CMidiAddedEvents::FirstInMeasure(const CMidiMeasure* measure) const {
    const auto found = std::find_if(m_events.begin(), m_events.end(), [measure](const CMidiTrackEvent* event) {
        return event->GetMidiMeasure() == measure;
    });
    return static_cast<std::size_t>(found - m_events.begin());
}

// Stops at the first event of another measure, so a later, separated event of the same measure is
// not counted.
std::size_t CMidiAddedEvents::EndOfRun(const CMidiMeasure* measure) const {
    std::size_t position = FirstInMeasure(measure);
    while (position < m_events.size() && m_events[position]->GetMidiMeasure() == measure)
        ++position;
    return position;
}

void CMidiAddedEvents::Forget(const CMidiTrackEvent* event) {
    if (!m_busy)
        m_events.erase(std::remove(m_events.begin(), m_events.end(), event), m_events.end());
}

// The sort is stable: events of one system at equal offsets keep the order the group made them in.
// Positions held by an open run mean nothing afterwards.
void CMidiAddedEvents::SortByTime() {
    std::stable_sort(m_events.begin(), m_events.end(), [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) {
        const int systemA = SystemIndexOf(a);
        const int systemB = SystemIndexOf(b);
        if (systemA != systemB)
            return systemA < systemB;
        return a->GetOffset() < b->GetOffset();
    });
}

// The run holds positions, not measures, so a new note that lies in no measure yet still counts as
// part of it. Forget or SortByTime during the run would shift what the positions name.
CMidiAddedEvents::TRun CMidiAddedEvents::BeginRun(const CMidiMeasure& measure) const {
    return {FirstInMeasure(&measure), EndOfRun(&measure)};
}

CMidiTrackEvent* CMidiAddedEvents::TakeNext(TRun& run) {
    if (run.next >= run.end || run.next >= m_events.size())
        return nullptr;
    return m_events[run.next++];
}

// Expects the run to be used up: next jumps to the new end, so events not yet taken would be
// skipped and survive FinishRun. A run of 5 to 5 becomes 6 to 6, and the following measures'
// events move up by one.
void CMidiAddedEvents::InsertInRun(TRun& run, CMidiTrackEvent* event, CMidiNoteGroup& owner) {
    event->SetOwnerGroup(&owner);
    const std::size_t at = std::min(run.end, m_events.size());
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(at), event);
    ++run.end;
    run.next = run.end;
}

CMidiNote* CMidiAddedEvents::TakeNote(TRun& run, const CMidiNote& from, CMidiNoteGroup& owner) {
    // Events of other kinds in the run are passed over and go when the run finishes.
    CMidiNote* note = nullptr;
    while (!note && run.next < run.end && run.next < m_events.size()) {
        note = dynamic_cast<CMidiNote*>(m_events[run.next]);
        if (note)
            ++run.next;
        else
            std::rotate(m_events.begin() + static_cast<std::ptrdiff_t>(run.next),
                        m_events.begin() + static_cast<std::ptrdiff_t>(run.next) + 1,
                        m_events.begin() + static_cast<std::ptrdiff_t>(run.end));
    }
    if (note) {
        // A reused note still carries the links of its last use; they are cut on both sides, so no
        // old chain leads into the new copy.
        note->SetTieNext(nullptr);
        note->SetTiePrevious(nullptr);
        note->SetAddedNext(nullptr);
        if (CMidiNote* previous = note->GetAddedPrevious())
            previous->SetAddedNext(nullptr);
        note->CopyFrom(from);
        // The chord may have moved to another voice since the note was made: it plays the instrument its
        // source note plays now.
        note->SetInstrument(from.GetInstrument());
        return note;
    }
    CMidi* midi = from.GetMidi();
    note = new CMidiNote(midi ? midi->NewObjectId() : 0, from);
    note->SetInstrument(from.GetInstrument());
    InsertInRun(run, note, owner);
    return note;
}

// Null and already listed events are ignored, since a second entry would name the same event
// twice. The event goes to the end of the list, so it is outside its measure's run while other
// measures' events lie between.
void CMidiAddedEvents::Adopt(CMidiTrackEvent* event, CMidiNoteGroup& owner) {
    if (!event || std::find(m_events.begin(), m_events.end(), event) != m_events.end())
        return;
    event->SetOwnerGroup(&owner);
    m_events.push_back(event);
}

void CMidiAddedEvents::Delete(std::vector<CMidiTrackEvent*> doomed, bool withTieChains) {
    if (doomed.empty())
        return;
    // The later notes of a chain the same group made go with its first.
    const std::size_t listed = doomed.size();
    // Only the events asked for are starting points, as each walk already follows its chain to the
    // first note of another owner or none. From A tied to B and C, a request for A gives A, B, C,
    // and the loop below deletes C, B, A. The search before adding prevents a double deletion.
    for (std::size_t i = 0; withTieChains && i < listed; ++i) {
        auto* note = dynamic_cast<CMidiNote*>(doomed[i]);
        for (CMidiNote* next = note ? note->GetTieNext() : nullptr;
             next && next->GetOwnerGroup() && next->GetOwnerGroup() == note->GetOwnerGroup();
             next = next->GetTieNext()) {
            if (std::find(doomed.begin(), doomed.end(), next) == doomed.end())
                doomed.push_back(next);
        }
    }
    // The pointers leave the list before any event dies, so it never holds a deleted one.
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [&doomed](const CMidiTrackEvent* event) {
                                      return std::find(doomed.begin(), doomed.end(), event) != doomed.end();
                                  }),
                   m_events.end());
    m_busy = true;
    // The last of a chain first, so that every deletion leaves a settled chain behind.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        CMidiTrackEvent* event = *it;
        // An event not placed in a measure has none to remove it and is deleted directly.
        if (CMidiMeasure* measure = event->GetMidiMeasure())
            measure->RemoveEvent(event, true);
        else
            delete event;
    }
    m_busy = false;
}

}  // namespace corv
