/*
 * Moves buffer headers through two lists: Write appends to m_queue, TakeLocked plays from its
 * front and passes finished headers to m_done, and the HandBack thread reports those through the
 * callback. m_lock guards the lists, counters and flags, and m_changed wakes both HandBack and a
 * waiting Reset. Opening takes BeginOpen, then FinishOpen or AbandonOpen. The lists hold bare
 * pointers, so a header and its data must stay alive until kWomDone. Callbacks run without the
 * lock and may therefore call Write.
 */
#include "platform/CQueuedWaveOut.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corv {

CQueuedWaveOut::~CQueuedWaveOut() {
    CloseForDestruction();
}

void CQueuedWaveOut::CloseForDestruction() {
    Reset();
    Close();
}

bool CQueuedWaveOut::BeginOpen(TCallback callback, std::size_t blockAlign) {
    std::lock_guard lock(m_lock);
    if (m_open || m_opening || blockAlign == 0)
        return false;
    m_opening = true;
    m_queue.clear();
    m_done.clear();
    m_offset = 0;
    m_played = 0;
    // Close leaves this true, and a hand-back thread started with it set would end at once.
    m_quit = false;
    m_blockAlign = blockAlign;
    m_callback = std::move(callback);
    return true;
}

void CQueuedWaveOut::AbandonOpen() {
    std::lock_guard lock(m_lock);
    m_opening = false;
    m_callback = nullptr;
}

void CQueuedWaveOut::FinishOpen() {
    TCallback opened;
    {
        std::lock_guard lock(m_lock);
        m_opening = false;
        m_open = true;
        opened = m_callback;
    }
    m_handBack = std::thread([this] { HandBack(); });
    if (opened)
        opened(kWomOpen, nullptr);
}

bool CQueuedWaveOut::Close() {
    {
        std::lock_guard lock(m_lock);
        // m_busy covers a buffer that has left both lists while its callback is still running.
        if (!m_open || !m_queue.empty() || !m_done.empty() || m_busy > 0)
            return false;
    }
    // The device's thread stops first, so nothing is played out while the hand-back thread ends.
    StopDevice();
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

// Returns once each pending callback has finished. It must not be called from a kWomDone callback:
// m_busy counts that very callback, so the wait would not end. m_played keeps its value.
bool CQueuedWaveOut::Reset() {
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

bool CQueuedWaveOut::Write(TWaveHeader& header) {
    if (!(header.flags & kWhdrPrepared) || (header.data == nullptr && header.bufferLength > 0))
        return false;
    std::lock_guard lock(m_lock);
    if (!m_open)
        return false;
    header.flags = (header.flags | kWhdrInQueue) & ~kWhdrDone;
    m_queue.push_back(&header);
    m_changed.notify_all();
    return true;
}

std::uint64_t CQueuedWaveOut::PlayedBytes() const {
    std::lock_guard lock(m_lock);
    return m_played;
}

bool CQueuedWaveOut::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_open;
}

void CQueuedWaveOut::Consume(std::uint8_t* out, std::size_t frames) {
    std::lock_guard lock(m_lock);
    // With 4-byte frames, 256 frames ask for 1024 bytes. If buffers of 600 and 300 bytes are
    // queued, both finish, m_played grows by 900 and the last 124 bytes become silence, which is
    // not counted.
    const std::size_t bytes = frames * m_blockAlign;
    const std::size_t taken = TakeLocked(out, bytes);
    std::memset(out + taken, 0, bytes - taken);
}

void CQueuedWaveOut::ConsumeAll() {
    std::lock_guard lock(m_lock);
    TakeLocked(nullptr, SIZE_MAX);
}

std::size_t CQueuedWaveOut::TakeLocked(std::uint8_t* out, std::size_t bytes) {
    std::size_t at = 0;
    while (at < bytes && !m_queue.empty()) {
        TWaveHeader* header = m_queue.front();
        // Capping the offset keeps the unsigned subtraction from wrapping.
        const std::size_t left = header->bufferLength - std::min<std::size_t>(m_offset, header->bufferLength);
        const std::size_t count = std::min(left, bytes - at);
        if (out && count > 0)
            std::memcpy(out + at, header->data + m_offset, count);
        at += count;
        m_offset += count;
        m_played += count;
        // A zero-length buffer meets this at once, so it is handed back without stalling the
        // queue.
        if (m_offset >= header->bufferLength) {
            header->flags = (header->flags & ~kWhdrInQueue) | kWhdrDone;
            m_queue.pop_front();
            m_done.push_back(header);
            m_offset = 0;
            m_changed.notify_all();
        }
    }
    return at;
}

void CQueuedWaveOut::HandBack() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_done.empty(); });
        // Quitting waits until m_done is empty, so finished buffers are still reported.
        if (m_done.empty())
            return;
        TWaveHeader* header = m_done.front();
        m_done.pop_front();
        // Counted before the lock is released, so Reset and Close cannot take the emptied list for
        // the end of the work.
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
