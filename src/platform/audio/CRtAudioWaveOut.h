#pragma once
// The system's wave output over RtAudio (ALSA, PulseAudio or JACK): 16-bit PCM buffers written to it are played in
// order from the audio thread, and each comes back through the callback (kWomDone) on a thread of the output's own
// once its last byte has gone to the device, so a slow callback never holds up the sound. Device numbers count the
// devices that can play (kWaveMapper is the default one); with none there is nothing to open.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/WaveOut.h"

class RtAudio;

namespace corv {

class CRtAudioWaveOut : public IWaveOut {
public:
    enum class EApi { Any, Jack, Alsa, Pulse };

    // `clientName` names the stream where the system shows it (JACK's client name).
    explicit CRtAudioWaveOut(std::string clientName = "Corvanelle", EApi api = EApi::Any);
    ~CRtAudioWaveOut() override;
    CRtAudioWaveOut(const CRtAudioWaveOut&) = delete;
    CRtAudioWaveOut& operator=(const CRtAudioWaveOut&) = delete;

    std::uint32_t DeviceCount() const override;
    bool Caps(std::uint32_t device, TWaveOutCaps& caps) const override;
    // 16-bit PCM of one or two channels only.
    bool Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) override;
    bool Close() override;
    bool Reset() override;
    bool Write(TWaveHeader& header) override;
    std::uint64_t PlayedBytes() const override;
    bool IsOpen() const override;

private:
    static int Render(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                      void* self);
    void Fill(std::uint8_t* out, unsigned int frames);
    void HandBack();
    // The library's number of the `device`-th device that can play, or -1.
    int LibraryDevice(std::uint32_t device) const;
    void CloseStream();

    const std::string m_clientName;
    // Made on first use and kept: the library is asked only from the thread that opens and closes.
    mutable std::unique_ptr<RtAudio> m_audio;
    const EApi m_api;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<TWaveHeader*> m_queue;  // written, not yet played out
    std::size_t m_offset = 0;          // bytes of the front buffer already played
    std::size_t m_blockAlign = 4;      // bytes a frame, fixed while the stream is open
    std::deque<TWaveHeader*> m_done;   // played out, not yet handed back
    TCallback m_callback;
    std::thread m_handBack;
    bool m_open = false;
    bool m_quit = false;
    int m_busy = 0;  // buffers whose callback is running
    std::uint64_t m_played = 0;
};

}  // namespace corv
