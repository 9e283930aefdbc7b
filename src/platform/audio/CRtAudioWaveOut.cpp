/*
 * Feeds queued 16-bit buffers to an RtAudio stream. Open checks the format, turns the caller's
 * device number into the library's, hands the callback to the base class and starts the stream;
 * from then on the audio thread calls Render, which passes each block to the base class's Consume.
 * The RtAudio object is shared by the device queries and the stream, and is made again by
 * LibraryDevice if a failed close has dropped it.
 */
#include "platform/audio/CRtAudioWaveOut.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <rtaudio/RtAudio.h>

#include "platform/audio/RtAudioStreams.h"

namespace corv {

namespace {

RtAudio::Api LibraryApi(CRtAudioWaveOut::EApi api) {
    switch (api) {
        case CRtAudioWaveOut::EApi::Jack:
            return RtAudio::UNIX_JACK;
        case CRtAudioWaveOut::EApi::Alsa:
            return RtAudio::LINUX_ALSA;
        case CRtAudioWaveOut::EApi::Pulse:
            return RtAudio::LINUX_PULSE;
        case CRtAudioWaveOut::EApi::Any:
            break;
    }
    return RtAudio::UNSPECIFIED;
}

constexpr unsigned int kFramesPerCallback = 512;

void FillCaps(const RtAudio::DeviceInfo& info, TWaveOutCaps* caps) {
    if (!caps)
        return;
    *caps = TWaveOutCaps{};
    // The record was just zeroed and at most 31 characters are copied, so the name stays
    // terminated.
    std::strncpy(caps->name, info.name.c_str(), sizeof(caps->name) - 1);
    // Capped at two because Open accepts no more channels than that.
    caps->channels = static_cast<std::uint16_t>(std::min(info.outputChannels, 2u));
}

}  // namespace

CRtAudioWaveOut::CRtAudioWaveOut(std::string clientName, EApi api) : m_clientName(std::move(clientName)), m_api(api) {}

CRtAudioWaveOut::~CRtAudioWaveOut() {
    // This has to run here: once this destructor is done, `m_audio` is gone and a virtual call no
    // longer reaches this class's StopDevice.
    CloseForDestruction();
}

int CRtAudioWaveOut::LibraryDevice(std::uint32_t device, TWaveOutCaps* caps) const {
    try {
        if (!m_audio) {
            m_audio = std::make_unique<RtAudio>(LibraryApi(m_api));
            m_audio->showWarnings(false);
        }
        const unsigned int count = m_audio->getDeviceCount();
        if (device == kWaveMapper) {
            if (count == 0)
                return -1;
            const unsigned int preferred = m_audio->getDefaultOutputDevice();
            // A default device that cannot be probed or has no outputs is passed over, and the
            // search below takes the first one that can play.
            if (preferred < count) {
                const RtAudio::DeviceInfo info = m_audio->getDeviceInfo(preferred);
                if (info.probed && info.outputChannels > 0) {
                    FillCaps(info, caps);
                    return static_cast<int>(preferred);
                }
            }
            device = 0;
        }
        std::uint32_t seen = 0;
        for (unsigned int i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = m_audio->getDeviceInfo(i);
            if (!info.probed || info.outputChannels == 0)
                continue;
            // `seen` counts only the devices that can play: if the library's device 0 has inputs
            // only and 1 and 2 have outputs, number 1 here is the library's 2.
            if (seen++ == device) {
                FillCaps(info, caps);
                return static_cast<int>(i);
            }
        }
    } catch (...) {
        // A library that cannot even list its devices offers none.
    }
    return -1;
}

std::uint32_t CRtAudioWaveOut::DeviceCount() const {
    std::uint32_t count = 0;
    // The numbers run without gaps, so the first one that is not found is the count.
    while (LibraryDevice(count) >= 0)
        ++count;
    return count;
}

bool CRtAudioWaveOut::Caps(std::uint32_t device, TWaveOutCaps& caps) const {
    // The record comes from the same answer that found the device: each question to the library probes again.
    return LibraryDevice(device, &caps) >= 0;
}

bool CRtAudioWaveOut::Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) {
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels == 0 || format.channels > 2 ||
        format.blockAlign != format.channels * 2 || format.samplesPerSec == 0)
        return false;
    // Checked before LibraryDevice, so that an open stream's library object is not probed again.
    if (IsOpen())
        return false;
    const int index = LibraryDevice(device);
    // BeginOpen comes before the stream starts because Render may run on the audio thread before
    // startStream returns.
    if (index < 0 || !BeginOpen(std::move(callback), format.blockAlign))
        return false;
    try {
        RtAudio::StreamParameters parameters;
        parameters.deviceId = static_cast<unsigned int>(index);
        parameters.nChannels = format.channels;
        RtAudio::StreamOptions options;
        options.streamName = m_clientName;
        unsigned int frames = kFramesPerCallback;
        m_audio->openStream(&parameters, nullptr, RTAUDIO_SINT16, format.samplesPerSec, &frames, &Render, this,
                            &options);
        m_audio->startStream();
    } catch (...) {
        // The device is stopped first, so that Render is no longer running when the opening is
        // withdrawn.
        StopDevice();
        AbandonOpen();
        return false;
    }
    FinishOpen();
    return true;
}

void CRtAudioWaveOut::StopDevice() {
    CloseRtAudioStream(m_audio);
}

int CRtAudioWaveOut::Render(void* output, void*, unsigned int frames, double, unsigned int, void* self) {
    static_cast<CRtAudioWaveOut*>(self)->Consume(static_cast<std::uint8_t*>(output), frames);
    return 0;
}

}  // namespace corv
