#pragma once
// Reads a Standard MIDI File (formats 0, 1 and 2, optionally inside a RIFF "RMID" wrapper) into a MIDI model.
// The track chunks are indexed first and their events then read merged in time order, so that bars are made
// in time order as events need them: every system of a read file is one bar long and carries the time
// signature in force. Running status is honoured, notes are closed by their note-offs, the 14-bit controller
// pairs 0-31/32-63 become one event and each channel gets one instrument per program.
//
// A MIDI file is outside input: every length is checked against the bytes that remain before anything is
// made for it, tick sums are kept in 64 bits, and a file that would make more bars, tracks or events than a
// sane piece has is refused rather than built. A read that fails leaves the model without parts and the
// buffer's message says why (empty when the document is to show its generic text).

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "midi/CMidiFileBuffer.h"

namespace corv {

class CMidi;
class CMidiControlEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiFileReader : public CMidiFileBuffer {
public:
    // Sane caps of a piece: track chunks, bars of one part, measures (bars times tracks), events, and the bars
    // that one note and all notes together are tied across (tying a note across k bars costs k squared steps
    // of its chain; 1024 bars of 4/4 at 120 beats a minute last over half an hour). The caps on measures and
    // events grow with the file (MaxMeasures, MaxEvents): an event takes at least kMinEventBytes of the file
    // (a delta time and a data byte in running status), so a file whose events are real never reaches the
    // event cap, and what a file can make stays in proportion to its size.
    static constexpr int kMaxTrackChunks = 1024;
    static constexpr std::int64_t kMaxBars = 1 << 15;
    static constexpr std::int64_t kMaxMeasures = 1 << 18;
    static constexpr std::int64_t kMaxEvents = 1 << 20;
    static constexpr std::int64_t kMaxNoteBars = 1024;
    static constexpr std::int64_t kMaxTiedBars = 1 << 15;
    static constexpr std::int64_t kMinEventBytes = 2;
    static constexpr std::int64_t kFileBytesPerMeasure = 8;
    // The caps for a file of `fileBytes` bytes: the fixed caps above, or more for a larger file.
    static std::int64_t MaxEvents(std::size_t fileBytes);
    static std::int64_t MaxMeasures(std::size_t fileBytes);

    explicit CMidiFileReader(std::string path);
    // Reads from bytes already in memory instead of a file.
    CMidiFileReader(std::size_t count, const std::uint8_t* bytes);
    ~CMidiFileReader() override;

    // Fills the model; false with the model emptied when the file cannot be read.
    bool Read(CMidi& midi);
    // A chunk whose ticks ran past the 32-bit range was left out of an otherwise successful read; the
    // message says so.
    bool HasDroppedTrack() const { return m_droppedTrack; }

private:
    struct TMidiChannelReadState {
        CMidiInstrument* instrument = nullptr;
        std::array<std::vector<CMidiNote*>, 128> pendingNotes;  // oldest first
        std::array<CMidiControlEvent*, 128> pendingControllers{};
    };
    struct TMidiTrackReadState {
        CMidiTrack* track = nullptr;
        CMidiSystem* system = nullptr;  // search hint
        std::uint8_t runningStatus = 0;
        int channel = 255;
        std::size_t position = 0;
        std::size_t end = 0;
        bool ended = false;
        std::int64_t time = 0;
        std::uint32_t length = 0;
    };

    bool ReadHeader();
    bool CreateTracks(int format, int count);
    bool ReadTrackHeaders();
    bool ReadTracks();
    bool ReadEvent(TMidiTrackReadState& state);
    bool ReadChannelEvent(TMidiTrackReadState& state, int status);
    bool ReadSysEx(TMidiTrackReadState& state, int status);
    bool ReadMetaEvent(TMidiTrackReadState& state, int type);
    // Closes the track's open notes and places its end of track; false past the caps.
    bool EndTrack(TMidiTrackReadState& state);
    // The measure of the track at the tick, appending bars while the caps allow; null past them.
    CMidiMeasure* FindMeasure(std::int64_t time, TMidiTrackReadState& state, CMidiTrack* track);
    // Places the event in the measure of the tick (tempo and time signature in the conductor track); false,
    // with the event deleted, past the caps.
    bool AddEventAt(std::int64_t time, CMidiTrackEvent* event, TMidiTrackReadState& state);
    bool CloseNote(CMidiNote* note, std::int64_t time, TMidiTrackReadState& state);
    // A note-off of the key with its release velocity (0 for none) in the chunk of `state`.
    bool CloseOpenNote(TMidiTrackReadState& state, TMidiChannelReadState& channel, int key, int velocity);
    CMidiInstrument* GetChannelInstrument(int channel);
    bool Refuse(int stringId);

    CMidi* m_midi = nullptr;
    bool m_loaded = false;
    std::array<TMidiChannelReadState, 16> m_channels;
    std::vector<TMidiTrackReadState> m_states;  // chunk order
    std::int64_t m_measures = 0;
    std::int64_t m_events = 0;
    std::int64_t m_maxMeasures = kMaxMeasures;
    std::int64_t m_maxEvents = kMaxEvents;
    std::int64_t m_tiedBars = 0;
    bool m_droppedTrack = false;
};

}  // namespace corv
