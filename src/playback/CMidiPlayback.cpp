/*
 * Carries playback between the document's play controllers and the timer library's engine.
 * Messages the library posts go into a locked queue, and PumpMessages takes them out one at a time
 * and hands them to the attached controller. Playing, scrubbing and recording start the engine on
 * that controller's feeder buffer, and they end in OnStopped, which silences the outputs and tells
 * the listeners. The m_playing flag ties these paths together, so a controller is swapped or
 * removed only after playback has stopped. Single notes are auditioned outside the engine: their
 * words are sent straight to the outputs, and a shell timer or the next audition ends them.
 */
#include "playback/CMidiPlayback.h"

#include <algorithm>
#include <cstdlib>

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrackEvent.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiEventFeeder.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiRecorder.h"
#include "playback/CNativeSoundsPlayer.h"
#include "playback/CTimerLibrary.h"
#include "playback/CWaveDevice.h"
#include "playback/CWaveFileWriter.h"
#include "playback/PlayHints.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {
constexpr std::int32_t kSettingMetronomePort = 1438;
constexpr std::int32_t kSettingMetronomeChannel = 1439;
constexpr std::int32_t kSettingAccentKey = 1434;
constexpr std::int32_t kSettingAccentVelocity = 1436;
constexpr std::int32_t kSettingClickKey = 1435;
constexpr std::int32_t kSettingClickVelocity = 1437;
// Both click switches together. Plain playback and step recording clear them from the engine's
// flags, and SendMetronomeSetup names them in its first option word.
constexpr std::uint32_t kMetronomeBits = TimerOptions::kAccentClick | TimerOptions::kOtherClicks;
constexpr int kAuditionVelocity = 85;
// Without an attached model an audition lasts as at 120 ticks a quarter and 120 beats a minute.
constexpr std::int32_t kAuditionDivision = 120;
// Microseconds per quarter. It also serves when the attached model has no default tempo.
constexpr std::int32_t kAuditionTempo = 500000;

// The MIDI model whose instrument list holds the instrument, null when none does.
CMidi* ModelOfInstrument(const CMidiInstrument& instrument) {
    const CInstrumentList* list = instrument.GetOwner();
    if (!list)
        return nullptr;
    // The list's document model need not be a CMidi; when it is not, the list's MIDI root is the
    // answer, which may be null as well, so callers check the result.
    if (auto* model = dynamic_cast<CMidi*>(list->GetDocumentModel()))
        return model;
    return list->GetMidiRoot();
}
}  // namespace

// Only the sink is filled in here. Nothing can be posted through it until LoadTimerLibrary or a
// start call passes its address to the library, so this object must keep its address, which is why
// it cannot be copied.
CMidiPlayback::CMidiPlayback(CTimerLibrary& library, IPropertiesOwner* settings)
    : m_library(library), m_settings(settings) {
    m_sink.post = &CMidiPlayback::PostFromLibrary;
    m_sink.context = this;
}

// The order matters. The audition and the writer end while the device manager and the controllers
// still exist, and the controller is detached (which stops playback through it) before clear()
// destroys it, since m_controller is a plain pointer into the map.
CMidiPlayback::~CMidiPlayback() {
    StopAudition();
    DetachWaveWriter();
    SetController(nullptr);
    m_controllers.clear();
    // The library stays loaded and its engine may still post; nothing may reach this object any more.
    m_library.ReleaseSink(&m_sink);
}

// Runs on whichever thread the library posts from, so it touches nothing but the queue and the
// wake-up function, both under the lock.
void CMidiPlayback::PostFromLibrary(void* context, std::uint32_t message, std::int64_t wParam, std::int64_t lParam) {
    auto* self = static_cast<CMidiPlayback*>(context);
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> hold(self->m_queueLock);
        self->m_queue.push_back({message, wParam, lParam});
        wakeUp = self->m_wakeUp;
    }
    // Called after the lock is released: a wake-up that pumps at once would otherwise lock
    // m_queueLock a second time on the same thread, and std::mutex does not allow that. The copy
    // keeps the function valid if SetWakeUp replaces it meanwhile.
    if (wakeUp)
        wakeUp();
}

void CMidiPlayback::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard<std::mutex> hold(m_queueLock);
    m_wakeUp = std::move(wakeUp);
}

void CMidiPlayback::SetTimers(TTimerStart start, TTimerKill kill) {
    m_startTimer = std::move(start);
    m_killTimer = std::move(kill);
}

// Takes the lock anew for each message and handles the message without it, so a handler may stop
// or start the engine while the library goes on posting. Messages queued during the handling are
// handled in the same call, and the count includes them.
int CMidiPlayback::PumpMessages() {
    int handled = 0;
    for (;;) {
        TMessage next{};
        {
            std::lock_guard<std::mutex> hold(m_queueLock);
            if (m_queue.empty())
                return handled;
            next = m_queue.front();
            m_queue.pop_front();
        }
        HandleMessage(next.message, next.wParam, next.lParam);
        ++handled;
    }
}

// The two tick messages carry their tick differently: kPeriod has it in lParam, while kTakenEvent
// has it in wParam and the event's reference in lParam. A known message counts as handled even
// when no controller is attached to take it.
bool CMidiPlayback::HandleMessage(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) {
    switch (message) {
        case TimerMessages::kPeriod:
            if (m_controller)
                m_controller->OnPeriod(lParam);
            return true;
        case TimerMessages::kTakenEvent:
            if (m_controller)
                m_controller->OnTakenEvent(wParam, static_cast<std::uint64_t>(lParam));
            return true;
        case TimerMessages::kPlayEnd:
            if (m_controller) {
                m_controller->OnPlayEnd();
            } else if (m_playing) {
                m_library.StopRecord();
                m_recording = false;
                OnStopped();
            }
            return true;
        case TimerMessages::kInputEvent:
            if (m_controller)
                m_controller->OnInputEvent();
            return true;
        case TimerMessages::kIgnored1:
        case TimerMessages::kIgnored2:
            return true;
        default:
            return false;
    }
}

bool CMidiPlayback::LoadTimerLibrary(const std::string& folder,
                                     const std::function<void(const std::string&)>& showMessage) {
    return m_library.Load(folder, &m_sink, showMessage);
}

bool CMidiPlayback::IsTimerLibraryLoaded() const {
    return m_library.IsLoaded();
}

// Before this call m_devices is null, and the code that needs an output mask uses 1 instead. A
// second call replaces the manager, so pointers obtained from DeviceManager() do not outlive it.
void CMidiPlayback::OpenDevices(const std::vector<std::string>& savedOutputNames) {
    m_devices = std::make_unique<CMidiDeviceManager>(m_library, savedOutputNames);
}

CMidiPlayController* CMidiPlayback::GetPlayController(CMidi& model) {
    // The lookup itself creates an empty slot for a new model. Map entries do not move when others
    // are added, and the controller sits behind a pointer, so the returned address holds until
    // OnModelDestroyed.
    auto& slot = m_controllers[&model];
    if (!slot)
        slot = std::make_unique<CMidiPlayController>(&model, *this);
    return slot.get();
}

void CMidiPlayback::OnModelDestroyed(CMidi& model) {
    // A note auditioned on an instrument of the model ends with the model.
    if (m_auditioned && m_auditionModel == &model)
        StopAudition();
    // The controller is detached first, which stops a running playback while its model can still
    // be used. It is then told that the model goes, and only after that destroyed.
    const auto found = m_controllers.find(&model);
    if (found == m_controllers.end())
        return;
    if (m_controller == found->second.get())
        SetController(nullptr);
    found->second->OnModelDestroyed();
    m_controllers.erase(found);
}

CMidi* CMidiPlayback::GetAttachedModel() const {
    return m_controller ? m_controller->Model() : nullptr;
}

bool CMidiPlayback::StartPlayback(CMidi& model, bool scrub) {
    CMidiPlayController* controller = GetPlayController(model);
    if (m_controller != controller) {
        Stop();
        SetController(controller);
    }
    // Set before Play, which reads the flag to choose between arming the engine and starting it.
    controller->SetScrubMode(scrub);
    return Play();
}

bool CMidiPlayback::Play() {
    if (!m_controller || !m_controller->Model())
        return false;
    StopAudition();
    // Already true while Prepare runs, so IsPlaying answers yes from there on. StartTimer then
    // overwrites it with the library's answer.
    m_playing = true;
    m_controller->Prepare();
    // The engine starts one tick before the position but never below 0: position 480 starts at
    // 479, while 0 and the unset -1 both start at 0.
    const std::int32_t start = std::max(0, m_controller->CurrentTick() - 1);
    // On failure StartTimer has already run this object's OnStopped, so only the controller
    // remains to be told and reset.
    if (!StartTimer(start, m_controller->IsScrub())) {
        m_controller->OnStopped();
        m_controller->Reset();
        return false;
    }
    return true;
}

// The lengths of the current system's measure and beat at the model's default tempo, in milliseconds, which
// the engine's clicks follow; both 0 without a model or a system.
void CMidiPlayback::ClickLengths(std::uint32_t& measureMs, std::uint32_t& beatMs) const {
    CMidi* model = m_controller->Model();
    const CMidiSystem* system = model ? m_controller->CurrentSystem() : nullptr;
    if (!system)
        return;
    const CMidiTempo* tempo = model->GetDefaultTempo();
    const std::int32_t micros = tempo ? tempo->GetTempo() : 500000;
    measureMs = static_cast<std::uint32_t>(
        CMidi::TicksToMilliseconds(model->GetDivision(), system->GetTicksPerMeasure(), micros));
    beatMs =
        static_cast<std::uint32_t>(CMidi::TicksToMilliseconds(model->GetDivision(), system->GetTicksPerBeat(), micros));
}

// Arming hands the engine the same data through SetTimerData but sends the listeners no start
// message. A real start is reported with 1 or 0, and after a 0 the stop message follows from
// OnStopped.
bool CMidiPlayback::StartTimer(std::int32_t startTick, bool arm) {
    const std::uint32_t mask = m_devices ? m_devices->OutputMask() : 1u;
    m_library.EnableSound(mask);
    if (m_devices)
        m_devices->SendAllVolumes();
    // Ordinary playback has no clicks, whatever the recording settings say; the external timer bit
    // stays.
    const std::uint32_t flags = GetRecordOptionBits() & ~kMetronomeBits;
    std::uint32_t measureMs = 0;
    std::uint32_t beatMs = 0;
    ClickLengths(measureMs, beatMs);
    const std::uint32_t buffer = m_controller->Feeder().Buffer();
    if (arm) {
        m_playing = m_library.SetTimerData(1, measureMs, beatMs, -1, startTick, &m_sink, buffer, flags, mask) != 0;
    } else {
        m_playing = m_library.StartTimer(1, measureMs, beatMs, -1, startTick, &m_sink, buffer, flags, mask) != 0;
        NotifyListeners(kListenerStarted, m_playing ? 1 : 0);
    }
    if (!m_playing)
        OnStopped();
    return m_playing;
}

bool CMidiPlayback::Record(int kind) {
    constexpr int kStepRecording = 2;
    CMidiRecorder* recorder = m_controller ? m_controller->Recorder() : nullptr;
    if (!recorder || !m_controller->Model() || m_playing)
        return false;
    // The buffer is emptied before the recorder starts. If Start refuses, no state has been
    // changed yet, so the plain return needs no Stop.
    recorder->ResetBuffer();
    if (!recorder->Start(kind))
        return false;
    // Both flags are set before the controller and the library are called, because Stop does
    // nothing unless m_playing is true, and a refused StartRecord below relies on Stop to undo the
    // set-up.
    m_recording = true;
    m_playing = true;
    m_controller->BeginRecording();
    m_controller->Prepare();
    SendMetronomeSetup();
    m_library.SendRecordTarget(recorder->GetRecordPort(), recorder->GetRecordChannel());
    // The clock and the clicks: step recording plays no clicks.
    const std::uint32_t mask = m_devices ? m_devices->OutputMask() : 1u;
    m_library.EnableSound(mask);
    std::uint32_t flags = GetRecordOptionBits();
    if (kind == kStepRecording)
        flags &= ~kMetronomeBits;
    std::uint32_t measureMs = 0;
    std::uint32_t beatMs = 0;
    ClickLengths(measureMs, beatMs);
    // Only the position is held at 0 or above; the recorder's count-in ticks are added afterwards,
    // so the sum is not clamped. The clock and StartRecord receive the same start.
    const std::int32_t start = std::max(0, m_controller->CurrentTick()) + recorder->CountInTicks(kind);
    const std::uint32_t buffer = m_controller->Feeder().Buffer();
    m_library.SetTimerData(1, measureMs, beatMs, -1, start, &m_sink, buffer, flags, mask);
    const bool synchro = SettingOn(kSettingSynchroStart);
    if (m_library.StartRecord(1, &m_sink, buffer, recorder->RecordBuffer(), start, -1, synchro ? 1 : 0,
                              GetInputMask()) == 0) {
        Stop();
        return false;
    }
    NotifyListeners(kListenerStarted, 1);
    return true;
}

// Does nothing when playback is not running, so callers need not check first. The listeners hear
// of the stop before the controller does.
void CMidiPlayback::Stop() {
    if (!m_playing)
        return;
    m_library.StopRecord();
    m_recording = false;
    OnStopped();
    if (m_controller)
        m_controller->OnStopped();
}

void CMidiPlayback::OnStopped() {
    m_library.StopTimer();
    m_library.AllNotesOff();
    // Cleared before the listeners are told, so that a listener sees IsPlaying as false, and one
    // that calls Stop returns at once instead of stopping again.
    m_playing = false;
    DetachWaveWriter();
    NotifyListeners(kListenerStopped, 0);
}

bool CMidiPlayback::AttachWaveWriter(std::shared_ptr<CWaveFileWriter> writer) {
    CNativeSoundsPlayer* player = CurrentNativeSoundsPlayer();
    CVstOutWaveDevice* device = player ? player->Engine().Device() : nullptr;
    if (!writer || !device || m_waveWriter)
        return false;
    // The device gets a plain pointer, while m_waveWriter keeps the shared ownership. It is set
    // only after the device has accepted the writer.
    if (!device->AttachWriter(writer.get()))
        return false;
    m_waveWriter = std::move(writer);
    return true;
}

void CMidiPlayback::DetachWaveWriter() {
    if (!m_waveWriter)
        return;
    // The writer is stopped first, whether or not the device lets go of it. If the device does
    // not, m_waveWriter stays set: new writers are refused until a later detach, such as the one
    // at the next stop, succeeds.
    m_waveWriter->Stop();
    CNativeSoundsPlayer* player = CurrentNativeSoundsPlayer();
    CVstOutWaveDevice* device = player ? player->Engine().Device() : nullptr;
    // A device that still holds the writer after its lock could not be had keeps it alive here, so it never
    // appends to a writer that is gone.
    if (device && device->AttachedWriter() == m_waveWriter.get() && !device->AttachWriter(nullptr))
        return;
    m_waveWriter.reset();
}

void CMidiPlayback::SetController(CMidiPlayController* controller) {
    // Stopping comes before the exchange, so the stop reaches the old controller and not the new
    // one.
    if (m_playing)
        Stop();
    m_controller = controller;
    if (m_controller)
        m_controller->Activate();
}

void CMidiPlayback::AddListener(int id, TListener listener) {
    m_listeners.emplace_back(id, std::move(listener));
}

// Removes every listener with the id; AddListener does not look for duplicates.
void CMidiPlayback::RemoveListener(int id) {
    m_listeners.erase(
        std::remove_if(m_listeners.begin(), m_listeners.end(), [id](const auto& entry) { return entry.first == id; }),
        m_listeners.end());
}

void CMidiPlayback::NotifyListeners(std::uint32_t message, std::int64_t wParam) {
    // Works on a copy, so a listener may add or remove listeners during the call. One removed
    // meanwhile still gets this message, so what it refers to must live until the round is over.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        listener(message, wParam, 0);
}

void CMidiPlayback::GoToTime(std::int32_t tick) {
    if (m_playing && m_controller)
        m_library.GoToTime(tick, &m_sink, m_controller->Feeder().Buffer());
}

void CMidiPlayback::SendMidiWord(std::uint32_t word) {
    m_library.MidiMessage(word, static_cast<std::int32_t>(m_devices ? m_devices->OutputMask() : 1u));
}

// Message indexes start at 1, and negative ones name the words that end the note. A first of 0
// begins at step. With count 3, step 1 sends 1, 2, 3 and step -1 sends -1, -2, -3; step 1 from
// first 2 sends 2, 3. A step of 0, or a first beyond count, sends nothing.
void CMidiPlayback::SendEvent(const CMidiTrackEvent& event, int step, int first, int count) {
    if (count <= 0)
        count = event.GetMessageCount();
    if (first == 0)
        first = step;
    if (step == 0 || count < std::abs(first))
        return;
    const int words = count - std::abs(first) + 1;
    for (int i = 0, index = first; i < words; ++i, index += step)
        SendMidiWord(event.GetMessage(index));
}

void CMidiPlayback::AuditionNote(int key, std::int32_t duration, CMidiInstrument* instrument, bool hold) {
    // Must come before the word lists are refilled: the old note is ended with the words in
    // m_auditionOff, which further down become those of the new note.
    StopAudition();
    if (duration <= 0 && !hold)
        return;
    // The previous note is silent; the new one takes its place.
    m_auditionNote = std::make_unique<CMidiNote>(0, key, kAuditionVelocity, 0, duration);
    m_auditionModel = nullptr;
    // The ports and channels the instruments hold belong to the document, which saves them with its staves. The
    // audition only sounds: the instruments it takes are released, and every one has its own port and channel
    // back, before the note is heard; the note's words and those of its end are taken first.
    struct TPlace {
        CMidiInstrument* instrument;
        std::uint32_t port;
        std::uint8_t channel;
        bool inUse;
    };
    std::vector<TPlace> places;
    bool wasChanged = false;
    if (instrument) {
        // Read before SetInstrument, so that the flag put back at the end is the one the document
        // had.
        wasChanged = instrument->IsChanged();
        m_auditionNote->SetInstrument(instrument);
        CMidi* model = ModelOfInstrument(*instrument);
        m_auditionModel = model;
        // An instrument that already plays (the model is being played) keeps its port and channel; any other is
        // given one, with the rest of its model so that they share out the channels as for playback.
        if (m_devices && !m_devices->IsInUse(instrument)) {
            const auto remember = [this, &places](CMidiInstrument& each) {
                // Taken before AssignAll or UseInstrument gives out ports and channels. The inUse
                // flag later tells the instruments the audition took from those that were already
                // in use.
                places.push_back({&each, each.GetPort(), each.GetChannel(), m_devices->IsInUse(&each)});
            };
            const CInstrumentList* list = model ? model->GetInstrumentList() : nullptr;
            if (list) {
                for (const auto& each : list->Instruments())
                    remember(*each);
                m_devices->AssignAll(*model);
            } else {
                remember(*instrument);
                m_devices->UseInstrument(instrument);
            }
        }
    }
    // The words of the note and of its end, on the port and channel its instrument has now.
    m_auditionNote->AttachEndEvent(m_auditionNote->CreateEndEvent());
    m_auditionOn.clear();
    for (int i = 1; i <= m_auditionNote->GetMessageCount(); ++i)
        m_auditionOn.push_back(m_auditionNote->GetMessage(i));
    m_auditionOff.clear();
    if (const CMidiDurationEndEvent* end = m_auditionNote->GetEndEvent()) {
        for (int i = 1; i <= end->GetMessageCount(); ++i)
            m_auditionOff.push_back(end->GetMessage(i));
    } else {
        // Without an end event the note's own negative indexes supply the ending words.
        for (int i = 1; i <= m_auditionNote->GetMessageCount(); ++i)
            m_auditionOff.push_back(m_auditionNote->GetMessage(-i));
    }
    // Only the instruments the audition took are released, so that those of a model being played keep their
    // channels; then every instrument has its own port and channel again.
    for (const TPlace& place : places) {
        if (!place.inUse) {
            // Asks again after each release, so an instrument taken more than once is let go
            // completely.
            while (m_devices->IsInUse(place.instrument))
                m_devices->ReleaseInstrument(place.instrument);
        }
    }
    // Done after all releases, and for the instruments already in use too, so the remembered
    // values are the last ones written.
    for (const TPlace& place : places) {
        place.instrument->SetPort(place.port);
        place.instrument->SetChannel(place.channel);
    }
    // The note gives its instrument back at once, with the instrument's changed flag as it was: a note keeping it
    // would count it as used, and would touch it again when it goes, after its document may have gone.
    if (instrument) {
        m_auditionNote->SetInstrument(nullptr);
        // Comes after the instrument is taken off the note, so that this step cannot leave the
        // flag changed either.
        instrument->SetChanged(wasChanged);
    }
    StartAuditionNote(m_auditionNote.get(), hold);
}

// Expects the previous note to be forgotten already, as AuditionNote does through StopAudition;
// EndAuditionNote then only stops the timer and sends nothing. Without a timer function, a note
// without hold sounds until the next audition or StopAudition.
void CMidiPlayback::StartAuditionNote(CMidiNote* note, bool hold) {
    EndAuditionNote();
    m_auditioned = note;
    if (!hold && m_startTimer) {
        const CMidi* model = m_controller ? m_controller->Model() : nullptr;
        const CMidiTempo* tempo = model ? model->GetDefaultTempo() : nullptr;
        // The length follows the attached controller's model, not the instrument's. With no model,
        // 240 ticks at 120 a quarter and 500000 microseconds a quarter last 1000 ms.
        const std::int32_t milliseconds =
            model ? CMidi::TicksToMilliseconds(model->GetDivision(), note->GetDuration(),
                                               tempo ? tempo->GetTempo() : kAuditionTempo)
                  : CMidi::TicksToMilliseconds(kAuditionDivision, note->GetDuration(), kAuditionTempo);
        m_startTimer(kAuditionTimer, static_cast<std::uint32_t>(std::max(0, milliseconds)));
    }
    for (const std::uint32_t word : m_auditionOn)
        SendMidiWord(word);
}

void CMidiPlayback::EndAuditionNote() {
    // Stopped even when no note sounds, so a timer left from an earlier note cannot cut the next
    // one short.
    if (m_killTimer)
        m_killTimer(kAuditionTimer);
    if (!m_auditioned)
        return;
    for (const std::uint32_t word : m_auditionOff)
        SendMidiWord(word);
}

// Forgetting the note is what keeps its ending words from being sent twice: EndAuditionNote sends
// them whenever m_auditioned is set.
void CMidiPlayback::StopAudition() {
    EndAuditionNote();
    m_auditioned = nullptr;
}

void CMidiPlayback::OnAuditionTimer() {
    StopAudition();
}

int CMidiPlayback::Setting(std::int32_t id) const {
    return m_settings ? m_settings->GetSettingInt(id) : 0;
}

bool CMidiPlayback::SettingOn(std::int32_t id) const {
    return m_settings && m_settings->GetSettingBool(id);
}

// The two click switches count only while the metronome is on for recording; the external timer is
// independent of it.
std::uint32_t CMidiPlayback::GetRecordOptionBits() const {
    std::uint32_t bits = SettingOn(kSettingExternalTimer) ? TimerOptions::kExternalTimer : 0u;
    if (SettingOn(kSettingMetronomeRecording)) {
        if (SettingOn(kSettingAccentClick))
            bits |= TimerOptions::kAccentClick;
        if (SettingOn(kSettingOtherClicks))
            bits |= TimerOptions::kOtherClicks;
    }
    return bits;
}

std::uint32_t CMidiPlayback::GetInputMask() const {
    return m_devices ? m_devices->InputMask() : 0u;
}

// True also when the echo is switched off, so the answer does not tell whether an echo is running.
bool CMidiPlayback::StartEchoIfEnabled() {
    if (!SettingOn(kSettingEcho))
        return true;
    return m_library.StartEcho(GetInputMask(), m_devices ? m_devices->OutputMask() : 1u);
}

void CMidiPlayback::StopEcho() {
    m_library.StopEcho();
}

int CMidiPlayback::GetCountInMeasures(int kind) const {
    constexpr int kStepRecording = 2;
    if (kind == kStepRecording || SettingOn(kSettingSynchroStart))
        return 0;
    // -1 stands for no settings object at all, so a caller needing a number of measures has to
    // clamp it.
    return m_settings ? m_settings->GetSettingInt(kSettingCountIn) : -1;
}

void CMidiPlayback::SendMetronomeSetup() {
    // The clicks' switches and the external timer first, then where and how the clicks sound, the count-in,
    // and last the option bits themselves.
    const std::uint32_t bits = GetRecordOptionBits();
    m_library.SendOptionWord(kMetronomeBits, bits);
    const std::pair<std::uint32_t, std::int32_t> commands[] = {
        {TimerCommands::kMetronomePort, kSettingMetronomePort},
        {TimerCommands::kMetronomeChannel, kSettingMetronomeChannel},
        {TimerCommands::kAccentKey, kSettingAccentKey},
        {TimerCommands::kAccentVelocity, kSettingAccentVelocity},
        {TimerCommands::kClickKey, kSettingClickKey},
        {TimerCommands::kClickVelocity, kSettingClickVelocity},
    };
    // Each command word has the command in its top byte, the value in the 16 bits below and 0 in
    // the lowest byte. Negative settings become 0 before the mask.
    for (const auto& [command, setting] : commands)
        m_library.MidiMessage(
            command << 24 | (static_cast<std::uint32_t>(std::max(0, Setting(setting))) & 0xFFFFu) << 8, 0);
    // Without the clamp, the -1 for absent settings would pass the mask as 0xFFFF measures. With
    // command 0x90, a count-in of 2 becomes 0x90000200.
    const int countIn = std::max(0, GetCountInMeasures(0));
    m_library.MidiMessage(TimerCommands::kCountIn << 24 | (static_cast<std::uint32_t>(countIn) & 0xFFFFu) << 8, 0);
    m_library.SendOptionWord(TimerOptions::kExternalTimer, bits);
}

}  // namespace corv
