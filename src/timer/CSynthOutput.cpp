/*
 * Turns packed channel messages into FluidSynth calls and gets the sound out in one of two ways:
 * RtAudio pulls it through AudioCallback once StartAudio has succeeded, or RenderUntil appends it
 * to m_kept for TakeAudio to hand out. Both ways render from the same m_synth, so m_renderLock is
 * held around sending, volume changes and rendering. Without a synthesizer, messages do nothing
 * and rendering gives silence.
 */
#include "timer/CSynthOutput.h"

#include <fluidsynth.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corv {

namespace {
void QuietLog(int, const char*, void*) {}
}  // namespace

CSynthOutput::CSynthOutput() {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, QuietLog, nullptr);
    m_settings = new_fluid_settings();
    if (!m_settings)
        return;
    fluid_settings_setnum(m_settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(m_settings, "synth.gain", 0.5);
    fluid_settings_setint(m_settings, "synth.reverb.active", 0);
    fluid_settings_setint(m_settings, "synth.chorus.active", 0);
    fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    m_synth = new_fluid_synth(m_settings);
    // When the SoundFont does not load, the synthesizer is dropped; the null m_synth is what
    // IsReady and the other methods test.
    if (m_synth && fluid_synth_sfload(m_synth, kSoundFont, 1) == FLUID_FAILED) {
        delete_fluid_synth(m_synth);
        m_synth = nullptr;
    }
}

CSynthOutput::~CSynthOutput() {
    // The stream goes first because its callback renders from m_synth. Exceptions are swallowed
    // here because one leaving a destructor would end the program.
    if (m_audio) {
        try {
            if (m_audio->isStreamRunning())
                m_audio->stopStream();
            if (m_audio->isStreamOpen())
                m_audio->closeStream();
        } catch (...) {
        }
        m_audio.reset();
    }
    // The synthesizer was created from the settings, so it is deleted before them.
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

void CSynthOutput::Send(std::uint32_t word) {
    if (!m_synth)
        return;
    const int status = static_cast<int>(word & 0xF0u);
    const int channel = static_cast<int>(word & 0x0Fu);
    const int data1 = static_cast<int>(word >> 8 & 0x7Fu);
    const int data2 = static_cast<int>(word >> 16 & 0x7Fu);
    std::lock_guard<std::mutex> hold(m_renderLock);
    switch (status) {
        case 0x80:
            fluid_synth_noteoff(m_synth, channel, data1);
            break;
        case 0x90:
            // A note-on with velocity 0 is MIDI's other form of note-off.
            if (data2 == 0)
                fluid_synth_noteoff(m_synth, channel, data1);
            else
                fluid_synth_noteon(m_synth, channel, data1, data2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(m_synth, channel, data1, data2);
            break;
        case 0xB0:
            fluid_synth_cc(m_synth, channel, data1, data2);
            break;
        case 0xC0:
            fluid_synth_program_change(m_synth, channel, data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(m_synth, channel, data1);
            break;
        case 0xE0:
            // The first data byte holds the low seven bits: 0x00 and 0x40 give 0x2000 (8192), the
            // centre position.
            fluid_synth_pitch_bend(m_synth, channel, data1 | data2 << 7);
            break;
        default:
            break;
    }
}

void CSynthOutput::AllNotesOff() {
    if (!m_synth)
        return;
    std::lock_guard<std::mutex> hold(m_renderLock);
    for (int channel = 0; channel < 16; ++channel)
        fluid_synth_all_notes_off(m_synth, channel);
}

void CSynthOutput::SetVolume(std::uint32_t left, std::uint32_t right) {
    if (!m_synth)
        return;
    // The gain is one value for both sides, so the louder side decides. Full scale 0xFFFF gives
    // 0.5, the same gain the constructor sets, and 0x8000 gives about 0.25.
    const double level = static_cast<double>(std::max(left, right) & 0xFFFFu) / 65535.0;
    std::lock_guard<std::mutex> hold(m_renderLock);
    fluid_synth_set_gain(m_synth, static_cast<float>(0.5 * level));
}

int CSynthOutput::AudioCallback(void* output, void*, unsigned int frames, double, unsigned int, void* self) {
    auto* synth = static_cast<CSynthOutput*>(self);
    auto* samples = static_cast<float*>(output);
    std::lock_guard<std::mutex> hold(synth->m_renderLock);
    // Left starts at sample 0 and right at sample 1, each stepping by 2, which interleaves both
    // channels in one buffer.
    if (synth->m_synth)
        fluid_synth_write_float(synth->m_synth, static_cast<int>(frames), samples, 0, 2, samples, 1, 2);
    else
        std::fill(samples, samples + 2 * frames, 0.0f);
    return 0;
}

bool CSynthOutput::StartAudio() {
    // A repeated call reports the stream that already exists; with no synthesizer there is nothing
    // to play and the answer is false.
    if (m_audio || !m_synth)
        return m_audio != nullptr;
    try {
        auto audio = std::make_unique<RtAudio>();
        audio->showWarnings(false);
        if (audio->getDeviceCount() == 0)
            return false;
        RtAudio::StreamParameters parameters;
        parameters.deviceId = audio->getDefaultOutputDevice();
        parameters.nChannels = 2;
        unsigned int frames = 256;
        audio->openStream(&parameters, nullptr, RTAUDIO_FLOAT32, kSampleRate, &frames, &AudioCallback, this);
        audio->startStream();
        // Stored only after the stream has started, so a failed attempt leaves m_audio null and a
        // later call can try again.
        m_audio = std::move(audio);
        return true;
    } catch (...) {
        return false;
    }
}

void CSynthOutput::RenderUntil(std::int64_t frame) {
    if (frame <= m_renderedFrames)
        return;
    // With 100 frames already rendered, a request for frame 356 adds 256 frames, that is 512
    // floats.
    const auto count = static_cast<std::size_t>(frame - m_renderedFrames);
    const std::size_t start = m_kept.size();
    // The zero fill is what leaves silence when there is no synthesizer. The sample pointer is
    // taken after this, since resizing may move the storage.
    m_kept.resize(start + 2 * count, 0.0f);
    if (m_synth) {
        std::lock_guard<std::mutex> hold(m_renderLock);
        float* samples = m_kept.data() + start;
        fluid_synth_write_float(m_synth, static_cast<int>(count), samples, 0, 2, samples, 1, 2);
    }
    m_renderedFrames = frame;
}

std::uint32_t CSynthOutput::TakeAudio(float* frames, std::uint32_t capacity) {
    const std::size_t available = (m_kept.size() - m_keptRead) / 2;
    const std::size_t count = std::min<std::size_t>(available, capacity);
    if (count == 0)
        return 0;  // nothing kept: there may be no buffer to copy from
    std::memcpy(frames, m_kept.data() + m_keptRead, count * 2 * sizeof(float));
    m_keptRead += count * 2;
    // Samples already read stay at the front of m_kept until the last one is taken; only then are
    // the vector and the read index reset.
    if (m_keptRead == m_kept.size()) {
        m_kept.clear();
        m_keptRead = 0;
    }
    return static_cast<std::uint32_t>(count);
}

}  // namespace corv
