#pragma once
// Port 0: the internal General MIDI synthesizer (FluidSynth with Debian's TimGM6mb SoundFont). On the real clock
// it plays into the sound card through RtAudio (silently into nothing when there is none); on the test clock it
// renders sample-exact into memory, the frames up to each word's time before the word.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
class RtAudio;

namespace corv {

class CSynthOutput {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

    CSynthOutput();
    ~CSynthOutput();
    CSynthOutput(const CSynthOutput&) = delete;
    CSynthOutput& operator=(const CSynthOutput&) = delete;

    bool IsReady() const { return m_synth != nullptr; }
    // One channel message (status in bits 0-7, data in 8-15 and 16-23).
    void Send(std::uint32_t word);
    void AllNotesOff();
    // Master volume of the port, 0..0xFFFF per side.
    void SetVolume(std::uint32_t left, std::uint32_t right);

    // Real clock: opens the sound card output once; false when there is none (the synthesizer still runs).
    bool StartAudio();
    // Test clock: renders until the frame given (counted from the first render), keeping the frames.
    void RenderUntil(std::int64_t frame);
    std::int64_t RenderedFrames() const { return m_renderedFrames; }
    // Moves at most `capacity` kept stereo frames (interleaved floats) out; answers how many.
    std::uint32_t TakeAudio(float* frames, std::uint32_t capacity);

private:
    static int AudioCallback(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                             void* self);

    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    std::unique_ptr<RtAudio> m_audio;
    std::mutex m_renderLock;  // the audio callback renders while the sequencer sends
    std::int64_t m_renderedFrames = 0;
    std::vector<float> m_kept;  // interleaved stereo
    std::size_t m_keptRead = 0;
};

}  // namespace corv
