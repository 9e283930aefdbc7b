#pragma once
// What the score asks of a note head's MIDI twin when a head is inserted: while the model plays every
// instrument on a channel of its own (a hosted software player is the output), one instrument of the note's
// track is marked as holding its channel. The MIDI note implements it; the score finds it by casting its sync
// partner, so the score never includes the MIDI model.

namespace corv {

class CMidiInstrument;

class IMidiNoteTwin {
public:
    virtual ~IMidiNoteTwin() = default;

    // With the model in fixed-channel mode: marks the first instrument of the note's track (by id) whose
    // fixed-channel flag is clear and answers it; null when the mode is off or every instrument is marked.
    virtual CMidiInstrument* MarkFixedChannelInstrument() = 0;
};

}  // namespace corv
