#pragma once
// What the MIDI model asks of the play controller that plays it: whether it plays or records through the playback
// window, whether it rests at its start, and stopping the window when it plays through this controller. The
// playback side makes one controller per model and registers it on the model; without one the model neither plays
// nor records.

namespace corv {

class IMidiPlayControl {
public:
    virtual ~IMidiPlayControl() = default;
    virtual bool IsPlaying() const = 0;
    virtual bool IsRecording() const = 0;
    // Stopped and put back at the start of its range (nothing to continue from).
    virtual bool IsAtRest() const = 0;
    // Stops the playback window when it plays through this controller.
    virtual void StopOwnPlayback() = 0;
};

}  // namespace corv
