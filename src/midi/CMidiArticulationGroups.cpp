/*
 * Turns the marks on a score chord into changes of how its MIDI notes are played: louder, shorter,
 * longer, or split into several strikes. RefreshMidiChordMarks compares the marks a chord carries
 * with the groups it already has, makes or deletes groups to match, and binds each one to the
 * chord, which fills its members. Sound changes later, when Generate runs for a measure: a group
 * reads its setting from the chord's articulation record and alters the played values of its
 * notes. Groups that need extra notes keep them in an added-events list, so a later pass can
 * replace them. Deleting a chord's groups goes through DeleteMidiChordMarks.
 */
#include "midi/CMidiArticulationGroups.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "midi/CMidi.h"
#include "midi/CMidiFermata.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiVelocityAsMod.h"
#include "midi/MidiStatus.h"
#include "midi/ScoreToMidi.h"
#include "model/CMeasure.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// A strength or length byte of the articulation record holds a percentage in its low seven bits
// and a switch in its top bit. A byte of 0x80 + 50 therefore still carries 50 percent but has no
// effect while the top bit is set.
constexpr std::uint8_t kSwitchedOff = 0x80;
constexpr std::uint8_t kPercentBits = 0x7F;

int Clamp7(std::int32_t value) {
    return static_cast<int>(std::clamp<std::int32_t>(value, 0, 127));
}

// Null when there is no head, when the head has no MIDI object, or when that object is not a note,
// so callers need a single test.
CMidiNote* TwinOf(const CNoteChunk* head) {
    return head ? dynamic_cast<CMidiNote*>(head->GetMidiObject()) : nullptr;
}

// Null as soon as one link is absent: the chunk, its measure, or the MIDI measure of that measure.
CMidiMeasure* MidiMeasureOf(const CDurationChunk* chunk) {
    const CMeasure* measure = chunk ? chunk->GetMeasure() : nullptr;
    return measure ? measure->GetMidiMeasure() : nullptr;
}

std::uint8_t RecordByte(const CStemChunk& stem, int byte) {
    return stem.GetArticulations().bytes[static_cast<std::size_t>(byte)];
}

// Half up, as the played lengths of the tremolos are rounded.
std::int32_t Round(double value) {
    return static_cast<std::int32_t>(value + 0.5);
}

}  // namespace

// The direction, 1 or -1, is added to the head's pitch before the key is computed, so the interval
// in keys comes from ComputeMidiKey and the accidental rather than from a fixed distance. The
// clamp keeps the result a valid MIDI key at both ends of the range.
int MidiNeighbourKey(const CNoteChunk& head, int direction, int accidental) {
    return Clamp7(head.ComputeMidiKey(head.GetPitch() + direction, static_cast<std::uint8_t>(accidental)));
}

// Changes only what is heard. The notated length is read before the call and put back after it, so
// whatever ApplyNoteDuration does to it, the score's written value survives.
void SetPerformedDuration(CMidiTrack& track, CMidiNote& note, std::int32_t duration) {
    const std::int32_t notated = note.GetNotatedDuration();
    track.ApplyNoteDuration(&note, duration);
    note.SetNotatedDuration(notated);
}

// Sets a note's played length, shorter or longer, and hands the owner the continuations that the
// new length brings. In a last measure of 1920 ticks, a note at offset 1440 asked to play 600 is
// held to 480. A result of zero or less leaves the note untouched.
void LengthenMidiNote(CMidiNote& note, std::int64_t played, CMidiAddedEvents& added, CMidiNoteGroup& owner) {
    CMidiMeasure* measure = note.GetMidiMeasure();
    CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    if (!track)
        return;
    // The track's last measure has no bar after it to continue into.
    if (!measure->GetNext())
        played = std::min<std::int64_t>(played, measure->GetLength() - note.GetOffset());
    if (played <= 0)
        return;
    // The length arrives in 64 bits because percentages are applied to it beforehand; it is capped
    // here before it is narrowed.
    SetPerformedDuration(*track, note, static_cast<std::int32_t>(std::min<std::int64_t>(played, INT32_MAX)));
    // Walks the whole tie chain after the length is applied. A tied note with a score object
    // belongs to the score and must not be adopted, or clearing the added list would delete a
    // written note.
    for (CMidiNote* continuation = note.GetTieNext(); continuation; continuation = continuation->GetTieNext()) {
        if (!continuation->GetScoreObject())
            added.Adopt(continuation, owner);
    }
}

void ForgetAddedNote(CMidiAddedEvents& added, const CMidiTrackEvent* event) {
    if (event && event->GetStatusByte() == kMidiNoteOn)
        added.Forget(event);
}

void CMidiNormalNoteAddingGroup::ForgetEvent(const CMidiTrackEvent* event) {
    ForgetAddedNote(m_added, event);
}

// CMidiArticulationGroup ---------------------------------------------------------------------------------

CMidiArticulationGroup::~CMidiArticulationGroup() {
    if (m_chunk)
        m_chunk->RemoveArticulationGroup(this);
    m_chunk = nullptr;
}

// Binds the group to a chunk, or unbinds it with null, and brings its members in line with the
// chord's notes. Calling it again with the same chunk skips the registration but still refreshes
// the members, which is how a kept group picks up changed notes. A chunk that is not a CStemChunk
// gives no members.
void CMidiArticulationGroup::SetDurationChunk(CDurationChunk* chunk) {
    if (chunk != m_chunk) {
        if (m_chunk)
            m_chunk->RemoveArticulationGroup(this);
        m_chunk = chunk;
        if (m_chunk)
            m_chunk->AddArticulationGroup(this);
    }
    std::vector<CMidiNote*> wanted;
    if (const CStemChunk* stem = GetStem()) {
        for (const CNoteChunk* head : stem->GetNotes()) {
            // A twin that is not placed in a measure is left out, since it has no position to play
            // from.
            if (CMidiNote* note = TwinOf(head); note && note->GetMidiMeasure())
                wanted.push_back(note);
        }
    }
    // A copy, because RemoveNote changes the member list during the loop. Only notes that are no
    // longer wanted are removed, so the others keep their membership instead of leaving and
    // joining again.
    const std::vector<CMidiNote*> members = GetMembers();
    for (CMidiNote* member : members) {
        if (std::find(wanted.begin(), wanted.end(), member) == wanted.end())
            RemoveNote(member);
    }
    for (CMidiNote* note : wanted)
        AddNote(note);
    RegisterWithMeasures();
}

bool CMidiArticulationGroup::HasScoreTwin() const {
    // A chord being taken out has left its slot while it still names its event.
    const CVerticalEventChunk* event = m_chunk ? m_chunk->GetVerticalEvent() : nullptr;
    return event && event->SlotOf(*m_chunk) >= 0 && m_chunk->GetMeasure();
}

// Called for a chunk that is going away. The pointer is dropped without unregistering from the
// chunk, and the destructor then finds null and does not reach into it either. A call for some
// other chunk is ignored. The group itself is not deleted here, only reported to the model as a
// possible orphan.
void CMidiArticulationGroup::MarkChunkGone(const CScoreSyncObject& chunk) {
    if (&chunk != m_chunk)
        return;
    m_chunk = nullptr;
    RemoveAllNotes();
    if (m_midi)
        m_midi->SuspectOrphan(this);
}

// Gives one measure at most, that of the chord, and none when the group has no members even if the
// chord is still in place.
void CMidiArticulationGroup::CollectMeasures(std::vector<CMidiMeasure*>& measures) const {
    measures.clear();
    if (CMidiMeasure* measure = MidiMeasureOf(m_chunk); measure && !GetMembers().empty())
        measures.push_back(measure);
}

// The time of the first head whose twin is placed in a measure. Zero also means that no such note
// was found, so it cannot be told from a chord at the very start.
std::int32_t CMidiArticulationGroup::GetStartTime() const {
    if (const CStemChunk* stem = GetStem()) {
        for (const CNoteChunk* head : stem->GetNotes()) {
            if (const CMidiNote* note = TwinOf(head); note && note->GetMidiMeasure())
                return note->GetTime();
        }
    }
    return 0;
}

const CStemChunk* CMidiArticulationGroup::GetStem() const {
    return dynamic_cast<const CStemChunk*>(m_chunk);
}

// Pairs each head with its twin, limited to twins placed in the given measure. It does not ask
// whether this group is active on the note, so callers must check that themselves.
std::vector<std::pair<const CNoteChunk*, CMidiNote*>> CMidiArticulationGroup::NotesIn(
    const CMidiMeasure& measure) const {
    std::vector<std::pair<const CNoteChunk*, CMidiNote*>> notes;
    if (const CStemChunk* stem = GetStem()) {
        for (const CNoteChunk* head : stem->GetNotes()) {
            if (CMidiNote* note = TwinOf(head); note && note->GetMidiMeasure() == &measure)
                notes.emplace_back(head, note);
        }
    }
    return notes;
}

// Takes the last head of the chord as the highest, which relies on the chord keeping its notes in
// ascending order. Both pointers are null together when the note is not in this measure or another
// group has precedence on it; no lower note is tried instead.
std::pair<const CNoteChunk*, CMidiNote*> CMidiArticulationGroup::HighestIn(const CMidiMeasure& measure) const {
    const CStemChunk* stem = GetStem();
    if (!stem || stem->GetNotes().empty())
        return {nullptr, nullptr};
    const CNoteChunk* head = stem->GetNotes().back();
    CMidiNote* note = TwinOf(head);
    if (!note || note->GetMidiMeasure() != &measure || !note->IsGroupActive(this))
        return {nullptr, nullptr};
    return {head, note};
}

// CMidiAccent ----------------------------------------------------------------------------------------------

void CMidiAccent::Generate(CMidiMeasure& measure) {
    const CStemChunk* stem = GetStem();
    if (!stem)
        return;
    const std::uint8_t strength = RecordByte(*stem, CStemArticulations::kAccentStrength);
    // The two forced kinds use a fixed percentage and ignore the strength byte, including its off
    // switch.
    const bool forced = GetKind() == kSforzatoKind || GetKind() == kSforzandoKind;
    if (!forced && (strength & kSwitchedOff) != 0)
        return;
    const int percent = forced ? kForcedPercent : strength & kPercentBits;
    for (const auto& [head, note] : NotesIn(measure)) {
        if (!note->IsGroupActive(this))
            continue;
        // From the score note's own velocity: an accent replaces what a ramp gave the note.
        const int velocity = Clamp7(head->GetStoredVelocity());
        note->SetPlayedVelocity(velocity + velocity * percent / 100, true);
    }
}

// CMidiArticulationNoteAddingGroup -------------------------------------------------------------------------

void CMidiArticulationNoteAddingGroup::SetDurationChunk(CDurationChunk* chunk) {
    if (m_dividesNote && chunk != GetDurationChunk())
        m_added.ClearAll(true);
    CMidiArticulationGroup::SetDurationChunk(chunk);
}

void CMidiArticulationNoteAddingGroup::ForgetEvent(const CMidiTrackEvent* event) {
    ForgetAddedNote(m_added, event);
}

// Shortens the note to `keep` and continues it with one made note per part, in the order given.
// The pieces are linked through SetAddedNext: note, first part, second part and so on, and finally
// the note that the original was tied to. Parts carry absolute ticks, so the caller adds the
// note's start time.
void DivideMidiNote(CMidiAddedEvents& added, CMidiAddedEvents::TRun& run, CMidiNoteGroup& owner, CMidiNote& note,
                    std::int32_t keep, const std::vector<TMidiNotePart>& parts, bool sameKeyTie) {
    CMidiMeasure* measure = note.GetMidiMeasure();
    CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    // The onward tie comes off first, or shortening the note would delete the written continuation.
    CMidiNote* onward = note.GetTieNext();
    note.SetTieNext(nullptr);
    if (!track || parts.empty() || keep <= 0)
        return;
    SetPerformedDuration(*track, note, keep);
    CMidiNote* previous = &note;
    for (const TMidiNotePart& part : parts) {
        CMidiNote* made = added.TakeNote(run, note, owner);
        // Key and length are set before MoveNote places the note in the track at its tick.
        made->SetKey(part.key);
        made->SetDuration(part.length);
        track->MoveNote(made, part.tick, part.length);
        previous->SetAddedNext(made);
        previous = made;
    }
    if (onward) {
        // The last piece takes over the original's onward tie only if it reaches the next note
        // without a gap and, when `sameKeyTie` is set, has the same key. Otherwise the next note
        // is only linked as the successor and is struck anew.
        const bool touches = IsContiguous(previous->GetOffset() + previous->GetDuration(), previous->GetMidiMeasure(),
                                          onward->GetOffset(), onward->GetMidiMeasure()) &&
                             (!sameKeyTie || previous->GetKey() == onward->GetKey());
        if (touches)
            previous->SetTieNext(onward);
        else
            previous->SetAddedNext(onward);
    }
}

// One full pass of dividing: open a run, make the notes, close the run, then drop added notes that
// are stale for the group's current measures. The run is closed even when no parts were given, so
// leftovers of an earlier division are dealt with too.
void CMidiArticulationNoteAddingGroup::Divide(CMidiMeasure& measure, CMidiNote& note, std::int32_t keep,
                                              const std::vector<TMidiNotePart>& parts, bool sameKeyTie) {
    CMidiAddedEvents::TRun run = m_added.BeginRun(measure);
    DivideMidiNote(m_added, run, *this, note, keep, parts, sameKeyTie);
    m_added.FinishRun(run, true);
    std::vector<CMidiMeasure*> measures;
    CollectMeasures(measures);
    m_added.RemoveStale(measures, true);
}

// CMidiStaccatoTenuto --------------------------------------------------------------------------------------

bool CMidiStaccatoTenuto::RemoveNote(CMidiNote* note) {
    CMidiMeasure* measure = note ? note->GetMidiMeasure() : nullptr;
    const bool removed = CMidiArticulationGroup::RemoveNote(note);
    if (removed && measure)
        GetAddedEvents().ClearMeasure(measure, true);
    return removed;
}

// Scales the played length of each active note. With 480 ticks, staccato at 50 percent plays 240,
// and tenuto at 25 percent plays 480 + 120 = 600, which may run into the next measure as a tied
// continuation. The old continuations are cleared before the early returns, so switching the mark
// off removes them too.
void CMidiStaccatoTenuto::Generate(CMidiMeasure& measure) {
    // The continuations of the pass before were cut off their notes when the measure was reset.
    GetAddedEvents().ClearAll(true);
    const CStemChunk* stem = GetStem();
    CMidiTrack* track = measure.GetTrack();
    if (!stem || !track)
        return;
    const std::uint8_t byte =
        RecordByte(*stem, m_staccato ? CStemArticulations::kStaccatoLength : CStemArticulations::kTenutoExtension);
    if ((byte & kSwitchedOff) != 0)
        return;
    const std::int64_t percent = byte & kPercentBits;
    for (const auto& [head, note] : NotesIn(measure)) {
        // A note tied onward keeps its length, because its sound ends with a later note of the
        // chain.
        if (note->GetTieNext() || !note->IsGroupActive(this))
            continue;
        const std::int64_t duration = note->GetDuration();
        std::int64_t played = m_staccato ? duration * percent / 100 : duration + duration * percent / 100;
        // At least one tick is played, so zero percent or a very short note does not make
        // LengthenMidiNote skip the change.
        LengthenMidiNote(*note, std::max<std::int64_t>(played, 1), GetAddedEvents(), *this);
    }
    // The notes of a chord are handled one after another, each appending its continuations, so the
    // list is not in time order until now.
    GetAddedEvents().SortByTime();
}

// Ornaments --------------------------------------------------------------------------------------------------

void CMidiMordent::Generate(CMidiMeasure& measure) {
    const auto [head, note] = HighestIn(measure);
    const CStemChunk* stem = GetStem();
    if (!head || !stem) {
        GetAddedEvents().ClearAll(true);
        return;
    }
    const std::int32_t duration = note->GetDuration();
    const std::int32_t part = duration / 8;
    const int key = m_lower ? MidiNeighbourKey(*head, -1, RecordByte(*stem, CStemArticulations::kOrnamentUpper))
                            : MidiNeighbourKey(*head, 1, RecordByte(*stem, CStemArticulations::kOrnamentLower));
    const std::int32_t start = note->GetTime();
    std::vector<TMidiNotePart> parts;
    if (part > 0)
        parts = {{start + part, part, key}, {start + 2 * part, duration - 2 * part, note->GetKey()}};
    Divide(measure, *note, part, parts, false);
}

// Splits the note into five equal pieces: written, lower, written, upper, written. With 480 ticks
// each lasts 96, the made notes starting at 96, 192, 288 and 384. The division truncates, so 482
// ticks give the same pieces and leave the last 2 silent. Below 5 ticks nothing is made.
void CMidiTurn::Generate(CMidiMeasure& measure) {
    const auto [head, note] = HighestIn(measure);
    const CStemChunk* stem = GetStem();
    if (!head || !stem) {
        GetAddedEvents().ClearAll(true);
        return;
    }
    const std::int32_t part = note->GetDuration() / 5;
    // The record keeps the accidental drawn below the turn before the one drawn above it.
    const int upper = MidiNeighbourKey(*head, 1, RecordByte(*stem, CStemArticulations::kOrnamentUpper));
    const int lower = MidiNeighbourKey(*head, -1, RecordByte(*stem, CStemArticulations::kOrnamentLower));
    const int written = note->GetKey();
    const std::int32_t start = note->GetTime();
    std::vector<TMidiNotePart> parts;
    if (part > 0) {
        const int keys[] = {lower, written, upper, written};
        for (int i = 0; i < 4; ++i)
            parts.push_back({start + (i + 1) * part, part, keys[i]});
    }
    Divide(measure, *note, part, parts, false);
}

// Repeats the key at a period that halves with each stroke, sounding for two thirds of it. With a
// division of 480 and 3 strokes the period is 60 and each strike lasts 40; a note of 480 ticks is
// struck at 0, 60 and so on up to 420, eight times with the note itself.
void CMidiTremolo::Generate(CMidiMeasure& measure) {
    const auto [head, note] = HighestIn(measure);
    const CStemChunk* stem = GetStem();
    const CMidi* midi = note ? note->GetMidi() : nullptr;
    if (!head || !stem || !midi) {
        GetAddedEvents().ClearAll(true);
        return;
    }
    const int strokes = RecordByte(*stem, CStemArticulations::kTremoloStrokes);
    // So many strokes that the period falls below a tick leave the note as written.
    const double period = strokes > kMaxStrokes ? 0.0 : midi->GetDivision() / std::ldexp(1.0, strokes);
    const std::int32_t played = Round(period - period / 3);
    const std::int32_t duration = note->GetDuration();
    const std::int32_t start = note->GetTime();
    std::vector<TMidiNotePart> parts;
    // The note must be longer than one period, or there is no room for a second strike.
    if (period >= 1.0 && played > 0 && duration > period) {
        // Each start is computed from k and rounded on its own, so a fractional period does not
        // build up an error. The limit admits only strikes with a whole period left before the
        // note's end.
        for (int k = 1; start + k * period <= start + duration - period; ++k)
            parts.push_back({start + Round(k * period), played, note->GetKey()});
    }
    Divide(measure, *note, parts.empty() ? 0 : played, parts, true);
}

// Making the groups ------------------------------------------------------------------------------------------

namespace {

// The kinds the record asks for, in the order the groups are made.
std::vector<int> WantedKinds(const CStemArticulations& record) {
    const auto has = [&record](int byte) { return record.bytes[static_cast<std::size_t>(byte)] != 0; };
    std::vector<int> kinds;
    if (has(CStemArticulations::kAccent))
        kinds.push_back(CMidiNoteGroup::kAccentKind);
    if (has(CStemArticulations::kSoftAccent))
        kinds.push_back(CMidiNoteGroup::kSoftAccentKind);
    // This byte is read as signed: 1 and values from 2 up choose different kinds, while zero and
    // negative values ask for none. The other marks count as present for any nonzero byte.
    if (const int forced = record.Signed(CStemArticulations::kSforzato); forced == 1)
        kinds.push_back(CMidiNoteGroup::kSforzatoKind);
    else if (forced >= 2)
        kinds.push_back(CMidiNoteGroup::kSforzandoKind);
    if (has(CStemArticulations::kStaccato))
        kinds.push_back(CMidiNoteGroup::kStaccatoKind);
    if (has(CStemArticulations::kTenuto))
        kinds.push_back(CMidiNoteGroup::kTenutoKind);
    if (has(CStemArticulations::kMordent))
        kinds.push_back(CMidiNoteGroup::kUpperMordentKind);
    if (has(CStemArticulations::kInvertedMordent))
        kinds.push_back(CMidiNoteGroup::kLowerMordentKind);
    if (has(CStemArticulations::kTremoloStrokes))
        kinds.push_back(CMidiNoteGroup::kTremoloKind);
    if (has(CStemArticulations::kTurn))
        kinds.push_back(CMidiNoteGroup::kTurnKind);
    return kinds;
}

std::unique_ptr<CMidiArticulationGroup> MakeGroup(int kind) {
    // Groups made from a chord take id -1: they are found through the chord, never by id.
    switch (kind) {
        case CMidiNoteGroup::kStaccatoKind:
        case CMidiNoteGroup::kTenutoKind:
            return std::make_unique<CMidiStaccatoTenuto>(kind == CMidiNoteGroup::kStaccatoKind, -1);
        case CMidiNoteGroup::kUpperMordentKind:
        case CMidiNoteGroup::kLowerMordentKind:
            return std::make_unique<CMidiMordent>(kind == CMidiNoteGroup::kLowerMordentKind, -1);
        case CMidiNoteGroup::kTremoloKind:
            return std::make_unique<CMidiTremolo>(-1);
        case CMidiNoteGroup::kTurnKind:
            return std::make_unique<CMidiTurn>(-1);
        case CMidiNoteGroup::kFermataKind:
            return std::make_unique<CMidiFermata>(-1);
        case CMidiNoteGroup::kVelocityAsModKind:
            return std::make_unique<CMidiVelocityAsMod>(-1);
        default:
            // Every kind without a case of its own becomes an accent, so a new kind of group needs
            // a case here.
            return std::make_unique<CMidiAccent>(kind, -1);
    }
}

}  // namespace

// Makes the chord's groups match its marks. If the set is unchanged, the existing groups are bound
// again, which refreshes their members. If a kind is missing or superfluous, all of them are
// replaced: adding a tenuto to a chord with a staccato deletes the staccato group and makes both.
void RefreshMidiChordMarks(CDurationChunk& chord, CMidiMeasure& midiMeasure) {
    CMidiTrack* track = midiMeasure.GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    if (!midi)
        return;
    const auto* stem = dynamic_cast<const CStemChunk*>(&chord);
    // A chunk that is not a CStemChunk has no articulation record and can want only a fermata.
    std::vector<int> wanted = stem ? WantedKinds(stem->GetArticulations()) : std::vector<int>{};
    if (chord.GetFermata() != 0)
        wanted.insert(wanted.begin(), CMidiNoteGroup::kFermataKind);
    // This is inserted in front of the fermata, so the order is velocity, fermata, then the kinds
    // from the record.
    if (stem && !stem->GetNotes().empty() && midi->IsVelocityAsModulation())
        wanted.insert(wanted.begin(), CMidiNoteGroup::kVelocityAsModKind);
    std::vector<CMidiArticulationGroup*> groups;
    std::vector<CMidiArticulationGroup*> unwanted;
    for (CMidiSyncObject* twin : chord.GetMarkTwins()) {
        auto* group = dynamic_cast<CMidiArticulationGroup*>(twin);
        if (!group)
            continue;
        // A second group of a kind already kept counts as unwanted, which leaves one group per
        // kind.
        const bool keep = std::find(wanted.begin(), wanted.end(), group->GetKind()) != wanted.end() &&
                          std::none_of(groups.begin(), groups.end(), [group](const CMidiArticulationGroup* other) {
                              return other->GetKind() == group->GetKind();
                          });
        (keep ? groups : unwanted).push_back(group);
    }
    // Of several ornaments on a note the one that joined it first plays, so a changed set of marks is made
    // again in its fixed order: the chord then plays as a chord built afresh with these marks would.
    if (!unwanted.empty() || groups.size() != wanted.size()) {
        unwanted.insert(unwanted.end(), groups.begin(), groups.end());
        groups.clear();
    }
    for (CMidiArticulationGroup* group : unwanted) {
        // Must come before the deletion, while the group still knows its members and thus the
        // measures it affected.
        group->MarkMeasuresPending();
        midi->DeleteNoteGroup(group);
    }
    for (int kind : wanted) {
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [kind](const CMidiArticulationGroup* group) { return group->GetKind() == kind; });
        CMidiArticulationGroup* group =
            found != groups.end() ? *found
                                  : static_cast<CMidiArticulationGroup*>(midi->AdoptNoteGroup(MakeGroup(kind)));
        group->SetMidi(midi);
        // The fermata and the velocity peers bind through the chord, which keeps one of each; every group then
        // takes the twins of the chord's notes as its members.
        if (kind == CMidiNoteGroup::kFermataKind)
            chord.SetFermataPeer(group);
        else if (kind == CMidiNoteGroup::kVelocityAsModKind)
            chord.SetVelocityMod(group);
        group->SetDurationChunk(&chord);
        midi->PlaceChordGroup(group, &midiMeasure);
    }
    if (!wanted.empty() || !unwanted.empty())
        midiMeasure.MarkPending(false);
}

void DeleteMidiChordMarks(CDurationChunk& chord, CMidi& midi) {
    // Copied because a deleted articulation group unregisters itself from the chord in its
    // destructor, which could change the list being walked.
    const std::vector<CMidiSyncObject*> twins = chord.GetMarkTwins();
    for (CMidiSyncObject* twin : twins) {
        if (auto* group = dynamic_cast<CMidiNoteGroup*>(twin)) {
            group->MarkMeasuresPending();
            midi.DeleteNoteGroup(group);
        }
    }
}

}  // namespace corv
