/*
 * Gives measures a performed rhythm and loudness that differ from the notated ones, while the
 * notated values are kept. A changed measure is marked pending through OnMeasureChanged, together
 * with a neighbour whose notes may be affected over the bar line. When ApplyBefore runs on a
 * group, it passes the measure to its styles in list order, and each walks the score's vertical
 * events voice by voice, finds the MIDI twin of each note head and moves that twin on its track.
 * Later styles therefore start from the times that earlier ones left. The groups share style
 * objects by reference count.
 */
#include "midi/CMidiStyles.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "midi/CMidiArticulationGroups.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "model/CMeasure.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

constexpr int kEighthCode = CDurationChunk::kEighth;
// Turns a percentage into velocity steps: a maximum change of 10 allows at most 12.7, which the
// cast in Humanize cuts to 12.
constexpr double kVelocityPerPercent = 1.27;

// Null when the measure has no score object or the object is not a CMeasure. ApplyBefore tests
// this once, and the Apply methods dereference the result without testing again.
const CMeasure* ScoreMeasureOf(const CMidiMeasure& measure) {
    return dynamic_cast<const CMeasure*>(measure.GetScoreObject());
}

// Keeps the order of the measure's chunks, so that callers can take front() and back() as the
// events at the bar lines.
std::vector<const CVerticalEventChunk*> VerticalEventsOf(const CMeasure& measure) {
    std::vector<const CVerticalEventChunk*> events;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            events.push_back(event);
    }
    return events;
}

// Null for a missing head and for one whose MIDI object is absent or not a note, so callers have
// to test the result.
CMidiNote* TwinOf(const CNoteChunk* head) {
    return head ? dynamic_cast<CMidiNote*>(head->GetMidiObject()) : nullptr;
}

const CStemChunk* StemIn(const CVerticalEventChunk* event, int slot) {
    return event ? dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)) : nullptr;
}

// A beamed eighth outside any tuplet: what swing pairs.
const CStemChunk* SwingEighth(const CVerticalEventChunk* event, int slot) {
    const CStemChunk* stem = StemIn(event, slot);
    if (!stem || stem->GetDurationCode() != kEighthCode || stem->GetTupletCount() > 0 || !stem->IsInBeam())
        return nullptr;
    return stem;
}

const CBeamChunkData* BeamOf(const CDurationChunk& stem) {
    return dynamic_cast<const CBeamChunkData*>(stem.GetBeam());
}

}  // namespace

TMidiRandomSource MakeClockSeededRandomSource() {
    // The seed counts whole seconds, so two sources made within the same second deliver the same
    // sequence. The engine lives inside the returned function, and a copy of that function
    // continues with its own state.
    const auto seed = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    return [engine = std::minstd_rand(seed)]() mutable { return static_cast<int>(engine() % (kMidiRandomMax + 1)); };
}

// CMidiStyle ---------------------------------------------------------------------------------------------------

void CMidiStyle::ApplyBefore(CMidiMeasure& measure) {
    if (!ScoreMeasureOf(measure))
        return;
    Apply(measure);
    // Apply works through one voice after another, so events it adopts can arrive out of time
    // order until this sort.
    GetAddedEvents().SortByTime();
}

void CMidiStyle::OnMeasureChanged(CMidiMeasure* measure) {
    if (!measure)
        return;
    // The measure itself is marked before any score test, so one without a score link still
    // regenerates.
    measure->MarkPending(false);
    const CMeasure* scoreMeasure = ScoreMeasureOf(*measure);
    if (!scoreMeasure)
        return;
    const std::vector<const CVerticalEventChunk*> events = VerticalEventsOf(*scoreMeasure);
    if (events.empty())
        return;
    // One voice that reaches over the bar line is enough to bring in the neighbour; empty voice
    // slots are passed over.
    const auto reaches = [this](const CVerticalEventChunk* event, bool first) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (const CDurationChunk* chunk = event->GetVoiceChunk(slot); chunk && ReachesOver(*chunk, first))
                return true;
        }
        return false;
    };
    // The first event decides about the measure before and the last event about the measure after.
    // Only direct neighbours are marked, however far a beam or tie runs.
    if (CMidiMeasure* previous = measure->GetPrevious(); previous && reaches(events.front(), true))
        previous->MarkPending(false);
    if (CMidiMeasure* next = measure->GetNext(); next && reaches(events.back(), false))
        next->MarkPending(false);
}

// CStyleSwing ----------------------------------------------------------------------------------------------------

bool CStyleSwing::ReachesOver(const CDurationChunk& chunk, bool first) const {
    const auto* stem = dynamic_cast<const CStemChunk*>(&chunk);
    const CBeamChunkData* beam = stem ? BeamOf(*stem) : nullptr;
    if (!beam || stem->GetDurationCode() != kEighthCode || stem->GetTupletCount() > 0)
        return false;
    // A previous stem seen from the first event, or a next stem seen from the last one, means that
    // the beam crosses the bar line, and a swung pair may then lie half in each measure.
    return first ? beam->GetPreviousStem(*stem) != nullptr : beam->GetNextStem(*stem) != nullptr;
}

// Each voice is walked with a candidate, the eighth that may open a pair. When the next eighth
// follows it directly in the same beam, the first grows to 4d/3 and the second starts later by the
// gain and shrinks to 2d/3. With d = 480 the pair plays 640 + 320, the second starting 160 ticks
// late, and the sum stays 960.
void CStyleSwing::Apply(CMidiMeasure& measure) {
    const CMeasure& scoreMeasure = *ScoreMeasureOf(measure);
    CMidiTrack* track = measure.GetTrack();
    const CMidiSystem* system = measure.GetSystem();
    if (!track || !system)
        return;
    const std::vector<const CVerticalEventChunk*> events = VerticalEventsOf(scoreMeasure);
    const CMeasure* before = scoreMeasure.GetMeasureInPreviousSystem();
    const std::vector<const CVerticalEventChunk*> previousEvents =
        before ? VerticalEventsOf(*before) : std::vector<const CVerticalEventChunk*>{};
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        // An eighth that ends the bar before, exactly at this bar's start, may open a pair over the bar line.
        const CStemChunk* candidate = previousEvents.empty() ? nullptr : SwingEighth(previousEvents.back(), slot);
        if (candidate) {
            // The first note stands for its whole chord here. A chord that no longer plays its
            // notated length, for instance because it was already swung, is refused, and so is one
            // that does not end exactly at this bar's start.
            const CMidiNote* first = candidate->GetNotes().empty() ? nullptr : TwinOf(candidate->GetNotes().front());
            if (!first || first->GetDuration() != first->GetNotatedDuration() ||
                first->GetTime() + first->GetDuration() != system->GetStartTick())
                candidate = nullptr;
        }
        for (const CVerticalEventChunk* event : events) {
            const CStemChunk* stem = StemIn(event, slot);
            // Other durations leave the candidate standing. That does no harm, because the
            // previous-stem test below refuses a pair when another stem of the beam lies between.
            if (!stem || stem->GetDurationCode() != kEighthCode)
                continue;
            const CBeamChunkData* beam = BeamOf(*stem);
            const bool pair = candidate && beam && beam->GetPreviousStem(*stem) == candidate &&
                              stem->GetTupletCount() == 0 && candidate->GetTupletCount() == 0;
            if (!pair) {
                // An eighth that cannot close a pair may open the next one, so it replaces the old
                // candidate.
                candidate = stem;
                continue;
            }
            // One tied note in either chord leaves the whole pair straight, since a tied note's
            // length is spread over several events.
            const auto tied = [](const CStemChunk& chord) {
                return std::any_of(chord.GetNotes().begin(), chord.GetNotes().end(), [](const CNoteChunk* head) {
                    const CMidiNote* note = TwinOf(head);
                    return note && (note->GetTiePrevious() || note->GetTieNext());
                });
            };
            if (!tied(*candidate) && !tied(*stem)) {
                std::int32_t gain = 0;
                for (const CNoteChunk* head : candidate->GetNotes()) {
                    CMidiNote* note = TwinOf(head);
                    // The first chord may stand in the measure before, so each note is changed
                    // through its own track.
                    CMidiTrack* noteTrack = note ? note->GetTrack() : nullptr;
                    if (!noteTrack)
                        continue;
                    const std::int32_t duration = note->GetDuration();
                    // Both divisions round down: d = 100 gives 133 for the first note and 66 for
                    // the second, with a gain of 33.
                    SetPerformedDuration(*noteTrack, *note, 4 * duration / 3);
                    gain = 4 * duration / 3 - duration;
                    // The chord had no ties when it was tested above, so a tied note found now
                    // comes from the lengthening. This style adopts it as one of its added events.
                    for (CMidiNote* next = note->GetTieNext(); next; next = next->GetTieNext())
                        GetAddedEvents().Adopt(next, *this);
                }
                for (const CNoteChunk* head : stem->GetNotes()) {
                    CMidiNote* note = TwinOf(head);
                    // Notes of the second chord that lie in another measure are left alone; this
                    // call moves only second notes of its own measure.
                    if (!note || note->GetMidiMeasure() != &measure)
                        continue;
                    // The notated values are saved before the move and written back after it, so
                    // that only the performance changes.
                    const std::int32_t notatedOffset = note->GetNotatedOffset();
                    const std::int32_t notatedDuration = note->GetNotatedDuration();
                    track->MoveNote(note, system->GetStartTick() + note->GetOffset() + gain,
                                    2 * note->GetDuration() / 3);
                    note->SetNotatedOffset(notatedOffset);
                    note->SetNotatedDuration(notatedDuration);
                }
            }
            // The pair is used up, swung or not. Four beamed eighths thus pair as 1-2 and 3-4,
            // never as 2-3.
            candidate = nullptr;
        }
    }
}

// CMidiRandomStyle -------------------------------------------------------------------------------------------------

CMidiRandomStyle::CMidiRandomStyle(std::uint32_t maxTimeShift, std::uint32_t maxVelocityChange,
                                   TMidiRandomSource random)
    : CMidiStyle(kRandomKind, 0),
      m_maxTimeShift(maxTimeShift),
      m_maxVelocityChange(maxVelocityChange),
      m_random(random ? std::move(random) : MakeClockSeededRandomSource()) {}

// Takes effect with the next Humanize call. Nothing is marked pending here, so notes already
// placed stay as they are.
void CMidiRandomStyle::SetMaxima(std::uint32_t maxTimeShift, std::uint32_t maxVelocityChange) {
    m_maxTimeShift = maxTimeShift;
    m_maxVelocityChange = maxVelocityChange;
}

// Wider than the swing test: a stem in any voice at the edge is enough, beamed or not, and the
// side makes no difference.
bool CMidiRandomStyle::ReachesOver(const CDurationChunk& chunk, bool /*first*/) const {
    return dynamic_cast<const CStemChunk*>(&chunk) != nullptr;
}

void CMidiRandomStyle::Humanize(CMidiNote& note) {
    // Maps a draw to the range from -1 up to just below 1: 0 gives -1, 16384 gives 0 and 24576
    // gives 0.5. The clamp holds a supplied source to the expected range.
    const double x = 2.0 * std::clamp(m_random(), 0, kMidiRandomMax) / (kMidiRandomMax + 1) - 1.0;
    const double shiftSign = x >= 0 ? 1.0 : -1.0;
    // Squaring favours small shifts, and the sign is put back afterwards. With x = 0.5 and a
    // maximum of 40 ticks the shift is 0.25 * 40 = 10 ticks.
    const auto shift = static_cast<std::int32_t>(shiftSign * x * x * m_maxTimeShift);
    const double y = 2.0 * std::clamp(m_random(), 0, kMidiRandomMax) / (kMidiRandomMax + 1) - 1.0;
    const double velocitySign = y > 0 ? 1.0 : -1.0;
    // The minus sign here and the subtraction at the end cancel, so a positive y makes the note
    // louder. With y = 0.5 and a maximum of 20 per cent, change is -6 and the velocity rises by 6.
    const auto change = static_cast<std::int32_t>(-kVelocityPerPercent * velocitySign * y * y * m_maxVelocityChange);

    std::int64_t offset = static_cast<std::int64_t>(note.GetOffset()) + shift;
    // A start before the system is mirrored back into it: offset 3 with a shift of -10 gives -7
    // and then 7.
    if (offset < 0)
        offset = -offset;
    CMidiMeasure* measure = note.GetMidiMeasure();
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    // The velocity change is dropped along with the move, so a note is altered in both respects or
    // in neither.
    if (!system || !track || offset >= system->GetLength())
        return;
    const std::int32_t notatedOffset = note.GetNotatedOffset();
    track->PlaceEvent(&note, system->GetStartTick() + static_cast<std::int32_t>(offset));
    note.SetNotatedOffset(notatedOffset);
    note.SetPlayedVelocity(note.GetVelocity() - change, false);
}

// Draws are taken voice by voice, then event by event and head by head, so a fixed random source
// gives a repeatable result.
void CMidiRandomStyle::Apply(CMidiMeasure& measure) {
    const std::vector<const CVerticalEventChunk*> events = VerticalEventsOf(*ScoreMeasureOf(measure));
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        for (const CVerticalEventChunk* event : events) {
            const CStemChunk* stem = StemIn(event, slot);
            if (!stem)
                continue;
            for (const CNoteChunk* head : stem->GetNotes()) {
                CMidiNote* note = TwinOf(head);
                // A note tied to an earlier one is placed by the chain loop of its head. A shift
                // of its own would open a gap or an overlap inside the tie.
                if (!note || note->GetTiePrevious())
                    continue;
                Humanize(*note);
                // The tied notes follow the head without gaps, at its new velocity.
                const CMidiSystem* system = note->GetMidiMeasure() ? note->GetMidiMeasure()->GetSystem() : nullptr;
                // The end of the head after its move, or its old end when Humanize left it in
                // place.
                std::int32_t tick = (system ? system->GetStartTick() : 0) + note->GetOffset() + note->GetDuration();
                for (CMidiNote* next = note->GetTieNext(); next; next = next->GetTieNext()) {
                    // The chain can run into other measures, so each note is placed through its
                    // own track; a note without one ends the walk.
                    CMidiTrack* track = next->GetTrack();
                    if (!track)
                        break;
                    const std::int32_t notatedOffset = next->GetNotatedOffset();
                    track->PlaceEvent(next, tick);
                    next->SetNotatedOffset(notatedOffset);
                    next->SetPlayedVelocity(note->GetVelocity(), false);
                    tick += next->GetDuration();
                }
            }
        }
    }
}

// CMidiStylesGroup -------------------------------------------------------------------------------------------------

void CMidiStylesGroup::AddStyle(CMidiStyle* style) {
    if (!style)
        return;
    // One reference for each list entry. A style added twice to the same group is held twice and
    // has to be removed twice.
    style->AddRef();
    if (style->GetKind() == kRandomKind)
        m_styles.push_back(style);
    else
        m_styles.insert(m_styles.begin(), style);
}

void CMidiStylesGroup::RemoveStyle(int kind) {
    const auto found = std::find_if(m_styles.begin(), m_styles.end(),
                                    [kind](const CMidiStyle* style) { return style->GetKind() == kind; });
    if (found == m_styles.end())
        return;
    CMidiStyle* style = *found;
    // The entry leaves the list before the release, which may delete the style, so the list never
    // holds a dead pointer.
    m_styles.erase(found);
    Release(style);
}

// The caller gets a borrowed pointer; no reference is added for it.
CMidiStyle* CMidiStylesGroup::FindStyle(int kind) const {
    const auto found = std::find_if(m_styles.begin(), m_styles.end(),
                                    [kind](const CMidiStyle* style) { return style->GetKind() == kind; });
    return found == m_styles.end() ? nullptr : *found;
}

void CMidiStylesGroup::Clear() {
    // The list is taken over and emptied first, so that it holds no pointer to a style while that
    // style is being deleted.
    const std::vector<CMidiStyle*> styles = std::move(m_styles);
    m_styles.clear();
    for (CMidiStyle* style : styles)
        Release(style);
}

void CMidiStylesGroup::CopyFrom(const CMidiStylesGroup& other) {
    // Without this test, Clear would empty the very list that is about to be copied.
    if (&other == this)
        return;
    Clear();
    for (CMidiStyle* style : other.m_styles) {
        style->AddRef();
        // Appended directly to keep the other group's order; AddStyle inserts at the front and
        // would reverse the styles that are not randomizers. A style held by both groups survives
        // the Clear above through the other group's reference.
        m_styles.push_back(style);
    }
}

void CMidiStylesGroup::Generate(CMidiMeasure& measure) {
    for (CMidiStyle* style : m_styles)
        style->Generate(measure);
}

// List order matters: a style reads the note times its predecessors wrote, so the randomizer
// shifts notes that have already been swung.
void CMidiStylesGroup::ApplyBefore(CMidiMeasure& measure) {
    for (CMidiStyle* style : m_styles)
        style->ApplyBefore(measure);
}

void CMidiStylesGroup::ApplyAfter(CMidiMeasure& measure) {
    for (CMidiStyle* style : m_styles)
        style->ApplyAfter(measure);
}

void CMidiStylesGroup::OnMeasureChanged(CMidiMeasure* measure) {
    for (CMidiStyle* style : m_styles)
        style->OnMeasureChanged(measure);
}

// A new style starts with a count of 0, so no group owns it until the first AddStyle; after that
// the release that brings the count back to 0 deletes it.
void CMidiStylesGroup::Release(CMidiStyle* style) {
    if (style->Release() <= 0)
        delete style;
}

}  // namespace corv
