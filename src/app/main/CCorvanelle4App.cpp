/*
 * Runs the desktop application: its start-up steps, its commands, the open documents with their
 * windows, and the dialogs that documents and views ask for. Commands go through m_router, whose
 * target chain is put together from the active window outwards to the application. m_documents
 * owns each open document along with a list of its frames; the frames report their closing to
 * FrameClosed, and the entry goes with its last frame. Many dialogs have two paths: with m_script
 * set the script answers, otherwise the real window is shown. ExitInstance takes the parts down in
 * a fixed order, because several hold references to others.
 */
#include "app/main/CCorvanelle4App.h"
#include "app/main/ScoreEditorDialogs.h"
#include "app/main/ScoreViewKeyFilter.h"
#include "app/main/TextStylesDialogs.h"
#include "app/shell/CScoreViewKeys.h"
#include "app/ui/CImageView.h"
#include "app/ui/CMidi2ScoreDialog.h"

#include "app/main/AllDocuments.h"
#include "app/main/CAboutDlg.h"
#include "app/main/CDocumentPageSetupDlg.h"
#include "app/main/CMainFrame.h"
#include "app/main/CMainFrameCommands.h"
#include "app/main/CNewDocumentDialog.h"
#include "app/main/CRecognitionDlg.h"
#include "app/main/CRecognitionWarningDlg.h"
#include "app/main/CSplash.h"
#include "app/main/CTaskDlg.h"
#include "app/main/CTempoDlg.h"
#include "app/main/CUnavailableInterchange.h"
#include "app/main/MidiEditClipboard.h"
#include "app/main/PaletteCustomDialogs.h"
#include "app/main/PcKeyboardFilter.h"
#include "app/main/ScoreViewOptions.h"
#include "app/main/SymbolPropertyDialogs.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CDialogDocumentPageSetup.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/CNewEmfDlg.h"
#include "app/shell/CommandIds.h"
#include "app/shell/FileTypes.h"
#include "app/shell/InstrumentTemplateNames.h"
#include "app/shell/MidiToScoreConverter.h"
#include "app/shell/NewScoreBuilder.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCVMiniConsole.h"
#include "app/ui/CCVStatusBar.h"
#include "app/ui/CChildFrame.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/CMidiBaseFrame.h"
#include "app/ui/CPaletteWindows.h"
#include "app/ui/CScanViewWindow.h"
#include "app/ui/IDialogScript.h"
#include "app/ui/MenuSearch.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "editor/CScoreEditor.h"
#include "imaging/CScanSession.h"
#include "midi/CMidi.h"
#include "model/CAutosaveFile.h"
#include "model/CScore.h"
#include "model/INoteAuditioner.h"
#include "platform/audio/CRtAudioSink.h"
#include "platform/audio/WaveSound.h"
#include "platform/desktop/DefaultApplication.h"
#include "platform/desktop/LocalPrinters.h"
#include "platform/gdi/qt/QtGuiRuntime.h"
#include "playback/CMidiPlayback.h"
#include "playback/CNativeSoundsPlayer.h"
#include "playback/CPcKeyboardInput.h"
#include "playback/VstWindows.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/PropertyIds.h"
#include "settings/FolderPaths.h"
#include "settings/NewScoreSettings.h"
#include "settings/ProfileValues.h"
#include "view/CCorvanelle4View.h"
#include "view/IKeyboardState.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

namespace corv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecentSection = "Recent File List";
constexpr const char* kVersionText = "0.1";
// The About box's sound, in the program's data folder.
constexpr const char* kAboutSoundFile = "sounds/about.wav";
// The application's default page type (0 Letter, 1 A4, 2 Legal) and orientation (0 portrait, 1 landscape).
constexpr std::int32_t kPrefPaperKind = 0x32;
constexpr std::int32_t kPrefPaperOrientation = 0x33;

// Milliseconds of a monotonic clock, wrapping as a 32-bit tick count does.
std::uint32_t TickCount() {
    // The cast keeps the low 32 bits, so the count starts over after about 49.7 days. An unsigned
    // difference stays right across one wrap: from 4294967290 to 10 it gives 16.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The About box's sound: the program's short WAVE through its audio output. A missing or damaged file is
// silent; without an output device Play fails and the box goes on.
class CWaveAboutSound : public IAboutSound {
public:
    CWaveAboutSound(IAudioSink& output, std::optional<TWaveSound> wave) : m_output(output), m_wave(std::move(wave)) {}
    // Without a wave the output is not touched at all, and the caller gets the same false as for a
    // failed start.
    bool Play() override { return m_wave && m_output.Play(*m_wave); }
    void Stop() override { m_output.Stop(); }

private:
    // Not owned: the output must outlive this object.
    IAudioSink& m_output;
    std::optional<TWaveSound> m_wave;
};
// The type of the uncompressed MusicXML files the score is handed over as.
constexpr const char* kMusicXmlMimeType = "application/vnd.recordare.musicxml+xml";

std::string Str(int id) {
    return std::string(GetString(id));
}

// Builds the single string Qt's file dialogs expect. A filter named "Score" with the patterns
// "*.a;*.b" becomes "Score (*.a *.b)", and the entries are joined with ";;". The replacement
// covers the name too, so no semicolon inside an entry can be taken for a separator.
QString FilterString(const std::vector<TFileFilter>& filters) {
    QStringList parts;
    for (const TFileFilter& filter : filters)
        parts << QString::fromStdString(filter.name + " (" + filter.patterns + ")").replace(';', ' ');
    return parts.join(QStringLiteral(";;"));
}

}  // namespace

// One open document and its windows. `kind` is a bit value that CountDocuments tests against a
// mask. The frames are plain pointers to windows that delete themselves when closed, so each must
// leave the list in FrameClosed before it is gone.
struct CCorvanelle4App::TOpenDocument {
    std::unique_ptr<CCorvanelle4Doc> document;
    int kind = kDocKindScore;
    std::vector<CChildFrame*> frames;
};

CCorvanelle4App::CCorvanelle4App(IDialogScript* script)
    : m_script(script), m_router([this] {
          // Goes from the narrowest target to the widest: the active image, score or MIDI window,
          // then the document commands while there is an active document, then the main frame's
          // commands and the application's. The active window is looked up when the chain is asked
          // for, so nothing has to be registered again when the user changes windows.
          std::vector<ICommandTarget*> chain;
          if (CImageFrame* image = ActiveImageFrame())
              chain.push_back(image);
          if (m_mainFrame)
              if (auto* frame = dynamic_cast<CDIZFrame*>(m_mainFrame->MdiArea()->activeSubWindow()))
                  chain.push_back(frame);
          if (m_mainFrame)
              if (auto* frame = dynamic_cast<CMidiBaseFrame*>(m_mainFrame->MdiArea()->activeSubWindow()))
                  chain.push_back(frame);
          if (ActiveDocument() != nullptr)
              chain.push_back(&m_documentCommands);
          chain.push_back(m_frameCommands.get());
          chain.push_back(&m_appCommands);
          return chain;
      }) {
    m_tickCount = TickCount;
    m_boxes.SetScript(script);
    m_scoreClipboard.SetPasteDialog(&m_pasteAsker);
    m_scoreClipboard.SetPreferences(this);
    // The first argument posts a job to the event loop of the application object's thread. Work
    // running on another thread can therefore ask for a message box through the queue without
    // touching a window itself.
    m_uiQueue = std::make_unique<CUiRequestQueue>(
        [](std::function<void()> job) { QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection); },
        m_boxes);
    m_unavailable = std::make_unique<CUnavailableInterchange>([this] {
        m_uiQueue->Call([this] {
            m_boxes.ShowId(kStrFormatUnavailable, EMessageIcon::Exclamation);
            return 0;
        });
    });
    // Holds a reference to *m_unavailable, so that object is made first and must stay as long as
    // this one.
    m_interchange = std::make_unique<CMidiFileInterchange>(*m_unavailable);
    m_ownMidiClipboard = std::make_unique<CMidiEditClipboard>();
    m_midiEditClipboard = m_ownMidiClipboard.get();
    SetUpCommands();
}

CCorvanelle4App::~CCorvanelle4App() {
    // The exit may already have run by now; m_exited makes a second call return at once.
    ExitInstance();
}

bool CCorvanelle4App::InitInstance(const TStartCommand& command) {
    // Taken before the start-up steps, so their time counts as running time. m_timingRun records
    // that a start time exists: an object destroyed without InitInstance adds nothing to the
    // stored total.
    m_startTicks = m_tickCount();
    m_timingRun = true;
    return RunStartup(*this, command);
}

void CCorvanelle4App::ExitInstance() {
    if (m_exited)
        return;
    m_exited = true;
    if (m_timingRun) {
        // This run's seconds join those of the earlier runs (unsigned: the tick count wraps).
        const std::uint32_t seconds = (m_tickCount() - m_startTicks) / 1000;
        // Whole seconds are added and the rest is dropped: with 3600 stored, a run of 125400 ms
        // makes it 3725. This happens first in the shutdown, while everything the settings need is
        // still there.
        SetSettingDword(CAboutDlg::kSettingRunningSeconds,
                        GetSettingDword(CAboutDlg::kSettingRunningSeconds) + seconds);
        m_timingRun = false;
    }
    // The queued jobs reach the message boxes and windows through this object, so the queue is
    // closed while all of those still exist.
    m_uiQueue->Close();
    for (const auto& entry : m_documents)
        ForgetPlayback(*entry->document);
    // The program's note auditioner forwards to the playback: no note may be auditioned once it is gone.
    SetNoteAuditioner(nullptr);
    m_playback.reset();
    // The timer library outlives the application; the player it opened plays to this application's wave output,
    // so it is closed before the output goes.
    if (CNativeSoundsPlayer* player = CurrentNativeSoundsPlayer())
        CustomMidiOutClose(player);
    SetNativeSoundsSetup({});
    SetVstWindowFactory(nullptr);
    // The documents go before the main window. A frame that reports its closing after this point
    // finds no entry in FrameClosed, which then does nothing, and a pane asked for late finds its
    // document gone in the same way.
    m_documents.clear();
    m_frameCommands.reset();
    m_paletteWindows.reset();
    m_magnifier.OnDestroy();
    m_mainFrame.reset();
    m_splash.reset();
}

void CCorvanelle4App::SetUpCommands() {
    SetUpCdWriterCommand();
    SetUpScanCommands();
    m_appCommands.On(kCmdFileNew, [this] { OnFileNew(0, 0); });
    m_appCommands.On(kCmdNewMidi, [this] { OnFileNew(RequestFlags::kNewMidi, 1); });
    m_appCommands.On(kCmdMidiInput, [this] { OnFileNew(RequestFlags::kNewMidi | RequestFlags::kMidiInput, 1); });
    m_appCommands.On(kCmdRecognize, [this] { OnRecognize(); });
    m_appCommands.On(kCmdFileOpen, [this] { OnFileOpen(); });
    m_appCommands.On(kCmdOpenFile, [this] {
        m_requestFlags |= RequestFlags::kKeepOpenFilter;
        SetSettingInt(0xb1, 1);
        OnFileOpen();
    });
    // The second function sets the state of the menu item: it is disabled as long as no last file
    // is stored.
    m_appCommands.On(
        kCmdOpenLastFile, [this] { OpenDocument(GetSettingString(CCorvanelle4Doc::kSettingLastDizFile)); },
        [this](CCmdUI& state) { state.Enable(!GetSettingString(CCorvanelle4Doc::kSettingLastDizFile).empty()); });
    m_appCommands.On(kCmdAppExit, [this] {
        if (m_mainFrame)
            m_mainFrame->close();
    });
    m_appCommands.On(kCmdTileWindows, [this] {
        if (m_mainFrame)
            m_mainFrame->MdiArea()->tileSubWindows();
    });
    m_documentCommands.On(kCmdFileSave, [this] {
        if (CCorvanelle4Doc* document = ActiveDocument())
            OnFileSave(*document);
    });
    m_documentCommands.On(kCmdFileSaveAs, [this] {
        if (CCorvanelle4Doc* document = ActiveDocument())
            OnFileSaveAs(*document);
    });
    // The menu texts name the edit the command takes back or does again.
    for (const bool undo : {true, false}) {
        // One body serves both commands; `undo` is copied into the functions because the loop
        // variable does not live on. For an edit named "Insert" the item reads "&Undo Insert"
        // followed by its shortcut. With no document or nothing to undo the name is empty, the
        // item is disabled and shows the bare verb.
        m_documentCommands.On(
            undo ? kCmdEditUndo : kCmdEditRedo,
            [this, undo] {
                if (CCorvanelle4Doc* document = ActiveDocument())
                    UndoSteps(*document, undo, 1);
            },
            [this, undo](CCmdUI& state) {
                const CCorvanelle4Doc* document = ActiveDocument();
                const std::string name = document == nullptr ? std::string()
                                         : undo              ? document->GetUndoName()
                                                             : document->GetRedoName();
                state.Enable(!name.empty());
                state.SetText(std::string(undo ? "&Undo" : "&Redo") + (name.empty() ? "" : " " + name) +
                              (undo ? "\tCtrl+Z" : "\tCtrl+Y"));
            });
    }
    m_documentCommands.On(
        kCmdConvertMidiToScore, [this] { ConvertActiveMidiToScore(); },
        [this](CCmdUI& state) {
            const CCorvanelle4Doc* document = ActiveDocument();
            // A busy document is excluded too, so a conversion cannot be started from the menu
            // while other work on the same document is running.
            state.Enable(document && document->CanConvertMidiToScore() && !document->IsBusy());
        });
    m_documentCommands.On(
        kCmdDefaultTempo,
        [this] {
            if (CCorvanelle4Doc* document = ActiveDocument())
                document->OnDefaultTempo();
        },
        [this](CCmdUI& state) { state.Enable(ActiveDocument() && ActiveDocument()->IsScoreDocument()); });
    SetUpPlaybackCommands();
    SetUpApplicationCommands();
    SetUpScoreDialogCommands();
    SetUpDrumTrackCommands();
    SetUpScoreViewCommands();
    SetUpInstrumentTemplatesCommand();
    SetUpSetupDialogCommands();
    SetUpScorePdfCommand();
}

// The three references carry values in and out. On Cancel they keep what the caller passed,
// because the dialog works on its own `values`. A script can change the beats per minute but not
// the beat unit or the dot.
bool CCorvanelle4App::RunTempoDialog(int& beatUnit, bool& dotted, int& beatsPerMinute) {
    if (m_script) {
        const std::optional<int> chosen = m_script->DefaultTempo(beatsPerMinute);
        if (chosen)
            beatsPerMinute = *chosen;
        return chosen.has_value();
    }
    CTempoValues values;
    values.beatUnit = beatUnit;
    values.dots = dotted ? 1 : 0;
    values.beatsPerMinute = beatsPerMinute;
    CTempoDlg dialog(values, m_mainFrame.get());
    if (dialog.DoModal() != 1)
        return false;
    beatUnit = values.beatUnit;
    // The caller knows just dotted or not, so any number of dots other than 0 comes back as true.
    dotted = values.dots != 0;
    beatsPerMinute = values.beatsPerMinute;
    return true;
}

CInstrumentTemplateTable CCorvanelle4App::ProgramInstrumentTemplates() {
    return m_folders ? CInstrumentTemplateTable(*m_folders) : CInstrumentTemplateTable();
}

// Start-up steps.

void CCorvanelle4App::InitFramework() {
    QApplication::setApplicationName(QString::fromStdString(Str(kStrAppTitle)));
}

void CCorvanelle4App::FindProgramFolder() {
    // Installed: <prefix>/bin/corvanelle with data in <prefix>/share/corvanelle; in the build tree the sources'
    // data folder.
    const fs::path binary = GetProgramFileFolder();
    // Two parent steps take a path such as /usr/bin/corvanelle to /usr, so the data is looked for
    // in /usr/share/corvanelle. If that folder does not exist, the path fixed when the program was
    // built is used instead.
    fs::path data = binary.parent_path().parent_path() / "share" / "corvanelle";
    if (!fs::exists(data))
        data = fs::path(CORV_SOURCE_DATA_DIR);
    m_folders = std::make_unique<CDataFolders>(CDataFolders::ForUser(data));
}

void CCorvanelle4App::ShowSplash() {
    m_splash = std::make_unique<CSplash>();
    m_splash->ShowSplash();
}

void CCorvanelle4App::OpenSettings() {
    m_settings = std::make_unique<CIniSettingsStore>(CIniSettingsStore::DefaultPath());
    // The property functions get a plain pointer; m_settings keeps the ownership, so it must not
    // be replaced while settings are still read or written through that pointer.
    SetSettingsStore(m_settings.get());
}

bool CCorvanelle4App::CheckMusicFont() {
    // The score panes draw every music symbol in this face, so it is registered with the font database for
    // this process: the user need not install it.
    if (m_folders)
        if (const auto font = m_folders->FindForReading("fonts/bravura/Bravura.otf"); font && LoadMusicFont(*font))
            return true;
    // Reached in three cases: no data folder is known, the font file is not found, or it cannot be
    // loaded. All of them show the same message and answer false.
    m_boxes.ShowId(kStrMusicFontOld, EMessageIcon::Exclamation);
    return false;
}

// Reads File1 to File<count> and skips missing or empty entries, so gaps close up: with a path in
// File1 and File3 and nothing in File2, the list has two items. OpenSettings must have run, since
// m_settings is used without a check.
void CCorvanelle4App::LoadRecentFiles(int count) {
    m_recentFiles.clear();
    for (int i = 1; i <= count; ++i)
        if (auto path = m_settings->ReadText(kRecentSection, "File" + std::to_string(i)); path && !path->empty())
            m_recentFiles.push_back(*path);
}

void CCorvanelle4App::DetectPdfPrinters() {
    m_pdfPrinters = FindPdfPrinters(EnumerateLocalPrinters());
}

// DetectPdfPrinters must run before this, because the loop below reads m_pdfPrinters, whose index
// is the driver's preference value. It starts at 1 and ends at the first hit: with drivers 2 and 3
// present the default becomes 2. When none is present the default is left untouched.
void CCorvanelle4App::DeclarePreferencesAndSettings() {
    TAppDeclarationInputs inputs;
    inputs.documentsFolder = GetMyDocumentsFolder();
    // The first known PDF printer driver the print server offers is the driver until the user picks one.
    for (std::size_t driver = 1; driver < m_pdfPrinters.size() && inputs.pdfDriverDefault == 0; ++driver)
        if (m_pdfPrinters[driver])
            inputs.pdfDriverDefault = static_cast<std::int32_t>(driver);
    // A temporary table that serves just to supply the names. The user's own template file is
    // added when the data folders are known.
    CInstrumentTemplateTable templates;
    if (m_folders)
        templates.LoadUserFile(*m_folders);
    FillInstrumentTemplateNames(templates, inputs.instrumentTemplateNames);
    inputs.noteKeys = CPcKeyboardInput::DefaultKeyCodes();
    DeclarePreferencesPages(*this, inputs);
    DeclareAppProperties(*this, inputs);
}

// Copies the shipped sample files into a folder below the user's documents. Every failure is
// passed over in silence: without a documents folder, a target folder or samples, the program
// starts all the same.
void CCorvanelle4App::InstallSampleFiles() {
    const std::string documents = GetMyDocumentsFolder();
    if (documents.empty() || !m_folders)
        return;
    const fs::path target = fs::path(documents) / Str(kStrSampleFilesFolder);
    std::error_code error;
    fs::create_directories(target, error);
    const fs::path samples = m_folders->ProgramFolder() / "samples";
    // `error` is tested before is_directory is called, because that call writes its own result
    // into the same variable and would hide a failed create_directories.
    if (error || !fs::is_directory(samples, error))
        return;
    for (const auto& entry : fs::directory_iterator(samples, error)) {
        const fs::path destination = target / entry.path().filename();
        if (!entry.is_regular_file() || fs::exists(destination))
            continue;  // a sample the user already has is never overwritten
        // A copy that broke off is removed; otherwise the next start would find the partial file,
        // take it for the user's own and leave it there. With skip_existing, a file that appeared
        // in the meantime makes copy_file answer false without an error, and that file is kept.
        std::error_code copyError;
        if (!fs::copy_file(entry.path(), destination, fs::copy_options::skip_existing, copyError) && copyError)
            fs::remove(destination, copyError);
    }
}

void CCorvanelle4App::CreateUserDataFolder() {
    if (m_folders) {
        // The error code keeps a failure from throwing; it is not looked at, so start-up goes on
        // without the folder.
        std::error_code error;
        fs::create_directories(m_folders->UserFolder(), error);
    }
}

// An empty string means that there is no autosave folder, either because the data folders are
// unknown or because none could be had. HasAutosaveFiles then reports no files.
std::string CCorvanelle4App::AutosaveFolder() {
    if (!m_folders)
        return {};
    return CAutosaveFile::GetAutosaveFolder(m_folders->UserFolder().string()).value_or(std::string());
}

bool CCorvanelle4App::HasAutosaveFiles() {
    const std::string folder = AutosaveFolder();
    return !folder.empty() && CAutosaveFile::AnyRecoveryFile(folder);
}

void CCorvanelle4App::LoadCursorLibrary() {
    // The library ships with the program; it is not one of the files a user keeps a copy of.
    if (!m_folders || !m_cursors.Load(m_folders->ProgramFolder() / "cursors"))
        m_boxes.ShowId(kStrCursorLibraryMissing, EMessageIcon::Exclamation);
}

bool CCorvanelle4App::RegisterTemplates() {
    m_templateExtensions = TemplateExtensionLists();
    return m_templateExtensions.size() == 3;
}

// Builds the main window and everything that hangs on it. The frame comes first because the
// magnifier, the message boxes, the palettes and the dialogs take it as their parent. OpenSettings
// has to run earlier, or the magnifier gets no store and the saved palette placements are skipped.
// The answer is false when the palettes cannot be created.
bool CCorvanelle4App::CreateMainWindow() {
    m_mainFrame = std::make_unique<CMainFrame>(m_router);
    // Every key press is offered to the computer-keyboard drum kit first; it takes keys only while a drum-kit
    // recording runs.
    GetPcKeyboardInput().LoadKeyMap(*this);
    // The filter is a child of the main window and is destroyed with it; Qt then takes it off the
    // application's filter list by itself.
    qApp->installEventFilter(new CPcKeyboardFilter(GetPcKeyboardInput(), m_mainFrame.get()));
    m_magnifier.SetSettingsStore(m_settings.get());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        // QRect's right() and bottom() name the last pixel inside, while this rectangle takes
        // edges just outside. A screen from 0 with a width of 1920 has right() 1919, and the added
        // 1 gives 1920.
        m_magnifier.SetWorkArea({work.left(), work.top(), work.right() + 1, work.bottom() + 1});
    }
    m_magnifier.SetWindowFactory([this](CZoomWnd& owner, const TScreenRect& placement) {
        return std::make_unique<CScanViewWindow>(owner, placement, m_mainFrame.get());
    });
    m_boxes.SetParent(m_mainFrame.get());
    m_mainFrame->StatusBar()->SetActions({
        [this](int command) { PostCommand(command); },
        [this](int command) { return m_router.Route(command); },
        [this](std::uint32_t flags) { m_requestFlags |= flags; },
        [this] { return FindMenuWithCommand(m_mainFrame->menuBar(), kCmdZoomFirst); },
        [this](int textId) { m_boxes.ShowId(textId, EMessageIcon::Exclamation); },
    });
    m_mainFrame->SetUndoListOwner({
        [this]() -> COperationHistory* {
            CCorvanelle4Doc* document = ActiveDocument();
            return document != nullptr ? &document->GetHistory() : nullptr;
        },
        [this](bool undo, int steps) {
            if (CCorvanelle4Doc* document = ActiveDocument())
                UndoSteps(*document, undo, steps);
        },
    });
    // Asks about the modified documents one after another. A Cancel or a save that fails stops the
    // closing at once, though documents saved before it stay saved. The palette placements are
    // applied and written after all documents have agreed, so a closing that was called off does
    // not store them.
    m_mainFrame->SetCloseQuery([this] {
        for (auto& entry : m_documents)
            if (!SaveModified(*entry->document))
                return false;
        m_paletteManager.ApplyPlacements(true);
        if (m_settings)
            WriteProfileBinaryById(*m_settings, kProfilePalettes, m_paletteManager.SavePlacements());
        return true;
    });

    if (CCVMiniConsole* console = m_mainFrame->MiniConsole())
        console->TempoSlider()->SetSink(this);
    CPaletteWindows::TEnvironment environment;
    environment.mainWindow = m_mainFrame.get();
    environment.cursors = &m_cursors;
    environment.message = [this](const std::string& text) {
        m_boxes.Show(text, std::string(), EMessageIcon::Exclamation);
    };
    environment.customDialog = [this](int command, TCustomToolValues& values) {
        if (m_script)
            return m_script->PaletteCustomValues(command, values);
        return RunPaletteCustomDialog(command, values, m_mainFrame.get());
    };
    environment.focusView = [this] {
        if (QMdiSubWindow* window = m_mainFrame->MdiArea()->activeSubWindow())
            window->setFocus();
    };
    TToolBoxServices services;
    // The two services differ in time: `post` hands the command to the main window's Post, while
    // `send` has it routed before returning to the tool box.
    services.post = [this](int command) { PostCommand(command); };
    services.send = [this](int command) { m_router.Route(command); };
    m_paletteWindows = std::make_unique<CPaletteWindows>(services, environment);
    if (!m_paletteManager.Create(*m_paletteWindows, *this))
        return false;
    m_paletteWindows->SetManager(&m_paletteManager);
    // The buffer has 4 bytes for each palette bar. Without a settings store or a stored value
    // `saved` stays empty, so LoadPlacements can tell a missing value from one full of zeros.
    std::optional<std::vector<std::uint8_t>> saved;
    if (std::vector<std::uint8_t> bytes(4 * kPaletteBarCount);
        m_settings && GetProfileBinaryById(*m_settings, kProfilePalettes, bytes))
        saved = bytes;
    m_paletteManager.LoadPlacements(saved);
    // Every palette tool is a command: the manager selects it and the score panes insert with it (a tool chosen
    // in Delete or Select mode would otherwise do nothing at the next click).
    for (int tool = kFirstPaletteTool; tool <= kLastPaletteTool; ++tool)
        m_appCommands.On(tool, [this, tool] {
            m_paletteManager.SetEditModeFlags(kExclusiveModes, kModeInsert);
            m_paletteManager.SelectPaletteTool(tool);
        });
    // Comes after the palette manager has been set up, because the commands work on it. The last
    // argument lets them ask at any time whether a score is open.
    m_frameCommands =
        std::make_unique<CMainFrameCommands>(*m_mainFrame, m_mainFrame->MiniConsole(), m_paletteManager, *this, *this,
                                             [this] { return CountDocuments(kDocKindScore) > 0; });
    // With the main window as the context object, the connection ends when that window is
    // destroyed. Qt also sends this signal with a null window when none is active; the cast then
    // gives null and the MIDI step is skipped.
    QObject::connect(m_mainFrame->MdiArea(), &QMdiArea::subWindowActivated, m_mainFrame.get(),
                     [this](QMdiSubWindow* window) {
                         ActivePaletteDocumentChanged();
                         if (auto* midi = dynamic_cast<CMidiBaseFrame*>(window))
                             MidiFrameActivated(*midi);
                     });
    SetUpRecovery();
    return true;
}

// Gives the palettes the state of the score that became active. When a MIDI window becomes active
// while a score is still open, neither branch applies and the palettes keep the state they had;
// they are cleared once no score is left.
void CCorvanelle4App::ActivePaletteDocumentChanged() {
    CCorvanelle4Doc* document = ActiveDocument();
    if (document != nullptr && document->IsScoreDocument())
        m_paletteManager.SetCurrentState(document->GetPaletteState());
    else if (CountDocuments(kDocKindScore) == 0)
        m_paletteManager.SetCurrentState(nullptr);
}

std::vector<CCorvanelle4Doc*> CCorvanelle4App::AllDocuments() const {
    std::vector<CCorvanelle4Doc*> documents;
    for (const auto& entry : m_documents)
        documents.push_back(entry->document.get());
    return documents;
}

void CCorvanelle4App::LoadCustomInstrumentNames() {
    m_customNames.LoadStartupCustomInstrumentNames(GetSettingString(kSettingCustomNamesFile));
}

bool CCorvanelle4App::IsScannerInstalled() {
    // The scanner library answers whether scanning can work at all; which scanners are attached is asked only
    // when the user scans.
    CScanSession session;
    return session.OpenSourceManager();
}

void CCorvanelle4App::LookupNotationProgram() {
    m_notationProgram = FindDefaultApplicationCommand(kMusicXmlMimeType);
}

// Hands the command to the main window instead of routing it on the spot, so the caller's own
// handler can finish first. Without a main window the command is dropped.
void CCorvanelle4App::PostCommand(int commandId) {
    if (m_mainFrame)
        m_mainFrame->Post([this, commandId] { m_router.Route(commandId); });
}

void CCorvanelle4App::ShowMainWindow() {
    if (m_splash)
        m_splash->CloseSplash();
    m_mainFrame->show();
    m_mainFrame->activateWindow();
    m_mainFrame->setAcceptDrops(true);
}

void CCorvanelle4App::ShowCongratulation(const std::string& text) {
    m_boxes.Show(text, Str(kStrAppTitle), EMessageIcon::Information);
}

void CCorvanelle4App::ShowAboutBox() {
    RunAboutBox(true);
}

void CCorvanelle4App::RunAboutBox(bool autoClose) {
    // With a script, the first start's box is a message the script answers; Help > About always shows the box.
    if (m_script && autoClose) {
        m_boxes.Show(Str(kStrAppTitle) + "\nVersion " + kVersionText, Str(kStrAppTitle), EMessageIcon::Information);
        return;
    }
    TAboutEnvironment environment;
    environment.settings = this;
    environment.tickCount = m_tickCount;
    environment.startTicks = m_startTicks;
    environment.modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    // The output and the sound are made when the box first opens and then kept, so the file is
    // read once. The sound holds a reference to *m_audioOutput, which is why the output is made
    // before it.
    if (!m_aboutSound) {
        if (!m_audioOutput)
            m_audioOutput = std::make_unique<CRtAudioSink>();
        std::optional<TWaveSound> wave;
        if (m_folders)
            wave = ReadWaveFile(m_folders->ProgramFolder() / kAboutSoundFile);
        m_aboutSound = std::make_unique<CWaveAboutSound>(*m_audioOutput, std::move(wave));
    }
    environment.sound = m_aboutSound.get();
    environment.openLink = [this](const std::string& target) { ShellOpen(target); };
    environment.versionText = kVersionText;
    CAboutDlg about(autoClose, std::move(environment), m_mainFrame.get());
    about.exec();
}

// Documents.

void CCorvanelle4App::UpdateAllDocuments() {
    for (const auto& entry : m_documents)
        for (CChildFrame* frame : entry->frames)
            for (QWidget* widget : frame->findChildren<QWidget*>())
                widget->update();
}

int CCorvanelle4App::CountDocuments(int kindMask) const {
    return static_cast<int>(std::count_if(m_documents.begin(), m_documents.end(),
                                          [kindMask](const auto& entry) { return (entry->kind & kindMask) != 0; }));
}

CCorvanelle4Doc* CCorvanelle4App::DocumentAt(int index) const {
    return index >= 0 && index < static_cast<int>(m_documents.size())
               ? m_documents[static_cast<std::size_t>(index)]->document.get()
               : nullptr;
}

CCorvanelle4Doc* CCorvanelle4App::ActiveDocument() const {
    if (!m_mainFrame)
        return nullptr;
    const auto* frame = dynamic_cast<const CChildFrame*>(m_mainFrame->MdiArea()->activeSubWindow());
    TOpenDocument* entry = frame ? EntryOfFrame(frame) : nullptr;
    // This also applies when the active window belongs to no document. With two or more documents
    // open the answer is then null, so callers have to check for it.
    if (entry == nullptr && m_documents.size() == 1)
        entry = m_documents.front().get();  // offscreen, nothing is active: the only document is the one meant
    return entry ? entry->document.get() : nullptr;
}

// Compares addresses and does not look into `document`, so it can be asked about a document that
// may already be destroyed; the pane function in CreateFrame relies on that. The pointer it
// returns stays good while m_documents grows, because each entry has its own allocation.
CCorvanelle4App::TOpenDocument* CCorvanelle4App::EntryOf(const CCorvanelle4Doc* document) const {
    for (const auto& entry : m_documents)
        if (entry->document.get() == document)
            return entry.get();
    return nullptr;
}

CCorvanelle4App::TOpenDocument* CCorvanelle4App::EntryOfFrame(const CChildFrame* frame) const {
    for (const auto& entry : m_documents)
        if (std::find(entry->frames.begin(), entry->frames.end(), frame) != entry->frames.end())
            return entry.get();
    return nullptr;
}

void CCorvanelle4App::HandOver(const std::string& path) {
    if (m_mainFrame)
        m_mainFrame->BringToFront();
    if (!path.empty())
        OpenDocument(path);
}

// Writes the score's MIDI file without leaving traces for the user. The quiet flag keeps a score
// opened here out of the recent files, as OpenOrCreate checks it. The answer is false when the
// path is empty, cannot be opened or is not a score.
bool CCorvanelle4App::ExportForCdWriter(const std::string& scorePath, const std::string& midiPath) {
    m_requestFlags |= RequestFlags::kQuiet;
    // Every open score of that exact path (names differing in case are different files here) is written; the
    // answer is the last one's.
    bool found = false;
    bool written = false;
    for (CCorvanelle4Doc* document : AllDocuments()) {
        if (!document->IsScoreDocument() || document->GetPathName() != scorePath)
            continue;
        found = true;
        written = document->SaveMidiForCdWriter(midiPath);
    }
    // A score that is not open is opened, written and closed again: the windows stay as they were.
    if (!found && !scorePath.empty()) {
        if (CCorvanelle4Doc* document = OpenOrCreate(scorePath, TemplateIndexForPath(scorePath))) {
            written = document->IsScoreDocument() && document->SaveMidiForCdWriter(midiPath);
            CloseDocumentWindows(*document);
        }
    }
    // Cleared again so that files the user opens later do enter the recent list. A return added
    // between setting and clearing would have to clear the flag as well.
    m_requestFlags &= ~RequestFlags::kQuiet;
    return written;
}

void CCorvanelle4App::CloseDocumentWindows(CCorvanelle4Doc& document) {
    TOpenDocument* entry = EntryOf(&document);
    if (entry == nullptr)
        return;
    // A copy is needed because closing a frame can lead to FrameClosed, which takes the frame out
    // of entry->frames and deletes the entry with its last frame. For the same reason the entry is
    // looked up afresh after the loop instead of using `entry` again.
    const std::vector<CChildFrame*> frames = entry->frames;
    for (CChildFrame* frame : frames)
        frame->close();
    // A document whose window was never made goes at once.
    if (EntryOf(&document) != nullptr && EntryOf(&document)->frames.empty())
        std::erase_if(m_documents, [&document](const auto& e) { return e->document.get() == &document; });
}

// Opens a file or brings its open copy to the front. The answer is null for an empty path, for a
// page image, for the two switches below and when the document could not be built.
CCorvanelle4Doc* CCorvanelle4App::OpenDocument(const std::string& path) {
    // These two are switches, not file names: they post the recognition or the scan command, and
    // no document exists yet when the call returns.
    if (path == "-r" || path == "-s") {
        PostCommand(path == "-r" ? kCmdRecognize : kCmdScan);
        return nullptr;
    }
    if (path.empty())
        return nullptr;
    const int templateIndex = TemplateIndexForPath(path);
    for (auto& entry : m_documents) {
        CCorvanelle4Doc& open = *entry->document;
        // An exact comparison of the text: the same file reached by two spellings of its path
        // counts as two documents.
        if (open.GetPathName() != path)
            continue;
        if (!open.IsModified()) {
            if (!entry->frames.empty())
                m_mainFrame->MdiArea()->setActiveSubWindow(entry->frames.front());
            return &open;
        }
        std::string question = Str(kStrReloadModified);
        if (const auto at = question.find("%1"); at != std::string::npos)
            question.replace(at, 2, path);
        // Any answer other than Yes keeps the changed copy, which is brought to the front and
        // returned.
        if (m_boxes.Show(question, Str(kStrAppTitle), EMessageIcon::Question, EMessageButtons::YesNo) != kIdYes) {
            if (!entry->frames.empty())
                m_mainFrame->MdiArea()->setActiveSubWindow(entry->frames.front());
            return &open;
        }
        // Reload: the open copy goes without saving.
        for (CChildFrame* frame : std::vector<CChildFrame*>(entry->frames)) {
            // Emptying the list before the close keeps FrameClosed from finding this entry and
            // deleting it while the loop still uses it. The loop itself runs over a copy, so it is
            // not disturbed.
            entry->frames.clear();
            frame->close();
        }
        std::erase_if(m_documents, [&](const auto& e) { return e.get() == entry.get(); });
        // The erase has moved the elements this loop stands on, and `open` no longer exists, so
        // the loop must end here. The file is then read again by OpenOrCreate.
        break;
    }
    return OpenOrCreate(path, templateIndex);
}

void CCorvanelle4App::OnRecognize() {
    OnFileNew(RequestFlags::kRecognize, 0);
}

// Builds a document, lists it and gives it a window; an empty path makes a new one. The entry
// joins m_documents after the document has been built, so a failed attempt is destroyed on return
// and leaves neither a window nor a recent file behind.
CCorvanelle4Doc* CCorvanelle4App::OpenOrCreate(const std::string& path, int templateIndex) {
    if (templateIndex == 2) {
        // Page images open in windows of their own, not as score documents.
        OpenImageDocument(path);
        return nullptr;
    }
    auto entry = std::make_unique<TOpenDocument>();
    entry->document = std::make_unique<CCorvanelle4Doc>(*this, *m_interchange);
    const bool built = path.empty() ? entry->document->OnNewDocument() : entry->document->OnOpenDocument(path);
    if (!built)
        return nullptr;
    entry->kind = entry->document->IsScoreDocument() ? kDocKindScore : kDocKindMidi;
    if (!path.empty() && !(m_requestFlags & RequestFlags::kQuiet))
        AddToRecentFiles(path);
    CCorvanelle4Doc* document = entry->document.get();
    // The entry must be in the list before CreateFrame runs, because the new frame's pane function
    // looks its document up there and would otherwise get no pane. `entry` is empty after the
    // move, hence m_documents.back() on the next line.
    m_documents.push_back(std::move(entry));
    CreateFrame(*m_documents.back());
    CloseTaskWindow();
    return document;
}

void CCorvanelle4App::NewWindow() {
    if (TOpenDocument* entry = EntryOf(ActiveDocument()))
        CreateFrame(*entry);
}

// Makes one more window for the document, a score frame or a MIDI frame according to its kind, and
// renumbers the titles of all its windows. In both branches the frame enters entry.frames before
// it is shown, because the activation handler asks ActiveDocument which document the frame belongs
// to.
CChildFrame* CCorvanelle4App::CreateFrame(TOpenDocument& entry) {
    CChildFrame* frame = nullptr;
    if (entry.kind == kDocKindScore) {
        CCorvanelle4Doc& document = *entry.document;
        // A pane asked for later (the image pane is split off once the window is shown) finds the document
        // gone when its window closed first.
        auto* scoreFrame = new CDIZFrame(
            [this, &document]() -> CScrollZoomView* {
                return EntryOf(&document) != nullptr ? MakeScorePane(document) : nullptr;
            },
            *this, m_boxes);
        scoreFrame->setAttribute(Qt::WA_DeleteOnClose);
        scoreFrame->SetClosedCallback([this](CChildFrame* closed) { FrameClosed(closed); });
        entry.frames.push_back(scoreFrame);
        scoreFrame->ShowIn(*m_mainFrame->MdiArea());
        // The page image above, the score below.
        scoreFrame->Splitter().SplitLater(scoreFrame->Splitter().height() / 2);
        frame = scoreFrame;
    } else {
        CMidiBaseFrame* midiFrame = MakeMidiFrame(*entry.document);
        midiFrame->SetClosedCallback([this](CChildFrame* closed) { FrameClosed(closed); });
        entry.frames.push_back(midiFrame);
        // Once the frame is the document's, the view's first part gives it its title.
        midiFrame->View().OnInitialUpdate();
        m_mainFrame->AddChild(midiFrame);
        frame = midiFrame;
    }
    UpdateTitles(entry);
    m_mainFrame->UpdateToolbarsForDocKind(entry.kind, false);
    return frame;
}

// Adds a further MIDI window to a document that is already open. The answer is null when the
// document is no longer listed or there is no main window. In contrast to CreateFrame, the
// toolbars are left as they are.
CMidiBaseFrame* CCorvanelle4App::AddMidiFrame(CCorvanelle4Doc& document) {
    TOpenDocument* entry = EntryOf(&document);
    if (entry == nullptr || !m_mainFrame)
        return nullptr;
    CMidiBaseFrame* frame = MakeMidiFrame(document);
    frame->SetClosedCallback([this](CChildFrame* closed) { FrameClosed(closed); });
    entry->frames.push_back(frame);
    frame->View().OnInitialUpdate();
    m_mainFrame->AddChild(frame);
    UpdateTitles(*entry);
    return frame;
}

// Makes a MIDI frame and the functions through which its view reaches the application. The frame
// deletes itself on closing and belongs to no entry yet: the caller must set the closed callback,
// add it to the entry and start its view, in that order, as CreateFrame and AddMidiFrame do.
CMidiBaseFrame* CCorvanelle4App::MakeMidiFrame(CCorvanelle4Doc& document) {
    constexpr std::int32_t kPreferenceSyncMidiViews = 1444;
    CMidiOverView::TServices services;
    services.runDialog = [this](CDialog& dialog) {
        if (m_script == nullptr)
            return dialog.DoModal();
        // With a script the controls are filled first, the script then sets them, and
        // UpdateData(true) reads them back. Input that this last step refuses counts as Cancel, so
        // the answer is 1 for OK and 2 for everything else.
        dialog.UpdateData(false);
        if (m_script->ScoreDialog(dialog) != 1 || !dialog.UpdateData(true))
            return 2;
        return 1;
    };
    services.syncViews = [this] { return GetSettingInt(kPreferenceSyncMidiViews) != 0; };
    services.setSyncViews = [this](bool on) { SetSettingInt(kPreferenceSyncMidiViews, on ? 1 : 0); };
    services.shuttle = [this] { return m_shuttle; };
    services.setShuttle = [this](bool on) { m_shuttle = on; };
    services.playController = [this](CMidi& model) {
        return m_playback ? m_playback->GetPlayController(model) : nullptr;
    };
    services.jukeboxPlaying = [this] { return IsJukeboxPlaying(); };
    // The third pane of the status bar, as the score views use it for the part.
    services.setPositionText = [this](const std::string& text) {
        if (m_mainFrame)
            m_mainFrame->StatusBar()->SetPaneText(kPanePart, QString::fromStdString(text));
    };
    auto* frame = new CMidiBaseFrame(document, std::move(services));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The MIDI clipboard's copy, cut, delete and paste: disabled until one is set.
    frame->View().SetClipboard(m_midiEditClipboard);
    return frame;
}

// Makes one score view and the functions through which it reaches the application. The keyboard
// state and the three dialog groups are created for the first pane and shared by later ones; the
// views get plain pointers to them, so they must stay while a view exists.
CScrollZoomView* CCorvanelle4App::MakeScorePane(CCorvanelle4Doc& document) {
    if (!m_keyboard)
        m_keyboard = CreateSystemKeyboardState();
    CCorvanelle4View::TServices services;
    services.statusBar = m_mainFrame->StatusBar();
    services.palettes = &m_paletteManager;
    services.keyboard = m_keyboard.get();
    services.clipboard = &m_scoreClipboard;
    services.magnifier = &m_magnifier;
    if (!m_propertyDialogs) {
        m_propertyDialogs = std::make_unique<CPropertyDialogs>(
            *this,
            [this](CDialog& dialog) {
                if (m_script == nullptr)
                    return dialog.DoModal();
                // Score dialogs are prepared by their own OnInitDialog, which may do more than
                // fill the controls: CAssociateDlg also builds its lists there. Other dialogs just
                // have their controls filled.
                if (auto* prepared = dynamic_cast<CScoreDialog*>(&dialog))
                    prepared->OnInitDialog();
                else
                    dialog.UpdateData(false);
                if (m_script->ScoreDialog(dialog) != 1) {
                    // The dialog is rejected even though it was not shown, so that its own
                    // clean-up for Cancel runs.
                    dialog.reject();
                    return 2;
                }
                dialog.accept();
                // accept() can be overridden and may decline to close, so the result is read back
                // instead of taking OK for granted.
                return dialog.result() == QDialog::Accepted ? 1 : 2;
            },
            GetProgramFolderPath(m_folders ? *m_folders : CDataFolders({}, {}), "expressions.dat"));
        // The staff dialog's tablature templates: the shipped copy and the user's.
        const CDataFolders folders = m_folders ? *m_folders : CDataFolders({}, {});
        TStaffPropServices staff;
        staff.templates = {GetProgramFolderPath(folders, CTabTemplateTable::kFileName),
                           GetUserDataFolderPath(folders, CTabTemplateTable::kFileName)};
        staff.boxes = &m_boxes;
        m_propertyDialogs->SetStaffServices(std::move(staff));
    }
    services.propertyDialogs = m_propertyDialogs.get();
    if (!m_editorDialogs)
        m_editorDialogs = std::make_unique<CScoreEditorDialogs>(
            [this](CScoreDialog& dialog) { return RunScoreDialog(dialog); }, m_boxes);
    services.editorDialogs = m_editorDialogs.get();
    if (!m_scoreCommandDialogs) {
        CScoreCommandDialogs::TServices commands;
        commands.run = [this](CScoreDialog& dialog) { return RunScoreDialog(dialog); };
        commands.parent = [this]() -> QWidget* { return m_mainFrame.get(); };
        // The editor is asked for after the window has been made, so the answer is the editor of
        // whichever window is active by then.
        commands.newWindow = [this]() -> CScoreEditor* {
            NewWindow();
            return ActiveScoreEditor();
        };
        commands.setBusy = [this](const CScore& score, bool busy) {
            for (CCorvanelle4Doc* open : AllDocuments()) {
                // The command knows just the score, so the document is found by comparing score
                // pointers. Documents without this score are passed over.
                if (open->GetScore() != &score)
                    continue;
                open->SetBusy(busy);
                // Every window of the document shows the change at once: the work that follows holds the event
                // loop, and a repaint merely asked for would come only after it.
                for (IDocumentView* view : open->GetViews())
                    if (auto* scoreView = dynamic_cast<CCorvanelle4View*>(view))
                        scoreView->viewport()->repaint();
            }
        };
        commands.isBusy = [this](const CScore& score) {
            for (CCorvanelle4Doc* open : AllDocuments())
                if (open->GetScore() == &score)
                    return open->IsBusy();
            return false;
        };
        commands.pageSetup = [this](CPageTemplateList& templates, int parts, bool& allParts, bool automatic) {
            return RunPageSetupDialog(templates, parts, allParts, automatic);
        };
        commands.drumTrack = [this](CDrumTrackList& list, const std::vector<std::string>& names, int& part) {
            return RunDrumTrackDialog(list, names, part);
        };
        commands.insertPart = [this](const std::string& title, const std::string& composer, TNewScoreChoice& choice) {
            return RunPartInsertDialog(title, composer, choice);
        };
        CTextStylesWindows::TServices textStyles;
        textStyles.run = [this](CScoreDialog& dialog) { return RunScoreDialog(dialog); };
        textStyles.parent = [this]() -> QWidget* { return m_mainFrame.get(); };
        textStyles.folders = [this]() -> const CDataFolders* { return m_folders.get(); };
        commands.textStyles = std::make_shared<CTextStylesWindows>(std::move(textStyles), m_boxes);
        m_scoreCommandDialogs = std::make_unique<CScoreCommandDialogs>(std::move(commands), *this);
    }
    services.scoreCommandDialogs = m_scoreCommandDialogs.get();
    services.afterRecognition = [this](CCorvanelle4Doc& recognised) { RunAfterRecognition(recognised); };
    services.voiceMenuAt = [this]() -> std::optional<QPoint> {
        const QToolBar* box = m_mainFrame ? m_mainFrame->ToolBox(CMainFrame::kScoreToolBox) : nullptr;
        return box != nullptr ? VoiceMenuPoint(*box) : std::nullopt;
    };
    services.showVoice = [this](int voice) {
        if (const QToolBar* box = m_mainFrame ? m_mainFrame->ToolBox(CMainFrame::kScoreToolBox) : nullptr)
            ShowVoiceOnButton(*box, voice);
    };
    services.showPreviewBars = [this](bool preview) {
        if (m_mainFrame)
            m_mainFrame->ShowPreviewBars(preview);
    };
    auto* view = new CCorvanelle4View(document, *this, std::move(services));
    // Letters and digits choose tools and modes, except while a text is typed in place.
    auto* keys = new CScoreViewKeyFilter([this](int command) { return m_router.Route(command); },
                                         [view] {
                                             const CScoreEditor* editor = view->GetEditor();
                                             return editor != nullptr && editor->GetTextEditor() != nullptr;
                                         },
                                         view);
    // The filter is a child of the view, so the `view` pointers held by its functions stay good
    // for as long as the filter exists.
    keys->SetPaletteManager(&m_paletteManager);
    keys->SetFretEntry([view] {
        const CScoreEditor* editor = view->GetEditor();
        return editor != nullptr && editor->GetMarkedNote() != nullptr;
    });
    view->installEventFilter(keys);
    CCVStatusBar* bar = m_mainFrame->StatusBar();
    // Rounded up to a whole number: a zoom of 66.2 percent is shown as 67%.
    bar->SetPaneText(kPaneZoom, QStringLiteral("%1%").arg(static_cast<int>(std::ceil(view->GetZoomPercent()))));
    return view;
}

// Takes back or repeats up to `steps` edits and ends early at the first one that fails, so asking
// for more than the history holds does no harm. The layout and the views are refreshed once after
// the loop, not after each step.
void CCorvanelle4App::UndoSteps(CCorvanelle4Doc& document, bool undo, int steps) {
    for (int i = 0; i < steps; ++i)
        if (!(undo ? document.Undo() : document.Redo()))
            break;
    // Undone edits may have moved symbols between systems: the pages are laid out afresh, twice, as after an
    // edit that re-paginates.
    if (CScore* score = document.GetScore()) {
        score->Repaginate();
        score->Repaginate();
    }
    document.UpdateAllViews(nullptr, 0);
}

void CCorvanelle4App::SetViewTitleSuffix(IDocumentView& view, const std::string& suffix) {
    for (const auto& entry : m_documents) {
        for (CChildFrame* frame : entry->frames) {
            auto* midi = dynamic_cast<CMidiBaseFrame*>(frame);
            // The view is compared as an IDocumentView because that base may lie at another
            // address than the whole object; both pointers need the same type before they can be
            // equal.
            if (midi && static_cast<IDocumentView*>(&midi->View()) == &view) {
                frame->SetTitleSuffix(suffix);
                UpdateTitles(*entry);
                return;
            }
        }
    }
}

void CCorvanelle4App::UpdateTitles(TOpenDocument& entry) {
    const std::string title = entry.document->GetTitle();
    const bool several = entry.frames.size() > 1;
    for (std::size_t i = 0; i < entry.frames.size(); ++i) {
        // A single window gets 0, meaning no number in the title; two windows get 1 and 2. That is
        // why every frame is updated again whenever one is added or closed.
        entry.frames[i]->UpdateFrameTitle(title, several ? static_cast<int>(i + 1) : 0);
        // Applies when a frame's content is a plain label: it then shows the title and the number
        // of parts. Other views fail the cast and draw themselves.
        if (auto* view = qobject_cast<QLabel*>(entry.frames[i]->widget()); view && entry.document->GetScore())
            view->setText(QString::fromStdString(
                title + "\n" + std::to_string(entry.document->GetScore()->GetPartCount()) + " part(s)"));
    }
}

// Takes a closed window off its document and drops the document with its last window. A frame
// without an entry is ignored, which happens when a reload emptied the list beforehand. Nobody is
// asked about unsaved changes at this point.
void CCorvanelle4App::FrameClosed(CChildFrame* frame) {
    TOpenDocument* entry = EntryOfFrame(frame);
    if (entry == nullptr)
        return;
    std::erase(entry->frames, frame);
    if (entry->frames.empty()) {
        // Playback and palettes may still point into this document, so both let go of it here,
        // before the entry and the document with it are erased below.
        ForgetPlayback(*entry->document);
        m_paletteManager.ReleaseState(entry->document->GetPaletteState());
    }
    if (entry->frames.empty())
        std::erase_if(m_documents, [entry](const auto& e) { return e.get() == entry; });
    else
        UpdateTitles(*entry);
    if (m_mainFrame)
        m_mainFrame->ChildClosed();
}

// Answers whether the closing may go on. An unmodified document needs no question; No gives true,
// Cancel gives false, and Yes gives the result of the save, so a save that failed or was called
// off keeps the document open.
bool CCorvanelle4App::SaveModified(CCorvanelle4Doc& document) {
    if (!document.IsModified())
        return true;
    const std::string question = "Save changes to " + document.GetTitle() + "?";
    switch (m_boxes.Show(question, Str(kStrAppTitle), EMessageIcon::Question, EMessageButtons::YesNoCancel)) {
        case kIdYes:
            return OnFileSave(document);
        case kIdNo:
            return true;
        default:
            return false;
    }
}

bool CCorvanelle4App::OnFileSave(CCorvanelle4Doc& document) {
    // While this document's palette state is the manager's current one, the manager may hold newer
    // choices than the document. They are written back before the save, so that the save can
    // include them.
    if (document.GetPaletteState() == m_paletteManager.CurrentState())
        m_paletteManager.SaveCurrentState();
    const bool saved = document.OnFileSave();
    if (TOpenDocument* entry = EntryOf(&document))
        UpdateTitles(*entry);
    return saved;
}

bool CCorvanelle4App::OnFileSaveAs(CCorvanelle4Doc& document) {
    // The same step as in OnFileSave, and needed before the document is written here too. The
    // titles are updated afterwards because the document may have a new name.
    if (document.GetPaletteState() == m_paletteManager.CurrentState())
        m_paletteManager.SaveCurrentState();
    const bool saved = document.OnFileSaveAs();
    if (TOpenDocument* entry = EntryOf(&document))
        UpdateTitles(*entry);
    return saved;
}

// Answers the chosen path, or nothing on Cancel, in which case filterIndex keeps its value.
// filterIndex counts from 1 in the order of the filters.
std::optional<std::string> CCorvanelle4App::RunSaveFileDialog(const std::string& proposed, bool scoreDocument,
                                                              int& filterIndex) {
    if (m_script)
        return m_script->SaveFileName(proposed, filterIndex);
    const QString filters = FilterString(SaveFilters(scoreDocument));
    QString selected;
    const QString chosen = QFileDialog::getSaveFileName(m_mainFrame.get(), QString(), QString::fromStdString(proposed),
                                                        filters, &selected);
    if (chosen.isEmpty())
        return std::nullopt;
    // The position in the list counts from 0, so the second filter gives 2. A filter text that is
    // not found gives -1 + 1 = 0, which is raised to 1.
    filterIndex = std::max(1, static_cast<int>(filters.split(QStringLiteral(";;")).indexOf(selected)) + 1);
    return chosen.toStdString();
}

// A script names one file, while the dialog can return several, each opened in turn. Cancel gives
// an empty list and opens nothing.
void CCorvanelle4App::OnFileOpen() {
    if (m_script) {
        if (auto path = m_script->OpenFileName())
            OpenDocument(*path);
        return;
    }
    const QString folder = QString::fromStdString(GetSettingString(CCorvanelle4Doc::kSettingLastDizFolder));
    const QStringList paths =
        QFileDialog::getOpenFileNames(m_mainFrame.get(), QString(), folder, FilterString(OpenFilters()));
    for (const QString& path : paths)
        OpenDocument(path.toStdString());
}

CCorvanelle4Doc* CCorvanelle4App::OnFileNew(std::uint32_t requestFlags, int) {
    // Set before the document is built, so the flags are in force during OnNewDocument. They are
    // added to those already set, and this method does not clear them.
    m_requestFlags |= requestFlags;
    return OpenOrCreate({}, 0);
}

void CCorvanelle4App::AddToRecentFiles(const std::string& path) {
    // Removing the path first keeps it from being listed twice: opening c with a, b, c in the list
    // gives c, a, b. The oldest entries fall off once the limit is passed.
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > kRecentFileCount)
        m_recentFiles.resize(kRecentFileCount);
    SaveRecentFiles();
}

void CCorvanelle4App::SaveRecentFiles() {
    if (!m_settings)
        return;
    // Every slot is written, the unused ones with an empty text, so entries left from a longer
    // list are overwritten. LoadRecentFiles skips the empty ones.
    for (int i = 0; i < kRecentFileCount; ++i)
        m_settings->WriteText(
            kRecentSection, "File" + std::to_string(i + 1),
            i < static_cast<int>(m_recentFiles.size()) ? m_recentFiles[static_cast<std::size_t>(i)] : std::string());
}

void CCorvanelle4App::ShowMessage(const std::string& text, const std::string& caption, EMessageIcon icon) {
    m_boxes.Show(text, caption, icon);
}

// Stored values outside the known range are replaced: a paper kind of 7 becomes Letter, and any
// orientation other than landscape becomes portrait.
std::unique_ptr<CNewEmfDlg> CCorvanelle4App::MakeNewDocumentModel() {
    // The staff-system templates are read afresh every time the dialog opens.
    const CDataFolders folders = m_folders ? *m_folders : CDataFolders({}, {});
    const std::int32_t paper = GetPrefInt(kPrefPaperKind);
    const std::int32_t orientation = GetPrefInt(kPrefPaperOrientation);
    return std::make_unique<CNewEmfDlg>(CSystemTemplateTable(folders), SettingsSet() ? this : nullptr,
                                        paper >= kPaperLetter && paper <= kPaperLegal ? paper : kPaperLetter,
                                        orientation == kLandscape ? kLandscape : kPortrait);
}

int CCorvanelle4App::ShowNewDocumentWindow(CNewEmfDlg& model) {
    if (m_script) {
        if (!m_script->NewDocumentDialog())
            return 2;
        // No window is shown for a script, so the model is told of OK directly; the answers 1 and
        // 2 stand for OK and Cancel, as with the real window.
        model.OnOk();
        return 1;
    }
    // Page Setup... edits the new score's page-template set with the user's page-layout library.
    const CDataFolders folders = m_folders ? *m_folders : CDataFolders({}, {});
    const bool metric = GetPrefInt(kPrefDisplayUnits) == 1;
    // The function works on `pages`, which holds its own copy of the set, and hands the copy back
    // unless the user cancelled. It refers to the local `folders`, which is good as long as the
    // window runs modally inside this method.
    const auto pageSetup = [this, &folders, metric](CPageTemplateList& set) {
        CDialogDocumentPageSetup pages(GetPageLayoutLibraryPath(folders, true), metric, set.GetPaperKind(),
                                       set.GetOrientation());
        pages.Set() = set;
        pages.InitDialog();
        CDocumentPageSetupDlg window(pages, metric, m_mainFrame.get());
        const int result = window.DoModal();
        if (result != CDialogDocumentPageSetup::kResultCancel)
            set = pages.Set();
        return result;
    };
    CNewDocumentDialog window(model, pageSetup, m_mainFrame.get());
    return window.DoModal();
}

bool CCorvanelle4App::RunNewDocumentDialog(NewScoreSettings& settings) {
    const std::unique_ptr<CNewEmfDlg> dialog = MakeNewDocumentModel();
    // Cleared before the dialog opens, so that a Cancel cannot leave an earlier choice for
    // BuildScore to pick up. After OK the whole choice is kept there, because `settings` carries
    // just a part of it.
    m_newScoreChoice.reset();
    if (dialog->DoModal([this](CNewEmfDlg& model) { return ShowNewDocumentWindow(model); }) != 1)
        return false;
    settings = dialog->Choice().settings;
    m_newScoreChoice = dialog->Choice();
    return true;
}

// Runs the same dialog for a part to be inserted. The choice goes straight to the caller and
// m_newScoreChoice stays untouched, since no new document is built from it.
bool CCorvanelle4App::RunPartInsertDialog(const std::string& title, const std::string& composer,
                                          TNewScoreChoice& choice) {
    const std::unique_ptr<CNewEmfDlg> dialog = MakeNewDocumentModel();
    if (dialog->RunForPartInsert(title, composer, [this](CNewEmfDlg& model) { return ShowNewDocumentWindow(model); }) !=
        1)
        return false;
    choice = dialog->Choice();
    return true;
}

int CCorvanelle4App::RunPageSetupDialog(CPageTemplateList& templates, int parts, bool& allParts, bool automatic) {
    const CDataFolders folders = m_folders ? *m_folders : CDataFolders({}, {});
    const bool metric = GetPrefInt(kPrefDisplayUnits) == 1;
    CDialogDocumentPageSetup pages(GetPageLayoutLibraryPath(folders, true), metric, templates.GetPaperKind(),
                                   templates.GetOrientation());
    pages.Set() = templates;
    pages.SetPartCount(parts);
    pages.InitDialog();
    // Cancel is the starting value, so a centring that fails or a script that does not answer OK
    // leaves the caller's templates and allParts unchanged.
    int result = CDialogDocumentPageSetup::kResultCancel;
    if (automatic) {
        // Not shown: the page set is centred on the page by the dialog's own step.
        if (pages.CenterOnPage())
            result = CDialogDocumentPageSetup::kResultOk;
    } else {
        CDocumentPageSetupDlg window(pages, metric, m_mainFrame.get());
        if (m_script == nullptr) {
            result = window.DoModal();
        } else if (m_script->ScoreDialog(window) == 1) {
            window.accept();
            result = window.result() == QDialog::Accepted ? CDialogDocumentPageSetup::kResultOk
                                                          : CDialogDocumentPageSetup::kResultCancel;
        }
    }
    if (result != CDialogDocumentPageSetup::kResultCancel) {
        templates = pages.Set();
        allParts = pages.AllParts();
    }
    return result;
}

bool CCorvanelle4App::BuildScore(CScore& score, const NewScoreSettings& settings) {
    // The staff-system templates are read afresh for every new score, as the new-document dialog does.
    const CDataFolders folders = m_folders ? *m_folders : CDataFolders({}, {});
    const CSystemTemplateTable table(folders);
    // A message prepared in advance: it is the one shown when ApplySystemType fails, while
    // BuildNewScore gets the text by pointer and can put its own reason there.
    std::string error =
        "No staff-system templates were found (\"" + std::string(CSystemTemplateTable::kFileName) + "\").";
    // The dialog's whole choice when it was just made for these settings; else a first start's defaults with
    // the settings' system type.
    std::optional<TNewScoreChoice> chosen = std::move(m_newScoreChoice);
    // A moved-from optional still counts as holding a value, so it is cleared explicitly. Without
    // this the next score could start from an emptied choice.
    m_newScoreChoice.reset();
    // The remembered choice is used if its system type matches the settings asked for; otherwise
    // it was made for another score and the defaults are taken.
    bool ready = chosen && chosen->settings.systemType == settings.systemType;
    TNewScoreChoice choice;
    if (ready) {
        choice = std::move(*chosen);
        choice.settings = settings;
    } else {
        const std::int32_t paper = GetPrefInt(kPrefPaperKind);
        const std::int32_t orientation = GetPrefInt(kPrefPaperOrientation);
        choice = DefaultNewScoreChoice(table, paper >= kPaperLetter && paper <= kPaperLegal ? paper : kPaperLetter,
                                       orientation == kLandscape ? kLandscape : kPortrait);
        // The dialog's titles, tempo and system type; the type's own values fill the rest.
        choice.settings = settings;
        // Comes after the settings have been copied in, because it fills `choice` for the wanted
        // system type; the other order would let the copy replace its work. A failure here skips
        // BuildNewScore and leads to the message.
        ready = ApplySystemType(choice, table, settings.systemType);
    }
    if (ready && BuildNewScore(score, score.GetDocument(), choice, table, folders, &error))
        return true;
    ShowMessage(error, Str(kStrAppTitle), EMessageIcon::Exclamation);
    return false;
}

std::vector<std::string> CCorvanelle4App::AskImageFiles(const std::string& folder) {
    if (m_script)
        return m_script->OpenFileNames();
    std::vector<std::string> paths;
    const QStringList chosen =
        QFileDialog::getOpenFileNames(m_mainFrame.get(), QString(), QString::fromStdString(folder),
                                      QStringLiteral("Image Files (*.tif *.tiff *.pdf *.bmp);;All files (*)"));
    for (const QString& path : chosen)
        paths.push_back(path.toStdString());
    return paths;
}

// filterIndex goes in as the filter to preselect and comes back as the one chosen, counted from 1.
// On Cancel it is left alone.
std::optional<std::string> CCorvanelle4App::AskPagesSaveName(int& filterIndex) {
    if (m_script)
        return m_script->SaveFileName({}, filterIndex);
    const QStringList filters = {QStringLiteral("Tiff Uncompressed (*.tif)"), QStringLiteral("Tiff CCITT G4 (*.tif)")};
    // An index outside the list falls back to the last filter: 1 preselects the uncompressed
    // format, 2 the CCITT G4 one, and 0 gives CCITT G4 as well. Both filters have the same file
    // pattern, so it is the filter text that tells the formats apart.
    QString selected = filters.value(filterIndex - 1, filters.back());
    const QString chosen = QFileDialog::getSaveFileName(m_mainFrame.get(), QString(), QString(),
                                                        filters.join(QStringLiteral(";;")), &selected);
    if (chosen.isEmpty())
        return std::nullopt;
    filterIndex = static_cast<int>(filters.indexOf(selected)) + 1;
    return chosen.toStdString();
}

// Commands chosen in the window go through PostCommand, so they are not routed from inside the
// handler of a modal dialog. A script can keep the window from being shown at all.
void CCorvanelle4App::RunTaskWindow() {
    if (m_script && !m_script->ShowsTaskWindow())
        return;
    CTaskDlg dialog(
        GetSettingString(CCorvanelle4Doc::kSettingLastDizFile), [this](int command) { PostCommand(command); },
        m_mainFrame.get());
    dialog.DoModal();
}

bool CCorvanelle4App::RunRecognition(CCorvanelle4Doc& document) {
    return document.RunRecognition();
}

bool CCorvanelle4App::RunBeginRecognitionDialog(CRecogList& pages) {
    // Save As and Begin Recognition: the saved scan's pages, without asking.
    if (!m_scanToRecognize.empty()) {
        // Takes the path and empties the member in one step, so the saved scan is used once and
        // the next recognition asks for its pages again, even if reading this file fails.
        const std::string scan = std::exchange(m_scanToRecognize, std::string());
        CRecognitionPageList list;
        EPageFileFailure failure = EPageFileFailure::None;
        if (list.AddImageFile(scan, failure) == 0)
            return false;
        list.FillResult(pages);
        return !pages.Empty();
    }
    CRecognitionDlg dialog(*this, m_mainFrame.get());
    dialog.SetResultList(&pages);
    // OK with an empty page list counts as Cancel, so a caller that gets true has at least one
    // page to work on.
    return dialog.DoModal() == 1 && !pages.Empty();
}

// Answers 1 for the first choice and 2 for the second when a script decides; any script answer
// other than 1 is taken as the second.
int CCorvanelle4App::RunRecognitionWarning(const std::string& text, const std::string& first,
                                           const std::string& second) {
    if (m_script)
        return m_script->MessageBox(text, first + " / " + second, 1) == 1 ? 1 : 2;
    CRecognitionWarningDlg dialog(m_mainFrame.get());
    dialog.m_message = text;
    dialog.m_first = first;
    dialog.m_second = second;
    return dialog.DoModal();
}

// The counterpart of NewScoreFromConverter, which sets m_pendingConversion around the creation of
// the new document. Outside such a call there is no converter to build from, so the message is
// shown and the answer is false.
bool CCorvanelle4App::ConvertMidiToScore(CCorvanelle4Doc& document) {
    if (!m_pendingConversion) {
        m_boxes.ShowId(kStrFormatUnavailable, EMessageIcon::Exclamation);
        return false;
    }
    return m_pendingConversion->BuildScore(document, ProgressDisplay());
}

void CCorvanelle4App::ConvertActiveMidiToScore() {
    CCorvanelle4Doc* source = ActiveDocument();
    // While one conversion is under way a second is not started, because m_pendingConversion has
    // room for a single converter.
    if (!source || m_pendingConversion)
        return;
    // Playback of the model stops before the model is changed.
    if (m_playback && source->GetMidi() && m_playback->GetAttachedModel() == source->GetMidi())
        source->OnStop();
    source->OnConvertMidiToScore();
}

bool CCorvanelle4App::RunMidiToScoreDialog(CCorvanelle4Doc& document, TMidiToScoreOptions& options) {
    CMidi* midi = document.GetMidi();
    if (!midi)
        return false;
    CMidi2ScoreDialog dialog(*midi, m_mainFrame.get());
    if (m_script == nullptr) {
        if (dialog.DoModal() != 1)
            return false;
        options = dialog.Options();
        return true;
    }
    dialog.UpdateData(false);
    // The script has three ways to answer: 0 means it supplies the options itself without the
    // dialog's controls, 1 means it has set the controls and they are to be read, and anything
    // else is Cancel. Controls that UpdateData refuses also end in false.
    const int answer = m_script->MidiToScoreDialog(dialog);
    if (answer == 0)
        return m_script->MidiToScoreOptions(options);
    if (answer != 1 || !dialog.UpdateData(true))
        return false;
    options = dialog.Options();
    return true;
}

// The converter reaches the new document through a member, because OnFileNew has no parameter for
// it. The pointer is good just during this call and is cleared right afterwards. Success is judged
// by the number of open scores: 2 before and 3 after means that the new one was built.
bool CCorvanelle4App::NewScoreFromConverter(MidiToScoreConverter& converter) {
    if (m_pendingConversion)
        return false;
    m_pendingConversion = &converter;
    const int before = CountDocuments(kDocKindScore);
    OnFileNew(RequestFlags::kMidiToScore, 0);
    m_pendingConversion = nullptr;
    return CountDocuments(kDocKindScore) > before;
}

void CCorvanelle4App::ScoreDocumentActive() {
    if (m_mainFrame)
        m_mainFrame->UpdateToolbarsForDocKind(kDocKindScore, false);
}

}  // namespace corv
