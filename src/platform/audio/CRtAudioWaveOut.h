#pragma once
// The system's wave output over RtAudio (ALSA, PulseAudio or JACK): 16-bit PCM buffers written to it are played in
// order from the library's audio thread and handed back once played. Device numbers count the devices that can
// play (kWaveMapper is the default one); with none there is nothing to open.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/CQueuedWaveOut.h"

class RtAudio;

namespace corv {

class CRtAudioWaveOut : public CQueuedWaveOut {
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

protected:
    void StopDevice() override;

private:
    static int Render(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                      void* self);
    // The library's number of the `device`-th device that can play, or -1; its capabilities into `caps`.
    int LibraryDevice(std::uint32_t device, TWaveOutCaps* caps = nullptr) const;

    const std::string m_clientName;
    // Made on first use and kept: the library is asked only from the thread that opens and closes.
    mutable std::unique_ptr<RtAudio> m_audio;
    const EApi m_api;
};

}  // namespace corv
