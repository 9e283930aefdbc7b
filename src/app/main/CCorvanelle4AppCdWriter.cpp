// File > CD Writer: the open scores handed to the CD writer library, and the library's requests for a score as a
// MIDI file answered while its window runs.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/FileMenuItems.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CdWriterLaunch.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ShellStrings.h"
#include "app/ui/CCommandRouter.h"
#include "base/StringTable.h"
#include "settings/FolderPaths.h"

#include <filesystem>

#include <QMenu>

namespace corv {

std::string CCorvanelle4App::LibraryFolder() const {
    if (!m_libraryFolder.empty())
        return m_libraryFolder;
    // lib/corvanelle beside the program's bin folder, else the build's library folder.
    const std::filesystem::path installed =
        std::filesystem::path(GetProgramFileFolder()).parent_path() / "lib" / "corvanelle";
    std::error_code ignored;
    if (std::filesystem::exists(installed / kCdWriterFileName, ignored))
        return installed.string();
    return CORV_TIMER_BUILD_FOLDER;
}

int CCorvanelle4App::ExportMidiForCdWriter(void* app, const char* scorePath, const char* midiPath) {
    if (app == nullptr || scorePath == nullptr || midiPath == nullptr)
        return 0;
    return static_cast<CCorvanelle4App*>(app)->ExportForCdWriter(scorePath, midiPath) ? 1 : 0;
}

void AddRecognitionScanAndCdWriterItems(CCommandRouter& router, QMenu& file) {
    router.Bind(file.addAction(QStringLiteral("&Recognize...")), kCmdRecognize);
    QMenu* scan = file.addMenu(QStringLiteral("Scan &Music"));
    router.Bind(scan->addAction(QStringLiteral("&Acquire...")), kCmdScan);
    router.Bind(scan->addAction(QStringLiteral("&Select Scanner...")), kCmdSelectScanner);
    QMenu* choose = scan->addMenu(QStringLiteral("Choose &Interface"));
    router.Bind(choose->addAction(QStringLiteral("&Corvanelle's Scan Dialog")), kCmdScanOwnInterface);
    router.Bind(choose->addAction(QStringLiteral("&Your Scanner's")), kCmdScanScannerInterface);
    router.Bind(file.addAction(QStringLiteral("CD &Writer...")), kCmdCdWriter);
}

void CCorvanelle4App::SetUpCdWriterCommand() {
    m_appCommands.On(kCmdCdWriter, [this] { OnCdWriter(); });
}

void CCorvanelle4App::OnCdWriter() {
    const int openScores = CountDocuments(kDocKindScore);
    // The modified scores are saved first, each asked about; Cancel stops the command before the writer loads.
    std::vector<std::string> paths;
    for (CCorvanelle4Doc* document : AllDocuments()) {
        if (!document->IsScoreDocument())
            continue;
        if (!SaveModified(*document))
            return;
    }
    // Untitled scores have no file for the writer to ask for.
    for (CCorvanelle4Doc* document : AllDocuments())
        if (document->IsScoreDocument() && !document->GetPathName().empty())
            paths.push_back(document->GetPathName());
    const CCdWriterPathList list(openScores, std::move(paths));
    const ECdWriterLaunch result = RunCdWriterLibrary(LibraryFolder(), static_cast<QWidget*>(m_mainFrame.get()), list,
                                                      &CCorvanelle4App::ExportMidiForCdWriter, this);
    if (result != ECdWriterLaunch::Ran)
        m_boxes.Show(CdWriterLaunchMessage(result), std::string(GetString(kStrAppTitle)), EMessageIcon::Stop);
}

}  // namespace corv
