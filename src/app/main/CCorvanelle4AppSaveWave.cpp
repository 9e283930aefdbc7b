// File > Save as .WAV. While the software-instrument player is the MIDI output, the document is played and what
// the plug-ins play is recorded into the chosen file, under the progress dialog, until playback stops. Otherwise
// the score is written as a temporary MIDI file (kept out of the recent-file list) and the MIDI-to-WAVE converter
// renders it beside the chosen file; the chosen file is replaced only when the render is complete, so a failed
// render never costs the user a WAVE file they had.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/ScoreViewCommands.h"
#include "app/main/ScoreViewOptions.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiToWaveJob.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CScoreViewKeys.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CMessageBoxes.h"
#include "app/ui/IDialogScript.h"
#include "playback/CMidiPlayback.h"
#include "playback/CNativeSoundsPlayer.h"
#include "playback/CWaveFileWriter.h"
#include "progress/CProgressTask.h"
#include "settings/FolderPaths.h"
#include "view/CCorvanelle4View.h"

#include <QFileDialog>
#include <QMenu>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace corv {

namespace fs = std::filesystem;

namespace {

// The converter library's folder: the installed program's, else the one the build put it in.
std::string ConverterFolder() {
    const fs::path installed = fs::path(GetProgramFileFolder()).parent_path() / "lib" / "corvanelle";
    std::error_code ignored;
    if (fs::exists(installed / "libcorvm2w.so", ignored))
        return installed.string();
    return CORV_M2W_BUILD_FOLDER;
}

// A recording's progress shown by the progress task of the modal progress dialog.
class CTaskRecordingProgress : public IRecordingProgress {
public:
    explicit CTaskRecordingProgress(CProgressTask& task) : m_task(task) {}
    void SetText(const std::string& text) override { m_task.SetText(text); }
    void PushStage(int count) override { m_task.PushStage(count); }
    void PopStage() override { m_task.PopStage(); }
    void SetStep(int step) override { m_task.SetStep(step); }
    bool IsCancelled() const override { return m_task.IsCancelled(); }

private:
    CProgressTask& m_task;
};

}  // namespace

void AddScoreViewFileItems(CCommandRouter& router, QMenu& file) {
    router.Bind(file.addAction(QStringLiteral("Save as .&WAV...")), kCmdSaveAsWave);
}

void AddEditModeItems(CCommandRouter& router, QMenu& edit) {
    QMenu* modes = edit.addMenu(QStringLiteral("Edit &Mode"));
    const std::pair<const char*, int> items[] = {
        {"&Insert", CScoreViewKeys::kCmdInsert},
        {"&Delete by Group", CScoreViewKeys::kCmdDeleteByGroup},
        {"&Nudge mode", CScoreViewKeys::kCmdNudge},
        {"&Select", CScoreViewKeys::kCmdSelect},
        {"&Zoom\tCtrl+Q", CScoreViewKeys::kCmdZoomMode},
        {"&Properties", CScoreViewKeys::kCmdProperties},
        {"&Hand", CScoreViewKeys::kCmdHand},
        {"Auto-&Beaming", CScoreViewKeys::kCmdAutoBeaming},
        {"Auto-S&pacing", CScoreViewKeys::kCmdAutoSpacing},
    };
    for (const auto& [text, id] : items)
        router.Bind(modes->addAction(QString::fromUtf8(text)), id);
    QMenu* special = edit.addMenu(QStringLiteral("S&pecial"));
    const std::pair<const char*, int> specialItems[] = {
        {"&Beam Notes\tB", CCorvanelle4View::kCmdBeamNotes},
        {"&Flip Stem\tS", CCorvanelle4View::kCmdFlipStem},
        {"&Split Voices\tH", CCorvanelle4View::kCmdSplitVoices},
        {"S&wap Stems\tL", CCorvanelle4View::kCmdSwapStems},
        {"Change &Half-beam Direction\tF", CCorvanelle4View::kCmdHalfBeamDirection},
        {"&Delete Selected Articulations\tG", CCorvanelle4View::kCmdDeleteSelectedArticulations},
        {"Apply auto &beaming", CCorvanelle4View::kCmdApplyAutoBeaming},
        {"Apply auto s&pacing", CCorvanelle4View::kCmdApplyAutoSpacing},
        {"&Vertical Alignment\tY", CCorvanelle4View::kCmdVerticalAlignment},
    };
    for (const auto& [text, id] : specialItems)
        router.Bind(special->addAction(QString::fromUtf8(text)), id);
}

std::string ProposedWaveName(const std::string& path, const std::string& title) {
    fs::path name = path.empty() ? fs::path(title.empty() ? std::string("Untitled") : title) : fs::path(path);
    const std::string file = name.filename().string();
    const auto dot = file.rfind('.');
    name.replace_filename((dot == std::string::npos ? file : file.substr(0, dot)) + ".wav");
    return name.string();
}

bool ReplaceWhenComplete(const std::string& target, const std::function<bool(const std::string&)>& render) {
    const fs::path chosen(target);
    const fs::path folder = chosen.has_parent_path() ? chosen.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + chosen.filename().string() + ".XXXXXX.wav")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkstemps(name.data(), 4);
    // Without a temporary file beside it (a folder that cannot be written), the render goes to the file itself
    // and tells its own error; the old file cannot be kept where nothing new can be written.
    if (descriptor < 0)
        return render(target);
    ::close(descriptor);
    const std::string temporary(name.data());
    std::error_code error;
    if (!render(temporary)) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, chosen, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

void CCorvanelle4App::SetUpScoreViewCommands() {
    m_viewKeys = std::make_unique<CScoreViewKeys>(m_paletteManager);
    // The edit modes: a radio mark on the mode that is set, a check on the two automatic modes.
    const struct {
        int command;
        std::uint32_t bit;
    } modes[] = {{CScoreViewKeys::kCmdInsert, kModeInsert},  {CScoreViewKeys::kCmdDeleteByGroup, kModeDelete},
                 {CScoreViewKeys::kCmdNudge, kModeNudge},    {CScoreViewKeys::kCmdSelect, 0x100},
                 {CScoreViewKeys::kCmdZoomMode, kModeZoom},  {CScoreViewKeys::kCmdProperties, kModeProperties},
                 {CScoreViewKeys::kCmdHand, kModeHand},      {CScoreViewKeys::kCmdAutoBeaming, 0x800000},
                 {CScoreViewKeys::kCmdAutoSpacing, 0x400000}};
    for (const auto& mode : modes) {
        m_appCommands.On(
            mode.command,
            [this, mode] {
                m_viewKeys->Run(mode.command);
                m_paletteManager.UpdateToolCursor(false, false, false);
                UpdateAllDocuments();
            },
            [this, mode](CCmdUI& state) {
                const bool on = (m_paletteManager.EditMode() & mode.bit) != 0;
                if (mode.bit >= 0x400000)
                    state.SetCheck(on ? 1 : 0);
                else
                    state.SetRadio(on);
            });
    }
    for (const int command : {CScoreViewKeys::kCmdInsertKey, CScoreViewKeys::kCmdDeleteCycle,
                              CScoreViewKeys::kCmdEscape, CScoreViewKeys::kCmdDotCycle, CScoreViewKeys::kCmdTieCycle,
                              CScoreViewKeys::kCmdBeamCycle, CScoreViewKeys::kCmdClusterToggle})
        m_appCommands.On(command, [this, command] {
            m_viewKeys->Run(command);
            m_paletteManager.UpdateToolCursor(false, false, false);
        });
    BindScoreViewOptions(m_documentCommands, [this] { return ActiveDocument(); });
    // View > Show > Active Staff: the staff the pointer is on is marked in every score view.
    constexpr std::int32_t kPrefShowActiveStaff = 65;
    m_appCommands.On(
        kCmdActiveStaff,
        [this] {
            SetPrefBool(kPrefShowActiveStaff, !GetPrefBool(kPrefShowActiveStaff));
            UpdateAllDocuments();
        },
        [this](CCmdUI& state) { state.SetCheck(GetPrefBool(kPrefShowActiveStaff) ? 1 : 0); });
    // The voice colouring buttons: the mode lives in the low two bits of setting 160, the other bits are kept.
    constexpr std::int32_t kSettingVoiceColouring = CCorvanelle4View::kSettingVoiceColouring;
    const auto setColouring = [this](std::uint32_t mode) {
        SetSettingDword(kSettingVoiceColouring, (GetSettingDword(kSettingVoiceColouring) & ~0x3U) | mode);
        UpdateAllDocuments();
    };
    for (const int command : {kCmdBlackVoices, kCmdColorByVoice, kCmdColorByPart})
        m_appCommands.On(
            command, [setColouring, command] { setColouring(static_cast<std::uint32_t>(command - kCmdBlackVoices)); },
            [this, command](CCmdUI& state) {
                state.SetRadio(static_cast<int>(GetSettingDword(kSettingVoiceColouring) & 0x3) + kCmdBlackVoices ==
                               command);
            });
    m_appCommands.On(kCmdVoiceVisibility, [this, setColouring] {
        setColouring((GetSettingDword(kSettingVoiceColouring) & 0x3) != 0 ? 0 : 1);
    });
    m_documentCommands.On(
        kCmdSaveAsWave, [this] { SaveActiveScoreAsWave(); },
        [this](CCmdUI& state) { state.Enable(ActiveDocument() != nullptr && ActiveDocument()->IsScoreDocument()); });
}

std::optional<std::string> CCorvanelle4App::AskWaveFileName(const CCorvanelle4Doc& document) {
    const std::string proposed = ProposedWaveName(document.GetPathName(), document.GetTitle());
    std::optional<std::string> chosen;
    if (IDialogScript* script = m_boxes.Script()) {
        int filterIndex = 1;
        chosen = script->SaveFileName(proposed, filterIndex);
    } else {
        const QString name = QFileDialog::getSaveFileName(
            m_mainFrame.get(), QString(), QString::fromStdString(proposed), QStringLiteral("WAVE files (*.wav)"));
        if (!name.isEmpty())
            chosen = name.toStdString();
    }
    if (!chosen || chosen->empty())
        return std::nullopt;
    fs::path target(*chosen);
    if (!target.has_extension())
        target += ".wav";
    return target.string();
}

bool CCorvanelle4App::SaveActiveScoreAsWave() {
    CCorvanelle4Doc* document = ActiveDocument();
    if (document == nullptr || !document->IsScoreDocument())
        return false;
    // Recording needs the progress dialog's event loop to see playback stop, so a silent run converts instead.
    const bool throughPlayer = m_playback && CurrentNativeSoundsPlayer() != nullptr && !CProgressTask::IsSilent();
    // One recording at a time: while one is attached, the command does nothing.
    if (throughPlayer && m_playback->WaveWriter())
        return false;
    const std::optional<std::string> target = AskWaveFileName(*document);
    if (!target)
        return false;
    if (throughPlayer)
        return RecordActiveScoreAsWave(*document, *target);
    const auto show = [this](const std::string& text, const std::string& caption, std::optional<EMessageIcon> icon) {
        m_boxes.Show(text, caption, icon.value_or(EMessageIcon::Information));
    };
    const std::string library = ConverterFolder();
    return ReplaceWhenComplete(*target, [&](const std::string& path) {
        return SaveWaveByConverter(*document, RequestFlags(), path, library, show);
    });
}

bool CCorvanelle4App::RecordActiveScoreAsWave(CCorvanelle4Doc& document, const std::string& target) {
    // Play/Pause would pause a playback under way: the recording starts from a stop, so it holds the whole piece.
    if (m_playback->IsPlaying())
        m_playback->Stop();
    auto writer = std::make_shared<CWaveFileWriter>(target, m_playback.get());
    if (!m_playback->AttachWaveWriter(writer))
        return false;
    // The document's own Play/Pause; the playback window ends the recording when playback stops.
    if (ActiveDocument() == &document)
        m_router.Route(kCmdPlaybackPlayPause);
    // Nothing started (nothing to play): the recording ends at once, leaving a file without samples.
    if (!m_playback->IsPlaying())
        m_playback->DetachWaveWriter();
    // The worker holds the writer, so the file is finished even when playback has let it go.
    CProgressTask task(
        [writer](CProgressTask& progress, void*) {
            CTaskRecordingProgress report(progress);
            return writer->Run(&report) ? 1 : 0;
        },
        nullptr, ProgressDisplay());
    const bool recorded = task.Run() != 0 && !task.IsCancelled();
    if (!recorded)
        m_playback->Stop();
    // A stop that found nothing playing still ends the recording.
    m_playback->DetachWaveWriter();
    if (!writer->Error().empty())
        m_boxes.Show(writer->Error(), std::string(), EMessageIcon::Stop);
    return recorded;
}

}  // namespace corv
