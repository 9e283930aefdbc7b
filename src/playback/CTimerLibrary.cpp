/*
 * Opens a shared library at run time, binds its exports by name and wraps them in methods that
 * still answer when an export or the whole table is absent. Load fills the table, registers the
 * procedures of a custom MIDI output and then initializes the library; Unload calls the library's
 * own exit export before the table and the handle go. Messages from the library come back through
 * PostForwarded, which passes them under m_sinkLock to the sink that Forward was given last. Calls
 * that take a sink therefore change the receiver for the whole library, and a sink must be
 * released before it is destroyed.
 */
#include "playback/CTimerLibrary.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "base/StringTable.h"
#include "playback/CNativeSoundsPlayer.h"
#include "playback/TimerWords.h"

namespace corv {

namespace {

// The exports in binding order; the test exports of our engine follow.
enum EExport : int {
    // Each value indexes both kExportNames and the bound pointers, so a new export needs its name
    // at the same position there. A shift by one would bind every later entry to the wrong
    // function, called with the wrong signature.
    kInitializeDll,
    kBeforeFreeDll,
    kSetTimerData,
    kStartTimer,
    kStopTimer,
    kEnableSound,
    kDisableSound,
    kStartNote,
    kStopNote,
    kAllNotesOff,
    kMidiMessage,
    kGoToTime,
    kStopRecord,
    kStartRecord,
    kStartEcho,
    kStopEcho,
    kAllocCircularBuffer,
    kClearCircularBuffer,
    kFreeCircularBuffer,
    kIsBufFull,
    kIsBufEmpty,
    kPutEvent,
    kGetEvent,
    kGetNextTime,
    kGetLastPutTime,
    kGetLastPutEvent,
    kChangeDir,
    kCBufGetDir,
    kCBufSetDir,
    kIsPendingPeriod,
    kIsPendingTaken,
    kIsPendingInput,
    kSetPendingPeriod,
    kSetPendingTaken,
    kSetPendingInput,
    kMidiOutGetNumDevs,
    kMidiOutGetDevCapsA,
    kMidiOutOpen,
    kMidiOutClose,
    kMidiOutReset,
    kMidiOutShortMsg,
    kMidiOutGetVolume,
    kMidiOutSetVolume,
    kRegisterGetNumDevs,
    kRegisterGetDevCaps,
    kRegisterOpen,
    kRegisterClose,
    kRegisterReset,
    kRegisterShortMsg,
    kRegisterGetVolume,
    kRegisterSetVolume,
    kTestVirtualClock,
    kTestAdvanceClock,
    kTestTakeWords,
    kTestTakeAudio,
    kMidiInGetNumDevs,
    kMidiInGetDevCapsA,
    kExportCount
};

// Sized by kExportCount: one name too many fails to compile, but one too few compiles and leaves a
// null name at the end, which BindExports would pass to dlsym.
constexpr std::array<const char*, kExportCount> kExportNames = {"InitializeDll",
                                                                "BeforeFreeDll",
                                                                "SetTimerData",
                                                                "StartTimer",
                                                                "StopTimer",
                                                                "EnableSound",
                                                                "DisableSound",
                                                                "StartNote",
                                                                "StopNote",
                                                                "AllNotesOff",
                                                                "MidiMessage",
                                                                "GoToTime",
                                                                "StopRecord",
                                                                "StartRecord",
                                                                "StartEcho",
                                                                "StopEcho",
                                                                "AllocCircularBuffer",
                                                                "ClearCircularBuffer",
                                                                "FreeCircularBuffer",
                                                                "IsBufFull",
                                                                "IsBufEmpty",
                                                                "PutEvent",
                                                                "GetEvent",
                                                                "GetNextTime",
                                                                "GetLastPutTime",
                                                                "GetLastPutEvent",
                                                                "ChangeDir",
                                                                "CBufGetDir",
                                                                "CBufSetDir",
                                                                "IsPending_WM_PERIOD",
                                                                "IsPending_WM_TAKENEVENT",
                                                                "IsPending_WM_INPUTEVENT",
                                                                "SetPending_WM_PERIOD",
                                                                "SetPending_WM_TAKENEVENT",
                                                                "SetPending_WM_INPUTEVENT",
                                                                "MidiOutGetNumDevs",
                                                                "MidiOutGetDevCapsA",
                                                                "MidiOutOpen",
                                                                "MidiOutClose",
                                                                "MidiOutReset",
                                                                "MidiOutShortMsg",
                                                                "MidiOutGetVolume",
                                                                "MidiOutSetVolume",
                                                                "RegisterCustomMidiOutGetNumDevsProc",
                                                                "RegisterCustomMidiOutGetDevCapsAProc",
                                                                "RegisterCustomMidiOutOpenProc",
                                                                "RegisterCustomMidiOutCloseProc",
                                                                "RegisterCustomMidiOutResetProc",
                                                                "RegisterCustomMidiOutShortMsgProc",
                                                                "RegisterCustomMidiOutGetVolumeProc",
                                                                "RegisterCustomMidiOutSetVolumeProc",
                                                                "TestVirtualClock",
                                                                "TestAdvanceClock",
                                                                "TestTakeWords",
                                                                "TestTakeAudio",
                                                                "MidiInGetNumDevs",
                                                                "MidiInGetDevCapsA"};

// Fallback of the two device capability queries when their export is not bound; `caps` is then
// left as the caller passed it.
constexpr std::uint32_t kMidiErrorBadDevice = 2;
// Answer of the custom close, reset and short message procedures for any device number other than
// 0.
constexpr std::uint32_t kMidiErrorInvalidHandle = 5;

// The library numbers its custom devices; the software-instrument player ("VST plugins") is device 0, and its handle
// is kept here from the open that made it to the close that ends it.
std::atomic<void*> g_customHandle{nullptr};

// This and the next five are plain functions because the library takes bare procedure pointers
// without a context. They translate its device numbers into calls on the player's handle.
std::uint32_t CustomGetNumDevs() {
    return CustomMidiOutGetNumDevs();
}
std::uint32_t CustomGetDevCaps(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size) {
    return CustomMidiOutGetDevCapsA(device, caps, size);
}
// The handle is published only when the open succeeds, so a failed open leaves an earlier handle
// in place.
std::uint32_t CustomOpen(std::uint32_t device) {
    void* handle = nullptr;
    const std::uint32_t result = CustomMidiOutOpen(&handle, device);
    if (result == 0)
        g_customHandle = handle;
    return result;
}
// The handle is forgotten only after a close that answers 0; after a failed one it stays, and the
// close can be tried again.
std::uint32_t CustomClose(std::uint32_t device) {
    if (device != 0)
        return kMidiErrorInvalidHandle;
    const std::uint32_t result = CustomMidiOutClose(g_customHandle.load());
    if (result == 0)
        g_customHandle = nullptr;
    return result;
}
std::uint32_t CustomReset(std::uint32_t device) {
    return device == 0 ? CustomMidiOutReset(g_customHandle.load()) : kMidiErrorInvalidHandle;
}
// The library passes a device number and the player wants a handle, so the stored one is looked up
// for each word.
std::uint32_t CustomShortMsg(std::uint32_t device, std::uint32_t word) {
    return device == 0 ? CustomMidiOutShortMsg(g_customHandle.load(), word) : kMidiErrorInvalidHandle;
}

// Replaces only the first "%s" and does no other formatting, so percent signs in the value come
// out as they are. A text without the placeholder is returned unchanged.
std::string FormatOneString(std::string_view format, const std::string& value) {
    std::string text(format);
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

}  // namespace

// Holds the exports as untyped pointers, null until bound. Get casts to whatever signature the
// caller names and nothing checks it, so the type at each call must match the export; a null entry
// stays null and must be tested before the call.
struct CTimerLibrary::TExports {
    std::array<void*, kExportCount> pointers{};

    template <class T>
    T Get(EExport which) const {
        return reinterpret_cast<T>(pointers[which]);
    }
};

// One instance for the process, made on first use; its destructor unloads the library at exit if
// that has not been done.
CTimerLibrary& GetTimerLibrary() {
    static CTimerLibrary library;
    return library;
}

CTimerLibrary::~CTimerLibrary() {
    Unload();
}

// Registered as both the volume getter and the volume setter; neither argument is read, so a
// caller's volume variable is not written.
std::uint32_t CTimerLibrary::CustomMidiOutVolume(std::uint32_t, std::uint32_t*) {
    return kNotSupported;
}

// Tries once per object. Later calls return the first outcome and ignore their folder, sink and
// message callback, and since Unload does not reset m_loadTried, a Load after it does not open the
// library again. The message appears only when dlopen fails; a library that opens but does not
// initialize shows in the result alone.
bool CTimerLibrary::Load(const std::string& folder, TTimerSink* sink,
                         const std::function<void(const std::string&)>& showMessage) {
    if (m_loadTried)
        return IsLoaded();
    m_loadTried = true;
    // Only an absolute path: the library is never looked for on the search path. It stays mapped after the
    // close: the software synthesizer under it loads sound fonts on a pool of worker threads that wait inside
    // the pool's library for the rest of the process, and unmapping that code under them crashes the next
    // time the process stops or wakes them.
    const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(folder) / kFileName);
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a later call;
    // RTLD_LOCAL keeps the library's symbols from satisfying lookups of libraries loaded after it.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle) {
        if (showMessage)
            showMessage(FormatOneString(GetString(kStrLoadFailed), kFileName));
        return false;
    }
    m_exports = new TExports;
    // On failure the table and handle are dropped together, so a set m_handle implies a set
    // m_exports, which Unload relies on. BeforeFreeDll is not called on this path.
    if (!BindExports(sink)) {
        delete m_exports;
        m_exports = nullptr;
        dlclose(m_handle);
        m_handle = nullptr;
    }
    return IsLoaded();
}

void CTimerLibrary::Unload() {
    if (!m_handle)
        return;
    // Has to run while the table still exists and the handle is open. m_sinkLock is not held, so
    // messages the library posts during this call can still be delivered.
    if (auto beforeFree = m_exports->Get<TimerExports::TNoArguments>(kBeforeFreeDll))
        beforeFree();
    delete m_exports;
    m_exports = nullptr;
    dlclose(m_handle);
    m_handle = nullptr;
}

// The library is given the address of m_forward and never the caller's sink, so it keeps no
// pointer that could go stale when a window or player goes away. A null sink is passed on as null
// and leaves the current target as it is.
TTimerSink* CTimerLibrary::Forward(TTimerSink* sink) {
    if (!sink)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_sinkLock);
    m_target = sink;
    return &m_forward;
}

// Clears the target only if it is still this sink, so an owner that was already replaced does not
// cut off its successor. The lock also waits for a delivery in progress: after the return, no
// message reaches the sink unless it is forwarded again.
void CTimerLibrary::ReleaseSink(const TTimerSink* sink) {
    std::lock_guard<std::mutex> hold(m_sinkLock);
    if (m_target == sink)
        m_target = nullptr;
}

// The context is the library object itself. The lock is held while the sink's `post` runs, so
// `post` must not call Forward or ReleaseSink, nor the methods that take a sink: the mutex is not
// recursive. With no target the message is dropped.
void CTimerLibrary::PostForwarded(void* context, std::uint32_t message, std::int64_t wParam, std::int64_t lParam) {
    auto* self = static_cast<CTimerLibrary*>(context);
    std::lock_guard<std::mutex> hold(self->m_sinkLock);
    if (self->m_target && self->m_target->post)
        self->m_target->post(self->m_target->context, message, wParam, lParam);
}

void* CTimerLibrary::Symbol(const char* name) const {
    return dlsym(m_handle, name);
}

// A missing export is no error here; its pointer stays null and its wrapper falls back. Only
// InitializeDll is required, and it must answer 1 for the load to count.
bool CTimerLibrary::BindExports(TTimerSink* sink) {
    for (int i = 0; i < kExportCount; ++i)
        m_exports->pointers[static_cast<std::size_t>(i)] = Symbol(kExportNames[static_cast<std::size_t>(i)]);
    return RegisterCustomMidiOut(sink) == 1;
}

std::uint32_t CTimerLibrary::RegisterCustomMidiOut(TTimerSink* sink) {
    const std::array<std::pair<EExport, void*>, 8> procedures = {{
        {kRegisterGetNumDevs, reinterpret_cast<void*>(&CustomGetNumDevs)},
        {kRegisterGetDevCaps, reinterpret_cast<void*>(&CustomGetDevCaps)},
        {kRegisterOpen, reinterpret_cast<void*>(&CustomOpen)},
        {kRegisterClose, reinterpret_cast<void*>(&CustomClose)},
        {kRegisterReset, reinterpret_cast<void*>(&CustomReset)},
        {kRegisterShortMsg, reinterpret_cast<void*>(&CustomShortMsg)},
        {kRegisterGetVolume, reinterpret_cast<void*>(&CustomMidiOutVolume)},
        {kRegisterSetVolume, reinterpret_cast<void*>(&CustomMidiOutVolume)},
    }};
    // The procedures go in before InitializeDll runs, so the custom output is already registered
    // when the library sets itself up. A registration export that is not bound is skipped without
    // failing the rest.
    for (const auto& [which, procedure] : procedures) {
        if (auto registerProc = m_exports->Get<TimerExports::TRegisterProc>(which))
            registerProc(procedure);
    }
    auto initialize = m_exports->Get<TimerExports::TInitializeDll>(kInitializeDll);
    // Without the export this answers 0, which BindExports treats as a failed load; Forward is
    // then not called and the target does not change.
    return initialize ? initialize(Forward(sink)) : 0;
}

// Answers the export's result, or `fallback` when it is not bound.
#define CORV_FORWARD(which, type, fallback, ...)                       \
    auto function = m_exports ? m_exports->Get<type>(which) : nullptr; \
    if (!function)                                                     \
        return fallback;                                               \
    return function(__VA_ARGS__)

// Calls the export when it is bound.
#define CORV_CALL(which, type, ...)                                    \
    auto function = m_exports ? m_exports->Get<type>(which) : nullptr; \
    if (function)                                                      \
    function(__VA_ARGS__)

std::uint32_t CTimerLibrary::SetTimerData(std::uint32_t mode, std::uint32_t measureMs, std::uint32_t beatMs,
                                          std::int32_t reserved, std::int32_t startTick, TTimerSink* sink,
                                          std::uint32_t buffer, std::uint32_t flags, std::uint32_t portMask) {
    // The macro declares a local and returns, so it can stand only once in a method and nothing
    // may follow it. Its arguments are evaluated after the null test: without the export, Forward
    // does not run and the old sink stays. Forward has let go of its lock by the time the export
    // is entered, so the library may post from inside the call.
    CORV_FORWARD(kSetTimerData, TimerExports::TSetTimerData, 0u, mode, measureMs, beatMs, reserved, startTick,
                 Forward(sink), buffer, flags, portMask);
}

// Shares the signature type of SetTimerData, so the two parameter lists have to change together.
std::uint32_t CTimerLibrary::StartTimer(std::uint32_t mode, std::uint32_t measureMs, std::uint32_t beatMs,
                                        std::int32_t reserved, std::int32_t startTick, TTimerSink* sink,
                                        std::uint32_t buffer, std::uint32_t flags, std::uint32_t portMask) {
    CORV_FORWARD(kStartTimer, TimerExports::TSetTimerData, 0u, mode, measureMs, beatMs, reserved, startTick,
                 Forward(sink), buffer, flags, portMask);
}

void CTimerLibrary::StopTimer() {
    // The trailing comma passes an empty argument list to the macro, which makes this a call
    // without arguments.
    CORV_CALL(kStopTimer, TimerExports::TNoArguments, );
}

void CTimerLibrary::EnableSound(std::uint32_t portMask) {
    CORV_CALL(kEnableSound, TimerExports::TOneValue, portMask);
}

void CTimerLibrary::AllNotesOff() {
    CORV_CALL(kAllNotesOff, TimerExports::TNoArguments, );
}

// Also carries the control words: SendOptionWord and SendRecordTarget pack their values into
// `word` and send them through here.
void CTimerLibrary::MidiMessage(std::uint32_t word, std::int32_t argument) {
    CORV_CALL(kMidiMessage, TimerExports::TMidiMessage, word, argument);
}

// The export takes a fourth argument that callers cannot set; it is fixed at 0 here.
void CTimerLibrary::GoToTime(std::int32_t tick, TTimerSink* sink, std::uint32_t buffer) {
    CORV_CALL(kGoToTime, TimerExports::TGoToTime, tick, Forward(sink), buffer, 0);
}

void CTimerLibrary::StopRecord() {
    CORV_CALL(kStopRecord, TimerExports::TNoArguments, );
}

// The sink given here also becomes the target for timer messages, as there is one target for
// everything the library posts.
std::uint32_t CTimerLibrary::StartRecord(std::uint32_t mode, TTimerSink* sink, std::uint32_t buffer,
                                         std::uint32_t recordBuffer, std::int32_t startTick, std::int32_t endTick,
                                         std::uint32_t synchroStart, std::uint32_t inputMask) {
    CORV_FORWARD(kStartRecord, TimerExports::TStartRecord, 0u, mode, Forward(sink), buffer, recordBuffer, startTick,
                 endTick, synchroStart, inputMask);
}

// Written out without the macro because the answer is turned into a bool: exactly 1 is success,
// and any other value or a missing export is false.
bool CTimerLibrary::StartEcho(std::uint32_t inputMask, std::uint32_t outputMask) {
    auto function = m_exports ? m_exports->Get<TimerExports::TTwoValues>(kStartEcho) : nullptr;
    return function && function(inputMask, outputMask) == 1;
}

bool CTimerLibrary::StopEcho() {
    auto function = m_exports ? m_exports->Get<TimerExports::TNoArguments>(kStopEcho) : nullptr;
    return function && function() == 1;
}

// Answers 0 when the export is not bound, so a caller should check for 0 before using the number
// as a buffer.
std::uint32_t CTimerLibrary::AllocCircularBuffer(std::uint32_t capacity) {
    CORV_FORWARD(kAllocCircularBuffer, TimerExports::TOneValue, 0u, capacity);
}

void CTimerLibrary::ClearCircularBuffer(std::uint32_t buffer) {
    CORV_CALL(kClearCircularBuffer, TimerExports::TOneValue, buffer);
}

void CTimerLibrary::FreeCircularBuffer(std::uint32_t buffer) {
    CORV_CALL(kFreeCircularBuffer, TimerExports::TOneValue, buffer);
}

// Falls back to 1, unlike the other queries: with no library the buffer counts as full, so a
// caller that puts events until it is full stops at once.
std::uint32_t CTimerLibrary::IsBufFull(std::uint32_t buffer) {
    CORV_FORWARD(kIsBufFull, TimerExports::TOneValue, 1u, buffer);
}

void CTimerLibrary::PutEvent(std::uint32_t buffer, const TTimerRecord& record) {
    // The export shares its signature with GetEvent and takes a pointer it may write through, so
    // it gets a local copy and the caller's const record stays untouched. The copy lives only for
    // the duration of the call.
    TTimerRecord copy = record;
    CORV_CALL(kPutEvent, TimerExports::TBufferRecord, buffer, &copy);
}

// Here the library writes straight into the caller's record. A result of 0 from a missing export
// leaves the record unchanged, so test the result before reading it.
std::uint32_t CTimerLibrary::GetEvent(std::uint32_t buffer, TTimerRecord& record) {
    CORV_FORWARD(kGetEvent, TimerExports::TBufferRecord, 0u, buffer, &record);
}

std::uint32_t CTimerLibrary::GetLastPutTime(std::uint32_t buffer) {
    CORV_FORWARD(kGetLastPutTime, TimerExports::TOneValue, 0u, buffer);
}

void CTimerLibrary::CBufSetDir(std::uint32_t buffer, std::int32_t direction) {
    CORV_CALL(kCBufSetDir, TimerExports::TBufferDirection, buffer, direction);
}

// The export takes two values and the second is fixed at 0 in all three of these wrappers, so they
// can set the mark to 0 but to nothing else.
void CTimerLibrary::SetPending_WM_PERIOD(std::uint32_t buffer) {
    CORV_CALL(kSetPendingPeriod, TimerExports::TTwoValues, buffer, 0);
}

void CTimerLibrary::SetPending_WM_TAKENEVENT(std::uint32_t buffer) {
    CORV_CALL(kSetPendingTaken, TimerExports::TTwoValues, buffer, 0);
}

void CTimerLibrary::SetPending_WM_INPUTEVENT(std::uint32_t buffer) {
    CORV_CALL(kSetPendingInput, TimerExports::TTwoValues, buffer, 0);
}

std::uint32_t CTimerLibrary::MidiOutGetNumDevs() {
    CORV_FORWARD(kMidiOutGetNumDevs, TimerExports::TNoArguments, 0u, );
}

// The size goes along with the pointer so that the library can tell how large a record the caller
// has.
std::uint32_t CTimerLibrary::MidiOutGetDevCapsA(std::uint32_t device, TMidiOutCaps& caps) {
    CORV_FORWARD(kMidiOutGetDevCapsA, TimerExports::TGetDevCaps, kMidiErrorBadDevice, device, &caps,
                 static_cast<std::uint32_t>(sizeof caps));
}

std::uint32_t CTimerLibrary::MidiInGetNumDevs() {
    CORV_FORWARD(kMidiInGetNumDevs, TimerExports::TNoArguments, 0u, );
}

std::uint32_t CTimerLibrary::MidiInGetDevCapsA(std::uint32_t device, TMidiOutCaps& caps) {
    CORV_FORWARD(kMidiInGetDevCapsA, TimerExports::TGetDevCaps, kMidiErrorBadDevice, device, &caps,
                 static_cast<std::uint32_t>(sizeof caps));
}

// Sends two separate words, the mask before the bits, and holds no lock between them. Callers on
// several threads have to keep their pairs from interleaving.
void CTimerLibrary::SendOptionWord(std::uint32_t mask, std::uint32_t bits) {
    MidiMessage(MakeValueCommand(TimerCommands::kOptionMask, mask), 0);
    MidiMessage(MakeValueCommand(TimerCommands::kOptionBits, bits), 0);
}

void CTimerLibrary::SendRecordTarget(std::uint32_t port, std::uint32_t channel) {
    // The command is in the top byte, the port in bits 16 to 22 and the channel in bits 12 to 15:
    // port 2 and channel 9 give 0x029000 below the command. Values out of range are masked and not
    // refused, so port 130 becomes 2 and channel 16 becomes 0.
    MidiMessage(TimerCommands::kRecordTarget << 24 | (port & 0x7Fu) << 16 | (channel & 0xFu) << 12, 0);
}

// False also when the library lacks this test export, so a test can find out that it has no
// virtual clock before it relies on AdvanceClock, which does nothing in that case.
bool CTimerLibrary::UseVirtualClock(bool on) {
    auto function = m_exports ? m_exports->Get<TimerExports::TTestVirtualClock>(kTestVirtualClock) : nullptr;
    return function && function(on ? 1u : 0u) != 0;
}

void CTimerLibrary::AdvanceClock(std::uint32_t microseconds) {
    CORV_CALL(kTestAdvanceClock, TimerExports::TTestAdvance, microseconds);
}

// The array belongs to the caller and must have room for `capacity` entries. A missing export
// answers 0, the same as nothing taken, so a loop that drains until 0 still ends.
std::uint32_t CTimerLibrary::TakeCapturedWords(TCapturedWord* words, std::uint32_t capacity) {
    CORV_FORWARD(kTestTakeWords, TimerExports::TTestTakeWords, 0u, words, capacity);
}

std::uint32_t CTimerLibrary::TakeAudio(float* frames, std::uint32_t capacity) {
    CORV_FORWARD(kTestTakeAudio, TimerExports::TTestTakeAudio, 0u, frames, capacity);
}

#undef CORV_FORWARD
#undef CORV_CALL

}  // namespace corv
