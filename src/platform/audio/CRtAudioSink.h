#pragma once
// The sound card's output through RtAudio (ALSA, PulseAudio or JACK, whichever the library finds). A sound plays
// from the audio thread's callback; Play replaces what still plays. Without an output device Play answers false
// and nothing sounds.

#include <atomic>
#include <memory>

#include "platform/audio/IAudioSink.h"

class RtAudio;

namespace corv {

class CRtAudioSink : public IAudioSink {
public:
    CRtAudioSink();
    ~CRtAudioSink() override;
    CRtAudioSink(const CRtAudioSink&) = delete;
    CRtAudioSink& operator=(const CRtAudioSink&) = delete;

    bool Play(const TWaveSound& sound) override;
    void Stop() override;

private:
    static int Callback(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                        void* self);

    std::unique_ptr<RtAudio> m_audio;
    // Set before the stream starts and left alone until it is closed; the callback only moves the position.
    TWaveSound m_sound;
    std::atomic<std::size_t> m_position{0};
};

}  // namespace corv
