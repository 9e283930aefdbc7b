#pragma once
// The program's one playback window as a MIDI model reaches it through its document: it makes the model's play
// controller on first use, attaches it in place of the controller it plays (stopping that one) and plays it.

namespace corv {

class CMidi;

class IMidiPlayWindow {
public:
    virtual ~IMidiPlayWindow() = default;
    // `scrub`: the window only arms its timer and the position follows the mouse. False when nothing started.
    virtual bool StartPlayback(CMidi& model, bool scrub) = 0;
};

}  // namespace corv
