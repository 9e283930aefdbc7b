#include "playback/CNullWaveOut.h"

#include <cstring>

namespace corv {

CNullWaveOut::~CNullWaveOut() {
    Reset();
    Close();
}

bool CNullWaveOut::Caps(std::uint32_t device, TWaveOutCaps& caps) const {
    if (device != 0 && device != kWaveMapper)
        return false;
    caps = TWaveOutCaps{};
    std::strncpy(caps.name, "No sound output", sizeof(caps.name) - 1);
    caps.channels = 2;
    return true;
}

bool CNullWaveOut::Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) {
    if ((device != 0 && device != kWaveMapper) || format.channels == 0 || format.blockAlign == 0)
        return false;
    std::lock_guard lock(m_lock);
    if (m_open)
        return false;
    m_open = true;
    m_quit = false;
    m_played = 0;
    m_callback = std::move(callback);
    m_thread = std::thread([this] { Play(); });
    return true;
}

bool CNullWaveOut::Close() {
    TCallback callback;
    {
        std::lock_guard lock(m_lock);
        if (!m_open || !m_queue.empty() || m_busy > 0)
            return false;
        m_quit = true;
        m_changed.notify_all();
    }
    m_thread.join();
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

bool CNullWaveOut::Reset() {
    std::unique_lock lock(m_lock);
    if (!m_open)
        return false;
    m_changed.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
    return true;
}

bool CNullWaveOut::Write(TWaveHeader& header) {
    if (!(header.flags & kWhdrPrepared))
        return false;
    std::lock_guard lock(m_lock);
    if (!m_open)
        return false;
    header.flags = (header.flags | kWhdrInQueue) & ~kWhdrDone;
    m_queue.push_back(&header);
    m_changed.notify_all();
    return true;
}

std::uint64_t CNullWaveOut::PlayedBytes() const {
    std::lock_guard lock(m_lock);
    return m_played;
}

bool CNullWaveOut::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_open;
}

void CNullWaveOut::Play() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        TWaveHeader* header = m_queue.front();
        m_queue.pop_front();
        m_played += header->bufferLength;
        header->flags = (header->flags & ~kWhdrInQueue) | kWhdrDone;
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
