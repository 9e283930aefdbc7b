#pragma once
// A wave output the test completes by hand: it keeps the buffers written to it, in order, with a copy of their
// bytes, and hands them back (kWomDone) only when the test says so.

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/WaveOut.h"

namespace corv::test {

class CManualWaveOut : public IWaveOut {
public:
    std::uint32_t DeviceCount() const override { return 1; }
    bool Caps(std::uint32_t device, TWaveOutCaps& caps) const override {
        if (device != 0 && device != kWaveMapper)
            return false;
        caps = TWaveOutCaps{};
        caps.channels = 2;
        caps.manufacturerId = 7;
        return true;
    }
    bool Open(std::uint32_t device, const TWaveFormat&, TCallback callback) override {
        if (m_open || (device != 0 && device != kWaveMapper))
            return false;
        m_open = true;
        m_callback = std::move(callback);
        return true;
    }
    bool Close() override {
        if (!m_open || !m_queue.empty())
            return false;
        m_open = false;
        return true;
    }
    bool Reset() override {
        if (!m_open)
            return false;
        CompleteAll();
        return true;
    }
    bool Write(TWaveHeader& header) override {
        if (!m_open || !(header.flags & kWhdrPrepared) || m_refuseWrites)
            return false;
        header.flags |= kWhdrInQueue;
        m_queue.push_back(&header);
        m_written.emplace_back(header.data, header.data + header.bufferLength);
        return true;
    }
    std::uint64_t PlayedBytes() const override { return m_played; }
    bool IsOpen() const override { return m_open; }

    // Hands back the oldest queued buffer; false when none is queued.
    bool CompleteOne() {
        if (m_queue.empty())
            return false;
        TWaveHeader* header = m_queue.front();
        m_queue.pop_front();
        m_played += header->bufferLength;
        header->flags = (header->flags & ~kWhdrInQueue) | kWhdrDone;
        if (m_callback)
            m_callback(kWomDone, header);
        return true;
    }
    void CompleteAll() {
        while (CompleteOne()) {
        }
    }

    const std::vector<std::vector<std::uint8_t>>& Written() const { return m_written; }
    std::size_t Queued() const { return m_queue.size(); }
    void RefuseWrites(bool refuse) { m_refuseWrites = refuse; }

private:
    TCallback m_callback;
    std::deque<TWaveHeader*> m_queue;
    std::vector<std::vector<std::uint8_t>> m_written;
    std::uint64_t m_played = 0;
    bool m_open = false;
    bool m_refuseWrites = false;
};

}  // namespace corv::test
