/*
 * Keeps one track as an owned, ordered list of measures and does the work that spans them:
 * stepping through events, placing events by absolute tick, splitting long notes into tied pieces,
 * and keeping the end of track and the automatic program changes in line with the contents.
 * Measures that come or go pass through PlaceMeasure or TakeMeasure, which settle links, system
 * slots and instrument counts in a fixed order. Ticks are turned into measures through the part's
 * systems. The instrument counts call for program changes, and m_changingAutoPrograms stops the
 * bookings these cause from starting the same work again.
 */
#include "midi/CMidiTrack.h"

#include "midi/CMidiStyles.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>

#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiCaptions.h"
#include "midi/MidiStatus.h"
#include "midi/MidiViewHints.h"
#include "midi/OwnedObjects.h"
#include "model/CStaff.h"

namespace corv {

namespace {

// Status and type must both match: an end of track and a track name share the meta status and
// differ in the type alone.
bool IsKind(const CMidiTrackEvent* event, int status, int type) {
    return event->GetStatusByte() == status && event->GetSubType() == type;
}

bool IsEndOfTrack(const CMidiTrackEvent* event) {
    return IsKind(event, kMidiMeta, kMetaEndOfTrack);
}

// Tells whether a measure that comes or goes brings or takes such a program change with it, in
// which case the track has to settle them again.
bool HoldsAutoProgramChange(const CMidiMeasure& measure) {
    const std::vector<CMidiTrackEvent*>& events = measure.GetEvents();
    return std::any_of(events.begin(), events.end(), [](const CMidiTrackEvent* event) {
        const auto* change = dynamic_cast<const CMidiProgramChange*>(event);
        return change && change->FollowsInstrument();
    });
}

}  // namespace

// The styles group is made at once because AddStyle and RemoveStyle use it without a null test.
CMidiTrack::CMidiTrack(std::int32_t id, CMidiPart* part, bool conductor)
    : CMidiRangeSelectionObject(id),
      m_part(part),
      m_styles(std::make_unique<CMidiStylesGroup>()),
      m_conductor(conductor) {}

CMidiTrack::~CMidiTrack() {
    // The end-of-track event points back at its keeping track. The link is cut while the event
    // still exists, before the measures below are destroyed.
    if (m_endOfTrack)
        m_endOfTrack->SetKeepingTrack(nullptr);
    // Measures go first to last, each with its events; they stop booking with this track first.
    for (auto& measure : m_measures) {
        // Uses are given back while the measure still has its track; after SetTrack(nullptr) it
        // would have no track to book with.
        measure->ReleaseInstrumentUses();
        measure->SetTrack(nullptr);
    }
    // Reset one by one, since the standard doesn't fix the order in which clear() destroys the
    // elements of a vector.
    for (auto& measure : m_measures)
        measure.reset();
    m_measures.clear();
}

CMidi* CMidiTrack::GetMidi() const {
    return m_part ? m_part->GetMidi() : nullptr;
}

IMidiPathObject* CMidiTrack::GetPathOwner(int level) const {
    return level == kPart ? m_part : nullptr;
}

// A part whose first track number is 5 gives the track in slot 2 the index 7; without a part the
// slot index stands alone.
int CMidiTrack::GetGlobalIndex() const {
    return m_part ? m_part->GetFirstGlobalTrackNumber() + m_slotIndex : m_slotIndex;
}

// A staff's name goes before m_name, which matters only for tracks without a staff and is filled
// from the track-name event by RefreshNameFromMeta.
std::string CMidiTrack::GetName() const {
    if (const CStaff* staff = GetStaff())
        return staff->GetName();
    return m_name;
}

namespace {
// The first track-name event in measure order wins; later ones are left unread.
CMidiMetaText* FirstTrackNameText(const CMidiTrack& track) {
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        const CMidiMeasure* measure = track.GetMeasure(m);
        // The conditional yields a vector by value, either a copy of the event pointers or an
        // empty list for a null measure, and the range-for keeps it alive for the loop.
        for (CMidiTrackEvent* event : measure ? measure->GetEvents() : std::vector<CMidiTrackEvent*>{}) {
            if (IsKind(event, kMidiMeta, kMetaTrackName))
                if (auto* text = dynamic_cast<CMidiMetaText*>(event))
                    return text;
        }
    }
    return nullptr;
}
}  // namespace

// With a staff the name is stored there, as name and abbreviation alike. Without one it lives in a
// track-name event, which is inserted at the start of the first measure if the track has none; a
// track without measures therefore returns false.
bool CMidiTrack::SetNameWithUndo(COperationRecorder* recorder, const std::string& name) {
    if (CStaff* staff = GetStaff())
        return staff->SetNameAndAbbreviationWithUndo(recorder, name, name);
    CMidiMetaText* text = FirstTrackNameText(*this);
    if (text == nullptr) {
        CMidiMeasure* first = GetFirstMeasure();
        if (first == nullptr)
            return false;
        text = dynamic_cast<CMidiMetaText*>(
            CMidiTrackEvent::InsertWithUndo(recorder, *first, 0, kMidiMeta, kMetaTrackName));
        if (text == nullptr)
            return false;
    }
    const bool done = text->SetTextWithUndo(recorder, name);
    // The name is read back from the event, not taken from the argument, so m_name matches the
    // event even when SetTextWithUndo returned false.
    RefreshNameFromMeta();
    return done;
}

void CMidiTrack::RefreshNameFromMeta() {
    if (GetStaff() != nullptr)
        return;
    const CMidiMetaText* text = FirstTrackNameText(*this);
    // A track that has lost its name event gets an empty name instead of keeping the old one.
    SetName(text ? text->GetText() : std::string());
}

std::string CMidiTrack::GetCaption(bool shortForm) const {
    const CMidi* midi = GetMidi();
    // The long form is used only when it is asked for and there are at least two parts to tell
    // apart.
    const bool longForm = !shortForm && midi && midi->GetPartCount() >= 2;
    // Parts are counted from 1 here, so part index 0 becomes 1, which is also the number used
    // without a part. The slot index is passed on unchanged.
    const unsigned part = m_part ? static_cast<unsigned>(m_part->GetPartIndex() + 1) : 1;
    return MidiTrackCaption(part, static_cast<unsigned>(m_slotIndex), GetName(), !longForm);
}

CMidiMeasure* CMidiTrack::GetFirstMeasure() const {
    return m_measures.empty() ? nullptr : m_measures.front().get();
}

CMidiMeasure* CMidiTrack::GetLastMeasure() const {
    return m_measures.empty() ? nullptr : m_measures.back().get();
}

CMidiMeasure* CMidiTrack::GetMeasure(int n) const {
    return OwnedAt(m_measures, n);
}

int CMidiTrack::IndexOfMeasure(const CMidiMeasure* measure) const {
    return IndexOfOwned(m_measures, measure);
}

CMidiMeasure* CMidiTrack::FindMeasureById(std::int32_t id) const {
    return FindOwnedById(m_measures, id);
}

// The lookup goes through the part's systems and not through m_measures, so it gives null without
// a part and also where the system has no measure for this track.
CMidiMeasure* CMidiTrack::GetMeasureAt(std::int32_t tick, bool exclusive) const {
    const CMidiSystem* system = m_part ? m_part->FindSystemAt(tick, exclusive) : nullptr;
    return system ? system->GetMeasureForTrack(this) : nullptr;
}

void CMidiTrack::RelinkMeasures(int from) {
    // Starts one measure before `from`, because that neighbour's next link changes too. After an
    // insertion at 3 the loop begins at 2, whose next is now the new measure; for 0 the start is
    // held at 0.
    for (auto i = static_cast<std::size_t>(std::max(0, from - 1)); i < m_measures.size(); ++i) {
        ILinkedItem* previous = i > 0 ? m_measures[i - 1].get() : nullptr;
        ILinkedItem* next = i + 1 < m_measures.size() ? m_measures[i + 1].get() : nullptr;
        m_measures[i]->SetItemLinks(previous, next);
    }
}

// True for a track of the score part or without a part: its end of track is then kept on the end
// of the last measure's system. For other tracks UpdateEndOfTrack does nothing.
bool CMidiTrack::KeepsEndAtLastMeasure() const {
    return !m_part || m_part->GetScorePart();
}

// The measure must already stand in m_measures at `position`, since the relinking and the search
// for the first measure read that list. Track, system and links are set before the instrument uses
// are booked, because a booking can add a program change to the first measure.
void CMidiTrack::PlaceMeasure(CMidiMeasure& measure, CMidiSystem* system, int position) {
    measure.SetTrack(this);
    measure.SetSystem(system);
    if (system)
        system->SetMeasureSlot(m_slotIndex, &measure);
    RelinkMeasures(position);
    measure.AddInstrumentUses();
    // A new first measure takes the program changes the track sends from its start; a measure that comes
    // back with one of them may meet the one made while it was away.
    if (position == 0 || HoldsAutoProgramChange(measure))
        RefreshAutoProgramChanges();
    if (KeepsEndAtLastMeasure())
        UpdateEndOfTrack();
}

// Called before the list of measures changes, both when one is put in and when one is taken out.
void CMidiTrack::StopPlayback() const {
    if (CMidi* midi = GetMidi())
        midi->StopUnlessRecording();
}

bool CMidiTrack::AddMeasure(std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system) {
    if (!measure)
        return false;
    // Without a given system the measure takes the one at its own index: the fifth measure takes
    // system 4. If the part has no such system yet, one is appended.
    if (!system && m_part) {
        system = m_part->GetSystem(GetMeasureCount());
        if (!system)
            system = m_part->AppendSystem(false);
    }
    StopPlayback();
    // The reference is taken before the pointer moves into the vector; the measure itself stays
    // where it is in memory, so the reference remains good.
    CMidiMeasure& placed = *measure;
    m_measures.push_back(std::move(measure));
    PlaceMeasure(placed, system, GetMeasureCount() - 1);
    return true;
}

bool CMidiTrack::InsertMeasure(int position, std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system) {
    // A position equal to the measure count is allowed and puts the measure at the end. On refusal
    // the measure is destroyed with the argument that owns it.
    if (!measure || position < 0 || position > GetMeasureCount())
        return false;
    // Unlike AddMeasure, this doesn't append a system; if the part has none at this position, the
    // measure is placed without one.
    if (!system && m_part)
        system = m_part->GetSystem(position);
    StopPlayback();
    CMidiMeasure& placed = *measure;
    m_measures.insert(m_measures.begin() + position, std::move(measure));
    PlaceMeasure(placed, system, position);
    return true;
}

// Hands the measure over to the caller, or returns null and changes nothing if it isn't in this
// track. With `shift` the later measures move up one system each; without it the system is left
// with an empty slot.
std::unique_ptr<CMidiMeasure> CMidiTrack::TakeMeasure(CMidiMeasure* measure, bool shift) {
    const int index = IndexOfMeasure(measure);
    if (index < 0)
        return nullptr;
    StopPlayback();
    // The end of track doesn't leave with the measure. Where the track keeps it at the last
    // measure, UpdateEndOfTrack below puts it back, provided a measure remains.
    if (CMidiTrackEvent* end = GetEndOfTrack(); end && end->GetMidiMeasure() == measure)
        measure->RemoveEvent(end, true);
    // The track's program changes leave with its first measure: the next measure takes them.
    const bool heldAutoProgramChange = index == 0 || HoldsAutoProgramChange(*measure);
    // The uses go back while the measure still has its track. This can delete an automatic program
    // change, so whether the measure held one is read beforehand.
    measure->ReleaseInstrumentUses();
    if (m_part)
        m_part->RemovePending(measure);
    // Ownership moves out first, so the erase drops an empty pointer and doesn't destroy the
    // measure.
    std::unique_ptr<CMidiMeasure> taken = std::move(m_measures[static_cast<std::size_t>(index)]);
    m_measures.erase(m_measures.begin() + index);
    RelinkMeasures(index);
    taken->SetTrack(nullptr);
    taken->SetItemLinks(nullptr, nullptr);
    CMidiSystem* last = taken->GetSystem();
    // If systems A, B and C hold m0, m1 and m2 and m1 is taken, B gets m2 and C gets null; `last`
    // then stands on C.
    if (shift && last) {
        // Each later system's slot takes the measure of the system after it.
        for (CMidiSystem* system = last; system; system = system->GetNext()) {
            CMidiSystem* next = system->GetNext();
            system->SetMeasureSlot(m_slotIndex, next ? next->GetMeasure(m_slotIndex) : nullptr);
            last = system;
        }
    }
    // Without a shift the slot still points at the taken measure and has to be emptied. After a
    // shift the last slot has already been set to null.
    if (last && last->GetMeasure(m_slotIndex) == measure)
        last->SetMeasureSlot(m_slotIndex, nullptr);
    // This has to follow the erase: the refresh moves the program changes to the first measure as
    // the list now has it.
    if (heldAutoProgramChange)
        RefreshAutoProgramChanges();
    if (KeepsEndAtLastMeasure())
        UpdateEndOfTrack();
    return taken;
}

// The returned owner is a temporary, so the measure is destroyed as soon as the comparison is
// done.
bool CMidiTrack::RemoveMeasure(CMidiMeasure* measure, bool shift) {
    return TakeMeasure(measure, shift) != nullptr;
}

// Searches strictly before the tick, first in the measure found there and then in the earlier
// ones. The second lookup is a fallback for ticks where the plain one finds no measure.
CMidiTrackEvent* CMidiTrack::FindLastEventBefore(std::int32_t tick, int status, int type) const {
    const CMidiMeasure* measure = GetMeasureAt(tick, false);
    if (!measure)
        measure = GetMeasureAt(tick, true);
    if (!measure)
        return nullptr;
    // The measure is searched by offset: tick 2000 in a measure that starts at 1920 becomes 80.
    if (CMidiTrackEvent* found = measure->FindLastOfKindBefore(tick - measure->GetStartTick(), status, type))
        return found;
    // Back through the track's own list, which the measures' links follow: a search for the signature in force
    // may pass every measure of the track.
    for (int index = IndexOfMeasure(measure); index-- > 0;) {
        // From index 3 the loop visits 2, 1 and 0. An index of 0, or the negative one for a
        // measure not found, ends it before the first step.
        if (CMidiTrackEvent* found =
                m_measures[static_cast<std::size_t>(index)]->FindPreviousOfKind(nullptr, status, type))
            return found;
    }
    return nullptr;
}

// Starts just after the last matching event before the tick and goes on to the next one of the
// kind. If several stand on the tick, the first in track order is returned.
CMidiTrackEvent* CMidiTrack::FindEventAt(std::int32_t tick, int status, int type) const {
    const CMidiTrackEvent* before = FindLastEventBefore(tick, status, type);
    CMidiTrackEvent* event = before ? GetNextEvent(before) : nullptr;
    // With nothing of the kind earlier in the track there is no event to step from, so the search
    // begins in the measure at the tick.
    if (!before) {
        const CMidiMeasure* measure = GetMeasureAt(tick, false);
        event = measure ? measure->FindFirstOfKindAtOrAfter(tick - measure->GetStartTick(), status, type) : nullptr;
    }
    while (event && !IsKind(event, status, type))
        event = GetNextEvent(event);
    // The walk may have run past the tick, so the event counts only if its time is exactly right.
    return event && event->GetTime() == tick ? event : nullptr;
}

namespace {
// One step along the track's events, either way: `inMeasure` steps within a measure (from its end for null) and
// `neighbour` leads on to the measure to go on in when one runs out. Without an event the walk starts in
// `endMeasure`; an event outside the track has no neighbour.
CMidiTrackEvent* StepAlongTrack(const CMidiTrack& track, const CMidiTrackEvent* event, const CMidiMeasure* endMeasure,
                                CMidiTrackEvent* (CMidiMeasure::*inMeasure)(const CMidiTrackEvent*) const,
                                CMidiMeasure* (CMidiMeasure::*neighbour)() const) {
    // The member pointers let one loop serve both directions. An event that belongs to another
    // track, or to no measure, ends the walk here before it can wander into foreign measures.
    const CMidiMeasure* measure = event ? event->GetMidiMeasure() : endMeasure;
    if (event && (!measure || measure->GetTrack() != &track))
        return nullptr;
    // Measures without events are passed over: the loop goes on until a step finds something or no
    // neighbour is left.
    for (CMidiTrackEvent* found = measure ? (measure->*inMeasure)(event) : nullptr;;) {
        if (found)
            return found;
        measure = measure ? (measure->*neighbour)() : nullptr;
        if (!measure)
            return nullptr;
        found = (measure->*inMeasure)(nullptr);
    }
}
}  // namespace

// Null gives the first event of the track, so a full walk can begin with null and end when null
// comes back.
CMidiTrackEvent* CMidiTrack::GetNextEvent(const CMidiTrackEvent* event) const {
    return StepAlongTrack(*this, event, GetFirstMeasure(), &CMidiMeasure::GetNextEvent, &CMidiMeasure::GetNext);
}

CMidiTrackEvent* CMidiTrack::GetPrevEvent(const CMidiTrackEvent* event) const {
    return StepAlongTrack(*this, event, GetLastMeasure(), &CMidiMeasure::GetPreviousEvent, &CMidiMeasure::GetPrevious);
}

// The given event itself is not returned, even if it matches; null searches from the start of the
// track.
CMidiTrackEvent* CMidiTrack::FindNextEvent(const CMidiTrackEvent* event, int status, int type) const {
    CMidiTrackEvent* next = GetNextEvent(event);
    while (next && !IsKind(next, status, type))
        next = GetNextEvent(next);
    return next;
}

CMidiTrackEvent* CMidiTrack::FindPrevEvent(const CMidiTrackEvent* event, int status, int type) const {
    CMidiTrackEvent* previous = GetPrevEvent(event);
    while (previous && !IsKind(previous, status, type))
        previous = GetPrevEvent(previous);
    return previous;
}

CMidiTrackEvent* CMidiTrack::FindEventById(std::int32_t id) const {
    for (const auto& measure : m_measures) {
        if (CMidiTrackEvent* event = measure->FindEvent(id))
            return event;
    }
    return nullptr;
}

// Looks at the last measure that has events and at no earlier one; a track without events gives 0.
std::int32_t CMidiTrack::GetLastEventTime() const {
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it) {
        if ((*it)->GetEventCount() == 0)
            continue;
        // The list is in played order, and a note's end event stands in it at the note's played end; its
        // written end may lie later. Whatever the measure holds ends by the latest of these times.
        std::int32_t latest = INT32_MIN;
        // If a note's end is played at 1900 but written at 1920, the result is 1920.
        for (const CMidiTrackEvent* event : (*it)->GetEvents())
            latest = std::max({latest, event->GetTime(), event->GetNotatedTime()});
        return latest;
    }
    return 0;
}

bool CMidiTrack::MoveEvent(CMidiTrackEvent* event, std::int32_t tick, bool allowAtEnd) {
    // A note takes its tied continuations along; -1 tells MoveNote to keep the present length of
    // the whole chain.
    if (auto* note = dynamic_cast<CMidiNote*>(event))
        return MoveNote(note, tick, -1);
    if (!event)
        return false;
    const CMidiMeasure* measure = event->GetMidiMeasure();
    // An event already at the tick in this track is left untouched and counts as moved.
    if (measure && measure->GetTrack() == this && event->GetTime() == tick)
        return true;
    return PlaceAt(event, tick, allowAtEnd);
}

// Unlike MoveEvent this places a note by itself, without laying out its tied continuations again,
// and doesn't let an event stand on a measure's end.
bool CMidiTrack::PlaceEvent(CMidiTrackEvent* event, std::int32_t tick) {
    if (!event)
        return false;
    const CMidiMeasure* measure = event->GetMidiMeasure();
    if (measure && measure->GetTrack() == this && event->GetTime() == tick)
        return true;
    return PlaceAt(event, tick, false);
}

// Tries the event's present measure first and otherwise moves it to the measure of the system at
// the tick, extending the part if needed. Negative ticks become 0. On false the event hasn't been
// handed over, so the caller still owns one it has just created.
bool CMidiTrack::PlaceAt(CMidiTrackEvent* event, std::int32_t tick, bool allowAtEnd) {
    tick = std::max(tick, 0);
    CMidiMeasure* measure = event->GetMidiMeasure();
    if (measure && measure->GetTrack() == this && measure->GetSystem()) {
        const std::int32_t start = measure->GetStartTick();
        const std::int32_t end = measure->GetEndTick();
        // An event that may stand on a measure's end (the end of track) stands on the end of the measure
        // before rather than on this one's start, as where a fresh placement puts it: a move back to where it
        // was then gives the measure it left back empty.
        const bool fromStart = tick > start || (tick == start && !(allowAtEnd && measure->GetPrevious()));
        // A measure covers its start but not its end: with 1920 to 3840, tick 3840 belongs to the
        // next measure unless `allowAtEnd` is set.
        if (fromStart && (tick < end || (allowAtEnd && tick == end))) {
            // Played and written offsets are set alike, so a difference between them doesn't
            // outlast the move.
            event->SetOffsets(tick - start, tick - start);
            measure->RepositionEvent(event, nullptr);
            return true;
        }
    }
    // A tick in a system where the track has no measure is refused with the event left where it is.
    CMidiSystem* system = m_part ? m_part->ExtendTo(tick, allowAtEnd) : nullptr;
    CMidiMeasure* target = system ? system->GetMeasureForTrack(this) : nullptr;
    if (!target)
        return false;
    // False takes the event out without deleting it, as it is added to the target next.
    if (measure)
        measure->RemoveEvent(event, false);
    event->SetOffsets(tick - system->GetStartTick(), tick - system->GetStartTick());
    target->AddEvent(event);
    return true;
}

bool CMidiTrack::MoveNote(CMidiNote* note, std::int32_t tick, std::int32_t duration) {
    if (!note)
        return false;
    // A negative duration stands for the present length of the whole tie chain, not just of its
    // first note.
    if (duration < 0)
        duration = note->GetTieChainLength(kModePerformed);
    const CMidiMeasure* measure = note->GetMidiMeasure();
    if (measure && measure->GetTrack() == this && note->GetTime() == tick &&
        note->GetTieChainLength(kModePerformed) == duration)
        return true;
    if (!PlaceAt(note, tick, false))
        return false;
    return ApplyNoteDuration(note, duration);
}

// Lays a duration out from the note on, one tied piece per measure. With measures of 1920, a note
// at offset 1440 lasting 3000 becomes pieces of 480, 1920 and 600. Existing continuations are used
// again, missing ones are created and those left over are deleted.
bool CMidiTrack::ApplyNoteDuration(CMidiNote* note, std::int32_t duration) {
    CMidiMeasure* measure = note ? note->GetMidiMeasure() : nullptr;
    if (!measure || measure->GetTrack() != this)
        return false;
    CMidi* midi = GetMidi();
    CMidiNote* current = note;
    std::int64_t room = std::max(0, measure->GetLength() - note->GetOffset());
    std::int64_t left = duration;
    // A note that ends exactly on the measure's end fits, so no empty continuation is made.
    while (left > room) {
        CMidiMeasure* nextMeasure = measure->GetNext();
        // At the end of the track the part is extended by a tick on the measure's end, and the
        // next measure is then asked for again.
        if (!nextMeasure && m_part) {
            m_part->ExtendTo(measure->GetEndTick(), false);
            nextMeasure = measure->GetNext();
        }
        // With no measure to go on in, the current piece keeps all that is left, even beyond its
        // measure's end.
        if (!nextMeasure)
            break;
        current->SetDuration(static_cast<std::int32_t>(room));
        CMidiNote* continuation = current->GetTieNext();
        // The new piece copies the current one under its own id. Its offset is set before it
        // enters the measure, whose list is kept in played order.
        if (!continuation) {
            continuation = new CMidiNote(midi ? midi->NewObjectId() : 0, *current);
            continuation->SetInstrument(current->GetInstrument());
            continuation->SetOffsets(0, 0);
            nextMeasure->AddEvent(continuation);
            current->SetTieNext(continuation);
        } else if (continuation->GetMidiMeasure() != nextMeasure || continuation->GetOffset() != 0) {
            // A continuation standing elsewhere is taken out undeleted and put at the start of the
            // next measure.
            if (CMidiMeasure* old = continuation->GetMidiMeasure())
                old->RemoveEvent(continuation, false);
            continuation->SetOffsets(0, 0);
            nextMeasure->AddEvent(continuation);
        }
        left -= room;
        room = nextMeasure->GetLength();
        current = continuation;
        measure = nextMeasure;
    }
    // Continuations beyond the new end go, from the last one back.
    std::vector<CMidiNote*> surplus;
    // The pieces are gathered before the tie is cut, since afterwards they can't be reached from
    // the current note.
    for (CMidiNote* extra = current->GetTieNext(); extra; extra = extra->GetTieNext())
        surplus.push_back(extra);
    current->SetTieNext(nullptr);
    for (auto it = surplus.rbegin(); it != surplus.rend(); ++it) {
        if (CMidiMeasure* holder = (*it)->GetMidiMeasure())
            holder->RemoveEvent(*it, true);
        else
            delete *it;
    }
    current->SetDuration(static_cast<std::int32_t>(std::min<std::int64_t>(left, INT32_MAX)));
    current->UpdateEndEvent();
    return true;
}

void CMidiTrack::SortEvents(int mode) {
    for (auto& measure : m_measures)
        measure->SortEvents(mode);
}

void CMidiTrack::MoveEventsToTracks(const TChannelTracks& channelTracks, CMidiTrack* defaultTrack) {
    // A measure may gain events while the walk runs (key signatures copied to every track): the list of
    // measures itself never changes.
    for (const auto& measure : m_measures)
        measure->DistributeByChannel(channelTracks, defaultTrack);
}

// A key of -1 means that there are no notes, and such measures are skipped. Measures with 60 to
// 72, none, and 48 to 64 give 48 to 72.
void CMidiTrack::UpdateKeyRange() {
    m_lowestKey = -1;
    m_highestKey = -1;
    for (auto& measure : m_measures) {
        measure->UpdateKeyRange();
        if (measure->GetLowestKey() < 0)
            continue;
        // The lowest key needs its own first case, because a minimum taken with -1 would stay at
        // -1; the maximum needs none.
        m_lowestKey = m_lowestKey < 0 ? measure->GetLowestKey() : std::min(m_lowestKey, measure->GetLowestKey());
        m_highestKey = std::max(m_highestKey, measure->GetHighestKey());
    }
}

CMidiTrackEvent* CMidiTrack::GetEndOfTrack() const {
    // The kept pointer saves the search, but counts only while its event is still in this track.
    if (m_endOfTrack && m_endOfTrack->GetTrack() == this)
        return m_endOfTrack;
    // Searches from the last measure back and remembers what it finds, so this const method does
    // change the kept pointer and the event's link to its track.
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it) {
        CMidiTrackEvent* end = (*it)->FindPreviousOfKind(nullptr, kMidiMeta, kMetaEndOfTrack);
        if (!end)
            continue;
        if (auto* kept = dynamic_cast<CMidiMetaEOT*>(end)) {
            // Kept by one track at a time: the one that kept it before lets it go.
            if (CMidiTrack* other = kept->GetKeepingTrack(); other && other != this)
                other->DetachEndOfTrack(kept);
            if (m_endOfTrack)
                m_endOfTrack->SetKeepingTrack(nullptr);
            m_endOfTrack = kept;
            kept->SetKeepingTrack(const_cast<CMidiTrack*>(this));
        }
        // An end of track that is not a CMidiMetaEOT is returned as well, but it isn't remembered
        // and will be searched for again.
        return end;
    }
    return nullptr;
}

// Other tracks call this when they take over the event. A different event from the kept one
// changes nothing.
void CMidiTrack::DetachEndOfTrack(const CMidiTrackEvent* event) {
    if (!event || event != m_endOfTrack)
        return;
    m_endOfTrack->SetKeepingTrack(nullptr);
    m_endOfTrack = nullptr;
}

void CMidiTrack::SetEndOfTrack(std::int32_t tick) {
    CMidiTrackEvent* end = GetEndOfTrack();
    if (!end) {
        CMidi* midi = GetMidi();
        auto* created = new CMidiMetaEOT(midi ? midi->NewObjectId() : 0);
        // Once placed, the event belongs to its measure; if placing fails, nobody else has it and
        // it is deleted here.
        if (!PlaceAt(created, tick, true))
            delete created;
        return;
    }
    MoveEvent(end, tick, true);
}

void CMidiTrack::UpdateEndOfTrack() {
    if (!KeepsEndAtLastMeasure() || m_measures.empty())
        return;
    const CMidiSystem* system = m_measures.back()->GetSystem();
    // If the last system runs from 1920 to 3840, the event goes to 3840, which PlaceAt permits as
    // the end of that measure.
    if (system)
        SetEndOfTrack(system->GetEndTime());
}

CMidiTrackEvent* CMidiTrack::UpdateEndOfTrackWithUndo(COperationRecorder* recorder, bool atMeasureEnd) {
    // On this path the recorder isn't used: the end follows from the measures and is set directly.
    if (KeepsEndAtLastMeasure()) {
        UpdateEndOfTrack();
        return GetEndOfTrack();
    }
    std::int32_t tick = GetLastEventTime();
    // m_part can't be null here, because KeepsEndAtLastMeasure returns true for a track without a
    // part.
    CMidiSystem* system = m_part->FindSystemAt(tick, true);
    CMidiMeasure* measure = system ? system->GetMeasureForTrack(this) : nullptr;
    if (!measure)
        return nullptr;
    if (atMeasureEnd)
        tick = system->GetEndTime();
    if (CMidiTrackEvent* end = GetEndOfTrack())
        return end->SetTimeWithUndo(recorder, tick) ? end : nullptr;
    return CMidiTrackEvent::InsertWithUndo(recorder, *measure, tick - system->GetStartTick(), kMidiMeta,
                                           kMetaEndOfTrack);
}

int CMidiTrack::GetInstrumentUseCount(const CMidiInstrument* instrument) const {
    // Looked up with find rather than [], so asking about an unknown instrument gives 0 and leaves
    // no entry behind.
    const auto found = m_instrumentUses.find(const_cast<CMidiInstrument*>(instrument));
    return found == m_instrumentUses.end() ? 0 : found->second;
}

int CMidiTrack::GetNoteInstrumentUseCount(const CMidiInstrument* instrument) const {
    const auto found = m_noteInstrumentUses.find(const_cast<CMidiInstrument*>(instrument));
    return found == m_noteInstrumentUses.end() ? 0 : found->second;
}

void CMidiTrack::AddInstrumentUse(CMidiInstrument* instrument) {
    // A missing entry starts at 0, so the first use asks for the automatic program change. That
    // change is counted too: one note and its program change make 2.
    if (++m_instrumentUses[instrument] == 1)
        EnsureProgramChange(instrument);
}

void CMidiTrack::RemoveInstrumentUse(CMidiInstrument* instrument) {
    const auto found = m_instrumentUses.find(instrument);
    if (found == m_instrumentUses.end())
        return;
    if (found->second > 0)
        --found->second;
    // Copied out because the erase invalidates the iterator. When the last note goes, a count of 2
    // falls to 1, and removing the automatic change then brings it to 0.
    const int left = found->second;
    if (left <= 0)
        m_instrumentUses.erase(found);
    // The automatic program change alone is left: no event plays the instrument any more.
    if (left == 1 && !m_changingAutoPrograms && TakesAutoProgramChanges())
        RemoveAutoProgramChange(instrument);
}

CMidiProgramChange* CMidiTrack::FindLastProgramChange(std::int32_t tick, int channel, std::uint32_t port) const {
    // The search is strictly before its tick, so one is added to include a change on the tick
    // itself; at INT32_MAX the addition would overflow and is left out.
    CMidiTrackEvent* event = FindLastEventBefore(tick < INT32_MAX ? tick + 1 : tick, kMidiProgramChange, 0);
    // Changes for other channels or ports, and those without an instrument, are passed over on the
    // way back.
    for (; event; event = FindPrevEvent(event, kMidiProgramChange, 0)) {
        auto* change = dynamic_cast<CMidiProgramChange*>(event);
        const CMidiInstrument* instrument = change ? change->GetInstrument() : nullptr;
        if (instrument && instrument->GetChannel() == channel && instrument->GetPort() == port)
            return change;
    }
    return nullptr;
}

CMidiInstrument* CMidiTrack::GetInstrumentInForce(std::int32_t tick, int channel, std::uint32_t port) const {
    const CMidiProgramChange* change = FindLastProgramChange(tick, channel, port);
    return change ? change->GetInstrument() : nullptr;
}

// Tracks with a staff and the part's drum track get automatic program changes; the conductor track
// doesn't, even if it has a staff.
bool CMidiTrack::TakesAutoProgramChanges() const {
    return !m_conductor && (GetStaff() || (m_part && m_part->GetDrumTrack() == this));
}

bool CMidiTrack::IsAutoProgramChange(const CMidiTrackEvent& event) {
    const auto* change = dynamic_cast<const CMidiProgramChange*>(&event);
    const CMidiTrack* track = change ? change->GetTrack() : nullptr;
    return track && change->FollowsInstrument() && track->TakesAutoProgramChanges();
}

CMidiProgramChange* CMidiTrack::FindAutoProgramChange(const CMidiInstrument* instrument) const {
    if (!instrument)
        return nullptr;
    for (const auto& measure : m_measures) {
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            auto* change = dynamic_cast<CMidiProgramChange*>(event);
            if (change && change->FollowsInstrument() && change->GetInstrument() == instrument)
                return change;
        }
    }
    return nullptr;
}

// Returns the instrument's automatic program change, creating it at the start of the first measure
// if there is none. Null means that the track takes none, has no first measure ready for it, or is
// already changing them.
CMidiProgramChange* CMidiTrack::EnsureProgramChange(CMidiInstrument* instrument) {
    if (!instrument || m_changingAutoPrograms || !TakesAutoProgramChanges())
        return nullptr;
    if (CMidiProgramChange* found = FindAutoProgramChange(instrument))
        return found;
    // A first measure that is being emptied takes nothing new: the next settling of the part brings it back.
    CMidiMeasure* first = GetFirstMeasure();
    if (!first || first->IsClearing())
        return nullptr;
    CMidi* midi = GetMidi();
    // Giving the new event its instrument books a use, which could lead back here; the flag stops
    // that.
    m_changingAutoPrograms = true;
    auto* change = new CMidiProgramChange(midi ? midi->NewObjectId() : 0);
    change->SetFollowInstrument(true);
    change->SetOffsets(0, 0);
    first->AddEvent(change);
    change->SetInstrument(instrument);
    m_changingAutoPrograms = false;
    return change;
}

void CMidiTrack::RemoveAutoProgramChange(CMidiInstrument* instrument) {
    if (m_changingAutoPrograms || !TakesAutoProgramChanges())
        return;
    CMidiProgramChange* change = FindAutoProgramChange(instrument);
    CMidiMeasure* measure = change ? change->GetMidiMeasure() : nullptr;
    // A measure being emptied lets it go with the rest.
    if (!measure || measure->IsClearing())
        return;
    // Removing the event gives its use back, and the flag keeps that from starting a second
    // removal.
    m_changingAutoPrograms = true;
    measure->RemoveEvent(change, true);
    m_changingAutoPrograms = false;
}

// Works in three steps: gather the automatic changes, keep at most one per instrument, then create
// those still missing. Gathering comes first because the measures' event lists can't be changed
// while they are being walked.
void CMidiTrack::RefreshAutoProgramChanges() {
    if (!TakesAutoProgramChanges())
        return;
    // Per instrument its automatic program changes, from the first measure on.
    std::map<CMidiInstrument*, std::vector<CMidiProgramChange*>> automatic;
    for (const auto& measure : m_measures) {
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            auto* change = dynamic_cast<CMidiProgramChange*>(event);
            if (change && change->FollowsInstrument() && change->GetInstrument())
                automatic[change->GetInstrument()].push_back(change);
        }
    }
    // One stays for an instrument that other events play, at the start of the first measure; the rest go.
    CMidiMeasure* first = GetFirstMeasure();
    const bool saved = m_changingAutoPrograms;
    m_changingAutoPrograms = true;
    for (const auto& [instrument, changes] : automatic) {
        // The count includes the automatic changes themselves. With two of them a count of 3 means
        // something else uses the instrument, while a count of 2 means nothing does and both go.
        const bool played = GetInstrumentUseCount(instrument) > static_cast<int>(changes.size());
        for (std::size_t i = 0; i < changes.size(); ++i) {
            CMidiProgramChange* change = changes[i];
            CMidiMeasure* measure = change->GetMidiMeasure();
            if (!played || i > 0 || !first) {
                measure->RemoveEvent(change, true);
            } else if (measure != first || change->GetOffset() != 0 || change->GetNotatedOffset() != 0) {
                // Taken out undeleted and added again, so the same event survives at offset 0 of
                // the first measure.
                measure->RemoveEvent(change, false);
                change->SetOffsets(0, 0);
                first->AddEvent(change);
            }
        }
    }
    // Put back before the missing ones are made, since EnsureProgramChange does nothing while the
    // flag is set.
    m_changingAutoPrograms = saved;
    std::vector<CMidiInstrument*> missing;
    // Gathered first because creating a change books into m_instrumentUses, the very map this loop
    // walks.
    for (const auto& [instrument, count] : m_instrumentUses) {
        if (count > 0 && automatic.find(instrument) == automatic.end())
            missing.push_back(instrument);
    }
    for (CMidiInstrument* instrument : missing)
        EnsureProgramChange(instrument);
}

// Notes are counted twice over, in the general count and in one of their own. Views are told when
// an instrument gets its first note use here and when it loses its last.
void CMidiTrack::AddNoteInstrumentUse(CMidiInstrument* instrument) {
    AddInstrumentUse(instrument);
    if (++m_noteInstrumentUses[instrument] == 1)
        NotifyInstrumentsChanged();
}

void CMidiTrack::RemoveNoteInstrumentUse(CMidiInstrument* instrument) {
    RemoveInstrumentUse(instrument);
    const auto found = m_noteInstrumentUses.find(instrument);
    if (found == m_noteInstrumentUses.end())
        return;
    if (--found->second <= 0) {
        m_noteInstrumentUses.erase(found);
        NotifyInstrumentsChanged();
    }
}

void CMidiTrack::BookEventUse(const CMidiEvent& event, CMidiInstrument& instrument) {
    if (event.GetStatusByte() == kMidiNoteOn) {
        AddNoteInstrumentUse(&instrument);
        return;
    }
    // A program change that follows its instrument is counted, but is no reason to make another one.
    const auto* change = dynamic_cast<const CMidiProgramChange*>(&event);
    // The old value is restored at the end, so a call made while the flag is already set doesn't
    // clear it too early.
    const bool saved = m_changingAutoPrograms;
    m_changingAutoPrograms = saved || (change && change->FollowsInstrument());
    AddInstrumentUse(&instrument);
    m_changingAutoPrograms = saved;
}

void CMidiTrack::ReleaseEventUse(const CMidiEvent& event, CMidiInstrument& instrument) {
    // Notes are released through both counts, mirroring BookEventUse; the two must pair up or the
    // automatic changes would stay or go at the wrong time.
    if (event.GetStatusByte() == kMidiNoteOn) {
        RemoveNoteInstrumentUse(&instrument);
        return;
    }
    // The automatic program change that leaves is still in its measure's list: it must not remove itself.
    const auto* change = dynamic_cast<const CMidiProgramChange*>(&event);
    const bool saved = m_changingAutoPrograms;
    m_changingAutoPrograms = saved || (change && change->FollowsInstrument());
    RemoveInstrumentUse(&instrument);
    m_changingAutoPrograms = saved;
}

void CMidiTrack::NotifyInstrumentsChanged() {
    if (CMidi* midi = GetMidi())
        midi->NotifyViews(CHint(kMidiHintTrackInstruments, GetId()));
}

// Tracks with a staff or in the score part just mark their measures for update. The others keep
// each event's absolute tick as a number, unscaled, and look up anew which measure that tick falls
// in, so events may change measure.
void CMidiTrack::Rescale(std::int32_t oldDivision, std::int32_t /*newDivision*/) {
    if (GetStaff() || (m_part && m_part->GetScorePart())) {
        for (auto& measure : m_measures)
            measure->MarkPending(false);
        return;
    }
    // Every event's absolute tick in the old grid, before anything moves. A time-signature event marks its
    // system's signature and stands at its start: it stays with its system, whose bars the change keeps.
    std::vector<std::pair<CMidiTrackEvent*, std::int32_t>> collected;
    std::vector<std::int32_t> chainLengths;
    // Where each system started in the old grid: a track need not have a measure in every system.
    std::unordered_map<const CMidiSystem*, std::int64_t> oldStarts;
    std::int64_t start = 0;
    for (const CMidiSystem* system = m_part ? m_part->GetFirstSystem() : nullptr; system; system = system->GetNext()) {
        oldStarts.emplace(system, start);
        // Starts are summed from the lengths at the old division: two systems of 1920 put the
        // third at 3840.
        start += system->GetLengthAtDivision(oldDivision);
    }
    for (auto& measure : m_measures) {
        const auto found = oldStarts.find(measure->GetSystem());
        const std::int64_t oldStart = found == oldStarts.end() ? 0 : found->second;
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            // End events are skipped because they follow their notes.
            if (dynamic_cast<CMidiDurationEndEvent*>(event) || dynamic_cast<CMidiTimeSignature*>(event))
                continue;
            auto* note = dynamic_cast<CMidiNote*>(event);
            // Only the first note of a tie chain is gathered. ApplyNoteDuration lays out the rest
            // and may delete continuations, so no pointer to one may be in the list.
            if (note && note->GetTiePrevious())
                continue;
            collected.emplace_back(event, static_cast<std::int32_t>(oldStart + event->GetOffset()));
            // Other events get 0, which keeps both vectors in step for the shared index below.
            chainLengths.push_back(note ? note->GetTieChainLength(kModePerformed) : 0);
        }
    }
    for (std::size_t i = 0; i < collected.size(); ++i) {
        auto [event, tick] = collected[i];
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            // The length is laid out only after a successful move, since it is split by the
            // measure the note now stands in.
            if (PlaceAt(note, tick, false))
                ApplyNoteDuration(note, chainLengths[i]);
        } else {
            // The end of track alone may stand on a measure's end; other events there go to the
            // start of the next.
            PlaceAt(event, tick, IsEndOfTrack(event));
        }
    }
}

void CMidiTrack::AddStyle(CMidiStyle* style) {
    // The conductor and drum tracks take no styles, so the call has no effect on them.
    if (!style || IsConductor() || IsDrumTrack())
        return;
    m_styles->AddStyle(style);
    ApplyStyles();
}

void CMidiTrack::RemoveStyle(int kind) {
    // A group copied from the part's when the track came in may hold the style even here.
    m_styles->RemoveStyle(kind);
    ApplyStyles();
}

void CMidiTrack::ApplyStyles() {
    if (IsConductor() || IsDrumTrack())
        return;
    // Each measure is marked first, so that the flush finds all of them waiting and applies the
    // styles in one go.
    for (const auto& measure : m_measures)
        measure->MarkPending(false);
    FlushPartUpdates(true);
}

bool CMidiTrack::IsDrumTrack() const {
    return m_part && m_part->GetDrumTrack() == this;
}

void CMidiTrack::FlushPartUpdates(bool reapplyStyles) {
    if (m_part)
        m_part->FlushPendingUpdates(reapplyStyles);
}

bool CMidiTrack::HasSelection() const {
    return IsSelected() || std::any_of(m_measures.begin(), m_measures.end(),
                                       [](const auto& measure) { return measure->HasSelectedContent(); });
}

void CMidiTrack::SelectRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) {
    TakeRange(start, end, GetExtent());
    Select();
    // Read back after TakeRange, which gets the track's extent along with the wanted range; the
    // stored values count, not the arguments. A negative bound means that side is open.
    const std::int32_t from = GetRangeStart();
    const std::int32_t to = GetRangeEnd();
    for (auto& measure : m_measures) {
        const std::int32_t measureStart = measure->GetStartTick();
        if (from >= 0 && from >= measure->GetEndTick())
            continue;
        // Measures stand in time order, so the first one starting at or after the range's end
        // finishes the loop.
        if (to >= 0 && measureStart >= to)
            break;
        // Bounds become offsets in the measure: 2000 to 5000 in one starting at 1920 gives 80 to
        // 3080, not cut to the measure's length. Open bounds stay negative.
        measure->SelectRange(from < 0 ? from : from - measureStart, to < 0 ? to : to - measureStart, channelMask);
    }
}

void CMidiTrack::ForEachChild(const TChildVisit& visit) {
    for (const auto& measure : m_measures)
        visit(*measure);
}

// Without a part there is no end to measure against, so the largest tick serves as the limit.
std::int32_t CMidiTrack::GetExtent() const {
    return m_part ? m_part->GetEndTime() : INT32_MAX;
}

}  // namespace corv
