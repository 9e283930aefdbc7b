/*
 * Runs the start-up steps against an IStartupServices, choosing among them by the command line and
 * by what the services answer. Everything up to the main window is common to all starts; the
 * command is handled next, and the window is shown only after that succeeded.
 */
#include "app/shell/CStartup.h"

#include "app/shell/CommandIds.h"
#include "app/shell/StartCounter.h"

namespace corv {

namespace {
constexpr int kRecentFileCount = 4;
}

// False is returned at the first failing step that matters, and the steps after it are not run.
// The results of the remaining steps are not looked at.
bool RunStartup(IStartupServices& services, const TStartCommand& command) {
    services.InitFramework();
    services.FindProgramFolder();
    services.ShowSplash();
    services.OpenSettings();
    services.CheckMusicFont();
    services.LoadRecentFiles(kRecentFileCount);
    services.DetectPdfPrinters();
    services.DeclarePreferencesAndSettings();
    services.InstallSampleFiles();
    services.CreateUserDataFolder();
    services.LoadCursorLibrary();
    if (!services.RegisterTemplates())
        return false;
    if (!services.CreateMainWindow())
        return false;
    services.CreatePlayback();
    services.LoadCustomInstrumentNames();
    services.OpenMidiDevices();
    services.ApplyEchoSetting();

    switch (command.kind) {
        case EStartCommand::Recognize:
            services.PostCommand(kCmdRecognize);
            break;
        case EStartCommand::Scan:
            services.PostCommand(kCmdScan);
            break;
        case EStartCommand::OpenFile:
            // A file that fails to open ends start-up before the main window is shown and before
            // the start count is advanced.
            if (!services.OpenDocumentFile(command.path))
                return false;
            break;
        case EStartCommand::None:
            break;
    }

    services.ShowMainWindow();
    const TStartCountOutcome count = AdvanceStartCount(services.ReadStartCount());
    // The new count is stored before any message for it appears.
    services.WriteStartCount(count.newCount);
    if (!count.congratulation.empty())
        services.ShowCongratulation(count.congratulation);
    if (count.aboutDue)
        services.ShowAboutBox();
    if (services.IsScannerInstalled())
        services.SetRequestFlag(RequestFlags::kScanningAvailable);
    services.LookupNotationProgram();
    const bool switchGiven = command.kind == EStartCommand::Recognize || command.kind == EStartCommand::Scan;
    // Recovery takes precedence over the task window. Opening a file does not count as a switch,
    // so the task window may still follow it.
    if (services.HasAutosaveFiles())
        services.PostRecoverAutosave();
    else if (!switchGiven && services.ShowTaskWindowOnStart())
        services.PostCommand(kCmdShowTaskWindow);
    return true;
}

}  // namespace corv
