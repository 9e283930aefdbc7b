/*
 * Turns notes into note-on and note-off messages and keeps their links to other notes, groups and
 * instruments consistent. Ties form a two-way list; each change of a link ends in UpdateEndEvent,
 * which leaves the end event with the chain's tail or drops it when the chain makes no sound.
 * Group membership is entered on both sides, in the note and in the group. An instrument pointer
 * changes together with its use count. The destructor takes all of these links apart, so
 * neighbours must never be left pointing at a dead note.
 */
#include "midi/CMidiNote.h"

#include <algorithm>

#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiFileBuffer.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNoteGroup.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "model/CScoreSyncObject.h"
#include "model/IMidiScoreNote.h"

namespace corv {

namespace {

int Clamp7(int value) {
    return std::clamp(value, 0, 127);
}

}  // namespace

CMidiNote::CMidiNote(std::int32_t id, int status) : CMidiDurationEvent(id, status, kMidiNoteOff) {}

CMidiTrackEvent* CMidiNote::Clone() const {
    auto* copy = new CMidiNote(GetId(), *this);
    // The copying constructor leaves out the notated duration and the instrument. SetInstrument
    // also counts the use, and as the copy has no ties yet it reaches this one note only.
    copy->SetNotatedDuration(GetNotatedDuration());
    copy->SetInstrument(GetInstrument());
    return copy;
}

CMidiNote::CMidiNote(std::int32_t id, const CMidiNote& other)
    : CMidiDurationEvent(id, other.GetStatusByte(), other.GetEndStatus()),
      m_key(other.m_key),
      m_playedVelocity(other.m_playedVelocity),
      m_writtenVelocity(other.m_writtenVelocity),
      m_playedOffVelocity(other.m_playedOffVelocity),
      m_writtenOffVelocity(other.m_writtenOffVelocity),
      m_voice(other.m_voice) {
    CMidiTrackEvent::SetOffset(other.GetOffset());
    CMidiTrackEvent::SetNotatedOffset(other.GetNotatedOffset());
    StoreDuration(other.GetDuration());
}

CMidiNote::CMidiNote(std::int32_t id, int key, int velocity, std::int32_t offset, std::int32_t duration)
    : CMidiDurationEvent(id, kMidiNoteOn, kMidiNoteOff),
      m_key(key),
      m_playedVelocity(velocity),
      m_writtenVelocity(velocity),
      m_playedOffVelocity(velocity),
      m_writtenOffVelocity(velocity) {
    CMidiTrackEvent::SetOffset(offset);
    CMidiTrackEvent::SetNotatedOffset(offset);
    SetDurations(duration, duration);
}

CMidiNote::~CMidiNote() {
    // RemoveGroup erases the front entry, so the loop ends once the list is empty.
    while (!m_groups.empty())
        RemoveGroup(m_groups.front());
    SetAddedNext(nullptr);
    // The call above cut only the link to the next added note; the link from the previous one has
    // to be cut from its side.
    if (m_addedPrevious)
        m_addedPrevious->SetAddedNext(nullptr);
    // The note before this one becomes the tail of its chain and gets an end event of its own.
    CMidiNote* previous = m_tiePrevious;
    CMidiNote* next = m_tieNext;
    // Cleared before the neighbours update their end events, so that their walks along the chain
    // no longer reach this note.
    m_tiePrevious = nullptr;
    m_tieNext = nullptr;
    if (previous) {
        previous->m_tieNext = nullptr;
        previous->UpdateEndEvent();
    }
    if (next) {
        next->m_tiePrevious = nullptr;
        next->UpdateEndEvent();
    }
    if (CMidiInstrument* instrument = GetInstrument()) {
        // Gives back the use that was counted when the instrument was set.
        instrument->RemoveUse();
        StoreInstrument(nullptr);
    }
}

void CMidiNote::SetPlayedVelocity(int velocity, bool alongTieChain) {
    // Starts at this note, not at the head, so earlier notes of the chain keep their velocity.
    for (CMidiNote* note = this; note; note = alongTieChain ? note->m_tieNext : nullptr)
        note->m_playedVelocity = Clamp7(velocity);
}

void CMidiNote::CopyFrom(const CMidiNote& other) {
    if (&other == this)
        return;
    m_key = other.m_key;
    m_playedVelocity = other.m_playedVelocity;
    m_writtenVelocity = other.m_writtenVelocity;
    m_playedOffVelocity = other.m_playedOffVelocity;
    m_writtenOffVelocity = other.m_writtenOffVelocity;
    // Asked through GetVoice, so a source with a score note gives that note's present voice and
    // not a cached one.
    m_voice = other.GetVoice();
    SetOffsets(other.GetOffset(), other.GetNotatedOffset());
    SetDuration(other.GetDuration());
}

void CMidiNote::SetAddedNext(CMidiNote* note) {
    if (note == m_addedNext || note == this)
        return;
    // Up to two old pairs are broken before the new one is made. With A-B and C-D linked,
    // A.SetAddedNext(D) leaves B without a previous note and C without a next one, and then joins
    // A and D.
    if (m_addedNext)
        m_addedNext->m_addedPrevious = nullptr;
    m_addedNext = note;
    if (!note)
        return;
    if (note->m_addedPrevious)
        note->m_addedPrevious->m_addedNext = nullptr;
    note->m_addedPrevious = this;
}

bool CMidiNote::AddGroup(CMidiNoteGroup* group) {
    if (!group || std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end())
        return false;
    // Entered before the group is told, so a call back into AddGroup for the same group would find
    // it and stop.
    m_groups.push_back(group);
    group->AddNote(this);
    // A group takes only notes that lie in a measure; a one-sided link would dangle when the group dies.
    const auto& members = group->GetMembers();
    if (std::find(members.begin(), members.end(), this) == members.end()) {
        m_groups.erase(std::remove(m_groups.begin(), m_groups.end(), group), m_groups.end());
        return false;
    }
    return true;
}

bool CMidiNote::RemoveGroup(CMidiNoteGroup* group) {
    const auto found = std::find(m_groups.begin(), m_groups.end(), group);
    if (found == m_groups.end())
        return false;
    // Erased before the group is told, so a call back into RemoveGroup finds nothing and returns
    // false.
    m_groups.erase(found);
    group->RemoveNote(this);
    return true;
}

namespace {

// Groups of one class stand together when deciding which ornament plays.
int GroupClass(int kind) {
    // The upper bounds rise, so each test covers only the kinds above the one before it. The
    // caller acts on just two results: 4 for kinds 12 to 19 and 5 for kinds from 20 up.
    if (kind <= 2)
        return 0;
    if (kind <= 7)
        return 1;
    if (kind <= 10)
        return 2;
    if (kind == 11)
        return 3;
    if (kind <= 19)
        return 4;
    return 5;
}

}  // namespace

bool CMidiNote::IsGroupActive(const CMidiNoteGroup* group) const {
    if (!group)
        return false;
    const int kind = group->GetKind();
    if (GroupClass(kind) != 4)
        return true;
    // Walks in joining order and stops at the group itself, so only groups that joined earlier can
    // block it. With kinds 12 and then 13, the first is active and the second is not; a glissando
    // in second place passes kind 12 but is still blocked by an earlier kind 20.
    for (const CMidiNoteGroup* earlier : m_groups) {
        if (earlier == group)
            return true;
        const int earlierClass = GroupClass(earlier->GetKind());
        if (earlierClass == 5 || (earlierClass == 4 && kind != CMidiNoteGroup::kGlissandoKind))
            return false;
    }
    return false;
}

void CMidiNote::OnAttached() {
    CMidiDurationEvent::OnAttached();
    // A copy is walked, so the loop stays valid even if registering changes the note's own list.
    // The base class goes first, so the groups register against the note's new state.
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    for (CMidiNoteGroup* group : groups)
        group->RegisterWithMeasures();
}

void CMidiNote::OnDetached() {
    CMidiDurationEvent::OnDetached();
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    for (CMidiNoteGroup* group : groups)
        group->RegisterWithMeasures();
}

void CMidiNote::SetKey(int key) {
    m_key = Clamp7(key);
}

void CMidiNote::SetVelocities(int played, int written) {
    m_playedVelocity = Clamp7(played);
    m_writtenVelocity = Clamp7(written);
}

void CMidiNote::SetOffVelocities(int played, int written) {
    m_playedOffVelocity = Clamp7(played);
    m_writtenOffVelocity = Clamp7(written);
}

std::uint32_t CMidiNote::GetStatus(int index) const {
    const std::uint32_t word = CMidiEvent::GetStatus(index);
    // Index 0 is the note-off: clearing bit 0x10 and setting 0x80 turns 0x93 into 0x83 and keeps
    // the channel in the low four bits.
    return index > 0 ? word : (word & ~0x10u) | 0x80u;
}

std::uint32_t CMidiNote::GetMessage(int index) const {
    const int velocity = index > 0 ? m_playedVelocity : m_playedOffVelocity;
    // Packs status, key and velocity from the low byte up: status 0x90, key 60 and velocity 100
    // give 0x643C90.
    return GetStatus(index) | (static_cast<std::uint32_t>(m_key) & 0x7Fu) << 8 |
           (static_cast<std::uint32_t>(velocity) & 0x7Fu) << 16;
}

bool CMidiNote::IsIncluded(int mode) const {
    const CMidiMeasure* measure = GetMidiMeasure();
    // In a measure of 1920 ticks, a note of duration 0 at offset 1920 is left out in every mode.
    if (GetDuration() == 0 && measure && GetOffset() == measure->GetLength())
        return false;
    return mode != kModeNotated || (!IsGrace() && !GetOwnerGroup());
}

bool CMidiNote::ReadDataBytes(CMidiFileBuffer& reader) {
    std::uint8_t bytes[2] = {};
    if (!reader.ReadBytes(2, bytes))
        return false;
    SetKey(bytes[0]);
    // By the MIDI convention a note-on with velocity 0 is a release. The single velocity read
    // fills all four fields, so it is there whichever way the note is used later.
    if (GetStatusByte() == kMidiNoteOn && bytes[1] == 0)
        SetStatusByte(kMidiNoteOff);
    SetVelocities(bytes[1], bytes[1]);
    SetOffVelocities(bytes[1], bytes[1]);
    return true;
}

bool CMidiNote::WriteToFile(CMidiFileBuffer& buffer, int mode) const {
    const int velocity = mode == kModeNotated ? m_writtenVelocity : m_playedVelocity;
    return WriteChannelMessage(buffer, kMidiNoteOn, TransposedKey(m_key), velocity, 2);
}

bool CMidiNote::WriteEndToFile(CMidiFileBuffer& buffer, int mode) const {
    const int velocity = mode == kModeNotated ? m_writtenOffVelocity : m_playedOffVelocity;
    return WriteChannelMessage(buffer, kMidiNoteOff, TransposedKey(m_key), velocity, 2);
}

void CMidiNote::SetInstrument(CMidiInstrument* instrument) {
    for (CMidiNote* note = GetTieHead(); note; note = note->m_tieNext) {
        if (note->GetInstrument() == instrument)
            continue;
        // Needs the old instrument, so the use counts move before the pointer is replaced. Notes
        // that already have the instrument are skipped and not counted twice.
        note->ChangeInstrumentUse(note->GetInstrument(), instrument);
        note->StoreInstrument(instrument);
    }
}

void CMidiNote::SetTiePrevious(CMidiNote* note) {
    if (note)
        note->SetTieNext(this);
    else
        LinkTie(m_tiePrevious, nullptr);
}

void CMidiNote::SetTieNext(CMidiNote* note) {
    if (note == m_tieNext)
        return;
    // A chain never closes into a ring: its head and tail walks must end.
    for (const CMidiNote* later = note; later; later = later->m_tieNext) {
        if (later == this)
            return;
    }
    // Both old neighbours are remembered before any link changes, because each becomes the end of
    // a separate chain. With A-B and C-D tied, A.SetTieNext(D) leaves B as a head and C as a tail,
    // and both need their end events settled again.
    CMidiNote* oldNext = m_tieNext;
    CMidiNote* oldPrevious = note ? note->m_tiePrevious : nullptr;
    if (oldNext)
        oldNext->m_tiePrevious = nullptr;
    if (oldPrevious)
        oldPrevious->m_tieNext = nullptr;
    m_tieNext = note;
    if (note)
        note->m_tiePrevious = this;
    // The old neighbours first, so that each chain's tail is settled before this chain's end event moves.
    if (oldNext)
        oldNext->UpdateEndEvent();
    if (oldPrevious)
        oldPrevious->UpdateEndEvent();
    UpdateEndEvent();
    if (note)
        note->UpdateEndEvent();
}

void CMidiNote::LinkTie(CMidiNote* previous, CMidiNote* /*next*/) {
    // Cutting from the previous note's side clears both pointers and updates both end events.
    if (previous)
        previous->SetTieNext(nullptr);
}

CMidiNote* CMidiNote::GetTieHead() {
    CMidiNote* note = this;
    while (note->m_tiePrevious)
        note = note->m_tiePrevious;
    return note;
}

CMidiNote* CMidiNote::GetTieTail() {
    CMidiNote* note = this;
    while (note->m_tieNext)
        note = note->m_tieNext;
    return note;
}

std::int32_t CMidiNote::GetTieChainLength(int mode) {
    // Summed in 64 bits and clamped at the end, so a long chain cannot overflow the 32-bit result.
    std::int64_t sum = 0;
    for (const CMidiNote* note = GetTieHead(); note; note = note->m_tieNext)
        sum += note->GetModeDuration(mode);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

void CMidiNote::SetScoreNote(CScoreSyncObject* note) {
    SetScoreObject(note);
    // Without a score note the cached voice stays, so a note that loses its twin keeps the last
    // voice it had.
    if (const auto* scoreNote = dynamic_cast<const IMidiScoreNote*>(note))
        m_voice = scoreNote->GetMidiVoice();
}

int CMidiNote::GetVoice() const {
    if (const auto* scoreNote = dynamic_cast<const IMidiScoreNote*>(GetScoreObject()))
        return scoreNote->GetMidiVoice();
    return m_voice;
}

bool CMidiNote::IsGrace() const {
    const auto* scoreNote = dynamic_cast<const IMidiScoreNote*>(GetScoreObject());
    return scoreNote && scoreNote->IsMidiGrace();
}

bool CMidiNote::IsSilentScoreChain() {
    // One linked note anywhere in the chain is enough; the length is then judged for the whole
    // chain, not for that note.
    for (const CMidiNote* note = GetTieHead(); note; note = note->m_tieNext) {
        if (note->GetScoreObject())
            return GetTieChainLength(kModePerformed) <= 0;
    }
    return false;
}

void CMidiNote::UpdateEndEvent() {
    if (!GetMidiMeasure()) {
        RemoveEndEvent();
        return;
    }
    CMidiNote* tail = GetTieTail();
    // A chain ending in a negative duration has no end, as any duration event with one.
    const bool sounding = tail->GetDuration() >= 0 && !IsSilentScoreChain();
    // Only the last note of a sounding chain may hold the end event.
    const bool isTail = !m_tieNext && sounding;
    CMidiDurationEndEvent* end = GetEndEvent();
    if (end && !isTail) {
        // Covers the cases where the event cannot be handed on: the tail has its own, the chain is
        // silent, or the tail lies in no measure.
        if (tail->GetEndEvent() || !sounding || !tail->GetMidiMeasure()) {
            RemoveEndEvent();
        } else {
            // The same event object moves to the tail, so this note lets go of it first, and it
            // leaves its old measure if the tail lies in another. When A with an end event is tied
            // to B without one, B takes over A's.
            ForgetEndEvent();
            if (CMidiMeasure* measure = end->GetMidiMeasure(); measure && measure != tail->GetMidiMeasure())
                measure->RemoveEvent(end, false);
            tail->AttachEndEvent(end);
        }
        return;
    }
    if (!sounding || !tail->GetMidiMeasure())
        return;
    // Reached from any note of the chain, so a call on a middle note also creates the tail's
    // missing end event or puts an existing one in its place again.
    if (!tail->GetEndEvent())
        tail->AttachEndEvent(tail->CreateEndEvent());
    else
        tail->PlaceEndEvent();
}

CMidiInstrument* CMidiNote::MarkFixedChannelInstrument() {
    const CMidi* midi = GetMidi();
    const CMidiTrack* track = GetTrack();
    if (!midi || !track || !midi->IsFixedChannels())
        return nullptr;
    // The lowest id first, so that the choice does not depend on where the instruments lie in memory.
    CMidiInstrument* chosen = nullptr;
    // Instruments already fixed are passed over, so each call fixes at most one more and returns
    // null when none is left.
    for (const auto& [instrument, count] : track->GetInstrumentUses()) {
        if (instrument && !instrument->IsFixedChannel() && (!chosen || instrument->GetId() < chosen->GetId()))
            chosen = instrument;
    }
    if (chosen)
        chosen->SetFixedChannel(true);
    return chosen;
}

}  // namespace corv
