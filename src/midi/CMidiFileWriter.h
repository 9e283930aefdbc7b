#pragma once
// Writes a MIDI model as a Standard MIDI File of format 0 (every track merged into one chunk) or 1 (the first
// part's conductor track, then every other track of every part, one chunk each). The whole image is built in
// memory first and written to disk in one piece, so a failed build leaves the file on disk untouched. The
// mode chooses between a file for playback (performed times and velocities) and a file for notation programs
// (notated ones, events added by note groups left out). Running status is never written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/CMidiFileBuffer.h"

namespace corv {

class CMidi;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiFileWriter : public CMidiFileBuffer {
public:
    explicit CMidiFileWriter(CMidi& midi);

    // Builds the image in the mode and writes it to the path; false when either fails.
    bool Write(int mode, const std::string& path);
    // Builds the image only (GetBytes then answers it); the model's measures are back in performed order
    // afterwards whatever the result.
    bool Build(int mode);

private:
    struct TMidiTrackWriteState {
        std::size_t start = 0;  // offset of the chunk's "MTrk"
        std::int64_t lastTick = 0;
        std::uint32_t length = 0;  // data bytes written so far
    };
    // One event of a chunk in the order it is written.
    struct TTimedEvent {
        std::int64_t tick = 0;
        int trackOrder = 0;
        const CMidiTrackEvent* event = nullptr;
    };

    std::vector<CMidiTrack*> CollectTracks() const;
    // The events a track contributes, in time order; end-of-track events are left to the chunk's end.
    void CollectEvents(const CMidiTrack& track, int trackOrder, std::vector<TTimedEvent>& events,
                       std::int64_t& endTick) const;
    bool WriteChunk(const std::vector<TTimedEvent>& events, std::int64_t endTick);
    bool WriteEvent(TMidiTrackWriteState& chunk, const CMidiTrackEvent& event, std::int64_t tick);
    bool WriteHeader();

    CMidi& m_midi;
    int m_mode = 0;
    std::vector<TMidiTrackWriteState> m_chunks;
};

}  // namespace corv
