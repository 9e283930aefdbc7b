/*
 * Walks the events of the controller's model in performed time and puts their messages as timed
 * records into a circular buffer of the timer library. In playback the records of events carry ids
 * of entries in a pending list; when the library reports an id as taken, the entries up to it are
 * played back to the views, the device manager and the controller. Scrubbing shares the buffer and
 * the iterator, but runs in both directions inside a tick window and leaves no pending entries.
 * Filling stops when the buffer is full, and m_resumeIndex tells the next call where to go on: 0
 * means step to the next position, 1 or more is the message of the current position to put next.
 * Restart has to position the iterator before a refill can put anything.
 */
#include "playback/CMidiEventFeeder.h"

#include <algorithm>
#include <climits>

#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiFlatIterator.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "playback/PlayHints.h"
#include "playback/TimerWords.h"

namespace corv {

namespace {
constexpr int kControllerVolume = 7;
constexpr int kControllerPan = 10;

// The note a note-on or note-off event sounds; null for other events.
CMidiNote* NoteOf(CMidiTrackEvent* event) {
    if (auto* note = dynamic_cast<CMidiNote*>(event))
        return note;
    // The owner of an end event need not be a note; the cast then gives null.
    if (auto* end = dynamic_cast<CMidiDurationEndEvent*>(event))
        return dynamic_cast<CMidiNote*>(end->GetOwner());
    return nullptr;
}

bool IsNoteOn(const CMidiTrackEvent* event) {
    // The cast matters as much as the status byte: callers static_cast the event to CMidiNote once
    // this holds.
    return event && event->GetStatusByte() == kMidiNoteOn && dynamic_cast<const CMidiNote*>(event);
}

bool IsNoteOff(const CMidiTrackEvent* event) {
    return dynamic_cast<const CMidiDurationEndEvent*>(event) != nullptr && NoteOf(const_cast<CMidiTrackEvent*>(event));
}
}  // namespace

CMidiEventFeeder::CMidiEventFeeder(CMidiPlayController& controller) : m_controller(controller) {
    // Reset allocates the buffer, so the controller must already reach its playback and library
    // when the feeder is built.
    Reset();
}

CMidiEventFeeder::~CMidiEventFeeder() {
    if (m_buffer != 0)
        m_controller.Playback().Library().FreeCircularBuffer(m_buffer);
}

bool CMidiEventFeeder::IsForward() const {
    return !m_iterator || m_iterator->IsForward();
}

void CMidiEventFeeder::Reset() {
    CTimerLibrary& library = m_controller.Playback().Library();
    // The buffer is allocated once and kept over later resets; the destructor frees it.
    if (m_buffer == 0)
        m_buffer = library.AllocCircularBuffer(kBufferRecords);
    library.ClearCircularBuffer(m_buffer);
    m_pending.clear();
    m_sounding.clear();
    ClearHighlights();
    m_iterator.reset();
    m_resumeIndex = 0;
    std::fill(m_noteEnds.begin(), m_noteEnds.end(), 0);
}

void CMidiEventFeeder::ClearHighlights() {
    IPlayViews* views = m_controller.Playback().Views();
    // The hints read the events and their notes, so this must run while these still exist. Without
    // views the list is just emptied.
    for (const TMidiPosition& position : m_highlights) {
        if (views) {
            CPlayHighlight hint;
            hint.position = position;
            hint.event = position.event;
            hint.note = NoteOf(position.event);
            hint.chunk = hint.note != nullptr ? hint.note->GetNoteChunk() : nullptr;
            views->OnPlayHighlight(hint);
        }
    }
    m_highlights.clear();
}

void CMidiEventFeeder::ResetSoundingLists() {
    // One empty list per part. Without a model there are no lists, and the range checks on the
    // part index then pass over the sounding notes.
    m_sounding.assign(m_controller.Model() ? static_cast<std::size_t>(m_controller.Model()->GetPartCount()) : 0, {});
}

void CMidiEventFeeder::Reposition(bool scrub, std::int32_t tick) {
    ClearHighlights();
    // The iterator is built differently for scrubbing, so one made for the other mode cannot be
    // reused.
    if (m_iterator && m_iteratorScrubs != scrub)
        m_iterator.reset();
    CMidi* model = m_controller.Model();
    if (!model)
        return;
    if (!m_iterator) {
        // The last argument is true only for plain playback, neither recording nor scrubbing.
        m_iterator = std::make_unique<CMidiFlatIterator>(true, *model, !m_controller.IsRecording() && !scrub);
        m_iteratorScrubs = scrub;
    }
    if (scrub)
        m_iterator->SeekScoreTime(kModePerformed, tick);
    else
        m_iterator->Seek(kModePerformed, tick);
    // With the walks emptied no part has a previous system, so a note tied over from an earlier
    // measure sounds anew when playback starts in the middle of the tie.
    m_walks.assign(static_cast<std::size_t>(model->GetPartCount()), {});
    // The step already stands on the first position, so index 1 makes the fill use it instead of
    // stepping past it.
    m_resumeIndex = m_iterator->Step() ? 1 : 0;
    if (m_resumeIndex == 1)
        EnterSystemOfPosition();
}

void CMidiEventFeeder::EnterSystemOfPosition() {
    const int part = PartIndexOf(m_iterator->GetPosition().event, m_iterator->GetPosition());
    if (part < 0 || part >= static_cast<int>(m_walks.size()))
        return;
    TPartWalk& walk = m_walks[static_cast<std::size_t>(part)];
    CMidiSystem* system = m_iterator->GetSystem();
    // Further events of the same system change nothing, so `previous` stays the system the part
    // came from. Going from A to B leaves previous = A and current = B for the whole of B.
    if (system == walk.current)
        return;
    walk.previous = walk.current;
    walk.current = system;
}

void CMidiEventFeeder::Restart() {
    m_noteEnds.assign(kNoteEndEntries, 0);
    const bool scrub = m_controller.IsScrub();
    Reposition(scrub, m_controller.CurrentTick());
    ResetSoundingLists();
    CTimerLibrary& library = m_controller.Playback().Library();
    if (scrub) {
        // A scrub start puts no records itself. The window is open on both sides until ScrubTo
        // narrows it to the stretch between two positions.
        m_scrubPosition = m_controller.CurrentTick();
        m_scrubLow = INT32_MIN;
        m_scrubHigh = INT32_MAX;
        library.SetPending_WM_TAKENEVENT(m_buffer);
        return;
    }
    // An empty record marks the start. Playback ticks count from the controller's origin, and
    // reference 0 means that no pending entry belongs to the record.
    Put(m_controller.CurrentTick() - m_controller.Origin(), 0, 0, 0, 0);
    // False means that nothing can be played from here: no model, or the end is reached and no
    // loop is on.
    if (!Fill())
        m_controller.OnPlayEnd();
    library.SetPending_WM_TAKENEVENT(m_buffer);
}

bool CMidiEventFeeder::Refill() {
    if (m_controller.IsScrub())
        return ScrubFill();
    const bool put = Fill();
    // When Fill has reached the end, records put earlier may still wait in the buffer. Playback
    // counts as running until their entries are taken.
    return put || !m_pending.empty();
}

bool CMidiEventFeeder::IsFull() {
    return m_controller.Playback().Library().IsBufFull(m_buffer) != 0;
}

void CMidiEventFeeder::Put(std::int32_t tick, std::uint32_t word, std::uint32_t reverseWord, std::uint64_t forward,
                           std::uint64_t reverse) {
    TTimerRecord record;
    record.tick = tick;
    record.word = word;
    record.reverseWord = reverseWord;
    record.forwardReference = forward;
    record.reverseReference = reverse;
    m_controller.Playback().Library().PutEvent(m_buffer, record);
}

std::uint64_t CMidiEventFeeder::AddPending(const TMidiPosition& position, int wordIndex) {
    TPendingEntry entry;
    // Ids rise in the order the records are put, so the list has the order of the buffer; OnTaken
    // relies on this when it takes all entries up to one id.
    entry.id = m_nextId++;
    entry.position = position;
    entry.wordIndex = wordIndex;
    m_pending.push_back(entry);
    return entry.id;
}

int CMidiEventFeeder::PartIndexOf(const CMidiTrackEvent* event, const TMidiPosition& position) const {
    // A jump position has no event, so its part is found through the track of its measure.
    const CMidiTrack* track = event ? event->GetTrack() : (position.measure ? position.measure->GetTrack() : nullptr);
    const CMidi* model = m_controller.Model();
    if (!track || !model)
        return -1;
    return model->IndexOfPart(track->GetPart());
}

int CMidiEventFeeder::NoteEndIndex(const CMidiTrackEvent& event, std::uint32_t word) const {
    const auto* channelEvent = dynamic_cast<const CMidiEvent*>(&event);
    // A note-off is judged by the event it ends, so that both ends of a note lead to the same
    // entry.
    if (const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(&event))
        channelEvent = end->GetOwner();
    if (!channelEvent || !channelEvent->GetInstrument())
        return -1;
    // The channel is in the low 4 bits and the key in bits 8 to 14: the word 0x643C93 has channel
    // 3 and key 60 and gives 3 * 128 + 60 = 444.
    const int index = static_cast<int>((word & 0xFu) * 128 + (word >> 8 & 0x7Fu));
    return index < kNoteEndEntries ? index : -1;
}

bool CMidiEventFeeder::IsContinuationToSkip(const CMidiNote& note, int part) const {
    const CMidiNote* previous = note.GetTiePrevious();
    if (!previous)
        return false;
    const CMidiMeasure* measure = previous->GetMidiMeasure();
    // Inside one measure the predecessor has just been played, so the continuation is left out
    // without looking at the walk.
    if (measure == note.GetMidiMeasure())
        return true;
    // The tied sound goes on only when the part's walk came straight from the predecessor's system.
    if (!measure || part < 0 || part >= static_cast<int>(m_walks.size()))
        return false;
    const CMidiSystem* before = m_walks[static_cast<std::size_t>(part)].previous;
    // For a tie from system A into B, a walk from A to B skips the continuation; a jump from C to
    // B finds C here, and the note is struck again.
    return before && measure->GetSystem() == before;
}

// Puts records until the buffer is full or the walk ends. True means that playback goes on, even
// if nothing was put; false means that the end is reached without a loop.
bool CMidiEventFeeder::Fill() {
    CMidi* model = m_controller.Model();
    if (!model || !m_iterator)
        return false;
    if (m_iterator->IsAtEnd() && !LoopBack(m_iterator->GetTime(kModePerformed)))
        return false;
    if (IsFull())
        return true;
    const std::int32_t end = m_controller.MappedEnd();
    const CMidiTrack* tempoTrack = model->GetConductorTrack();
    for (;;) {
        if (m_resumeIndex < 1) {
            // The end is not reported yet: the next call finds the iterator at its end and then
            // loops or returns false.
            if (!m_iterator->Step())
                return true;
            m_resumeIndex = 1;
            EnterSystemOfPosition();
        }
        const TMidiPosition position = m_iterator->GetPosition();
        const std::int32_t tick = m_iterator->GetTime(kModePerformed);
        const std::int32_t relative = tick - m_controller.Origin();
        // A negative end means no limit. Events exactly on the end still pass, so with an end of
        // 960 a note-off at 960 is sent, while the test below keeps out a note-on at 960.
        if (end >= 0 && tick > end)
            return LoopBack(end);
        CMidiTrackEvent* event = position.event;
        if (!event) {
            // A jump of the play order: what still sounds in the part ends here.
            std::fill(m_noteEnds.begin(), m_noteEnds.end(), 0);
            const int part = PartIndexOf(nullptr, position);
            if (part >= 0 && part < static_cast<int>(m_sounding.size())) {
                auto& sounding = m_sounding[static_cast<std::size_t>(part)];
                while (!sounding.empty()) {
                    CMidiNote* head = sounding.back();
                    sounding.pop_back();
                    // The list holds tie heads, so this is the end of the whole tied chain.
                    CMidiDurationEndEvent* endEvent = head->GetChainEndEvent();
                    if (!endEvent)
                        continue;
                    TMidiPosition release;
                    release.event = endEvent;
                    release.messageIndex = 1;
                    // Word index 1 makes Played handle this entry like an ordinary note-off and
                    // remove the highlight.
                    const std::uint64_t id = AddPending(release, 1);
                    Put(relative, endEvent->GetMessage(1), endEvent->GetMessage(-1), id, id);
                    // The head is already off the list, so the next call can come back to this
                    // jump and release just the notes that remain.
                    if (IsFull()) {
                        m_resumeIndex = 1;
                        return true;
                    }
                }
            }
            // The entry of the jump has no event, so OnTaken plays nothing for it, but until it is
            // taken it keeps Refill from reporting the end.
            Put(relative, 0, 0, AddPending(position, 0), 0);
            m_resumeIndex = 0;
            if (IsFull())
                return true;
            continue;
        }
        // Left out are note-ons at or after the end, tempo changes outside the conductor track,
        // events not included in the performance, and tied notes whose sound is still going on.
        const bool skip =
            (IsNoteOn(event) && end >= 0 && tick >= end) ||
            (event->GetStatusByte() == kMidiMeta && event->GetSubType() == kMetaTempo &&
             event->GetTrack() != tempoTrack) ||
            !event->IsIncluded(kModePerformed) ||
            (IsNoteOn(event) && IsContinuationToSkip(*static_cast<CMidiNote*>(event), PartIndexOf(event, position)));
        if (skip) {
            m_resumeIndex = 0;
            continue;
        }
        // An event resumed at a later message has had its notes entered already.
        if (m_resumeIndex == 1) {
            const int part = PartIndexOf(event, position);
            auto* sounding = part >= 0 && part < static_cast<int>(m_sounding.size())
                                 ? &m_sounding[static_cast<std::size_t>(part)]
                                 : nullptr;
            if (IsNoteOn(event)) {
                auto* note = static_cast<CMidiNote*>(event);
                // The head stands for the whole tied chain, so the note-off finds the entry
                // whichever note of the chain it belongs to.
                CMidiNote* head = note->GetTieHead();
                if (sounding)
                    sounding->push_back(head);
                const int index = NoteEndIndex(*event, event->GetMessage(1));
                const CMidiDurationEndEvent* endEvent = head->GetChainEndEvent();
                if (index >= 0 && endEvent) {
                    // The length is taken in the events' own times and added to the performed
                    // tick. A note from 960 to 1440 that is played at 2880 ends at 2880 + 480 =
                    // 3360.
                    const std::int32_t endTick = tick + (endEvent->GetTime() - note->GetTime());
                    // Where notes of one channel and key overlap, the latest end counts: ends at
                    // 480 and 720 leave 720.
                    m_noteEnds[static_cast<std::size_t>(index)] =
                        std::max(m_noteEnds[static_cast<std::size_t>(index)], endTick);
                }
            } else if (IsNoteOff(event)) {
                CMidiNote* head = NoteOf(event)->GetTieHead();
                if (sounding)
                    sounding->erase(std::remove(sounding->begin(), sounding->end(), head), sounding->end());
                const int index = NoteEndIndex(*event, event->GetMessage(1));
                // With a stored end of 720 the note-off at 480 is dropped, since it would cut the
                // later note short; the one at 720 is put.
                if (index >= 0 && tick < m_noteEnds[static_cast<std::size_t>(index)]) {
                    m_resumeIndex = 0;  // a later note of this key still sounds
                    continue;
                }
            }
        }
        const int count = event->GetMessageCount();
        for (int i = m_resumeIndex; i <= count; ++i) {
            // The test comes before each message, so an event with several messages can be split
            // over two fills without losing one.
            if (IsFull()) {
                m_resumeIndex = i;
                return true;
            }
            Put(relative, event->GetMessage(i), 0, AddPending(position, i), 0);
        }
        m_resumeIndex = 0;
    }
}

// Puts a jump to the start of the range and moves the iterator there. False, with nothing changed,
// when no loop is on; Fill returns this as the end of playback.
bool CMidiEventFeeder::LoopBack(std::int32_t tick) {
    if (!m_controller.IsLoop())
        return false;
    const std::int32_t start = m_controller.MoveToRangeStart();
    const std::uint32_t word = MakeJumpWord(static_cast<std::uint32_t>(start - m_controller.Origin()));
    // The jump stands at the loop's end and its word holds the start, both counted from the
    // origin. INT32_MAX is passed on unchanged. The word serves both directions, and no pending
    // entry belongs to it.
    Put(tick == INT32_MAX ? tick : tick - m_controller.Origin(), word, word, 0, 0);
    ResetSoundingLists();
    Reposition(false, start);
    // Ends from the last pass lie later than the ticks after the jump and would hold back their
    // note-offs.
    std::fill(m_noteEnds.begin(), m_noteEnds.end(), 0);
    return true;
}

void CMidiEventFeeder::OnTaken(std::uint64_t reference) {
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [reference](const TPendingEntry& entry) { return entry.id == reference; });
    // One reference stands for everything put before it as well: with 5, 6 and 7 pending,
    // reference 6 plays 5 and 6 and leaves 7. Zero or an unknown id plays nothing.
    if (reference != 0 && found != m_pending.end()) {
        const auto last = found - m_pending.begin();
        std::vector<TPendingEntry> taken(m_pending.begin(), m_pending.begin() + last + 1);
        // The entries leave the list before they are played, so a call out of Played that changes
        // m_pending cannot disturb the loop.
        m_pending.erase(m_pending.begin(), m_pending.begin() + last + 1);
        for (const TPendingEntry& entry : taken) {
            if (entry.position.event)
                Played(TMidiPosition{entry.position.measure, entry.position.event, entry.wordIndex});
        }
    }
    m_controller.Playback().Library().SetPending_WM_TAKENEVENT(m_buffer);
}

void CMidiEventFeeder::Played(const TMidiPosition& position) {
    CMidiTrackEvent* event = position.event;
    const int part = PartIndexOf(event, position);
    if (part >= 0) {
        // The part's position is the event's own time, not the performed tick.
        m_controller.SetPartPosition(part, event->GetTime());
    }
    // Later messages of an event only move the part's position; its other effects come once, with
    // the first message.
    if (position.messageIndex != 1)
        return;
    IPlayViews* views = m_controller.Playback().Views();
    CMidiDeviceManager* devices = m_controller.Playback().DeviceManager();
    const auto* channelEvent = dynamic_cast<const CMidiEvent*>(event);
    CMidiInstrument* instrument = channelEvent ? channelEvent->GetInstrument() : nullptr;
    if (IsNoteOn(event) || IsNoteOff(event)) {
        const bool on = IsNoteOn(event);
        if (views) {
            CPlayHighlight hint;
            hint.position = position;
            hint.event = event;
            hint.note = NoteOf(event);
            hint.chunk = hint.note != nullptr ? hint.note->GetNoteChunk() : nullptr;
            hint.on = on;
            views->OnPlayHighlight(hint);
        }
        if (on) {
            m_highlights.push_back(position);
        } else {
            CMidiNote* note = NoteOf(event);
            // A note-on and its note-off are different events, so the highlight is found by the
            // note they share.
            m_highlights.erase(std::remove_if(m_highlights.begin(), m_highlights.end(),
                                              [note](const TMidiPosition& p) { return NoteOf(p.event) == note; }),
                               m_highlights.end());
        }
        return;
    }
    const std::uint32_t word = event->GetMessage(1);
    switch (event->GetStatusByte()) {
        case kMidiProgramChange:
            if (devices && instrument)
                devices->ProgramChanged(static_cast<int>(word >> 8 & 0x7Fu), instrument, m_controller.Model());
            break;
        case kMidiMeta:
            // Of the meta events only tempo changes have an effect here.
            if (const auto* tempo = dynamic_cast<const CMidiTempo*>(event))
                m_controller.TempoPlayed(tempo->GetTempo());
            break;
        case kMidiControlChange:
            if (devices && instrument) {
                // The value is in bits 16 to 22: 0x6407B0 sets controller 7 to 100.
                const int value = static_cast<int>(word >> 16 & 0x7Fu);
                // A pan or volume that the user has set wins over the one in the music.
                if (event->GetSubType() == kControllerPan && !instrument->IsPanSetByUser())
                    devices->SetChannelPan(value, instrument);
                else if (event->GetSubType() == kControllerVolume && !instrument->IsVolumeSetByUser())
                    devices->SetChannelVolume(value, instrument);
            }
            break;
        default:
            break;
    }
}

void CMidiEventFeeder::ScrubTo(std::int32_t tick) {
    // Ticks before the start count as 0.
    tick = std::max(tick, 0);
    if (!m_controller.Model() || !m_iterator) {
        m_scrubPosition = tick;
        return;
    }
    const bool forward = tick >= m_scrubPosition;
    // The direction turns only on a real move; staying on the same tick keeps it.
    if (tick != m_scrubPosition && forward != m_iterator->IsForward()) {
        CTimerLibrary& library = m_controller.Playback().Library();
        // Records put for the old direction are dropped, the time goes back to the last scrub
        // position, and buffer and iterator are turned together. Index 0 then makes the fill step
        // the new way.
        library.ClearCircularBuffer(m_buffer);
        m_controller.Playback().GoToTime(m_scrubPosition);
        library.CBufSetDir(m_buffer, forward ? 1 : -1);
        m_iterator->SetDirection(forward);
        m_resumeIndex = 0;
    }
    // The window spans the old and the new position: from 960 to 480 it is 480 to 960, walked
    // backward. Both bounds need the old position, so it is replaced after them.
    m_scrubLow = std::min(tick, m_scrubPosition);
    m_scrubHigh = std::max(tick, m_scrubPosition);
    m_scrubPosition = tick;
    ScrubFill();
}

// Puts the events inside the window in the iterator's direction. True when a record was put or the
// buffer is full.
bool CMidiEventFeeder::ScrubFill() {
    if (!m_controller.Model() || !m_iterator || m_iterator->IsAtEnd())
        return false;
    if (IsFull())
        return true;
    bool put = false;
    const bool forward = m_iterator->IsForward();
    for (;;) {
        if (m_resumeIndex < 1) {
            if (!m_iterator->Step())
                return put;
            m_resumeIndex = 1;
        }
        const TMidiPosition position = m_iterator->GetPosition();
        const std::int32_t tick = m_iterator->GetTime(kModePerformed);
        if (forward ? tick > m_scrubHigh : tick < m_scrubLow)
            return put;  // the position stays for the next scrub step
        CMidiTrackEvent* event = position.event;
        // Besides events behind the window, jumps and meta events, every tied continuation is left
        // out, with no look at the walk between systems.
        const bool skip = (forward ? tick < m_scrubLow : tick > m_scrubHigh) || !event ||
                          event->GetStatusByte() == kMidiMeta || !event->IsIncluded(kModePerformed) ||
                          (IsNoteOn(event) && static_cast<CMidiNote*>(event)->GetTiePrevious());
        if (!skip) {
            const int count = event->GetMessageCount();
            for (int k = m_resumeIndex; k <= count; ++k) {
                if (IsFull()) {
                    m_resumeIndex = k;
                    return true;
                }
                // Scrub ticks are not counted from the origin. Each record has a word for either
                // direction, message k forward and -k in reverse, and no references.
                Put(tick, event->GetMessage(k), event->GetMessage(-k), 0, 0);
                put = true;
            }
        }
        m_resumeIndex = 0;
    }
}

void CMidiEventFeeder::OnTrackInserted(CMidiTrack& track) {
    // Without an iterator there is nothing to do: the next Reposition builds one from the model.
    if (m_iterator)
        m_iterator->AddTrack(track);
}

void CMidiEventFeeder::OnTrackRemoved(const CMidiTrack& track) {
    // This reads the events, so the call must come while the track's events still exist. Jump
    // entries have no event and stay.
    auto inTrack = [&track](const TMidiPosition& p) { return p.event && p.event->GetTrack() == &track; };
    m_highlights.erase(std::remove_if(m_highlights.begin(), m_highlights.end(), inTrack), m_highlights.end());
    // A record of the track that is still in the buffer finds no entry when it is taken, so Played
    // never sees the removed event.
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(), [&](const TPendingEntry& e) { return inTrack(e.position); }),
        m_pending.end());
    for (auto& sounding : m_sounding)
        sounding.erase(std::remove_if(sounding.begin(), sounding.end(),
                                      [&track](const CMidiNote* n) { return n->GetTrack() == &track; }),
                       sounding.end());
    if (m_iterator)
        m_iterator->RemoveTrack(track);
}

void CMidiEventFeeder::OnEventRemoved(const CMidiTrackEvent* event) {
    m_highlights.erase(std::remove_if(m_highlights.begin(), m_highlights.end(),
                                      [event](const TMidiPosition& p) { return p.event == event; }),
                       m_highlights.end());
    // Every list that holds the event must drop it, or a later hint, release or taken record would
    // use it after its removal.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [event](const TPendingEntry& e) { return e.position.event == event; }),
                    m_pending.end());
    for (auto& sounding : m_sounding)
        sounding.erase(
            std::remove_if(sounding.begin(), sounding.end(), [event](const CMidiNote* n) { return n == event; }),
            sounding.end());
    if (m_iterator)
        m_iterator->SkipEvent(event);
}

void CMidiEventFeeder::OnMidiRemoved(const CMidi& model) {
    if (&model != m_controller.Model())
        return;
    // Without an iterator and pending entries both fills and Refill return false until Reposition
    // builds a new iterator. The highlights go without hints to the views.
    m_iterator.reset();
    m_highlights.clear();
    m_pending.clear();
    m_sounding.clear();
}

}  // namespace corv
