// What a measure derives from its chunk list: the start of every vertical event in ticks, the placement of
// grace events, the actual length, the rhythm check, the conversions between times and positions, the clefs
// in force and the alterations its key signature starts with.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "properties/IPropertiesOwner.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Document preference: how grace notes sound; 1 is before the beat, anything else on the beat.
constexpr std::int32_t kPropSoundGraceNotes = 8320;
constexpr std::int32_t kGraceBeforeTheBeat = 1;
// Voices may end this many ticks from the expected length without a rhythm error.
constexpr std::int64_t kRhythmTolerance = 4;
// Marks a grace that has no time yet. Both placement passes skip graces without this mark, so the
// pass that runs first wins and the second takes only what is left.
constexpr std::int32_t kUnplaced = -1;

// The kind is compared before the static_cast, so the cast holds as long as only vertical events
// carry this kind. A null chunk answers null.
CVerticalEventChunk* AsEvent(CMeasureChunk* chunk) {
    static const TKindCode vert = kVerticalEventKind;
    return chunk && chunk->GetKind() == vert ? static_cast<CVerticalEventChunk*>(chunk) : nullptr;
}

bool IsRest(const CDurationChunk& chunk) {
    static const TKindCode rest = kRestKind;
    return chunk.GetKind() == rest;
}

// Half, whole and breve rests: they advance only their own voice.
bool IsLongRest(const CDurationChunk& chunk) {
    // Duration codes grow as values get shorter, so "at most kHalf" takes in the half and
    // everything longer.
    return IsRest(chunk) && chunk.GetDurationCode() <= CDurationChunk::kHalf;
}

// An event with no voices answers false, so an empty column is not treated as a rest column.
bool HoldsOnlyLongRests(const CVerticalEventChunk& event) {
    bool any = false;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const CDurationChunk* chunk = event.GetVoiceChunk(slot)) {
            if (!IsLongRest(*chunk))
                return false;
            any = true;
        }
    }
    return any;
}

struct TTimeAndPosition {
    std::int64_t time;
    std::int64_t position;
};

}  // namespace

std::int32_t CMeasure::GetVerticalEventTime(const CMeasureChunk& event) const {
    static const TKindCode vert = kVerticalEventKind;
    return event.GetKind() == vert ? static_cast<const CVerticalEventChunk&>(event).GetTime() : 0;
}

// Null starts the search at the front of the list. A chunk that is not in this measure answers
// null instead of starting over.
CVerticalEventChunk* CMeasure::FindNextVerticalEvent(const CMeasureChunk* after) const {
    auto it = m_chunks.begin();
    if (after) {
        it = std::find(m_chunks.begin(), m_chunks.end(), after);
        if (it == m_chunks.end())
            return nullptr;
        ++it;
    }
    for (; it != m_chunks.end(); ++it) {
        CVerticalEventChunk* event = AsEvent(*it);
        if (event && !event->IsGrace())
            return event;
    }
    return nullptr;
}

// The walk starts just before the given chunk; if that chunk is not in the list, std::find answers
// the end and the whole list is searched backwards.
CDurationChunk* CMeasure::FindPreviousChunkInVoice(const CMeasureChunk& before, int slot) const {
    auto it = std::find(m_chunks.begin(), m_chunks.end(), &before);
    while (it != m_chunks.begin()) {
        --it;
        const CVerticalEventChunk* event = AsEvent(*it);
        if (!event || event->IsGrace())
            continue;
        if (CDurationChunk* chunk = event->GetVoiceChunk(slot))
            return chunk;
    }
    return nullptr;
}

CDurationChunk* CMeasure::FindNextChunkInVoice(const CMeasureChunk* after, int slot) const {
    for (CVerticalEventChunk* event = FindNextVerticalEvent(after); event; event = FindNextVerticalEvent(event)) {
        if (CDurationChunk* chunk = event->GetVoiceChunk(slot))
            return chunk;
    }
    return nullptr;
}

// Times are built in one pass over the list, with a running end for each voice slot. The order at
// the end matters: the actual length must be set before the system length is updated and before
// graces are placed, since a grace with no event after it uses that length, and CheckRhythm may
// compare against the system length. With skipGraces the grace events keep the times they had.
void CMeasure::RecalcEventTimes(bool skipGraces) {
    for (CMeasureChunk* chunk : m_chunks) {
        // Cuts come from an earlier grace placement; left in place, they would go on shortening
        // notes whose graces have since moved or gone.
        if (CVerticalEventChunk* event = AsEvent(chunk))
            event->ClearTimeCuts();
    }
    const CTimeSignatureChunk* signature = GetTimeSignature();
    // A whole-measure rest counts at most one bar; without a time signature there is no limit.
    const std::uint32_t limit = signature ? static_cast<std::uint32_t>(signature->GetMeasureLength()) : INT32_MAX;
    std::array<std::uint32_t, CVerticalEventChunk::kVoiceSlots> voiceTime{};
    const CVerticalEventChunk* previous = nullptr;
    for (CMeasureChunk* chunk : m_chunks) {
        CVerticalEventChunk* event = AsEvent(chunk);
        if (!event || event->IsGrace())
            continue;
        // The event starts when the last of its own voices is free: voices ending at 240 and 480
        // give a start of 480. Voices it does not carry do not hold it back.
        std::uint32_t start = 0;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (event->GetVoiceChunk(slot))
                start = std::max(start, voiceTime[slot]);
        }
        // A voice silent up to the previous event starts no earlier than the first end of that event's notes.
        const auto previousTime = previous ? static_cast<std::uint32_t>(previous->GetTime()) : 0;
        // Example: the previous event is at 480 with notes of 240 and 480, and this one brings in
        // a voice still at 0. Its start of 0 is not past 480, so it moves to the first end, 720.
        if (previous && start <= previousTime) {
            bool found = false;
            std::uint32_t firstEnd = 0;
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                if (!previous->GetVoiceChunk(slot))
                    continue;
                const std::uint32_t end =
                    previousTime + static_cast<std::uint32_t>(previous->GetVoiceDuration(slot, true));
                firstEnd = found ? std::min(firstEnd, end) : end;
                found = true;
            }
            if (found && firstEnd > start)
                start = firstEnd;
        }
        const bool onlyLongRests = HoldsOnlyLongRests(*event);
        std::uint32_t time = start;
        // A column of long rests is placed at its own voice's end, without the push from the
        // previous event. If several slots are filled, the last one decides.
        if (onlyLongRests) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                if (event->GetVoiceChunk(slot))
                    time = voiceTime[slot];
            }
        }
        event->SetTime(static_cast<std::int32_t>(time));
        bool filled = false;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (!voice)
                continue;
            filled = true;
            const auto duration = static_cast<std::uint32_t>(event->GetVoiceDuration(slot, true));
            // A long rest adds to its own voice's end and ignores the common start. With a limit
            // of 1440, a rest of 1920 moves the voice on by 1440. Other chunks set the end from
            // the common start, which also closes any gap the voice had.
            if (IsLongRest(*voice))
                voiceTime[slot] += std::min(duration, limit);
            else
                voiceTime[slot] = start + duration;
        }
        // A column of long rests does not become the reference for later events, because its time
        // says nothing about where the other voices stand.
        if (filled && !onlyLongRests)
            previous = event;
    }
    std::uint32_t length = 0;
    for (const std::uint32_t time : voiceTime)
        length = std::max(length, time);
    // The measure is as long as its longest voice; the sum is unsigned and is capped so that it
    // fits the signed member.
    m_actualLength = static_cast<std::int32_t>(std::min<std::uint32_t>(length, INT32_MAX));
    if (m_system)
        m_system->UpdateSystemLength();
    if (!skipGraces)
        PlaceGraceEvents();
    CheckRhythm();
    // New times move the measure's MIDI notes.
    ReportChanged();
}

// Both passes run in either order, because each can leave graces behind: before the beat there may
// be no earlier sound to take time from, and on the beat there may be no main event to follow.
// Missing document properties count as before the beat.
void CMeasure::PlaceGraceEvents() {
    for (CMeasureChunk* chunk : m_chunks) {
        CVerticalEventChunk* event = AsEvent(chunk);
        if (event && event->IsGrace())
            event->SetTime(kUnplaced);
    }
    const IPropertiesOwner* properties = GetDocumentProperties();
    if (!properties || properties->GetPrefInt(kPropSoundGraceNotes) == kGraceBeforeTheBeat) {
        PlaceGracesBeforeTheBeat();
        PlaceGracesOnTheBeat();
    } else {
        PlaceGracesOnTheBeat();
        PlaceGracesBeforeTheBeat();
    }
}

// Graces are taken in list order, so a group lines up by itself. With the main event at 480 and
// two graces of 60, the first goes to 480 and moves the main event to 540, the second goes to 540
// and moves it to 600. The lead-in grows by the same amounts, which lets CheckRhythm get back to
// the start without graces.
void CMeasure::PlaceGracesOnTheBeat() {
    for (CMeasureChunk* chunk : m_chunks) {
        CVerticalEventChunk* grace = AsEvent(chunk);
        if (!grace || !grace->IsGrace() || grace->GetTime() != kUnplaced)
            continue;
        CVerticalEventChunk* main = FindNextVerticalEvent(grace);
        if (!main)
            continue;
        // The grace takes the beat and the main event sounds after it.
        grace->SetTime(main->GetTime());
        const std::int32_t length = grace->GetLongestDuration(true);
        main->SetGraceLeadIn(main->GetGraceLeadIn() + length);
        main->SetTime(main->GetTime() + length);
    }
}

// The list is walked backwards so that the grace nearest the main event is placed first and
// earlier ones stack up in front of it.
void CMeasure::PlaceGracesBeforeTheBeat() {
    const CVerticalEventChunk* following = nullptr;
    for (auto it = m_chunks.rbegin(); it != m_chunks.rend(); ++it) {
        CVerticalEventChunk* grace = AsEvent(*it);
        if (!grace)
            continue;
        if (!grace->IsGrace()) {
            following = grace;
            continue;
        }
        if (grace->GetTime() != kUnplaced)
            continue;
        // For each voice of the grace, the nominal end leaves graces out of account, while the
        // sound end uses the note's current time and duration. Slots without a note before stay at
        // 0.
        std::array<CDurationChunk*, CVerticalEventChunk::kVoiceSlots> before{};
        std::array<std::uint32_t, CVerticalEventChunk::kVoiceSlots> nominalEnd{};
        std::array<std::uint32_t, CVerticalEventChunk::kVoiceSlots> soundEnd{};
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (!grace->GetVoiceChunk(slot))
                continue;
            before[slot] = FindPreviousChunkInVoice(*grace, slot);
            if (!before[slot])
                continue;
            nominalEnd[slot] = static_cast<std::uint32_t>(before[slot]->GetVeTimeBeforeGraces()) +
                               static_cast<std::uint32_t>(before[slot]->GetDuration(true));
            soundEnd[slot] = static_cast<std::uint32_t>(before[slot]->GetVeTime()) +
                             static_cast<std::uint32_t>(before[slot]->GetDuration(false));
        }
        const auto length = static_cast<std::uint32_t>(grace->GetLongestDuration(true));
        // The grace aims at the next main event, or at the measure's end when there is none, but
        // not earlier than the nominal end of a note before it.
        std::uint32_t latest = static_cast<std::uint32_t>(following ? following->GetTime() : m_actualLength);
        for (const std::uint32_t end : nominalEnd)
            latest = std::max(latest, end);
        std::uint32_t start = latest;
        // Only notes that reach the target point can give up time. Example: target 480 and length
        // 60 put the grace at 420 with a cut of 60. If the grace before it then reads a sound end
        // of 420, it goes to 360.
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (nominalEnd[slot] == latest)
                start = std::min(start, soundEnd[slot]);
        }
        // At the very start of the bar nothing precedes the grace; the on-the-beat pass places it.
        if (start == 0)
            continue;
        grace->SetTime(static_cast<std::int32_t>(start - length));
        // The note before gives up the grace's length and the grace sounds at its end.
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            // The cut is counted from the nominal end and replaces the earlier one, so it must
            // cover all graces placed so far: nominal end 480, start 420 and length 60 give 120.
            if (before[slot] && nominalEnd[slot] == latest)
                before[slot]->SetTimeCut(static_cast<std::int32_t>(nominalEnd[slot] - start + length));
        }
    }
}

// Answers true when this measure itself is marked. A wrong length without a locked time signature
// goes to the system's FlagAllMeasures instead, and the answer is still false.
bool CMeasure::CheckRhythm() {
    m_rhythmError = false;
    // Ossia staves, repeat bars and multi-measure rests are exempt, and without a staff or system
    // there is nothing to compare with. The old mark is cleared first, so an exempt measure loses
    // it.
    if (!m_staff || IsOssiaStaff() || !m_system || m_repeatLast || m_system->GetMultiRestCount() != 0)
        return false;
    const CTimeSignatureChunk* signature = m_system->GetTimeSignature();
    const bool locked = signature && m_system->GetLockToTimeSignature();
    std::int64_t expected = 0;
    if (locked) {
        expected = signature->GetMeasureLength();
    } else {
        // A staff above already off the beat flags this one without a look.
        for (const CMeasure* measure : m_system->GetMeasures()) {
            if (measure == this)
                break;
            if (measure && measure->IsRhythmError()) {
                m_rhythmError = true;
                return true;
            }
        }
        expected = m_system->GetSystemLength();
    }
    // Stands for a voice that has not entered yet, which differs from a voice that ends at 0.
    constexpr std::int64_t kOpen = -1;
    std::array<std::int64_t, CVerticalEventChunk::kVoiceSlots> voiceEnd;
    voiceEnd.fill(kOpen);
    int events = 0;
    bool wholeRestSeen = false;
    for (CMeasureChunk* chunk : m_chunks) {
        const CVerticalEventChunk* event = AsEvent(chunk);
        if (!event || event->IsGrace())
            continue;
        ++events;
        // Graces on the beat push the main event later; taking the lead-in off again keeps them
        // from looking like a gap in the voice.
        const std::int64_t start = std::int64_t{event->GetTime()} - event->GetGraceLeadIn();
        const int filled = event->CountVoices(false);
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (!voice)
                continue;
            const std::int64_t duration = voice->GetDuration(true);
            std::int64_t& end = voiceEnd[slot];
            // A whole rest that opens a voice sets its end without looking at the event's start.
            // Later long rests simply add to the end, matching how RecalcEventTimes moves them.
            if (end == kOpen && IsRest(*voice) && voice->GetDurationCode() == CDurationChunk::kWhole) {
                end = duration;
                wholeRestSeen = true;
            } else if (IsLongRest(*voice)) {
                // This applies to a rest alone in its column in slot 0, when all other voices are
                // open or end with voice 0. With voices 0 and 1 both at 960, a rest of 480 at 960
                // takes both to 1440, so a note of voice 1 at 1440 is no gap.
                end = std::max<std::int64_t>(end, 0) + duration;
            } else if (slot == 0 && IsRest(*voice) && filled == 1 &&
                       std::all_of(voiceEnd.begin() + 1, voiceEnd.end(),
                                   [&](std::int64_t other) { return other == kOpen || other == voiceEnd[0]; })) {
                // A single short rest ends every running voice together.
                const std::int64_t together = start + duration;
                for (std::int64_t& other : voiceEnd) {
                    // Voice 0 holds the rest and so moves even if it was open; other open voices
                    // stay open.
                    if (other != kOpen || &other == &voiceEnd[0])
                        other = together;
                }
            } else if (end != kOpen && end != start) {
                m_rhythmError = true;
                return true;
            } else {
                end = start + duration;
            }
        }
    }
    // A measure whose only event has an opening whole rest fits any expected length.
    if ((events == 1 && wholeRestSeen) || expected == kOpen)
        return false;
    for (const std::int64_t end : voiceEnd) {
        // Voices that never entered are not measured. With 1920 expected, an end of 1916 passes
        // and 1915 does not.
        if (end == kOpen || std::abs(end - expected) <= kRhythmTolerance)
            continue;
        if (locked) {
            m_rhythmError = true;
            return true;
        }
        m_system->FlagAllMeasures();
    }
    return false;
}

// Interpolates between the last event before the time and the first one at or after it, graces
// included. Events at 480 and 960 with positions 1000 and 2000 give 1500 for 720. With no event on
// a side, the measure's own start or end stands in.
std::int32_t CMeasure::PositionFromTime(std::int32_t ticks) const {
    const auto target = static_cast<std::uint32_t>(ticks);
    TTimeAndPosition lower{0, 0};
    TTimeAndPosition upper{static_cast<std::uint32_t>(GetMeasureLength()), CMeasureChunk::kMaxPosition};
    bool upperFound = false;
    for (CMeasureChunk* chunk : m_chunks) {
        const CVerticalEventChunk* event = AsEvent(chunk);
        if (!event)
            continue;
        const auto time = static_cast<std::uint32_t>(event->GetTime());
        if (time < target) {
            lower = {time, event->GetPosition()};
        } else if (!upperFound) {
            upper = {time, event->GetPosition()};
            upperFound = true;
        }
    }
    // Equal times would divide by zero. This is also the case for time 0 with an event at 0, which
    // answers 0 and not that event's position.
    if (upper.time == lower.time)
        return 0;
    // 64 bits: a long bar times a full position range does not fit 32.
    const std::int64_t position = lower.position + (upper.position - lower.position) *
                                                       (std::int64_t{target} - lower.time) / (upper.time - lower.time);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, INT32_MAX));
}

// Unlike PositionFromTime, a time that hits one event answers that event's own position, even at
// time 0, because both bounds accept an equal time.
std::int32_t CMeasure::PositionAtTime(std::int32_t ticks) const {
    TTimeAndPosition lower{0, 0};
    TTimeAndPosition upper{GetMeasureLength(), CMeasureChunk::kMaxPosition};
    for (CMeasureChunk* chunk : m_chunks) {
        const CVerticalEventChunk* event = AsEvent(chunk);
        if (event && event->GetTime() <= ticks)
            lower = {event->GetTime(), event->GetPosition()};
    }
    // Walking backwards and overwriting leaves the first event in the list that is at or after the
    // time.
    for (auto it = m_chunks.rbegin(); it != m_chunks.rend(); ++it) {
        const CVerticalEventChunk* event = AsEvent(*it);
        if (event && event->GetTime() >= ticks)
            upper = {event->GetTime(), event->GetPosition()};
    }
    if (upper.position == lower.position)
        return static_cast<std::int32_t>(lower.position);
    const std::int64_t span = upper.time - lower.time;
    // Several events can share the time: positions 1000 and 1200 at the same tick answer the
    // middle, 1100.
    if (span <= 0)
        return static_cast<std::int32_t>((lower.position + upper.position) / 2);
    const double fraction = static_cast<double>(std::int64_t{ticks} - lower.time) / static_cast<double>(span);
    return static_cast<std::int32_t>(
        lower.position + static_cast<std::int64_t>(fraction * static_cast<double>(upper.position - lower.position)));
}

CClefChunk* CMeasure::FindStartClefChunk() const {
    static const TKindCode clef = kClefKind;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == clef && chunk->GetPosition() == 0)
            return static_cast<CClefChunk*>(chunk);
    }
    return nullptr;
}

// The last match in list order wins, so the answer is the clef in force only while the clefs are
// listed by position. Null means no clef stands at or before the position.
CClefChunk* CMeasure::GetClefChunkAt(std::int32_t position) const {
    static const TKindCode clef = kClefKind;
    CClefChunk* found = nullptr;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == clef && chunk->GetPosition() <= position)
            found = static_cast<CClefChunk*>(chunk);
    }
    return found;
}

CAccidentalState CMeasure::BuildAccidentalState() const {
    CAccidentalState state;
    if (m_keySignature)
        m_keySignature->ApplyToAccidentalState(state);
    return state;
}

// The least common multiple over all voices, graces included: needs of 2 and 3 give 6, and a
// measure without voices gives 1. Capping at each step keeps the running value within 32 bits, but
// a capped value need no longer be a common multiple.
std::int32_t CMeasure::GetDivisionsNeeded() const {
    std::int64_t divisions = 1;
    for (CMeasureChunk* chunk : m_chunks) {
        const CVerticalEventChunk* event = AsEvent(chunk);
        if (!event)
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (const CDurationChunk* voice = event->GetVoiceChunk(slot))
                divisions = std::min<std::int64_t>(std::lcm(divisions, voice->GetDivisionsNeeded()), INT32_MAX);
        }
    }
    return static_cast<std::int32_t>(divisions);
}

}  // namespace corv
