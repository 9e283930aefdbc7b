#pragma once
// What every wave output shares: written buffers wait in a queue, are played out from the front (by the sound
// card's thread, or at once by an output without one), and each played buffer is handed back (kWomDone) on a
// thread of the output's own, so a slow callback never holds up the sound. Reset hands back what was not played;
// Close needs every buffer back first.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/WaveOut.h"

namespace corv {

class CQueuedWaveOut : public IWaveOut {
public:
    CQueuedWaveOut() = default;
    ~CQueuedWaveOut() override;
    CQueuedWaveOut(const CQueuedWaveOut&) = delete;
    CQueuedWaveOut& operator=(const CQueuedWaveOut&) = delete;

    bool Close() override;
    bool Reset() override;
    bool Write(TWaveHeader& header) override;
    std::uint64_t PlayedBytes() const override;
    bool IsOpen() const override;

protected:
    // False when an output is open already; otherwise the queue starts empty, frames of `blockAlign` bytes.
    bool BeginOpen(TCallback callback, std::size_t blockAlign);
    // The output runs: the hand-back thread starts and the callback hears kWomOpen.
    void FinishOpen();
    // An open that failed after BeginOpen.
    void AbandonOpen();
    // Plays out `frames` frames from the front of the queue into `out`; what the queue does not hold in time
    // becomes silence, and the music goes on where it was when the next buffer comes. Finished buffers go to be
    // handed back.
    void Consume(std::uint8_t* out, std::size_t frames);
    // Plays out everything queued at once, for an output without a device.
    void ConsumeAll();
    // Stops the device's own thread before the output closes (nothing for an output without one).
    virtual void StopDevice() {}
    // Whoever derives closes the output in its own destructor, while its StopDevice still exists.
    void CloseForDestruction();

private:
    // Up to `bytes` bytes from the queue into `out` (null: nowhere); answers how many. The lock is held.
    std::size_t TakeLocked(std::uint8_t* out, std::size_t bytes);
    void HandBack();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<TWaveHeader*> m_queue;  // written, not yet played out
    std::size_t m_offset = 0;          // bytes of the front buffer already played
    std::size_t m_blockAlign = 4;
    std::deque<TWaveHeader*> m_done;  // played out, not yet handed back
    TCallback m_callback;
    std::thread m_handBack;
    bool m_opening = false;
    bool m_open = false;
    bool m_quit = false;
    int m_busy = 0;  // buffers whose callback is running
    std::uint64_t m_played = 0;
};

}  // namespace corv
