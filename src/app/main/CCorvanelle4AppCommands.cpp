// The application's own commands: the preferences, the MIDI views' display modes, the About box, the manual and
// the maker's pages, the PDF driver buttons; and the small routines they share.

#include "app/main/CCorvanelle4App.h"

#include "app/main/CMainFrame.h"
#include "app/main/CSelectPDFPrinterDlg.h"
#include "app/main/ScoreViewCommands.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ShellStrings.h"
#include "app/ui/IDialogScript.h"
#include "base/StringTable.h"
#include "editor/CScoreEditor.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "platform/CDataFolders.h"
#include "platform/desktop/DefaultApplication.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

#include <filesystem>

namespace corv {

namespace {

// Settings of the MIDI views' display modes.
constexpr std::int32_t kSettingMidiTimeDisplay = 0x502;      // 0 measure, beat and tick; 1 ticks
constexpr std::int32_t kSettingMidiVelocityDisplay = 0x503;  // 0 percent; 1 value 0 to 127
// Holds the one-based number of the chosen driver button: the first install command stores 1, the
// next one 2.
constexpr std::int32_t kPrefPdfDriver = 0x2090;

}  // namespace

// The handlers run long after this function returns, so they capture only this and copied values
// and look up the active document each time they run or report their state.
void CCorvanelle4App::SetUpApplicationCommands() {
    m_appCommands.On(kCmdProgramPreferences, [this] { OpenPreferencesPage(-1); });
    m_documentCommands.On(
        kCmdDocumentPreferences,
        [this] {
            // The null test is needed here too, since the enabled state below only governs the
            // menu item and not a command that arrives another way.
            CCorvanelle4Doc* document = ActiveDocument();
            if (document == nullptr)
                return;
            CPreferencesDialogRunner runner(PreferencesHooks([this](int command) { m_router.Route(command); }),
                                            m_mainFrame.get());
            document->RunPreferencesDialog(runner, true, -1);
            UpdateAllDocuments();
        },
        [this](CCmdUI& state) { state.Enable(ActiveDocument() && ActiveDocument()->IsScoreDocument()); });
    // Each row acts as a radio item: the command writes its value, and the item is checked when
    // the setting equals it. Choosing ticks stores 1 under 0x502, which checks the ticks item and
    // clears the beats item, whose value is 0.
    const struct {
        int command;
        std::int32_t setting;
        std::int32_t value;
    } displayModes[] = {{kCmdMidiTimeAsBeats, kSettingMidiTimeDisplay, 0},
                        {kCmdMidiTimeAsTicks, kSettingMidiTimeDisplay, 1},
                        {kCmdMidiVelocityAsValue, kSettingMidiVelocityDisplay, 1},
                        {kCmdMidiVelocityAsPercent, kSettingMidiVelocityDisplay, 0}};
    // The row is captured by copy because the table is a local that is gone when the commands run.
    for (const auto& mode : displayModes)
        m_appCommands.On(
            mode.command, [this, mode] { SetDisplaySetting(mode.setting, mode.value); },
            [this, mode](CCmdUI& state) { state.SetCheck(GetSettingInt(mode.setting) == mode.value); });
    m_documentCommands.On(
        kCmdOpenInNotationProgram, [this] { SaveActiveScoreAsMusicXmlAndOpen(); },
        [this](CCmdUI& state) {
            state.Enable(!m_notationProgram.empty() && ActiveDocument() && ActiveDocument()->IsScoreDocument());
        });
    m_appCommands.On(kCmdAppAbout, [this] { RunAboutBox(false); });
    m_appCommands.On(kCmdManualDownload, [this] { RunDownloadManual(); });
    m_appCommands.On(kCmdManualOpen, [this] {
        // The second name is tried only when the first is not a file in the program folder, so at
        // most one manual opens, and the download offer appears only when neither was found.
        if (!OpenManualFile(kStrManualFile) && !OpenManualFile(kStrManualFileOther))
            RunDownloadManual();
    });
    m_appCommands.On(kCmdManualOnline, [this] { ShellOpenResourceString(kStrManualOnline); });
    m_appCommands.On(kCmdCheckForUpdates, [this] { ShellOpenResourceString(kStrUpdatesPage); });
    // No driver installer ships here: the buttons only choose their driver.
    for (int command = kCmdInstallPdfDriverFirst; command <= kCmdInstallPdfDriverLast; ++command)
        m_appCommands.On(command,
                         [this, command] { SetPrefInt(kPrefPdfDriver, command - kCmdInstallPdfDriverFirst + 1); });
}

// The cut extension lets the caller add its own: "/scores/Suite.abc" gives "/scores/Suite". A
// title gets ".xml" first so that the cut removes that and not a part of the title: "Op. 5"
// becomes "Op. 5.xml" and then "Op. 5" again.
std::string ProposedMusicXmlName(const std::string& path, const std::string& title) {
    // The document's path, else the score's title, else "Unnamed"; without what follows the last full stop.
    std::string name = !path.empty() ? path : !title.empty() ? title + ".xml" : std::string("Unnamed.diz");
    // A full stop counts only after the last slash, so "/v1.2/Suite" stays whole and is not cut
    // down to "/v1".
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name;
}

// Returns false when there is nothing to export, the file choice is cancelled, the export fails or
// the program does not start; in the last case the exported file stays on disk.
bool CCorvanelle4App::SaveActiveScoreAsMusicXmlAndOpen() {
    CCorvanelle4Doc* document = ActiveDocument();
    if (document == nullptr || !document->IsScoreDocument() || m_notationProgram.empty())
        return false;
    const CScore* score = document->GetScore();
    const std::string proposed =
        ProposedMusicXmlName(document->GetPathName(), score != nullptr ? score->GetTitle() : std::string());
    // A cancelled choice leaves this without a value; an empty name from the script is treated the
    // same way below.
    std::optional<std::string> chosen;
    if (IDialogScript* script = m_boxes.Script()) {
        int filterIndex = 1;
        chosen = script->SaveFileName(proposed, filterIndex);
    } else {
        const QString name =
            QFileDialog::getSaveFileName(m_mainFrame.get(), QString(), QString::fromStdString(proposed),
                                         QStringLiteral("MusicXML files (*.xml *.musicxml)"));
        if (!name.isEmpty())
            chosen = name.toStdString();
    }
    if (!chosen || chosen->empty())
        return false;
    // Only a name without an extension is completed: "Suite" becomes "Suite.xml", while
    // "Suite.musicxml" is kept.
    std::filesystem::path target(*chosen);
    if (!target.has_extension())
        target += ".xml";
    // The export has to succeed before the program starts, or it would be handed a missing or
    // outdated file.
    if (!document->ExportMusicXml(target.string()))
        return false;
    // The program gets the file's path as one argument of its own, never through a shell, so nothing in the
    // path or the stored command line can run anything else.
    return StartApplication(m_notationProgram, target.string());
}

// Choosing the mode that is already set ends at the comparison, which spares every open document a
// redraw.
void CCorvanelle4App::SetDisplaySetting(std::int32_t id, std::int32_t value) {
    if (GetSettingInt(id) == value)
        return;
    SetSettingInt(id, value);
    UpdateAllDocuments();
}

// Both preference dialogs, the program's and the document's, get their hooks here. The hooks
// capture this, so they must not outlive the application object.
TPreferencesDialogHooks CCorvanelle4App::PreferencesHooks(std::function<void(int)> sendCommand) {
    TPreferencesDialogHooks hooks;
    hooks.choosePdfPrinter = [this]() -> std::optional<std::string> {
        // No value means the choice was cancelled, which differs from a printer with an empty
        // name.
        if (m_script)
            return m_script->PdfPrinter();
        CSelectPDFPrinterDlg dialog(m_mainFrame.get());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.PrinterName();
    };
    hooks.sendCommand = std::move(sendCommand);
    hooks.afterApply = [this] {
        // New preferences may change how the score is numbered, timed and read: the active score follows them.
        CCorvanelle4Doc* document = ActiveDocument();
        // Without an active document, or with one that holds no score, only the redraw at the end
        // takes place.
        if (CScore* score = document != nullptr ? document->GetScore() : nullptr) {
            // The score is brought up to date before the editor is resynchronised and the windows
            // are redrawn, so both work on the new numbers and times.
            score->RenumberMeasures();
            score->RecalcEventTimes();
            score->RefreshSystems();
            score->SyncLockToTimeSignature();
            // Parts of another type and parts without a system manager are passed over.
            for (int p = 0; p < score->GetPartCount(); ++p)
                if (auto* part = dynamic_cast<CPart*>(score->GetPart(p)); part && part->GetSystemManager())
                    part->GetSystemManager()->ResetStaffPass();
            if (CScoreEditor* editor = ActiveScoreEditor())
                editor->ResyncAndGetCurrent();
        }
        UpdateAllDocuments();
        if (m_mainFrame)
            m_mainFrame->update();
    };
    hooks.showMessage = [this](const std::string& text) {
        m_boxes.Show(text, std::string(GetString(kStrAppTitle)), EMessageIcon::Exclamation);
    };
    return hooks;
}

void CCorvanelle4App::OpenPreferencesPage(int captionId) {
    // Commands sent from the dialog go through the router the menu items are bound to, so they
    // reach the same handlers.
    CPreferencesDialogRunner runner(PreferencesHooks([this](int command) { m_router.Route(command); }),
                                    m_mainFrame.get());
    RunPreferencesDialog(runner, false, captionId);
}

// With a script present the target is only reported to it and nothing opens on the desktop.
void CCorvanelle4App::ShellOpen(const std::string& target) {
    if (m_script) {
        m_script->ShellOpen(target);
        return;
    }
    // Qt stacks override cursors, so this call must be matched by the restore below; a return
    // added in between would leave the wait cursor on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString text = QString::fromStdString(target);
    // Text containing "://" is parsed as a web address; anything else, such as "/opt/manual.pdf",
    // is taken as a path on this computer.
    const QUrl url = text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl::fromLocalFile(text);
    QDesktopServices::openUrl(url);
    QGuiApplication::restoreOverrideCursor();
}

void CCorvanelle4App::ShellOpenResourceString(int stringId) {
    if (const std::string_view text = GetString(stringId); !text.empty())
        ShellOpen(std::string(text));
}

// True means the file exists and was handed to ShellOpen, not that a viewer really opened it.
// False lets the caller try the next name or offer the download.
bool CCorvanelle4App::OpenManualFile(int stringId) {
    if (!m_folders)
        return false;
    const std::filesystem::path path = m_folders->ProgramFolder() / std::string(GetString(stringId));
    // With the error code passed in, an unreadable path counts as not found instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    ShellOpen(path.string());
    return true;
}

void CCorvanelle4App::RunDownloadManual() {
    // Nothing is downloaded by the program: the offer opens the maker's manual page.
    if (m_boxes.ShowId(kStrDownloadManualOffer, EMessageIcon::Question, EMessageButtons::YesNo) == 6)
        ShellOpenResourceString(kStrManualOnline);
}

}  // namespace corv
