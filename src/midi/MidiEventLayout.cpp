// The order of measures' events and the ids of tie chains' continuations, recorded and restored around edits.

#include "midi/MidiEventLayout.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <unordered_map>

#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"

namespace corv {

namespace {

// Records where the events of measures stand and how their tie chains run, and later puts a model
// back into that state. Capturing fills two maps, event entries by track and measure and chains by
// the id of their first note; Restore compares them with the model by id, so event objects made
// anew still match. Its steps depend on each other: events go to their measures, chains get their
// notes and ids, events are placed again, and only then are lists reordered. The keeper runs this
// around an operation, Before recording and After restoring or recording the wanted layout.
std::int64_t KeyOf(const CMidiTrackEvent& event) {
    // An end event is known by its note, so both get distinct keys: note 12 has key 12, its end
    // event -12. An end event without an owner gets 0, which Place passes over.
    if (const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(&event))
        return -static_cast<std::int64_t>(end->GetOwner() ? end->GetOwner()->GetId() : 0);
    return event.GetId();
}

// The longest chain walked: a damaged chain that loops ends there.
constexpr int kMaxChainNotes = 100000;

// Lists the notes tied after the head in chain order, without the head. A loop back to the head
// ends the walk at once; a loop that bypasses it ends at the limit.
std::vector<CMidiNote*> ContinuationsOf(const CMidiNote& head) {
    std::vector<CMidiNote*> notes;
    for (CMidiNote* next = head.GetTieNext(); next && next != &head && notes.size() < kMaxChainNotes;
         next = next->GetTieNext())
        notes.push_back(next);
    return notes;
}

const CMidiTrack* FindTrack(const CMidi& midi, std::int32_t trackId) {
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        if (const CMidiTrack* track = midi.GetPart(p)->FindTrackById(trackId))
            return track;
    }
    return nullptr;
}

// The default range is empty, since its end lies before its start, so only the event's own
// measures are recorded. A null event records the whole model.
std::shared_ptr<CMidiEventLayout> LayoutAround(const CMidi& midi, const CMidiTrackEvent* event, std::int64_t from = 0,
                                               std::int64_t to = -1) {
    auto layout = std::make_shared<CMidiEventLayout>();
    if (event)
        layout->CaptureAround(*event, from, to);
    else
        layout->CaptureAll(midi);
    return layout;
}

}  // namespace

void CMidiEventLayout::Capture(const CMidiMeasure& measure) {
    // The track's id is half of the map key, so a measure outside a track cannot be recorded.
    const CMidiTrack* track = measure.GetTrack();
    if (!track)
        return;
    const auto [slot, fresh] = m_orders.try_emplace({track->GetId(), measure.GetId()});
    // CaptureAround can reach one measure both by ticks and by chain. Returning here also keeps
    // the chain entries below from being appended twice.
    if (!fresh)
        return;
    slot->second.reserve(measure.GetEvents().size());
    for (const CMidiTrackEvent* event : measure.GetEvents()) {
        slot->second.push_back({KeyOf(*event), event->GetOffset(), event->GetNotatedOffset()});
        const auto* note = dynamic_cast<const CMidiNote*>(event);
        // A continuation is recorded with its head only, so a chain is missing when just a later
        // measure of it is captured.
        if (!note || note->GetTiePrevious())
            continue;
        // There is one more duration than ids: the chain 5, 8, 9 is stored under 5 with ids 8 and
        // 9 and three duration pairs. RestoreChain checks for this.
        TChain& chain = m_chains[note->GetId()];
        chain.durations.emplace_back(note->GetDuration(), note->GetNotatedDuration());
        for (const CMidiNote* next : ContinuationsOf(*note)) {
            chain.ids.push_back(next->GetId());
            chain.durations.emplace_back(next->GetDuration(), next->GetNotatedDuration());
        }
    }
}

void CMidiEventLayout::CaptureAll(const CMidi& midi) {
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart& part = *midi.GetPart(p);
        for (int t = 0; t < part.GetTrackCount(false); ++t) {
            const CMidiTrack& track = *part.GetTrack(t);
            for (int m = 0; m < track.GetMeasureCount(); ++m)
                Capture(*track.GetMeasure(m));
        }
    }
}

void CMidiEventLayout::CaptureAround(const CMidiTrackEvent& event, std::int64_t from, std::int64_t to) {
    if (const CMidiTrack* track = to >= from ? event.GetTrack() : nullptr) {
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            const CMidiMeasure& measure = *track->GetMeasure(m);
            // Both comparisons include equality: with `from` and `to` at 1920, a measure ending at
            // 1920 is taken as well as one starting there.
            if (measure.GetEndTick() >= from && measure.GetStartTick() <= to)
                Capture(measure);
        }
    }
    const auto* note = dynamic_cast<const CMidiNote*>(&event);
    int steps = 0;
    // Goes back to the chain's first note, since the event may be any note of it. A damaged chain
    // stops the walk on its return to the event or at the step limit.
    while (note && note->GetTiePrevious() && note->GetTiePrevious() != &event && steps++ < kMaxChainNotes)
        note = note->GetTiePrevious();
    if (!note) {
        if (const CMidiMeasure* measure = event.GetMidiMeasure())
            Capture(*measure);
        return;
    }
    if (const CMidiMeasure* measure = note->GetMidiMeasure())
        Capture(*measure);
    for (const CMidiNote* next : ContinuationsOf(*note)) {
        if (const CMidiMeasure* measure = next->GetMidiMeasure())
            Capture(*measure);
    }
}

void CMidiEventLayout::Place(CMidiMeasure& measure, const std::vector<TEntry>& entries) {
    CMidiTrack* track = measure.GetTrack();
    for (const TEntry& entry : entries) {
        // End events follow their notes.
        if (entry.key <= 0 || entry.key > INT32_MAX)
            continue;
        const auto id = static_cast<std::int32_t>(entry.key);
        CMidiTrackEvent* event = measure.FindEvent(id);
        // An event that an edit moved to another measure is found through the track; one found in
        // neither place is skipped.
        if (!event && track)
            event = track->FindEventById(id);
        CMidiMeasure* from = event ? event->GetMidiMeasure() : nullptr;
        // An event already in place must not be taken out and added again, as that would put it
        // behind its equals.
        if (!from || (from == &measure && event->GetOffset() == entry.offset &&
                      event->GetNotatedOffset() == entry.notatedOffset))
            continue;
        from->RemoveEvent(event, false);
        // The offsets are set while the event is in no list, because AddEvent chooses the position
        // by them.
        event->SetOffsets(entry.offset, entry.notatedOffset);
        measure.AddEvent(event);
    }
}

void CMidiEventLayout::RestoreChain(CMidiNote& head, const TChain& chain) {
    std::vector<CMidiNote*> notes = ContinuationsOf(head);
    // The end event is placed again only when the chain changed: placing it moves it behind its equals.
    bool changed = notes.size() != chain.ids.size();
    if (notes.size() > chain.ids.size()) {
        // The last surplus note first, as a chain is cut short.
        CMidiNote* last = chain.ids.empty() ? &head : notes[chain.ids.size() - 1];
        last->SetTieNext(nullptr);
        // Counts down to the first surplus index: with four continuations and two recorded, it
        // removes index 3, then 2.
        for (std::size_t i = notes.size(); i-- > chain.ids.size();) {
            if (CMidiMeasure* holder = notes[i]->GetMidiMeasure())
                holder->RemoveEvent(notes[i], true);
            else
                delete notes[i];
        }
        // Drops the pointers to the notes just deleted before the list is used again.
        notes.resize(chain.ids.size());
    }
    // Missing notes are made again after the last, as a chain is lengthened; the places are restored after.
    while (notes.size() < chain.ids.size()) {
        CMidiNote* last = notes.empty() ? &head : notes.back();
        CMidiMeasure* measure = last->GetMidiMeasure();
        CMidiMeasure* next = measure ? measure->GetNext() : nullptr;
        // A continuation needs a following measure to lie in; at the end of the track the chain
        // stays shorter than recorded.
        if (!next)
            break;
        // The count of notes so far is the index of the next id: with one continuation present,
        // the new note takes ids[1].
        auto* continuation = new CMidiNote(chain.ids[notes.size()], *last);
        continuation->SetInstrument(last->GetInstrument());
        continuation->SetOffsets(0, 0);
        next->AddEvent(continuation);
        last->SetTieNext(continuation);
        notes.push_back(continuation);
    }
    // Ids and durations are paired by position, so an incomplete chain gets none of them.
    if (notes.size() != chain.ids.size() || chain.durations.size() != notes.size() + 1)
        return;
    // With the head in front, index i matches durations[i], while the ids, which leave out the
    // head, are read at i - 1.
    notes.insert(notes.begin(), &head);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i > 0)
            notes[i]->SetIdOfCopy(chain.ids[i - 1]);
        const auto [duration, notated] = chain.durations[i];
        if (notes[i]->GetDuration() != duration || notes[i]->GetNotatedDuration() != notated) {
            notes[i]->SetDurations(duration, notated);
            changed = true;
        }
    }
    if (changed)
        head.UpdateEndEvent();
}

// Recorded measures that the model does not hold are absent from the result, so each lookup must
// allow for a miss.
std::map<CMidiEventLayout::TMeasureKey, CMidiMeasure*> CMidiEventLayout::FindRecordedMeasures(const CMidi& midi) const {
    std::map<TMeasureKey, CMidiMeasure*> found;
    // Each track's measures walked once: a search by id for every recorded measure would take time that grows
    // with the square of a long track's length, as a restore of every measure does.
    std::optional<std::int32_t> walked;
    for (const auto& [key, entries] : m_orders) {
        // The keys come in track order.
        if (walked == key.first)
            continue;
        walked = key.first;
        const CMidiTrack* track = FindTrack(midi, key.first);
        for (int m = 0; track && m < track->GetMeasureCount(); ++m) {
            CMidiMeasure* measure = track->GetMeasure(m);
            if (m_orders.count({key.first, measure->GetId()}) > 0)
                found.emplace(TMeasureKey{key.first, measure->GetId()}, measure);
        }
    }
    return found;
}

void CMidiEventLayout::Restore(CMidi& midi) const {
    if (m_orders.empty())
        return;
    // Measures are neither made nor deleted below: they are looked up once.
    const std::map<TMeasureKey, CMidiMeasure*> measures = FindRecordedMeasures(midi);
    const auto find = [&measures](const TMeasureKey& key) {
        const auto found = measures.find(key);
        return found == measures.end() ? nullptr : found->second;
    };
    auto place = [&] {
        for (const auto& [trackAndMeasure, entries] : m_orders) {
            if (CMidiMeasure* measure = find(trackAndMeasure))
                Place(*measure, entries);
        }
    };
    place();
    // The chains next: their notes take their recorded ids before the orders are matched by id.
    std::vector<CMidiNote*> heads;
    // Heads are gathered before any chain is mended, because RestoreChain adds and removes events
    // in the lists walked here. It deletes only notes tied after a head, so the gathered pointers
    // stay valid.
    for (const auto& [trackAndMeasure, keys] : m_orders) {
        const CMidiMeasure* measure = find(trackAndMeasure);
        for (CMidiTrackEvent* event : measure ? measure->GetEvents() : std::vector<CMidiTrackEvent*>{}) {
            auto* head = dynamic_cast<CMidiNote*>(event);
            if (head && !head->GetTiePrevious() && m_chains.count(head->GetId()) > 0)
                heads.push_back(head);
        }
    }
    for (CMidiNote* head : heads)
        RestoreChain(*head, m_chains.at(head->GetId()));
    // Continuations that took their ids only now find their places.
    place();
    for (const auto& [trackAndMeasure, keys] : m_orders) {
        CMidiMeasure* measure = find(trackAndMeasure);
        // Equal counts are required first; the key lookup below then shows whether the events are
        // the recorded ones.
        if (!measure || measure->GetEvents().size() != keys.size())
            continue;
        std::unordered_map<TKey, CMidiTrackEvent*> byKey;
        for (CMidiTrackEvent* event : measure->GetEvents())
            byKey.emplace(KeyOf(*event), event);
        std::vector<CMidiTrackEvent*> order;
        order.reserve(keys.size());
        for (const TEntry& entry : keys) {
            const auto found = byKey.find(entry.key);
            // One missing key leaves the order short, and the size check after the loop then keeps
            // the measure as it is.
            if (found == byKey.end())
                break;
            order.push_back(found->second);
        }
        if (order.size() == keys.size())
            measure->Reorder(order);
    }
}

void CMidiLayoutKeeper::Before(const CMidi& midi, const CMidiTrackEvent* event, std::int64_t from, std::int64_t to) {
    // Kept apart from m_before until After runs, so an execution that fails leaves the inverse's
    // layout unchanged.
    m_pending = LayoutAround(midi, event, from, to);
}

void CMidiLayoutKeeper::After(CMidi& midi, const CMidiTrackEvent* event) {
    // Without a wanted layout, the first run records its own result here, and later runs restore
    // that one.
    if (m_wanted)
        m_wanted->Restore(midi);
    else
        m_wanted = LayoutAround(midi, event);
    // The move empties m_pending, so each After needs its own Before; without one, m_before would
    // become null.
    m_before = std::move(m_pending);
}

}  // namespace corv
