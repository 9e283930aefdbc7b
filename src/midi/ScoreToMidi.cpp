#include "midi/ScoreToMidi.h"

#include <algorithm>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "midi/CMidi.h"
#include "midi/CMidiArpeggio.h"
#include "midi/CMidiArticulationGroups.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiEventOrder.h"
#include "midi/MidiStatus.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/IControlChange.h"
#include "model/ITempoChange.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

int Clamp7(std::int32_t value) {
    return static_cast<int>(std::clamp<std::int32_t>(value, 0, 127));
}

std::int32_t NewEventId(const CMidiMeasure& midiMeasure) {
    const CMidiTrack* track = midiMeasure.GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    return midi ? midi->NewObjectId() : 0;
}

// Start and length cut to a measure of `length` ticks: a start beyond it leaves length 0 at its end.
void ClipToMeasure(std::int32_t length, std::int32_t& start, std::int32_t& duration) {
    if (static_cast<std::int64_t>(start) + duration <= length)
        return;
    duration = length - start;
    if (duration <= 0) {
        duration = 0;
        start = length;
    }
}

// Every head of every chord of a vertical event, in slot and head order.
template <typename TVisit>
void ForEachHead(const CVerticalEventChunk& event, TVisit visit) {
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const auto* chord = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(slot));
        if (!chord)
            continue;
        for (CNoteChunk* head : chord->GetNotes())
            visit(*head);
    }
}

// Every chord or rest of a vertical event, in slot order.
template <typename TVisit>
void ForEachDurationChunk(const CVerticalEventChunk& event, TVisit visit) {
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (auto* chunk = event.GetVoiceChunk(slot))
            visit(*chunk);
    }
}

// The model that holds the twin of the chunk's measure; null when the measure has none.
CMidi* MidiOfChunk(const CMeasureChunk& chunk) {
    const auto* measure = dynamic_cast<const CMeasure*>(chunk.GetMeasure());
    const auto* twin = measure ? dynamic_cast<const CMidiMeasure*>(measure->GetMidiObject()) : nullptr;
    const CMidiTrack* track = twin ? twin->GetTrack() : nullptr;
    return track ? track->GetMidi() : nullptr;
}

CMidiNote* TwinNote(const CNoteBaseChunk* head) {
    return head ? dynamic_cast<CMidiNote*>(head->GetMidiObject()) : nullptr;
}

// The MIDI notes of the tied heads, kept only where the key is the same and the notes touch: as performed, or
// as notated (where note groups may have changed what is performed since).
void LinkTies(CNoteBaseChunk& head, CMidiNote& note, bool notated = false) {
    const auto start = [notated](const CMidiNote& n) { return notated ? n.GetNotatedOffset() : n.GetOffset(); };
    const auto end = [notated](const CMidiNote& n) {
        return notated ? n.GetNotatedOffset() + n.GetNotatedDuration() : n.GetOffset() + n.GetDuration();
    };
    // Continuations a note group or style made for the note's last pass go before the ties are made again.
    while (CMidiNote* made = note.GetTieNext()) {
        if (!made->GetOwnerGroup())
            break;
        CMidiNote* after = made->GetTieNext();
        made->SetTieNext(nullptr);
        note.SetTieNext(after);
        if (CMidiMeasure* measure = made->GetMidiMeasure())
            measure->RemoveEvent(made, true);
        else
            delete made;
    }
    CMidiNote* next = TwinNote(head.GetNextTiedNote());
    if (next && (next == &note || next->GetKey() != note.GetKey() ||
                 !IsContiguous(end(note), note.GetMidiMeasure(), start(*next), next->GetMidiMeasure())))
        next = nullptr;
    note.SetTieNext(next);

    CMidiNote* previous = TwinNote(head.GetPrevTiedNote());
    if (previous && (previous == &note || previous->GetKey() != note.GetKey() ||
                     !IsContiguous(end(*previous), previous->GetMidiMeasure(), start(note), note.GetMidiMeasure())))
        previous = nullptr;
    note.SetTiePrevious(previous);
}

// The controller events of the measure twin made for the source, in the order of their index in it.
std::vector<CMidiControlEvent*> ControlEventsOf(const CMidiMeasure& midiMeasure, const IControlChange& source) {
    std::vector<CMidiControlEvent*> events;
    for (CMidiTrackEvent* event : midiMeasure.GetEvents()) {
        if (auto* control = dynamic_cast<CMidiControlEvent*>(event); control && control->GetControlSource() == &source)
            events.push_back(control);
    }
    std::stable_sort(events.begin(), events.end(), [](const CMidiControlEvent* a, const CMidiControlEvent* b) {
        return a->GetControlIndex() < b->GetControlIndex();
    });
    return events;
}

// A fresh event of the class a score-side MIDI symbol sounds as, or the existing one when it is of that class
// (and, for meta events, of that type); null for kinds this does not make.
CMidiTrackEvent* EventForMidiChunk(const CMidiChunk& chunk, CMidiTrackEvent* existing, std::int32_t id) {
    const TKindCode kind = chunk.GetKind();
    const CMidiChunkValues& values = chunk.GetValues();
    if (kind == kKeyPressureKind)
        return dynamic_cast<CMidiKeyPressure*>(existing) ? existing : new CMidiKeyPressure(id);
    if (kind == kChanPressureKind)
        return existing && existing->GetStatusByte() == kMidiChannelPressure ? existing : new CMidiChannelPressure(id);
    if (kind == kPitchBendKind)
        return dynamic_cast<CMidiPitchBend*>(existing) ? existing : new CMidiPitchBend(id);
    if (kind == kProgramChangeKind)
        return dynamic_cast<CMidiProgramChange*>(existing) ? existing : new CMidiProgramChange(id);
    if (kind == kMetaEventKind) {
        auto* meta = dynamic_cast<CMidiMetaEvent*>(existing);
        if (meta && meta->GetType() == values.subtype)
            return existing;
        // The end of track belongs to the track itself: a symbol never makes one.
        return values.subtype == kMetaEndOfTrack ? nullptr : CreateMidiMetaEvent(id, values.subtype).release();
    }
    if (kind == kSysExEventKind) {
        // Subtype 240 is a system-exclusive message; any other is a system-common message in an escape.
        const bool exclusive = values.subtype == kMidiSysEx;
        if (existing && existing->GetStatusByte() == (exclusive ? kMidiSysEx : kMidiSysCommon))
            return existing;
        return exclusive ? new CMidiSysExEvent(id) : new CMidiSysCommon(id, 0);
    }
    return nullptr;
}

// Gives the event the symbol's values; false when the data bytes do not make an event of its kind.
bool ApplyMidiChunkValues(const CMidiChunk& chunk, CMidiTrackEvent& event) {
    const CMidiChunkValues& values = chunk.GetValues();
    if (auto* key = dynamic_cast<CMidiKeyPressure*>(&event)) {
        key->SetKey(values.valueA);
        key->SetPressure(values.valueB);
    } else if (auto* pressure = dynamic_cast<CMidiChannelPressure*>(&event))
        pressure->SetPressure(values.valueB);
    else if (auto* bend = dynamic_cast<CMidiPitchBend*>(&event))
        bend->SetBend(values.valueA);
    else if (auto* program = dynamic_cast<CMidiProgramChange*>(&event))
        program->SetProgram(values.valueA);
    else if (auto* meta = dynamic_cast<CMidiMetaEvent*>(&event))
        return meta->SetData(values.data);
    else if (auto* system = dynamic_cast<CMidiSysExEvent*>(&event))
        system->SetData(values.data);
    return true;
}

}  // namespace

void PlaceIn(CMidiMeasure& midiMeasure, CMidiTrackEvent& event) {
    if (CMidiMeasure* current = event.GetMidiMeasure(); current && current != &midiMeasure)
        current->RemoveEvent(&event, false);
    if (event.GetMidiMeasure() == &midiMeasure)
        midiMeasure.RepositionEvent(&event, nullptr);
    else
        midiMeasure.AddEvent(&event);
}

CMidiTrackEvent* BuildMidiEventForMidiChunk(CMidiChunk& chunk, CMidiMeasure& midiMeasure) {
    const CMidiSystem* system = midiMeasure.GetSystem();
    if (!system)
        return nullptr;
    auto* existing = dynamic_cast<CMidiTrackEvent*>(chunk.GetMidiObject());
    CMidiTrackEvent* event = EventForMidiChunk(chunk, existing, NewEventId(midiMeasure));
    if (existing && event != existing) {
        // The symbol changed its kind of event: the old one goes.
        if (CMidiMeasure* measure = existing->GetMidiMeasure())
            measure->RemoveEvent(existing, true);
        else
            delete existing;
    }
    if (!event)
        return nullptr;
    if (!ApplyMidiChunkValues(chunk, *event)) {
        // Data too short for its meta type plays nothing rather than a half-made event.
        if (CMidiMeasure* measure = event->GetMidiMeasure())
            measure->RemoveEvent(event, true);
        else
            delete event;
        return nullptr;
    }
    const std::int32_t offset = std::clamp(system->ScoreTimeToTicks(chunk.GetValues().time), 0, system->GetLength());
    event->SetOffsets(offset, offset);
    PlaceIn(midiMeasure, *event);
    const int voice = chunk.GetValues().voice;
    CStaff* staff = midiMeasure.GetTrack() ? midiMeasure.GetTrack()->GetStaff() : nullptr;
    if (auto* channelEvent = dynamic_cast<CMidiEvent*>(event);
        channelEvent && staff && voice >= 0 && voice < CStaff::kVoiceCount)
        channelEvent->SetInstrument(staff->GetVoice(voice));
    event->SetScoreObject(&chunk);
    return event;
}

std::int32_t ClipChunkToMidiMeasure(const CDurationChunk& chunk, const CMidiMeasure& midiMeasure, std::int32_t& start) {
    const CMidiSystem* system = midiMeasure.GetSystem();
    start = 0;
    if (!system)
        return 0;
    // The end is converted as a place of its own, not as start plus a converted length: a value that falls between
    // two ticks (a 64th at 120 ticks a quarter is 7.5) would otherwise end a tick before the next chord starts, and
    // a tie to that chord would sound as two notes.
    const std::int64_t time = chunk.GetVeTime();
    start = system->ScoreTimeToTicks(time);
    std::int32_t duration = system->ScoreTimeToTicks(time + chunk.GetDuration(false)) - start;
    ClipToMeasure(midiMeasure.GetLength(), start, duration);
    return duration;
}

bool IsContiguous(std::int32_t endOffset, const CMidiMeasure* a, std::int32_t startOffset, const CMidiMeasure* b) {
    if (!a || !b)
        return false;
    if (a == b)
        return endOffset == startOffset;
    return a->GetNext() == b && endOffset >= a->GetLength() && startOffset == 0;
}

CMidiNote* BuildMidiNote(CNoteBaseChunk& head, CMidiMeasure& midiMeasure) {
    const CMidiSystem* system = midiMeasure.GetSystem();
    const CDurationChunk* chord = head.GetStem();
    const CMidiTrack* owner = midiMeasure.GetTrack();
    const CMidi* midi = owner ? owner->GetMidi() : nullptr;
    if (midi && !midi->IsMidiSyncEnabled())
        return TwinNote(&head);
    if (!system || !chord)
        return nullptr;
    const std::int32_t length = midiMeasure.GetLength();
    const std::int32_t key = Clamp7(head.GetMidiKey(false));
    const int velocity = Clamp7(head.GetStoredVelocity());

    std::int32_t start = 0;
    std::int32_t duration = ClipChunkToMidiMeasure(*chord, midiMeasure, start);
    // The notated note also covers the graces before the chord and the time cut off its end.
    const std::int32_t graceLead = system->ScoreTimeToTicks(chord->GetVeTime() - chord->GetVeTimeBeforeGraces());
    const std::int32_t trailing = system->ScoreTimeToTicks(chord->GetTimeCut());
    std::int32_t notatedStart = start - graceLead;
    std::int32_t notatedDuration = duration + graceLead + trailing;
    ClipToMeasure(length, notatedStart, notatedDuration);

    CMidiNote* note = TwinNote(&head);
    if (note) {
        note->SetKey(key);
        note->SetVelocities(velocity, velocity);
        note->SetOffVelocities(velocity, velocity);
        note->SetOffsets(start, notatedStart);
        note->SetDurations(duration, notatedDuration);
    } else {
        note = new CMidiNote(NewEventId(midiMeasure), key, velocity, start, duration);
        note->SetNotatedOffset(notatedStart);
        note->SetNotatedDuration(notatedDuration);
    }
    PlaceIn(midiMeasure, *note);

    const int voice = head.GetVoice();
    CStaff* staff = midiMeasure.GetTrack() ? midiMeasure.GetTrack()->GetStaff() : nullptr;
    // The instrument of the head's own voice, for this note alone: a chain the score ties across voices plays
    // each voice's instrument, whichever of its notes is built last (a note's own setter changes the chain).
    if (staff && voice >= 0 && voice < CStaff::kVoiceCount)
        note->CMidiEvent::SetInstrument(staff->GetVoice(voice));
    note->SetScoreNote(&head);
    LinkTies(head, *note);
    // A new note was placed before it knew its head: a silent chain of the score (a chord at the measure's end)
    // loses the end event it was given then, as a kept note does when it becomes silent.
    note->UpdateEndEvent();
    return note;
}

namespace {

// Where a tempo symbol's event stands in the score: its staff's index, then its place among its bar's symbols. False
// for an event that stands for no tempo symbol in a staff's bar.
bool ScorePlaceOfTempo(const CMidiTrackEvent& event, std::pair<int, int>& place) {
    const auto* chunk = dynamic_cast<const CMeasureChunk*>(event.GetScoreObject());
    if (!chunk || !dynamic_cast<const CMidiTempo*>(&event) || !dynamic_cast<const ITempoChange*>(chunk))
        return false;
    const CStaff* staff = chunk->GetStaff();
    const IChunkMeasure* measure = chunk->GetMeasure();
    if (!staff || !measure)
        return false;
    const std::span<CMeasureChunk* const> chunks = measure->GetChunks();
    const auto found = std::find(chunks.begin(), chunks.end(), chunk);
    if (found == chunks.end())
        return false;
    place = {staff->GetIndex(), static_cast<int>(found - chunks.begin())};
    return true;
}

// Of two tempo changes at one tick the later in the list plays on, and a fermata slows that one. A build from the
// score lists the symbols' tempos staff by staff and each bar's in its order; a symbol's event placed again (its
// bar refilled, its value changed) or added by an edit takes that same place among the tempos of symbols at its
// tick, so that the model plays the tick's tempo the score shows, whatever the order of the edits.
void PlaceTempoInScoreOrder(CMidiMeasure& conductor, CMidiTempo& event) {
    std::pair<int, int> mine;
    if (event.GetMidiMeasure() != &conductor || !ScorePlaceOfTempo(event, mine))
        return;
    std::vector<CMidiTrackEvent*> others = conductor.GetEvents();
    others.erase(std::remove(others.begin(), others.end(), &event), others.end());
    const auto precedes = [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) { return MidiEventPrecedes(*a, *b); };
    const auto first = std::lower_bound(others.begin(), others.end(), &event, precedes);
    const auto last = std::upper_bound(first, others.end(), &event, precedes);
    // Right after the last symbol's tempo that comes before it in the score, else right before the first that
    // comes after it; among no other symbols' tempos it stays where it was placed.
    int rank = -1;
    for (auto at = first; at != last; ++at) {
        std::pair<int, int> theirs;
        if (!ScorePlaceOfTempo(**at, theirs))
            continue;
        if (theirs < mine)
            rank = static_cast<int>(at - first) + 1;
        else if (rank < 0)
            rank = static_cast<int>(at - first);
    }
    if (rank >= 0)
        conductor.MoveToRank(&event, rank);
}

}  // namespace

CMidiTempo* BuildMidiTempo(CMeasureChunk& chunk, CMidiMeasure& midiMeasure) {
    const auto* tempo = dynamic_cast<const ITempoChange*>(&chunk);
    CMidiSystem* system = midiMeasure.GetSystem();
    // Tempo changes live in the conductor track, slot 0 of the system.
    CMidiMeasure* conductor = system ? system->GetMeasure(0) : nullptr;
    if (!tempo || !conductor)
        return nullptr;
    const std::int32_t offset = std::clamp(system->ScoreTimeToTicks(tempo->GetTimeOffset()), 0, system->GetLength());
    CMidiTempo* event = chunk.GetMidiTempo();
    if (!event)
        event = new CMidiTempo(NewEventId(midiMeasure));
    event->SetOffsets(offset, offset);
    event->SetBpm(tempo->GetQuarterTempo());
    PlaceIn(*conductor, *event);
    event->SetScoreObject(&chunk);
    PlaceTempoInScoreOrder(*conductor, *event);
    return event;
}

CMidiLyricText* BuildMidiLyric(CVerticalEventChunk& event, CMidiMeasure& midiMeasure) {
    const CMidiSystem* system = midiMeasure.GetSystem();
    auto* lyric = dynamic_cast<CMidiLyricText*>(event.GetMidiObject());
    const CLyricItem item = event.GetLyric(0);
    if (item.IsEmpty() || !system) {
        if (lyric) {
            if (CMidiMeasure* measure = lyric->GetMidiMeasure())
                measure->RemoveEvent(lyric, true);
            else
                delete lyric;
        }
        return nullptr;
    }
    std::string text = item.GetText() == "_" ? std::string() : item.GetText();
    if (item.GetSeparator() != CLyricItem::kHyphen && item.GetSeparator() != CLyricItem::kExtender)
        text += item.GetSeparator();
    const std::int32_t offset = std::clamp(system->ScoreTimeToTicks(event.GetTime()), 0, system->GetLength());
    if (!lyric)
        lyric = new CMidiLyricText(NewEventId(midiMeasure));
    lyric->SetOffsets(offset, offset);
    lyric->SetText(std::move(text));
    PlaceIn(midiMeasure, *lyric);
    lyric->SetScoreObject(&event);
    return lyric;
}

CMidiControlEvent* BuildMidiControlEvents(CMeasureChunk& chunk, CMidiMeasure& midiMeasure) {
    auto* control = dynamic_cast<IControlChange*>(&chunk);
    const CMidiSystem* system = midiMeasure.GetSystem();
    if (!control || !system)
        return nullptr;
    std::vector<CMidiControlEvent*> events = ControlEventsOf(midiMeasure, *control);
    const int count = std::max(0, control->GetEventCount());
    for (std::size_t i = static_cast<std::size_t>(count); i < events.size(); ++i)
        midiMeasure.RemoveEvent(events[i], true);
    const std::int32_t offset = std::clamp(system->ScoreTimeToTicks(control->GetTimeOffset()), 0, system->GetLength());
    CStaff* staff = midiMeasure.GetTrack() ? midiMeasure.GetTrack()->GetStaff() : nullptr;
    CMidiControlEvent* last = nullptr;
    for (int i = 0; i < count; ++i) {
        CMidiControlEvent* event = i < static_cast<int>(events.size()) ? events[static_cast<std::size_t>(i)] : nullptr;
        if (!event)
            event = new CMidiControlEvent(NewEventId(midiMeasure));
        event->SetControlSource(control, i);
        event->SetOffsets(offset, offset);
        event->SetControl(control->GetController(i), control->GetEventValue(i));
        PlaceIn(midiMeasure, *event);
        const int voice = control->GetEventVoice(i);
        if (staff && voice >= 0 && voice < CStaff::kVoiceCount)
            event->SetInstrument(staff->GetVoice(voice));
        last = event;
    }
    return last;
}

CMidiArpeggio* BuildMidiArpeggio(CArpeggioChunk& arpeggio, CMidiMeasure& midiMeasure) {
    auto* group = dynamic_cast<CMidiArpeggio*>(arpeggio.GetMidiObject());
    if (!group) {
        const CMidiTrack* track = midiMeasure.GetTrack();
        CMidi* midi = track ? track->GetMidi() : nullptr;
        if (!midi)
            return nullptr;
        // Groups made from symbols take id -1: they are found through their symbol, never by id.
        group = static_cast<CMidiArpeggio*>(midi->AdoptNoteGroup(std::make_unique<CMidiArpeggio>(-1)));
        group->SetScoreObject(&arpeggio);
    }
    // The chain as it was and as it is now both regenerate.
    group->MarkMeasuresPending();
    group->Refill();
    group->MarkMeasuresPending();
    return group;
}

void BuildMidiEventsForChunk(CMeasureChunk& chunk, CMidiMeasure& midiMeasure) {
    if (auto* event = dynamic_cast<CVerticalEventChunk*>(&chunk)) {
        ForEachHead(*event, [&midiMeasure](CNoteChunk& head) { BuildMidiNote(head, midiMeasure); });
        ForEachDurationChunk(*event,
                             [&midiMeasure](CDurationChunk& chord) { RefreshMidiChordMarks(chord, midiMeasure); });
        if (CArpeggioChunk* arpeggio = event->GetArpeggio())
            BuildMidiArpeggio(*arpeggio, midiMeasure);
        BuildMidiLyric(*event, midiMeasure);
    } else if (dynamic_cast<const IControlChange*>(&chunk))
        BuildMidiControlEvents(chunk, midiMeasure);
    else if (dynamic_cast<const ITempoChange*>(&chunk))
        BuildMidiTempo(chunk, midiMeasure);
    else if (auto* midiChunk = dynamic_cast<CMidiChunk*>(&chunk))
        BuildMidiEventForMidiChunk(*midiChunk, midiMeasure);
}

void RefreshMidiEvent(CMidiTrackEvent& event) {
    CMidiMeasure* measure = event.GetMidiMeasure();
    CScoreSyncObject* symbol = event.GetScoreObject();
    if (!measure || !symbol)
        return;
    if (auto* head = dynamic_cast<CNoteBaseChunk*>(symbol); head && dynamic_cast<CMidiNote*>(&event))
        BuildMidiNote(*head, *measure);
    else if (auto* tempo = dynamic_cast<CMeasureChunk*>(symbol); tempo && dynamic_cast<CMidiTempo*>(&event))
        BuildMidiTempo(*tempo, *measure);
    else if (auto* midiChunk = dynamic_cast<CMidiChunk*>(symbol))
        BuildMidiEventForMidiChunk(*midiChunk, *measure);
}

void RemoveMidiEventsOfChunk(CMeasureChunk& chunk) {
    auto remove = [](const CScoreSyncObject& object) {
        auto* event = dynamic_cast<CMidiTrackEvent*>(object.GetMidiObject());
        if (!event)
            return;
        if (CMidiMeasure* measure = event->GetMidiMeasure())
            measure->RemoveEvent(event, true);
        else
            delete event;
    };
    if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(&chunk)) {
        ForEachHead(*event, [&remove](CNoteChunk& head) { remove(head); });
        if (CMidi* midi = MidiOfChunk(chunk))
            ForEachDurationChunk(*event, [midi](CDurationChunk& chord) { DeleteMidiChordMarks(chord, *midi); });
        // The arpeggio may go with its event; a chunk attached again gets a new group.
        const CArpeggioChunk* arpeggio = event->GetArpeggio();
        if (auto* group = arpeggio ? dynamic_cast<CMidiArpeggio*>(arpeggio->GetMidiObject()) : nullptr) {
            group->MarkMeasuresPending();
            if (CMidi* midi = MidiOfChunk(chunk))
                midi->DeleteNoteGroup(group);
        }
    }
    if (const auto* control = dynamic_cast<const IControlChange*>(&chunk)) {
        const auto* measure = dynamic_cast<const CMeasure*>(chunk.GetMeasure());
        if (auto* twin = measure ? measure->GetMidiMeasure() : nullptr) {
            for (CMidiControlEvent* event : ControlEventsOf(*twin, *control))
                twin->RemoveEvent(event, true);
        }
    }
    remove(chunk);
}

void RelinkMidiTies(CMidiMeasure& midiMeasure) {
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : midiMeasure.GetEvents()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && !note->GetOwnerGroup())
            notes.push_back(note);
    }
    for (CMidiNote* note : notes) {
        auto* head = dynamic_cast<CNoteBaseChunk*>(note->GetScoreObject());
        // A continuation a note group made stays until the group plays again.
        const CMidiNote* next = note->GetTieNext();
        if (head && !(next && next->GetOwnerGroup()))
            LinkTies(*head, *note, true);
    }
    // The groups play the measure again: a staccato shortens a note only where no tie goes on from it.
    midiMeasure.MarkPending(true);
}

namespace {

// The twin's key event of the measure, which depends on the key in force before it.
void SyncOwnMidiKeySignature(const CMeasure& measure, CMidiMeasure& midiMeasure) {
    const CKeySignatureChunk* signature = measure.GetKeySignature();
    CMidiSystem* system = midiMeasure.GetSystem();
    const CMidiTrack* track = midiMeasure.GetTrack();
    if (!system || !track)
        return;
    if (!signature) {
        // The measure left its key signature: an event of its own goes, and a key in force from before it
        // gives way to no key at all.
        CMidiMetaKeySignature* inForce = system->GetKeySignature(track->GetSlotIndex());
        if (inForce && inForce->GetMidiMeasure() == &midiMeasure)
            midiMeasure.RemoveEvent(inForce, true);
        else if (inForce && (inForce->GetKey() != 0 || inForce->GetMode() != 0))
            system->SetKeySignature(track->GetSlotIndex(), 0, 0);
        return;
    }
    int key = 0;
    if (signature->GetKeyKind() == CKeySignatureChunk::kSharps)
        key = signature->GetCount();
    else if (signature->GetKeyKind() == CKeySignatureChunk::kFlats)
        key = -static_cast<int>(signature->GetCount());
    system->SetKeySignature(track->GetSlotIndex(), key, 0);
}

}  // namespace

void SyncMidiKeySignature(const CMeasure& measure, CMidiMeasure& midiMeasure) {
    SyncOwnMidiKeySignature(measure, midiMeasure);
    // The next bar with a signature of its own has a key event only where its key differs from the one in force
    // before it, which may have been this bar's: it is brought in step too. A build fills every bar in order
    // and needs no such look ahead.
    const CMidiTrack* track = midiMeasure.GetTrack();
    const CMidi* midi = track ? track->GetMidi() : nullptr;
    const CStaff* staff = measure.GetStaff();
    if (!midi || midi->IsSettlingDeferred() || !staff)
        return;
    for (int slot = staff->IndexOfMeasure(&measure) + 1; slot > 0 && slot < staff->GetMeasureCount(); ++slot) {
        const CMeasure* next = staff->GetMeasure(slot);
        if (!next || !next->OwnsKeySignature())
            continue;
        if (auto* twin = next->GetMidiMeasure())
            SyncOwnMidiKeySignature(*next, *twin);
        break;
    }
}

void FillMidiMeasure(CMeasure& measure, CMidiMeasure& midiMeasure) {
    // The heads the measure holds now; a note linked to any other head has lost its place here.
    std::unordered_set<const CScoreSyncObject*> heads;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            ForEachHead(*event, [&heads](const CNoteChunk& head) { heads.insert(&head); });
    }
    std::vector<CMidiTrackEvent*> gone;
    for (CMidiTrackEvent* event : midiMeasure.GetEvents()) {
        const auto* note = dynamic_cast<const CMidiNote*>(event);
        if (note && note->GetScoreObject() && !heads.count(note->GetScoreObject()))
            gone.push_back(event);
    }
    for (CMidiTrackEvent* event : gone)
        midiMeasure.RemoveEvent(event, true);

    SyncMidiKeySignature(measure, midiMeasure);
    for (CMeasureChunk* chunk : measure.GetChunks())
        BuildMidiEventsForChunk(*chunk, midiMeasure);
    SettleMidiGroups(midiMeasure);
}

void SettleMidiGroups(CMidiMeasure& midiMeasure) {
    const CMidiTrack* track = midiMeasure.GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    if (!midi || midi->IsSettlingDeferred())
        return;
    midi->DeleteOrphanNoteGroups(midiMeasure);
    midi->FlushAllPendingUpdates(true);
}

}  // namespace corv
