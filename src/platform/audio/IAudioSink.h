#pragma once
// Where short sounds go: the sound card (CRtAudioSink) in the program, a capture sink in tests.

#include "platform/audio/WaveSound.h"

namespace corv {

class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    // Starts `sound` without waiting for it, in place of one still playing; false when it cannot start (no
    // output device). The sink keeps its own copy.
    virtual bool Play(const TWaveSound& sound) = 0;
    // Silences what plays; nothing when nothing does.
    virtual void Stop() = 0;
};

}  // namespace corv
