#pragma once
// The program's binding of the timer library (our own engine, src/timer): loads it once at start-up by absolute
// path from the program's library folder, looks its exports up by name, registers the procedures of the custom
// MIDI output devices and initialises it with the playback window's message sink. Every export the program calls
// has one forwarding function of the same name; without the library, or without that export, it does nothing and
// answers 0 (IsBufFull answers 1, full, so nothing is put).
//
// Only the user-interface thread calls the binding. The engine keeps the message sink it was given last and posts
// to it from its own thread, also after the object that owns the sink has gone, since the library stays loaded
// for the whole run. So the engine is only ever given this binding's own forwarding sink, which passes each
// message on to the sink the program handed over last, until that sink's owner releases it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/TimerAbi.h"

namespace corv {

class CTimerLibrary {
public:
    // The file name of the engine in the program's library folder.
    static constexpr const char* kFileName = "libcorvtimer.so";
    static constexpr int kStrLoadFailed = 44178;
    // The answer of the custom devices' volume procedure: not supported.
    static constexpr std::uint32_t kNotSupported = 8;

    CTimerLibrary() = default;
    ~CTimerLibrary();
    CTimerLibrary(const CTimerLibrary&) = delete;
    CTimerLibrary& operator=(const CTimerLibrary&) = delete;

    // Loads `folder`/kFileName. When the file cannot be loaded, `showMessage` gets string 44178 naming the file
    // (once); when the binding fails (InitializeDll missing or not answering 1) the library is freed silently.
    // Answers whether it is loaded. A second call does nothing.
    bool Load(const std::string& folder, TTimerSink* sink, const std::function<void(const std::string&)>& showMessage);
    bool IsLoaded() const { return m_handle != nullptr; }
    // Frees the library (BeforeFreeDll first); the destructor does the same.
    void Unload();

    std::uint32_t SetTimerData(std::uint32_t mode, std::uint32_t measureMs, std::uint32_t beatMs, std::int32_t reserved,
                               std::int32_t startTick, TTimerSink* sink, std::uint32_t buffer, std::uint32_t flags,
                               std::uint32_t portMask);
    std::uint32_t StartTimer(std::uint32_t mode, std::uint32_t measureMs, std::uint32_t beatMs, std::int32_t reserved,
                             std::int32_t startTick, TTimerSink* sink, std::uint32_t buffer, std::uint32_t flags,
                             std::uint32_t portMask);
    void StopTimer();
    void EnableSound(std::uint32_t portMask);
    void AllNotesOff();
    void MidiMessage(std::uint32_t word, std::int32_t argument);
    void GoToTime(std::int32_t tick, TTimerSink* sink, std::uint32_t buffer);
    void StopRecord();
    std::uint32_t StartRecord(std::uint32_t mode, TTimerSink* sink, std::uint32_t buffer, std::uint32_t recordBuffer,
                              std::int32_t startTick, std::int32_t endTick, std::uint32_t synchroStart,
                              std::uint32_t inputMask);
    bool StartEcho(std::uint32_t inputMask, std::uint32_t outputMask);
    bool StopEcho();
    std::uint32_t AllocCircularBuffer(std::uint32_t capacity);
    void ClearCircularBuffer(std::uint32_t buffer);
    void FreeCircularBuffer(std::uint32_t buffer);
    std::uint32_t IsBufFull(std::uint32_t buffer);
    void PutEvent(std::uint32_t buffer, const TTimerRecord& record);
    std::uint32_t GetEvent(std::uint32_t buffer, TTimerRecord& record);
    std::uint32_t GetLastPutTime(std::uint32_t buffer);
    void CBufSetDir(std::uint32_t buffer, std::int32_t direction);
    void SetPending_WM_PERIOD(std::uint32_t buffer);
    void SetPending_WM_TAKENEVENT(std::uint32_t buffer);
    void SetPending_WM_INPUTEVENT(std::uint32_t buffer);
    std::uint32_t MidiOutGetNumDevs();
    // 0 when filled.
    std::uint32_t MidiOutGetDevCapsA(std::uint32_t device, TMidiOutCaps& caps);
    // The input devices, read again at every count, in the numbering of the input mask; a description holds only
    // the name. 0 when filled.
    std::uint32_t MidiInGetNumDevs();
    std::uint32_t MidiInGetDevCapsA(std::uint32_t device, TMidiOutCaps& caps);

    // 0x91 with the mask, then 0x92 with the bits.
    void SendOptionWord(std::uint32_t mask, std::uint32_t bits);
    // 0x97: the port and channel recorded drum-kit input plays on (255, 255 for none).
    void SendRecordTarget(std::uint32_t port, std::uint32_t channel);

    // The test exports of our engine; each does nothing when the engine lacks it.
    bool UseVirtualClock(bool on);
    void AdvanceClock(std::uint32_t microseconds);
    std::uint32_t TakeCapturedWords(TCapturedWord* words, std::uint32_t capacity);
    std::uint32_t TakeAudio(float* frames, std::uint32_t capacity);

    // The owner of `sink` is going: messages the engine still posts are dropped from now on.
    void ReleaseSink(const TTimerSink* sink);

    // The volume procedure registered for the custom devices (both getting and setting).
    static std::uint32_t CustomMidiOutVolume(std::uint32_t device, std::uint32_t* volume);

private:
    bool BindExports(TTimerSink* sink);
    std::uint32_t RegisterCustomMidiOut(TTimerSink* sink);
    void* Symbol(const char* name) const;
    // Makes `sink` the one messages go to and answers the forwarding sink the engine gets (null stays null).
    TTimerSink* Forward(TTimerSink* sink);
    static void PostForwarded(void* context, std::uint32_t message, std::int64_t wParam, std::int64_t lParam);

    void* m_handle = nullptr;
    bool m_loadTried = false;
    struct TExports;
    TExports* m_exports = nullptr;
    TTimerSink m_forward{&CTimerLibrary::PostForwarded, this};
    std::mutex m_sinkLock;  // the engine's thread reads m_target while the program changes it
    TTimerSink* m_target = nullptr;
};

// The program's one binding.
CTimerLibrary& GetTimerLibrary();

}  // namespace corv
