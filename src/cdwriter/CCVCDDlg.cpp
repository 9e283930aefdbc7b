// The CD writer dialog's logic: adding and converting files, the folder scan, row operations, drive and disc
// texts, burning and erasing.

#include "cdwriter/CCVCDDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "cdwriter/CImageBurnBackEnd.h"
#include "cdwriter/CLibburnBackEnd.h"
#include "cdwriter/CdAudio.h"
#include "cdwriter/CdWriterTexts.h"

namespace corv::cdwriter {

namespace fs = std::filesystem;

namespace {

// The extension in capitals without its dot: "song.mid" gives "MID", a name without an extension
// gives an empty text.
std::string UpperExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// These hold notes, not sound, and must be rendered to a WAV before they can become a track. The
// comparison expects the result of UpperExtension.
bool NeedsConversion(const std::string& extension) {
    return extension == "MIDI" || extension == "MID" || extension == "RMI" || extension == "DIZ";
}

// One decimal in units of 1024 * 1024 bytes: 1572864 gives "1.5 MB".
std::string Megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f MB", static_cast<double>(bytes) / 1024.0 / 1024.0);
    return text;
}

std::string PathLine(const std::string& path, int textId) {
    return path + "\n" + std::string(CdText(textId));
}

// A new empty file beside `wave` for the render, so that the rename onto it stays in one file system.
std::string TemporaryBeside(const std::string& wave) {
    std::string name = (fs::path(wave).parent_path() / ".CV_XXXXXX.wav").string();
    // The 4 is the length of ".wav", which must follow the six X. The file exists from here on, so
    // each path that does not rename it has to remove it.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

// Takes an empty path, so callers can clean up without knowing whether the file was ever made.
void RemoveQuietly(const std::string& path) {
    std::error_code ignored;
    if (!path.empty())
        fs::remove(path, ignored);
}

}  // namespace

// Judges by the name alone and lets through more than can be burned, for example each extension
// that starts with "MP". AddFile reads the format later and drops what it cannot use.
bool IsScanCandidate(const std::string& path) {
    const std::string extension = UpperExtension(path);
    return NeedsConversion(extension) || extension == "WAVE" || extension == "WAV" || extension == "WMA" ||
           extension == "AVI" || extension == "FLAC" || extension == "OGG" || extension == "AIF" ||
           extension == "AIFF" || extension.starts_with("MP");
}

// ---- the folder scan ----

CFolderScan::~CFolderScan() {
    // Stop before Wait, or the join would last until the whole tree has been walked. Without the
    // join, destroying a running std::thread would end the program.
    Stop();
    Wait();
}

void CFolderScan::Start(const std::string& folder, bool recurse) {
    // A thread object that is still joinable must not be assigned to. Waiting first also means
    // that no worker is using m_visited when it is cleared below without the lock. An earlier scan
    // is not stopped here, so the caller stops it if it should not run to its end.
    Wait();
    m_stop = false;
    m_visited.clear();
    {
        std::lock_guard lock(m_mutex);
        m_found.clear();
        m_finished = false;
    }
    m_worker = std::thread([this, folder, recurse] {
        Walk(folder, recurse);
        // The flag is set under the lock after the last file has been queued, so a reader that
        // sees it set has the rest of the files too.
        std::lock_guard lock(m_mutex);
        m_finished = true;
    });
}

void CFolderScan::Wait() {
    if (m_worker.joinable())
        m_worker.join();
}

std::vector<std::string> CFolderScan::TakeFound(bool& finished) {
    // Files and flag are taken under one lock: `finished` true means that this batch is the last
    // one, not that more may follow.
    std::lock_guard lock(m_mutex);
    std::vector<std::string> found(m_found.begin(), m_found.end());
    m_found.clear();
    finished = m_finished;
    return found;
}

std::string CFolderScan::CurrentFolder() {
    std::lock_guard lock(m_mutex);
    return m_current;
}

void CFolderScan::Walk(const std::string& folder, bool recurse) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // Device and inode name the folder itself, whatever path led to it. stat follows symbolic
    // links, so a link back to a parent folder is recognised here and does not send the walk round
    // for ever.
    const std::pair<std::uint64_t, std::uint64_t> identity{info.st_dev, info.st_ino};
    if (std::find(m_visited.begin(), m_visited.end(), identity) != m_visited.end())
        return;
    m_visited.push_back(identity);
    {
        std::lock_guard lock(m_mutex);
        m_current = folder;
    }
    // The entries are collected first because the directory gives them in no useful order; sorted,
    // the files reach the list by path. If reading breaks off with an error, the entries found so
    // far are still used.
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        // Checked for each entry at each depth, so a stop inside a subfolder ends the outer loops
        // as well.
        if (m_stop)
            return;
        std::error_code ignored;
        if (fs::is_directory(entry, ignored)) {
            if (recurse)
                Walk(entry.string(), recurse);
        } else if (IsScanCandidate(entry.string())) {
            // Held only while queueing, so that the UI thread can fetch files while the walk goes
            // on.
            std::lock_guard lock(m_mutex);
            m_found.push_back(entry.string());
        }
    }
}

// ---- the session ----

CCVCDDlg::CCVCDDlg(CCVCDApp& app, ICdWriterUi& ui, std::unique_ptr<IBurnBackEnd> backEnd)
    : m_app(app), m_ui(ui), m_backEnd(std::move(backEnd)) {
    // Read before UpdateControls, which switches testOnly and burnProof off when the burner lacks
    // them. The back end must not be null.
    const SBurnerCapabilities capabilities = m_backEnd->Capabilities();
    speedSelectable = capabilities.speedSelectable;
    testAvailable = capabilities.testAvailable;
    burnProofAvailable = capabilities.burnProofAvailable;
    newTrackAvailable = capabilities.newTrackAvailable;
    UpdateControls();
}

CCVCDDlg::~CCVCDDlg() {
    // Harmless after an earlier OnDestroy: the state is idle by then, so the burner is not aborted
    // a second time.
    OnDestroy();
}

// Chooses the back end once from the settings: a disc image path sends the burn to a file, an
// empty one to the drives.
std::unique_ptr<IBurnBackEnd> CCVCDDlg::InitPlayer(const CCVCDApp& app) {
    if (!app.discImage.empty())
        return std::make_unique<CImageBurnBackEnd>(app.discImage);
    return std::make_unique<CLibburnBackEnd>();
}

std::vector<SListColumn> CCVCDDlg::InitListColumns(int listWidth) {
    // The file column takes what the fixed ones leave, less 20: a list 300 wide gives 25, 210 and
    // 45. A list narrower than 90 gives it width 0, not a negative one.
    return {{std::string(CdText(kTxtColumnNo)), true, 25},
            {std::string(CdText(kTxtColumnFile)), false, std::max(listWidth - 90, 0)},
            {std::string(CdText(kTxtColumnTime)), true, 45}};
}

// Splits rows of the form number, underscore, text: "0_Auto" becomes method 0 with the text
// "Auto". A row without a leading number is kept whole as method 0.
std::vector<SBurnMethod> CCVCDDlg::ParseBurnMethods(const std::vector<std::string>& rows) {
    std::vector<SBurnMethod> methods;
    for (const std::string& row : rows) {
        SBurnMethod entry{0, row};
        const std::size_t underscore = row.find('_');
        // At most nine digits, so that stoi cannot overflow: 999999999 still fits an int.
        const bool numbered = underscore != std::string::npos && underscore > 0 && underscore <= 9 &&
                              std::all_of(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(underscore),
                                          [](unsigned char c) { return std::isdigit(c) != 0; });
        if (numbered) {
            entry.method = std::stoi(row.substr(0, underscore));
            entry.text = row.substr(underscore + 1);
        }
        methods.push_back(std::move(entry));
    }
    return methods;
}

void CCVCDDlg::OnInitDialog() {
    EnumerateDrives();
    // The burner chooses its own write strategy: one method, "Auto".
    m_methods = ParseBurnMethods({"0_" + std::string(CdText(kTxtAuto))});
    method = 0;
    // Needed again although EnumerateDrives may have called it through OnDriveChanged, because the
    // method list was not filled at that point.
    SelectBurnMethod();
    UpdateControls();
}

void CCVCDDlg::OnDestroy() {
    // The worker ends first, then a running burn or erase is aborted. m_render is emptied before
    // the binding it came from is released, so that no call can go into a library that has been
    // let go.
    m_scan.Stop();
    m_scan.Wait();
    if (m_state == kStateBurning || m_state == kStateErasing)
        m_backEnd->Abort();
    m_state = kStateIdle;
    m_list.RemoveAll();
    m_render = {};
    m_binding.Release();
}

// Leaves m_render set only when binding succeeds; otherwise it is emptied, and AddConvertedFile
// then refuses conversions. The "not ready" warning can be switched off by the user through its
// flag, the other two are shown each time.
void CCVCDDlg::BindRenderer(const std::string& libraryFile, const std::string& soundFont) {
    std::string missing;
    switch (m_binding.Bind(libraryFile, soundFont, missing)) {
        case EBindResult::Bound:
            m_render = m_binding.Renderer();
            return;
        case EBindResult::NotReady:
            ShowWarning(CdTextWith(kTxtNoRenderer, missing), &m_app.showNoRenderer);
            break;
        case EBindResult::LibraryMissing:
            m_ui.WarningBox(std::string(CdText(kTxtRendererMissing)));
            break;
        case EBindResult::ExportMissing:
            m_ui.WarningBox(std::string(CdText(kTxtRendererDamaged)));
            break;
    }
    m_render = {};
}

// Asks a question that the user may switch off. `flag` is the stored setting, 1 to ask and 0 to go
// on unasked; with null the question is put each time and has no check box. The flag is written
// after Cancel too, so a caller that does not want Cancel to silence the question must set it
// back.
bool CCVCDDlg::AskQuestion(const std::string& text, int* flag) {
    // Off: answered Continue without asking.
    if (flag != nullptr && *flag == 0)
        return true;
    const SMessageAnswer answer = m_ui.MessageDialog(text, true, flag != nullptr);
    if (flag != nullptr)
        *flag = answer.dontShowAgain ? 0 : 1;
    return answer.continued;
}

// The counterpart of AskQuestion for messages without a choice, with the same meaning of `flag`.
void CCVCDDlg::ShowWarning(const std::string& text, int* flag) {
    if (flag != nullptr && *flag == 0)
        return;
    const SMessageAnswer answer = m_ui.MessageDialog(text, false, flag != nullptr);
    if (flag != nullptr)
        *flag = answer.dontShowAgain ? 0 : 1;
}

void CCVCDDlg::EnumerateDrives() {
    m_drives = m_backEnd->Drives();
    // The last drive is preselected: with three drives the index is 2, with none it is -1.
    m_driveIndex = m_drives.empty() ? -1 : static_cast<int>(m_drives.size()) - 1;
    if (m_driveIndex >= 0)
        OnDriveChanged(m_driveIndex);
    else
        ReadDiscInfo();
    UpdateControls();
}

// ---- adding files ----

bool CCVCDDlg::AddFile(const std::string& path, bool withMessages) {
    // Tests the path as given. For a file to be converted, the WAV path is tested separately in
    // AddConvertedFile, since that is the path the row will hold.
    if (m_list.Contains(path)) {
        if (withMessages)
            m_ui.WarningBox(CdTextWith(kTxtAlreadyListed, path));
        return false;
    }
    std::string file = path;
    // `file` becomes the WAV path on success. The questions and messages of a conversion appear
    // even when `withMessages` is false, so a folder scan can stop to ask.
    if (NeedsConversion(UpperExtension(path)) && !AddConvertedFile(path, file))
        return false;
    auto item = std::make_unique<CCVCDTrackItem>(file);
    // A file whose status cannot be read is dropped without a message, even when messages are
    // wanted.
    if (!item->ReadFileStatus())
        return false;
    const EAudioReadError error = item->ReadAudioFormat();
    if (error != kAudioReadOk) {
        if (withMessages)
            m_ui.ErrorBox(PathLine(file, AudioErrorText(error)));
        return false;
    }
    item->ReadTags();
    m_list.Append(std::move(item));
    m_ui.Refresh();
    return true;
}

void CCVCDDlg::AddFiles(const std::vector<std::string>& paths) {
    // A file that fails does not keep the following ones from being added.
    for (const std::string& path : paths)
        AddFile(path, true);
    UpdateControls();
}

void CCVCDDlg::OnAddFiles() {
    const std::vector<std::string> paths = m_ui.AskOpenFiles(m_app.directory);
    if (paths.empty())
        return;
    // The folder of the last chosen file becomes the starting folder next time, and is stored with
    // the settings.
    m_app.directory = fs::path(paths.back()).parent_path().string();
    AddFiles(paths);
}

std::optional<std::string> CCVCDDlg::BrowseForFolder() {
    return m_ui.AskFolder(std::string(CdText(kTxtChooseFolder)), m_app.directory);
}

bool CCVCDDlg::OnAddFolder() {
    const std::optional<std::string> folder = BrowseForFolder();
    if (!folder)
        return false;
    StartFolderScan(*folder);
    return true;
}

void CCVCDDlg::OnProperties() {
    // The same condition enables the button in UpdateControls; checked again for calls that come
    // another way.
    if (m_list.SelectedCount() != 1)
        return;
    for (int row = 0; row < m_list.Count(); ++row)
        if (m_list.IsSelected(row))
            m_ui.ShowProperties(m_list.Item(row));
}

std::optional<std::string> CCVCDDlg::AskWaveFileName(const std::string& path) {
    // Suggests a name beside the source: "/music/song.mid" gives "/music/song.wav".
    return m_ui.AskWaveFileName((fs::path(path).parent_path() / fs::path(path).stem()).string() + ".wav");
}

// Renders a MIDI file or score to a WAV and hands its path back in `wave`, which AddFile lists in
// place of the source. The steps are consent, target name, MIDI from the host for a score, render
// to a temporary file, and rename. A refusal or failure at one of them answers false, and `wave`
// may already be changed by then.
bool CCVCDDlg::AddConvertedFile(const std::string& path, std::string& wave) {
    if (!m_render) {
        ShowWarning(CdTextWith(kTxtConversionDisabled, path), &m_app.showConversionDisabled);
        return false;
    }
    if (m_app.askBeforeConversion != 0 && !AskQuestion(CdTextWith(kTxtAskConvert, path), &m_app.askBeforeConversion)) {
        // Cancel keeps the question on, even with its check box ticked.
        m_app.askBeforeConversion = 1;
        return false;
    }
    const std::optional<std::string> chosen = AskWaveFileName(path);
    if (!chosen)
        return false;
    wave = *chosen;
    if (m_list.Contains(wave)) {
        m_ui.WarningBox(CdTextWith(kTxtAlreadyListed, wave));
        return false;
    }
    // Only asks; an existing file is left as it is until the rename, so a failed render does not
    // cost the user the old one.
    std::error_code ignored;
    if (fs::exists(wave, ignored) && !m_ui.QuestionBox(CdTextWith(kTxtAskReplaceWave, wave)))
        return false;
    std::string midi = path;
    const bool score = UpperExtension(path) == "DIZ";
    // From here `midi` names a temporary file for a score but the user's own file otherwise, while
    // `path` stays the name shown in messages.
    if (score && !RequestMidiFromHost(path, midi))
        return false;
    // The render goes to a new file; the chosen one is replaced only by a complete track.
    const std::string rendered = TemporaryBeside(wave);
    bool converted = !rendered.empty() && ConvertMidiToWave(midi, rendered, path, wave);
    if (rendered.empty())
        m_ui.ErrorBox(CdTextWith(kTxtWaveUnwritable, wave));
    // Removed whether or not the render worked, but only for a score: without this test the user's
    // own MIDI file would be deleted.
    if (score)
        RemoveQuietly(midi);
    if (converted) {
        std::error_code error;
        fs::rename(rendered, wave, error);
        converted = !error;
        if (error)
            m_ui.ErrorBox(CdTextWith(kTxtWaveUnwritable, wave));
    }
    // Covers a failed rename as well as a failed render; ConvertMidiToWave may have removed the
    // file already, which does no harm.
    if (!converted)
        RemoveQuietly(rendered);
    return converted;
}

// Has the host write the score as MIDI into a new temporary file, which the caller must delete
// after use. Without a host function it answers false with no message; a result of 0 from the host
// means failure.
bool CCVCDDlg::RequestMidiFromHost(const std::string& score, std::string& midi) {
    midi.clear();
    if (!m_exportMidi)
        return false;
    midi = MakeTempFileName();
    if (midi.empty() || m_exportMidi(score, midi) == 0) {
        RemoveQuietly(midi);
        m_ui.ErrorBox(CdTextWith(kTxtScoreToMidiFailed, score));
        return false;
    }
    return true;
}

// Runs the renderer and turns its result code into a message; 0 is success. `wave` is the
// temporary file being written, so messages about writing name `shownWave`, the file the user
// chose.
bool CCVCDDlg::ConvertMidiToWave(const std::string& midi, const std::string& wave, const std::string& source,
                                 const std::string& shownWave) {
    if (!m_render)
        return false;
    const int result = m_render(midi, wave, source);
    switch (result) {
        case 0:
            return true;
        case 1:
        case 2:
            m_ui.ErrorBox(CdTextWith(kTxtMidiUnreadable, source));
            break;
        case 3:
            m_ui.ErrorBox(CdTextWith(kTxtConversionFailed, source));
            break;
        case 4:
        case 5:
            m_ui.ErrorBox(CdTextWith(kTxtWaveUnwritable, shownWave));
            break;
        case 6:
            m_ui.WarningBox(CdTextWith(kTxtConversionStopped, source));
            break;
        // Another code shows no message but still counts as failure, and the partial file is
        // removed below.
        default:
            break;
    }
    RemoveQuietly(wave);
    return false;
}

// ---- the folder scan ----

void CCVCDDlg::StartFolderScan(const std::string& folder) {
    // Starts the worker and returns; OnScanTimer has to be called repeatedly afterwards to move
    // the found files into the list and to end the scan.
    m_app.directory = folder;
    m_state = kStateAddingFolder;
    m_stopRequest = false;
    UpdateControls();
    // Set after UpdateControls, which clears the status line.
    statusLine = CdTextWith(kTxtSearching, folder);
    ShowProgress();
    m_scan.Start(folder, addSubfolders);
}

// One round of the scan on the UI thread: adds what the worker has found and answers whether to
// call again. Files are added here and not in the worker, because the list and the user interface
// are used without a lock.
bool CCVCDDlg::OnScanTimer() {
    if (m_state != kStateAddingFolder)
        return false;
    bool finished = false;
    // `finished` is filled by TakeFound before the loop starts, so it belongs to exactly this
    // batch. After a stop request the rest of the batch is dropped.
    for (const std::string& file : m_scan.TakeFound(finished)) {
        if (m_stopRequest)
            break;
        AddFile(file, false);
    }
    if (!m_stopRequest && !finished) {
        statusLine = CdTextWith(kTxtSearching, m_scan.CurrentFolder());
        ShowProgress();
        return true;
    }
    // Reached when the worker has finished or the user broke off; the join makes sure it has ended
    // before the state goes back to idle.
    m_scan.Stop();
    m_scan.Wait();
    m_stopRequest = false;
    m_state = kStateIdle;
    UpdateControls();
    return false;
}

// Runs a whole scan before returning, by doing the timer's work in a loop. Messages are pumped
// between rounds so that Break still works, and the short sleep keeps the loop from using a full
// processor. Answers the number of rows gained; `addSubfolders` keeps the value passed in.
int CCVCDDlg::ScanFolder(const std::string& folder, bool recurse) {
    const int before = m_list.Count();
    addSubfolders = recurse;
    StartFolderScan(folder);
    while (OnScanTimer()) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return m_list.Count() - before;
}

// ---- rows ----

void CCVCDDlg::OnRemove() {
    m_list.RemoveSelected();
    // Row commands end with this call because the move buttons, the burn buttons and the estimated
    // space depend on the rows and the selection.
    UpdateControls();
}

void CCVCDDlg::OnRemoveAll() {
    m_list.RemoveAll();
    UpdateControls();
}

void CCVCDDlg::OnMoveUp() {
    m_list.MoveUp();
    UpdateControls();
}

void CCVCDDlg::OnMoveDown() {
    m_list.MoveDown();
    UpdateControls();
}

void CCVCDDlg::OnSortByPath() {
    m_list.SortByPath();
    UpdateControls();
}

// ---- drive and disc ----

void CCVCDDlg::OnDriveChanged(int index) {
    m_driveIndex = index;
    // When the drive cannot be opened its index is kept, and only the disc texts are refreshed;
    // the drive texts stay as they were.
    if (!OpenDrive()) {
        ReadDiscInfo();
        return;
    }
    SelectBurnMethod();
    ReadDriveInfo();
    ReadDiscInfo();
}

bool CCVCDDlg::OpenDrive() {
    return m_driveIndex >= 0 && m_backEnd->OpenDrive(m_driveIndex);
}

void CCVCDDlg::OnBurnMethodChanged(int index) {
    // An index outside the list, such as -1 for no selection, leaves the current method in place.
    if (index >= 0 && index < static_cast<int>(m_methods.size())) {
        m_methodIndex = index;
        method = m_methods[static_cast<std::size_t>(index)].method;
    }
}

// Finds the row that shows the current method, the reverse of OnBurnMethodChanged. The index is -1
// when no row matches, and the last match wins when several do.
void CCVCDDlg::SelectBurnMethod() {
    m_methodIndex = -1;
    for (std::size_t row = 0; row < m_methods.size(); ++row)
        if (m_methods[row].method == method)
            m_methodIndex = static_cast<int>(row);
    m_ui.Refresh();
}

void CCVCDDlg::ReadDriveInfo() {
    const SDriveInfo info = m_backEnd->ReadDriveInfo();
    static constexpr int kTypeTexts[] = {kTxtDriveCd,     kTxtDriveCdRom, kTxtDriveCdR,  kTxtDriveCdRw,
                                         kTxtDriveDvdRom, kTxtDriveDvdR,  kTxtDriveDvdRw};
    // The type is an index into the seven texts above, so their order must follow the type
    // numbers; a number outside 0 to 6 gives an empty text.
    driveType = info.type >= 0 && info.type < 7 ? std::string(CdText(kTypeTexts[info.type])) : std::string();
    readSpeed = info.maxReadSpeed > 0 ? std::to_string(info.maxReadSpeed) : std::string(CdText(kTxtNotAvailable));
    bufferSize = Megabytes(info.bufferBytes);
}

void CCVCDDlg::ReadDiscInfo() {
    // Without a drive the back end is not asked at all.
    const SDiscInfo disc = m_driveIndex >= 0 ? m_backEnd->ReadDiscInfo() : SDiscInfo{};
    const std::string notAvailable(CdText(kTxtNotAvailable));
    if (disc.type != kDiscWriteOnce && disc.type != kDiscErasable && disc.type != kDiscDvdRam) {
        discType = CdText(kTxtNoDisc);
        discStatus = usedSpace = estimatedSpace = notAvailable;
        // Both flags go off before UpdateControls, which bases the burn and erase buttons on them.
        discWritable = discErasable = false;
        UpdateControls();
        return;
    }
    discType = CdText(disc.type == kDiscWriteOnce  ? kTxtDiscWriteOnce
                      : disc.type == kDiscErasable ? kTxtDiscErasable
                                                   : kTxtDiscDvdRam);
    usedSpace = Megabytes(disc.usedBytes);
    estimatedSpace = EstimatedText();
    switch (disc.status) {
        case kDiscBlank:
            discStatus = CdText(kTxtBlank);
            // Replaces the text set above, so a blank disc shows "0" and not "0.0 MB".
            usedSpace = "0";
            break;
        case kDiscAppendable:
            discStatus = CdText(kTxtAppendable);
            break;
        case kDiscClosed:
            discStatus = CdText(kTxtWriteProtected);
            break;
        default:
            discStatus = CdText(kTxtUnknownStatus);
            usedSpace = "0";
            break;
    }
    // A closed disc and one of unknown status both count as not writable, which keeps the burn
    // buttons off.
    discWritable = disc.status == kDiscBlank || disc.status == kDiscAppendable;
    discErasable = disc.erasable;
    UpdateControls();
}

// Sums whole sectors per track, not the play times, so that the padding of each short track is
// counted. OnBurn does the same sum to decide whether the tracks fit.
std::string CCVCDDlg::EstimatedText() const {
    std::int64_t sectors = 0;
    for (int row = 0; row < m_list.Count(); ++row)
        sectors += TrackSectors(m_list.Item(row).duration);
    return Megabytes(sectors * kSectorBytes);
}

void CCVCDDlg::OnEject() {
    m_backEnd->Eject();
    ReadDiscInfo();
}

// Tries speeds 1 to 50 and reports each one to `progress`, which may be empty. If the drive
// accepts none, the user is warned and all 50 are offered, so the answer is not empty.
std::vector<int> CCVCDDlg::FindOptimalSpeeds(const std::function<void(int)>& progress) {
    std::vector<int> accepted;
    for (int s = 1; s <= 50; ++s) {
        if (m_backEnd->TrySpeed(s))
            accepted.push_back(s);
        if (progress)
            progress(s);
    }
    if (accepted.empty()) {
        m_ui.WarningBox(std::string(CdText(kTxtNoOptimalSpeed)));
        for (int s = 1; s <= 50; ++s)
            accepted.push_back(s);
    }
    return accepted;
}

void CCVCDDlg::SetSpeed(int newSpeed) {
    speed = newSpeed;
    // A speed of 0 or less shows as an empty text, 8 as "8x".
    speedText = speed > 0 ? std::to_string(speed) + "x" : std::string();
    m_ui.Refresh();
}

void CCVCDDlg::OnSpeed() {
    if (const std::optional<int> chosen = m_ui.AskSpeed(speed))
        SetSpeed(*chosen);
}

std::vector<std::string> CCVCDDlg::TransferTracks() {
    estimatedSpace = EstimatedText();
    return m_list.Paths();
}

void CCVCDDlg::PumpMessages() {
    // True from the user interface means that the user asked to stop.
    if (m_ui.PumpMessages())
        OnBreak();
}

// ---- erase and burn ----

void CCVCDDlg::OnErase() {
    if (!m_ui.QuestionBox(std::string(CdText(quickErase ? kTxtAskQuickErase : kTxtAskFullErase))))
        return;
    // The state is set before the call, so that the controls are locked and an error at the start
    // goes through OnBurnerError back to idle. Progress then arrives through OnTimer.
    m_state = kStateErasing;
    UpdateControls();
    if (const int error = m_backEnd->Erase(quickErase); error != kBurnOk)
        OnBurnerError(error);
}

void CCVCDDlg::OnBurn(bool finalize) {
    m_finalize = finalize;
    if (m_list.Count() == 0) {
        m_ui.WarningBox(std::string(CdText(kTxtNoFiles)));
        return;
    }
    if (!m_ui.QuestionBox(std::string(CdText(kTxtAskBurn))))
        return;
    // An audio CD holds at most 99 tracks, each padded to four seconds, within the disc's free space.
    std::int64_t sectors = 0;
    for (int row = 0; row < m_list.Count(); ++row)
        sectors += TrackSectors(m_list.Item(row).duration);
    // Asked again from the back end, not taken from the texts on show, since the disc may have
    // changed since they were read.
    const SDiscInfo disc = m_backEnd->ReadDiscInfo();
    if (m_list.Count() > kMaxCdTracks || sectors * kSectorBytes > disc.freeBytes) {
        m_ui.WarningBox(std::string(CdText(kTxtNotFit)));
        return;
    }
    SBurnOptions options;
    // Where no further track can be added later, the disc is finalized whatever the caller asked
    // for.
    options.finalize = finalize || !newTrackAvailable;
    // The options count only if the burner offers them; speed is passed on as it stands.
    options.testOnly = testAvailable && testOnly;
    options.burnProof = burnProofAvailable && burnProof;
    options.speed = speed;
    m_state = kStateBurning;
    m_closingDisablesBreak = false;
    UpdateControls();
    if (const int error = m_backEnd->StartBurn(TransferTracks(), options); error != kBurnOk)
        OnBurnerError(error);
}

// What a stop does depends on the state. A burn is aborted and the dialog is idle at once; a scan
// only has its worker told to stop, and OnScanTimer tidies up on its next round. While erasing,
// nothing is aborted.
void CCVCDDlg::OnBreak() {
    m_stopRequest = true;
    if (m_state == kStateBurning) {
        m_backEnd->Abort();
        OnOperationDone();
    } else if (m_state == kStateAddingFolder) {
        m_scan.Stop();
    }
}

// Polls the burner. An error goes before progress, and a report without an operation or with a
// negative percentage is ignored.
void CCVCDDlg::OnTimer() {
    const SBurnProgress progress = m_backEnd->Poll();
    if (progress.error != kBurnOk)
        OnBurnerError(progress.error);
    else if (progress.operation != kOpNone && progress.percent >= 0)
        OnBurnerProgress(progress);
}

void CCVCDDlg::OnBurnerProgress(const SBurnProgress& progress) {
    // Repeated polls with the same figure are dropped. UpdateControls resets `percent` to -1 only
    // outside a burn or erase, so the first report of 0 in a new operation still counts as a
    // change.
    if (progress.percent == percent)
        return;
    percent = progress.percent;
    switch (progress.operation) {
        case kOpErasing:
            statusLine = CdText(kTxtEraseDisc);
            break;
        case kOpWriting:
            statusLine = CdText(progress.phase == kPhaseFillBuffer   ? kTxtFillBuffer
                                : progress.phase == kPhaseCloseTrack ? kTxtCloseTrack
                                                                     : kTxtBurnTrack);
            break;
        case kOpClosing:
            statusLine = CdText(m_finalize ? kTxtFinalizeDisc : kTxtCloseSession);
            // The flag keeps Break off in later UpdateControls calls. The button is also switched
            // off directly, because calling UpdateControls here would clear the status line just
            // set.
            m_closingDisablesBreak = true;
            m_enabled[kIdBreak] = false;
            break;
        default:
            break;
    }
    ShowProgress();
    // Writing at 100 percent is not the end, since closing follows it; only erasing and closing
    // finish the operation here.
    if (progress.percent >= 100 && (progress.operation == kOpErasing || progress.operation == kOpClosing)) {
        const std::string done(CdText(progress.operation == kOpErasing ? kTxtEraseComplete : kTxtBurnComplete));
        statusLine = done;
        ShowProgress();
        // Clears the status line through UpdateControls, which is why the box below uses the copy
        // in `done`. The box comes last, when the dialog is already idle.
        OnOperationDone();
        m_ui.WarningBox(done);
    }
}

// Turns an error code into one message and ends the operation in hand. A code without a text shows
// no box but is still kept in lastBurnerError and still ends a burn or erase.
void CCVCDDlg::OnBurnerError(int code) {
    lastBurnerError = code;
    int text = 0;
    switch (code) {
        case kBurnInitFailed:
            text = kTxtBurnerInit;
            // Stays off after this, so UpdateControls keeps the burn controls disabled even when
            // the dialog is idle.
            burnerAvailable = false;
            break;
        case kBurnFailed:
            text = kTxtOperationFailed;
            break;
        case kBurnDriveNotSupported:
            // Shown at most once per dialog, and not at all when the user has switched the warning
            // off in the settings.
            if (!m_driveNotSupportedShown)
                ShowWarning(std::string(CdText(kTxtDriveNotTested)), &m_app.showDriveNotSupported);
            m_driveNotSupportedShown = true;
            break;
        case kBurnOutOfMemory:
            text = kTxtOutOfMemory;
            break;
        case kBurnBadParameter:
            text = kTxtInvalidParameter;
            break;
        case -107:
        case -109:
            text = kTxtTimeout;
            break;
        case -108:
        case -110:
            text = kTxtNotFit;
            break;
        case -111:
        case -112:
            text = kTxtUnderrun;
            break;
        case kBurnDriveBusy:
            text = kTxtDriveBusy;
            break;
        default:
            break;
    }
    if (text != 0)
        m_ui.WarningBox(std::string(CdText(text)));
    // Outside a burn or erase, for example during a folder scan, the state is left alone and only
    // the controls are brought up to date.
    if (m_state == kStateBurning || m_state == kStateErasing)
        OnOperationDone();
    else
        UpdateControls();
}

void CCVCDDlg::ShowProgress() {
    m_ui.Refresh();
}

// The state must be idle before UpdateControls, or the controls would stay locked. ReadDiscInfo
// follows because the disc has probably changed, and it updates the controls again with the new
// disc flags.
void CCVCDDlg::OnOperationDone() {
    m_state = kStateIdle;
    m_closingDisablesBreak = false;
    UpdateControls();
    ReadDiscInfo();
}

// ---- controls ----

bool CCVCDDlg::IsEnabled(int id) const {
    // An id that has not been set counts as disabled.
    const auto found = m_enabled.find(id);
    return found != m_enabled.end() && found->second;
}

// Works out afresh which controls are enabled from the state, the rows, the selection, the burner
// and the disc. It also clears the status line and renews the estimated space, so callers that
// want to show a status text set it afterwards.
void CCVCDDlg::UpdateControls() {
    static constexpr int kListButtons[] = {kIdAddFiles, kIdAddFolder, kIdMoveUp,    kIdMoveDown,   kIdProperties,
                                           kIdRemove,   kIdPlay,      kIdRemoveAll, kIdSortByPath, kIdWithSubfolders};
    static constexpr int kBurnControls[] = {kIdEject,        kIdSpeedSelect,  kIdRefresh,   kIdErase,
                                            kIdBurnNewTrack, kIdBurnFinalize, kIdDrive,     kIdMethod,
                                            kIdTestOnly,     kIdBurnProof,    kIdQuickErase};
    std::map<int, bool>& on = m_enabled;
    if (m_state != kStateIdle) {
        for (const int id : kListButtons)
            on[id] = false;
        for (const int id : kBurnControls)
            on[id] = false;
        on[kIdClose] = false;
        // Break is the one control left on during an operation; an erase cannot be broken off, nor
        // can a burn once it is closing.
        on[kIdBreak] = m_state != kStateErasing && !m_closingDisablesBreak;
    } else {
        const bool rows = m_list.Count() > 0;
        const int selected = m_list.SelectedCount();
        // Sets a common start value that the lines below narrow with &&. They must come after this
        // loop, or it would overwrite them.
        for (const int id : kBurnControls)
            on[id] = burnerAvailable;
        on[kIdRemoveAll] = on[kIdSortByPath] = rows;
        // A new track needs files, a writable disc and a burner that supports it; finalizing needs
        // only the first two.
        on[kIdBurnNewTrack] = on[kIdBurnNewTrack] && rows && newTrackAvailable && discWritable;
        on[kIdBurnFinalize] = on[kIdBurnFinalize] && rows && discWritable;
        on[kIdProperties] = selected == 1;
        on[kIdPlay] = false;
        on[kIdRemove] = selected > 0;
        on[kIdMoveUp] = m_list.CanMoveUp();
        on[kIdMoveDown] = m_list.CanMoveDown();
        // The burner offers one method, "Auto".
        on[kIdMethod] = false;
        on[kIdTestOnly] = on[kIdTestOnly] && testAvailable;
        on[kIdBurnProof] = on[kIdBurnProof] && burnProofAvailable;
        on[kIdSpeedSelect] = on[kIdSpeedSelect] && speedSelectable;
        on[kIdClose] = on[kIdAddFiles] = on[kIdAddFolder] = on[kIdWithSubfolders] = true;
        on[kIdBreak] = false;
        on[kIdErase] = on[kIdErase] && discErasable;
        on[kIdQuickErase] = on[kIdQuickErase] && discErasable;
        on[kIdDrive] = on[kIdDrive] && !m_drives.empty();
    }
    if (!testAvailable)
        testOnly = false;
    if (!burnProofAvailable)
        burnProof = false;
    // A change of state or selection ends what the status line said.
    statusLine.clear();
    // Back to "no progress", so that the next operation starts with a change.
    if (m_state != kStateBurning && m_state != kStateErasing)
        percent = -1;
    // The absence of a disc is recognised by its text, so ReadDiscInfo must go on using the same
    // string for it.
    estimatedSpace = discType == CdText(kTxtNoDisc) ? std::string(CdText(kTxtNotAvailable)) : EstimatedText();
    m_ui.Refresh();
}

}  // namespace corv::cdwriter
