#pragma once
// The application: owns the program's settings and property store, the main window, the open documents with
// their windows, the message boxes, the progress window and the worker-to-UI service, and runs start-up in its
// fixed order. One instance, made by main() once this copy knows it is the only one running.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "app/main/CDialogPaste.h"
#include "app/main/CRecognitionDlg.h"
#include "app/main/IFramePlayback.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CStartup.h"
#include "app/shell/CZoomWnd.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/NewScoreBuilder.h"
#include "app/shell/PdfPrinters.h"
#include "app/ui/CCVToolBoxSlider.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CCursorLibrary.h"
#include "app/ui/CMessageBoxes.h"
#include "app/ui/CPropertiesDialog.h"
#include "app/ui/CQtProgressDisplay.h"
#include "doctables/CCustomInstrumentNames.h"
#include "doctables/CDrumData.h"
#include "model/CAutosaveFile.h"
#include "platform/CDataFolders.h"
#include "platform/audio/IAudioSink.h"
#include "progress/CUiRequestQueue.h"
#include "properties/CIniSettingsStore.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

class CScoreCommandDialogs;
class CScoreEditorDialogs;
class CScoreViewKeys;

class MidiToScoreConverter;
class CScanRequest;
struct RasterImage;

class CChildFrame;
class CImageDoc;
class CImageFrame;
class CMidiBaseFrame;
class CMidiConsole;
class CMidiDeviceRecord;
class CNewEmfDlg;
class CDialog;
class CDrumTrackList;
class IMidiEditClipboard;
class IAboutSound;
class CCorvanelle4Doc;
class CMainFrame;
class CMainFrameCommands;
class CPaletteWindows;
class CMidiPlayback;
class IEngineClock;
class IVstWindowFactory;
class IWaveOut;
class CJukebox;
class CJukeboxFloating;
class CScrollZoomView;
class CScoreDialog;
class CScoreEditor;
class CPageTemplateList;
class CPagedDeviceContext;
class CPart;
class CScore;
class CSplash;
class IDialogScript;
class CPropertyDialogs;
class IKeyboardState;

class CCorvanelle4App : public IPropertiesOwner,
                        public IStartupServices,
                        public IDocumentHost,
                        public IFramePlayback,
                        public ITempoWordSink,
                        public IRecognitionDlgHost,
                        private IRecoveryHost {
public:
    static constexpr int kRecentFileCount = 4;
    static constexpr std::int32_t kSettingStartCount = 0x92;
    static constexpr std::int32_t kPrefShowTaskWindow = 0x43;
    static constexpr std::int32_t kSettingCustomNamesFile = 0x93;

    // `script` (not owned, may be null) answers the modal windows instead of the user.
    explicit CCorvanelle4App(IDialogScript* script = nullptr);
    ~CCorvanelle4App() override;

    // Start-up; false ends the program.
    bool InitInstance(const TStartCommand& command);
    // Closes the documents and the worker-to-UI service; after this, workers asking questions get 0 at once.
    void ExitInstance();

    // A path from the recent-file list, File > Open, another copy or the command line; "-r" and "-s" post their
    // commands. Answers the document (an already open one stays as it is), or null.
    CCorvanelle4Doc* OpenDocument(const std::string& path);
    // The CD writer's request for a score as a MIDI file: opens the score quietly when it is not open, writes
    // format 1 with articulations to `midiPath`; true when written. Handed to the CD writer as a plain callback.
    bool ExportForCdWriter(const std::string& scorePath, const std::string& midiPath);
    // What another running copy handed over (an empty path only brings the window to the front).
    void HandOver(const std::string& path);
    // File > CD Writer (CCorvanelle4AppCdWriter.cpp): saves the modified scores (the user may cancel), then runs
    // the CD writer library over the open scores' files, answering its requests with ExportForCdWriter.
    void OnCdWriter();
    // The scan commands (CCorvanelle4AppScan.cpp) and the pages of one scan command, in order. Each routine
    // that takes the pages empties the list: a page is handed to a file or a document, or freed.
    using TScannedPages = std::vector<std::unique_ptr<RasterImage>>;
    void OnScan();
    void ScanWithScannerInterface();
    // The save-file dialog, then the pages as one TIFF file (recognised afterwards when `recognize` is set); false
    // when the list was empty, the dialog was cancelled or the save failed (the pages then stay).
    bool SaveScannedPages(TScannedPages& pages, bool recognize);
    // The pages in a new page-image window (a page beyond the document's 32 is freed, and the pages are then
    // left as scanned), followed by Convert To B/W; the list is emptied. False without pages.
    bool OpenScannedPagesInEditor(TScannedPages& pages);
    // The page-image editor (CCorvanelle4AppImages.cpp): a BMP or TIFF file, or a PDF through its converted
    // pages, in a window of its own; false after the document's message. The active page-image window, or null.
    bool OpenImageDocument(const std::string& path);
    CImageFrame* ActiveImageFrame() const;
    const std::vector<CImageFrame*>& ImageFrames() const { return m_imageFrames; }
    // File > Recognize: the Begin Recognition dialog over a new document (its pages the pending file's when the
    // page-image window handed one over).
    void OnRecognize();
    // "Save as PDF" of a page-image window, as the PDF driver preference says; true when written.
    bool SaveImagesAsPdf(CImageDoc& document);
    // The print server's queue that the PDF driver preference names, ready to print on with the program's page
    // settings; null when no queue of exactly that name exists.
    std::unique_ptr<CPagedDeviceContext> CreatePdfPrinterDC();
    void DiscardScannedPages(TScannedPages& pages);
    // The file the last scanned pages were saved to; emptied when the program's scan dialog is cancelled.
    const std::string& LastScannedFile() const { return m_lastScannedFile; }
    // Source options added to every scan (tests pick SANE's test pictures).
    void SetScanPreparation(std::function<void(CScanRequest&)> prepare) { m_scanPreparation = std::move(prepare); }
    // Where the program's own libraries are loaded from (the CD writer): the installed library folder unless a
    // test gives its own.
    void SetLibraryFolder(std::string folder) { m_libraryFolder = std::move(folder); }
    std::string LibraryFolder() const;

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    CCommandRouter& Router() { return m_router; }
    IUiThreadServices& UiThreadServices() { return *m_uiQueue; }
    CMessageBoxes& MessageBoxes() { return m_boxes; }
    CMidiPlayback* Playback() const { return m_playback.get(); }
    // Where the program's short sounds go: the sound card unless a test gives its own sink before start-up.
    void SetAudioOutput(std::unique_ptr<IAudioSink> output) { m_audioOutput = std::move(output); }
    // The millisecond tick count (wrapping at 32 bits) that times the run; tests move it by hand.
    void SetTickCount(std::function<std::uint32_t()> tickCount) { m_tickCount = std::move(tickCount); }
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }
    // The user's names of the programs and drum keys, loaded at start-up from the file setting 0x93 names.
    const CCustomInstrumentNames& CustomInstrumentNames() const { return m_customNames; }
    // Which of the known PDF printer drivers the print server offers, as last detected.
    const TPdfPrinterFlags& PdfPrinters() const { return m_pdfPrinters; }
    // The command line of the desktop's program for MusicXML files (with its field codes), or empty.
    const std::string& NotationProgramCommand() const { return m_notationProgram; }
    void SetNotationProgramCommand(std::string command) { m_notationProgram = std::move(command); }
    // File > Save and Open MusicXML: the score is saved as MusicXML under the name the user chooses and the
    // notation program started on it. False when cancelled or when the export or the start failed.
    bool SaveActiveScoreAsMusicXmlAndOpen();
    // The palette tools' cursors, loaded at start-up.
    const CCursorLibrary& CursorLibrary() const { return m_cursors; }
    // The symbol palettes: the tools' state and the bars that show it (null before the main window exists).
    CPaletteManager& PaletteManager() { return m_paletteManager; }
    // The Scan View window's logic: one for the program, its window made with the first score view.
    CZoomWnd& Magnifier() { return m_magnifier; }
    CPaletteWindows* PaletteWindows() const { return m_paletteWindows.get(); }

    // Application commands (CCorvanelle4AppCommands.cpp).
    // The program preferences, opened on the page captioned by string `captionId` (-1: the first page).
    void OpenPreferencesPage(int captionId);
    // Hands a file or web address to the desktop's program for it.
    void ShellOpen(const std::string& target);
    void ShellOpenResourceString(int stringId);
    // The manual named by string `stringId` in the program folder; false when that file is not there.
    bool OpenManualFile(int stringId);
    // Every window of every document shows its document again (after a display setting changed).
    void UpdateAllDocuments();

    int CountDocuments(int kindMask) const;
    CCorvanelle4Doc* DocumentAt(int index) const;
    CCorvanelle4Doc* ActiveDocument() const;
    // Opens another window on the active document.
    void NewWindow();
    // The program's one score clipboard, so that material copied in one score can be pasted into any other;
    // it asks the paste options dialog while the preference allows it. The score editor copies and pastes
    // through it.
    CScoreClipboard& ScoreClipboard() { return m_scoreClipboard; }
    // The MIDI clipboard the MIDI windows opened from now on use for copy, cut, delete and paste (not owned).
    void SetMidiEditClipboard(IMidiEditClipboard* clipboard) { m_midiEditClipboard = clipboard; }

    // IDocumentHost
    std::uint32_t& RequestFlags() override { return m_requestFlags; }
    IPropertiesOwner& AppProperties() override { return *this; }
    void AddToRecentFiles(const std::string& path) override;
    void ShowMessage(const std::string& text, const std::string& caption, EMessageIcon icon) override;
    // The Begin Recognition dialog's needs.
    IPropertiesOwner& RecognitionSettings() override { return *this; }
    std::vector<std::string> AskImageFiles(const std::string& folder) override;
    std::optional<std::string> AskPagesSaveName(int& filterIndex) override;
    ICheckedMessageBoxView& CheckedMessageBoxView() override { return m_boxes; }
    IProgressDisplay* ProgressDisplay() override { return &m_progress; }
    bool RunNewDocumentDialog(NewScoreSettings& settings) override;
    // The new-document dialog in its part-insert mode for a score of that title and composer; true for OK, the
    // choice then holding the new part's settings.
    bool RunPartInsertDialog(const std::string& title, const std::string& composer, TNewScoreChoice& choice);
    bool RunTempoDialog(int& beatUnit, bool& dotted, int& beatsPerMinute) override;
    std::optional<std::string> RunSaveFileDialog(const std::string& proposed, bool scoreDocument,
                                                 int& filterIndex) override;
    bool BuildScore(CScore& score, const NewScoreSettings& settings) override;
    bool RunRecognition(CCorvanelle4Doc& document) override;
    bool RunBeginRecognitionDialog(CRecogList& pages) override;
    IUiThreadServices* RecognitionUiServices() override { return m_uiQueue.get(); }
    int RunRecognitionWarning(const std::string& text, const std::string& first, const std::string& second) override;
    bool ConvertMidiToScore(CCorvanelle4Doc& document) override;
    bool RunMidiToScoreDialog(CCorvanelle4Doc& document, TMidiToScoreOptions& options) override;
    bool NewScoreFromConverter(MidiToScoreConverter& converter) override;
    std::string RecoveryPath() override { return m_recoveryPath; }
    bool CopyPendingPart(CCorvanelle4Doc& document) override;
    // "Autosave" in the user data folder, private to the user; empty when it can't be made safely.
    std::string AutosaveFolder() override;
    void ScoreDocumentActive() override;
    // The playback window, dialogs and MIDI windows of the documents' playback commands
    // (CCorvanelle4AppDocPlayback.cpp).
    IDocumentPlayback* DocumentPlayback() override;
    void SetViewTitleSuffix(IDocumentView& view, const std::string& suffix) override;
    CInstrumentTemplateTable ProgramInstrumentTemplates() override;

    // IStartupServices
    void InitFramework() override;
    void FindProgramFolder() override;
    void ShowSplash() override;
    void OpenSettings() override;
    bool CheckMusicFont() override;
    void LoadRecentFiles(int count) override;
    void DetectPdfPrinters() override;
    void DeclarePreferencesAndSettings() override;
    void InstallSampleFiles() override;
    void CreateUserDataFolder() override;
    void LoadCursorLibrary() override;
    bool RegisterTemplates() override;
    bool CreateMainWindow() override;
    // Playback (CCorvanelle4AppPlayback.cpp): the playback object over the timer library, which loads from the
    // program's library folder, the MIDI devices and the echo of MIDI input.
    void CreatePlayback() override;
    void LoadCustomInstrumentNames() override;
    void OpenMidiDevices() override;
    void ApplyEchoSetting() override;
    void PostCommand(int commandId) override;
    bool OpenDocumentFile(const std::string& path) override { return OpenDocument(path) != nullptr; }
    void ShowMainWindow() override;
    std::int32_t ReadStartCount() override { return GetSettingInt(kSettingStartCount); }
    void WriteStartCount(std::int32_t count) override { SetSettingInt(kSettingStartCount, count); }
    void ShowCongratulation(const std::string& text) override;
    void ShowAboutBox() override;
    bool IsScannerInstalled() override;
    void SetRequestFlag(std::uint32_t flag) override { m_requestFlags |= flag; }
    void LookupNotationProgram() override;
    bool HasAutosaveFiles() override;
    // Posts the recovery offer (message 0x805) to the main window (CCorvanelle4AppRecovery.cpp).
    void PostRecoverAutosave() override;
    bool ShowTaskWindowOnStart() override { return GetPrefBool(kPrefShowTaskWindow); }

    // IFramePlayback (CCorvanelle4AppPlayback.cpp): the playback window, the timer library, the device, VST and
    // instrument dialogs, the jukebox and the task window.
    void EnsurePlaybackWindow() override;
    void StopPlayingOrRecording() override;
    bool IsTimerLibraryBound() const override;
    void AllNotesOff() override;
    void ApplyEcho() override;
    void SwitchEchoOff() override;
    bool RunMidiDeviceDialog() override;
    // Shows the playback console for the document (opening it, or moving it there from another document).
    CMidiConsole* OpenPlaybackConsole(CCorvanelle4Doc& document);
    // A MIDI window became active: a console that follows the active document and shows another one closes
    // without offering that document's conversion and opens again on this window's document.
    void MidiFrameActivated(CMidiBaseFrame& frame);
    void ReassignAllInstruments() override;
    // Playback > VST Playback Setup: the plug-in list of the software-instrument player and the mod-wheel option.
    void RunVstSetupDialog(int& modWheelForVelocity) override;
    void RecalcAllScores() override;
    // The instrument's editor of the open software-instrument player.
    bool HasPluginHost() const override;
    bool IsPluginEditorOpen() const override;
    void SetPluginEditorOpen(bool open) override;
    // Options > Instrument Settings...: the instrument settings dialog over the device manager's output ports.
    void RunInstrumentSettings() override;
    // That dialog as the device manager (and the playback console's "Set Instrument ...") runs it.
    std::function<bool(std::vector<CMidiDeviceRecord>& ports)> InstrumentSettingsDialog();
    // The jukebox (CCorvanelle4AppJukebox.cpp), made on first use.
    bool IsJukeboxOpen() const override;
    void RaiseJukebox() override;
    bool RunJukeboxDialog() override;
    void ShowJukebox() override;
    CJukebox& GetJukebox();
    bool IsJukeboxPlaying() const;
    void RunTaskWindow() override;
    ITransport* ActiveTransport() override;
    // ITempoWordSink: the mini console's tempo slider, to the timer library when it is bound.
    void SendTempoWord(std::uint32_t word) override;

private:
    struct TOpenDocument;

    CCorvanelle4Doc* OpenOrCreate(const std::string& path, int templateIndex);
    CImageFrame* NewImageFrame();
    void ShowImageFrame(CImageFrame& frame);
    CChildFrame* CreateFrame(TOpenDocument& entry);
    // A pane of a score window, with its rulers.
    CScrollZoomView* MakeScorePane(CCorvanelle4Doc& document);
    // A MIDI window on the document, its view not yet updated: the caller does that once the frame is the
    // document's, so that the view can give the frame its title.
    CMidiBaseFrame* MakeMidiFrame(CCorvanelle4Doc& document);
    // Another MIDI window of an open document, shown in the main window; null when the document is not open.
    CMidiBaseFrame* AddMidiFrame(CCorvanelle4Doc& document);
    // Undoes (or redoes) up to `steps` edits of the document, lays its pages out again and refreshes its views.
    void UndoSteps(CCorvanelle4Doc& document, bool undo, int steps);
    void UpdateTitles(TOpenDocument& entry);
    TOpenDocument* EntryOf(const CCorvanelle4Doc* document) const;
    TOpenDocument* EntryOfFrame(const CChildFrame* frame) const;
    void FrameClosed(CChildFrame* frame);
    // Asks whether to save a modified document; false when the user cancelled.
    bool SaveModified(CCorvanelle4Doc& document);
    bool OnFileSave(CCorvanelle4Doc& document);
    bool OnFileSaveAs(CCorvanelle4Doc& document);
    void OnFileOpen();
    CCorvanelle4Doc* OnFileNew(std::uint32_t requestFlags, int templateIndex);
    // The recovery of autosaved copies (CCorvanelle4AppRecovery.cpp): the handler of message 0x805 offers the
    // next recovery file; the main window's minute clock ticks every open document's autosave.
    void SetUpRecovery();
    void OnRecoverAutosave();
    void OnAutosaveMinute();
    // IRecoveryHost
    bool AskRetrieve() override;
    bool OpenRecovered(const std::string& path) override;
    void TellKeptAside(const std::string& path) override;
    bool IsOpenDocumentCopy(const std::string& path) override;
    // Play/Pause and Stop of the active document, and the end of a document's playback when it closes.
    void SetUpPlaybackCommands();
    // The Playback menu's document commands, routed to the active document (CCorvanelle4AppDocPlayback.cpp).
    void SetUpDocumentPlaybackCommands();
    // View > Convert MIDI to DIZ of a MIDI document: its model is prepared and a new score document is built from
    // it on the progress task's worker, the MIDI document marked busy until the run ends.
    void ConvertActiveMidiToScore();
    void ForgetPlayback(CCorvanelle4Doc& document);
    // The page images of a recognition: the script's, or those the user picks.
    void SaveRecentFiles();
    void SetUpCommands();
    // File > CD Writer's command and the writer's callback for a MIDI file (CCorvanelle4AppCdWriter.cpp).
    void SetUpCdWriterCommand();
    void SetUpScanCommands();
    static int ExportMidiForCdWriter(void* app, const char* scorePath, const char* midiPath);
    // Closes every window of the document, which then goes.
    void CloseDocumentWindows(CCorvanelle4Doc& document);
    void SetUpApplicationCommands();
    // The small score-wide dialogs' commands (CCorvanelle4AppScoreDialogs.cpp): each runs its dialog over the
    // active score view's position and applies the result as one undo step.
    void SetUpScoreDialogCommands();
    // File > Save as .WAV (CCorvanelle4AppSaveWave.cpp).
    void SetUpScoreViewCommands();
    bool SaveActiveScoreAsWave();
    // Save as WAV while the software-instrument player plays: what it plays of the document is recorded.
    bool RecordActiveScoreAsWave(CCorvanelle4Doc& document, const std::string& target);
    // The WAVE file Save as WAV writes, asked of the user; none when cancelled.
    std::optional<std::string> AskWaveFileName(const CCorvanelle4Doc& document);
    // File > Save as PDF of the active score window (CCorvanelle4AppScorePdf.cpp).
    void SetUpScorePdfCommand();
    bool SaveActiveScoreAsPdf();
    // The PDF file a Save as PDF writes, asked of the user from the proposed name; none when cancelled.
    std::optional<std::string> AskPdfFileName(const std::string& proposed);
    // Edit > Instrument Templates... (CCorvanelle4AppInstrumentTemplates.cpp).
    void SetUpInstrumentTemplatesCommand();
    void OnInstrumentTemplates();
    // Edit > System Manager..., Staff Spacing..., Part Linking... (CCorvanelle4AppSetupDialogs.cpp).
    void SetUpSetupDialogCommands();
    void OnSystemManager();
    void OnStaffSpacing();
    void OnPartLinking();

public:
    // The recognition summary's "Open Super System": the System Manager opens under "Super" (once).
    void RequestSuperSystem();
    // The score window's step once a recognition's document is ready (CCorvanelle4AppAfterRecognition.cpp): the
    // System Report, Unify Signatures and Save As, as the preferences say; nothing for another document or a
    // second time.
    void RunAfterRecognition(CCorvanelle4Doc& document);

private:
    // The new-document dialog's values over the staff-system templates and the default paper, and its window
    // (or the test script's answer); 1 for OK.
    std::unique_ptr<CNewEmfDlg> MakeNewDocumentModel();
    int ShowNewDocumentWindow(CNewEmfDlg& model);
    CScoreEditor* ActiveScoreEditor() const;
    // The active score view's editor, in step with the score, its current part and the document; false when
    // no score window is active.
    bool FindScoreTarget(CScoreEditor*& editor, CPart*& part, CCorvanelle4Doc*& document) const;
    // The dialog as the user would run it, or filled and answered by the test script; 1 for OK.
    int RunScoreDialog(CScoreDialog& dialog);
    void AfterScoreDialogEdit(CScoreEditor& editor, CPart* part);
    void OnGoTo();
    void OnScoreHeader();
    // Edit > Bracketing's command (None, Brace or Grand Staff).
    void OnBracketing(int command);
    void OnAddEmptyPages();
    void OnUnifySignatures();
    void OnFormatScore();
    // The active document's views are drawn again.
    void UpdateActiveViews();
    // The Document Page Setup window over a copy of the page templates, for the score editor's Page Setup; with
    // `automatic` it is not shown and the templates are only centred on the page. Answers the window's result.
    int RunPageSetupDialog(CPageTemplateList& templates, int parts, bool& allParts, bool automatic);
    // The Automatic Drum Track window over a copy of the drum track list, for the score editor's command.
    bool RunDrumTrackDialog(CDrumTrackList& list, const std::vector<std::string>& partNames, int& part);
    void OnAssociateImages();
    // Edit > Automatic Drum Track... and the generation of a drum style from the active document's MIDI model
    // (CCorvanelle4AppDrumTrack.cpp).
    void SetUpDrumTrackCommands();
    void OnAutomaticDrumTrack();
    void OnGenerateDrumPattern();
    // A dialog of this file's kind as the user runs it, or filled and answered by the test script; 1 for OK.
    int RunFilledDialog(CDialog& dialog, const std::function<void()>& initialise);
    // The About box; `autoClose`: it closes itself after 15 s as if OK was pressed (the first start's box).
    void RunAboutBox(bool autoClose);
    // The offer of the manual when it is not installed.
    void RunDownloadManual();
    // `sendCommand` runs a command of the dialog's owner.
    TPreferencesDialogHooks PreferencesHooks(std::function<void(int)> sendCommand);
    // Sets setting `id` to `value` and updates the documents, only when it changes.
    void SetDisplaySetting(std::int32_t id, std::int32_t value);
    // The palettes follow the active document's palette state.
    void ActivePaletteDocumentChanged();
    std::vector<CCorvanelle4Doc*> AllDocuments() const;

    IDialogScript* m_script;
    std::unique_ptr<CIniSettingsStore> m_settings;
    std::unique_ptr<CDataFolders> m_folders;
    // The drum style last generated: its name and kind are proposed for the next one.
    CDrumData m_drumStyle;
    std::uint32_t m_requestFlags = 0;
    // The conversion a new document builds its score with, while the command runs File New for it.
    MidiToScoreConverter* m_pendingConversion = nullptr;
    // The score and part a new document copies, while "Apply to New" runs File New for it.
    const CScore* m_pendingCopyScore = nullptr;
    const CPart* m_pendingCopyPart = nullptr;
    CMessageBoxes m_boxes;
    // The dialogs the score views' editors open on a click.
    std::unique_ptr<CScoreEditorDialogs> m_editorDialogs;
    std::unique_ptr<CScoreCommandDialogs> m_scoreCommandDialogs;
    // The edit-mode commands and key cycles of the score views.
    std::unique_ptr<CScoreViewKeys> m_viewKeys;
    CQtProgressDisplay m_progress;
    std::unique_ptr<CUiRequestQueue> m_uiQueue;
    // The stand-in answers "not available" for the exchange formats whose readers and writers are not built.
    std::unique_ptr<IDocumentInterchange> m_unavailable;
    std::unique_ptr<IDocumentInterchange> m_interchange;
    CCommandMap m_appCommands;
    CCommandMap m_documentCommands;
    // Set by RequestSuperSystem for the System Manager it opens, which takes and clears it.
    bool m_superSystemRequest = false;
    // The MIDI views' shuttle switch, one for the whole program.
    bool m_shuttle = false;
    CCommandRouter m_router;
    std::unique_ptr<CSplash> m_splash;
    std::unique_ptr<CMainFrame> m_mainFrame;
    // Its window belongs to the main window: it goes before the main window does.
    CZoomWnd m_magnifier;
    std::vector<std::unique_ptr<TOpenDocument>> m_documents;
    std::vector<std::string> m_recentFiles;
    std::vector<std::string> m_templateExtensions;
    CCustomInstrumentNames m_customNames;
    TPdfPrinterFlags m_pdfPrinters{};
    std::string m_notationProgram;
    CCursorLibrary m_cursors;
    // What playback tells the views, passed to the playing document's views (CCorvanelle4AppPlayback.cpp); made
    // before the playback object and gone after it.
    class CPlayingDocumentViews;
    std::shared_ptr<CPlayingDocumentViews> m_playViews;
    std::unique_ptr<CMidiPlayback> m_playback;
    // The software-instrument player's wave output (the sound card when there is one, else the null output) and
    // clock, handed to the player when the timer library opens its device; the player is closed before they go.
    std::unique_ptr<IWaveOut> m_waveOut;
    std::unique_ptr<IEngineClock> m_engineClock;
    // Makes the player's editor and parameter windows, owned by the main window.
    std::unique_ptr<IVstWindowFactory> m_vstWindows;
    // The mini console's buttons on the active score document (CCorvanelle4AppPlayback.cpp).
    class CDocumentTransport;
    std::shared_ptr<CDocumentTransport> m_transport;  // shared: its deleter is made where the class is complete
    class CJukeboxHost;
    std::shared_ptr<CJukeboxHost> m_jukeboxHost;  // shared, as above
    class CDocumentPlayback;
    std::shared_ptr<CDocumentPlayback> m_documentPlayback;  // shared, as above
    QPointer<CJukeboxFloating> m_jukeboxFloating;
    CPaletteManager m_paletteManager;
    // Caps Lock for the score views, made with the first one.
    std::unique_ptr<IKeyboardState> m_keyboard;
    // The dialogs of the score views' Properties-mode click, made with the first view.
    std::unique_ptr<CPropertyDialogs> m_propertyDialogs;
    std::unique_ptr<CPaletteWindows> m_paletteWindows;
    std::unique_ptr<CMainFrameCommands> m_frameCommands;
    bool m_exited = false;
    // The recovery file being opened, and the user's answer to the recovery question once asked in this run.
    std::string m_recoveryPath;
    std::optional<bool> m_recoveryAnswer;
    // What the New Document dialog chose, until the new score is built from it.
    std::optional<TNewScoreChoice> m_newScoreChoice;
    // The tick count (milliseconds) when start-up began, for the About box's running time.
    std::function<std::uint32_t()> m_tickCount;
    std::uint32_t m_startTicks = 0;
    bool m_timingRun = false;  // from start-up until the run's time is added to the settings
    std::unique_ptr<IAudioSink> m_audioOutput;
    std::unique_ptr<IAboutSound> m_aboutSound;
    std::string m_libraryFolder;
    std::string m_lastScannedFile;
    // The saved scan that the next recognition reads in place of asking for pages.
    std::string m_scanToRecognize;
    std::vector<CImageFrame*> m_imageFrames;  // the page-image windows, owned by the window area
    std::function<void(CScanRequest&)> m_scanPreparation;
    CPasteOptionsAsker m_pasteAsker;
    CScoreClipboard m_scoreClipboard;
    std::unique_ptr<IMidiEditClipboard> m_ownMidiClipboard;  // the program's MIDI clipboard
    IMidiEditClipboard* m_midiEditClipboard = nullptr;
};

}  // namespace corv
