/*
 * Builds a format 0 or format 1 Standard MIDI File from a CMidi model in the buffer and writes it
 * to disk only when it is complete. Build collects the tracks, and WriteFormat0 or WriteFormat1
 * steps through them in play order, passing each position to WritePosition and from there to
 * WriteEvent. The last entry of m_chunks is the chunk being written, so BeginChunk must come
 * before the first position and EndChunk after the last. Chunk lengths and the file header are
 * filled in afterwards, when their values are known.
 */
#include "midi/CMidiFileWriter.h"

#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiFlatIterator.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiPlayOrder.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackIterator.h"
#include "midi/MidiStatus.h"

#include <algorithm>
#include <map>

namespace corv {

namespace {

// Four bytes of tag, four of length and three 16-bit fields.
constexpr std::size_t kHeaderSize = 14;
constexpr std::uint32_t kTagHeader = CMidiFileBuffer::MakeTag("MThd");
constexpr std::uint32_t kTagTrack = CMidiFileBuffer::MakeTag("MTrk");

bool IsEndOfTrack(const CMidiTrackEvent& event) {
    return event.GetStatusByte() == kMidiMeta && event.GetSubType() == kMetaEndOfTrack;
}

}  // namespace

CMidiFileWriter::CMidiFileWriter(CMidi& midi) : m_midi(midi) {}

bool CMidiFileWriter::Write(int mode, const std::string& path) {
    SetPath(path);
    return Build(mode) && WriteFile(true);
}

// The conductor track goes first, so in format 1 its tempo and time signature events land in the
// first chunk.
std::vector<CMidiTrack*> CMidiFileWriter::CollectTracks() const {
    std::vector<CMidiTrack*> tracks;
    if (m_midi.GetPartCount() == 0)
        return tracks;
    if (CMidiTrack* conductor = m_midi.GetConductorTrack())
        tracks.push_back(conductor);
    // The conductor tracks of the other parts are not written.
    for (int p = 0; p < m_midi.GetPartCount(); ++p) {
        const CMidiPart* part = m_midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(false); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (track && !track->IsConductor())
                tracks.push_back(track);
        }
    }
    return tracks;
}

bool CMidiFileWriter::Build(int mode) {
    m_mode = mode;
    m_chunks.clear();
    if (!SetLength(0) || !Reserve(std::max<std::size_t>(kHeaderSize, 1024)))
        return false;
    // The header's place is left free, because the number of chunks is known only at the end.
    SetOffset(kHeaderSize);
    if (mode != kModePerformed)
        m_midi.SortAllEvents(mode);
    const std::vector<CMidiTrack*> tracks = CollectTracks();
    const bool written = m_midi.GetFileFormat() != 0 ? WriteFormat1(tracks) : WriteFormat0(tracks);
    // Runs before the result is tested, so the events return to performed order even after a
    // failed write.
    if (mode != kModePerformed)
        m_midi.SortAllEvents(kModePerformed);
    if (!written)
        return false;
    const std::size_t end = GetOffset();
    // The reservations leave spare room behind the last chunk.
    return SetLength(static_cast<std::int64_t>(end)) && WriteHeader();
}

bool CMidiFileWriter::WriteFormat1(const std::vector<CMidiTrack*>& tracks) {
    for (CMidiTrack* track : tracks) {
        if (!BeginChunk())
            return false;
        const CMidiPart* part = track->GetPart();
        CMidiTrackIterator iterator(true, track, part ? CMidiPlayOrder::FromPart(*part).release() : nullptr, true);
        iterator.Seek(m_mode, -1);
        // Made anew for each track, so a jump ends only notes written to this chunk.
        TSoundingNotes sounding;
        while (iterator.Step()) {
            if (!WritePosition(iterator.GetPosition(), iterator.GetTime(m_mode), iterator.GetPreviousSystem(),
                               sounding))
                return false;
        }
        if (!EndChunk())
            return false;
    }
    return true;
}

bool CMidiFileWriter::WriteFormat0(const std::vector<CMidiTrack*>& tracks) {
    if (!BeginChunk())
        return false;
    CMidiFlatIterator iterator(true, tracks, true);
    iterator.Seek(m_mode, -1);
    // Kept by part, since a jump in one part must not end notes that sound on in another.
    std::map<const CMidiPart*, TSoundingNotes> sounding;
    while (iterator.Step()) {
        const CMidiTrackIterator* current = iterator.GetCurrentIterator();
        const CMidiTrack* track = current->GetTrack();
        if (!WritePosition(iterator.GetPosition(), iterator.GetTime(m_mode), current->GetPreviousSystem(),
                           sounding[track ? track->GetPart() : nullptr]))
            return false;
    }
    return EndChunk();
}

bool CMidiFileWriter::WritePosition(const TMidiPosition& position, std::int64_t tick, const CMidiSystem* previousSystem,
                                    TSoundingNotes& sounding) {
    if (!position.event) {
        // A jump of the play order ends what sounds across it.
        for (CMidiNote* head : sounding.order) {
            if (!head)
                continue;
            if (const CMidiDurationEndEvent* end = head->GetChainEndEvent(); end && !WriteEvent(*end, tick))
                return false;
        }
        sounding.Clear();
        return true;
    }
    const CMidiTrackEvent& event = *position.event;
    if (!event.IsIncluded(m_mode))
        return true;
    if (IsEndOfTrack(event)) {
        // Only the latest end is noted, and EndChunk writes it once. In format 0, tracks that end
        // at 1920 and 3840 give one end at 3840.
        m_chunks.back().endTick = std::max(m_chunks.back().endTick, tick);
        return true;
    }
    if (auto* note = dynamic_cast<CMidiNote*>(position.event)) {
        // A tied continuation goes on sounding unless a jump broke the tie.
        if (const CMidiNote* previous = note->GetTiePrevious()) {
            const CMidiMeasure* before = previous->GetMidiMeasure();
            // For a tie from bar 4 into bar 5, the second note is skipped when bar 4 was played
            // just before. If a jump led into bar 5 from elsewhere, the note is written as a new
            // one.
            if (before && (before == note->GetMidiMeasure() || before->GetSystem() == previousSystem))
                return true;
        }
        sounding.Add(note->GetTieHead());
    } else if (const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(&event)) {
        if (auto* owner = dynamic_cast<CMidiNote*>(end->GetOwner())) {
            // Removed before its end event is written, so a later jump does not end the note a
            // second time.
            sounding.Remove(owner->GetTieHead());
        }
    }
    return WriteEvent(event, tick);
}

// Notes are listed by their tie head in the order they began, and slots records the places of each
// head in that list. With 64 entries the list is squeezed at 31 live notes, not at 32.
void CMidiFileWriter::TSoundingNotes::Add(CMidiNote* head) {
    // Taken-out slots are squeezed out once they are most of the list.
    if (order.size() >= 64 && order.size() > 2 * live) {
        std::erase(order, nullptr);
        // Squeezing shifts the entries, so every recorded index has to be made again.
        slots.clear();
        for (std::size_t i = 0; i < order.size(); ++i)
            slots[order[i]].push_back(i);
    }
    slots[head].push_back(order.size());
    order.push_back(head);
    ++live;
}

void CMidiFileWriter::TSoundingNotes::Remove(const CMidiNote* head) {
    const auto found = slots.find(head);
    if (found == slots.end())
        return;
    // Entries are set to null instead of erased, which keeps the indexes of the other notes valid.
    // A head added twice loses both places, and live drops by 2.
    for (const std::size_t slot : found->second)
        order[slot] = nullptr;
    live -= found->second.size();
    slots.erase(found);
}

void CMidiFileWriter::TSoundingNotes::Clear() {
    order.clear();
    slots.clear();
    live = 0;
}

bool CMidiFileWriter::BeginChunk() {
    TMidiTrackWriteState chunk;
    chunk.start = GetOffset();
    m_chunks.push_back(chunk);
    // The zero holds the place of the length, which EndChunk fills in.
    return Reserve(1024) && WriteUInt32BE(kTagTrack) && WriteUInt32BE(0);
}

bool CMidiFileWriter::EndChunk() {
    TMidiTrackWriteState& chunk = m_chunks.back();
    // Every chunk ends with one end of track, after every other event.
    const std::uint8_t end[3] = {0xFF, kMetaEndOfTrack, 0x00};
    const std::size_t before = GetOffset();
    // With an end at 3840 and a last event at 3600 the delta is 240; an end earlier than the last
    // event gives 0.
    if (!WriteVarLen(static_cast<std::int32_t>(std::max<std::int64_t>(0, chunk.endTick - chunk.lastTick))) ||
        !WriteBytes(3, end))
        return false;
    chunk.length += static_cast<std::uint32_t>(GetOffset() - before);
    const std::size_t after = GetOffset();
    // Goes back past the four tag bytes to the length, which does not count the chunk's own eight
    // header bytes.
    SetOffset(chunk.start + 4);
    if (!WriteUInt32BE(chunk.length))
        return false;
    SetOffset(after);
    return true;
}

bool CMidiFileWriter::WriteEvent(const CMidiTrackEvent& event, std::int64_t tick) {
    TMidiTrackWriteState& chunk = m_chunks.back();
    const std::size_t before = GetOffset();
    // An event earlier than the one before it is written with delta 0; a delta past 28 bits cannot be written.
    const std::int64_t delta = std::clamp<std::int64_t>(tick - chunk.lastTick, 0, 0x0FFFFFFF);
    if (!WriteVarLen(static_cast<std::int32_t>(delta)) || !event.WriteToFile(*this, m_mode))
        return false;
    // Never moves back: after an event at 500, one at 480 gets delta 0 and lastTick stays 500, so
    // an event at 520 gets 20.
    chunk.lastTick = std::max(chunk.lastTick, tick);
    chunk.length += static_cast<std::uint32_t>(GetOffset() - before);
    return true;
}

// Fills the 14 bytes Build left free and puts the offset back. It must run after the last chunk,
// since it writes the number of chunks.
bool CMidiFileWriter::WriteHeader() {
    const std::size_t end = GetOffset();
    SetOffset(0);
    const bool written = WriteUInt32BE(kTagHeader) && WriteUInt32BE(6) &&
                         WriteUInt16BE(m_midi.GetFileFormat() == 0 ? 0 : 1) &&
                         WriteUInt16BE(static_cast<std::uint32_t>(m_chunks.size())) &&
                         WriteUInt16BE(static_cast<std::uint32_t>(m_midi.GetDivision()));
    SetOffset(end);
    return written;
}

}  // namespace corv
