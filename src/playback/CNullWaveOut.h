#pragma once
// A wave output without a sound card: every written buffer is taken at once on the output's own thread and handed
// back as played, so recording to a WAVE file works on a machine with no audio device. It counts as one device.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/WaveOut.h"

namespace corv {

class CNullWaveOut : public IWaveOut {
public:
    CNullWaveOut() = default;
    ~CNullWaveOut() override;
    CNullWaveOut(const CNullWaveOut&) = delete;
    CNullWaveOut& operator=(const CNullWaveOut&) = delete;

    std::uint32_t DeviceCount() const override { return 1; }
    bool Caps(std::uint32_t device, TWaveOutCaps& caps) const override;
    bool Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) override;
    bool Close() override;
    bool Reset() override;
    bool Write(TWaveHeader& header) override;
    std::uint64_t PlayedBytes() const override;
    bool IsOpen() const override;

private:
    void Play();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<TWaveHeader*> m_queue;
    TCallback m_callback;
    std::thread m_thread;
    bool m_open = false;
    bool m_quit = false;
    int m_busy = 0;  // buffers taken off the queue whose callback has not returned yet
    std::uint64_t m_played = 0;
};

}  // namespace corv
