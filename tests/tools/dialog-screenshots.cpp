// dialog-screenshots: draws the set-up windows on fixture data and writes one PNG each, for people to look at
// (run under xvfb-run or with QT_QPA_PLATFORM=offscreen). Given a score document too, it opens the document in
// the program and draws the System Manager over its first line.
// Usage: dialog-screenshots DATA_FOLDER OUTPUT_FOLDER [SCORE.diz]   (DATA_FOLDER: the program's data, with
// SysTempl.dat)
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPixmap>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CDIZSystemDlgWnd.h"
#include "app/main/CMainFrame.h"
#include "app/main/MenuActions.h"
#include "app/main/SetupDialogCommands.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/IDialogScript.h"

#include "app/main/CDocumentPageSetupDlg.h"
#include "app/main/CInstrumentTemplatesDlg.h"
#include "app/main/CNewDocumentDialog.h"
#include "app/main/CPageTemplateSettingsDlg.h"
#include "app/shell/CDialogDocumentPageSetup.h"
#include "app/shell/CInstrumentTemplatesDialog.h"
#include "app/shell/CNewEmfDlg.h"
#include "platform/CDataFolders.h"

using namespace corv;

namespace {

// Renders the window without showing it, reports the path on stdout either way, and returns false
// only when the picture could not be written.
bool Save(QWidget& window, const std::filesystem::path& path) {
    // The window was never shown, so no layout pass has sized it; this fits it to its contents
    // before the grab.
    window.adjustSize();
    // No format is passed, so Qt takes it from the file extension: the path has to end in .png.
    const bool saved = window.grab().save(QString::fromStdString(path.string()));
    std::printf("%s%s\n", path.string().c_str(), saved ? "" : ": not written");
    return saved;
}

// Answers every question of the program with Cancel, and draws the System Manager when it opens.
class CSystemManagerShot : public IDialogScript {
public:
    explicit CSystemManagerShot(std::filesystem::path path) : m_path(std::move(path)) {}
    int MessageBox(const std::string&, const std::string&, int) override { return 2; }
    int CheckedMessageBox(const std::string&, int&) override { return -1; }
    std::optional<std::string> SaveFileName(const std::string&, int&) override { return std::nullopt; }
    std::optional<std::string> OpenFileName() override { return std::nullopt; }
    bool NewDocumentDialog() override { return false; }
    int ScoreDialog(CDialog& dialog) override {
        // Other score dialogs may come through here too; they get the same answer 2 but leave no
        // picture.
        if (auto* window = dynamic_cast<CDIZSystemDlgWnd*>(&dialog))
            written = Save(*window, m_path);
        return 2;
    }
    // Stays false when the dialog never opens, so a missing menu action counts as a failure just
    // as an unwritten file does.
    bool written = false;

private:
    std::filesystem::path m_path;
};

// The program keeps its settings under the output folder, not the user's.
bool SaveSystemManager(const std::filesystem::path& score, const std::filesystem::path& out) {
    const std::filesystem::path home = out / "home";
    // Made up front because XDG_RUNTIME_DIR is expected to name an existing directory.
    std::filesystem::create_directories(home / "run");
    // These have to be set before the application object below is built, so that what it looks up
    // from them lands under the output folder. setenv copies its strings, so the temporaries may
    // go.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    CSystemManagerShot script(out / "system-manager.png");
    CCorvanelle4App app(&script);
    if (!app.InitInstance({EStartCommand::OpenFile, score.string()}) || !app.DocumentAt(0)) {
        std::fprintf(stderr, "%s: not opened\n", score.string().c_str());
        return false;
    }
    // QAction::trigger does nothing on a disabled action, so the actions are brought up to date
    // with the opened document first.
    app.Router().UpdateActions();
    if (QAction* action = test::MenuAction(app.MainFrame()->menuBar(), kCmdSystemManager))
        action->trigger();
    app.ExitInstance();
    return script.written;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before any widget. It also strips Qt's own options, such as -platform, from
    // argc and argv, so the count below sees only the tool's arguments.
    QApplication application(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER OUTPUT_FOLDER [SCORE.diz]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data(argv[1]);
    const std::filesystem::path out(argv[2]);
    std::filesystem::create_directories(out);
    const CDataFolders folders(out / "user", data);
    // Each later step puts its own call left of `&& written`, so a failure does not stop the rest:
    // if new-document.png fails, the other windows are still drawn and the exit code is 1.
    bool written = true;

    CSystemTemplateTable table;
    table.Load(data / CSystemTemplateTable::kFileName);
    CNewEmfDlg newDocument(table, nullptr, kPaperLetter, kPortrait);
    // The callback stands in for the user: it draws a window over the model it is handed, then
    // answers 2.
    newDocument.DoModal([&](CNewEmfDlg& model) {
        CNewDocumentDialog window(model, [](CPageTemplateList&) { return 2; });
        window.UpdateData(false);
        written = Save(window, out / "new-document.png") && written;
        return 2;
    });

    CDialogDocumentPageSetup pages(out / "user" / "Pages" / "pages.cvp", false, kPaperLetter, kPortrait);
    // The set and the part count are filled in before InitDialog, and the window is built on the
    // prepared model.
    pages.Set() = CPageTemplateList(kPaperLetter, kPortrait);
    pages.SetPartCount(2);
    pages.InitDialog();
    CDocumentPageSetupDlg pageWindow(pages, false);
    pageWindow.UpdateData(false);
    written = Save(pageWindow, out / "document-page-setup.png") && written;

    CPageTemplateSettings layout(false);
    layout.Layout().SetStandard(5);
    layout.InitDialog();
    CPageTemplateSettingsDlg layoutWindow(layout);
    layoutWindow.UpdateData(false);
    written = Save(layoutWindow, out / "page-layout.png") && written;

    CInstrumentTemplatesDialog instruments(folders);
    instruments.Table().LoadShippedFile(folders);
    instruments.InitDialog();
    CInstrumentTemplatesDlg instrumentWindow(instruments);
    instrumentWindow.UpdateData(false);
    written = Save(instrumentWindow, out / "instrument-templates.png") && written;
    // Kept last because it changes HOME and the XDG variables for the whole process.
    if (argc == 4)
        written = SaveSystemManager(argv[3], out) && written;
    return written ? 0 : 1;
}
