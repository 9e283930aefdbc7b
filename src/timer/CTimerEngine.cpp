/*
 * Plays records queued in numbered circular buffers as MIDI: a worker thread wakes, takes the
 * lock, plays what is due and sleeps again. A record passes from Process through PlayRecord to
 * PlayWord, which splits engine commands from channel messages; the latter get the channel's flags
 * and transposition before they reach the synthesizer (port 0) or a device. Program calls, the
 * worker and the input callbacks share one non-recursive mutex, so helpers such as Process and
 * PlayWord expect it held, while ReopenInputs must be called without it. SetTimerData or
 * StartRecord must anchor the tempo map before a run. With the virtual clock EnsureThread starts
 * no thread and Advance drives the same processing.
 */
#include "timer/CTimerEngine.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corv {

namespace {
constexpr std::uint32_t kStatusNoteOff = 0x80;
constexpr std::uint32_t kStatusNoteOn = 0x90;
constexpr std::uint32_t kStatusKeyPressure = 0xA0;
constexpr std::uint32_t kStatusControl = 0xB0;
constexpr std::uint32_t kControllerVolume = 7;
constexpr std::uint32_t kControllerPan = 10;
constexpr int kDrumChannel = 9;
constexpr std::int64_t kNanosPerMilli = 1'000'000;
// Longest sleep between two passes. Nothing wakes the worker early, so a record put or a tempo
// changed while it sleeps is noticed only after this time.
constexpr std::int64_t kIdleSleep = 2 * kNanosPerMilli;
// Compared with bits 12 to 23 of a transposition command. A real port and channel reach at most
// 0x7FF there, so the two cannot clash.
constexpr std::uint32_t kAllChannelsKey = 0xFFF;

// Reads the low 12 bits as two's complement, -2048 to 2047: 0x00C gives 12, and 0xFF4 (4084) gives
// 4084 - 4096 = -12.
int SignExtend12(std::uint32_t value) {
    const int v = static_cast<int>(value & 0xFFFu);
    return v >= 0x800 ? v - 0x1000 : v;
}

// The same clock Run sleeps on, so times computed from it can serve as absolute deadlines.
std::int64_t MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
}  // namespace

// Set once the engine is gone at the process's exit: a program whose own exit handlers free the library after
// that (its library binding is a static too) must not reach the destroyed engine.
namespace {
bool g_engineDestroyed = false;
}  // namespace

CTimerEngine& CTimerEngine::Get() {
    static CTimerEngine engine;
    return engine;
}

// The flag must be set after BeforeFree, which returns at once when it finds it set; the thread
// would then stay joinable and its destructor would end the process.
CTimerEngine::~CTimerEngine() {
    BeforeFree();
    g_engineDestroyed = true;
}

std::int64_t CTimerEngine::Now() const {
    return m_virtual ? m_virtualNow : MonotonicNow();
}

// May be called again: the sink is replaced and the outputs are listed anew, but an existing
// synthesizer stays. The sink is kept as a pointer, so it must live until it is replaced or
// BeforeFree drops it.
std::uint32_t CTimerEngine::Initialize(TTimerSink* sink) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_sink = sink;
    if (!m_synth)
        m_synth = std::make_unique<CSynthOutput>();
    m_ports.Enumerate(m_custom);
    return 1;
}

// The inputs are closed and the worker is joined without the lock, because both take it
// themselves; only then can the sink and the synthesizer go.
void CTimerEngine::BeforeFree() {
    if (g_engineDestroyed)
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // With both cleared, a word that arrives while the inputs close is neither recorded nor
        // echoed.
        m_recordBuffer = 0;
        m_echoPorts = 0;
    }
    ReopenInputs(0, 0);
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> hold(m_lock);
    m_running = false;
    m_sink = nullptr;
    m_synth.reset();
    m_ports.CloseCustomDevices();
}

// Called with the lock held. Once started, the worker outlives stops and idles while m_running is
// false; only BeforeFree joins it.
void CTimerEngine::EnsureThread() {
    if (m_virtual || m_thread.joinable())
        return;
    m_quit = false;
    m_thread = std::thread([this] { Run(); });
}

void CTimerEngine::Run() {
    while (!m_quit) {
        std::int64_t wake = 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            const std::int64_t now = Now();
            Process(now);
            wake = now + kIdleSleep;
            // The wake time is held between now and 2 ms ahead: a record due in 0.5 ms wakes the
            // thread then, one due in 40 ms is looked at again after 2 ms.
            if (CCircularBuffer* buffer = m_running ? Buffer(m_playBuffer) : nullptr) {
                if (const TTimerRecord* next = buffer->Peek())
                    wake = std::clamp(m_tempo.TimeOfTick(next->tick), now, wake);
            }
        }
        timespec until{};
        until.tv_sec = static_cast<time_t>(wake / 1'000'000'000);
        until.tv_nsec = static_cast<long>(wake % 1'000'000'000);
        // The deadline is absolute, so a signal only resumes the same wait and adds no time. The
        // error comes back as the return value, not in errno.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
}

// The map owns the buffer, so the pointer holds only while the lock is held. Handles count up from
// 1, so the initial 0 of m_playBuffer finds nothing.
CCircularBuffer* CTimerEngine::Buffer(std::uint32_t handle) {
    const auto found = m_buffers.find(handle);
    return found == m_buffers.end() ? nullptr : found->second.get();
}

// The sink's function runs on the calling thread with the lock held, so it must not call back into
// a locking method of the engine.
void CTimerEngine::Post(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) {
    if (m_sink && m_sink->post)
        m_sink->post(m_sink->context, message, wParam, lParam);
}

// An unknown buffer answers 0 and changes nothing; a null sink keeps the earlier one. Without
// `start` the position and the buffer are set but nothing plays.
std::uint32_t CTimerEngine::SetTimerData(std::int32_t startTick, TTimerSink* sink, std::uint32_t buffer,
                                         std::uint32_t flags, std::uint32_t portMask, std::uint32_t measureMs,
                                         std::uint32_t beatMs, bool start) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!Buffer(buffer))
        return 0;
    // Opening the sound card can take a while: the clock starts after it.
    if (start && m_synth && !m_virtual)
        m_synth->StartAudio();
    if (sink)
        m_sink = sink;
    m_playBuffer = buffer;
    m_flags = flags;
    m_soundMask = portMask;
    m_ports.Enable(portMask);
    // One clock reading serves the anchor, the processing mark and the click grid, so the start
    // tick and the first click fall together.
    const std::int64_t now = Now();
    m_tempo.Anchor(now, startTick);
    m_processedUntil = now;
    m_lastPeriod = now;
    m_periodPending = m_takenPending = m_takenUnreported = m_endPosted = false;
    // A beat of 0 ms keeps the metronome silent whatever the flags say, since Click gives up on
    // it.
    m_beatNanos = static_cast<std::int64_t>(beatMs) * kNanosPerMilli;
    m_measureNanos = static_cast<std::int64_t>(measureMs) * kNanosPerMilli;
    m_nextClick = now;
    m_clickIndex = 0;
    m_running = start;
    if (start)
        EnsureThread();
    return 1;
}

// The sounding click is ended here because Click does nothing once m_running is false. The queued
// records stay in the buffer.
void CTimerEngine::StopTimer() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_running = false;
    if (m_clickOff) {
        PlayWord(m_clickOff, Now(), false);
        m_clickOff = 0;
    }
}

// Bit 0 is the synthesizer and bit n is device n - 1 in the test made for each word: mask 5 lets
// through the synthesizer and device 1.
void CTimerEngine::EnableSound(std::uint32_t portMask) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_soundMask = portMask;
    m_ports.Enable(portMask);
}

void CTimerEngine::AllNotesOff() {
    std::lock_guard<std::mutex> hold(m_lock);
    RenderUntil(Now());
    if (m_synth)
        m_synth->AllNotesOff();
    m_ports.AllNotesOff();
    // With the moved keys forgotten, a late note-off goes out on its written key.
    std::fill(m_soundingKey.begin(), m_soundingKey.end(), static_cast<std::int8_t>(-1));
}

// For a tempo command an argument of -1 holds the tempo against the buffer's tempo records; for a
// channel message the argument is a port mask, and m_soundMask must enable the port as well.
void CTimerEngine::MidiMessage(std::uint32_t word, std::int32_t argument) {
    std::lock_guard<std::mutex> hold(m_lock);
    const std::int64_t now = Now();
    if ((word >> 24) >= TimerCommands::kFirst) {
        Command(word, argument, now, false);
        return;
    }
    // A channel message goes to its own port when the mask given enables it.
    const std::uint32_t port = word >> 24;
    if (port < 32 && (static_cast<std::uint32_t>(argument) & (1u << port)))
        PlayWord(word, now, false);
}

void CTimerEngine::GoToTime(std::int32_t tick, std::uint32_t buffer) {
    std::lock_guard<std::mutex> hold(m_lock);
    const std::int64_t now = Now();
    CCircularBuffer* ring = Buffer(buffer);
    if (!m_running && ring) {
        // Scrubbing: the program put exactly the records between the old and the new position; play them now.
        TTimerRecord record;
        while (ring->Take(record))
            PlayRecord(record, now, *ring);
        if (!m_endPosted) {
            m_endPosted = true;
            Post(TimerMessages::kPlayEnd, 0, 0);
        }
    }
    // Set after the records have played, since a jump among them anchors too and the tick asked
    // for must win. While the engine runs this is all that happens, and the queued records stay.
    m_tempo.Anchor(now, tick);
}

// A count-in is a negative start: at the default 120 ticks and 500000 microseconds a quarter, -480
// reaches tick 0 after 4 quarters, 2 seconds.
std::uint32_t CTimerEngine::StartRecord(std::int32_t startTick, TTimerSink* sink, std::uint32_t buffer,
                                        std::uint32_t recordBuffer, std::uint32_t inputMask) {
    StopRecord();
    std::uint32_t echoInputs = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        echoInputs = m_echoInputs;
    }
    ReopenInputs(inputMask, echoInputs);
    std::lock_guard<std::mutex> hold(m_lock);
    if (!Buffer(recordBuffer))
        return 0;
    if (sink)
        m_sink = sink;
    // An unknown playback buffer is no failure: the earlier one stays in force.
    if (Buffer(buffer))
        m_playBuffer = buffer;
    if (m_synth && !m_virtual)
        m_synth->StartAudio();
    const std::int64_t now = Now();
    m_tempo.Anchor(now, startTick);
    m_processedUntil = now;
    m_lastPeriod = now;
    m_periodPending = m_takenPending = m_takenUnreported = m_endPosted = false;
    m_inputPending = false;
    m_nextClick = now;
    m_clickIndex = 0;
    // Until this is set, RecordInput drops what the newly opened inputs deliver, so no word is
    // stamped against the old anchor.
    m_recordBuffer = recordBuffer;
    m_running = true;
    EnsureThread();
    return 1;
}

// Inputs that the echo still reads stay open, and playback goes on.
void CTimerEngine::StopRecord() {
    std::uint32_t echoInputs = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_recordBuffer = 0;
        echoInputs = m_echoInputs;
    }
    ReopenInputs(0, echoInputs);
}

std::uint32_t CTimerEngine::StartEcho(std::uint32_t inputMask, std::uint32_t outputMask) {
    SetEcho(inputMask, outputMask);
    return 1;
}

void CTimerEngine::StopEcho() {
    SetEcho(0, 0);
}

void CTimerEngine::SetEcho(std::uint32_t inputMask, std::uint32_t outputMask) {
    std::uint32_t recordInputs = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_echoPorts = outputMask;
        m_ports.Enable(outputMask);
        recordInputs = m_recordInputs;
    }
    ReopenInputs(recordInputs, inputMask);
}

// One set of inputs serves both uses: record mask 1 and echo mask 3 open inputs 0 and 1, and input
// 1 is then only echoed. If the union is unchanged, only the masks change and the devices stay
// open.
void CTimerEngine::ReopenInputs(std::uint32_t recordMask, std::uint32_t echoMask) {
    const std::uint32_t wanted = recordMask | echoMask;
    std::unique_ptr<CMidiPortInputs> closing;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_recordInputs = recordMask;
        m_echoInputs = echoMask;
        if (wanted == m_openInputs && (m_inputs || wanted == 0))
            return;
        closing = std::move(m_inputs);
        m_openInputs = 0;
    }
    // Closing waits for the inputs' threads, which take the lock to record and echo.
    closing.reset();
    if (wanted == 0)
        return;
    auto inputs = std::make_unique<CMidiPortInputs>();
    // The callback may run before m_inputs is stored below; it needs only the masks, which are
    // already set.
    inputs->Open(wanted, [this](std::uint32_t word) {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::int64_t now = Now();
        const std::uint32_t device = word >> 24;
        if (device < 32 && (m_echoInputs & (1u << device)))
            EchoInput(word, now);
        if (device < 32 && (m_recordInputs & (1u << device)))
            RecordInput(word, now);
    });
    std::lock_guard<std::mutex> hold(m_lock);
    m_inputs = std::move(inputs);
    m_openInputs = wanted;
}

void CTimerEngine::EchoInput(std::uint32_t word, std::int64_t time) {
    const std::uint32_t status = word & 0xFFu;
    if (status < 0x80 || status >= 0xF0)
        return;  // system messages (clock, start, stop) are not echoed
    for (std::uint32_t port = 0; port < 32; ++port) {
        // The device number in the top byte gives way to the output port. Passing m_echoPorts as
        // the mask lets the echo through on ports that m_soundMask leaves out.
        if (m_echoPorts & (1u << port))
            SendChannelMessage((word & 0xFFFFFFu) | port << 24, time, false, m_echoPorts);
    }
}

void CTimerEngine::RecordInput(std::uint32_t word, std::int64_t time) {
    CCircularBuffer* ring = m_recordBuffer ? Buffer(m_recordBuffer) : nullptr;
    if (!ring || !m_running)
        return;
    TTimerRecord record;
    // Floor, because a plain cast rounds toward zero: during a count-in, tick -0.4 must become -1
    // and not 0.
    record.tick = static_cast<std::int32_t>(std::floor(m_tempo.TickAt(time)));
    record.word = word;
    if (!ring->Put(record))
        return;
    // Words that follow before the re-arm come unannounced, so the program has to empty the buffer
    // on each message.
    if (!m_inputPending) {
        m_inputPending = true;
        Post(TimerMessages::kInputEvent, 0, 0);
    }
}

std::uint32_t CTimerEngine::AllocBuffer(std::uint32_t capacity) {
    std::lock_guard<std::mutex> hold(m_lock);
    const std::uint32_t handle = m_nextBuffer++;
    m_buffers[handle] = std::make_unique<CCircularBuffer>(capacity);
    return handle;
}

void CTimerEngine::ClearBuffer(std::uint32_t buffer) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (CCircularBuffer* ring = Buffer(buffer))
        ring->Clear();
}

// Freeing the buffer being played also stops the run; an unknown handle does nothing.
void CTimerEngine::FreeBuffer(std::uint32_t buffer) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (buffer == m_playBuffer)
        m_running = false;
    m_buffers.erase(buffer);
}

// An unknown handle counts as full here and as empty in IsBufEmpty, so both a filling and a
// draining loop end.
std::uint32_t CTimerEngine::IsBufFull(std::uint32_t buffer) {
    std::lock_guard<std::mutex> hold(m_lock);
    CCircularBuffer* ring = Buffer(buffer);
    return !ring || ring->IsFull() ? 1 : 0;
}

std::uint32_t CTimerEngine::IsBufEmpty(std::uint32_t buffer) {
    std::lock_guard<std::mutex> hold(m_lock);
    CCircularBuffer* ring = Buffer(buffer);
    return !ring || ring->IsEmpty() ? 1 : 0;
}

std::uint32_t CTimerEngine::PutEvent(std::uint32_t buffer, const TTimerRecord* record) {
    std::lock_guard<std::mutex> hold(m_lock);
    CCircularBuffer* ring = Buffer(buffer);
    if (!ring || !record || !ring->Put(*record))
        return 0;
    // A refill to 1024 records keeps the low-buffer message quiet; at 1025 it may be posted again.
    if (buffer == m_playBuffer && ring->Count() > kLowWater)
        m_endPosted = false;
    return 1;
}

std::uint32_t CTimerEngine::GetEvent(std::uint32_t buffer, TTimerRecord* record) {
    std::lock_guard<std::mutex> hold(m_lock);
    CCircularBuffer* ring = Buffer(buffer);
    return ring && record && ring->Take(*record) ? 1 : 0;
}

std::int32_t CTimerEngine::GetLastPutTime(std::uint32_t buffer) {
    std::lock_guard<std::mutex> hold(m_lock);
    CCircularBuffer* ring = Buffer(buffer);
    return ring ? ring->LastPutTick() : 0;
}

void CTimerEngine::SetDirection(std::uint32_t buffer, std::int32_t direction) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (CCircularBuffer* ring = Buffer(buffer))
        ring->SetDirection(direction);
}

void CTimerEngine::Rearm(std::uint32_t message) {
    std::lock_guard<std::mutex> hold(m_lock);
    switch (message) {
        case TimerMessages::kPeriod:
            m_periodPending = false;
            break;
        case TimerMessages::kTakenEvent:
            m_takenPending = false;
            // Records taken while a message was pending fold into one, the latest: if references
            // at ticks 10, 20 and 30 play before the re-arm, the program hears of 10 and then of
            // 30.
            if (m_takenUnreported) {
                m_takenUnreported = false;
                m_takenPending = true;
                Post(TimerMessages::kTakenEvent, m_lastTakenTick, static_cast<std::int64_t>(m_lastTakenReference));
            }
            break;
        case TimerMessages::kInputEvent:
            m_inputPending = false;
            break;
        default:
            return;
    }
    // A program that re-arms while the buffer stays low hears again that it may refill.
    if (m_running && message != TimerMessages::kInputEvent)
        m_endPosted = false;
}

std::uint32_t CTimerEngine::OutputCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ports.Count();
}

// The names are listed before the lock is taken, so the worker is not held up. InputCaps answers
// from this saved list and knows no device until this has been called.
std::uint32_t CTimerEngine::InputCount() {
    std::vector<std::string> names = CMidiPortInputs::ListNames();
    std::lock_guard<std::mutex> hold(m_lock);
    m_inputNames = std::move(names);
    return static_cast<std::uint32_t>(m_inputNames.size());
}

std::uint32_t CTimerEngine::InputCaps(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size) {
    constexpr std::uint32_t kBadDevice = 2;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!caps || size < sizeof(TMidiOutCaps) || device >= m_inputNames.size())
        return kBadDevice;
    TMidiOutCaps filled;
    const std::string& name = m_inputNames[device];
    std::memcpy(filled.name, name.data(), std::min(name.size(), sizeof filled.name - 1));
    std::memcpy(caps, &filled, sizeof filled);
    return 0;
}

std::uint32_t CTimerEngine::OutputCaps(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size) {
    constexpr std::uint32_t kBadDevice = 2;
    std::lock_guard<std::mutex> hold(m_lock);
    TMidiOutCaps filled;
    if (!caps || size < sizeof filled || !m_ports.GetCaps(device, filled))
        return kBadDevice;
    std::memcpy(caps, &filled, sizeof filled);
    return 0;
}

// Each record plays at its own due time, not at `now`: a tempo record due at 10.0 ms but handled
// at 10.7 ms still anchors at 10.0, so late wake-ups do not add up.
void CTimerEngine::Process(std::int64_t now) {
    if (!m_running)
        return;
    CCircularBuffer* ring = Buffer(m_playBuffer);
    while (ring) {
        const TTimerRecord* next = ring->Peek();
        if (!next)
            break;
        // A jump stamped INT32_MAX has no position of its own; it is due as soon as the records
        // before it have played.
        const bool farJump = (next->word >> 24) == TimerCommands::kJump && next->tick == INT32_MAX;
        std::int64_t due = farJump ? m_processedUntil : m_tempo.TimeOfTick(next->tick);
        if (due > now)
            break;
        // A record put too late plays at the mark already reached, so record times do not run
        // backward.
        due = std::max(due, m_processedUntil);
        TTimerRecord record;
        ring->Take(record);
        // Clicks due up to the record go first, which keeps the words in time order.
        Click(due);
        PlayRecord(record, due, *ring);
        m_processedUntil = due;
        if (!m_running)
            return;
    }
    Click(now);
    if (ring)
        PostEndWhenLow(*ring);
    // The period restarts even while the last message awaits its re-arm, so missed ones do not
    // pile up.
    if (now - m_lastPeriod >= kPeriodNanos) {
        m_lastPeriod = now;
        if (!m_periodPending) {
            m_periodPending = true;
            Post(TimerMessages::kPeriod, 0, static_cast<std::int64_t>(m_tempo.TickAt(now)));
        }
    }
    m_processedUntil = std::max(m_processedUntil, now);
    RenderUntil(now);
}

// The message means low, not empty: a buffer that never held more than 1024 records brings it on
// the first pass.
void CTimerEngine::PostEndWhenLow(const CCircularBuffer& buffer) {
    if (m_endPosted || buffer.Count() > kLowWater)
        return;
    m_endPosted = true;
    Post(TimerMessages::kPlayEnd, 0, 0);
}

// The buffer's direction at this moment picks the word and the reference; a direction of 0 counts
// as backward. A word of 0 plays nothing but its reference is still reported.
void CTimerEngine::PlayRecord(const TTimerRecord& record, std::int64_t time, CCircularBuffer& buffer) {
    const bool forward = buffer.Direction() > 0;
    const std::uint32_t word = forward ? record.word : record.reverseWord;
    const std::uint64_t reference = forward ? record.forwardReference : record.reverseReference;
    if ((word >> 24) == TimerCommands::kJump) {
        // Continue at the tick the record names, from the time the jump was reached.
        m_tempo.Anchor(time, static_cast<double>(word & 0xFFFFFFu));
    } else if (word != 0) {
        PlayWord(word, time, true);
    }
    if (reference == 0)
        return;
    if (m_takenPending) {
        m_takenUnreported = true;
        m_lastTakenTick = record.tick;
        m_lastTakenReference = reference;
        return;
    }
    m_takenPending = true;
    Post(TimerMessages::kTakenEvent, record.tick, static_cast<std::int64_t>(reference));
}

void CTimerEngine::PlayWord(std::uint32_t word, std::int64_t time, bool fromBuffer) {
    if ((word >> 24) >= TimerCommands::kFirst) {
        Command(word, fromBuffer ? 0 : -1, time, fromBuffer);
        return;
    }
    const std::uint32_t status = word & 0xFFu;
    if (status < 0x80 || status >= 0xF0)
        return;  // meta and system words never reach a device
    SendChannelMessage(word, time, fromBuffer, m_soundMask);
}

void CTimerEngine::SendChannelMessage(std::uint32_t word, std::int64_t time, bool fromBuffer, std::uint32_t ports) {
    const std::uint32_t port = word >> 24 & 0x7Fu;
    const std::uint32_t channel = word & 0x0Fu;
    const std::uint32_t kind = word & 0xF0u;
    // Sixteen slots for each port: port 1, channel 9 is slot 25.
    const std::size_t slot = port * 16 + channel;
    const TChannelState& state = m_channels[slot];
    const std::uint32_t data1 = word >> 8 & 0x7Fu;
    const std::uint32_t data2 = word >> 16 & 0x7Fu;
    // A note-on with velocity 0 is a note-off in MIDI, so it passes the silence flag and releases
    // the moved key.
    const bool noteOn = kind == kStatusNoteOn && data2 != 0;
    // What the program plays itself (an instrument's set-up, an audition) passes; the records do not.
    if (fromBuffer && noteOn && (state.flags & TimerCommands::kFlagSilenced))
        return;
    if (fromBuffer && kind == kStatusControl &&
        ((data1 == kControllerPan && (state.flags & TimerCommands::kFlagPanFixed)) ||
         (data1 == kControllerVolume && (state.flags & TimerCommands::kFlagVolumeFixed))))
        return;
    if (kind == kStatusNoteOn || kind == kStatusNoteOff || kind == kStatusKeyPressure) {
        // The key a note-on was moved to is the key its note-off releases, whatever the transposition does between.
        std::int8_t& sounding = m_soundingKey[slot * 128 + data1];
        std::uint32_t key = data1;
        if (noteOn) {
            // The drum channel skips only the global transposition; its own still applies.
            const int shift =
                state.transposition + (static_cast<int>(channel) == kDrumChannel ? 0 : m_globalTransposition);
            key = static_cast<std::uint32_t>(std::clamp(static_cast<int>(data1) + shift, 0, 127));
            sounding = static_cast<std::int8_t>(key);
        } else if (sounding >= 0) {
            key = static_cast<std::uint32_t>(sounding);
            // Key pressure follows the moved key but leaves the entry for the note-off still to
            // come.
            if (kind != kStatusKeyPressure)
                sounding = -1;
        }
        word = (word & ~0x7F00u) | key << 8;
    }
    // Tested after the key table is updated, so the table stays right for ports that are switched
    // off as well.
    if (port >= 32 || !(ports & (1u << port)))
        return;
    if (m_virtual)
        m_captured.push_back({static_cast<double>(time) / static_cast<double>(kNanosPerMilli), word});
    if (port == 0) {
        // Sound up to the word's time is rendered first, so the word takes effect at its own
        // sample.
        RenderUntil(time);
        if (m_synth)
            m_synth->Send(word);
    } else {
        m_ports.Send(port - 1, word);
    }
}

void CTimerEngine::Command(std::uint32_t word, std::int32_t argument, std::int64_t time, bool fromBuffer) {
    const std::uint32_t command = word >> 24;
    // The per-channel commands share this layout: low bits 0x019FFE in a transposition mean port
    // 1, channel 9, shift -2.
    const std::uint32_t port = word >> 16 & 0x7Fu;
    const std::uint32_t channel = word >> 12 & 0xFu;
    switch (command) {
        case TimerCommands::kChannelFlags:
            m_channels[port * 16 + channel].flags = word & 0xFFFu;
            break;
        case TimerCommands::kTransposition:
            if ((word >> 12 & 0xFFFu) == kAllChannelsKey)
                m_globalTransposition = SignExtend12(word);
            else
                m_channels[port * 16 + channel].transposition = SignExtend12(word);
            break;
        case TimerCommands::kLeftVolume:
        case TimerCommands::kRightVolume:
            break;
        case TimerCommands::kPortVolumePercent:
            if (port == 0 && m_synth)
                m_synth->SetVolume((word & 0xFFFFu) * 0xFFFFu / 100u, 0);
            break;
        case TimerCommands::kDivision:
            // The tick reached is fixed before the tick length changes. Otherwise a position of
            // 240, one second in at 120 a quarter, would jump to 960 at 480 a quarter.
            m_tempo.Anchor(time, m_tempo.TickAt(time));
            m_tempo.SetDivision(static_cast<std::int32_t>(word >> 10 & 0x3FFFu));
            break;
        case TimerCommands::kTempo:
            // Tempo records of the buffer give way while the user holds the tempo (sent with -1).
            if (!fromBuffer)
                m_tempoOverride = argument == -1;
            // A tempo from the program applies either way; one sent without -1 also lets the
            // buffer's tempo records through again.
            if (!fromBuffer || !m_tempoOverride)
                m_tempo.SetTempo(time, static_cast<std::int64_t>(word & 0xFFFFFFu));
            break;
        case TimerCommands::kTempoScale:
            m_tempo.SetScale(time, static_cast<int>(word >> 12 & 0xFFFu), static_cast<int>(word & 0xFFFu));
            break;
        case TimerCommands::kMetronomePort:
            m_metronomePort = word >> 8 & 0x7Fu;
            break;
        case TimerCommands::kMetronomeChannel:
            m_metronomeChannel = word >> 8 & 0xFu;
            break;
        case TimerCommands::kAccentVelocity:
            m_accentVelocity = word >> 8 & 0x7Fu;
            break;
        case TimerCommands::kClickVelocity:
            m_clickVelocity = word >> 8 & 0x7Fu;
            break;
        case TimerCommands::kAccentKey:
            m_accentKey = word >> 8 & 0x7Fu;
            break;
        case TimerCommands::kClickKey:
            m_clickKey = word >> 8 & 0x7Fu;
            break;
        case TimerCommands::kOptionMask:
            m_optionMask = word >> 8 & 0xFFFFu;
            break;
        case TimerCommands::kOptionBits:
            // Only the bits of the last kOptionMask change: with mask 6 and bits 2, flags 5 become
            // 3.
            m_flags = (m_flags & ~m_optionMask) | (word >> 8 & 0xFFFFu & m_optionMask);
            break;
        case TimerCommands::kModelAttached:
            // m_soundingKey is left alone, so notes still held release the key they were moved to.
            std::fill(m_channels.begin(), m_channels.end(), TChannelState{});
            m_globalTransposition = 0;
            break;
        case TimerCommands::kChannelMove: {
            // Eleven bits hold port * 16 + channel, the table's own index, and so stay below its
            // 2048 entries.
            const std::uint32_t from = word >> 12 & 0x7FFu;
            const std::uint32_t to = word & 0x7FFu;
            m_channels[to] = m_channels[from];
            m_channels[from] = TChannelState{};
            break;
        }
        case TimerCommands::kKeyboardMessage:
            SendChannelMessage(word & 0xFFFFFFu, time, false, m_soundMask);
            // The word is recorded as played: the transposition above changed only the copy that
            // was sent.
            RecordInput(word & 0xFFFFFFu, time);
            break;
        default:
            break;  // time signature, count-in, record target: nothing to play
    }
}

// The clicks follow clock time in the beat length from SetTimerData, not the tempo map. Each
// sounds at its grid time even when several are caught up in one pass.
void CTimerEngine::Click(std::int64_t time) {
    const std::uint32_t clicks = m_flags & (TimerOptions::kAccentClick | TimerOptions::kOtherClicks);
    if (!m_running || clicks == 0 || m_beatNanos <= 0)
        return;
    while (m_nextClick <= time) {
        if (m_clickOff) {
            PlayWord(m_clickOff, m_nextClick, false);
            m_clickOff = 0;
        }
        // A 2000 ms measure with 500 ms beats gives 4, so clicks 0, 4 and 8 are accents. The
        // minimum of 1 avoids a division by zero when the measure is shorter than a beat.
        const std::int64_t beatsPerMeasure = std::max<std::int64_t>(1, m_measureNanos / m_beatNanos);
        const bool accent = m_clickIndex % beatsPerMeasure == 0;
        if (accent ? (clicks & TimerOptions::kAccentClick) : (clicks & TimerOptions::kOtherClicks)) {
            const std::uint32_t key = accent ? m_accentKey : m_clickKey;
            const std::uint32_t velocity = accent ? m_accentVelocity : m_clickVelocity;
            const std::uint32_t base = m_metronomePort << 24 | m_metronomeChannel | key << 8;
            PlayWord(base | kStatusNoteOn | velocity << 16, m_nextClick, false);
            // Keeps the port, channel and key used, so a change of the metronome's settings still
            // releases this click.
            m_clickOff = base | kStatusNoteOff;
        }
        ++m_clickIndex;
        m_nextClick += m_beatNanos;
    }
}

void CTimerEngine::RenderUntil(std::int64_t time) {
    if (!m_virtual || !m_synth)
        return;
    // Dividing to microseconds first keeps the product far smaller in its 64 bits; a part of a
    // frame is dropped.
    const std::int64_t frame = time / 1000 * CSynthOutput::kSampleRate / 1'000'000;
    m_synth->RenderUntil(frame);
}

// The clock restarts at 0 but the tempo anchor stays, so SetTimerData or GoToTime has to place the
// position afterwards.
void CTimerEngine::UseVirtualClock(bool on) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_virtual = on;
    m_virtualNow = 0;
    m_captured.clear();
}

void CTimerEngine::Advance(std::uint32_t microseconds) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_virtual)
        return;
    m_virtualNow += static_cast<std::int64_t>(microseconds) * 1000;
    Process(m_virtualNow);
    // Process returns before rendering when the engine is stopped, but the sound has to run on to
    // the new time.
    RenderUntil(m_virtualNow);
}

// Hands out the oldest words first and keeps the rest for the next call; `words` must have room
// for `capacity` entries.
std::uint32_t CTimerEngine::TakeWords(TCapturedWord* words, std::uint32_t capacity) {
    std::lock_guard<std::mutex> hold(m_lock);
    const std::uint32_t count = std::min<std::uint32_t>(capacity, static_cast<std::uint32_t>(m_captured.size()));
    std::copy(m_captured.begin(), m_captured.begin() + count, words);
    m_captured.erase(m_captured.begin(), m_captured.begin() + count);
    return count;
}

std::uint32_t CTimerEngine::TakeAudio(float* frames, std::uint32_t capacity) {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_synth ? m_synth->TakeAudio(frames, capacity) : 0;
}

}  // namespace corv
