#pragma once
// What a MIDI note asks of the score note it is the twin of: the staff voice it sits in and whether it is a
// grace note. The score's note symbols implement it beside their sync link; the MIDI model finds it by casting
// its sync partner, so the score never includes the MIDI model.

namespace corv {

class IMidiScoreNote {
public:
    virtual ~IMidiScoreNote() = default;

    // 0..3.
    virtual int GetMidiVoice() const = 0;
    virtual bool IsMidiGrace() const = 0;
};

}  // namespace corv
