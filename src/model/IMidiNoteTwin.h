#pragma once
// What the score asks of a note head's MIDI twin: when a head is inserted, while the model plays every
// instrument on a channel of its own (a hosted software player is the output), one instrument of the note's
// track is marked as holding its channel; when the head is auditioned, the key, duration and instrument it
// sounds with. The MIDI note implements it; the score finds it by casting its sync partner, so the score never
// includes the MIDI model.

#include <cstdint>

namespace corv {

class CMidiInstrument;

class IMidiNoteTwin {
public:
    virtual ~IMidiNoteTwin() = default;

    // With the model in fixed-channel mode: marks the first instrument of the note's track (by id) whose
    // fixed-channel flag is clear and answers it; null when the mode is off or every instrument is marked.
    virtual CMidiInstrument* MarkFixedChannelInstrument() = 0;

    // The sound of the note: its key, its performed duration in ticks and its instrument (none when unset).
    virtual int GetSoundKey() const = 0;
    virtual std::int32_t GetSoundDuration() const = 0;
    virtual CMidiInstrument* GetSoundInstrument() const = 0;
};

}  // namespace corv
