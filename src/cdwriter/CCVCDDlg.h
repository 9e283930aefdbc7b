#pragma once
// The CD writer dialog, without its window (CCVCDDlgWindow draws it): the track list and how files get onto it (scores
// and MIDI files converted to WAVE first), the folder scan, the drive and disc texts, the burn and erase sequences with
// their progress and errors, and which controls are enabled in each state. The window shows what this holds and
// forwards its buttons here; tests drive it through a scripted ICdWriterUi and the fake burner.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cdwriter/CCVCDApp.h"
#include "cdwriter/CCVCDTrackList.h"
#include "cdwriter/CMidiToWaveBinding.h"
#include "cdwriter/IBurnBackEnd.h"

namespace corv::cdwriter {

// Control ids of the dialog whose state the session decides.
enum ECdControl : int {
    kIdClose = 2,
    kIdList = 1001,
    kIdAddFiles = 1004,
    kIdAddFolder = 1005,
    kIdProperties = 1014,
    kIdMoveUp = 1015,
    kIdMoveDown = 1016,
    kIdRemove = 1017,
    kIdWithSubfolders = 1018,
    kIdBurnNewTrack = 1021,
    kIdErase = 1022,
    kIdRemoveAll = 1023,
    kIdSortByPath = 1024,
    kIdPlay = 1025,
    kIdDrive = 1026,
    kIdEject = 1030,
    kIdBurnFinalize = 1031,
    kIdTestOnly = 1032,
    kIdBurnProof = 1034,
    kIdSpeedSelect = 1035,
    kIdRefresh = 1040,
    kIdMethod = 1042,
    kIdBreak = 1050,
    kIdQuickErase = 1056,
};

enum ECdWriterState : int { kStateIdle = 0, kStateAddingFolder = 1, kStateBurning = 2, kStateErasing = 3 };

// The answer of the message dialog with "Don't show this message next time".
struct SMessageAnswer {
    bool continued = true;
    bool dontShowAgain = false;
};

// What the session asks of the user and the window.
class ICdWriterUi {
public:
    virtual ~ICdWriterUi() = default;
    virtual void ErrorBox(const std::string& text) = 0;
    virtual void WarningBox(const std::string& text) = 0;
    // Yes and No; true for Yes.
    virtual bool QuestionBox(const std::string& text) = 0;
    // The message dialog: a warning with OK, or a question with Continue and Cancel; the check box when asked for.
    virtual SMessageAnswer MessageDialog(const std::string& text, bool question, bool withCheckBox) = 0;
    // A Save As dialog for the WAVE file a score or MIDI file becomes; nullopt when cancelled.
    virtual std::optional<std::string> AskWaveFileName(const std::string& suggested) = 0;
    // An Open dialog for several files, starting in `folder`; empty when cancelled.
    virtual std::vector<std::string> AskOpenFiles(const std::string& folder) = 0;
    // A folder chooser with `title`, starting in `folder`; nullopt when cancelled.
    virtual std::optional<std::string> AskFolder(const std::string& title, const std::string& folder) = 0;
    // The property sheet of one track.
    virtual void ShowProperties(const CCVCDTrackItem& item) = 0;
    // The speed dialog, starting at `speed`; nullopt when cancelled.
    virtual std::optional<int> AskSpeed(int speed) = 0;
    // Handles the pending events of the window; true when the application is asked to quit.
    virtual bool PumpMessages() = 0;
    // The controls, texts and rows changed.
    virtual void Refresh() = 0;
};

// A row of the burn method list: the method number the burner receives and its text.
struct SBurnMethod {
    int method = 0;
    std::string text;
};

// A column of the track list.
struct SListColumn {
    std::string title;
    bool rightAligned = false;
    int width = 0;
};

// The host's answer to a request for a score as a MIDI file: non-zero when written.
using TExportMidi = std::function<int(const std::string& score, const std::string& midi)>;

// Walks a folder tree on a worker and hands over the files the CD writer takes, in name order per folder; enters
// no folder twice, so a link loop ends.
class CFolderScan {
public:
    ~CFolderScan();
    void Start(const std::string& folder, bool recurse);
    void Stop() { m_stop = true; }
    void Wait();
    // The files found since the last call, and whether the walk has ended.
    std::vector<std::string> TakeFound(bool& finished);
    std::string CurrentFolder();

private:
    void Walk(const std::string& folder, bool recurse);

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::deque<std::string> m_found;
    std::string m_current;
    bool m_finished = true;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_visited;
};

// Files the folder scan takes: scores, MIDI, WAVE, MPEG and the formats it refuses with a message later.
bool IsScanCandidate(const std::string& path);

class CCVCDDlg {
public:
    CCVCDDlg(CCVCDApp& app, ICdWriterUi& ui, std::unique_ptr<IBurnBackEnd> backEnd);
    ~CCVCDDlg();

    // The burner the settings ask for: a disc image when one is named, else the drives.
    static std::unique_ptr<IBurnBackEnd> InitPlayer(const CCVCDApp& app);
    // The track list's columns for a list `listWidth` pixels wide.
    static std::vector<SListColumn> InitListColumns(int listWidth);
    // Rows written "N_text" become method N with the text after the first underscore; a row without a number
    // before its underscore stays as it is, method 0.
    static std::vector<SBurnMethod> ParseBurnMethods(const std::vector<std::string>& rows);

    // Lists the drives and the burn methods, selects method 0 and decides the controls.
    void OnInitDialog();
    // Stops a scan, a burn or an erase, drops every row and frees the MIDI-to-WAVE library.
    void OnDestroy();

    void SetHost(TExportMidi exportMidi) { m_exportMidi = std::move(exportMidi); }
    void SetRenderer(TRenderMidi render) { m_render = std::move(render); }
    // Binds the MIDI-to-WAVE library, with the messages that disable conversion when it cannot be.
    void BindRenderer(const std::string& libraryFile, const std::string& soundFont);

    // Lists the drives, chooses the last and reads its drive and disc.
    void EnumerateDrives();

    bool AddFile(const std::string& path, bool withMessages);
    void AddFiles(const std::vector<std::string>& paths);
    // Add files: the Open dialog, then every chosen file in its order; "Directory" becomes the last one's folder.
    void OnAddFiles();
    // Add folder: the folder chooser, then the scan of the chosen folder. True when a scan started.
    bool OnAddFolder();
    std::optional<std::string> BrowseForFolder();
    // With exactly one selected row, its property sheet.
    void OnProperties();
    // Starts the scan of a folder on a worker; OnScanTimer adds what it finds.
    void StartFolderScan(const std::string& folder);
    // Adds the files found so far; ends the scan when the walk has ended or Break was pressed. False when no scan
    // runs any more.
    bool OnScanTimer();
    // Runs a whole folder scan on the calling thread's behalf, waiting for the worker.
    int ScanFolder(const std::string& folder, bool recurse);

    void OnRemove();
    void OnRemoveAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnSortByPath();

    void OnDriveChanged(int index);
    void OnBurnMethodChanged(int index);
    // Selects the row of the current burn method.
    void SelectBurnMethod();
    void OnRefresh() { ReadDiscInfo(); }
    void OnEject();
    void OnErase();
    void OnBurnNewTrack() { OnBurn(false); }
    void OnBurnAndFinalize() { OnBurn(true); }
    void OnBreak();
    // The half-second poll of the burner.
    void OnTimer();

    // The speeds the drive keeps, fastest last; all 50 after message 168 when it keeps none.
    std::vector<int> FindOptimalSpeeds(const std::function<void(int)>& progress);
    void SetSpeed(int speed);
    // The speed dialog; OK sets the speed.
    void OnSpeed();
    // The rows' paths in row order: the disc's tracks in that order.
    std::vector<std::string> TransferTracks();
    // Handles the window's pending events so that Break can be pressed; a request to quit breaks.
    void PumpMessages();

    // Decides which controls are enabled, after any change of state, rows or selection.
    void UpdateControls();
    // Which controls are enabled now.
    std::map<int, bool> EnabledControls() const { return m_enabled; }
    bool IsEnabled(int id) const;

    CCVCDTrackList& List() { return m_list; }
    const CCVCDTrackList& List() const { return m_list; }
    CCVCDApp& App() { return m_app; }
    IBurnBackEnd& BackEnd() { return *m_backEnd; }
    int State() const { return m_state; }
    const std::vector<std::string>& DriveRows() const { return m_drives; }
    const std::vector<SBurnMethod>& BurnMethods() const { return m_methods; }
    int BurnMethodIndex() const { return m_methodIndex; }
    int DriveIndex() const { return m_driveIndex; }
    bool ConversionEnabled() const { return static_cast<bool>(m_render); }

    // The options the user set in the dialog, read before an operation.
    bool addSubfolders = true;
    bool testOnly = false;
    bool burnProof = false;
    bool quickErase = true;

    // Texts shown by the dialog.
    std::string statusLine, driveType, readSpeed, bufferSize, discType, discStatus, usedSpace, estimatedSpace,
        speedText;
    int percent = -1;

    bool burnerAvailable = true;
    bool discWritable = false;
    bool discErasable = false;
    bool speedSelectable = true;
    bool testAvailable = true;
    bool burnProofAvailable = true;
    bool newTrackAvailable = true;
    int speed = 0;
    int method = 0;
    int lastBurnerError = 0;

private:
    // The message dialog tied to a setting (null: none): shown only while the setting is 1, which its check box
    // clears.
    bool AskQuestion(const std::string& text, int* flag);
    void ShowWarning(const std::string& text, int* flag);
    // The Save As dialog for the WAVE file `path` becomes, in its folder under its base name.
    std::optional<std::string> AskWaveFileName(const std::string& path);
    bool AddConvertedFile(const std::string& path, std::string& wave);
    bool RequestMidiFromHost(const std::string& score, std::string& midi);
    // Renders into `wave`; messages name `shownWave`, the file the user chose.
    bool ConvertMidiToWave(const std::string& midi, const std::string& wave, const std::string& source,
                           const std::string& shownWave);
    void OnBurn(bool finalize);
    void OnBurnerProgress(const SBurnProgress& progress);
    void OnBurnerError(int code);
    void OnOperationDone();
    // Shows the status line and the percent.
    void ShowProgress();
    bool OpenDrive();
    void ReadDriveInfo();
    void ReadDiscInfo();
    std::string EstimatedText() const;

    CCVCDApp& m_app;
    ICdWriterUi& m_ui;
    std::unique_ptr<IBurnBackEnd> m_backEnd;
    TExportMidi m_exportMidi;
    TRenderMidi m_render;
    CMidiToWaveBinding m_binding;
    CCVCDTrackList m_list;
    CFolderScan m_scan;
    int m_state = kStateIdle;
    bool m_stopRequest = false;
    bool m_finalize = false;
    bool m_closingDisablesBreak = false;
    bool m_driveNotSupportedShown = false;
    std::vector<std::string> m_drives;
    int m_driveIndex = -1;
    std::vector<SBurnMethod> m_methods;
    int m_methodIndex = -1;
    std::map<int, bool> m_enabled;
};

}  // namespace corv::cdwriter
