#pragma once
// The one playback object of the program: it receives the timer library's messages through its message sink
// (queued from the library's thread and handled on the user-interface thread), starts and stops playback of
// the attached play controller, sends single words and events to the outputs, and tells its listeners when
// playback starts (0x400, wParam 1 or 0) and stops (0x401). It owns the play controllers of the open MIDI
// models and the device manager. It is free of any window system: the shell calls PumpMessages when the wake-up
// function says messages wait, and OnAuditionTimer for its timer.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "midi/IMidiPlayWindow.h"
#include "platform/TimerAbi.h"

namespace corv {

class CMidi;
class CMidiDeviceManager;
class CMidiInstrument;
class CMidiNote;
class CMidiPlayController;
class CMidiTrackEvent;
class CTimerLibrary;
class CWaveFileWriter;
class IPlayViews;
class IPropertiesOwner;

class CMidiPlayback : public IMidiPlayWindow {
public:
    static constexpr std::uint32_t kListenerStarted = 0x400;
    static constexpr std::uint32_t kListenerStopped = 0x401;
    static constexpr int kAuditionTimer = 22;
    // Settings read from the application.
    static constexpr std::int32_t kSettingEcho = 1429;
    static constexpr std::int32_t kSettingExternalTimer = 1430;
    static constexpr std::int32_t kSettingMetronomeRecording = 1431;
    static constexpr std::int32_t kSettingAccentClick = 1432;
    static constexpr std::int32_t kSettingOtherClicks = 1433;
    static constexpr std::int32_t kSettingSynchroStart = 1440;
    static constexpr std::int32_t kSettingCountIn = 1441;

    using TListener = std::function<void(std::uint32_t message, std::int64_t wParam, std::int64_t lParam)>;

    explicit CMidiPlayback(CTimerLibrary& library, IPropertiesOwner* settings = nullptr);
    ~CMidiPlayback() override;
    CMidiPlayback(const CMidiPlayback&) = delete;
    CMidiPlayback& operator=(const CMidiPlayback&) = delete;

    CTimerLibrary& Library() const { return m_library; }
    TTimerSink* Sink() { return &m_sink; }
    // Loads the library from the program's library folder with this object's sink (start-up, once).
    bool LoadTimerLibrary(const std::string& folder, const std::function<void(const std::string&)>& showMessage);
    bool IsTimerLibraryLoaded() const;
    // Builds the device manager from the library's ports and the saved selection.
    void OpenDevices(const std::vector<std::string>& savedOutputNames);
    CMidiDeviceManager* DeviceManager() const { return m_devices.get(); }
    void SetViews(IPlayViews* views) { m_views = views; }
    IPlayViews* Views() const { return m_views; }

    // Called from any thread after a message was queued: the shell wakes its user-interface thread.
    void SetWakeUp(std::function<void()> wakeUp);
    // The shell's timers: `start` (re)starts timer `id` to run out after the milliseconds, `kill` stops it. When
    // kAuditionTimer runs out the shell calls OnAuditionTimer.
    using TTimerStart = std::function<void(int id, std::uint32_t milliseconds)>;
    using TTimerKill = std::function<void(int id)>;
    void SetTimers(TTimerStart start, TTimerKill kill);
    // Handles the queued messages on the user-interface thread; answers how many.
    int PumpMessages();
    // The library's messages 0x506..0x50B; false for any other.
    bool HandleMessage(std::uint32_t message, std::int64_t wParam, std::int64_t lParam);

    // The model's controller, made on first use; the playback object owns it until the model goes.
    CMidiPlayController* GetPlayController(CMidi& model);
    // Stops and forgets the model's controller before the model dies.
    void OnModelDestroyed(CMidi& model);
    CMidiPlayController* Controller() const { return m_controller; }
    CMidi* GetAttachedModel() const;
    bool IsPlaying() const { return m_playing; }
    bool IsRecording() const { return m_recording; }

    bool Play();
    // Records into the attached controller's recorder (0 MIDI, 1 drum kit, 2 step): the set-up words, the record
    // target, and the clock from the count-in before the position. False without a recorder or while playing.
    bool Record(int kind);
    void Stop();
    void SetController(CMidiPlayController* controller);
    void OnStopped();
    // Attaches the model's controller (stopping another) and plays it, as the document's Play command does.
    bool StartPlayback(CMidi& model, bool scrub) override;

    // Recording what the software-instrument player plays into a WAVE file: attaches the writer to the player's
    // wave output. False, attaching nothing, when no player is open or a recording is already attached. The
    // recording ends when playback stops: the writer is detached (which stops it) and let go; whoever runs its
    // Run keeps it alive until the file is finished.
    bool AttachWaveWriter(std::shared_ptr<CWaveFileWriter> writer);
    const std::shared_ptr<CWaveFileWriter>& WaveWriter() const { return m_waveWriter; }
    void DetachWaveWriter();

    void AddListener(int id, TListener listener);
    void RemoveListener(int id);
    void GoToTime(std::int32_t tick);
    void SendMidiWord(std::uint32_t word);
    void SendEvent(const CMidiTrackEvent& event, int step, int first, int count);
    std::uint32_t GetRecordOptionBits() const;
    std::uint32_t GetInputMask() const;
    bool StartEchoIfEnabled();
    void StopEcho();
    // The option word of the clicks, the click port, channel, keys and velocities, the count-in (0x90) and the
    // option word of the external timer, in that order.
    void SendMetronomeSetup();
    // Plays one key at velocity 85 on the instrument (on its port and channel; the device manager gives it one
    // for the audition when it has none in use) for the duration in ticks, after ending the note auditioned
    // before. A duration of 0 or less without hold only ends that note; with hold the note sounds until the
    // next audition or StopAudition. The instruments, which the document saves, are left as they were.
    void AuditionNote(int key, std::int32_t duration, CMidiInstrument* instrument, bool hold);
    // Ends the audition note, if one sounds, and forgets it.
    void StopAudition();
    // The audition's timer ran out: the note ends.
    void OnAuditionTimer();
    // The note being auditioned, null when none sounds.
    const CMidiNote* AuditionedNote() const { return m_auditioned; }

    // Count-in measures before a recording of the kind: 0 for step recording and while synchro start is on,
    // -1 when the setting is missing.
    int GetCountInMeasures(int kind) const;

private:
    static void PostFromLibrary(void* context, std::uint32_t message, std::int64_t wParam, std::int64_t lParam);
    bool StartTimer(std::int32_t startTick, bool arm);
    void ClickLengths(std::uint32_t& measureMs, std::uint32_t& beatMs) const;
    void NotifyListeners(std::uint32_t message, std::int64_t wParam);
    int Setting(std::int32_t id) const;
    // Remembers the note and sounds it; without hold the audition timer ends it after its duration.
    void StartAuditionNote(CMidiNote* note, bool hold);
    void EndAuditionNote();
    // A switch of the settings (bool items).
    bool SettingOn(std::int32_t id) const;

    struct TMessage {
        std::uint32_t message;
        std::int64_t wParam;
        std::int64_t lParam;
    };

    CTimerLibrary& m_library;
    IPropertiesOwner* m_settings;
    TTimerSink m_sink;
    std::mutex m_queueLock;
    std::deque<TMessage> m_queue;
    std::function<void()> m_wakeUp;
    std::unique_ptr<CMidiDeviceManager> m_devices;
    IPlayViews* m_views = nullptr;
    std::map<CMidi*, std::unique_ptr<CMidiPlayController>> m_controllers;
    CMidiPlayController* m_controller = nullptr;
    bool m_playing = false;
    bool m_recording = false;
    std::vector<std::pair<int, TListener>> m_listeners;
    std::shared_ptr<CWaveFileWriter> m_waveWriter;
    TTimerStart m_startTimer;
    TTimerKill m_killTimer;
    // The one audition note, which every audition makes anew, with its end event; m_auditioned is it while it
    // sounds. It holds no instrument: its words and those of its end are taken when it starts, on the port and
    // channel its instrument had for it. m_auditionModel: the model of that instrument, only to compare.
    std::unique_ptr<CMidiNote> m_auditionNote;
    CMidiNote* m_auditioned = nullptr;
    const CMidi* m_auditionModel = nullptr;
    std::vector<std::uint32_t> m_auditionOn;
    std::vector<std::uint32_t> m_auditionOff;
};

}  // namespace corv
