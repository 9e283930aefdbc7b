/*
 * Runs the whole application object inside the test process and checks what a user would see or
 * find on disk: windows, menus, documents, settings and saved files. Each test puts the answers to
 * coming dialogs into a script object, builds the application on it, calls InitInstance and then
 * routes commands or triggers menu actions. Answers have to be in the script before the command
 * that asks for them, because commands run their dialogs to the end before they return. The
 * fixture supplies a temporary folder and a private home shared by the application objects of one
 * test, so a second object sees the settings the first one wrote. Results are compared with
 * outside programs where these are installed.
 */
#include "app/main/CCorvanelle4App.h"

#include "app/CommandOutput.h"
#include "app/main/CAboutDlg.h"
#include "app/main/CMainFrame.h"
#include "app/main/CMainFrameCommands.h"
#include "app/main/CRecognitionDlg.h"
#include "app/main/CSplash.h"
#include "app/main/CTaskDlg.h"
#include "app/main/MenuActions.h"
#include "app/main/PrivateHome.h"
#include "app/main/ProgressCanceller.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCVMiniConsole.h"
#include "app/ui/CCVStatusBar.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/CPaletteBar.h"
#include "app/ui/CPaletteWindows.h"
#include "app/ui/CPropertiesDialog.h"
#include "app/ui/CScrollZoomView.h"
#include "app/ui/CSingleInstance.h"
#include "app/ui/IDialogScript.h"
#include "app/ui/MenuSearch.h"
#include "base/StringTable.h"
#include "cdwriter/ModalDriver.h"
#include "doctables/CInstrumentList.h"
#include "midi/CMidi.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "platform/CdWriterAbi.h"
#include "platform/audio/CCaptureAudioSink.h"
#include "playback/CMidiEventFeeder.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/RepeatScore.h"
#include "recognition/driver/RecognisedNotes.h"
#include "support/PrivatePrintServer.h"
#include "support/ScoreNoteList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace corv {
namespace {

namespace fs = std::filesystem;

// Tests copy this score into their own folder before they open it, so that a save lands on the
// copy and the file here stays fit for comparison.
const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";
// A Python script run with a verb and a path: "write" makes the MIDI file and "notes" prints the
// notes it reads from one.
const fs::path kMidoSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "mido_song.py";
const fs::path kCorpus = fs::path(CORV_TEST_DATA_DIR) / "corpus";

using test::RunCommand;

// Asks the same /usr/bin/python3 that later runs the script, so a module installed only for
// another interpreter on the path does not count. The exit status of the import is the answer, and
// its output is thrown away.
bool HasMido() {
    return std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") == 0;
}

// A file that is missing or cannot be opened reads as an empty string and raises no error, so a
// caller has to look for expected text in the result.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists names only, without the contents of subfolders. The set makes a comparison independent of
// the order in which the file system returns entries, and an unexpected extra file makes the sets
// differ. The iterator throws when the folder does not exist.
std::set<std::string> FolderListing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Binary mode keeps every byte as it is on disk, so two results are equal only when the files are.
// A missing file gives an empty string.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The user's answers, given in advance.
class CScript : public IDialogScript {
public:
    // Gives the same answer to every box until the test changes messageAnswer, whatever buttons
    // the box has. The text is kept first, so tests can check which questions were asked and how
    // many.
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return messageAnswer;
    }
    // Shares the message list with the plain boxes but answers 0 regardless of messageAnswer, and
    // leaves the check box value passed by reference as it was.
    int CheckedMessageBox(const std::string& text, int&) override {
        messages.push_back(text);
        return 0;
    }
    // Records the proposed name even when the answer is Cancel, which is an empty savePath. The
    // filter index is written in both cases, so it has meaning for the caller only together with a
    // path.
    std::optional<std::string> SaveFileName(const std::string& proposed, int& filterIndex) override {
        proposals.push_back(proposed);
        filterIndex = saveFilter;
        return savePath;
    }
    std::optional<std::string> OpenFileName() override { return openPath; }
    bool NewDocumentDialog() override { return newDocument; }
    // An empty list stands for a file dialog in which nothing was chosen.
    std::vector<std::string> OpenFileNames() override { return imageFiles; }
    std::optional<int> DefaultTempo(int) override { return tempo; }
    // Off by default, so that no task window appears in tests that are not about it; a modal
    // window nobody answers would stop the test.
    bool ShowsTaskWindow() override { return taskWindow; }
    std::optional<std::string> PdfPrinter() override { return pdfPrinter; }
    // Only notes the target, so no browser or viewer starts on the machine that runs the tests.
    void ShellOpen(const std::string& target) override { opened.push_back(target); }
    // Logs the first value before overwriting it, so the log holds what the dialog would have
    // shown. With restCount 9 and a shown value of 2, the log gets the pair (tool, 2) and the
    // caller gets 9 and true; with restCount empty the values stay and the result is false, as
    // after Cancel.
    bool PaletteCustomValues(int command, std::array<std::uint16_t, 5>& values) override {
        customDialogs.emplace_back(command, values[0]);
        if (restCount)
            values[0] = *restCount;
        return restCount.has_value();
    }

    std::vector<std::string> messages;
    std::vector<std::string> proposals;
    std::optional<std::string> savePath;
    // The choice in the save dialog's type list, counted by the application: the tests use 1 for a
    // score saved as DIZ and 2 for a MIDI document saved in format 1.
    int saveFilter = 1;
    std::optional<std::string> openPath;
    std::vector<std::string> imageFiles;
    std::optional<int> tempo;
    std::vector<std::pair<int, int>> customDialogs;  // tool, rest count shown
    std::optional<std::uint16_t> restCount;          // none: Cancel
    // Stays in force for later boxes too, so a test that changes it for one question has to set it
    // again before a question that needs another answer.
    int messageAnswer = 1;
    bool newDocument = true;
    bool taskWindow = false;
    std::optional<std::string> pdfPrinter;
    std::vector<std::string> opened;
};

using test::MenuAction;

// Runs `inDialog` on the modal window the menu command opens, then chooses the menu command.
template <typename Dialog>
void ChooseWithDialog(QWidget* menuBar, int command, std::function<void(Dialog&)> inDialog) {
    // The assertion returns from this helper only, not from the test that called it, since each
    // test function and helper ends on its own.
    QAction* action = MenuAction(menuBar, command);
    ASSERT_NE(action, nullptr) << command;
    bool ran = false;
    // Queued before the command is triggered, because trigger() does not return while a modal
    // window is open. The window's own event loop fires the timer, and that is the only moment at
    // which the test can work the dialog.
    QTimer::singleShot(0, [&] {
        // The cast gives null both when no modal window is open and when a window of another type
        // opened, so ran stays false in either case and the helper reports the command.
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        ran = dialog != nullptr;
        if (dialog != nullptr)
            inDialog(*dialog);
        // Closes whatever is still modal, including a dialog of the wrong type, since otherwise
        // trigger() would never return. A callback that already closed its dialog leaves nothing
        // to do here.
        if (QApplication::activeModalWidget() != nullptr)
            QApplication::activeModalWidget()->close();
    });
    action->trigger();
    EXPECT_TRUE(ran) << "no dialog opened for command " << command;
}

// Counts the paint events of a window and every widget in it.
class CPaintCounter : public QObject {
public:
    // The child search is recursive but happens once, so widgets created after this object are not
    // counted. Build the counter when the window already has its panes.
    explicit CPaintCounter(QWidget& window) {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    // Returning false passes the event on to its widget, so counting does not change what is
    // drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

    // Tests set this back to zero just before the action they measure, so the number covers that
    // action alone.
    int count = 0;
};

// A private home, settings and runtime folder for every test, so nothing of the user's is read or written.
class CCorvanelle4AppTest : public testing::Test {
protected:
    // The members are built before this body runs, so m_documents is created while the variable
    // still has its old value, and only then is it removed for the test.
    CCorvanelle4AppTest() { unsetenv("XDG_DOCUMENTS_DIR"); }

    // Declared before m_home, which is built from it. Members are destroyed in reverse order, so
    // the folder outlives the private home that points into it.
    test::CTempFolder folder;
    // The application objects keep a pointer to this script. They are locals of the test bodies
    // and so are gone before the fixture destroys it.
    CScript script;

private:
    test::CPrivateHome m_home{folder};
    test::CSavedEnvironment m_documents{"XDG_DOCUMENTS_DIR"};
};

// Save As is followed through everything that carries the document's name: path, window title,
// modified flag and recent files. A second application object then opens the copy to show that it
// is a whole score.
TEST_F(CCorvanelle4AppTest, StartsOpensADocumentSavesItUnderANewNameAndQuits) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    const fs::path target = folder / "Copy of Song.diz";
    script.savePath = target.string();
    {
        // The scope ends the first application before the second is built, so that the second
        // reads the settings the first one left, as a new start of the program would.
        CCorvanelle4App app(&script);
        ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_TRUE(app.MainFrame()->isVisible());
        ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
        CCorvanelle4Doc* document = app.DocumentAt(0);
        ASSERT_NE(document->GetScore(), nullptr);
        EXPECT_EQ(document->GetScore()->GetTitle(), "Song");
        EXPECT_EQ(document->GetScore()->GetPartCount(), 1);
        const auto windows = app.MainFrame()->MdiArea()->subWindowList();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_EQ(windows[0]->windowTitle().toStdString(), "Song.diz");
        EXPECT_EQ(app.MainFrame()->Layouts().CurrentKind(), 1);

        EXPECT_TRUE(app.Router().Route(kCmdFileSaveAs));
        // The proposal is the document's full path without its extension, so the type chosen in
        // the dialog can decide the extension.
        EXPECT_EQ(script.proposals, std::vector<std::string>{(folder / "Song").string()});
        EXPECT_EQ(document->GetPathName(), target.string());
        EXPECT_FALSE(document->IsModified());
        // The window list was taken before the save. The same window gets the new title, so Save
        // As renames the open document and does not open a second one.
        EXPECT_EQ(windows[0]->windowTitle().toStdString(), "Copy of Song.diz");
        EXPECT_EQ(app.RecentFiles().front(), target.string());

        EXPECT_TRUE(app.Router().Route(kCmdAppExit));
        // Events posted by the exit command are handled here, before the window is looked at.
        QCoreApplication::processEvents();
        EXPECT_FALSE(app.MainFrame()->isVisible());
        app.ExitInstance();
    }
    // The copy reads back as the same score; the original is untouched.
    CScript quiet;
    CCorvanelle4App again(&quiet);
    ASSERT_TRUE(again.InitInstance({EStartCommand::OpenFile, target.string()}));
    EXPECT_EQ(again.DocumentAt(0)->GetScore()->GetTitle(), "Song");
    EXPECT_EQ(fs::file_size(source), fs::file_size(kSong));
    // The first start showed the About box; the second did not.
    EXPECT_TRUE(quiet.messages.empty());
    // Both starts counted in the same settings file, one each, which also shows that the first
    // start really wrote it.
    EXPECT_EQ(again.GetSettingInt(CCorvanelle4App::kSettingStartCount), 2);
}

// Checks the frame a score opens in, from the outside in: the maximized window, its two panes with
// rulers and scroll bars, and the status bar. Two View menu commands then have to act on the score
// pane, which is pane 1 of the two.
TEST_F(CCorvanelle4AppTest, AScoreOpensInAFrameWithRulersBothPanesAndTheStatusBar) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    // Lets the layout and activation events of the new window run, so that the sizes and the
    // active window read below are settled.
    QCoreApplication::processEvents();
    auto* frame = dynamic_cast<CDIZFrame*>(app.MainFrame()->MdiArea()->activeSubWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());
    CDIZSplitter& splitter = frame->Splitter();
    ASSERT_EQ(splitter.PaneCount(), 2);
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        CScrollZoomView* pane = splitter.Pane(index);
        EXPECT_EQ(pane->PaneIndex(), index);
        ASSERT_NE(pane->Ruler(false), nullptr);
        EXPECT_EQ(pane->ScrollModel().TopMargin(), 20);
        // A Letter page at zoom 1 is taller than the pane: the drawing scrolls.
        EXPECT_TRUE(pane->ScrollModel().Bar(EScrollAxis::Vertical).visible);
    }
    CCVStatusBar* bar = app.MainFrame()->StatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Pane(kPaneZoom)->text(), QStringLiteral(" 91%"));

    // View > Zoom > 100% reaches the score pane through the menu's command.
    EXPECT_TRUE(app.Router().Route(kCmdZoom100));
    EXPECT_NEAR(splitter.Pane(1)->GetZoomPercent(), 100, 1e-6);
    // Check marks are brought up to date only by this call. Routing a command changes the view but
    // not yet the menu.
    app.Router().UpdateActions();
    const QMenu* zoom = FindMenuWithCommand(app.MainFrame()->menuBar(), kCmdZoom100);
    ASSERT_NE(zoom, nullptr);
    // The position counts separators as well, since actions() returns them too. An entry added to
    // the Zoom menu before this one means a new index here.
    EXPECT_TRUE(zoom->actions()[9]->isChecked());
    // View > View Panes > View DIZ only leaves the score pane.
    CScrollZoomView* score = splitter.Pane(1);
    EXPECT_TRUE(app.Router().Route(kCmdViewScoreOnly));
    EXPECT_EQ(splitter.PaneCount(), 1);
    // Comparing pointers shows that the score pane itself stayed and moved from index 1 to index
    // 0, and that no new pane took its place with its zoom lost.
    EXPECT_EQ(splitter.Pane(0), score);
    app.ExitInstance();
}

// Follows the music font from registration to pixels: the family is known, the font resolves to
// itself and has the note head, and the pane really draws dark marks. Each step could fail while
// the ones before it pass.
TEST_F(CCorvanelle4AppTest, StartUpRegistersTheMusicFontSoTheScorePaneDrawsItsSymbols) {
    ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("Bravura")))
        << "the machine has the music font installed: this test cannot tell start-up's registration from it";
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    for (const std::string& message : script.messages)
        EXPECT_EQ(message.find("font"), std::string::npos) << message;
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Bravura")));
    const QFont music(QStringLiteral("Bravura"), 24);
    // Qt silently picks another face when a family is unavailable. QFontInfo tells the family
    // really used, while QFont would only repeat the one asked for.
    EXPECT_EQ(QFontInfo(music).family(), QStringLiteral("Bravura")) << "a fallback face would draw no notes";
    // The code point lies in Unicode's Private Use Area, where an ordinary text font has no note
    // head, so finding it means the music font is in use.
    EXPECT_TRUE(QFontMetrics(music).inFontUcs4(0xE0A4)) << "black note head";

    QCoreApplication::processEvents();
    auto* frame = dynamic_cast<CDIZFrame*>(app.MainFrame()->MdiArea()->activeSubWindow());
    ASSERT_NE(frame, nullptr);
    CScrollZoomView* pane = frame->Splitter().Pane(frame->Splitter().PaneCount() - 1);
    // A fixed size keeps the number of dark pixels independent of the size the window got on this
    // machine.
    pane->resize(800, 1000);
    const QImage shown = pane->viewport()->grab().toImage();
    // Counts pixels with a grey value below 64 out of 255, so pale edges and grey surroundings do
    // not add to the sum.
    int black = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            black += qGray(shown.pixel(x, y)) < 64;
    EXPECT_GT(black, 500) << "the score's staves and notes are drawn in black on the white page";
    app.ExitInstance();
}

// The tool box arrangement follows the kind of the active document: 0 for none and 1 for a score.
// The test takes it from 0 to 1 and back, with a second window in between to show that the
// document lives until its last window closes.
TEST_F(CCorvanelle4AppTest, ClosingTheLastDocumentReturnsTheToolBoxesToNoDocument) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    // The document kinds are bits, so joining them counts documents of both kinds in one call.
    EXPECT_EQ(app.CountDocuments(kDocKindScore | kDocKindMidi), 0) << "an empty command line opens nothing";
    EXPECT_EQ(app.MainFrame()->Layouts().CurrentKind(), 0);
    app.Router().Route(kCmdFileNew);
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    // The new score is the default system type's template document, "Solo / Part": one part of one staff.
    ASSERT_NE(app.DocumentAt(0)->GetScore(), nullptr);
    ASSERT_EQ(app.DocumentAt(0)->GetScore()->GetPartCount(), 1);
    const auto* solo = dynamic_cast<const CPart*>(app.DocumentAt(0)->GetScore()->GetPart(0));
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->GetSystemManager()->GetStaffCount(), 1);
    EXPECT_EQ(app.MainFrame()->Layouts().CurrentKind(), 1);
    // isVisibleTo asks whether the bar would show if the main window did, so the result does not
    // hang on the main window being on screen.
    EXPECT_TRUE(app.MainFrame()->ToolBox(CMainFrame::kMiniConsole)->isVisibleTo(app.MainFrame()));
    // Opens a second window on the same document. The number belongs to the window title only and
    // disappears again once a single window is left.
    app.NewWindow();
    const auto windows = app.MainFrame()->MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[1]->windowTitle().toStdString(), "Untitled:2");
    windows[1]->close();
    EXPECT_EQ(windows[0]->windowTitle().toStdString(), "Untitled");
    windows[0]->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0);
    EXPECT_EQ(app.MainFrame()->Layouts().CurrentKind(), 0);
    EXPECT_FALSE(app.MainFrame()->ToolBox(CMainFrame::kMiniConsole)->isVisibleTo(app.MainFrame()));

    script.newDocument = false;  // a cancelled New Document leaves no document
    app.Router().Route(kCmdFileNew);
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0);
}

// Applies the arrangements directly, without documents: 1 is the score's, 2 the MIDI document's
// and 3 the image's. Leaving a kind has to store what the user changed, and coming back has to
// restore it, so each tool box is hidden under one kind and looked at again after a visit to
// another.
TEST_F(CCorvanelle4AppTest, EachDocumentKindGetsBackItsToolBoxArrangement) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.MainFrame();
    QToolBar* image = frame.ToolBox(CMainFrame::kImageToolBox);
    QToolBar* score = frame.ToolBox(CMainFrame::kScoreToolBox);
    frame.Layouts().Apply(1, false);
    EXPECT_TRUE(score->isVisibleTo(&frame));
    score->hide();  // the user closes the score tool box while a score is active
    frame.Layouts().Apply(2, false);
    EXPECT_FALSE(score->isVisibleTo(&frame)) << "MIDI shows no score tool box";
    frame.Layouts().Apply(3, false);
    EXPECT_TRUE(image->isVisibleTo(&frame));
    image->hide();
    frame.Layouts().Apply(1, false);
    EXPECT_FALSE(score->isVisibleTo(&frame)) << "the score arrangement as the user left it";
    EXPECT_FALSE(image->isVisibleTo(&frame));
    frame.Layouts().Apply(3, false);
    EXPECT_FALSE(image->isVisibleTo(&frame));
    // Kind 3 is current here, so the image tool box hidden above comes back without another Apply.
    frame.Layouts().Reset();
    EXPECT_TRUE(image->isVisibleTo(&frame)) << "reset puts the standard arrangement back";
}

// The selected palette tools, as the manager holds them.
std::set<int> SelectedTools(const CPaletteManager& palettes) {
    // Walks the whole range of tool ids, both ends included. Tests compare the complete set, so a
    // tool left selected from another document shows up as an extra member and is not missed.
    std::set<int> selected;
    for (int tool = kFirstPaletteTool; tool <= kLastPaletteTool; ++tool)
        if (palettes.IsToolSelected(tool))
            selected.insert(tool);
    return selected;
}

// Takes the palettes through show all, one toggled, one opened by choosing a tool, hide all and
// reset. The steps build on each other: the Dynamics command hides its bar only because all bars
// were shown just before.
TEST_F(CCorvanelle4AppTest, PalettesAndToolBoxesAnswerTheViewMenu) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    QCoreApplication::processEvents();
    CPaletteManager& palettes = app.PaletteManager();
    CPaletteWindows& windows = *app.PaletteWindows();
    EXPECT_TRUE(palettes.IsOpen()) << "a score document is active";
    EXPECT_TRUE(windows.Bar(0)->isVisible());
    EXPECT_FALSE(windows.Bar(4)->isVisible());

    EXPECT_TRUE(app.Router().Route(kCmdPalettesShowAll));
    for (int bar = 0; bar < kPaletteBarCount; ++bar)
        EXPECT_TRUE(windows.Bar(bar)->isVisible()) << bar;
    // The View commands of the palettes are numbered in the order of the bars, so the first
    // command plus 4 belongs to bar 4. The same offset is used for the menu entries below.
    EXPECT_TRUE(app.Router().Route(kCmdViewFirstPalette + 4));  // View > Palettes > Dynamics
    EXPECT_FALSE(windows.Bar(4)->isVisible());
    app.Router().UpdateActions();
    const QMenu* menu = FindMenuWithCommand(app.MainFrame()->menuBar(), kCmdViewFirstPalette);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(menu->actions()[4]->isChecked());

    // A tool chosen by its command shows its palette and checks its button.
    EXPECT_TRUE(app.Router().Route(16513));  // "Forte"
    EXPECT_TRUE(windows.Bar(4)->isVisible());
    EXPECT_TRUE(windows.Bar(4)->FindButton(16513)->IsChecked());

    QToolBar* main = app.MainFrame()->ToolBox(CMainFrame::kMainToolBox);
    // Hidden behind the menu's back, so the command has to look at the bar's real state to know
    // that it should show it.
    main->hide();
    EXPECT_TRUE(app.Router().Route(kCmdViewMainToolBar));
    EXPECT_TRUE(main->isVisibleTo(app.MainFrame()));
    EXPECT_EQ(app.Router().Update(kCmdViewMainToolBar).Check(), 1);

    // The mini console's buttons follow their commands: the active score plays and records from the console.
    app.Router().UpdateActions();
    const auto& console = app.MainFrame()->MiniConsole()->Controls();
    EXPECT_TRUE(console[2]->isEnabled());
    EXPECT_TRUE(console[3]->isEnabled());

    // Read first and compared with its opposite afterwards, so the test does not depend on the
    // default of the setting.
    const bool echo = app.GetSettingBool(kSettingEchoToOutputs);
    EXPECT_TRUE(app.Router().Route(kCmdEchoToOutputs));
    EXPECT_NE(app.GetSettingBool(kSettingEchoToOutputs), echo);

    EXPECT_TRUE(app.Router().Route(kCmdPalettesHideAll));
    EXPECT_FALSE(windows.Bar(0)->isVisible());
    // Reset gives back the state seen right after the start, bar 0 shown and bar 4 hidden, and not
    // the state before Hide All.
    EXPECT_TRUE(app.Router().Route(kCmdResetToolsAndPalettes));
    EXPECT_TRUE(windows.Bar(0)->isVisible());
    EXPECT_FALSE(windows.Bar(4)->isVisible());
    app.ExitInstance();
}

// With the recycle preference on, a palette chosen from the context menu of another takes over
// that one's place. The second half checks that a custom tool asks for its value at each choice
// and offers the last accepted answer.
TEST_F(CCorvanelle4AppTest, PaletteContextMenuRecyclesABarAndCustomToolsAskTheirValues) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    QCoreApplication::processEvents();
    CPaletteWindows& windows = *app.PaletteWindows();
    app.Router().Route(kCmdViewFirstPalette + 5);  // View > Palettes > Tempo
    ASSERT_TRUE(windows.Bar(5)->isVisible());
    // Kept now, because bar 5 is hidden by the time the new bar's place is compared with it.
    const QPoint tempoCorner = windows.Bar(5)->frameGeometry().topLeft();

    app.SetPrefBool(kPrefRecyclePalettes, true);
    windows.Bar(5)->RightClicked(QPoint(5, 5));
    QMenu* menu = windows.OpenMenu();
    ASSERT_NE(menu, nullptr);
    // The manager remembers the clicked bar as soon as the menu opens, before anything is chosen
    // from it.
    EXPECT_EQ(app.PaletteManager().RecycleSlot(), 0x4005);
    QAction* dynamics = menu->actions()[4];
    EXPECT_EQ(CCommandRouter::CommandOf(dynamics), kCmdViewFirstPalette + 4);
    dynamics->trigger();
    // Triggering an action from code does not close the popup as a click would, so the menu is
    // hidden by hand.
    menu->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(windows.Bar(5)->isVisible());
    EXPECT_TRUE(windows.Bar(4)->isVisible());
    EXPECT_EQ(windows.Bar(4)->frameGeometry().topLeft(), tempoCorner);

    // The multiple-measure rest asks its count, 2 at first; the answer is kept for the next time.
    script.restCount = 9;
    // The first choice shows 2 and is answered 9. The second, after restCount is cleared, shows 9
    // and is cancelled, so the log ends as 2 then 9 and the stored value remains 9.
    EXPECT_TRUE(app.Router().Route(kToolMultiMeasureRest));
    script.restCount.reset();
    // Another tool is chosen in between, so that the rest tool is selected afresh and asks again.
    app.Router().Route(kToolQuarterNote);
    app.Router().Route(kToolMultiMeasureRest);
    EXPECT_EQ(script.customDialogs,
              (std::vector<std::pair<int, int>>{{kToolMultiMeasureRest, 2}, {kToolMultiMeasureRest, 9}}));
    EXPECT_EQ(app.PaletteManager().CustomValues()[0], 9);
    app.ExitInstance();
}

// Two copies of one score get different tools and edit modes. The test switches between them,
// saves both, opens them in a second application and switches again, so the state is checked once
// from memory and once from the files.
TEST_F(CCorvanelle4AppTest, EachScoreKeepsItsPaletteStateAcrossSwitchesAndFiles) {
    const fs::path first = folder / "First.diz";
    const fs::path second = folder / "Second.diz";
    fs::copy_file(kSong, first);
    fs::copy_file(kSong, second);
    // Makes the document with this index active by activating score windows one after the other
    // until the application names it as active. Nothing happens when it already is. The result
    // says whether it worked, so callers assert on it.
    const auto activate = [](CCorvanelle4App& app, int index) {
        QMdiArea& area = *app.MainFrame()->MdiArea();
        for (QMdiSubWindow* window : area.subWindowList())
            if (dynamic_cast<CDIZFrame*>(window) != nullptr && app.ActiveDocument() != app.DocumentAt(index)) {
                area.setActiveSubWindow(window);
                // Activation is reported through events, so these have to run before the active
                // document is asked for again.
                QCoreApplication::processEvents();
            }
        return app.ActiveDocument() == app.DocumentAt(index);
    };
    {
        CCorvanelle4App app(&script);
        ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, first.string()}));
        app.SetPrefBool(kPrefNimblePalettes, true);
        ASSERT_NE(app.OpenDocument(second.string()), nullptr);
        QCoreApplication::processEvents();
        CPaletteManager& palettes = app.PaletteManager();
        ASSERT_TRUE(activate(app, 0));
        app.Router().Route(16404);
        ASSERT_TRUE(activate(app, 1));
        app.Router().Route(16456);
        // Only the second document is put into delete mode. The first one must still be in insert
        // mode when it comes back, and both are compared under the kExclusiveModes mask so that
        // other mode bits do not matter.
        palettes.SetEditModeFlags(kExclusiveModes, kModeDelete);
        ASSERT_TRUE(activate(app, 0));
        EXPECT_EQ(SelectedTools(palettes), std::set<int>{16404});
        EXPECT_EQ(palettes.EditMode() & kExclusiveModes, kModeInsert);
        ASSERT_TRUE(activate(app, 1));
        EXPECT_EQ(SelectedTools(palettes), std::set<int>{16456});
        EXPECT_EQ(palettes.EditMode() & kExclusiveModes, kModeDelete);
        for (int index : {0, 1}) {
            ASSERT_TRUE(activate(app, index));
            // Marks the document by hand, so that the save has something to do whether or not
            // choosing a palette tool counts as a change.
            app.DocumentAt(index)->SetModifiedFlag(true);
            EXPECT_TRUE(app.Router().Route(kCmdFileSave));
        }
        app.ExitInstance();
    }
    CCorvanelle4App again(&script);
    ASSERT_TRUE(again.InitInstance({EStartCommand::OpenFile, first.string()}));
    // Set again in this application object before any switch is made, so the checks do not lean on
    // how the preference was stored.
    again.SetPrefBool(kPrefNimblePalettes, true);
    ASSERT_NE(again.OpenDocument(second.string()), nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(activate(again, 0));
    EXPECT_EQ(SelectedTools(again.PaletteManager()), std::set<int>{16404});
    ASSERT_TRUE(activate(again, 1));
    EXPECT_EQ(SelectedTools(again.PaletteManager()), std::set<int>{16456});
    EXPECT_EQ(again.PaletteManager().EditMode() & kExclusiveModes, kModeDelete);

    // With the preference off a switch changes nothing.
    again.SetPrefBool(kPrefNimblePalettes, false);
    ASSERT_TRUE(activate(again, 0));
    // Document 0 is active but the tool is still the one of document 1: without the preference the
    // palettes belong to the program, not to the score.
    EXPECT_EQ(SelectedTools(again.PaletteManager()), std::set<int>{16456});
    again.ExitInstance();
}

// A file named on the command line that cannot be opened makes InitInstance return false, and the
// user is told through a message box.
TEST_F(CCorvanelle4AppTest, UnreadableFileOnTheCommandLineEndsStartUpWithAMessage) {
    const fs::path damaged = folder / "damaged.diz";
    // Opening for writing and closing at once leaves a file of length zero, which exists but holds
    // no score.
    std::fclose(std::fopen(damaged.c_str(), "w"));
    CCorvanelle4App app(&script);
    EXPECT_FALSE(app.InitInstance({EStartCommand::OpenFile, damaged.string()}));
    EXPECT_FALSE(script.messages.empty());
}

// This process plays the first copy by claiming the single instance itself, and the real program
// is started as the second. The second has to pass its path on, end with code 0 and leave no trace
// of its own.
TEST_F(CCorvanelle4AppTest, SecondProcessHandsItsPathOverAndEndsWithoutAWindow) {
    // How long the second copy may take to hand over and end: a sanitizer build starts slowly on a busy machine.
    constexpr int kHandOverLimitMs = 60000;
    // The folder comes from the private home, so a copy of the program the user has running is not
    // met. The child process inherits the same environment and therefore looks in the same folder.
    CSingleInstance first(CSingleInstance::DefaultFolder());
    std::vector<std::string> received;
    ASSERT_EQ(first.Claim("", [&](const std::string& path) { received.push_back(path); }),
              CSingleInstance::EClaim::First);
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the second copy run on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    // The argument itself contains quotation marks, while the path received below has none, so
    // they are taken off on the way.
    second.start(QStringLiteral(CORV_PROGRAM), {QStringLiteral("\"/music/Song.diz\"")});
    QElapsedTimer timer;
    timer.start();
    // Waits for two things that may come in either order, the end of the process and the arrival
    // of the path. Handling events is what lets both be noticed; the time limit ends the wait when
    // one of them does not come.
    while ((second.state() != QProcess::NotRunning || received.empty()) && timer.elapsed() < kHandOverLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "/music/Song.diz");

    // A relative path means the second copy's folder, not the first one's.
    QProcess relative;
    relative.setProcessEnvironment(environment);
    relative.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
    // The path is joined to the second copy's working folder and tidied: scores/.. cancels out,
    // which leaves Song.diz in the test's folder. Neither the subfolder nor the score has to exist
    // for this.
    relative.start(QStringLiteral(CORV_PROGRAM), {QStringLiteral("scores/../Song.diz")});
    timer.restart();
    while ((relative.state() != QProcess::NotRunning || received.size() < 2) && timer.elapsed() < kHandOverLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], (folder / "Song.diz").string());
    EXPECT_FALSE(fs::exists(folder / "config" / "Corvanelle" / "Corvanelle.ini"))
        << "the second copy started nothing of its own";
}

// Two separate checks: the splash screen goes away by its own timer, neither early nor very late,
// and a request from the CD writer turns a score file into a MIDI file without leaving a document
// or a changed mode behind.
TEST_F(CCorvanelle4AppTest, SplashClosesItselfAndTheCdWriterGetsItsMidiFile) {
    CSplash splash;
    // The clock starts before the splash's own timer, so however slow the machine, the splash cannot seem to
    // close early; Qt's coarse timers may fire up to 5 percent before their interval.
    QElapsedTimer timer;
    timer.start();
    splash.ShowSplash();
    EXPECT_EQ(splash.pos(), QPoint(0, 0));
    EXPECT_EQ(splash.size(), QSize(CSplash::kWidth, CSplash::kHeight));
    // Five seconds beyond the splash's own time are allowed for a slow machine. After that the
    // loop ends and the visibility check below fails, so the test cannot hang.
    while (splash.isVisible() && timer.elapsed() < CSplash::kCloseAfterMs + 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_GE(timer.elapsed(), CSplash::kCloseAfterMs * 95 / 100);

    fs::copy_file(kSong, folder / "Song.diz");
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_TRUE(app.ExportForCdWriter((folder / "Song.diz").string(), (folder / "Song.mid").string()));
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0) << "the score opened for the request was closed again";
    // The flag silences questions during an export. It has to be down again afterwards, or later
    // commands of the user would run without their message boxes.
    EXPECT_EQ(app.RequestFlags() & RequestFlags::kQuiet, 0u);
    EXPECT_TRUE(fs::exists(folder / "Song.mid"));
    for (const std::string& message : script.messages)
        EXPECT_EQ(message.find("Articulations"), std::string::npos) << "the request never asks about articulations";
}

// A file another program wrote opens as a MIDI document through File > Open and goes back to disk through
// Save As; the other program reads the same notes from both.
TEST_F(CCorvanelle4AppTest, AMidiFileOfAnotherProgramOpensAndSavesBackWithTheSameNotes) {
    if (!HasMido())
        GTEST_SKIP() << "python3-mido is not installed";
    const fs::path source = folder / "Mido Song.mid";
    // The paths stand in single quotes because the file name contains a space and the command goes
    // through a shell.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + kMidoSong.string() + "' write '" + source.string() + "'").c_str()),
              0);
    // The reference is read from the file before the application touches it, by the same script
    // that later reads the saved copy.
    const std::string notes =
        RunCommand("/usr/bin/python3 '" + kMidoSong.string() + "' notes '" + source.string() + "'");
    // One known line has to be there. Without this check two empty listings, from a script that
    // failed twice, would compare as equal.
    ASSERT_NE(notes.find("10 38 100 1680 1200"), std::string::npos) << notes;

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath = source.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1) << (script.messages.empty() ? "" : script.messages.back());
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    EXPECT_FALSE(document.IsScoreDocument());
    ASSERT_NE(document.GetMidi(), nullptr);

    // MIDI Format 1, typed without an extension.
    script.savePath = (folder / "Saved").string();
    script.saveFilter = 2;
    ASSERT_TRUE(app.Router().Route(kCmdFileSaveAs));
    const fs::path saved = folder / "Saved.mid";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(document.GetPathName(), saved.string());
    EXPECT_EQ(RunCommand("/usr/bin/python3 '" + kMidoSong.string() + "' notes '" + saved.string() + "'"), notes);
    EXPECT_EQ(FolderListing(folder.Path()).count("Saved"), 0u);
}

// Playback > Play/Pause plays an open MIDI document on the real clock: the position moves on from the messages of
// the timer engine, handled on the user-interface thread; Stop ends it and rewinds.
TEST_F(CCorvanelle4AppTest, PlayPauseAndStopPlayAnOpenMidiDocument) {
    const fs::path source = "/usr/share/games/openttd/baseset/openmsx/coconut_run2.mid";
    if (!fs::exists(source))
        GTEST_SKIP() << "openttd-openmsx is not installed";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    ASSERT_NE(app.Playback(), nullptr);
    ASSERT_TRUE(app.Playback()->IsTimerLibraryLoaded());
    CMidi& model = *app.DocumentAt(0)->GetMidi();
    ASSERT_TRUE(app.Router().Update(kCmdPlaybackPlayPause).IsEnabled());
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    ASSERT_TRUE(app.Playback()->IsPlaying());
    // Taken after play has started, and used through pause and stop, so the position is read from
    // the controller that is really playing.
    CMidiPlayController& controller = *app.Playback()->GetPlayController(model);
    QElapsedTimer clock;
    clock.start();
    // The tick moves only while events are handled, since the timer's messages are dealt with on
    // this thread. Sleeping here instead would leave the position where it is.
    while (controller.CurrentTick() < 240 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(controller.CurrentTick(), 240) << "a second of play at the file's tempo";
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    EXPECT_FALSE(app.Playback()->IsPlaying()) << "paused";
    EXPECT_GT(controller.CurrentTick(), 0) << "a pause keeps the place";
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    EXPECT_TRUE(app.Playback()->IsPlaying());
    // Unlike the pause above, which keeps a tick greater than zero, Stop has to bring the
    // controller back to rest.
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    EXPECT_FALSE(app.Playback()->IsPlaying());
    EXPECT_TRUE(controller.IsAtRest());
    app.ExitInstance();
}

// Play/Pause on an open score document plays the notes of the score: by the time the command returns, the event
// feeder has put the note words of both parts (ten each) among the records it handed the timer engine.
TEST_F(CCorvanelle4AppTest, PlayPausePlaysTheNotesOfAnOpenScore) {
    const fs::path source = folder / "Repeat.diz";
    ASSERT_TRUE(test::CRepeatScore().Save(source));
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    ASSERT_NE(app.Playback(), nullptr);
    ASSERT_TRUE(app.Playback()->IsTimerLibraryLoaded());
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1) << (script.messages.empty() ? "" : script.messages.back());
    CMidi& model = *app.DocumentAt(0)->GetMidi();
    // A pan the user set gives way, when play starts, to the one the instrument's track has.
    CMidiInstrument* used = nullptr;
    // Picks the first instrument that the score really uses. An unused one has no track whose pan
    // could replace the user's.
    for (const auto& instrument : app.DocumentAt(0)->GetInstrumentList()->Instruments())
        if (used == nullptr && instrument->GetUseCount() > 0)
            used = instrument.get();
    ASSERT_NE(used, nullptr);
    // 5 is well away from the 64 expected after play starts, so a pan that was not reset cannot
    // pass by accident.
    used->SetPan(5);
    ASSERT_TRUE(app.Router().Update(kCmdPlaybackPlayPause).IsEnabled());
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    ASSERT_TRUE(app.Playback()->IsPlaying());
    EXPECT_FALSE(used->IsPanSetByUser());
    EXPECT_EQ(used->GetPan(), 64);
    const CMidiPlayController& controller = *app.Playback()->GetPlayController(model);
    // Two parts of ten notes make 20. It is a lower bound, since the records can hold other events
    // besides the notes, and it is read right after the command, before any events are handled
    // here.
    EXPECT_GE(controller.Feeder().PendingCount(), 2 * 10);
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    EXPECT_FALSE(app.Playback()->IsPlaying());
    app.ExitInstance();
}

// Follows one edit through the history, from an empty undo list to undo, redo and a cancelled
// dialog. The texts of the menu entries are checked along with the tempo, because they are built
// from the name of the edit.
TEST_F(CCorvanelle4AppTest, EditUndoAndRedoNameTheEditAndTakeItBackAndDoItAgain) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    CScore& score = *app.DocumentAt(0)->GetScore();
    const int before = score.GetDefaultTempo().beatsPerMinute;
    EXPECT_FALSE(app.Router().Update(kCmdEditUndo).IsEnabled());
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo\tCtrl+Z");

    // Relative to the song's own tempo, so the edit is a real change whatever the file holds.
    script.tempo = before + 30;
    ASSERT_TRUE(app.Router().Route(kCmdDefaultTempo));
    EXPECT_EQ(score.GetDefaultTempo().beatsPerMinute, before + 30);
    EXPECT_TRUE(app.DocumentAt(0)->IsModified());
    const CCmdUI undo = app.Router().Update(kCmdEditUndo);
    EXPECT_TRUE(undo.IsEnabled());
    EXPECT_EQ(undo.Text(), "&Undo Set default tempo\tCtrl+Z");
    EXPECT_FALSE(app.Router().Update(kCmdEditRedo).IsEnabled());

    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(score.GetDefaultTempo().beatsPerMinute, before);
    EXPECT_EQ(app.Router().Update(kCmdEditRedo).Text(), "&Redo Set default tempo\tCtrl+Y");
    ASSERT_TRUE(app.Router().Route(kCmdEditRedo));
    EXPECT_EQ(score.GetDefaultTempo().beatsPerMinute, before + 30);
    // The menu follows at the next idle update.
    app.Router().UpdateActions();
    bool found = false;
    // Searches all actions below the main window for the full text, which proves that the visible
    // menu entry changed and not only the router's answer.
    for (QAction* action : app.MainFrame()->findChildren<QAction*>())
        found = found || action->text() == QStringLiteral("&Undo Set default tempo\tCtrl+Z");
    EXPECT_TRUE(found);

    script.tempo.reset();  // the dialog cancelled: no edit
    app.Router().Route(kCmdDefaultTempo);
    // Undo and redo move along the list without adding to it, and the cancelled dialog records
    // nothing, so the one edit is still the only one.
    EXPECT_EQ(app.DocumentAt(0)->GetHistory().GetEditCount(), 1);
}

// Save As under a new name, Save over the open file and a cancelled Save As: the folder holds the original and
// the one copy, nothing else, and the original is as it was.
TEST_F(CCorvanelle4AppTest, SavesNeverRemoveOrReplaceAnyFileButTheOneAskedFor) {
    // A folder of its own, because the test's main folder also holds the private home with its
    // settings and would spoil the exact listings.
    const fs::path work = folder / "work";
    fs::create_directories(work);
    const fs::path source = work / "Song.diz";
    fs::copy_file(kSong, source);
    // The whole content is kept, as a later comparison by size alone would not notice bytes that
    // were overwritten.
    const std::string original = FileBytes(source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    CCorvanelle4Doc& document = *app.DocumentAt(0);

    script.savePath = (work / "Renamed").string();  // the DIZ type, no extension typed
    ASSERT_TRUE(app.Router().Route(kCmdFileSaveAs));
    EXPECT_EQ(document.GetPathName(), (work / "Renamed.diz").string());
    EXPECT_EQ(FolderListing(work), (std::set<std::string>{"Song.diz", "Renamed.diz"}));

    script.tempo = 77;
    app.Router().Route(kCmdDefaultTempo);
    ASSERT_TRUE(document.IsModified());
    ASSERT_TRUE(app.Router().Route(kCmdFileSave));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(FolderListing(work), (std::set<std::string>{"Song.diz", "Renamed.diz"}));
    const std::string renamed = FileBytes(work / "Renamed.diz");
    // The changed tempo has to show in the file. Otherwise a Save that wrote nothing would pass
    // the checks on names and flags.
    EXPECT_NE(renamed, original);

    script.savePath.reset();  // Cancel
    // After Cancel the path, the listing and the bytes of both files are compared again, so a save
    // dialog that touched a file before it was answered would be noticed.
    app.Router().Route(kCmdFileSaveAs);
    EXPECT_EQ(document.GetPathName(), (work / "Renamed.diz").string());
    EXPECT_EQ(FolderListing(work), (std::set<std::string>{"Song.diz", "Renamed.diz"}));
    EXPECT_EQ(FileBytes(source), original);
    EXPECT_EQ(FileBytes(work / "Renamed.diz"), renamed);
}

// Recognize through the program: the Begin Recognition dialog opens with its options and an empty list, its Add
// Files button takes the pages the script chooses and "&Begin Recognition" starts the run; the progress window
// shows the run, its Cancel stops it without a document, and the question of a 150 dpi page is answered in a box.
// A run to the end gives the notes the command-line recognizer finds on the same page.
TEST_F(CCorvanelle4AppTest, RecognizeShowsProgressCanBeCancelledAsksAndFindsWhatTheRecognizerFinds) {
    const fs::path page = folder / "melody-150.tif";
    fs::copy_file(kCorpus / "melody-150.tif", page);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));

    // Cancel as soon as the progress window shows. The window shows once the run has lasted half a second, so the
    // run is given pages enough to last longer than that on a fast machine.
    const std::size_t pages = 32;
    // The same page is listed 32 times; the list keeps duplicates, as the labels checked after the
    // run show.
    script.imageFiles.assign(pages, page.string());
    std::vector<std::string> shown;
    const auto beginWithTheScriptsFiles = [&] {
        // Has to be called again before each run, because the timer fires once. It is queued ahead
        // of the command for the same reason as in ChooseWithDialog: the command returns only when
        // the dialog and the run are over.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CRecognitionDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "Recognize opens the Begin Recognition dialog";
            EXPECT_FALSE(dialog->BeginButton()->isEnabled()) << "nothing to recognise yet";
            EXPECT_EQ(dialog->Tabs()->currentIndex(), CRecognitionDlg::kOptionsTab);
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("&Add Files to List..."))
                    button->click();
            // Copied before Begin is pressed, while the dialog with its list is still there, and
            // compared after the run.
            shown = dialog->RowLabels();
            dialog->BeginButton()->click();
        });
    };
    beginWithTheScriptsFiles();
    bool cancelled = false;
    {
        // Lives only around the run it is to cancel, so that the second run below is left alone.
        // Its result is read before the scope ends.
        test::CProgressCanceller canceller;
        script.messageAnswer = 2;  // the warning's second button: continue with the page as it is
        app.Router().Route(kCmdRecognize);
        cancelled = canceller.Cancelled();
    }
    EXPECT_EQ(shown, std::vector<std::string>(pages, "melody-150.tif"));
    EXPECT_TRUE(cancelled) << "the progress window showed";
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0) << "a cancelled run leaves no document";
    const auto asked = std::count_if(script.messages.begin(), script.messages.end(),
                                     [](const std::string& text) { return text.find("150 dpi") != std::string::npos; });
    EXPECT_GE(asked, 1) << "the low resolution was asked about";

    // A 300 dpi page asks nothing, so both recognizers read it alike.
    const fs::path upright = folder / "melody-300.tif";
    fs::copy_file(kCorpus / "melody-300.tif", upright);
    script.imageFiles = {upright.string()};
    // Clears the questions of the first run, so the check for an empty list below speaks of the
    // 300 dpi page alone.
    script.messages.clear();
    beginWithTheScriptsFiles();
    QAction* recognize = MenuAction(app.MainFrame()->menuBar(), kCmdRecognize);
    ASSERT_NE(recognize, nullptr) << "File > Recognize...";
    recognize->trigger();
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1) << (script.messages.empty() ? "" : script.messages.back());
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    EXPECT_TRUE(document.IsRecognitionResult());
    // The result is named after the picture, in the picture's folder, with the extension replaced.
    EXPECT_EQ(document.GetPathName(), (folder / "melody-300.diz").string()) << "named after the first row";
    EXPECT_TRUE(script.messages.empty());
    std::string ours;
    // Builds one line per note in the form the command-line recognizer prints, so that both lists
    // can be compared as plain text.
    for (const TRecognisedNote& note : ListRecognisedNotes(*document.GetScore()))
        ours += FormatRecognisedNote(note) + "\n";
    EXPECT_FALSE(ours.empty());
    // The page's engraved measures, as its known notes count them ("bars" of every stave, one stave a system).
    int engraved = 0;
    {
        std::ifstream known(kCorpus / "melody-300.json");
        const std::string json((std::istreambuf_iterator<char>(known)), {});
        // Searches the text without a JSON parser. The key with its quotes and colon is 7
        // characters long, so the number is read from 7 places after the match, and atoi passes
        // over a blank before it. An entry such as "bars": 5 adds 5 to the sum.
        for (std::size_t at = json.find("\"bars\":"); at != std::string::npos; at = json.find("\"bars\":", at + 1))
            engraved += std::atoi(json.c_str() + at + 7);
    }
    // Adds the measures of every system in every part, which is comparable with the sum above
    // because the page has one stave in each system.
    int measures = 0;
    for (int p = 0; p < document.GetScore()->GetPartCount(); ++p)
        if (const auto* part = dynamic_cast<const CPart*>(document.GetScore()->GetPart(p)))
            for (int s = 0; s < part->GetSystemManager()->GetSystemCount(); ++s)
                measures += part->GetSystemManager()->GetSystem(s)->GetMeasureCount();
    std::printf("recognised through File > Recognize: %d measures, %d engraved\n", measures, engraved);
    EXPECT_GT(engraved, 0);
    EXPECT_EQ(measures, engraved);

    const std::string report = RunCommand("'" CORV_RECOGNIZER "' --notes '" + upright.string() + "' 2>/dev/null");
    // The list begins on the line after this heading and has to run to the end of the report,
    // since everything that follows is compared with the program's own list.
    const auto listStart = report.find("notes: every head");
    ASSERT_NE(listStart, std::string::npos) << report;
    EXPECT_EQ(report.substr(report.find('\n', listStart) + 1), ours);
}

// File > Show Task Window runs the task window: without a recent score its first task is hidden (and still has
// the focus), the description follows the pointer, a task closes the window and then runs its command, and
// opening a document closes the window.
TEST_F(CCorvanelle4AppTest, TheTaskWindowRunsATaskAfterClosingAndClosesWhenADocumentOpens) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    QCoreApplication::processEvents();  // the start-up's own task window is not shown to tests
    script.taskWindow = true;

    // Sends enter and leave events straight to a button, so no real pointer is needed. sendEvent
    // returns after the event has been handled, and the description can be read at once.
    const auto pointer = [](QWidget* button, bool enter) {
        if (enter) {
            QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(button, &event);
        } else {
            QEvent event(QEvent::Leave);
            QApplication::sendEvent(button, &event);
        }
    };
    bool sawRecognitionDialog = false;
    ChooseWithDialog<CTaskDlg>(app.MainFrame()->menuBar(), kCmdShowTaskWindow, [&](CTaskDlg& tasks) {
        EXPECT_EQ(CTaskDlg::Open(), &tasks);
        EXPECT_TRUE(tasks.Button(kRecentScoreTask)->isHidden()) << "no recent score";
        EXPECT_TRUE(tasks.Label(kRecentScoreTask)->isHidden());
        EXPECT_TRUE(tasks.Button(kEmptyTaskSlot)->isHidden());
        // Focus is looked up inside the window and not in the application, so the result holds
        // even though the focused button is hidden.
        EXPECT_EQ(tasks.focusWidget(), tasks.Button(kRecentScoreTask));
        EXPECT_FALSE(tasks.Button(103)->isHidden());

        pointer(tasks.Button(101), true);
        EXPECT_EQ(tasks.Description(), QStringLiteral("Browse for Score"));
        pointer(tasks.Button(103), true);
        EXPECT_EQ(tasks.Description(), QStringLiteral("Image Recognition"));
        // When the pointer goes quickly from one button to the next, the leave of the old one can
        // arrive after the enter of the new one. Only the leave of the button now described may
        // clear the text.
        pointer(tasks.Button(101), false);  // a late leave of the first button
        EXPECT_EQ(tasks.Description(), QStringLiteral("Image Recognition"));
        pointer(tasks.Button(103), false);
        EXPECT_EQ(tasks.Description(), QString());

        // Recognize Scans: the window closes first, then the Begin Recognition dialog opens.
        QTimer::singleShot(50, [&] {
            auto* recognition = dynamic_cast<CRecognitionDlg*>(QApplication::activeModalWidget());
            sawRecognitionDialog = recognition != nullptr && CTaskDlg::Open() == nullptr;
            if (recognition != nullptr)
                recognition->OnCancel();
        });
        // A button acts when the mouse is released over it after a press, so both events are sent.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(tasks.Button(103), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(tasks.Button(103), &release);
        QElapsedTimer wait;
        wait.start();
        // Keeps handling events until the window has closed, because the closing and the command
        // that follows are not finished when the release event returns.
        while (tasks.isVisible() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    });
    QElapsedTimer clock;
    clock.start();
    while (!sawRecognitionDialog && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(sawRecognitionDialog) << "the task's command ran after the window closed";
    EXPECT_EQ(CTaskDlg::Open(), nullptr);

    // A document opened while the window runs closes it.
    bool closed = false;
    ChooseWithDialog<CTaskDlg>(app.MainFrame()->menuBar(), kCmdShowTaskWindow, [&](CTaskDlg& tasks) {
        // The document is opened while the modal window is still running. The helper would close
        // the window afterwards in any case, so its state is taken here, inside the callback.
        ASSERT_NE(app.OpenDocument(source.string()), nullptr);
        closed = !tasks.isVisible() && CTaskDlg::Open() == nullptr;
    });
    EXPECT_TRUE(closed);
}

// The files are written before the application starts, because names and settings are read during
// InitInstance. Program 0 and drum key 36 then have to carry the names from the file.
TEST_F(CCorvanelle4AppTest, StartUpLoadsTheCustomInstrumentNamesAndAsksTheScannerLibrary) {
    const fs::path names = folder / "Mine.cif";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // complete when start-up reads it.
    std::ofstream(names) << "[InstrumentNames]\n0=Grand Piano of Mine\n[DrumNames]\n36=Kick of Mine\n";
    fs::create_directories(folder / "config" / "Corvanelle");
    // Puts the path of the names file under the setting that start-up takes it from, as if the
    // user had chosen the file in an earlier run.
    std::ofstream(folder / "config" / "Corvanelle" / "Corvanelle.ini") << "[Settings]\n93=" << names.string() << "\n";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.CustomInstrumentNames().GetInstrumentName(0), "Grand Piano of Mine");
    EXPECT_EQ(app.CustomInstrumentNames().GetDrumName(36), "Kick of Mine");
    EXPECT_NE(app.RequestFlags() & RequestFlags::kScanningAvailable, 0u) << "SANE answers";
}

// Everything start-up searches for outside the program is set up first: a private print server
// with three queues and a desktop entry for MusicXML files. InitInstance has to find them without
// being asked.
TEST_F(CCorvanelle4AppTest, StartUpFindsThePdfPrintersTheNotationProgramAndTheToolCursors) {
    test::CPrivatePrintServer server(folder.Path(), {"PDF995", "pdfcreator", "Office-Laser"});
    if (!server.Running())
        GTEST_SKIP() << server.Problem();
    // The desktop of the test names a program for MusicXML files (the desktop passes over entries whose program
    // is not there).
    fs::create_directories(folder / "data" / "applications");
    fs::create_directories(folder / "config");
    const fs::path notate = folder / "notate";
    std::ofstream(notate) << "#!/bin/sh\n";
    fs::permissions(notate, fs::perms::owner_all);
    std::ofstream(folder / "data" / "applications" / "notate.desktop")
        << "[Desktop Entry]\nType=Application\nName=Notate\nExec=" << notate.string() << " --import %f\n";
    std::ofstream(folder / "config" / "mimeapps.list")
        << "[Default Applications]\napplication/vnd.recordare.musicxml+xml=notate.desktop\n";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    for (const std::string& message : script.messages)
        EXPECT_EQ(message.find("cursors"), std::string::npos) << message;
    // Of the three queues offered only one counts as a known driver. A queue whose name merely
    // resembles a known one sets no flag.
    EXPECT_EQ(app.PdfPrinters(), (TPdfPrinterFlags{false, false, true, false})) << "names compare exactly";
    EXPECT_EQ(app.GetPrefInt(0x2090), 2) << "the driver found is the PDF driver until the user picks one";
    // The lookup of the default program needs xdg-mime, so without that tool only this check is
    // left out and the others still run.
    if (std::system("command -v xdg-mime >/dev/null 2>&1") == 0) {
        EXPECT_EQ(app.NotationProgramCommand(), notate.string() + " --import %f");
    }
    EXPECT_TRUE(app.CursorLibrary().IsLoaded());
    EXPECT_EQ(app.CursorLibrary().Cursor(16403).shape(), Qt::BitmapCursor) << "the tool Note 1/4";
    EXPECT_EQ(app.CursorLibrary().Cursor(16409).shape(), Qt::ArrowCursor) << "a tool without a cursor of its own";
}

// Walks the dialog in one visit, and the order matters: a refused Apply, an accepted one, then a
// change that Cancel has to drop. The expected pages and controls come from the property set
// itself, so a page added there is checked without a change here.
TEST_F(CCorvanelle4AppTest, ProgramPreferencesOpenOnEveryDeclaredPageAndApplyWritesTheSettingsFile) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.messages.clear();  // the first start's About box
    const CPropertySet& set = *app.PreferenceSet();
    ChooseWithDialog<CPropertiesDialog>(
        app.MainFrame()->menuBar(), kCmdProgramPreferences, [&](CPropertiesDialog& dialog) {
            std::vector<std::string> expected;
            for (const auto& [index, category] : set.Categories())
                expected.emplace_back(GetString(category->GetCaptionId()));
            EXPECT_EQ(dialog.GetEntries(CDialogPropertiesManager::kIdCategoryList), expected);
            EXPECT_EQ(dialog.windowTitle().toStdString(), set.GetCaption());
            // Asks for a control for each item that declares one; items without a control type are
            // passed over.
            for (const auto& [id, item] : set.Items()) {
                if (item->GetMainControlType() != EPropertyControlType::None) {
                    EXPECT_NE(dialog.Control(id), nullptr) << std::hex << id;
                }
            }
            EXPECT_NE(dynamic_cast<QComboBox*>(dialog.Control(0x30)), nullptr);
            // The units drop-down converts the calibration as the user picks.
            auto* units = static_cast<QComboBox*>(dialog.Control(0x30));
            // Setting the index from code does not send activated(), which Qt keeps for choices
            // made by the user. The signal is therefore sent by hand, so that the dialog converts
            // the value.
            units->setCurrentIndex(1);
            emit units->activated(1);
            EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(0x31))->text().toStdString(), "10.92");
            // A bad count: Apply shows the message and changes nothing.
            static_cast<QLineEdit*>(dialog.Control(0x74))->setText("twelve");
            dialog.Click(CDialogPropertiesManager::kIdApply);
            EXPECT_EQ(script.messages, std::vector<std::string>{"Please enter an integer."});
            // The units were changed before the bad count was typed, yet they are not stored
            // either: one refused value holds back the whole Apply.
            EXPECT_EQ(app.GetPrefInt(0x30), 0);
            static_cast<QLineEdit*>(dialog.Control(0x74))->setText("12");
            dialog.Click(CDialogPropertiesManager::kIdApply);
            EXPECT_EQ(app.GetPrefInt(0x30), 1);
            EXPECT_EQ(app.GetPrefInt(0x74), 12);
            // "Never" disables the counts.
            static_cast<QAbstractButton*>(dialog.Control(0x73))->click();
            EXPECT_FALSE(dialog.Control(0x74)->isEnabled());
            EXPECT_FALSE(dialog.Control(0x77)->isEnabled());
            // Choosing a page shows its controls.
            auto* list = static_cast<QListWidget*>(dialog.Control(CDialogPropertiesManager::kIdCategoryList));
            // The row is found by the page's caption, so pages can be added or reordered without a
            // change here.
            list->setCurrentRow(
                static_cast<int>(std::find(expected.begin(), expected.end(), "DIZ-PDF") - expected.begin()));
            EXPECT_TRUE(dialog.Control(0x2090)->isVisibleTo(&dialog));
            EXPECT_FALSE(dialog.Control(0x74)->isVisibleTo(&dialog));
            dialog.Click(CDialogPropertiesManager::kIdCancel);
        });
    // The rule was clicked after the last successful Apply, so the stored value is still the
    // earlier one.
    EXPECT_EQ(app.GetPrefInt(0x70), 2) << "Cancel dropped the rule the user picked";
    const std::string settings = ReadFile(folder / "config" / "Corvanelle" / "Corvanelle.ini");
    // Keys in the settings file are ids in hexadecimal without a prefix: preference 0x74 with the
    // value 12 is written as 74=12.
    EXPECT_NE(settings.find("74=12"), std::string::npos) << settings.substr(0, 400);
}

// Two menu paths in one start: the manual, whose missing file leads to an offer that the scripted
// answer accepts, and the time display, whose two entries exclude each other.
TEST_F(CCorvanelle4AppTest, ManualWithoutItsFileOffersTheManualPageAndTheMidiModesFollowTheMenu) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.messages.clear();
    script.messageAnswer = 6;
    MenuAction(app.MainFrame()->menuBar(), kCmdManualOpen)->trigger();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].find("not installed"), std::string::npos);
    // The accepted offer reaches ShellOpen, where the script records the target, so the expected
    // address is compared without opening it.
    EXPECT_EQ(script.opened, std::vector<std::string>{std::string(GetString(kStrManualOnline))});

    EXPECT_EQ(app.GetSettingInt(0x502), 0);
    QAction* ticks = MenuAction(app.MainFrame()->menuBar(), kCmdMidiTimeAsTicks);
    QAction* beats = MenuAction(app.MainFrame()->menuBar(), kCmdMidiTimeAsBeats);
    ticks->trigger();
    EXPECT_EQ(app.GetSettingInt(0x502), 1);
    // The setting changes at once, but the check marks of the two entries follow only with this
    // update.
    app.Router().UpdateActions();
    EXPECT_TRUE(ticks->isChecked());
    EXPECT_FALSE(beats->isChecked());
    beats->trigger();
    EXPECT_EQ(app.GetSettingInt(0x502), 0);
}

// The score's name holds a space, quotes, a semicolon and a command substitution. The notation
// program has to receive it as a single argument, and no file named x may appear, since one would
// mean that a shell had read the name.
TEST_F(CCorvanelle4AppTest, NotationProgramGetsTheScoresNameAsOneArgumentAndRunsNothingInIt) {
    if (std::system("command -v xdg-mime >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdg-utils is not installed";
    const fs::path source = folder / "a \"b\"; $(touch x) c.diz";
    fs::copy_file(kSong, source);
    {
        // No program for MusicXML files on this desktop: the command is unknown and does nothing.
        CCorvanelle4App app(&script);
        ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
        EXPECT_EQ(app.NotationProgramCommand(), "");
        MenuAction(app.MainFrame()->menuBar(), kCmdOpenInNotationProgram)->trigger();
        EXPECT_FALSE(fs::exists(folder / "a \"b\"; $(touch x) c.musicxml"));
    }
    // A desktop entry of the test's own as the default program; it writes its arguments one per line.
    fs::create_directories(folder / "data" / "applications");
    // The test's own notation program, a shell script that writes down each argument it gets on a
    // line of its own.
    const fs::path notate = folder / "notate";
    const fs::path arguments = folder / "arguments.txt";
    // The script writes to a ".part" file and renames it at the end. The wait below looks for the
    // final name, so once that exists its content is complete.
    std::ofstream(notate) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << arguments.string()
                          << ".part'\nmv '" << arguments.string() << ".part' '" << arguments.string() << "'\n";
    fs::permissions(notate, fs::perms::owner_all);
    std::ofstream(folder / "data" / "applications" / "notate.desktop")
        << "[Desktop Entry]\nType=Application\nName=Notate\nExec=" << notate.string() << " --import %f\n";
    std::ofstream(folder / "config" / "mimeapps.list")
        << "[Default Applications]\napplication/vnd.recordare.musicxml+xml=notate.desktop\n";
    // A new application object, because the default program is looked up at start-up and the first
    // object began before the entry existed.
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    ASSERT_FALSE(app.NotationProgramCommand().empty());
    // The save dialog proposes the document's name without its extension; the user takes it with ".xml".
    const fs::path exported = folder / "a \"b\"; $(touch x) c.xml";
    script.savePath = exported.string();
    MenuAction(app.MainFrame()->menuBar(), kCmdOpenInNotationProgram)->trigger();
    // The program runs as a separate process, so its output is waited for: up to 100 rounds of 100
    // ms, which is about ten seconds.
    for (int wait = 0; wait < 100 && !fs::exists(arguments); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(script.proposals.empty());
    EXPECT_EQ(script.proposals.back(), (folder / "a \"b\"; $(touch x) c").string());
    EXPECT_TRUE(fs::is_regular_file(exported));
    // Two lines exactly: the option from the desktop entry and the whole path in the place of %f.
    // A name split at its space would give more lines.
    EXPECT_EQ(ReadFile(arguments), "--import\n" + exported.string() + "\n");
    EXPECT_FALSE(fs::exists(folder / "x"));
    // The file would land in the working folder of whichever process ran the command, so this
    // process's folder is checked as well as the test's.
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

// Help > About plays the program's short sound through its audio output and shows the running time of this run
// and the earlier ones; at the end of the run its time joins the earlier ones in the settings.
TEST_F(CCorvanelle4AppTest, HelpAboutPlaysItsSoundNeverClosesByItselfAndTheRunningTimeAddsUp) {
    // The start is 4096 ms before the 32-bit count wraps. After 65000 ms more the counter stands
    // at 60904, and only an unsigned difference still gives 65000. Declared outside the inner
    // scope, because the clock functions of both application objects refer to it.
    std::uint32_t now = 0xFFFFF000u;  // the tick count wraps during the run
    {
        CCorvanelle4App app(&script);
        auto capture = std::make_unique<CCaptureAudioSink>();
        // Ownership of the sink goes to the application on the next line, so a reference is kept
        // to read what was played.
        const CCaptureAudioSink& sound = *capture;
        app.SetAudioOutput(std::move(capture));
        app.SetTickCount([&now] { return now; });
        ASSERT_TRUE(app.InitInstance({}));
        // Stands for an hour of earlier runs. With the 65 seconds of this run the box has to show
        // 3665 seconds, which is 1:01:05.
        app.SetSettingDword(CAboutDlg::kSettingRunningSeconds, 3600);
        now += 65000;
        ChooseWithDialog<CAboutDlg>(app.MainFrame()->menuBar(), kCmdAppAbout, [&](CAboutDlg& about) {
            EXPECT_FALSE(about.IsAutoCloseActive());
            ASSERT_EQ(sound.Played().size(), 1u);
            EXPECT_EQ(sound.Played()[0].sampleRate, 22050u);
            // A quarter of a second at 22050 frames per second is 5512 frames, so an empty or
            // cut-off sound does not pass.
            EXPECT_GT(sound.Played()[0].FrameCount(), 22050u / 4) << "the program's own WAVE";
            // A double click with Shift and Control held brings up the statistics, which hold the
            // running time.
            about.OnDoubleClick({0, 0}, Qt::ShiftModifier | Qt::ControlModifier);
            EXPECT_NE(about.StatisticsText().find("Total running time:\t1:01:05"), std::string::npos)
                << about.StatisticsText();
        });
        EXPECT_GE(sound.Stops(), 1) << "closing the box stops the sound";
        now += 10000;
        // The run's time is added at the exit: 65 seconds and 10 more give 75, and with the
        // earlier 3600 the settings file holds 3675. Its key b2 is the setting's id in
        // hexadecimal.
        app.ExitInstance();
    }
    EXPECT_NE(ReadFile(folder / "config" / "Corvanelle" / "Corvanelle.ini").find("b2=3675"), std::string::npos);
    CCorvanelle4App next(&script);
    next.SetTickCount([&now] { return now; });
    ASSERT_TRUE(next.InitInstance({}));
    EXPECT_EQ(next.GetSettingDword(CAboutDlg::kSettingRunningSeconds), 3675u);
}

// The MIDI display modes redraw the open documents when the choice changes, and nothing when it is chosen again.
TEST_F(CCorvanelle4AppTest, MidiDisplayModesRedrawTheDocumentsOnlyWhenTheChoiceChanges) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    auto* frame = dynamic_cast<CDIZFrame*>(app.MainFrame()->MdiArea()->activeSubWindow());
    ASSERT_NE(frame, nullptr);
    CPaintCounter paints(*frame);
    // The frame's first drawing settles before the choices are made: a quiet 300 ms, however loaded the machine.
    for (int round = 0; round < 20; ++round) {
        // Each round counts afresh and lasts 300 ms. The first round without a paint ends the
        // wait, and after 20 rounds, about six seconds, the test goes on regardless.
        paints.count = 0;
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (paints.count == 0)
            break;
    }
    // The rows depend on their order, because each starts from the choice the one before it left.
    // Beats is the state at the start, so choosing it redraws nothing; Ticks redraws once and not
    // again when repeated. The velocity modes start from 1 and go the same way.
    const struct {
        int command;
        std::int32_t setting;
        std::int32_t value;
        bool redraws;
    } choices[] = {{kCmdMidiTimeAsBeats, 0x502, 0, false},      {kCmdMidiTimeAsTicks, 0x502, 1, true},
                   {kCmdMidiTimeAsTicks, 0x502, 1, false},      {kCmdMidiVelocityAsValue, 0x503, 1, false},
                   {kCmdMidiVelocityAsPercent, 0x503, 0, true}, {kCmdMidiVelocityAsPercent, 0x503, 0, false}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.command);
        paints.count = 0;
        MenuAction(app.MainFrame()->menuBar(), choice.command)->trigger();
        // Handled twice, so that a repaint posted while the first round runs is counted for this
        // choice and not for the next.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(app.GetSettingInt(choice.setting), choice.value);
        EXPECT_EQ(paints.count > 0, choice.redraws) << paints.count << " paints";
    }
    app.ExitInstance();
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

// Sets the remembered list position directly and then runs File > New, so each system type is
// built from the settings alone. The staff count of the resulting part tells the types apart.
TEST_F(CCorvanelle4AppTest, FileNewBuildsTheSystemTypeTheNewDocumentDialogRemembers) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    // List position, number of staves for the custom type, and staves expected. Position 17 takes
    // its count from the second setting, so it gives one staff and then two; the other positions
    // have a count of their own.
    const struct {
        std::int32_t type;
        std::int32_t customStaves;
        int staves;
    } rows[] = {{1, 0, 2}, {17, 1, 1}, {17, 2, 2}, {0, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << "/" << row.customStaves);
        app.SetSettingInt(0xe0, row.type);  // the list position the dialog remembers
        if (row.customStaves != 0)
            app.SetSettingInt(0xe1, row.customStaves);
        // The documents stay open from row to row, so the count before the command is also the
        // index of the new document.
        const int before = app.CountDocuments(kDocKindScore);
        app.Router().Route(kCmdFileNew);
        ASSERT_EQ(app.CountDocuments(kDocKindScore), before + 1);
        const CScore* score = app.DocumentAt(before)->GetScore();
        ASSERT_NE(score, nullptr);
        ASSERT_EQ(score->GetPartCount(), 1);
        const auto* part = dynamic_cast<const CPart*>(score->GetPart(0));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetSystemManager()->GetStaffCount(), row.staves);
    }
    app.ExitInstance();
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

// The note-on keys (velocity above 0) of a MIDI file, as midicsv reads them, sorted.
std::vector<int> MidiFileKeys(const fs::path& midi) {
    // Reads lines such as "2, 480, Note_on_c, 0, 60, 90", which gives key 60. When midicsv fails
    // there are no lines and the result is empty, so a test that expects notes has to check that
    // the list is not empty.
    std::vector<int> keys;
    std::istringstream lines(RunCommand("midicsv '" + midi.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Note_on_c") == std::string::npos)
            continue;
        int track = 0, time = 0, channel = 0, key = 0, velocity = 0;
        // The format reads at most 15 characters up to the next comma, which leaves room for the
        // terminating zero.
        char kind[16] = {};
        // All six fields have to be read for a line to count. A note-on with velocity 0 is the
        // MIDI way of ending a note, so it is left out.
        if (std::sscanf(line.c_str(), "%d, %d, %15[^,], %d, %d, %d", &track, &time, kind, &channel, &key, &velocity) ==
                6 &&
            velocity > 0)
            keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The keys the score's notes sound, sorted.
std::vector<int> ScoreKeys(const CScore& score) {
    // Sorted like the list from the MIDI file, so that the two can be compared without regard to
    // the order of tracks and voices.
    std::vector<int> keys;
    int firstStaff = 1;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const auto* part = dynamic_cast<const CPart*>(score.GetPart(p));
        if (part == nullptr)
            continue;
        for (const test::TScoreNote& note : test::ListScoreNotes(*part, firstStaff).notes)
            keys.push_back(note.pitch);
        // Staves are numbered from 1 through the whole score: after a part with two staves the
        // next part starts at 3.
        firstStaff += part->GetSystemManager()->GetStaffCount();
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

class CCorvanelle4AppCdWriterTest : public CCorvanelle4AppTest {
protected:
    CCorvanelle4AppCdWriterTest() {
        // Values left by the shell or an earlier test are cleared first. CORV_CDWRITER_ASK stays
        // unset until a test names a score.
        for (const char* name : {"CORV_CDWRITER_LOG", "CORV_CDWRITER_MIDI_FOLDER", "CORV_CDWRITER_ASK"})
            unsetenv(name);
        fs::create_directories(folder / "tracks");
        setenv("CORV_CDWRITER_LOG", (folder / "cdwriter.log").c_str(), 1);
        setenv("CORV_CDWRITER_MIDI_FOLDER", (folder / "tracks").c_str(), 1);
    }
    ~CCorvanelle4AppCdWriterTest() override {
        // The environment belongs to the whole process and would otherwise carry the paths of this
        // test's folder into the tests that follow.
        for (const char* name : {"CORV_CDWRITER_LOG", "CORV_CDWRITER_MIDI_FOLDER", "CORV_CDWRITER_ASK"})
            unsetenv(name);
    }
    // A library folder holding `library` under the CD writer's file name (none: an empty folder).
    std::string LibraryFolder(const std::string& name, const char* library) {
        // Give each call in a test a different name: copying the library a second time into the
        // same folder would throw, since copy_file refuses an existing target.
        const fs::path libraries = folder / name;
        fs::create_directories(libraries);
        if (library != nullptr)
            fs::copy_file(library, libraries / kCdWriterFileName);
        return libraries.string();
    }
    // What the writer recorded since the last call.
    std::vector<std::string> Record() {
        // Reading also deletes the log, so the next call sees only later runs. No log gives an
        // empty list, and that is how tests tell that the writer did not run.
        std::vector<std::string> lines;
        std::ifstream in(folder / "cdwriter.log");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        fs::remove(folder / "cdwriter.log");
        return lines;
    }
    std::string Track(int number) const {
        return (folder / "tracks" / ("track" + std::to_string(number) + ".mid")).string();
    }
    // The windows of the main window's work area, by title.
    static std::vector<QString> Windows(CCorvanelle4App& app) {
        std::vector<QString> titles;
        for (QMdiSubWindow* window : app.MainFrame()->MdiArea()->subWindowList())
            titles.push_back(window->windowTitle());
        return titles;
    }
};

// File > CD Writer with the stand-in library: without an open score it gets a null list, and a score it asks for
// is opened, written as a MIDI file with the score's notes and closed again; with two open scores, one untitled,
// it gets one path; the open score's unsaved edits go into its MIDI file, and a path differing only in case is
// another file.
TEST_F(CCorvanelle4AppCdWriterTest, TheCdWriterGetsTheOpenScoresAndTheirMidiFiles) {
    const fs::path song = folder / "Song.diz";
    const fs::path closed = folder / "Closed.diz";
    {
        // A score with notes: a MusicXML file saved as DIZ.
        CCorvanelle4App maker(&script);
        ASSERT_TRUE(maker.InitInstance({}));
        ASSERT_NE(
            maker.OpenDocument(
                (fs::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite/01a-Pitches-Pitches.xml").string()),
            nullptr);
        script.savePath = closed.string();
        script.saveFilter = 1;
        ASSERT_TRUE(maker.Router().Route(kCmdFileSaveAs));
        maker.ExitInstance();
    }
    ASSERT_TRUE(fs::exists(closed));
    fs::copy_file(kSong, song);  // a score without notes
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    app.SetLibraryFolder(LibraryFolder("lib", CORV_CDWRITER_STAND_IN));
    QAction* command = MenuAction(app.MainFrame()->menuBar(), kCmdCdWriter);
    ASSERT_NE(command, nullptr);

    // Set after the application has started and before the command runs. The library works inside
    // this process and so sees the change.
    setenv("CORV_CDWRITER_ASK", closed.c_str(), 1);
    const std::vector<std::string> recent = app.RecentFiles();
    command->trigger();
    EXPECT_EQ(Record(),
              (std::vector<std::string>{"host window", "list null", "ask " + closed.string() + " -> 1 " + Track(1)}));
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0) << "the score asked for was closed again";
    EXPECT_TRUE(Windows(app).empty());
    EXPECT_EQ(app.RequestFlags() & RequestFlags::kQuiet, 0u);
    EXPECT_EQ(app.RecentFiles(), recent) << "the score opened for the writer is no recent file";
    // Read now, because the next run of the writer starts again at track 1 and writes over this
    // file.
    const std::vector<int> closedKeys = MidiFileKeys(Track(1));

    // Song.diz open with an unsaved change of tempo (the save question answered No), and an untitled score. The
    // file on disk is then replaced by one with notes: the writer gets the open document's notes, not the file's.
    ASSERT_NE(app.OpenDocument(song.string()), nullptr);
    // The document opened last has the highest index, so the total count minus one finds it.
    CCorvanelle4Doc& open = *app.DocumentAt(app.CountDocuments(kDocKindScore | kDocKindMidi) - 1);
    // The two scores have to differ in this way, one with notes and one without. Otherwise the
    // tracks could not show which score they came from.
    EXPECT_FALSE(closedKeys.empty());
    EXPECT_TRUE(ScoreKeys(*open.GetScore()).empty());
    ASSERT_TRUE(open.SetDefaultTempo(open.GetScore()->GetDefaultTempo().beatUnit, false, 75));
    ASSERT_TRUE(open.IsModified());
    // The file changes under the open document. An export that read the disk would now contain
    // notes, while the open score has none.
    fs::copy_file(closed, song, fs::copy_options::overwrite_existing);
    app.Router().Route(kCmdFileNew);
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 2);
    const std::vector<QString> windows = Windows(app);
    const std::string upperCase = (folder / "SONG.diz").string();
    fs::copy_file(closed, upperCase);
    setenv("CORV_CDWRITER_ASK", upperCase.c_str(), 1);
    script.messageAnswer = kIdNo;
    script.messages.clear();
    command->trigger();
    // The untitled score has no path to hand over, so two open scores make a list of one. The
    // writer then asks for that path and for the one in capitals, and gets a track for each.
    EXPECT_EQ(Record(), (std::vector<std::string>{"host window", "list 1", "path " + song.string(),
                                                  "ask " + song.string() + " -> 1 " + Track(1),
                                                  "ask " + upperCase + " -> 1 " + Track(2)}));
    EXPECT_EQ(script.messages.size(), 1u) << "the modified score was asked about";
    EXPECT_TRUE(open.IsModified()) << "not saved";
    EXPECT_EQ(Windows(app), windows);
    EXPECT_NE(RunCommand("midicsv '" + Track(1) + "'").find(", Header, 1,"), std::string::npos) << "format 1";
    // No notes means that the track came from the document in memory.
    EXPECT_TRUE(MidiFileKeys(Track(1)).empty()) << "the open document, not the file on disk";
    EXPECT_EQ(MidiFileKeys(Track(2)), closedKeys) << "a name differing in case is another file";
    app.ExitInstance();
}

// A missing library or one without its run export says so and runs nothing; a score that cannot be written
// answers 0; Cancel at the save question loads no library.
TEST_F(CCorvanelle4AppCdWriterTest, AMissingOrDamagedLibraryIsReportedAndAFailedExportAnswersZero) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    // An empty folder and a library without the needed export, each with the id of the message it
    // has to produce.
    const struct {
        const char* name;
        const char* library;
        int message;
    } rows[] = {{"missing", nullptr, 34104}, {"damaged", CORV_CDWRITER_WITHOUT_RUN, 34105}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        app.SetLibraryFolder(LibraryFolder(row.name, row.library));
        script.messages.clear();
        ASSERT_TRUE(app.Router().Route(kCmdCdWriter));
        ASSERT_EQ(script.messages.size(), 1u);
        std::string expected(GetString(row.message));
        // The stored text names the library by an 8-character file name, which the program
        // replaces with the name used on this platform before it shows the message.
        expected.replace(expected.find("CVCD.dll"), 8, kCdWriterFileName);
        EXPECT_EQ(script.messages[0], expected);
        EXPECT_TRUE(Record().empty());
    }

    app.SetLibraryFolder(LibraryFolder("lib", CORV_CDWRITER_STAND_IN));
    std::ofstream(folder / "Damaged.diz") << "DIZ not really";
    setenv("CORV_CDWRITER_ASK", (folder / "Damaged.diz").c_str(), 1);
    script.messages.clear();
    ASSERT_TRUE(app.Router().Route(kCmdCdWriter));
    const std::vector<std::string> record = Record();
    ASSERT_EQ(record.size(), 3u);
    // The answer 0 stands where a successful export has 1. The record has three lines: the host
    // window, the null list, since no score is open, and this request.
    EXPECT_EQ(record[2], "ask " + (folder / "Damaged.diz").string() + " -> 0 " + Track(1));
    EXPECT_TRUE(script.messages.empty()) << "quiet while the writer asks";
    EXPECT_EQ(app.CountDocuments(kDocKindScore | kDocKindMidi), 0);
    EXPECT_EQ(app.RequestFlags() & RequestFlags::kQuiet, 0u);

    // A modified score and Cancel at the save question: the writer is not run.
    app.Router().Route(kCmdFileNew);
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    app.DocumentAt(0)->SetModifiedFlag(true);
    // The save question comes before the library is loaded, so Cancel leaves no record at all, not
    // even the line about the host window.
    script.messageAnswer = kIdCancel;
    ASSERT_TRUE(app.Router().Route(kCmdCdWriter));
    EXPECT_TRUE(Record().empty());
    // Cleared by hand, so that the exit has no unsaved change to ask about while the script still
    // answers Cancel.
    app.DocumentAt(0)->SetModifiedFlag(false);
    app.ExitInstance();
}

// File > CD Writer with the CD writer library itself and its disc-image burner chosen in its settings: the open
// score is asked for as a MIDI file, rendered by the MIDI-to-WAVE library into the WAVE file the writer's Save As
// offers, and burnt as the image's one track.
TEST_F(CCorvanelle4AppCdWriterTest, TheCdWriterLibraryBurnsTheOpenScoreToADiscImage) {
    const fs::path song = folder / "Song.diz";
    fs::copy_file(kSong, song);
    const fs::path cue = folder / "image" / "disc.cue";
    fs::create_directories(cue.parent_path());
    fs::create_directories(folder / "config" / "Corvanelle");
    // The library reads its own settings file. Naming a cue sheet there before the run sends the
    // burn to an image on disk, so no drive is needed.
    std::ofstream(folder / "config" / "Corvanelle" / "CVCD.ini") << "[Settings]\nDiscImage=" << cue.string() << "\n";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, song.string()}));
    app.SetLibraryFolder(CORV_CDWRITER_FOLDER);

    std::vector<std::string> rows;
    bool burning = false;
    int ticks = 0;
    // Called again and again while the writer's window is open, returning true to go on and false
    // when the window was told to close. It waits for the single track, clicks the burn button and
    // closes after the success message. A click that fails is tried again at the next call, and
    // after 3000 calls without success the window is closed, so the checks below fail and the test
    // does not hang.
    cdwriter::test::CModalDriver driver([&](QWidget& writer) {
        rows = cdwriter::test::TrackRows(writer);
        if (!burning && rows.size() == 1)
            burning = cdwriter::test::Click(writer, "burnFinalize");
        else if ((burning && driver.Showed("Burn Complete!")) || ++ticks > 3000)
            return !cdwriter::test::Click(writer, "close");
        return true;
    });
    ASSERT_TRUE(app.Router().Route(kCmdCdWriter));
    ASSERT_EQ(rows.size(), 1u);
    // Track number, name and the minutes of the length. The seconds are left open, so the test
    // does not fix how long the rendered score rings on.
    EXPECT_TRUE(rows[0].starts_with("1|Song.wav|0:")) << rows[0];
    EXPECT_TRUE(driver.Showed("File:\n  " + song.string() + "\nneeds to be converted to a .WAV file"));
    EXPECT_TRUE(driver.Showed("Burn Complete!"));
    // One audio track: the rendered score, padded to whole sectors.
    std::ifstream sheet(cue);
    const std::string text((std::istreambuf_iterator<char>(sheet)), std::istreambuf_iterator<char>());
    // The sheet names its data file without a folder, so the image can be moved as long as the two
    // files stay together.
    EXPECT_EQ(text, "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    const auto bytes = fs::file_size(folder / "image" / "disc.bin");
    // An audio sector of a CD holds 2352 bytes.
    EXPECT_EQ(bytes % 2352, 0u);
    // 75 sectors play in one second, so 4 times 75 times 2352, or 705600 bytes, is four seconds,
    // the shortest track an audio CD allows.
    EXPECT_GE(bytes, 4u * 75 * 2352);
    // The usual WAVE header takes 44 bytes, so a larger file holds sound data as well.
    EXPECT_GT(fs::file_size(folder / "Song.wav"), 44u);
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
