#include "platform/audio/CRtAudioWaveOut.h"

#include <algorithm>
#include <cstring>

#include <rtaudio/RtAudio.h>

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

}  // namespace

CRtAudioWaveOut::CRtAudioWaveOut(std::string clientName, EApi api) : m_clientName(std::move(clientName)), m_api(api) {}

CRtAudioWaveOut::~CRtAudioWaveOut() {
    Reset();
    Close();
}

int CRtAudioWaveOut::LibraryDevice(std::uint32_t device) const {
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
            if (preferred < count && m_audio->getDeviceInfo(preferred).outputChannels > 0)
                return static_cast<int>(preferred);
            device = 0;
        }
        std::uint32_t seen = 0;
        for (unsigned int i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = m_audio->getDeviceInfo(i);
            if (!info.probed || info.outputChannels == 0)
                continue;
            if (seen++ == device)
                return static_cast<int>(i);
        }
    } catch (...) {
        // A library that cannot even list its devices offers none.
    }
    return -1;
}

std::uint32_t CRtAudioWaveOut::DeviceCount() const {
    std::uint32_t count = 0;
    while (LibraryDevice(count) >= 0)
        ++count;
    return count;
}

bool CRtAudioWaveOut::Caps(std::uint32_t device, TWaveOutCaps& caps) const {
    const int index = LibraryDevice(device);
    if (index < 0)
        return false;
    try {
        const RtAudio::DeviceInfo info = m_audio->getDeviceInfo(static_cast<unsigned int>(index));
        caps = TWaveOutCaps{};
        std::strncpy(caps.name, info.name.c_str(), sizeof(caps.name) - 1);
        caps.channels = static_cast<std::uint16_t>(std::min(info.outputChannels, 2u));
        return true;
    } catch (...) {
        return false;
    }
}

bool CRtAudioWaveOut::Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) {
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels == 0 || format.channels > 2 ||
        format.blockAlign != format.channels * 2 || format.samplesPerSec == 0)
        return false;
    {
        std::lock_guard lock(m_lock);
        if (m_open)
            return false;
    }
    const int index = LibraryDevice(device);
    if (index < 0)
        return false;
    {
        std::lock_guard lock(m_lock);
        m_queue.clear();
        m_done.clear();
        m_offset = 0;
        m_played = 0;
        m_quit = false;
        m_blockAlign = format.blockAlign;
        m_callback = std::move(callback);
    }
    try {
        RtAudio::StreamParameters parameters;
        parameters.deviceId = static_cast<unsigned int>(index);
        parameters.nChannels = format.channels;
        RtAudio::StreamOptions options;
        options.streamName = m_clientName;
        unsigned int frames = kFramesPerCallback;
        m_audio->openStream(&parameters, nullptr, RTAUDIO_SINT16, format.samplesPerSec, &frames, &Render, this,
                            &options);
    } catch (...) {
        CloseStream();
        return false;
    }
    {
        std::lock_guard lock(m_lock);
        m_open = true;
    }
    m_handBack = std::thread([this] { HandBack(); });
    try {
        m_audio->startStream();
    } catch (...) {
        Close();
        return false;
    }
    TCallback opened;
    {
        std::lock_guard lock(m_lock);
        opened = m_callback;
    }
    if (opened)
        opened(kWomOpen, nullptr);
    return true;
}

void CRtAudioWaveOut::CloseStream() {
    if (!m_audio)
        return;
    try {
        if (m_audio->isStreamRunning())
            m_audio->abortStream();
        if (m_audio->isStreamOpen())
            m_audio->closeStream();
    } catch (...) {
        m_audio.reset();  // a library in a bad state is made afresh at the next open
    }
}

bool CRtAudioWaveOut::Close() {
    {
        std::lock_guard lock(m_lock);
        if (!m_open || !m_queue.empty() || !m_done.empty() || m_busy > 0)
            return false;
    }
    // The audio thread is stopped first, so nothing is played out while the hand-back thread ends.
    CloseStream();
    {
        std::lock_guard lock(m_lock);
        m_quit = true;
        m_changed.notify_all();
    }
    m_handBack.join();
    TCallback callback;
    {
        std::lock_guard lock(m_lock);
        m_open = false;
        callback = std::move(m_callback);
        m_callback = nullptr;
    }
    if (callback)
        callback(kWomClose, nullptr);
    return true;
}

bool CRtAudioWaveOut::Reset() {
    std::unique_lock lock(m_lock);
    if (!m_open)
        return false;
    // What is still waiting to be played is handed back unplayed.
    for (TWaveHeader* header : m_queue) {
        header->flags = (header->flags & ~kWhdrInQueue) | kWhdrDone;
        m_done.push_back(header);
    }
    m_queue.clear();
    m_offset = 0;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_done.empty() && m_busy == 0; });
    return true;
}

bool CRtAudioWaveOut::Write(TWaveHeader& header) {
    if (!(header.flags & kWhdrPrepared) || (header.data == nullptr && header.bufferLength > 0))
        return false;
    std::lock_guard lock(m_lock);
    if (!m_open)
        return false;
    header.flags = (header.flags | kWhdrInQueue) & ~kWhdrDone;
    m_queue.push_back(&header);
    return true;
}

std::uint64_t CRtAudioWaveOut::PlayedBytes() const {
    std::lock_guard lock(m_lock);
    return m_played;
}

bool CRtAudioWaveOut::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_open;
}

int CRtAudioWaveOut::Render(void* output, void*, unsigned int frames, double, unsigned int, void* self) {
    static_cast<CRtAudioWaveOut*>(self)->Fill(static_cast<std::uint8_t*>(output), frames);
    return 0;
}

void CRtAudioWaveOut::Fill(std::uint8_t* out, unsigned int frames) {
    std::lock_guard lock(m_lock);
    const std::size_t bytes = static_cast<std::size_t>(frames) * m_blockAlign;
    std::size_t at = 0;
    while (at < bytes && !m_queue.empty()) {
        TWaveHeader* header = m_queue.front();
        const std::size_t left = header->bufferLength - std::min<std::size_t>(m_offset, header->bufferLength);
        const std::size_t count = std::min(left, bytes - at);
        if (count > 0)
            std::memcpy(out + at, header->data + m_offset, count);
        at += count;
        m_offset += count;
        m_played += count;
        if (m_offset >= header->bufferLength) {
            header->flags = (header->flags & ~kWhdrInQueue) | kWhdrDone;
            m_queue.pop_front();
            m_done.push_back(header);
            m_offset = 0;
            m_changed.notify_all();
        }
    }
    // Nothing written in time: silence, and the music goes on where it was when the next buffer comes.
    std::memset(out + at, 0, bytes - at);
}

void CRtAudioWaveOut::HandBack() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_done.empty(); });
        if (m_done.empty())
            return;
        TWaveHeader* header = m_done.front();
        m_done.pop_front();
        ++m_busy;
        TCallback callback = m_callback;
        lock.unlock();
        if (callback)
            callback(kWomDone, header);
        lock.lock();
        --m_busy;
        m_changed.notify_all();
    }
}

}  // namespace corv
