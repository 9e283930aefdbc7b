#pragma once
// Writes a MIDI model as a Standard MIDI File of format 0 (every track merged into one chunk) or 1 (the first
// part's conductor track, then every other track of every part, one chunk each). The tracks are walked with
// the iterators, so a score-linked part's file follows its play order through repeats; notes that sound
// across a jump of the play order end at the jump. The whole image is built in memory first and written to
// disk in one piece, so a failed build leaves the file on disk untouched. The mode chooses between a file for
// playback (performed times and velocities) and one for notation programs (notated ones, events added by note
// groups left out). Running status is never written, and every chunk ends with one end of track.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "midi/CMidiFileBuffer.h"

namespace corv {

class CMidi;
class CMidiNote;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
struct TMidiPosition;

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
        std::uint32_t length = 0;   // data bytes written so far
        std::int64_t endTick = -1;  // the latest end of track met, written last
    };

    // The tie heads sounding in a walk, in the order they began. Taking a head out (each time it went in) costs
    // a constant, so that a bar of many notes sounding at once is written in linear time.
    struct TSoundingNotes {
        std::vector<CMidiNote*> order;  // null where a head was taken out
        std::unordered_map<const CMidiNote*, std::vector<std::size_t>> slots;
        std::size_t live = 0;

        void Add(CMidiNote* head);
        void Remove(const CMidiNote* head);
        void Clear();
    };

    std::vector<CMidiTrack*> CollectTracks() const;
    bool WriteFormat1(const std::vector<CMidiTrack*>& tracks);
    bool WriteFormat0(const std::vector<CMidiTrack*>& tracks);
    bool BeginChunk();
    bool EndChunk();
    // One position of a walk: notes, their ends and jump markers keep the sounding list in step.
    bool WritePosition(const TMidiPosition& position, std::int64_t tick, const CMidiSystem* previousSystem,
                       TSoundingNotes& sounding);
    bool WriteEvent(const CMidiTrackEvent& event, std::int64_t tick);
    bool WriteHeader();

    CMidi& m_midi;
    int m_mode = 0;
    std::vector<TMidiTrackWriteState> m_chunks;
};

}  // namespace corv
