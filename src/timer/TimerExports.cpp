// The exports of the timer library, by the names the program binds: thin C entry points over the one engine.
// Exports the program binds but never calls answer 0.

#include "platform/TimerAbi.h"
#include "timer/CTimerEngine.h"

using corv::CTimerEngine;
using corv::TCapturedWord;
using corv::TMidiOutCaps;
using corv::TTimerRecord;
using corv::TTimerSink;
using corv::TimerMessages::kInputEvent;
using corv::TimerMessages::kPeriod;
using corv::TimerMessages::kTakenEvent;
namespace TimerExports = corv::TimerExports;

// C linkage keeps the names unmangled, so a lookup by plain name finds them, and default
// visibility exports them even in a build that hides its symbols.
#define CORV_EXPORT extern "C" __attribute__((visibility("default")))
// An export the program binds but never calls.
#define CORV_ANSWER_ZERO(name)         \
    CORV_EXPORT std::uint32_t name() { \
        return 0;                      \
    }

CORV_EXPORT std::uint32_t InitializeDll(TTimerSink* sink) {
    return CTimerEngine::Get().Initialize(sink);
}

// Where an export does not pass on a result from the engine, it answers a fixed value, so the
// caller still reads a defined return value.
CORV_EXPORT std::uint32_t BeforeFreeDll() {
    CTimerEngine::Get().BeforeFree();
    return 0;
}

// SetTimerData and StartTimer feed the same engine call; the last argument, false here and true
// there, is what tells them apart. The first and fourth arguments are accepted but dropped, and
// the measure and beat lengths move behind the port mask.
CORV_EXPORT std::uint32_t SetTimerData(std::uint32_t, std::uint32_t measureMs, std::uint32_t beatMs, std::int32_t,
                                       std::int32_t startTick, TTimerSink* sink, std::uint32_t buffer,
                                       std::uint32_t flags, std::uint32_t portMask) {
    return CTimerEngine::Get().SetTimerData(startTick, sink, buffer, flags, portMask, measureMs, beatMs, false);
}

// The parameter list has to stay in step with SetTimerData, because both forward the same values
// in the same rearranged order.
CORV_EXPORT std::uint32_t StartTimer(std::uint32_t, std::uint32_t measureMs, std::uint32_t beatMs, std::int32_t,
                                     std::int32_t startTick, TTimerSink* sink, std::uint32_t buffer,
                                     std::uint32_t flags, std::uint32_t portMask) {
    return CTimerEngine::Get().SetTimerData(startTick, sink, buffer, flags, portMask, measureMs, beatMs, true);
}

CORV_EXPORT std::uint32_t StopTimer() {
    CTimerEngine::Get().StopTimer();
    return 0;
}

CORV_EXPORT std::uint32_t EnableSound(std::uint32_t portMask) {
    CTimerEngine::Get().EnableSound(portMask);
    return 0;
}

// The macro declares no parameters, so whatever a caller passes is ignored and the engine is not
// touched.
CORV_ANSWER_ZERO(DisableSound)
CORV_ANSWER_ZERO(StartNote)
CORV_ANSWER_ZERO(StopNote)

CORV_EXPORT std::uint32_t AllNotesOff() {
    CTimerEngine::Get().AllNotesOff();
    return 0;
}

CORV_EXPORT std::uint32_t MidiMessage(std::uint32_t word, std::int32_t argument) {
    CTimerEngine::Get().MidiMessage(word, argument);
    return 0;
}

// The sink and the last argument are not used; they hold their places so that the tick and the
// buffer arrive in the right positions.
CORV_EXPORT std::uint32_t GoToTime(std::int32_t tick, TTimerSink*, std::uint32_t buffer, std::uint32_t) {
    CTimerEngine::Get().GoToTime(tick, buffer);
    return 0;
}

CORV_EXPORT std::uint32_t StopRecord() {
    CTimerEngine::Get().StopRecord();
    return 0;
}

// Records the MIDI inputs of the mask and the computer keyboard's drum words from `startTick` on.
CORV_EXPORT std::uint32_t StartRecord(std::uint32_t, TTimerSink* sink, std::uint32_t buffer, std::uint32_t recordBuffer,
                                      std::int32_t startTick, std::int32_t, std::uint32_t, std::uint32_t inputMask) {
    // The start tick comes fifth from the caller but goes first to the engine. The first, sixth
    // and seventh arguments are dropped.
    return CTimerEngine::Get().StartRecord(startTick, sink, buffer, recordBuffer, inputMask);
}

CORV_EXPORT std::uint32_t StartEcho(std::uint32_t inputMask, std::uint32_t outputMask) {
    return CTimerEngine::Get().StartEcho(inputMask, outputMask);
}

// Answers 1, unlike StopTimer and StopRecord, which answer 0. The value is fixed and does not tell
// whether an echo was running.
CORV_EXPORT std::uint32_t StopEcho() {
    CTimerEngine::Get().StopEcho();
    return 1;
}

// Buffers cross this interface as 32-bit numbers, not as pointers; the value returned here is what
// the clear, free, put and get exports expect.
CORV_EXPORT std::uint32_t AllocCircularBuffer(std::uint32_t capacity) {
    return CTimerEngine::Get().AllocBuffer(capacity);
}

CORV_EXPORT std::uint32_t ClearCircularBuffer(std::uint32_t buffer) {
    CTimerEngine::Get().ClearBuffer(buffer);
    return 0;
}

CORV_EXPORT std::uint32_t FreeCircularBuffer(std::uint32_t buffer) {
    CTimerEngine::Get().FreeBuffer(buffer);
    return 0;
}

CORV_EXPORT std::uint32_t IsBufFull(std::uint32_t buffer) {
    return CTimerEngine::Get().IsBufFull(buffer);
}
CORV_EXPORT std::uint32_t IsBufEmpty(std::uint32_t buffer) {
    return CTimerEngine::Get().IsBufEmpty(buffer);
}

CORV_EXPORT std::uint32_t PutEvent(std::uint32_t buffer, TTimerRecord* record) {
    return CTimerEngine::Get().PutEvent(buffer, record);
}

CORV_EXPORT std::uint32_t GetEvent(std::uint32_t buffer, TTimerRecord* record) {
    return CTimerEngine::Get().GetEvent(buffer, record);
}

CORV_ANSWER_ZERO(GetNextTime)

CORV_EXPORT std::uint32_t GetLastPutTime(std::uint32_t buffer) {
    // The cast keeps the low 32 bits, so a time of -1 would travel as 4294967295 and has to be
    // read as signed on the other side.
    return static_cast<std::uint32_t>(CTimerEngine::Get().GetLastPutTime(buffer));
}

CORV_ANSWER_ZERO(GetLastPutEvent)
CORV_ANSWER_ZERO(ChangeDir)
CORV_ANSWER_ZERO(CBufGetDir)

CORV_EXPORT std::uint32_t CBufSetDir(std::uint32_t buffer, std::int32_t direction) {
    CTimerEngine::Get().SetDirection(buffer, direction);
    return 0;
}

CORV_ANSWER_ZERO(IsPending_WM_PERIOD)
CORV_ANSWER_ZERO(IsPending_WM_TAKENEVENT)
CORV_ANSWER_ZERO(IsPending_WM_INPUTEVENT)

CORV_EXPORT std::uint32_t SetPending_WM_PERIOD(std::uint32_t, std::uint32_t) {
    // Both arguments are ignored, so the message is rearmed whatever value is passed, 0 included.
    // The matching IsPending exports answer 0 and do not reflect this call.
    CTimerEngine::Get().Rearm(kPeriod);
    return 0;
}

CORV_EXPORT std::uint32_t SetPending_WM_TAKENEVENT(std::uint32_t, std::uint32_t) {
    CTimerEngine::Get().Rearm(kTakenEvent);
    return 0;
}

CORV_EXPORT std::uint32_t SetPending_WM_INPUTEVENT(std::uint32_t, std::uint32_t) {
    CTimerEngine::Get().Rearm(kInputEvent);
    return 0;
}

CORV_EXPORT std::uint32_t MidiOutGetNumDevs() {
    return CTimerEngine::Get().OutputCount();
}

CORV_EXPORT std::uint32_t MidiOutGetDevCapsA(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size) {
    return CTimerEngine::Get().OutputCaps(device, caps, size);
}

// The input devices: counting them reads the list again, and the descriptions come from that reading.
CORV_EXPORT std::uint32_t MidiInGetNumDevs() {
    return CTimerEngine::Get().InputCount();
}

// Inputs are described with the same TMidiOutCaps record as outputs, so a change to that type
// reaches both exports.
CORV_EXPORT std::uint32_t MidiInGetDevCapsA(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size) {
    return CTimerEngine::Get().InputCaps(device, caps, size);
}

// These direct calls do nothing, while the Register exports below do store procedures for the same
// operations in the engine.
CORV_ANSWER_ZERO(MidiOutOpen)
CORV_ANSWER_ZERO(MidiOutClose)
CORV_ANSWER_ZERO(MidiOutReset)
CORV_ANSWER_ZERO(MidiOutShortMsg)
CORV_ANSWER_ZERO(MidiOutGetVolume)
CORV_ANSWER_ZERO(MidiOutSetVolume)

#define CORV_REGISTER(name, member, type)                                                  \
    CORV_EXPORT std::uint32_t name(void* procedure) {                                      \
        CTimerEngine::Get().CustomProcedures().member = reinterpret_cast<type>(procedure); \
        return 0;                                                                          \
    }

CORV_REGISTER(RegisterCustomMidiOutGetNumDevsProc, getNumDevs, TimerExports::TCustomGetNumDevs)
CORV_REGISTER(RegisterCustomMidiOutGetDevCapsAProc, getDevCaps, TimerExports::TCustomGetDevCaps)
CORV_REGISTER(RegisterCustomMidiOutOpenProc, open, TimerExports::TCustomOneDevice)
CORV_REGISTER(RegisterCustomMidiOutCloseProc, close, TimerExports::TCustomOneDevice)
CORV_REGISTER(RegisterCustomMidiOutResetProc, reset, TimerExports::TCustomOneDevice)
CORV_REGISTER(RegisterCustomMidiOutShortMsgProc, shortMsg, TimerExports::TCustomShortMsg)
CORV_REGISTER(RegisterCustomMidiOutGetVolumeProc, getVolume, TimerExports::TCustomVolume)
CORV_REGISTER(RegisterCustomMidiOutSetVolumeProc, setVolume, TimerExports::TCustomVolume)

// For tests only.
CORV_EXPORT std::uint32_t TestVirtualClock(std::uint32_t on) {
    // Any nonzero value turns the virtual clock on and 0 turns it off; the answer is 1 either way.
    CTimerEngine::Get().UseVirtualClock(on != 0);
    return 1;
}

CORV_EXPORT std::uint32_t TestAdvanceClock(std::uint32_t microseconds) {
    // The step is in microseconds, while the measure and beat lengths of SetTimerData are in
    // milliseconds: 1500 here is 1.5 ms. One call can advance at most about 71 minutes, the range
    // of 32 bits.
    CTimerEngine::Get().Advance(microseconds);
    return 0;
}

CORV_EXPORT std::uint32_t TestTakeWords(TCapturedWord* words, std::uint32_t capacity) {
    return CTimerEngine::Get().TakeWords(words, capacity);
}

CORV_EXPORT std::uint32_t TestTakeAudio(float* frames, std::uint32_t capacity) {
    return CTimerEngine::Get().TakeAudio(frames, capacity);
}
