/*
 * Plays one sound at a time by letting RtAudio's audio thread copy samples out of `m_sound`. Play
 * closes the old stream before it replaces the sound and the position, so the callback does not
 * run while they change. Stop and the destructor end the stream through CloseRtAudioStream, which
 * the wave output uses too.
 */
#include "platform/audio/CRtAudioSink.h"

#include <algorithm>

#include <rtaudio/RtAudio.h>

#include "platform/audio/RtAudioStreams.h"

namespace corv {

CRtAudioSink::CRtAudioSink() = default;

CRtAudioSink::~CRtAudioSink() {
    Stop();
}

int CRtAudioSink::Callback(void* output, void*, unsigned int frames, double, unsigned int, void* self) {
    auto* sink = static_cast<CRtAudioSink*>(self);
    auto* samples = static_cast<float*>(output);
    const std::vector<float>& sound = sink->m_sound.samples;
    const std::size_t wanted = static_cast<std::size_t>(frames) * sink->m_sound.channels;
    const std::size_t at = sink->m_position.load();
    // With blocks of 512 frames, a mono sound of 700 samples gives 512, then 188 followed by 324
    // zeros, and that short block ends the stream. A sound of exactly 512 needs a second, silent
    // block to end.
    const std::size_t count = std::min(wanted, sound.size() - std::min(at, sound.size()));
    std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(at), count, samples);
    std::fill(samples + count, samples + wanted, 0.0f);
    sink->m_position = at + count;
    // 1 lets the library play out what it holds and stop the stream.
    return count < wanted ? 1 : 0;
}

bool CRtAudioSink::Play(const TWaveSound& sound) {
    Stop();
    if (sound.channels == 0 || sound.samples.empty())
        return false;
    try {
        if (!m_audio) {
            m_audio = std::make_unique<RtAudio>();
            m_audio->showWarnings(false);
        }
        if (m_audio->getDeviceCount() == 0)
            return false;
        m_sound = sound;
        m_position = 0;
        RtAudio::StreamParameters parameters;
        parameters.deviceId = m_audio->getDefaultOutputDevice();
        parameters.nChannels = sound.channels;
        unsigned int frames = 512;
        m_audio->openStream(&parameters, nullptr, RTAUDIO_FLOAT32, sound.sampleRate, &frames, &Callback, this);
        m_audio->startStream();
        return true;
    } catch (...) {
        // Closes a stream that opened but did not start.
        Stop();
        return false;
    }
}

void CRtAudioSink::Stop() {
    CloseRtAudioStream(m_audio);
}

void CloseRtAudioStream(std::unique_ptr<RtAudio>& audio) {
    if (!audio)
        return;
    try {
        // abortStream drops what is still waiting to be played, where stopStream would first play
        // it out.
        if (audio->isStreamRunning())
            audio->abortStream();
        if (audio->isStreamOpen())
            audio->closeStream();
    } catch (...) {
        audio.reset();
    }
}

}  // namespace corv
