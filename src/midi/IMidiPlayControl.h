#pragma once
// What the MIDI model asks of the play controller that plays it: whether it plays or records through the playback
// window, whether it rests at its start, stopping the window when it plays through this controller, going back to
// the start of the range, and the wait for the position to come from outside (the shuttle). The
// playback side makes one controller per model and registers it on the model; without one the model neither plays
// nor records.

#include <cstdint>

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
    // Back to the start of the range, at rest.
    virtual void Reset() = 0;
    // Set while the shuttle drives the position and the controller waits for it; the play-time hints carry it.
    virtual bool IsWaitingForSync() const = 0;
    virtual void SetWaitForSync(bool wait) = 0;
    // The score tick of part 0 at the current position; -1 for none.
    virtual std::int32_t ScorePosition() const = 0;
};

}  // namespace corv
