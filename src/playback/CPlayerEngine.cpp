/*
 * Turns queued short MIDI messages into audio by running one block at a time through a chain of
 * plug-in effects. The timer measures elapsed clock time and requests blocks; the render thread
 * takes a request, gives the queued messages frame offsets, runs each member on the signal of the
 * one before, scales the result and hands it to the wave device. m_queueLock guards the message
 * queue, and the render thread's m_lock guards its request fields. Init comes first, then
 * StartTimer; Stop ends the requests, and Shutdown releases device and buffers after joining the
 * render thread.
 */
#include "playback/CPlayerEngine.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <system_error>

#include "playback/CVstHost.h"
#include "playback/CWaveDevice.h"

namespace corv {

namespace {
// Longest time WaitIdle blocks; it returns nothing, so a caller cannot tell a finished block from
// a timeout.
constexpr auto kLockWait = std::chrono::milliseconds(1000);
constexpr std::int32_t kMidiEventIsRealtime = 1;
}  // namespace

std::uint32_t CSystemEngineClock::NowMs() const {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Added up in 64 bits and then cut to 32, which gives the wrap: 5 s and 250,000,000 ns make
    // 5250, and after about 49.7 days the count restarts at 0.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

// --- CPlayerEngineTimer ---

CPlayerEngineTimer::CPlayerEngineTimer(IEngineClock& clock, bool manual) : m_clock(clock), m_manual(manual) {}

// Destroying a std::thread that is still joinable ends the process, so the timer thread is joined
// here.
CPlayerEngineTimer::~CPlayerEngineTimer() {
    Stop();
}

bool CPlayerEngineTimer::Init(CPlayerEngine* owner) {
    if (!owner)
        return false;
    m_owner = owner;
    m_period = 0;
    m_carry = 0;
    m_base = 0;
    m_lastTime = 0;
    m_delay = 0;
    return true;
}

// Refuses while running, because assigning over a joinable std::thread would end the process.
bool CPlayerEngineTimer::Start(std::uint32_t period) {
    if (!m_owner || period < kMinimumPeriod || m_running)
        return false;
    m_period = period;
    // Ten ticks a period, but at least 1 ms apart: a period of 20 gives 2 ms, and 5 gives 0,
    // raised to 1.
    m_delay = std::max(period / 10, kMinimumPeriod);
    m_lastTime = Now();
    m_carry = 0;
    // Set before the thread exists, since its loop tests the flag first and would end at once.
    m_running = true;
    if (!m_manual) {
        m_thread = std::thread([this] {
            timespec next{};
            ::clock_gettime(CLOCK_MONOTONIC, &next);
            while (m_running) {
                // Deadlines advance in fixed steps and the sleep is absolute, so time spent in
                // OnTick does not build up as drift.
                next.tv_nsec += static_cast<long>(m_delay) * 1000000L;
                while (next.tv_nsec >= 1000000000L) {
                    next.tv_nsec -= 1000000000L;
                    ++next.tv_sec;
                }
                ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
                if (m_running)
                    OnTick();
            }
        });
    }
    return true;
}

// The join can last one sleep step plus a tick in progress. Must not run on the timer thread,
// which cannot join itself.
bool CPlayerEngineTimer::Stop() {
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

std::uint32_t CPlayerEngineTimer::Now() const {
    return m_clock.NowMs() - m_base;
}

// The overshoot is carried over so blocks keep pace with the clock. With a period of 20 and ticks
// every 2 ms, the first request comes at 22 ms with a carry of 2, the next at 42, where 20 + 2
// exceeds 20 again.
void CPlayerEngineTimer::OnTick() {
    const std::uint32_t now = Now();
    std::uint32_t elapsed = now - m_lastTime;
    if (elapsed > now) {
        // The clock wrapped at 2^32 ms: count from the wrapped clock, not a burst of blocks.
        m_lastTime = 0;
        elapsed = now;
    }
    if (elapsed + m_carry <= m_period)
        return;
    // Moves only when a block is due, so elapsed time keeps growing over the ticks that return
    // early.
    m_lastTime = now;
    m_carry = elapsed + m_carry - m_period;
    if (m_owner)
        m_owner->RequestBlock(m_period, now - m_base);
}

// --- CPlayerEngine ---

CPlayerEngine::CPlayerEngine(IWaveOut& output, IEngineClock& clock, bool manualTimer)
    : m_output(output), m_clock(clock), m_timer(clock, manualTimer) {}

// Stop joins the timer thread first, so no new request arrives while the rest is taken down.
CPlayerEngine::~CPlayerEngine() {
    Stop();
    Shutdown();
}

bool CPlayerEngine::Init(CVstHost& host, std::uint32_t sampleRate, std::uint32_t blockSize) {
    m_host = &host;
    m_chain.clear();
    for (auto& plugin : host.Plugins()) {
        // One slot without an effect fails the whole Init; it is not skipped.
        if (!plugin || !plugin->Effect().Effect()) {
            Shutdown();
            return false;
        }
        m_chain.push_back(&plugin->Effect());
    }
    m_sampleRate = sampleRate;
    m_blockSize = blockSize;
    m_timeInfo = TVstTimeInfo{};
    m_timeInfo.sampleRate = sampleRate;
    if (!m_timer.Init(this)) {
        Shutdown();
        return false;
    }
    {
        std::lock_guard lock(m_queueLock);
        m_queue.assign(kQueueEntries, 0);
        m_queueCount = 0;
    }
    // Nothing here fills m_inputs later, so the first member of the chain starts from silence.
    m_inputs.assign(2, std::vector<float>(kInputSamples, 0.0f));
    m_outputs.assign(2, std::vector<float>(kOutputSamples, 0.0f));
    m_silence.assign(kInputSamples, 0.0f);
    if (m_output.DeviceCount() == 0) {
        Shutdown();
        return false;
    }
    m_device = std::make_unique<CVstOutWaveDevice>(m_output);
    TWaveFormat format;
    format.channels = 2;
    format.samplesPerSec = sampleRate;
    format.bitsPerSample = 16;
    // Two channels of 2 bytes make 4 bytes a frame, so 44100 Hz needs 176400 bytes a second.
    format.blockAlign = 4;
    format.avgBytesPerSec = sampleRate * 4;
    if (!m_device->Open(format, kWaveMapper)) {
        Shutdown();
        return false;
    }
    // Started last, when the chain, buffers and device that RenderBlock uses are in place.
    if (!m_renderThread.Start(*this)) {
        Shutdown();
        return false;
    }
    return true;
}

bool CPlayerEngine::StartTimer() {
    if (m_running)
        return true;
    const int buffers = m_device ? CVstOutWaveDevice::kBufferCount : 0;
    // The buffers together span 200 ms: ten of them would give a 20 ms period. Without a device
    // the period is 10 ms.
    const std::uint32_t period = buffers > 0 ? 200u / static_cast<std::uint32_t>(buffers) : 10u;
    if (!m_timer.Start(period))
        return false;
    m_running = true;
    return true;
}

// The render thread stays alive, so StartTimer can resume without another Init.
bool CPlayerEngine::Stop() {
    m_running = false;
    return m_timer.Stop();
}

bool CPlayerEngine::Shutdown() {
    // Joined first, because RenderBlock uses the device, buffers and chain without a lock.
    const bool threadStopped = m_renderThread.StopThread();
    bool closed = true;
    if (m_device) {
        // Gives queued audio up to 20 * 50 ms = 1 s to play out before the device closes.
        for (int i = 0; i < 20 && m_device->QueuedBufferCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        closed = m_device->Close();
        m_device.reset();
    }
    const bool stopped = m_timer.Stop();
    {
        std::lock_guard lock(m_queueLock);
        m_queue.clear();
        m_queueCount = 0;
    }
    m_inputs.clear();
    m_outputs.clear();
    m_chain.clear();
    return threadStopped && closed && stopped;
}

bool CPlayerEngine::QueueMessage(std::uint32_t message) {
    std::lock_guard lock(m_queueLock);
    // An empty vector means not initialized or shut down. At a count of 1998 the last pair still
    // fits; at 2000 the message is refused.
    if (m_queue.empty() || m_queueCount + 1 >= kQueueEntries)
        return false;
    m_queue[static_cast<std::size_t>(m_queueCount)] = message;
    m_queue[static_cast<std::size_t>(m_queueCount) + 1] = m_timer.Now();
    m_queueCount += 2;
    return true;
}

int CPlayerEngine::QueuedEntries() const {
    std::lock_guard lock(m_queueLock);
    return m_queueCount;
}

// At 44100 Hz a 20 ms period asks for 20 * 44100 / 1000 = 882 frames.
bool CPlayerEngine::RequestBlock(std::uint32_t period, std::uint32_t time) {
    return m_renderThread.Request(FramesFor(period), time);
}

void CPlayerEngine::WaitIdle() {
    m_renderThread.WaitIdle();
}

CPlayerEngineThread::~CPlayerEngineThread() {
    StopThread();
}

bool CPlayerEngineThread::Start(CPlayerEngine& engine) {
    if (m_thread.joinable())
        return false;
    {
        std::lock_guard lock(m_lock);
        m_engine = &engine;
        m_stop = false;
        m_busy = false;
        m_signalled = false;
    }
    try {
        m_thread = std::thread([this] { Body(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CPlayerEngineThread::Request(std::uint32_t frames, std::uint32_t time) {
    {
        std::lock_guard lock(m_lock);
        // m_busy stays set from here until Body has rendered the block, so m_frames and m_time are
        // not overwritten by a second request.
        if (m_busy || !m_engine)
            return false;
        m_busy = true;
        m_frames = frames;
        m_time = time;
        m_signalled = true;
    }
    m_signal.notify_one();
    return true;
}

void CPlayerEngineThread::WaitIdle() {
    std::unique_lock lock(m_lock);
    m_signal.wait_for(lock, kLockWait, [this] { return !m_busy; });
}

bool CPlayerEngineThread::StopThread() {
    if (!m_thread.joinable())
        return true;
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        // Body's wait tests only m_signalled; m_stop alone would not wake it.
        m_signalled = true;
    }
    m_signal.notify_all();
    m_thread.join();
    std::lock_guard lock(m_lock);
    m_engine = nullptr;
    return true;
}

void CPlayerEngineThread::Body() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_signal.wait(lock, [this] { return m_signalled; });
        m_signalled = false;
        if (m_stop)
            break;
        const std::uint32_t frames = m_frames;
        const std::uint32_t time = m_time;
        CPlayerEngine* engine = m_engine;
        // Rendering runs unlocked, so a Request made meanwhile is turned down at once and does not
        // hold up the timer thread.
        lock.unlock();
        engine->RenderBlock(frames, time);
        lock.lock();
        m_busy = false;
        m_signal.notify_all();
    }
    // A request accepted just before the stop is not rendered, but m_busy must still be cleared
    // for WaitIdle.
    m_busy = false;
    m_signal.notify_all();
}

void CPlayerEngine::ProcessMember(CVstEffect& member, float** inputs, std::uint32_t frames,
                                  const std::vector<vst::TMidiEvent>& events) {
    // The member's own copy of the block's events, in a record of the published shape.
    const std::size_t count = events.size();
    // At least two pointer slots are reserved even for fewer events. With 8-byte pointers and
    // TIntPtr, five events take 16 + 40 = 56 bytes.
    std::vector<std::uint8_t> record(sizeof(std::int32_t) * 2 + sizeof(vst::TIntPtr) +
                                     sizeof(vst::TEventHeader*) * std::max<std::size_t>(count, 2));
    // The record points into this vector, so it must not grow and must live until the member has
    // processed the block.
    std::vector<vst::TMidiEvent> copy(events);
    auto* list = reinterpret_cast<vst::TEvents*>(record.data());
    list->numEvents = static_cast<std::int32_t>(count);
    list->reserved = 0;
    auto** pointers = reinterpret_cast<vst::TEventHeader**>(record.data() + offsetof(vst::TEvents, events));
    for (std::size_t i = 0; i < count; ++i)
        pointers[i] = reinterpret_cast<vst::TEventHeader*>(&copy[i]);

    CVstBuffers* buffers = member.Buffers();
    if (!buffers)
        return;
    buffers->Lock();
    if (!member.ProcessEvents(list)) {
        buffers->Unlock();
        return;
    }
    // The first two inputs get the chain's signal; any further input reads silence.
    for (int i = 0; i < buffers->InputCount(); ++i)
        buffers->SetInput(i, i < 2 ? inputs[i] : m_silence.data());
    const std::uint32_t clamped = std::min<std::uint32_t>(frames, CVstBuffers::kOutputSamples);
    // Cleared first, so an output the member leaves untouched is silent and does not repeat the
    // last block.
    for (int i = 0; i < buffers->OutputCount(); ++i)
        std::fill_n(buffers->GetOutput(i), clamped, 0.0f);
    member.ProcessReplacing(buffers->Inputs(), buffers->Outputs(), static_cast<std::int32_t>(clamped));
    buffers->Unlock();
}

void CPlayerEngine::RenderBlock(std::uint32_t frames, std::uint32_t time) {
    if (!m_running || !m_host || m_outputs.empty())
        return;
    frames = std::min(
        {frames, m_blockSize, static_cast<std::uint32_t>(kOutputSamples), static_cast<std::uint32_t>(kInputSamples)});
    // Also protects the frames - 1 below, which would wrap at zero.
    if (frames == 0)
        return;
    m_timeInfo.nanoSeconds = static_cast<double>(m_timer.Now()) * 1000000.0;
    const double seconds = m_timeInfo.samplePos / m_timeInfo.sampleRate;
    // 44100 samples at 44100 Hz are 1 s, which at tempo 120 is 2 quarter notes.
    m_timeInfo.ppqPos = seconds * m_timeInfo.tempo / 60.0;
    m_timeInfo.smpteOffset = static_cast<std::int32_t>((seconds - std::floor(seconds)) * 25.0 * 80.0);

    // The count is read under the lock; producers only append behind it.
    int taken = 0;
    std::vector<vst::TMidiEvent> events;
    {
        std::lock_guard lock(m_queueLock);
        taken = m_queueCount;
        events.reserve(static_cast<std::size_t>(taken / 2));
        for (int i = 0; i + 1 < taken; i += 2) {
            const std::uint32_t message = m_queue[static_cast<std::size_t>(i)];
            const std::uint32_t at = m_queue[static_cast<std::size_t>(i) + 1];
            vst::TMidiEvent event;
            // The rate is cut to whole frames per millisecond, 44 at 44100 Hz: an event 5 ms after
            // `time` gets offset 220, one 25 ms after gets 1100 and is held to 881 in an 882-frame
            // block.
            std::uint32_t delta = (at - time) * (m_sampleRate / 1000);
            // Stays inside the block: an event older than the block lands on its last frame.
            if (delta >= frames)
                delta = frames - 1;
            event.deltaFrames = static_cast<std::int32_t>(delta);
            event.flags = kMidiEventIsRealtime;
            // Lowest byte first: 0x007F3C90 becomes 90, 3C, 7F, 00.
            for (int b = 0; b < 4; ++b)
                event.midiData[b] = static_cast<char>(message >> (8 * b));
            events.push_back(event);
        }
    }

    std::array<float*, 2> inputs = {m_inputs[0].data(), m_inputs[1].data()};
    float** current = inputs.data();
    CVstEffect* last = nullptr;
    for (CVstEffect* member : m_chain) {
        // A bypassed member leaves `current` alone, so the signal passes on to the next one.
        if (member->HostBypass())
            continue;
        ProcessMember(*member, current, frames, events);
        if (member->Buffers() && member->Buffers()->Outputs())
            current = member->Buffers()->Outputs();
        last = member;
    }
    {
        std::lock_guard lock(m_queueLock);
        // Messages queued during rendering move to the front for the next block; the taken ones
        // held their places until now.
        std::copy(m_queue.begin() + taken, m_queue.begin() + m_queueCount, m_queue.begin());
        m_queueCount -= taken;
    }
    if (last && last->Buffers() && last->Buffers()->OutputCount() > 0) {
        // Counts bypassed members too: a chain of four gives sqrt(1/4) = 0.5.
        const float gain = std::sqrt(1.0f / static_cast<float>(m_chain.size()));
        CVstBuffers& buffers = *last->Buffers();
        buffers.Lock();
        float** outputs = buffers.Outputs();
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float left = outputs[0][i];
            const float right = outputs[1][i];
            // A NaN or infinity from a plug-in becomes silence and does not reach the device.
            m_outputs[0][i] = std::isfinite(left) ? gain * left : 0.0f;
            m_outputs[1][i] = std::isfinite(right) ? gain * right : 0.0f;
        }
        buffers.Unlock();
    }
    const float* channels[2] = {m_outputs[0].data(), m_outputs[1].data()};
    if (m_device)
        m_device->RenderFloatBlock(channels, frames);
    // Song position counts rendered frames, so a dropped block does not advance it.
    m_timeInfo.samplePos += frames;
    m_timeInfo.flags &= ~1;
}

}  // namespace corv
