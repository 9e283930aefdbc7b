#include "app/main/CCorvanelle4App.h"

#include "app/main/CMainFrame.h"
#include "app/main/CSplash.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCVStatusBar.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/CScrollZoomView.h"
#include "app/ui/CSingleInstance.h"
#include "app/ui/IDialogScript.h"
#include "app/ui/MenuSearch.h"
#include "model/CScore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";

// The user's answers, given in advance.
class CScript : public IDialogScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return messageAnswer;
    }
    int CheckedMessageBox(const std::string& text, int&) override {
        messages.push_back(text);
        return 0;
    }
    std::optional<std::string> SaveFileName(const std::string& proposed, int& filterIndex) override {
        proposals.push_back(proposed);
        filterIndex = 1;
        return savePath;
    }
    std::optional<std::string> OpenFileName() override { return {}; }
    bool NewDocumentDialog() override { return newDocument; }

    std::vector<std::string> messages;
    std::vector<std::string> proposals;
    std::optional<std::string> savePath;
    int messageAnswer = 1;
    bool newDocument = true;
};

// A private home, settings and runtime folder for every test, so nothing of the user's is read or written.
class CCorvanelle4AppTest : public testing::Test {
protected:
    CCorvanelle4AppTest() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"}) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        fs::create_directories(folder / "run");
    }
    ~CCorvanelle4AppTest() override {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    test::CTempFolder folder;
    CScript script;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(CCorvanelle4AppTest, StartsOpensADocumentSavesItUnderANewNameAndQuits) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    const fs::path target = folder / "Copy of Song.diz";
    script.savePath = target.string();
    {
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
        EXPECT_EQ(script.proposals, std::vector<std::string>{(folder / "Song").string()});
        EXPECT_EQ(document->GetPathName(), target.string());
        EXPECT_FALSE(document->IsModified());
        EXPECT_EQ(windows[0]->windowTitle().toStdString(), "Copy of Song.diz");
        EXPECT_EQ(app.RecentFiles().front(), target.string());

        EXPECT_TRUE(app.Router().Route(kCmdAppExit));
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
    EXPECT_EQ(again.GetSettingInt(CCorvanelle4App::kSettingStartCount), 2);
}

TEST_F(CCorvanelle4AppTest, AScoreOpensInAFrameWithRulersBothPanesAndTheStatusBar) {
    const fs::path source = folder / "Song.diz";
    fs::copy_file(kSong, source);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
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
    EXPECT_EQ(bar->Pane(kPaneZoom)->text(), QStringLiteral("91%"));

    // View > Zoom > 100% reaches the score pane through the menu's command.
    EXPECT_TRUE(app.Router().Route(kCmdZoom100));
    EXPECT_NEAR(splitter.Pane(1)->GetZoomPercent(), 100, 1e-6);
    app.Router().UpdateActions();
    const QMenu* zoom = FindMenuWithCommand(app.MainFrame()->menuBar(), kCmdZoom100);
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(zoom->actions()[9]->isChecked());
    // View > View Panes > View DIZ only leaves the score pane.
    CScrollZoomView* score = splitter.Pane(1);
    EXPECT_TRUE(app.Router().Route(kCmdViewScoreOnly));
    EXPECT_EQ(splitter.PaneCount(), 1);
    EXPECT_EQ(splitter.Pane(0), score);
    app.ExitInstance();
}

TEST_F(CCorvanelle4AppTest, ClosingTheLastDocumentReturnsTheToolBoxesToNoDocument) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.CountDocuments(kDocKindScore | kDocKindMidi), 0) << "an empty command line opens nothing";
    EXPECT_EQ(app.MainFrame()->Layouts().CurrentKind(), 0);
    app.Router().Route(kCmdFileNew);
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    EXPECT_EQ(app.MainFrame()->Layouts().CurrentKind(), 1);
    EXPECT_TRUE(app.MainFrame()->ToolBox(CMainFrame::kMiniConsole)->isVisibleTo(app.MainFrame()));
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
    frame.Layouts().Reset();
    EXPECT_TRUE(image->isVisibleTo(&frame)) << "reset puts the standard arrangement back";
}

TEST_F(CCorvanelle4AppTest, UnreadableFileOnTheCommandLineEndsStartUpWithAMessage) {
    const fs::path damaged = folder / "damaged.diz";
    std::fclose(std::fopen(damaged.c_str(), "w"));
    CCorvanelle4App app(&script);
    EXPECT_FALSE(app.InitInstance({EStartCommand::OpenFile, damaged.string()}));
    EXPECT_FALSE(script.messages.empty());
}

TEST_F(CCorvanelle4AppTest, SecondProcessHandsItsPathOverAndEndsWithoutAWindow) {
    CSingleInstance first(CSingleInstance::DefaultFolder());
    std::vector<std::string> received;
    ASSERT_EQ(first.Claim("", [&](const std::string& path) { received.push_back(path); }),
              CSingleInstance::EClaim::First);
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(CORV_PROGRAM), {QStringLiteral("\"/music/Song.diz\"")});
    QElapsedTimer timer;
    timer.start();
    while ((second.state() != QProcess::NotRunning || received.empty()) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "/music/Song.diz");
    EXPECT_FALSE(fs::exists(folder / "config" / "Corvanelle" / "Corvanelle.ini"))
        << "the second copy started nothing of its own";
}

TEST_F(CCorvanelle4AppTest, SplashClosesItselfAndTheCdWriterRequestFailsWithoutAMidiWriter) {
    CSplash splash;
    // The clock starts before the splash's own timer, so however slow the machine, the splash cannot seem to
    // close early; Qt's coarse timers may fire up to 5 percent before their interval.
    QElapsedTimer timer;
    timer.start();
    splash.ShowSplash();
    EXPECT_EQ(splash.pos(), QPoint(0, 0));
    EXPECT_EQ(splash.size(), QSize(CSplash::kWidth, CSplash::kHeight));
    while (splash.isVisible() && timer.elapsed() < CSplash::kCloseAfterMs + 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_GE(timer.elapsed(), CSplash::kCloseAfterMs * 95 / 100);

    fs::copy_file(kSong, folder / "Song.diz");
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_FALSE(app.ExportForCdWriter((folder / "Song.diz").string(), (folder / "Song.mid").string()));
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 1) << "the score was opened for the request";
    EXPECT_EQ(app.RequestFlags() & RequestFlags::kQuiet, 0u);
    EXPECT_FALSE(fs::exists(folder / "Song.mid"));
}

}  // namespace
}  // namespace corv
