/*
 * Slows the tempo for the length of a chord with a fermata by keeping two tempo events in the
 * conductor track, one at the chord's start and one at its end. Generate works out both ticks and
 * both tempos, then Place creates or moves the events. Tempo lookups pass over events that belong
 * to fermatas, so a repeated pass does not build on its own output. While the group deletes its
 * events, m_busy keeps ForgetEvent from touching the two pointers.
 */
#include "midi/CMidiFermata.h"

#include <algorithm>

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "midi/ScoreToMidi.h"
#include "model/CMeasure.h"
#include "symbols/CDurationChunk.h"

namespace corv {

namespace {

constexpr std::int32_t kMicrosecondsPerMinute = 60000000;

CMidiMeasure* MidiMeasureOf(const CDurationChunk* chunk) {
    const CMeasure* measure = chunk ? chunk->GetMeasure() : nullptr;
    return measure ? measure->GetMidiMeasure() : nullptr;
}

// The conductor is the track at index 0 of the measure's part; a missing track or part gives null.
CMidiTrack* ConductorOf(const CMidiMeasure& measure) {
    const CMidiTrack* track = measure.GetTrack();
    CMidiPart* part = track ? track->GetPart() : nullptr;
    return part ? part->GetTrack(0) : nullptr;
}

CMidiMeasure* ConductorMeasureOf(const CMidiMeasure* measure) {
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    return system ? system->GetMeasure(0) : nullptr;
}

bool IsFermataTempo(const CMidiTrackEvent* event) {
    return event && dynamic_cast<const CMidiFermata*>(event->GetOwnerGroup()) != nullptr;
}

CMidiTempo* PreviousTempo(const CMidiTrack& track, const CMidiTrackEvent* event) {
    for (event = track.GetPrevEvent(event); event; event = track.GetPrevEvent(event)) {
        if (auto* tempo = dynamic_cast<CMidiTempo*>(const_cast<CMidiTrackEvent*>(event)))
            return tempo;
    }
    return nullptr;
}

// The slowed tempo of a fermata of the strength over the tempo.
std::int32_t SlowedBpm(int strength, const CMidiTempo& before) {
    // Adding 0.5 before the cast rounds to the nearest whole number: strength 70 over 125 gives
    // 87.5 and so 88. The lower limit of 1 keeps a tiny product from becoming a tempo of 0.
    return std::max(1, static_cast<std::int32_t>(strength * before.GetBpm() / 100.0 + 0.5));
}

}  // namespace

CMidiTempo* TempoInForce(const CMidiMeasure& anyMeasureOfPart, std::int32_t tick) {
    const CMidiTrack* conductor = ConductorOf(anyMeasureOfPart);
    if (!conductor)
        return nullptr;
    // Searching before tick + 1 lets a tempo that lies on the tick itself count.
    auto* tempo = dynamic_cast<CMidiTempo*>(conductor->FindLastEventBefore(tick + 1, kMidiMeta, kMetaTempo));
    // Without this skip, a second pass with strength 50 over 120 could take its own 60 as the base
    // and slow it to 30.
    while (tempo && IsFermataTempo(tempo))
        tempo = PreviousTempo(*conductor, tempo);
    return tempo;
}

CMidiFermata::~CMidiFermata() {
    DeleteTempos();
}

void CMidiFermata::DeleteTempos() {
    m_busy = true;
    for (CMidiTempo** event : {&m_start, &m_restore}) {
        if (!*event)
            continue;
        if (CMidiMeasure* measure = (*event)->GetMidiMeasure())
            measure->RemoveEvent(*event, true);
        else
            delete *event;
        *event = nullptr;
    }
    m_busy = false;
}

void CMidiFermata::ForgetEvent(const CMidiTrackEvent* event) {
    if (m_busy)
        return;
    if (event == m_start)
        m_start = nullptr;
    if (event == m_restore)
        m_restore = nullptr;
}

void CMidiFermata::SetDurationChunk(CDurationChunk* chunk) {
    // The tempo events lie at the old chord's ticks, so they go before the link changes; setting
    // the same chunk again keeps them.
    if (chunk != GetDurationChunk())
        DeleteTempos();
    CMidiArticulationGroup::SetDurationChunk(chunk);
}

void CMidiFermata::CollectMeasures(std::vector<CMidiMeasure*>& measures) const {
    measures.clear();
    CMidiMeasure* measure = MidiMeasureOf(GetDurationChunk());
    if (!measure)
        return;
    measures.push_back(measure);
    // A chord that lies in the conductor measure itself must not list that measure twice.
    if (CMidiMeasure* conductor = ConductorMeasureOf(measure); conductor && conductor != measure)
        measures.push_back(conductor);
}

void CMidiFermata::RegisterWithMeasures() {
    std::vector<CMidiMeasure*> measures;
    CollectMeasures(measures);
    // This is a copy, so RemoveMeasure cannot alter the list under the loop.
    const std::vector<CMidiMeasure*> joined = GetMeasures();
    for (CMidiMeasure* measure : joined) {
        if (std::find(measures.begin(), measures.end(), measure) == measures.end())
            RemoveMeasure(measure);
    }
    for (CMidiMeasure* measure : measures)
        AddMeasure(measure);
}

void CMidiFermata::MarkMeasuresPending() {
    if (CMidiMeasure* measure = MidiMeasureOf(GetDurationChunk()))
        measure->MarkPending(false);
}

std::int32_t CMidiFermata::GetStartTime() const {
    const CDurationChunk* chunk = GetDurationChunk();
    const CMidiMeasure* measure = MidiMeasureOf(chunk);
    if (!measure)
        return 0;
    std::int32_t start = 0;
    ClipChunkToMidiMeasure(*chunk, *measure, start);
    return measure->GetStartTick() + start;
}

void CMidiFermata::Generate(CMidiMeasure& /*measure*/) {
    const CDurationChunk* chunk = GetDurationChunk();
    CMidiMeasure* home = MidiMeasureOf(chunk);
    const int strength = chunk ? chunk->GetFermataTempo() : 0;
    CMidiTrack* conductor = home ? ConductorOf(*home) : nullptr;
    CMidi* midi = conductor ? conductor->GetMidi() : nullptr;
    std::int32_t offset = 0;
    // A non-null home implies a non-null chunk, because MidiMeasureOf returns null for a null
    // chunk; the dereference relies on that.
    const std::int32_t length = home ? ClipChunkToMidiMeasure(*chunk, *home, offset) : 0;
    if (!chunk || chunk->GetFermata() == 0 || strength <= 0 || !midi || length <= 0) {
        DeleteTempos();
        return;
    }
    const std::int32_t start = home->GetStartTick() + offset;
    const std::int32_t end = start + length;
    // Own events are passed over, so the tempo of before the fermata is found on every pass.
    const CMidiTempo* before = TempoInForce(*home, start);
    if (!before)
        before = midi->GetDefaultTempo();
    // Looked up at the end tick, so a tempo change inside the chord's span is what returns, not
    // the tempo from before the fermata.
    const CMidiTempo* after = TempoInForce(*home, end);
    if (!after)
        after = before;
    if (!before)
        return;
    const std::int32_t slowed = SlowedBpm(strength, *before);
    const std::int32_t restore = after->GetTempo();
    // For a measure starting at tick 1920 and a chord at offset 960 with length 480, the slowed
    // tempo goes to 2880 and the returning one to 3360.
    if (CMidiTempo* event = Place(m_start, start, false))
        event->SetBpm(slowed);
    if (CMidiTempo* event = Place(m_restore, end, true))
        event->SetTempo(restore > 0 ? restore : kMicrosecondsPerMinute / std::max(1, slowed));
}

CMidiTempo* CMidiFermata::Place(CMidiTempo*& event, std::int32_t tick, bool allowAtEnd) {
    // The chord's measure must exist here; Generate has checked that before it calls.
    CMidiTrack* conductor = ConductorOf(*MidiMeasureOf(GetDurationChunk()));
    CMidi* midi = conductor ? conductor->GetMidi() : nullptr;
    if (!midi)
        return nullptr;
    if (!event) {
        event = new CMidiTempo(midi->NewObjectId());
        // IsFermataTempo recognizes the event by this group, so it is set before the event enters
        // the track.
        event->SetOwnerGroup(this);
    }
    // After a failed move only an event that is in no measure is deleted; one already placed is
    // kept. The parameter refers to m_start or m_restore, so setting it to null clears the member.
    if (!conductor->MoveEvent(event, tick, allowAtEnd) && !event->GetMidiMeasure()) {
        m_busy = true;
        delete event;
        m_busy = false;
        event = nullptr;
    }
    return event;
}

}  // namespace corv
