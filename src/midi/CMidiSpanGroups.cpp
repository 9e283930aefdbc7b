/*
 * Turns the spanning markings of a staff into played MIDI: notes are lengthened, split, inserted,
 * re-struck or moved, and tempo events are placed. MakeMidiSpanGroup picks the group class for a
 * marking, gives the group to the model and joins the two through a link object; the marking then
 * calls that link, which changes the membership, queues the affected measures and has the model
 * flush them. Generate works on behalf of one measure at a time and reads its values from the
 * marking afresh, so it must cope with being run again over its own earlier results. For that, the
 * groups that add events keep them in a shared store, where a run takes up earlier events before
 * new ones are made. Removal follows a fixed order: the old measures are noted and queued first,
 * then the notes leave, then the queue is flushed.
 */
#include "midi/CMidiSpanGroups.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "midi/CMidi.h"
#include "midi/CMidiArticulationGroups.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "midi/ScoreToMidi.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CGlissChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv {

namespace {

// Takes 64 bits so that an interpolated value is limited before it is narrowed to int: -5 gives 0
// and 200 gives 127.
int Clamp7(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 127));
}

// Half up, as played lengths are rounded.
std::int32_t Round(double value) {
    // The cast cuts toward zero, so the rounding is half up from zero upwards: 2.5 gives 3. Ticks
    // and velocities passed here are expected not to be negative.
    return static_cast<std::int32_t>(value + 0.5);
}

// The pointer must have been stored as a CMidiSyncObject pointer, because a cast back from void
// cannot adjust to another base. A null partner or one of another kind gives null.
CMidiNote* NoteOf(void* partner) {
    return dynamic_cast<CMidiNote*>(static_cast<CMidiSyncObject*>(partner));
}

// Null for a null head and for a head whose partner is missing or is not a MIDI note, so callers
// need a single test.
CMidiNote* TwinOf(const CNoteChunk* head) {
    return head ? dynamic_cast<CMidiNote*>(head->GetMidiObject()) : nullptr;
}

// The highest note of a chord that has a twin in a measure.
CMidiNote* TopTwinOf(const CDurationChunk* chunk) {
    // A chunk that is no stem, or a stem without notes, gives null before back() is reached, which
    // would be undefined on an empty list.
    const auto* stem = dynamic_cast<const CStemChunk*>(chunk);
    if (!stem || stem->GetNotes().empty())
        return nullptr;
    CMidiNote* note = TwinOf(stem->GetNotes().back());
    return note && note->GetMidiMeasure() ? note : nullptr;
}

// The conductor is track 0 of the measure's own part; a measure without a track, or a track
// without a part, gives null.
CMidiTrack* ConductorOf(const CMidiMeasure& measure) {
    const CMidiTrack* track = measure.GetTrack();
    CMidiPart* part = track ? track->GetPart() : nullptr;
    return part ? part->GetTrack(0) : nullptr;
}

// A note that continues a tie chain rather than starting one.
bool IsMidiTieContinuation(const CMidiNote& note) {
    return note.GetTiePrevious() != nullptr;
}

// The note group of the marking's MIDI twin when it is a group of that class.
template <typename TGroup>
TGroup* SpanGroupOf(const CLongChunkData& span) {
    auto* link = dynamic_cast<CMidiSpanTwinLink*>(span.GetMidiObject());
    return link ? dynamic_cast<TGroup*>(&link->GetGroup()) : nullptr;
}

}  // namespace

// CMidiSpanTwinLink --------------------------------------------------------------------------------------------

void CMidiSpanTwinLink::AddNote(void* note) {
    // A partner that lies in no measure is passed over, since it has no tick to play at. Nothing
    // is flushed from here, unlike on removal.
    if (CMidiNote* midiNote = NoteOf(note); midiNote && midiNote->GetMidiMeasure())
        m_group.AddNote(midiNote);
}

void CMidiSpanTwinLink::RemoveNote(void* note) {
    CMidiNote* midiNote = NoteOf(note);
    if (!midiNote)
        return;
    // The measures of before, the note's own among them, play again without it.
    const std::vector<CMidiMeasure*> measures = m_group.GetMeasures();
    // Queued while the note is still a member; once it has left, the group may no longer reach the
    // measure it lies in.
    m_group.MarkMeasuresPending();
    m_group.RemoveNote(midiNote);
    Settle(measures);
}

// An emptied group has no members left to find its measures or its model through, so both the list
// and the queueing come before the notes go.
void CMidiSpanTwinLink::ClearNotes() {
    const std::vector<CMidiMeasure*> measures = m_group.GetMeasures();
    m_group.MarkMeasuresPending();
    m_group.RemoveAllNotes();
    Settle(measures);
}

void CMidiSpanTwinLink::RefreshMeasure(void* midiMeasure) {
    // The chord's measure is queued by itself because the group's own measures need not include
    // it, for instance when its chord has just left.
    if (auto* measure = dynamic_cast<CMidiMeasure*>(static_cast<CMidiSyncObject*>(midiMeasure)))
        measure->MarkPending(false);
    Refresh();
}

void CMidiSpanTwinLink::Refresh() {
    m_group.RegisterWithMeasures();
    m_group.MarkMeasuresPending();
    Settle(m_group.GetMeasures());
}

// Finds the model through the first measure, so the list must come from one model. An empty list,
// or a measure without a track or model, does nothing. With the sync switch off nothing is flushed
// here and the measures stay queued.
void CMidiSpanTwinLink::Settle(const std::vector<CMidiMeasure*>& measures) {
    const CMidiTrack* track = measures.empty() ? nullptr : measures.front()->GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    if (midi && midi->IsMidiSyncEnabled())
        midi->FlushAllPendingUpdates(true);
}

// CMidiSlur ----------------------------------------------------------------------------------------------------

bool CMidiSlur::RemoveNote(CMidiNote* note) {
    // Read before the note leaves, so that the clean-up below does not depend on what removal
    // changes.
    CMidiMeasure* measure = note ? note->GetMidiMeasure() : nullptr;
    const bool removed = CMidiNoteGroup::RemoveNote(note);
    if (removed && measure)
        GetAddedEvents().ClearMeasure(measure, true);
    return removed;
}

// Cleans up before it checks whether there is anything to play, so a slur that has lost its
// marking or its members still drops its old continuations.
void CMidiSlur::Generate(CMidiMeasure& measure) {
    // The continuations made from this measure's notes were cut off them when the measure was reset.
    GetAddedEvents().ClearWhere(
        [&measure](const CMidiTrackEvent& event) {
            // Matches continuations with nothing before them and those tied from a note of this
            // measure. One tied from a note of another measure stays until that measure is
            // generated.
            const auto* note = dynamic_cast<const CMidiNote*>(&event);
            return note && (!note->GetTiePrevious() || note->GetTiePrevious()->GetMidiMeasure() == &measure);
        },
        true);
    std::vector<CMidiMeasure*> measures;
    CollectMeasures(measures);
    GetAddedEvents().RemoveStale(measures, true);
    const CSlurChunkData* slur = GetSpan<CSlurChunkData>();
    CMidiTrack* track = measure.GetTrack();
    if (!slur || !track || GetMembers().empty())
        return;
    // The limit is taken over the members of the whole slur, not just this measure's, so a note at
    // the end of a bar may reach into the next one.
    std::int32_t end = 0;
    for (const CMidiNote* member : GetMembers())
        end = std::max(end, member->GetTime() + member->GetDuration());
    // A copy keeps the loop valid should lengthening a note change the member list.
    const std::vector<CMidiNote*> members = GetMembers();
    for (CMidiNote* note : members) {
        // A note tied onward is skipped, because the end of its sound belongs to the last note of
        // the tie chain.
        if (note->GetMidiMeasure() != &measure || note->GetTieNext() || !note->IsGroupActive(this))
            continue;
        // With a duration of 480 and an extension of 10 per cent this becomes 480 + 48 = 528. If
        // the slur's latest end lies 500 ticks after the note's start, 500 is used. The member
        // that ends last thus gains nothing from a positive extension.
        std::int64_t played = note->GetDuration();
        if (!slur->IsExtendDisabled())
            played += played * slur->GetExtendDuration() / 100;
        LengthenMidiNote(*note, std::min<std::int64_t>(played, std::int64_t{end} - note->GetTime()), GetAddedEvents(),
                         *this);
    }
    GetAddedEvents().SortByTime();
}

// CMidiTrill ---------------------------------------------------------------------------------------------------

void CMidiTrill::Generate(CMidiMeasure& measure) {
    const CTrillChunkData* trill = GetSpan<CTrillChunkData>();
    const CMidi* midi = measure.GetTrack() ? measure.GetTrack()->GetMidi() : nullptr;
    CMidiAddedEvents::TRun run = GetAddedEvents().BeginRun(measure);
    if (trill && midi && midi->GetDivision() > 0) {
        const std::vector<CMidiNote*> members = GetMembers();
        for (CMidiNote* note : members) {
            // The neighbour key is worked out from the written notehead, so a member without one
            // cannot be trilled and is passed over.
            const auto* head = dynamic_cast<const CNoteChunk*>(note->GetScoreObject());
            if (!head || note->GetMidiMeasure() != &measure || !note->IsGroupActive(this))
                continue;
            const std::int32_t h = std::max(1, note->GetDuration());
            // Half the number of notes, rounded up. With h = 480, a division of 480 and a speed of
            // 8, x is 4 and each note lasts 480 / 8 = 60 ticks.
            const double x = std::ceil(static_cast<double>(h) / midi->GetDivision() * trill->GetValue() * 0.5);
            // A speed of 0 gives no alternation at all: the written note plays as it stands.
            if (x < 1.0)
                continue;
            const auto m = static_cast<std::int32_t>(h / (2 * x));
            // m is 0 when the note has fewer ticks than it would need notes: h = 5 with x = 3
            // gives 5 / 6. Going on would leave the loop below stepping by 0 without end.
            if (m <= 0 || m >= h)
                continue;
            const int upper = MidiNeighbourKey(*head, 1, trill->GetAccidental());
            // The written note keeps the first m ticks, so the added parts begin at start + m with
            // the upper key and then alternate. For h = 100 and m = 16 they fall at 16, 32, 48, 64
            // and 80 ticks after the start.
            const std::int32_t start = note->GetTime();
            std::vector<TMidiNotePart> parts;
            for (std::int32_t tick = start + m; tick + m <= start + h; tick += m)
                parts.push_back({tick, m, parts.size() % 2 == 0 ? upper : note->GetKey()});
            // The last part takes the ticks that the division left over, so the trill ends exactly
            // with the written note: in the case of h = 100 it lasts 20 ticks instead of 16.
            if (!parts.empty())
                parts.back().length = start + h - parts.back().tick;
            DivideMidiNote(GetAddedEvents(), run, *this, *note, m, parts, true);
        }
    }
    // Reached also when the marking, the model or a usable division is missing; the run is then
    // closed without having taken anything.
    GetAddedEvents().FinishRun(run, true);
    std::vector<CMidiMeasure*> measures;
    CollectMeasures(measures);
    GetAddedEvents().RemoveStale(measures, true);
}

// CMidiGlissando -----------------------------------------------------------------------------------------------

CMidiNote* CMidiGlissando::StartNote() const {
    // Asked of the marking each time and not stored, so the group follows when the marking names
    // another note.
    const CGlissChunkData* gliss = GetSpan<CGlissChunkData>();
    return gliss ? TwinOf(gliss->GetStartNote()) : nullptr;
}

CMidiNote* CMidiGlissando::EndNote() const {
    const CGlissChunkData* gliss = GetSpan<CGlissChunkData>();
    return gliss ? TwinOf(gliss->GetEndNote()) : nullptr;
}

bool CMidiGlissando::RemoveNote(CMidiNote* note) {
    const bool removed = CMidiNoteGroup::RemoveNote(note);
    // The run is worked out from both end notes together, so no part of it can stay once one of
    // them has left.
    if (removed)
        GetAddedEvents().ClearAll(true);
    return removed;
}

std::int32_t CMidiGlissando::GetStartTime() const {
    // A twin that lies in no measure has no usable tick and counts as missing, which also gives 0.
    const CMidiNote* start = StartNote();
    return start && start->GetMidiMeasure() ? start->GetTime() : 0;
}

void CMidiGlissando::Generate(CMidiMeasure& measure) {
    CMidiNote* first = StartNote();
    CMidiNote* last = EndNote();
    // Without both ends placed in measures there is no range to fill, so the whole run goes,
    // whichever measure asked for it.
    if (!first || !last || !first->GetMidiMeasure() || !last->GetMidiMeasure()) {
        GetAddedEvents().ClearAll(true);
        return;
    }
    // Only the start note's measure plays the run.
    if (first->GetMidiMeasure() != &measure)
        return;
    CMidiTrack* track = measure.GetTrack();
    const std::int32_t startTick = first->GetTime();
    const std::int32_t noteEnd = last->GetTime() + last->GetDuration();
    // An end note that begins another glissando keeps the second half of its time for that one's run.
    const bool beginsAnother = std::any_of(last->GetGroups().begin(), last->GetGroups().end(), [this, last](auto* g) {
        const auto* other = dynamic_cast<const CMidiGlissando*>(g);
        return other && other != this && other->StartNote() == last;
    });
    // An end note at tick 480 lasting 480 ends at 960. If it begins another glissando, this run
    // stops at 960 - 240 = 720.
    const std::int32_t endTick = beginsAnother ? noteEnd - last->GetDuration() / 2 : noteEnd;
    const int startKey = first->GetKey();
    const int endKey = last->GetKey();
    // Covers the group's whole event list and not one measure's share, because the steps form a
    // single run that may cross bar lines.
    CMidiAddedEvents::TRun run{0, GetAddedEvents().GetEvents().size()};
    // The start note must end its own sound and the end note must begin its own, as either is
    // retimed here. If a condition fails, the unused run still goes to FinishRun below.
    if (track && !first->GetTieNext() && !IsMidiTieContinuation(*last) && first->IsGroupActive(this) &&
        last->IsGroupActive(this) && std::abs(endKey - startKey) > 1 && endTick > startTick) {
        // Counts both end notes. From key 60 at tick 0 to key 64 ending at 960, w is 5 and a step
        // is 192 ticks: the start note keeps 0 to 192, keys 61 to 63 start at 192, 384 and 576,
        // and the end note starts at 768.
        const int w = std::abs(endKey - startKey) + 1;
        const int direction = endKey > startKey ? 1 : -1;
        const double step = static_cast<double>(endTick - startTick) / w;
        const double velocityStep = static_cast<double>(last->GetVelocity() - first->GetVelocity()) / w;
        const auto firstLength = static_cast<std::int32_t>(std::ceil(step));
        SetPerformedDuration(*track, *first, firstLength);
        std::int32_t p = startTick + firstLength;
        // The boundary is carried unrounded and rounded only on use, so rounding errors do not add
        // up along the run.
        double boundary = p + step;
        double velocity = first->GetVelocity();
        CMidiNote* previous = first;
        for (int key = startKey + direction; key != endKey; key += direction) {
            // With more semitones than ticks several boundaries round to the same tick. Such a key
            // is left out, since its note would have no length, while boundary and velocity still
            // move on.
            if (const std::int32_t rounded = Round(boundary); rounded != p) {
                CMidiNote* made = GetAddedEvents().TakeNote(run, *first, *this);
                made->SetKey(key);
                made->SetVelocities(Clamp7(Round(velocity)), first->GetWrittenVelocity());
                made->SetDuration(rounded - p);
                track->MoveNote(made, p, rounded - p);
                previous->SetAddedNext(made);
                previous = made;
                p = rounded;
            }
            boundary += step;
            velocity += velocityStep;
        }
        // The end note starts after the run and ends where it did.
        const std::int32_t notatedOffset = last->GetNotatedOffset();
        const std::int32_t notatedDuration = last->GetNotatedDuration();
        // If rounding has brought the run up to the note's end, the note stays where it is rather
        // than getting no length.
        if (noteEnd - p > 0) {
            track->MoveNote(last, p, noteEnd - p);
            last->SetNotatedOffset(notatedOffset);
            last->SetNotatedDuration(notatedDuration);
        }
    }
    GetAddedEvents().FinishRun(run, true);
}

// CMidiAltTremolo ----------------------------------------------------------------------------------------------

bool CMidiAltTremolo::RemoveNote(CMidiNote* note) {
    const bool removed = CMidiNoteGroup::RemoveNote(note);
    // One run serves both chords, so it cannot outlive the loss of a note from either.
    if (removed)
        GetAddedEvents().ClearAll(true);
    return removed;
}

void CMidiAltTremolo::Generate(CMidiMeasure& measure) {
    const CLongTremoloChunkData* tremolo = GetSpan<CLongTremoloChunkData>();
    CMidiNote* first = tremolo ? TopTwinOf(tremolo->GetFirstStem()) : nullptr;
    CMidiNote* second = tremolo ? TopTwinOf(tremolo->GetSecondStem()) : nullptr;
    CMidiTrack* track = measure.GetTrack();
    const CMidi* midi = track ? track->GetMidi() : nullptr;
    // The chords must follow each other without a gap, and no tie may lead on from the first or
    // into the second. Otherwise the whole run goes, even when the measure asked for is not the
    // first chord's.
    if (!first || !second || !midi || first->GetTieNext() || IsMidiTieContinuation(*second) ||
        !IsContiguous(first->GetOffset() + first->GetDuration(), first->GetMidiMeasure(), second->GetOffset(),
                      second->GetMidiMeasure())) {
        GetAddedEvents().ClearAll(true);
        return;
    }
    if (first->GetMidiMeasure() != &measure)
        return;
    const std::int32_t strokes = tremolo->GetBeamCount();
    // So many strokes that the period falls below a tick leave the notes as written.
    const double period = strokes < 0 || strokes > kMaxStrokes ? 0.0 : midi->GetDivision() / std::ldexp(1.0, strokes);
    const std::int32_t played = Round(period - period / 3);
    if (period < 1.0 || played <= 0) {
        GetAddedEvents().ClearAll(true);
        return;
    }
    const std::int32_t start = first->GetTime();
    const std::int32_t end = start + first->GetDuration() + second->GetDuration();
    CMidiAddedEvents::TRun run{0, GetAddedEvents().GetEvents().size()};
    std::vector<TMidiNotePart> parts;
    // Part k starts at k periods, worked out afresh so that rounding does not build up. Two notes
    // of 240 ticks with a period of 60 give parts at 60 to 360, the second key first; the loop
    // stops at 420, one period before the end, which is left for the second note.
    int k = 1;
    for (int counter = 2; start + k * period < end - period; ++k, ++counter)
        parts.push_back({start + Round(k * period), played, counter % 2 == 0 ? second->GetKey() : first->GetKey()});
    // The second note itself closes the run.
    const std::int32_t secondStart = start + Round(k * period);
    const std::int32_t notatedOffset = second->GetNotatedOffset();
    const std::int32_t notatedDuration = second->GetNotatedDuration();
    // The onward tie is taken off before the second note is moved and shortened, as its end may no
    // longer meet the next note.
    CMidiNote* onward = second->GetTieNext();
    second->SetTieNext(nullptr);
    DivideMidiNote(GetAddedEvents(), run, *this, *first, played, parts, true);
    track->MoveNote(second, secondStart, played);
    second->SetNotatedOffset(notatedOffset);
    second->SetNotatedDuration(notatedDuration);
    // A true tie returns only if the notes still touch. A second note moved to 420 with 40 ticks
    // ends at 460, so one that follows at 480 is joined by the looser added link instead.
    if (onward) {
        if (IsContiguous(second->GetOffset() + second->GetDuration(), second->GetMidiMeasure(), onward->GetOffset(),
                         onward->GetMidiMeasure()))
            second->SetTieNext(onward);
        else
            second->SetAddedNext(onward);
    }
    GetAddedEvents().FinishRun(run, true);
}

// CMidiCrescendo -----------------------------------------------------------------------------------------------

void CMidiCrescendo::Generate(CMidiMeasure& measure) {
    const CDynamicsChunkData* dynamics = GetSpan<CDynamicsChunkData>();
    // The list must be in time order, since its front and back are taken as the ends of the ramp.
    // Equal velocities at both ends leave the notes untouched.
    const std::vector<CMidiNote*>& members = GetMembers();
    if (!dynamics || members.empty() || dynamics->GetBeginVelocity() == dynamics->GetEndVelocity())
        return;
    const std::int64_t begin = dynamics->GetBeginVelocity();
    const std::int64_t change = dynamics->GetEndVelocity() - begin;
    const std::int64_t first = members.front()->GetTime();
    const std::int64_t last = members.back()->GetTime();
    for (CMidiNote* note : members) {
        // The ramp is measured over the whole span, but velocities are set just for this measure's
        // notes, so neighbouring bars fit together when each is generated.
        if (note->GetMidiMeasure() != &measure || !note->IsGroupActive(this))
            continue;
        // From 40 at tick 0 to 100 at tick 960, a note at 480 gets 40 + 480 x 60 / 960 = 70. When
        // the members share one tick they take the begin velocity, which also avoids dividing by
        // zero.
        const std::int64_t velocity =
            last > first ? begin + (note->GetTime() - first) * change / (last - first) : begin;
        note->SetPlayedVelocity(Clamp7(velocity), true);
    }
}

// CMidiAccelerando ---------------------------------------------------------------------------------------------

void CMidiAccelerando::CollectMeasures(std::vector<CMidiMeasure*>& measures) const {
    CMidiNoteGroup::CollectMeasures(measures);
    // The loop goes over a copy because push_back on the list being walked would invalidate its
    // iterators.
    const std::vector<CMidiMeasure*> own = measures;
    for (const CMidiMeasure* measure : own) {
        const CMidiSystem* system = measure->GetSystem();
        CMidiMeasure* conductor = system ? system->GetMeasure(0) : nullptr;
        // Members often share a system, and a conductor measure may be in the list already, so it
        // is added once.
        if (conductor && std::find(measures.begin(), measures.end(), conductor) == measures.end())
            measures.push_back(conductor);
    }
}

// The measure serves to choose a system. The steps that fall within that system are placed on the
// conductor track and kept as a run of its conductor measure, so a span over several systems is
// built system by system.
void CMidiAccelerando::Generate(CMidiMeasure& measure) {
    const CTempoChunkData* span = GetSpan<CTempoChunkData>();
    const std::vector<CMidiNote*>& members = GetMembers();
    CMidiTrack* conductor = ConductorOf(measure);
    CMidi* midi = conductor ? conductor->GetMidi() : nullptr;
    CMidiSystem* system = measure.GetSystem();
    CMidiMeasure* home = system ? system->GetMeasure(0) : nullptr;
    if (!span || members.empty() || !midi || !home) {
        GetAddedEvents().ClearAll(true);
        return;
    }
    // The span runs over its covered events as written: from the first one's tick to the last one's end.
    const std::int64_t a = span->GetStartTick();
    const std::int64_t b = span->GetEndTick();
    CMidiAddedEvents::TRun run = GetAddedEvents().BeginRun(*home);
    std::int32_t restoreTempo = 0;
    CMidiTempo* lastPlaced = nullptr;
    // The tempo in force at the span's start, passing over the steps of this group.
    auto* before = dynamic_cast<CMidiTempo*>(
        conductor->FindLastEventBefore(static_cast<std::int32_t>(a) + 1, kMidiMeta, kMetaTempo));
    // Without this a later system, or a second pass, would take a step of the ramp as its base
    // tempo. The search begins one tick past the span's start, so a tempo change exactly on that
    // tick counts.
    while (before && before->GetOwnerGroup() == this)
        before = dynamic_cast<CMidiTempo*>(conductor->FindLastEventBefore(before->GetTime(), kMidiMeta, kMetaTempo));
    if (!before)
        before = midi->GetDefaultTempo();
    // A tenth of the span in whole ticks. A span shorter than ten ticks gives 0 and places no
    // steps.
    const std::int64_t g = (b - a) / 10;
    if (before && a < b && g > 0) {
        const std::int64_t bpm = before->GetBpm();
        // The raw tempo is kept beside the BPM, so what returns at the end has not been through
        // whole BPM.
        restoreTempo = before->GetTempo();
        const std::int64_t beginBpm = bpm * span->GetBeginValue() / 100;
        const std::int64_t change = bpm * span->GetEndValue() / 100 - beginBpm;
        const std::int64_t s = system->GetStartTick();
        const std::int64_t e = s + system->GetLength();
        // Steps keep to one grid counted from the span's start. With a = 0 and g = 480, a system
        // starting at 1920 begins at 1920 + 480 = 2400; the step on 1920 itself belongs to the
        // system before, whose limit includes its end tick.
        std::int64_t o = a >= s ? a + g : a + g * ((s - a) / g) + g;
        for (; change != 0 && b - a - g > 0 && o <= e && o <= b; o += g) {
            // Steps of an earlier pass are used again while the run has them; after that new ones
            // are made and handed to the store.
            auto* tempo = dynamic_cast<CMidiTempo*>(GetAddedEvents().TakeNext(run));
            if (!tempo) {
                tempo = new CMidiTempo(midi->NewObjectId());
                GetAddedEvents().InsertInRun(run, tempo, *this);
            }
            // The divisor leaves out one step, so the end tempo is reached a step before the
            // span's end. From 120 to 180 BPM over 4800 ticks, the step at 480 gives 126 and the
            // one at 4320 gives 180; the one at 4800 is then overwritten with the old tempo.
            tempo->SetBpm(static_cast<std::int32_t>(beginBpm + (o - a) * change / (b - a - g)));
            conductor->MoveEvent(tempo, static_cast<std::int32_t>(o), true);
            lastPlaced = tempo;
        }
    }
    // The tempo of before the span returns at its end.
    if (lastPlaced && system->GetStartTick() + system->GetLength() >= b)
        lastPlaced->SetTempo(restoreTempo);
    GetAddedEvents().FinishRun(run, true);
    std::vector<CMidiMeasure*> measures;
    // This class's own list includes the conductor measures. The steps lie there, so a list of the
    // members' measures alone would not account for them.
    CollectMeasures(measures);
    GetAddedEvents().RemoveStale(measures, true);
}

// Making the groups --------------------------------------------------------------------------------------------

CMidiNoteGroup* MakeMidiSpanGroup(CLongChunkData& span, CMidi& midi) {
    // A marking that already has a link keeps its group, so calling this again does not make a
    // second one.
    if (auto* existing = dynamic_cast<CMidiSpanTwinLink*>(span.GetMidiObject()))
        return &existing->GetGroup();
    std::unique_ptr<CMidiNoteGroup> group;
    CMidiSpanTwinLink* link = nullptr;
    // Groups made from spans take id -1: they are found through their marking, never by id.
    const auto make = [&group, &link](auto made) {
        // The link is fetched while the concrete type is known, because the base pointer does not
        // offer it. It stays valid after the move, as the group itself stays at its address.
        link = &made->GetLink();
        group = std::move(made);
    };
    if (dynamic_cast<CSlurChunkData*>(&span))
        make(std::make_unique<CMidiSlur>(-1));
    else if (dynamic_cast<CTrillChunkData*>(&span))
        make(std::make_unique<CMidiTrill>(-1));
    else if (dynamic_cast<CGlissChunkData*>(&span))
        make(std::make_unique<CMidiGlissando>(-1));
    else if (dynamic_cast<CLongTremoloChunkData*>(&span))
        make(std::make_unique<CMidiAltTremolo>(-1));
    else if (dynamic_cast<CDynamicsChunkData*>(&span))
        make(std::make_unique<CMidiCrescendo>(-1));
    else if (dynamic_cast<CTempoChunkData*>(&span))
        make(std::make_unique<CMidiAccelerando>(-1));
    if (!group)
        return nullptr;
    // Ownership passes to the model here; the plain pointers used afterwards are good for as long
    // as the model keeps the group.
    CMidiNoteGroup* adopted = midi.AdoptNoteGroup(std::move(group));
    // Joins marking and group, which is what lets the lookup at the top find the group next time.
    link->SetScoreObject(&span);
    return adopted;
}

void RefreshMidiSpanGroup(CLongChunkData& span, CMidi& midi) {
    CMidiNoteGroup* group = MakeMidiSpanGroup(span, midi);
    if (!group)
        return;
    // The markings that name their notes hand them over here; the others as their covered notes change.
    std::vector<CMidiNote*> notes;
    // A trill hands over its notes through its own refill, so the clearing and queueing below are
    // left out for it.
    if (const auto* trill = dynamic_cast<const CTrillChunkData*>(&span)) {
        trill->RefillMidiTwin();
        return;
    }
    if (const auto* gliss = dynamic_cast<const CGlissChunkData*>(&span))
        notes = {TwinOf(gliss->GetStartNote()), TwinOf(gliss->GetEndNote())};
    else if (const auto* tremolo = dynamic_cast<const CLongTremoloChunkData*>(&span))
        notes = {TopTwinOf(tremolo->GetFirstStem()), TopTwinOf(tremolo->GetSecondStem())};
    else
        return;
    // Queued both before and after the exchange, so the measures of the old notes lose their run
    // and those of the new notes gain one. Nothing is flushed here; the caller has to see to that.
    group->MarkMeasuresPending();
    group->RemoveAllNotes();
    for (CMidiNote* note : notes) {
        // A missing end is left out and the other still joins; Generate then finds the pair
        // incomplete and clears its run.
        if (note && note->GetMidiMeasure())
            group->AddNote(note);
    }
    group->MarkMeasuresPending();
}

// Null as long as the marking has no group, or if its partner is a group of another class.
CMidiTrill* CTrillChunkData::GetMidiTrill() const {
    return SpanGroupOf<CMidiTrill>(*this);
}

CMidiGlissando* CGlissChunkData::GetMidiGlissando() const {
    return SpanGroupOf<CMidiGlissando>(*this);
}

}  // namespace corv
