/*
 * Keeps one time slice of a part: its start tick, its signature and one measure slot for each
 * track. Lengths come from the linked score system or, when locked or unlinked, from the
 * signature, and each start is the previous system's start plus its length. A change of signature,
 * measure count or lock therefore has to be followed by RecomputeStarts, which the setters here do
 * themselves. Time and key signatures are events in the measures that stay in force over later
 * systems until another one replaces them. Conversions between ticks, beats, bars and score time
 * build on these lengths.
 */
#include "midi/CMidiSystem.h"

#include <algorithm>
#include <limits>

#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "model/CSystem.h"

namespace corv {

namespace {

constexpr std::int64_t kScoreUnitsPerTickScale = 2 * CMidiSystem::kScoreUnitsPerWhole;  // division × 8 ticks

// Holds a result at the 32-bit limits instead of letting it wrap to the opposite sign.
std::int32_t ClampTicks(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Multiplies before dividing so that no fraction is lost early: division 480 in 6/8 gives 480 * 6
// * 4 / 8 = 1440. A denominator below 1 gives 0.
std::int64_t NominalTicks(std::int32_t division, const TMidiTimeSignature& signature) {
    if (signature.denominator <= 0)
        return 0;
    return static_cast<std::int64_t>(division) * signature.numerator * 4 / signature.denominator;
}

}  // namespace

CMidiSystem::CMidiSystem(std::int32_t id, CMidiPart* part) : CMidiObject(id), m_part(part) {
    if (part)
        m_measures.resize(static_cast<std::size_t>(part->GetTrackCount(false)), nullptr);
    // The slots are still empty here, so this sets the default signature and the start without
    // creating an event.
    SetTimeSignature(TMidiTimeSignature{});
}

CMidi* CMidiSystem::GetMidi() const {
    return m_part ? m_part->GetMidi() : nullptr;
}

IMidiPathObject* CMidiSystem::GetPathOwner(int level) const {
    return level == kPart ? m_part : nullptr;
}

CMidiSystem* CMidiSystem::GetNext() const {
    return dynamic_cast<CMidiSystem*>(GetNextItem());
}

CMidiSystem* CMidiSystem::GetPrevious() const {
    return dynamic_cast<CMidiSystem*>(GetPreviousItem());
}

CMidiMeasure* CMidiSystem::GetMeasure(int slot) const {
    return slot >= 0 && slot < GetMeasureCountOfTracks() ? m_measures[static_cast<std::size_t>(slot)] : nullptr;
}

// Slots run parallel to the part's tracks, so the index of the track is the index of its measure.
// A track the part does not know gives null if its index is negative.
CMidiMeasure* CMidiSystem::GetMeasureForTrack(const CMidiTrack* track) const {
    return m_part && track ? GetMeasure(m_part->IndexOfTrack(track)) : nullptr;
}

CMidiMeasure* CMidiSystem::GetFirstMeasure() const {
    return GetMeasure(0);
}

int CMidiSystem::IndexOfMeasure(const CMidiMeasure* measure) const {
    const auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    // Empty slots hold null, so a null argument would match one of them; the extra test answers -1
    // instead.
    return measure && found != m_measures.end() ? static_cast<int>(found - m_measures.begin()) : -1;
}

CMidiMeasure* CMidiSystem::FindMeasureById(std::int32_t id) const {
    for (CMidiMeasure* measure : m_measures) {
        if (measure && measure->GetId() == id)
            return measure;
    }
    return nullptr;
}

void CMidiSystem::SetMeasureSlot(int slot, CMidiMeasure* measure) {
    if (slot < 0)
        return;
    // The list grows to reach the slot, and the slots in between stay null.
    if (slot >= GetMeasureCountOfTracks())
        m_measures.resize(static_cast<std::size_t>(slot) + 1, nullptr);
    m_measures[static_cast<std::size_t>(slot)] = measure;
}

// Later slots move up by one. This has to go with the same insertion in the part's track list, or
// the measures end up under the wrong tracks.
void CMidiSystem::InsertMeasureSlot(int slot) {
    slot = std::clamp(slot, 0, GetMeasureCountOfTracks());
    m_measures.insert(m_measures.begin() + slot, nullptr);
}

// Only the slot goes and later ones move down; the measure itself is not deleted here.
void CMidiSystem::RemoveMeasureSlot(int slot) {
    if (slot >= 0 && slot < GetMeasureCountOfTracks())
        m_measures.erase(m_measures.begin() + slot);
}

void CMidiSystem::MoveConductorEventsTo(CMidiSystem& other) {
    CMidiMeasure* from = GetFirstMeasure();
    CMidiMeasure* to = other.GetFirstMeasure();
    if (!from || !to || from == to)
        return;
    // End events travel with the events they end.
    std::vector<CMidiTrackEvent*> moving;
    for (CMidiTrackEvent* event : from->GetEvents()) {
        if (!dynamic_cast<CMidiDurationEndEvent*>(event))
            moving.push_back(event);
    }
    for (CMidiTrackEvent* event : moving) {
        from->RemoveEvent(event, false);
        to->AddEvent(event);
    }
}

std::int32_t CMidiSystem::GetDivision() const {
    const CMidi* midi = GetMidi();
    return midi ? midi->GetDivision() : CMidi::kDefaultDivision;
}

// A linked score system sets the length unless the system is locked to its signature. The result
// is at least 1, so callers can divide by it.
std::int32_t CMidiSystem::GetTicksPerMeasure() const {
    if (!m_lockToTimeSignature) {
        if (const CSystem* system = GetScoreSystem())
            return std::max(1, ScoreTimeToTicks(system->GetSystemLength()));
    }
    return GetNominalTicksPerMeasure();
}

std::int32_t CMidiSystem::GetNominalTicksPerMeasure() const {
    return std::max<std::int32_t>(1, ClampTicks(NominalTicks(GetDivision(), m_signature)));
}

std::int32_t CMidiSystem::GetLength() const {
    return ClampTicks(static_cast<std::int64_t>(GetTicksPerMeasure()) * m_measureCount);
}

// Works from the signature alone, so it can differ from GetLength when the score sets the length.
std::int32_t CMidiSystem::GetLengthAtDivision(std::int32_t division) const {
    return ClampTicks(NominalTicks(division, m_signature) * m_measureCount);
}

// The next system's start counts; only the last system adds its own length.
std::int32_t CMidiSystem::GetEndTime() const {
    if (const CMidiSystem* next = GetNext())
        return next->GetStartTick();
    return ClampTicks(static_cast<std::int64_t>(m_startTick) + GetLength());
}

// Answers 0 without a MIDI model, and otherwise at least 1: division 480 gives 480 ticks for a
// quarter beat and 240 for an eighth.
std::int32_t CMidiSystem::GetTicksPerBeat() const {
    if (!GetMidi() || m_signature.denominator <= 0)
        return 0;
    return std::max(1, GetDivision() * 4 / m_signature.denominator);
}

std::int32_t CMidiSystem::TicksToBeats(std::int32_t ticks, std::int32_t& remainder) const {
    const std::int32_t perBeat = GetTicksPerBeat();
    // Without a usable beat length all ticks are handed back as the remainder. At 480 per beat,
    // 500 ticks give 1 beat and a remainder of 20.
    if (perBeat <= 0) {
        remainder = ticks;
        return 0;
    }
    remainder = ticks % perBeat;
    return ticks / perBeat;
}

// A whole note comes to 8 / 2 = 4 divisions, so 1920 ticks at division 480. The division drops
// fractions of a tick.
std::int32_t CMidiSystem::ScoreTimeToTicks(std::int64_t scoreTime) const {
    // Whole bars of long notes overflow 32 bits at large divisions; 64 bits hold any 32-bit score time.
    return ClampTicks(scoreTime * GetDivision() * 8 / kScoreUnitsPerTickScale);
}

// The inverse of ScoreTimeToTicks, also cutting fractions, so a value taken there and back may
// come out slightly smaller.
std::int64_t CMidiSystem::TicksToScoreTime(std::int32_t ticks) const {
    const std::int64_t perScale = static_cast<std::int64_t>(GetDivision()) * 8;
    return perScale > 0 ? static_cast<std::int64_t>(ticks) * kScoreUnitsPerTickScale / perScale : 0;
}

// Counts a duration from this system onwards, one system length to a bar. Take two 4/4 systems of
// 1920 ticks followed by one in 3/4, and a duration of 4500. The rest after this system is 2580
// and after the next 660; the 3/4 system counts that as 1 beat and 180 ticks. The 3840 ticks left
// here make 2 bars, so the answer is 2 bars, 1 beat, 180 ticks.
void CMidiSystem::SplitDuration(std::int32_t /*start*/, std::int32_t duration, std::int32_t& bars, std::int32_t& beats,
                                std::int32_t& ticks) const {
    bars = 0;
    beats = 0;
    ticks = 0;
    const std::int32_t length = GetLength();
    const std::int32_t perBeat = std::max(1, GetTicksPerBeat());
    std::int64_t own = duration;
    std::int64_t rest = own - length;
    for (const CMidiSystem* system = GetNext(); system && rest > 0; system = system->GetNext()) {
        if (system->HasSameSignature(*this)) {
            rest -= length;
            continue;
        }
        // The first system with another signature counts the rest in its own bars and beats.
        system->SplitDuration(0, static_cast<std::int32_t>(rest), bars, beats, ticks);
        own -= rest;
        break;
    }
    // Added rather than assigned, because a system with another signature may already have put its
    // share into the three counts.
    bars += ClampTicks(own / length);
    beats += ClampTicks(own % length / perBeat);
    ticks += ClampTicks(own % length % perBeat);
}

std::int32_t CMidiSystem::PositionToDuration(std::int32_t /*start*/, std::int32_t bars, std::int32_t beats,
                                             std::int32_t ticks) const {
    return ClampTicks(DurationOfBars(bars, beats, ticks));
}

// The way back from SplitDuration. In the same example, 2 bars take 1920 ticks each, and the 3/4
// system then turns 1 beat and 180 ticks into 660, which gives 4500 again.
std::int64_t CMidiSystem::DurationOfBars(std::int64_t bars, std::int32_t beats, std::int32_t ticks) const {
    const std::int64_t length = GetLength();
    std::int64_t sum = 0;
    const CMidiSystem* system = this;
    while (bars > 0) {
        sum += length;
        --bars;
        const CMidiSystem* next = system->GetNext();
        if (!next) {
            // After the last system the remaining bars are counted at this system's length.
            sum += bars * length;
            bars = 0;
            break;
        }
        if (!next->HasSameSignature(*this))
            // The beats and ticks were counted in that system's beats, so it converts them too.
            return sum + next->DurationOfBars(bars, beats, ticks);
        system = next;
    }
    return sum + static_cast<std::int64_t>(beats) * std::max(1, GetTicksPerBeat()) + ticks;
}

bool CMidiSystem::IsValidTimeSignature(const TMidiTimeSignature& signature, std::int32_t division) {
    if (signature.numerator < 1 || signature.denominator < 1 || signature.denominator > kMaxDenominator)
        return false;
    // Both a bar and a beat need at least one tick. Division 24 with 4/128 gives a bar of 3 ticks,
    // but a beat of 96 / 128 = 0, so it is refused.
    return NominalTicks(division, signature) >= 1 &&
           static_cast<std::int64_t>(division) * 4 / signature.denominator >= 1;
}

bool CMidiSystem::SetTimeSignature(const TMidiTimeSignature& signature) {
    // A refused signature changes nothing.
    if (!IsValidTimeSignature(signature, GetDivision()))
        return false;
    for (CMidiSystem* system = this; system; system = system->GetNext()) {
        // The signature runs on until a later system that has its own signature event. This
        // system's own event does not stop the loop.
        if (system != this && system->GetTimeSignatureEvent())
            break;
        system->m_signature = signature;
    }
    RecomputeStarts();
    CMidiMeasure* first = GetFirstMeasure();
    if (!first)
        return true;
    const CMidiSystem* previous = GetPrevious();
    // No event is needed when the system before has the same signature or when this one already
    // has an event.
    if ((previous && previous->m_signature == signature) || GetTimeSignatureEvent())
        return true;
    CMidi* midi = GetMidi();
    first->AddEvent(new CMidiTimeSignature(midi ? midi->NewObjectId() : 0));
    return true;
}

// Looks only in the first slot's measure, so a signature event in another track is not found.
CMidiTrackEvent* CMidiSystem::GetTimeSignatureEvent() const {
    const CMidiMeasure* first = GetFirstMeasure();
    return first ? first->FindFirstOfKindAtOrAfter(0, kMidiMeta, kMetaTimeSignature) : nullptr;
}

void CMidiSystem::SetMeasureCount(std::int32_t count) {
    // A count below 1 becomes 1, which keeps the length positive.
    m_measureCount = count > 0 ? count : 1;
    RecomputeStarts();
}

void CMidiSystem::SetLockToTimeSignature(bool lock) {
    if (lock == m_lockToTimeSignature)
        return;
    m_lockToTimeSignature = lock;
    // The lock changes where the length comes from, so this start and all later ones are worked
    // out again before the measures are marked for regeneration.
    RecomputeStarts();
    MarkAllPending();
}

// Runs from this system to the end of the chain. It relies on the start of the system before being
// right already, so after several changes it has to be called on the earliest one.
void CMidiSystem::RecomputeStarts() {
    for (CMidiSystem* system = this; system; system = system->GetNext()) {
        const CMidiSystem* previous = system->GetPrevious();
        system->m_startTick =
            previous ? ClampTicks(static_cast<std::int64_t>(previous->m_startTick) + previous->GetLength()) : 0;
    }
}

void CMidiSystem::MarkAllPending() {
    for (CMidiMeasure* measure : m_measures) {
        if (measure)
            measure->MarkPending(false);
    }
    // The flush comes after all measures are marked, so one update covers them together.
    if (m_part)
        m_part->FlushPendingUpdates(false);
}

CMidiMetaKeySignature* CMidiSystem::GetKeySignature(int trackIndex) const {
    const CMidiTrack* track = m_part ? m_part->GetTrack(trackIndex) : nullptr;
    const CMidiMeasure* measure = track ? GetMeasureForTrack(track) : nullptr;
    if (!measure)
        return nullptr;
    const CMidiSystem* next = GetNext();
    const std::int32_t end = next ? next->GetStartTick() : GetStartTick() + GetLength();
    // Searches the whole track back from the end of this system, so the event found may belong to
    // an earlier system. Callers that want to change or remove it have to check whose measure it
    // is in.
    if (auto* inForce =
            dynamic_cast<CMidiMetaKeySignature*>(track->FindLastEventBefore(end, kMidiMeta, kMetaKeySignature)))
        return inForce;
    return dynamic_cast<CMidiMetaKeySignature*>(measure->FindNextOfKind(nullptr, kMidiMeta, kMetaKeySignature));
}

// Three outcomes are possible beside doing nothing. An event of this system is removed when the
// system before already plays the wanted key, or else changed in place; without one of its own the
// system gets a new event at offset 0. If the system before has key 1 and this one's event has key
// 2, setting key 1 removes the event. Later systems without their own event follow the change.
void CMidiSystem::SetKeySignature(int trackIndex, int key, int mode) {
    CMidiMetaKeySignature* own = GetKeySignature(trackIndex);
    const CMidiSystem* previous = GetPrevious();
    const CMidiMetaKeySignature* before = previous ? previous->GetKeySignature(trackIndex) : nullptr;
    CMidiMeasure* measure = m_part ? GetMeasureForTrack(m_part->GetTrack(trackIndex)) : nullptr;
    const bool ownsIt = own && own->GetMidiMeasure() == measure && measure;
    // A key the system already plays needs no event, unless its own one is the one the bar before made
    // redundant: that goes.
    if (own && own->GetKey() == key && own->GetMode() == mode &&
        !(ownsIt && before && before != own && before->GetKey() == key && before->GetMode() == mode))
        return;
    if (ownsIt) {
        if (before && before != own && before->GetKey() == key && before->GetMode() == mode)
            measure->RemoveEvent(own, true);
        else {
            own->SetKey(key);
            own->SetMode(mode);
        }
        return;
    }
    // The key in force comes from an earlier system (or there is none).
    if (!measure)
        return;
    CMidi* midi = GetMidi();
    auto* event = new CMidiMetaKeySignature(midi ? midi->NewObjectId() : 0);
    event->SetOffsets(0, 0);
    event->SetKey(key);
    event->SetMode(mode);
    measure->AddEvent(event);
    measure->RepositionEvent(event, nullptr);
}

void CMidiSystem::RemoveKeySignature(int trackIndex) {
    CMidiMetaKeySignature* own = GetKeySignature(trackIndex);
    CMidiMeasure* measure = own ? own->GetMidiMeasure() : nullptr;
    // Only an event that stands in this system is removed. An inherited key stays, because
    // removing it would change the earlier system it belongs to.
    if (measure && measure->GetSystem() == this)
        measure->RemoveEvent(own, true);
}

}  // namespace corv
