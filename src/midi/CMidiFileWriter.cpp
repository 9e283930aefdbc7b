#include "midi/CMidiFileWriter.h"

#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"

#include <algorithm>

namespace corv {

namespace {

constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::uint32_t kTagHeader = CMidiFileBuffer::MakeTag("MThd");
constexpr std::uint32_t kTagTrack = CMidiFileBuffer::MakeTag("MTrk");

bool IsEndOfTrack(const CMidiTrackEvent& event) {
    return event.GetStatusByte() == kMidiMeta && event.GetSubType() == kMetaEndOfTrack;
}

// A tied continuation goes on sounding: only the chain's first note is written.
bool IsTiedContinuation(const CMidiTrackEvent& event) {
    const auto* note = dynamic_cast<const CMidiNote*>(&event);
    return note && note->GetTiePrevious();
}

}  // namespace

CMidiFileWriter::CMidiFileWriter(CMidi& midi) : m_midi(midi) {}

bool CMidiFileWriter::Write(int mode, const std::string& path) {
    SetPath(path);
    return Build(mode) && WriteFile(true);
}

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

void CMidiFileWriter::CollectEvents(const CMidiTrack& track, int trackOrder, std::vector<TTimedEvent>& events,
                                    std::int64_t& endTick) const {
    const std::size_t first = events.size();
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        for (const CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
            if (!event->IsIncluded(m_mode) || IsTiedContinuation(*event))
                continue;
            const std::int64_t tick = event->GetModeTime(m_mode);
            if (IsEndOfTrack(*event)) {
                endTick = std::max(endTick, tick);
                continue;
            }
            events.push_back({tick, trackOrder, event});
        }
    }
    // An end event may lie past its measure when its note runs over the bar line.
    std::stable_sort(events.begin() + static_cast<std::ptrdiff_t>(first), events.end(),
                     [](const TTimedEvent& a, const TTimedEvent& b) { return a.tick < b.tick; });
}

bool CMidiFileWriter::Build(int mode) {
    m_mode = mode;
    m_chunks.clear();
    if (!SetLength(0) || !Reserve(std::max<std::size_t>(kHeaderSize, 1024)))
        return false;
    SetOffset(kHeaderSize);
    if (mode != kModePerformed)
        m_midi.SortAllEvents(mode);

    const std::vector<CMidiTrack*> tracks = CollectTracks();
    bool written = true;
    if (m_midi.GetFileFormat() != 0) {
        for (std::size_t i = 0; i < tracks.size() && written; ++i) {
            std::vector<TTimedEvent> events;
            std::int64_t endTick = 0;
            CollectEvents(*tracks[i], static_cast<int>(i), events, endTick);
            written = WriteChunk(events, endTick);
        }
    } else {
        std::vector<TTimedEvent> events;
        std::int64_t endTick = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i)
            CollectEvents(*tracks[i], static_cast<int>(i), events, endTick);
        // At one tick the tracks follow one another in chunk order.
        std::stable_sort(events.begin(), events.end(), [](const TTimedEvent& a, const TTimedEvent& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.trackOrder < b.trackOrder;
        });
        written = WriteChunk(events, endTick);
    }

    if (mode != kModePerformed)
        m_midi.SortAllEvents(kModePerformed);
    if (!written)
        return false;
    const std::size_t end = GetOffset();
    // The reservations leave spare room behind the last chunk.
    return SetLength(static_cast<std::int64_t>(end)) && WriteHeader();
}

bool CMidiFileWriter::WriteChunk(const std::vector<TTimedEvent>& events, std::int64_t endTick) {
    TMidiTrackWriteState chunk;
    chunk.start = GetOffset();
    if (!Reserve(1024) || !WriteUInt32BE(kTagTrack) || !WriteUInt32BE(0))
        return false;
    for (const TTimedEvent& timed : events) {
        if (!WriteEvent(chunk, *timed.event, timed.tick))
            return false;
    }
    // Every chunk ends with one end of track, after every other event.
    const std::uint8_t end[3] = {0xFF, kMetaEndOfTrack, 0x00};
    const std::size_t before = GetOffset();
    if (!WriteVarLen(static_cast<std::int32_t>(std::max<std::int64_t>(0, endTick - chunk.lastTick))) ||
        !WriteBytes(3, end))
        return false;
    chunk.length += static_cast<std::uint32_t>(GetOffset() - before);
    const std::size_t after = GetOffset();
    SetOffset(chunk.start + 4);
    if (!WriteUInt32BE(chunk.length))
        return false;
    SetOffset(after);
    m_chunks.push_back(chunk);
    return true;
}

bool CMidiFileWriter::WriteEvent(TMidiTrackWriteState& chunk, const CMidiTrackEvent& event, std::int64_t tick) {
    const std::size_t before = GetOffset();
    const std::int64_t delta = std::clamp<std::int64_t>(tick - chunk.lastTick, 0, 0x0FFFFFFF);
    if (!WriteVarLen(static_cast<std::int32_t>(delta)) || !event.WriteToFile(*this, m_mode))
        return false;
    chunk.lastTick = std::max(chunk.lastTick, tick);
    chunk.length += static_cast<std::uint32_t>(GetOffset() - before);
    return true;
}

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
