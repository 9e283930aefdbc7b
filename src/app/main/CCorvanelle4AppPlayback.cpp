// The application's side of playback: it makes the playback object at start-up, loads the timer engine from the
// program's own library folder (lib/corvanelle beside bin/, or the build tree's), has the playback's messages
// handled on the user-interface thread, passes what playback tells the views to the playing document's views,
// offers Play/Pause and Stop for the active document, and lets the notes the user enters be heard through the
// playback's audition note.

#include <QFileDialog>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "app/main/AllDocuments.h"
#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCVMiniConsole.h"
#include "app/ui/CInstrumentSettingsDialog.h"
#include "app/ui/CInstrumentSettingsDialogCustom.h"
#include "app/ui/CMidiBaseFrame.h"
#include "app/ui/CMidiConsole.h"
#include "app/ui/CMidiDeviceDialog.h"
#include "app/ui/CNativePlaybackSetupDialog.h"
#include "app/ui/CVstWindowFactory.h"
#include "app/ui/IDialogScript.h"
#include "doctables/CInstrumentList.h"
#include "midi/CMidi.h"
#include "model/INoteAuditioner.h"
#include "platform/audio/CRtAudioWaveOut.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CNativeSoundsPlayer.h"
#include "playback/CNullWaveOut.h"
#include "playback/CTimerLibrary.h"
#include "playback/MidiDeviceSelection.h"
#include "playback/PlayHints.h"
#include "properties/PropertyIds.h"
#include "settings/FolderPaths.h"

namespace corv {

namespace fs = std::filesystem;

// "Use Mod Wheel Controller for Velocity" of the device dialog.
constexpr std::int32_t kSettingModWheelForVelocity = 1825;
constexpr int kEditorIdleMs = 50;

namespace {
// The library folder of an installed program, else the one the build put the engine in.
std::string ProgramLibraryFolder() {
    const fs::path installed = fs::path(GetProgramFileFolder()).parent_path() / "lib" / "corvanelle";
    std::error_code ignored;
    if (fs::exists(installed / CTimerLibrary::kFileName, ignored))
        return installed.string();
    return CORV_TIMER_BUILD_FOLDER;
}

// The software instruments' wave output: the sound card when the system has one, else the null output, which
// takes every buffer at once, so Save as WAV records without a sound card. The choice is made once, when the
// player first asks, and the output is never switched while it may be open.
class CSystemWaveOut : public IWaveOut {
public:
    std::uint32_t DeviceCount() const override { return Chosen().DeviceCount(); }
    bool Caps(std::uint32_t device, TWaveOutCaps& caps) const override { return Chosen().Caps(device, caps); }
    bool Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) override {
        return Chosen().Open(device, format, std::move(callback));
    }
    bool Close() override { return Chosen().Close(); }
    bool Reset() override { return Chosen().Reset(); }
    bool Write(TWaveHeader& header) override { return Chosen().Write(header); }
    std::uint64_t PlayedBytes() const override { return Chosen().PlayedBytes(); }
    bool IsOpen() const override { return Chosen().IsOpen(); }

private:
    IWaveOut& Chosen() const {
        std::call_once(m_choice, [this] {
            m_chosen = m_soundCard.DeviceCount() > 0 ? static_cast<IWaveOut*>(&m_soundCard) : &m_null;
        });
        return *m_chosen;
    }

    mutable CRtAudioWaveOut m_soundCard;
    mutable CNullWaveOut m_null;
    mutable std::once_flag m_choice;
    mutable IWaveOut* m_chosen = nullptr;
};
}  // namespace

// Playback's hints go to the views of the document whose MIDI model plays, through the document's update of all
// views: 1 a note starts or stops sounding, 2 the play position moved, 0, 13 and 14 without an object. It is also
// the rest of the playback's shell: the context its queued messages are handled in, the timer that ends an
// audition note, and the program's note auditioner, which plays the notes the user enters through the playback.
class CCorvanelle4App::CPlayingDocumentViews : public IPlayViews, public INoteAuditioner {
public:
    explicit CPlayingDocumentViews(CCorvanelle4App& app) : m_app(app) {
        m_auditionTimer.setSingleShot(true);
        QObject::connect(&m_auditionTimer, &QTimer::timeout, &m_messages, [this] {
            if (m_app.m_playback)
                m_app.m_playback->OnAuditionTimer();
        });
    }
    ~CPlayingDocumentViews() override {
        if (GetNoteAuditioner() == this)
            SetNoteAuditioner(nullptr);
    }
    void OnPlayHighlight(const CPlayHighlight& hint) override { Send(PlayHintCodes::kHighlight, &hint); }
    void OnPlayTime(const CPlayTimeHint& hint) override {
        Send(PlayHintCodes::kPlayTime, &hint);
        if (m_app.m_playback)
            RefreshPlaybackConsole(m_app.m_playback->GetAttachedModel());
    }
    void OnPlayHint(int code) override { Send(code, nullptr); }
    // What the playback's queued messages are handled on: it goes with the application, and the messages still
    // queued go with it, so that none reaches an application that has ended.
    QObject* MessageContext() { return &m_messages; }
    void StartTimer(int id, std::uint32_t milliseconds) {
        if (id == CMidiPlayback::kAuditionTimer)
            m_auditionTimer.start(static_cast<int>(std::min<std::uint32_t>(milliseconds, INT32_MAX)));
    }
    void KillTimer(int id) {
        if (id == CMidiPlayback::kAuditionTimer)
            m_auditionTimer.stop();
    }
    void AuditionNote(int key, std::int32_t duration, CMidiInstrument* instrument, bool hold) override {
        if (m_app.m_playback)
            m_app.m_playback->AuditionNote(key, duration, instrument, hold);
    }

private:
    void Send(int code, const void* object) {
        const CMidi* model = m_app.m_playback ? m_app.m_playback->GetAttachedModel() : nullptr;
        if (model == nullptr)
            return;
        for (CCorvanelle4Doc* document : m_app.AllDocuments())
            if (document->GetMidi() == model)
                document->UpdateAllViews(nullptr, code, object);
    }

    CCorvanelle4App& m_app;
    QObject m_messages;
    QTimer m_auditionTimer;
};

void CCorvanelle4App::CreatePlayback() {
    if (!m_playViews)
        m_playViews = std::make_shared<CPlayingDocumentViews>(*this);
    // The "VST plugins" output the timer library lists: the plug-ins of property 1824, played to the system's wave
    // output. The library asks for its devices when it loads, so this comes first.
    if (!m_waveOut) {
        m_waveOut = std::make_unique<CSystemWaveOut>();
        m_engineClock = std::make_unique<CSystemEngineClock>();
    }
    SetNativeSoundsSetup(
        {[this] { return GetSettingString(kSettingVstPluginList); }, m_waveOut.get(), m_engineClock.get(), false});
    m_playback = std::make_unique<CMidiPlayback>(GetTimerLibrary(), this);
    m_playback->SetViews(m_playViews.get());
    // The engine posts from its own thread; the messages are handled where the windows live.
    QObject* context = m_playViews->MessageContext();
    m_playback->SetWakeUp([this, context] {
        QMetaObject::invokeMethod(
            context,
            [this] {
                if (m_playback)
                    m_playback->PumpMessages();
            },
            Qt::QueuedConnection);
    });
    m_playback->SetTimers([views = m_playViews.get()](int id, std::uint32_t ms) { views->StartTimer(id, ms); },
                          [views = m_playViews.get()](int id) { views->KillTimer(id); });
    m_playback->LoadTimerLibrary(ProgramLibraryFolder(), [this](const std::string& text) {
        m_boxes.Show(text, std::string(), EMessageIcon::Exclamation);
    });
    // A note the user enters is heard for as long as the playback lives (ExitInstance clears this first).
    SetNoteAuditioner(m_playViews.get());
}

// The devices the user chose, by name, among those present now (else the internal synthesizer and the first input).
void CCorvanelle4App::OpenMidiDevices() {
    if (!m_playback)
        return;
    m_playback->OpenDevices({});
    CMidiDeviceManager* devices = m_playback->DeviceManager();
    if (devices == nullptr || !m_settings)
        return;
    CTimerLibrary& library = m_playback->Library();
    devices->SetOutputMask(LoadMidiOutputDeviceSelection(*m_settings, ListMidiOutputNames(library)));
    devices->SetInputMask(LoadMidiInputDeviceSelection(*m_settings, ListMidiInputNames(library)));
    // The chosen outputs open now, so the software-instrument player plays (and Save as WAV records) from the start.
    if (library.IsLoaded())
        library.EnableSound(devices->OutputMask());
}

bool CCorvanelle4App::RunMidiDeviceDialog() {
    if (!m_playback || !m_settings)
        return false;
    if (m_playback->DeviceManager() == nullptr)
        OpenMidiDevices();
    CMidiDeviceManager* devices = m_playback->DeviceManager();
    if (devices == nullptr)
        return false;
    CTimerLibrary& library = m_playback->Library();
    CMidiDeviceDialog dialog(*m_settings, [&library, devices] {
        CMidiDeviceDialog::TDevices listed;
        listed.inputs = ListMidiInputNames(library);
        listed.outputs = ListMidiOutputNames(library);
        listed.inputMask = devices->InputMask();
        listed.outputMask = devices->OutputMask();
        return listed;
    });
    dialog.SetModWheelForVelocity(GetSettingBool(kSettingModWheelForVelocity));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SetSettingBool(kSettingModWheelForVelocity, dialog.IsModWheelForVelocity());
    devices->SetOutputMask(dialog.OutputMask());
    devices->SetInputMask(dialog.InputMask());
    for (int index = 0; CCorvanelle4Doc* document = DocumentAt(index); ++index)
        document->ReassignInstruments();
    if (library.IsLoaded())
        library.EnableSound(devices->OutputMask());
    // Echo goes on with the devices now chosen.
    m_playback->StopEcho();
    m_playback->StartEchoIfEnabled();
    return true;
}

void CCorvanelle4App::RunVstSetupDialog(int& modWheelForVelocity) {
    CNativePlaybackSetupDialog::TServices services;
    services.readList = [this] { return GetSettingString(kSettingVstPluginList); };
    services.storeList = [this](const std::string& list) { SetSettingString(kSettingVstPluginList, list); };
    services.choosePlugin = [this]() -> std::optional<std::string> {
        if (IDialogScript* script = m_boxes.Script())
            return script->OpenFileName();
        const QString name = QFileDialog::getOpenFileName(m_mainFrame.get(), QString(), QString(),
                                                          QStringLiteral("VST plugins (*.so);;All Files (*)"));
        return name.isEmpty() ? std::nullopt : std::optional<std::string>(name.toStdString());
    };
    CNativePlaybackSetupDialog dialog(std::move(services), m_mainFrame.get());
    dialog.SetOption(modWheelForVelocity);
    if (IDialogScript* script = m_boxes.Script())
        script->VstSetupDialog(dialog);
    else
        dialog.exec();
    modWheelForVelocity = dialog.Option();
}

bool CCorvanelle4App::HasPluginHost() const {
    return CurrentNativeSoundsPlayer() != nullptr;
}

bool CCorvanelle4App::IsPluginEditorOpen() const {
    const CNativeSoundsPlayer* player = CurrentNativeSoundsPlayer();
    return player && player->IsEditorVisible(0);
}

void CCorvanelle4App::SetPluginEditorOpen(bool open) {
    if (CNativeSoundsPlayer* player = CurrentNativeSoundsPlayer())
        open ? player->ShowEditor(0) : player->HideEditor(0);
}

void CCorvanelle4App::ApplyEchoSetting() {
    if (m_playback)
        m_playback->StartEchoIfEnabled();
}

void CCorvanelle4App::ForgetPlayback(CCorvanelle4Doc& document) {
    if (m_playback && document.GetMidi())
        m_playback->OnModelDestroyed(*document.GetMidi());
}

CMidiConsole* CCorvanelle4App::OpenPlaybackConsole(CCorvanelle4Doc& document) {
    CMidiConsole::TServices services;
    services.playback = [this] { return m_playback.get(); };
    // The console's buttons act as the document's own commands while it is the active one.
    services.documentCommand = [this](CCorvanelle4Doc& target, int command) {
        if (ActiveDocument() == &target)
            m_documentCommands.OnCommand(command);
    };
    services.settings = this;
    services.instrumentSettings = InstrumentSettingsDialog();
    return ShowPlaybackConsole(document, services);
}

void CCorvanelle4App::MidiFrameActivated(CMidiBaseFrame& frame) {
    // A MIDI window shows the MIDI documents' tool bars, whichever document it belongs to.
    if (m_mainFrame)
        m_mainFrame->UpdateToolbarsForDocKind(kDocKindMidi, false);
    CMidiConsole* console = CMidiConsole::Instance();
    CCorvanelle4Doc* document = frame.View().GetDocument();
    // Compared with the console's own document rather than the window left: going through another document's
    // score window on the way must not leave the console behind.
    if (!console || !document || !console->IsFollowingActiveDocument() || console->Document() == document)
        return;
    console->CloseQuietly();
    OpenPlaybackConsole(*document);
}

int CCorvanelle4App::RunFilledDialog(CDialog& dialog, const std::function<void()>& initialise) {
    if (initialise)
        initialise();
    if (m_script == nullptr)
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    // The script fills the controls as the user would, then presses OK (1) or Cancel.
    if (m_script->ScoreDialog(dialog) != 1) {
        dialog.reject();
        return 2;
    }
    if (dialog.result() != QDialog::Accepted)
        dialog.accept();
    return dialog.result() == QDialog::Accepted ? 1 : 2;
}

std::function<bool(std::vector<CMidiDeviceRecord>& ports)> CCorvanelle4App::InstrumentSettingsDialog() {
    return [this](std::vector<CMidiDeviceRecord>& ports) {
        TInstrumentSettingsServices services;
        services.customNames = &m_customNames;
        if (m_folders && !m_folders->UserFolder().empty()) {
            std::error_code error;
            std::filesystem::create_directories(m_folders->UserFolder(), error);
            services.customNamesFolder = m_folders->UserFolder();
        }
        services.rememberedFile = GetSettingString(kSettingCustomNamesFile);
        services.rememberFile = [this](const std::string& path) { SetSettingString(kSettingCustomNamesFile, path); };
        services.showError = [this](const std::string& text) {
            m_boxes.Show(text, "INSTRUMENT SETTINGS", EMessageIcon::Exclamation);
        };
        if (m_script != nullptr) {
            services.chooseFile = [this](bool save, const std::string& proposed) -> std::optional<std::string> {
                int filter = 1;
                return save ? m_script->SaveFileName(proposed, filter) : m_script->OpenFileName();
            };
            services.runCustom = [this](CInstrumentSettingsDialogCustom& custom) {
                return RunFilledDialog(custom, nullptr);
            };
        }
        CInstrumentSettingsDialog dialog(ports, services, m_mainFrame.get());
        return RunFilledDialog(dialog, [&dialog] { dialog.OnInitDialog(); }) == 1;
    };
}

void CCorvanelle4App::RunInstrumentSettings() {
    if (!m_playback)
        return;
    if (m_playback->DeviceManager() == nullptr)
        OpenMidiDevices();
    CMidiDeviceManager* devices = m_playback->DeviceManager();
    if (devices == nullptr || !devices->EditInstrumentSettings(InstrumentSettingsDialog()))
        return;
    // Channels that changed between drums and instruments take their instruments anew.
    for (int index = 0; CCorvanelle4Doc* document = DocumentAt(index); ++index)
        document->ReassignInstruments();
}

void CCorvanelle4App::SetUpPlaybackCommands() {
    // Play/Pause, Stop and the other transport commands act on the active document.
    SetUpDocumentPlaybackCommands();
}

// To the beginning, Play/Pause and Stop act as the Playback menu's commands on the active document; Record arms
// (or disarms) a recording of the active document.
class CCorvanelle4App::CDocumentTransport : public ITransport {
public:
    explicit CDocumentTransport(CCorvanelle4App& app) : m_app(app) {}
    void Rewind() override {
        CCorvanelle4Doc* document = m_app.ActiveDocument();
        if (!m_app.m_playback || document == nullptr || document->GetMidi() == nullptr)
            return;
        CMidi& model = *document->GetMidi();
        if (m_app.m_playback->IsPlaying() && m_app.m_playback->GetAttachedModel() == &model)
            m_app.m_playback->GoToTime(0);
        else
            m_app.m_playback->GetPlayController(model)->Reset();
    }
    void Stop() override { m_app.m_router.Route(kCmdPlaybackStop); }
    void PlayPause() override { m_app.m_router.Route(kCmdPlaybackPlayPause); }
    void Record() override {
        if (CCorvanelle4Doc* document = m_app.ActiveDocument())
            document->OnRecord();
    }
    bool CanRecord() const override {
        CCorvanelle4Doc* document = m_app.ActiveDocument();
        return document != nullptr && document->GetMidi() != nullptr && document->CanRecord();
    }

private:
    CCorvanelle4App& m_app;
};

ITransport* CCorvanelle4App::ActiveTransport() {
    const CCorvanelle4Doc* document = ActiveDocument();
    if (document == nullptr || !document->IsScoreDocument())
        return nullptr;
    if (!m_transport)
        m_transport = std::make_shared<CDocumentTransport>(*this);
    return m_transport.get();
}

void CCorvanelle4App::EnsurePlaybackWindow() {
    if (!m_playback)
        CreatePlayback();
}

void CCorvanelle4App::StopPlayingOrRecording() {
    if (m_playback && (m_playback->IsPlaying() || m_playback->IsRecording()))
        m_playback->Stop();
}

bool CCorvanelle4App::IsTimerLibraryBound() const {
    return m_playback && m_playback->IsTimerLibraryLoaded();
}

void CCorvanelle4App::AllNotesOff() {
    if (IsTimerLibraryBound())
        m_playback->Library().AllNotesOff();
}

void CCorvanelle4App::ApplyEcho() {
    ApplyEchoSetting();
}

void CCorvanelle4App::SwitchEchoOff() {
    if (m_playback)
        m_playback->StopEcho();
}

void CCorvanelle4App::SendTempoWord(std::uint32_t word) {
    if (IsTimerLibraryBound())
        m_playback->Library().MidiMessage(word, -1);
}

void CCorvanelle4App::ReassignAllInstruments() {
    corv::ReassignAllInstruments(AllDocuments(), m_playback ? m_playback->DeviceManager() : nullptr, {});
}

void CCorvanelle4App::RecalcAllScores() {
    corv::RecalcAllScores(AllDocuments());
}

}  // namespace corv
