/*
 * Turns the bytes of a Standard MIDI File into the parts, tracks, bars and events of a CMidi
 * model. Read resets the state, steps over a RIFF wrapper and calls ReadHeader, which makes the
 * tracks before ReadTracks replays the chunks in tick order. ReadEvent hands an event to the
 * reader of its kind, which places it through AddEventAt, and FindMeasure appends bars as ticks
 * need them. Channel state is shared by the chunks, while position, time and running status belong
 * to one chunk. Failures travel up as false, and once ReadHeader has run Read answers them by
 * emptying the model.
 */
#include "midi/CMidiFileReader.h"

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiStatus.h"
#include "midi/MidiStrings.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <system_error>

namespace corv {

namespace {

constexpr std::uint32_t kTagRiff = CMidiFileBuffer::MakeTag("RIFF");
constexpr std::uint32_t kTagRmid = CMidiFileBuffer::MakeTag("RMID");
constexpr std::uint32_t kTagData = CMidiFileBuffer::MakeTag("data");
constexpr std::uint32_t kTagHeader = CMidiFileBuffer::MakeTag("MThd");
constexpr std::uint32_t kTagTrack = CMidiFileBuffer::MakeTag("MTrk");
// Channels count from 0 here, so this is the channel General MIDI calls 10.
constexpr int kPercussionChannel = 9;
constexpr int kDefaultReleaseVelocity = 64;

}  // namespace

CMidiFileReader::CMidiFileReader(std::string path) : CMidiFileBuffer(std::move(path)) {}

// Counts as loaded from the start, so Read skips the size check and the file access and works on
// these bytes.
CMidiFileReader::CMidiFileReader(std::size_t count, const std::uint8_t* bytes)
    : CMidiFileBuffer(count, bytes), m_loaded(true) {}

CMidiFileReader::~CMidiFileReader() = default;

// Files up to 2 MiB keep the fixed cap of 1048576 events; one of 10000000 bytes may make 5000000.
std::int64_t CMidiFileReader::MaxEvents(std::size_t fileBytes) {
    return std::max<std::int64_t>(kMaxEvents, static_cast<std::int64_t>(fileBytes) / kMinEventBytes);
}

// With 8 bytes to a measure the fixed cap of 262144 also holds up to 2 MiB, and a file of 10000000
// bytes may make 1250000 measures.
std::int64_t CMidiFileReader::MaxMeasures(std::size_t fileBytes) {
    return std::max<std::int64_t>(kMaxMeasures, static_cast<std::int64_t>(fileBytes) / kFileBytesPerMeasure);
}

// Callers return this result as their own failure, so it depends on SetMessage returning false.
bool CMidiFileReader::Refuse(int stringId) {
    return SetMessage(stringId);
}

// Everything kept from an earlier read is reset first, above all the raw note and instrument
// pointers in m_channels, which belong to the model filled then. m_loaded is not reset, so a
// second call parses the bytes already in the buffer.
bool CMidiFileReader::Read(CMidi& midi) {
    ClearMessage();
    m_midi = &midi;
    m_droppedTrack = false;
    m_channels = {};
    m_measures = 0;
    m_events = 0;
    m_tiedBars = 0;
    if (!m_loaded) {
        std::error_code error;
        const auto size = std::filesystem::file_size(GetPath(), error);
        // An error from file_size is passed over here, because ReadFile fails by itself on a file
        // that cannot be read.
        if (!error && size > kMaxFileSize)
            return Refuse(kStrMidiFileTooLarge);
        if (!ReadFile())
            return Refuse(kStrMidiFileMissing);
        m_loaded = true;
    }
    SetOffset(0);
    // Eight bytes are one chunk header, a tag and a length; anything shorter cannot even be told
    // apart by its tag.
    if (GetLength() < 8)
        return Refuse(kStrMidiFileMissing);
    // The caps depend on the file's length, so they can only be set once the bytes are in the
    // buffer.
    m_maxEvents = MaxEvents(GetLength());
    m_maxMeasures = MaxMeasures(GetLength());

    if (ReadUInt32BE() == kTagRiff) {
        // RIFF stores its sizes in little-endian order, unlike the MIDI chunks inside. The overall
        // size is read only to step past it.
        ReadUInt32LE();
        if (ReadUInt32BE() != kTagRmid)
            return false;
        // Sub-chunks of odd size are followed by a pad byte.
        std::uint32_t tag = kTagRmid;
        // Holds the padded payload size of the sub-chunk read last, and 0 at first, so the first
        // pass skips nothing. A stored size of 5 becomes 6. The sum is made in 64 bits because a
        // stored 0xFFFFFFFF plus its pad byte would wrap to 0.
        std::uint64_t size = 0;
        while (GetRemaining() > 7 && tag != kTagData) {
            SetOffset(static_cast<std::size_t>(std::min<std::uint64_t>(GetOffset() + size, GetLength())));
            if (GetRemaining() < 8)
                break;
            tag = ReadUInt32BE();
            const std::uint32_t stored = ReadUInt32LE();
            size = static_cast<std::uint64_t>(stored) + (stored & 1u);
        }
        // When the tag was found, the offset stands just behind the data chunk's own header, where
        // the embedded MThd is expected.
        if (tag != kTagData)
            return false;
    } else {
        // Without a wrapper the four bytes read for the test are the MThd tag itself and must be
        // read again.
        SetOffset(0);
    }

    // Notes' end events are merged into their measures once, after the last chunk: placing each as its note
    // closes costs a move of the measure's list, which a bar of many held notes makes quadratic.
    midi.DeferEndPlacement(true);
    // The result is kept instead of returned so that the deferral ends on success and failure
    // alike, and while the parts still exist.
    const bool read = ReadHeader();
    midi.DeferEndPlacement(false);
    if (read)
        return true;
    midi.RemoveAllParts();
    return false;
}

// Checks the header chunk and makes the tracks before any track chunk is looked at. Lengths above
// 6 are accepted, and the bytes beyond the three known fields are skipped.
bool CMidiFileReader::ReadHeader() {
    m_midi->RemoveAllParts();
    m_states.clear();
    std::uint32_t length = 0;
    if (!ReadChunkHeader(kTagHeader, length) || length < 6 || GetRemaining() < 6)
        return Refuse(kStrMidiNotMidiFile);
    const std::size_t dataStart = GetOffset();
    const int format = ReadUInt16BE();
    const int count = ReadUInt16BE();
    const std::uint16_t division = ReadUInt16BE();
    // A division in SMPTE frames (top bit set) is no tick count, and division 0 gives no time base at all.
    if (division == 0 || (division & 0x8000u) || !m_midi->SetDivision(division))
        return Refuse(kStrMidiNotMidiFile);
    // A header that announces no tracks is a successful read that leaves the model without parts.
    if (count < 1)
        return true;
    if (count > kMaxTrackChunks)
        return Refuse(kStrMidiFileTooLarge);
    if (!CreateTracks(format, count))
        return false;
    // Counts from the start of the header data and not from the current offset: with data at 8 and
    // a length of 8, the track chunks begin at 16, two bytes after the division.
    SetOffset(static_cast<std::size_t>(std::min<std::uint64_t>(dataStart + std::uint64_t{length}, GetLength())));
    return ReadTracks();
}

// Chunk 0 gets the conductor track of the first part. In formats 0 and 1 each further chunk
// becomes a track of that same part; from format 2 on each gets a part of its own and writes into
// its conductor track.
bool CMidiFileReader::CreateTracks(int format, int count) {
    CMidiPart* first = m_midi->AddPart(0);
    if (!first)
        return false;
    // Sized once, before any event is read: ReadTracks keeps pointers to these elements, which a
    // later resize could leave dangling.
    m_states.resize(static_cast<std::size_t>(count));
    m_states[0].track = first->GetConductorTrack();
    for (int chunk = 1; chunk < count; ++chunk) {
        CMidiTrack* track = nullptr;
        if (format >= 2) {
            CMidiPart* part = m_midi->AddPart(chunk - 1);
            track = part ? part->GetConductorTrack() : nullptr;
        } else {
            track = first->AppendTrack(std::make_unique<CMidiTrack>(m_midi->NewObjectId(), first, false));
        }
        if (!track)
            return false;
        m_states[static_cast<std::size_t>(chunk)].track = track;
    }
    // Format 2 is stored as 1, so the model only knows one chunk for everything or one chunk per
    // track.
    m_midi->SetFileFormat(format == 0 ? 0 : 1);
    return true;
}

// Indexes the chunks without reading their events. The first delta time is read here because
// ReadTracks must know each chunk's first tick to order them. Afterwards position stands behind a
// delta time, on the next event's first byte, and ReadEvent keeps it so.
bool CMidiFileReader::ReadTrackHeaders() {
    for (TMidiTrackReadState& state : m_states) {
        std::uint32_t length = 0;
        if (!ReadChunkHeader(kTagTrack, length))
            return Refuse(kStrMidiWrongTrackHeader);
        const std::size_t start = GetOffset();
        state.length = length;
        // A chunk that claims more than the file holds ends with the file.
        state.end = static_cast<std::size_t>(std::min<std::uint64_t>(start + std::uint64_t{length}, GetLength()));
        state.time = 0;
        // An empty chunk has no delta time to read. Its position equals its end, and ReadTracks
        // leaves it out of the queue.
        if (state.end > start) {
            const std::optional<std::uint32_t> delta = ReadVarLen();
            if (!delta)
                return Refuse(kStrMidiUnexpectedEnd);
            state.time = *delta;
        }
        state.position = GetOffset();
        // The next chunk header follows the declared length, however few bytes the delta time
        // took.
        SetOffset(state.end);
    }
    return true;
}

// Merges the chunks by always reading from the front of a queue ordered by the tick of each
// chunk's next event.
bool CMidiFileReader::ReadTracks() {
    if (!ReadTrackHeaders())
        return false;
    std::vector<TMidiTrackReadState*> queue;
    for (TMidiTrackReadState& state : m_states) {
        if (state.position < state.end)
            queue.push_back(&state);
    }
    // A stable sort leaves chunks that begin on the same tick in file order: first ticks of 0, 480
    // and 0 give the order 0, 2, 1.
    std::stable_sort(queue.begin(), queue.end(),
                     [](const TMidiTrackReadState* a, const TMidiTrackReadState* b) { return a->time < b->time; });
    while (!queue.empty()) {
        TMidiTrackReadState* state = queue.front();
        // Ticks are handed to the model as 32-bit numbers, so a chunk that runs past them is given
        // up here. Its events placed so far stay, and the other chunks are read on.
        if (state->time > std::numeric_limits<std::int32_t>::max()) {
            m_droppedTrack = true;
            SetMessage(kStrMidiTrackDropped);
            queue.erase(queue.begin());
            continue;
        }
        if (!ReadEvent(*state))
            return false;
        // A chunk is finished by its end-of-track event or by the end of its bytes, whichever
        // comes first.
        if (state->position >= state->end || state->ended) {
            queue.erase(queue.begin());
            continue;
        }
        // The chunk goes on being read while its next event is not later than every other chunk's; otherwise it
        // stands in front of the first chunk whose next event is not earlier. Most events leave it in front.
        const auto place = std::find_if(queue.begin() + 1, queue.end(), [state](const TMidiTrackReadState* other) {
            return other->time >= state->time;
        });
        // Moves the front chunk to just before place. With next ticks A 960, B 480 and C 960,
        // place is C and the order becomes B, A, C. If place is the second entry nothing moves.
        std::rotate(queue.begin(), queue.begin() + 1, place);
    }
    return true;
}

// Reads one event and the delta time behind it, so that state.time already holds the tick of the
// following event when ReadTracks reorders the queue.
bool CMidiFileReader::ReadEvent(TMidiTrackReadState& state) {
    if (state.position >= state.end)
        return false;
    SetOffset(state.position);
    std::uint8_t status = 0;
    if (!ReadByte(status))
        return Refuse(kStrMidiUnexpectedEnd);
    if (status >= 0x80) {
        // Only channel statuses are remembered; a SysEx or meta event in between leaves the last
        // one in force.
        if (status < 0xF0)
            state.runningStatus = status;
    } else {
        status = state.runningStatus;
        if (status == 0)
            return Refuse(kStrMidiWrongStatusByte);
        // Under running status the byte just read is the event's first data byte. After 90 3C 40,
        // a 3E following the delta time is a key, so the offset goes back by one for
        // ReadChannelEvent to read it.
        SetOffset(GetOffset() - 1);
    }
    if (status < 0xF0) {
        if (!ReadChannelEvent(state, status))
            return false;
        // Kept for a later instrument name, which ReadMetaEvent gives to the instrument of the
        // chunk's current channel.
        state.channel = status & 0x0F;
    } else if (status == kMidiSysEx || status == kMidiSysCommon) {
        if (!ReadSysEx(state, status))
            return false;
    } else if (status == kMidiMeta) {
        std::uint8_t type = 0;
        if (!ReadByte(type))
            return Refuse(kStrMidiUnexpectedEnd);
        if (!ReadMetaEvent(state, type))
            return false;
    } else {
        return Refuse(kStrMidiWrongStatusByte);
    }
    // The last event of a chunk has no delta time behind it.
    if (GetOffset() < state.end) {
        const std::optional<std::uint32_t> delta = ReadVarLen();
        if (!delta)
            return Refuse(kStrMidiUnexpectedEnd);
        state.time += *delta;
    }
    state.position = GetOffset();
    return true;
}

// Reads the data bytes of one channel event and places it. Note-offs are passed to CloseOpenNote,
// program changes may switch the channel's instrument, and fine controller values may be merged
// into the coarse event before them.
bool CMidiFileReader::ReadChannelEvent(TMidiTrackReadState& state, int status) {
    if (status >= 0xF0)
        return Refuse(kStrMidiWrongStatusByte);
    // Note-offs count as well, though they make no event.
    if (++m_events > m_maxEvents)
        return Refuse(kStrMidiFileTooLarge);
    const std::int32_t id = m_midi->NewObjectId();
    const int channel = status & 0x0F;
    CMidiInstrument* instrument = GetChannelInstrument(channel);
    if (instrument && !instrument->HasOwnProgram())
        instrument->SetProgram(0);
    TMidiChannelReadState& channelState = m_channels[static_cast<std::size_t>(channel)];
    const int kind = status & 0xF0;
    if (kind == kMidiNoteOff || kind == kMidiNoteOn) {
        // A note-off (or a note-on of velocity 0) only ends a note and is never kept, so it is read in place
        // rather than made into an event: half the events of a file of notes.
        std::uint8_t bytes[2] = {};
        if (!ReadBytes(2, bytes))
            return Refuse(kStrMidiUnexpectedEnd);
        // Both bytes are limited to 127 because a damaged file can hold larger ones and the key
        // indexes an array of 128 lists: 0x90 becomes 127.
        if (kind == kMidiNoteOff || bytes[1] == 0)
            return CloseOpenNote(state, channelState, std::min<int>(bytes[0], 127), std::min<int>(bytes[1], 127));
        // A sounding note-on gives its two bytes back so that ReadDataBytes finds them.
        SetOffset(GetOffset() - 2);
    }
    std::unique_ptr<CMidiEvent> event = CreateMidiChannelEvent(id, status);
    event->SetInstrument(instrument);
    if (!event->ReadDataBytes(*this))
        return Refuse(kStrMidiUnexpectedEnd);

    if (auto* program = dynamic_cast<CMidiProgramChange*>(event.get())) {
        // Every change to another program starts a new instrument for the channel; earlier events keep theirs.
        if (instrument && program->GetOwnProgram() != instrument->GetProgram()) {
            // Clearing the slot makes GetChannelInstrument create a fresh instrument. On a channel
            // still at program 0, a change to 40 gives a second instrument, while a change to 0
            // keeps the first.
            m_channels[static_cast<std::size_t>(channel)].instrument = nullptr;
            instrument = GetChannelInstrument(channel);
            program->SetInstrument(instrument);
        }
        if (instrument) {
            instrument->SetProgram(static_cast<std::uint8_t>(program->GetOwnProgram()));
            program->SetFollowInstrument(true);
        }
    }

    if (auto* control = dynamic_cast<CMidiControlEvent*>(event.get())) {
        const int controller = control->GetController();
        if (CMidiControlEvent::IsCoarseController(controller)) {
            // The latest coarse event of each controller waits here for its fine half.
            channelState.pendingControllers[static_cast<std::size_t>(controller)] = control;
        } else if (controller < 2 * CMidiControlEvent::kFirstFineController) {
            auto& held =
                channelState
                    .pendingControllers[static_cast<std::size_t>(controller - CMidiControlEvent::kFirstFineController)];
            // Controller 39 looks in slot 7. If a controller 7 event was placed at the same tick,
            // the fine value goes into it and the new event is dropped when this method returns.
            // Otherwise the fine event is placed as an event of its own.
            if (held && held->GetMidiMeasure() && held->GetTime() == state.time) {
                held->MergeFineValue(control->GetValue());
                // Emptied so that a second fine value cannot be merged into the same event.
                held = nullptr;
                return true;
            }
        }
    }

    // Ownership leaves the unique_ptr here: AddEventAt either puts the event in a measure or
    // deletes it, so placed may only be used after success.
    CMidiEvent* placed = event.release();
    if (!AddEventAt(state.time, placed, state))
        return false;
    if (auto* note = dynamic_cast<CMidiNote*>(placed))
        channelState.pendingNotes[static_cast<std::size_t>(note->GetKey())].push_back(note);
    return true;
}

bool CMidiFileReader::CloseOpenNote(TMidiTrackReadState& state, TMidiChannelReadState& channel, int key, int velocity) {
    // The most recent open note of the key in this chunk ends here; a note-off without one is dropped. A note-off
    // of another chunk on the same channel does not end it: format-1 files share channels between tracks, and
    // their notes keep their own lengths.
    std::vector<CMidiNote*>& pending = channel.pendingNotes[static_cast<std::size_t>(key)];
    const auto found = std::find_if(pending.rbegin(), pending.rend(),
                                    [&state](const CMidiNote* open) { return open->GetTrack() == state.track; });
    if (found == pending.rend())
        return true;
    CMidiNote* open = *found;
    // The base of a reverse iterator lies one element behind the one it names. With A, B, C
    // pending and B found, found.base() is C, and stepping once more before taking the base gives
    // B.
    pending.erase(std::next(found).base());
    // A note-on of velocity 0 carries no release velocity, so it and a note-off of 0 both get the
    // default.
    const int release = velocity == 0 ? kDefaultReleaseVelocity : velocity;
    open->SetOffVelocities(release, release);
    return CloseNote(open, state.time, state);
}

bool CMidiFileReader::ReadSysEx(TMidiTrackReadState& state, int status) {
    const std::optional<std::uint32_t> length = ReadVarLen();
    // Tested before ReadData, so that a false length cannot make it ask for more bytes than the
    // file holds.
    if (!length || *length > GetRemaining())
        return Refuse(kStrMidiUnexpectedEnd);
    if (++m_events > m_maxEvents)
        return Refuse(kStrMidiFileTooLarge);
    const std::size_t dataStart = GetOffset();
    CMidiSysExEvent* event = status == kMidiSysEx ? new CMidiSysExEvent(m_midi->NewObjectId())
                                                  : new CMidiSysCommon(m_midi->NewObjectId(), 0);
    if (!AddEventAt(state.time, event, state))
        return false;
    // The measure holds the event by now, so a failed read must take it out through the measure
    // instead of deleting it directly.
    if (!event->ReadData(*length, *this)) {
        event->GetMidiMeasure()->RemoveEvent(event, true);
        return false;
    }
    SetOffset(dataStart + *length);
    return true;
}

bool CMidiFileReader::ReadMetaEvent(TMidiTrackReadState& state, int type) {
    const std::optional<std::uint32_t> length = ReadVarLen();
    if (!length || *length > GetRemaining())
        return Refuse(kStrMidiUnexpectedEnd);
    const std::size_t dataStart = GetOffset();
    // The end of track is not stored as an event; it closes the chunk's notes and sets the track's
    // end tick.
    if (type == kMetaEndOfTrack) {
        if (!EndTrack(state))
            return false;
        SetOffset(dataStart + *length);
        return true;
    }
    if (++m_events > m_maxEvents)
        return Refuse(kStrMidiFileTooLarge);
    const std::int32_t id = m_midi->NewObjectId();
    CMidiMetaEvent* event = CreateMidiMetaEvent(id, type).release();
    if (!AddEventAt(state.time, event, state))
        return false;
    // The channel starts at 255, so a name that comes before any channel event or channel prefix
    // gets no instrument.
    if (auto* name = dynamic_cast<CMidiInstrumentNameText*>(event); name && state.channel < kMidiChannelCount)
        name->SetInstrument(GetChannelInstrument(state.channel));
    if (*length > 0 && !event->ReadData(*length, *this)) {
        event->GetMidiMeasure()->RemoveEvent(event, true);
        return false;
    }
    // A channel prefix redirects the instrument names that follow it until the next channel event
    // sets the channel again.
    if (auto* number = dynamic_cast<CMidiMetaNumber*>(event); number && type == kMetaChannelPrefix)
        state.channel = static_cast<int>(std::min<std::uint32_t>(number->GetValue(), 255));
    // The first name that is not empty wins; later ones stay as events only.
    if (auto* name = dynamic_cast<CMidiTrackNameText*>(event); name && state.track->GetName().empty())
        state.track->SetName(name->GetText());
    // Bytes the kind did not read are skipped.
    SetOffset(dataStart + *length);
    return true;
}

bool CMidiFileReader::EndTrack(TMidiTrackReadState& state) {
    // Notes of this track still open end here, with their own velocity as release velocity.
    for (TMidiChannelReadState& channel : m_channels) {
        for (std::vector<CMidiNote*>& pending : channel.pendingNotes) {
            // The track's notes leave the list in one pass after they are closed, the others keep their order.
            const auto ofOtherTracks =
                std::stable_partition(pending.begin(), pending.end(),
                                      [&state](const CMidiNote* note) { return note->GetTrack() != state.track; });
            // Copied out because the erase below removes these notes from the channel's list
            // before they are closed.
            const std::vector<CMidiNote*> closing(ofOtherTracks, pending.end());
            pending.erase(ofOtherTracks, pending.end());
            for (CMidiNote* note : closing) {
                note->SetOffVelocities(note->GetVelocity(), note->GetWrittenVelocity());
                if (!CloseNote(note, state.time, state))
                    return false;
            }
        }
    }
    // Called for its bars, not its result: with bars of 1920 ticks, an end of track at 7680 makes
    // sure the fifth bar exists even if the last note ended long before.
    if (!FindMeasure(state.time, state, state.track))
        return false;
    state.track->SetEndOfTrack(static_cast<std::int32_t>(state.time));
    state.ended = true;
    return true;
}

CMidiMeasure* CMidiFileReader::FindMeasure(std::int64_t time, TMidiTrackReadState& state, CMidiTrack* track) {
    CMidiPart* part = track->GetPart();
    // Events of a chunk mostly lie close together, so the search starts at the bar found last. A
    // bar of another part is no use, and the search then starts at the part's first bar.
    CMidiSystem* system = state.system && state.system->GetPart() == part ? state.system : part->GetFirstSystem();
    // The hint may lie past the tick when a time signature opened the next bar.
    while (system && system->GetStartTick() > time && system->GetPrevious())
        system = system->GetPrevious();
    // A bar does not include its end tick: in a bar from 0 to 1920, tick 1920 belongs to the next
    // one.
    while (system && system->GetStartTick() + std::int64_t{system->GetLength()} <= time)
        system = system->GetNext();
    if (!system) {
        // Every bar appended copies the last one, so the bars the tick needs are known before any is made.
        const CMidiSystem* last = part->GetLastSystem();
        const std::int64_t length = last ? std::max<std::int64_t>(1, last->GetLength()) : 1;
        const std::int64_t lastEnd = last ? last->GetStartTick() + std::int64_t{last->GetLength()} : 0;
        // With a last bar of 1920 ticks that ends at 3840, tick 9600 needs 5760 / 1920 + 1 = 4
        // bars, the fourth running from 9600 to 11520. The lower limit of 1 on length keeps a bar
        // of no ticks from dividing by zero.
        const std::int64_t bars = std::max<std::int64_t>(0, time - lastEnd) / length + 1;
        if (part->GetSystemCount() + bars > kMaxBars ||
            m_measures + bars * (part->GetTrackCount(false) + 1) > m_maxMeasures) {
            Refuse(kStrMidiFileTooLarge);
            return nullptr;
        }
    }
    while (!system) {
        const CMidiSystem* last = part->GetLastSystem();
        // A new bar starts where the last one ends, and that tick must still fit in 32 bits.
        if (last && last->GetStartTick() + std::int64_t{last->GetLength()} > std::numeric_limits<std::int32_t>::max())
            break;
        m_measures += part->GetTrackCount(false) + 1;
        if (m_measures > m_maxMeasures)
            break;
        CMidiSystem* appended = part->AppendSystem(true);
        if (!appended)
            break;
        // Done before the end of the new bar is compared with the tick below, so the comparison
        // sees the bar under the signature in force.
        if (last && !(last->GetTimeSignature() == appended->GetTimeSignature()))
            appended->SetTimeSignature(last->GetTimeSignature());
        if (appended->GetStartTick() + std::int64_t{appended->GetLength()} > time)
            system = appended;
    }
    if (!system) {
        Refuse(kStrMidiFileTooLarge);
        return nullptr;
    }
    state.system = system;
    return system->GetMeasureForTrack(track);
}

// Takes over the event whatever happens: on success the measure has it, on failure it is deleted
// here, so callers must not touch it after false.
bool CMidiFileReader::AddEventAt(std::int64_t time, CMidiTrackEvent* event, TMidiTrackReadState& state) {
    const int type = event->GetSubType();
    const bool conductorEvent =
        event->GetStatusByte() == kMidiMeta && (type == kMetaTempo || type == kMetaTimeSignature);
    CMidiTrack* track = conductorEvent ? state.track->GetPart()->GetConductorTrack() : state.track;
    CMidiMeasure* measure = FindMeasure(time, state, track);
    if (measure && type == kMetaTimeSignature && event->GetStatusByte() == kMidiMeta) {
        // A signature past the middle of its bar starts the next one.
        const CMidiSystem* system = measure->GetSystem();
        // In a bar of 1920 ticks a signature at 960 stays and one at 961 moves on, which may
        // append the next bar.
        if (time - system->GetStartTick() > system->GetLength() / 2)
            measure = FindMeasure(system->GetEndTime(), state, track);
    }
    if (!measure) {
        delete event;
        return false;
    }
    // Counted from the start of the bar chosen, so a signature moved forward keeps its tick
    // through a negative offset: 961 in a bar that starts at 1920 gives -959.
    const auto offset = static_cast<std::int32_t>(time - measure->GetSystem()->GetStartTick());
    event->SetOffsets(offset, offset);
    measure->AddEvent(event);
    return true;
}

// Gives the note its length up to the tick. The caps are tested before ApplyNoteDuration, since
// tying across many bars is the costly step.
bool CMidiFileReader::CloseNote(CMidiNote* note, std::int64_t time, TMidiTrackReadState& state) {
    CMidiTrack* track = note->GetTrack();
    if (!track)
        return true;
    const CMidiMeasure* end = FindMeasure(time, state, track);
    if (!end)
        return false;
    const CMidiSystem* start = note->GetMidiMeasure()->GetSystem();
    // From bar 2 to bar 5 this counts 3. A note that ends exactly on a bar line counts the bar
    // starting there too. The sum over all notes is capped as well: 33 notes of 1000 bars pass
    // 32768.
    const int bars = std::max(0, end->GetSystem()->GetIndex() - start->GetIndex());
    m_tiedBars += bars;
    if (bars > kMaxNoteBars || m_tiedBars > kMaxTiedBars)
        return Refuse(kStrMidiFileTooLarge);
    return track->ApplyNoteDuration(note, static_cast<std::int32_t>(std::max<std::int64_t>(0, time - note->GetTime())));
}

// Creates the channel's instrument on first use and hands out the same one until a program change
// clears the slot. The result is null for a channel out of range or a model without an instrument
// list, so callers must test it.
CMidiInstrument* CMidiFileReader::GetChannelInstrument(int channel) {
    if (channel < 0 || channel >= kMidiChannelCount)
        return nullptr;
    TMidiChannelReadState& state = m_channels[static_cast<std::size_t>(channel)];
    if (state.instrument)
        return state.instrument;
    CInstrumentList* list = m_midi->GetInstrumentList();
    if (!list)
        return nullptr;
    CMidiInstrument* instrument = list->CreateInstrument();
    instrument->SetPort(0);
    instrument->SetChannel(static_cast<std::uint8_t>(channel));
    instrument->SetTransposition(0);
    instrument->SetFixedChannel(true);
    instrument->SetPercussion(channel == kPercussionChannel);
    state.instrument = instrument;
    return instrument;
}

}  // namespace corv
