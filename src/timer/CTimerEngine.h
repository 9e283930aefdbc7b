#pragma once
// The timer engine behind the exports of the timer library: one sequencer thread that plays the records of the
// program's circular buffers at their ticks (sleeping with clock_nanosleep to absolute monotonic times),
// keeps the tempo map, plays reverse words when the buffer runs backward, jumps at 0x96 records, clicks the
// metronome, applies the per-channel commands (silence, fixed pan and volume, transposition, moves) and posts
// what it did to the program's message sink. Messages of one kind (period, taken record, input) are posted again
// only after the program has re-armed that kind, so a busy program gets one message per burst.
//
// For tests the clock can be a virtual one that only moves when told to: the records then play at their exact
// times, every word is captured with its time and the synthesizer renders sample-exact into memory.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/TimerAbi.h"
#include "timer/CCircularBuffer.h"
#include "timer/CMidiPortInputs.h"
#include "timer/CMidiPortOutputs.h"
#include "timer/CSynthOutput.h"
#include "timer/CTempoMap.h"

namespace corv {

class CTimerEngine {
public:
    static CTimerEngine& Get();
    ~CTimerEngine();

    std::uint32_t Initialize(TTimerSink* sink);
    void BeforeFree();
    TCustomMidiOut& CustomProcedures() { return m_custom; }

    std::uint32_t SetTimerData(std::int32_t startTick, TTimerSink* sink, std::uint32_t buffer, std::uint32_t flags,
                               std::uint32_t portMask, std::uint32_t measureMs, std::uint32_t beatMs, bool start);
    void StopTimer();
    void EnableSound(std::uint32_t portMask);
    void AllNotesOff();
    void MidiMessage(std::uint32_t word, std::int32_t argument);
    void GoToTime(std::int32_t tick, std::uint32_t buffer);
    // Recording: the clock runs from `startTick` (a count-in is negative ticks before the position) and every
    // input word (the computer keyboard's drum words) goes into the record buffer stamped with the tick it came
    // at; the program hears of new input once per burst. Answers 1 when recording.
    std::uint32_t StartRecord(std::int32_t startTick, TTimerSink* sink, std::uint32_t buffer,
                              std::uint32_t recordBuffer, std::uint32_t inputMask);
    void StopRecord();
    // Echo: every message that comes in on an input of the mask is played at once on each output port of
    // `outputMask`, with or without a recording. Answers 1 when echoing; a second start replaces the first.
    std::uint32_t StartEcho(std::uint32_t inputMask, std::uint32_t outputMask);
    void StopEcho();

    std::uint32_t AllocBuffer(std::uint32_t capacity);
    void ClearBuffer(std::uint32_t buffer);
    void FreeBuffer(std::uint32_t buffer);
    std::uint32_t IsBufFull(std::uint32_t buffer);
    std::uint32_t IsBufEmpty(std::uint32_t buffer);
    std::uint32_t PutEvent(std::uint32_t buffer, const TTimerRecord* record);
    std::uint32_t GetEvent(std::uint32_t buffer, TTimerRecord* record);
    std::int32_t GetLastPutTime(std::uint32_t buffer);
    void SetDirection(std::uint32_t buffer, std::int32_t direction);
    // message: TimerMessages::kPeriod, kTakenEvent or kInputEvent.
    void Rearm(std::uint32_t message);

    std::uint32_t OutputCount();
    // Lists the input devices again and answers how many there are; their names as output descriptions.
    std::uint32_t InputCount();
    std::uint32_t InputCaps(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size);
    std::uint32_t OutputCaps(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size);

    // Tests: the virtual clock (captures words and sound from then on), moving it, and what it captured.
    void UseVirtualClock(bool on);
    void Advance(std::uint32_t microseconds);
    std::uint32_t TakeWords(TCapturedWord* words, std::uint32_t capacity);
    std::uint32_t TakeAudio(float* frames, std::uint32_t capacity);

private:
    // Per port and channel: what the program said of it with 0x81 and 0x82.
    struct TChannelState {
        std::uint32_t flags = 0;
        int transposition = 0;
    };
    static constexpr int kPorts = 128;
    static constexpr std::int64_t kPeriodNanos = 10'000'000;
    static constexpr std::uint32_t kLowWater = 1024;

    CTimerEngine() = default;
    std::int64_t Now() const;
    void EnsureThread();
    void Run();
    // Everything due by `now`; the engine's lock is held.
    void Process(std::int64_t now);
    void PlayRecord(const TTimerRecord& record, std::int64_t time, CCircularBuffer& buffer);
    void PlayWord(std::uint32_t word, std::int64_t time, bool fromBuffer);
    // Sends to the word's port when `ports` enables it.
    void SendChannelMessage(std::uint32_t word, std::int64_t time, bool fromBuffer, std::uint32_t ports);
    void Command(std::uint32_t word, std::int32_t argument, std::int64_t time, bool fromBuffer);
    void Click(std::int64_t time);
    void RecordInput(std::uint32_t word, std::int64_t time);
    void EchoInput(std::uint32_t word, std::int64_t time);
    // Echo from the inputs of the mask to the output ports of the other; off with no ports.
    void SetEcho(std::uint32_t inputMask, std::uint32_t outputMask);
    // Opens the inputs that the recording and the echo read, closing the others; called without the lock.
    void ReopenInputs(std::uint32_t recordMask, std::uint32_t echoMask);
    void Post(std::uint32_t message, std::int64_t wParam, std::int64_t lParam);
    void PostEndWhenLow(const CCircularBuffer& buffer);
    CCircularBuffer* Buffer(std::uint32_t handle);
    void RenderUntil(std::int64_t time);

    std::mutex m_lock;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    TTimerSink* m_sink = nullptr;
    TCustomMidiOut m_custom;
    std::unique_ptr<CSynthOutput> m_synth;
    CMidiPortOutputs m_ports;
    std::map<std::uint32_t, std::unique_ptr<CCircularBuffer>> m_buffers;
    std::uint32_t m_nextBuffer = 1;

    bool m_running = false;
    std::uint32_t m_playBuffer = 0;
    std::uint32_t m_soundMask = 1;
    std::uint32_t m_flags = 0;
    std::uint32_t m_optionMask = 0;
    CTempoMap m_tempo;
    bool m_tempoOverride = false;
    std::int64_t m_lastPeriod = 0;
    std::int64_t m_processedUntil = 0;

    bool m_periodPending = false;
    bool m_takenPending = false;
    bool m_takenUnreported = false;
    std::int64_t m_lastTakenTick = 0;
    std::uint64_t m_lastTakenReference = 0;
    bool m_endPosted = false;
    bool m_inputPending = false;
    std::uint32_t m_recordBuffer = 0;
    // Opened and closed outside the lock: their threads take it to record and echo.
    std::unique_ptr<CMidiPortInputs> m_inputs;
    std::uint32_t m_openInputs = 0;
    std::uint32_t m_recordInputs = 0;
    std::uint32_t m_echoInputs = 0;
    std::uint32_t m_echoPorts = 0;  // output ports the input is echoed to; 0 while echo is off
    std::vector<std::string> m_inputNames;

    std::vector<TChannelState> m_channels = std::vector<TChannelState>(kPorts * 16);
    std::vector<std::int8_t> m_soundingKey = std::vector<std::int8_t>(kPorts * 16 * 128, -1);
    int m_globalTransposition = 0;

    // Metronome.
    std::int64_t m_beatNanos = 0;
    std::int64_t m_measureNanos = 0;
    std::int64_t m_nextClick = 0;
    std::int64_t m_clickIndex = 0;
    std::uint32_t m_clickOff = 0;
    std::uint32_t m_metronomePort = 0;
    std::uint32_t m_metronomeChannel = 9;
    std::uint32_t m_accentKey = 76;
    std::uint32_t m_clickKey = 77;
    std::uint32_t m_accentVelocity = 127;
    std::uint32_t m_clickVelocity = 100;

    // The virtual clock and the capture sink.
    bool m_virtual = false;
    std::int64_t m_virtualNow = 0;
    std::vector<TCapturedWord> m_captured;
};

}  // namespace corv
