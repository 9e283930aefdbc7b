#pragma once
// The render engine of the software instruments: short MIDI messages queued with their time become audio through
// the host's plug-in chain, one 20 ms block at a time, on a render thread of its own; the blocks go to the wave
// output (CVstOutWaveDevice). A block timer asks for a block whenever a period has passed on the engine clock. The
// clock is the system's monotonic milliseconds in the program; tests give a manual one and tick the timer by hand.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/WaveOut.h"
#include "playback/VstAbi.h"

namespace corv {

class CPlayerEngine;
class CVstEffect;
class CVstHost;
class CVstOutWaveDevice;

// Milliseconds that wrap at 2^32, as the system's multimedia time does.
class IEngineClock {
public:
    virtual ~IEngineClock() = default;
    virtual std::uint32_t NowMs() const = 0;
};

// The system's monotonic clock in milliseconds.
class CSystemEngineClock : public IEngineClock {
public:
    std::uint32_t NowMs() const override;
};

// The position record a plug-in asks the host for.
struct TVstTimeInfo {
    double samplePos = 0;
    double sampleRate = 0;
    double nanoSeconds = 0;
    double ppqPos = 0;
    double tempo = 120.0;
    double barStartPos = 0;
    double cycleStartPos = 0;
    double cycleEndPos = 0;
    std::int32_t timeSigNumerator = 4;
    std::int32_t timeSigDenominator = 4;
    std::int32_t smpteOffset = 0;
    std::int32_t smpteFrameRate = 1;
    std::int32_t samplesToNextClock = 0;
    std::int32_t flags = 0;
};

class CPlayerEngineTimer {
public:
    static constexpr std::uint32_t kMinimumPeriod = 1;

    // `manual`: no timer thread; the test calls OnTick itself.
    CPlayerEngineTimer(IEngineClock& clock, bool manual);
    virtual ~CPlayerEngineTimer();
    CPlayerEngineTimer(const CPlayerEngineTimer&) = delete;
    CPlayerEngineTimer& operator=(const CPlayerEngineTimer&) = delete;

    bool Init(CPlayerEngine* owner);
    bool Start(std::uint32_t period);
    bool Stop();
    std::uint32_t Now() const;
    // Asks the owner for a block when more than a period has passed since the last one.
    virtual void OnTick();

    std::uint32_t Period() const { return m_period; }
    std::uint32_t Delay() const { return m_delay; }
    std::uint32_t Resolution() const { return m_delay < 2 ? 1 : m_delay / 2; }
    bool IsRunning() const { return m_running; }

private:
    IEngineClock& m_clock;
    const bool m_manual;
    CPlayerEngine* m_owner = nullptr;
    std::uint32_t m_period = 0;
    std::uint32_t m_carry = 0;
    std::uint32_t m_base = 0;
    std::uint32_t m_lastTime = 0;
    std::uint32_t m_delay = 0;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

// The render thread: it waits for a block request, has the engine render it, and waits again. A request that
// finds it still rendering the last one is dropped, so a late block never piles up behind another.
class CPlayerEngineThread {
public:
    CPlayerEngineThread() = default;
    ~CPlayerEngineThread();
    CPlayerEngineThread(const CPlayerEngineThread&) = delete;
    CPlayerEngineThread& operator=(const CPlayerEngineThread&) = delete;

    bool Start(CPlayerEngine& engine);
    // Asks for a block of `frames` frames at `time` ms; false while the thread is busy or not started.
    bool Request(std::uint32_t frames, std::uint32_t time);
    // Waits (a second at most) until the block asked for is rendered.
    void WaitIdle();
    // Ends the thread after the block it renders; true also when none runs.
    bool StopThread();

private:
    void Body();

    CPlayerEngine* m_engine = nullptr;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_signal;
    bool m_signalled = false;
    bool m_stop = false;
    bool m_busy = false;
    std::uint32_t m_frames = 0;
    std::uint32_t m_time = 0;
};

class CPlayerEngine {
public:
    static constexpr int kQueueEntries = 2000;  // 1000 pairs of message and time
    static constexpr std::size_t kInputSamples = 44100;
    static constexpr std::size_t kOutputSamples = 32000;

    CPlayerEngine(IWaveOut& output, IEngineClock& clock, bool manualTimer);
    ~CPlayerEngine();
    CPlayerEngine(const CPlayerEngine&) = delete;
    CPlayerEngine& operator=(const CPlayerEngine&) = delete;

    // Builds the chain from the host's plug-ins, opens the wave output (44100 Hz, 16-bit stereo) and starts the
    // render thread; any failure shuts down again.
    bool Init(CVstHost& host, std::uint32_t sampleRate, std::uint32_t blockSize);
    bool StartTimer();
    bool Stop();
    bool Shutdown();
    // False when the queue is full.
    bool QueueMessage(std::uint32_t message);
    // From the timer: asks the render thread for a block of `period` ms; false when the thread was busy.
    bool RequestBlock(std::uint32_t period, std::uint32_t time);
    void RenderBlock(std::uint32_t frames, std::uint32_t time);
    // Waits until the render thread has finished the block it was asked for.
    void WaitIdle();

    CPlayerEngineTimer& Timer() { return m_timer; }
    CVstOutWaveDevice* Device() const { return m_device.get(); }
    const TVstTimeInfo& TimeInfo() const { return m_timeInfo; }
    const std::vector<float>& Left() const { return m_outputs[0]; }
    const std::vector<float>& Right() const { return m_outputs[1]; }
    int QueuedEntries() const;
    bool IsRunning() const { return m_running; }
    std::uint32_t FramesFor(std::uint32_t period) const { return period * m_sampleRate / 1000; }

private:
    void ProcessMember(CVstEffect& member, float** inputs, std::uint32_t frames,
                       const std::vector<vst::TMidiEvent>& events);

    IWaveOut& m_output;
    IEngineClock& m_clock;
    CPlayerEngineTimer m_timer;
    CVstHost* m_host = nullptr;
    std::vector<CVstEffect*> m_chain;
    std::atomic<bool> m_running{false};
    std::uint32_t m_sampleRate = 44100;
    std::uint32_t m_blockSize = 4410;
    TVstTimeInfo m_timeInfo;

    mutable std::mutex m_queueLock;
    std::vector<std::uint32_t> m_queue;
    int m_queueCount = 0;

    std::vector<std::vector<float>> m_inputs;
    std::vector<std::vector<float>> m_outputs;
    std::vector<float> m_silence;
    std::unique_ptr<CVstOutWaveDevice> m_device;

    CPlayerEngineThread m_renderThread;
};

}  // namespace corv
