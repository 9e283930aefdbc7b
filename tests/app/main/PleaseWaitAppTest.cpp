// The long score-wide commands with two windows of one score side by side: run from the menus with a script
// that presses OK, each is one named undo step, both windows are painted with "Please Wait..." while the
// document is busy, and both show the score again as soon as the command ends.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/MenuActions.h"
#include "app/main/PrivateHome.h"
#include "app/main/QuietDialogScript.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/main/SmallEditingDialogs.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CStatusPaneStates.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "support/TempFolder.h"
#include "view/CCorvanelle4View.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";

// Presses OK in every dialog and Yes in every message box.
class COkScript : public test::CQuietScript {
public:
    int ScoreDialog(CDialog& dialog) override {
        // Format Score with one of its options, so that it changes the score.
        if (auto* format = dynamic_cast<CFormatScoreDlg*>(&dialog)) {
            format->SpacingBox()->click();
            format->OverStaffEdit()->setValue(1.5);
        }
        return 1;
    }
};

// Counts the paints of a view's score area that happen while its document is busy, and those after.
class CPaintWatcher : public QObject {
public:
    explicit CPaintWatcher(CCorvanelle4View& view) : m_view(view) { view.viewport()->installEventFilter(this); }
    ~CPaintWatcher() override { m_view.viewport()->removeEventFilter(this); }

    int busyPaints = 0;
    int freePaints = 0;
    // Whether the last paint while busy drew "Please Wait...", as the first paint after it finds.
    bool showedBusyText = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        if (m_view.GetDocument().IsBusy()) {
            ++busyPaints;
        } else {
            if (busyPaints > 0 && freePaints == 0)
                showedBusyText = m_view.ShowedBusyText();
            ++freePaints;
        }
        return false;
    }

private:
    CCorvanelle4View& m_view;
};

class PleaseWaitAppTest : public testing::Test {
protected:
    PleaseWaitAppTest() { fs::copy_file(kSong, m_folder / "Song.diz"); }

    test::CTempFolder m_folder;
    COkScript m_script;

private:
    test::CPrivateHome m_home{m_folder};
};

CCorvanelle4View* ScorePane(QMdiSubWindow* window) {
    auto* frame = dynamic_cast<CDIZFrame*>(window);
    if (frame == nullptr || frame->Splitter().PaneCount() == 0)
        return nullptr;
    return dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
}

TEST_F(PleaseWaitAppTest, BothWindowsShowPleaseWaitWhileTheLongCommandsRun) {
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, (m_folder / "Song.diz").string()}));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    app.NewWindow();
    // Side by side on the screen: a repaint reaches only windows that are shown.
    app.MainFrame()->show();
    QMdiArea& area = *app.MainFrame()->MdiArea();
    area.tileSubWindows();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
    const QList<QMdiSubWindow*> windows = area.subWindowList();
    ASSERT_EQ(windows.size(), 2);
    std::vector<CCorvanelle4View*> views;
    for (QMdiSubWindow* window : windows) {
        CCorvanelle4View* view = ScorePane(window);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(&view->GetDocument(), &document);
        ASSERT_TRUE(view->isVisible());
        views.push_back(view);
    }
    ASSERT_NE(views[0], views[1]);

    const struct {
        int command;
        const char* undoText;
    } commands[] = {
        {kCmdUnifySignatures, "&Undo Unify Score\tCtrl+Z"},
        {kCmdFormatScore, "&Undo Format score\tCtrl+Z"},
        {kCmdPageSetup, "&Undo Page settings\tCtrl+Z"},
    };
    for (const auto& each : commands) {
        SCOPED_TRACE(each.undoText);
        for (CCorvanelle4View* view : views)
            view->viewport()->repaint();
        CPaintWatcher first(*views[0]);
        CPaintWatcher second(*views[1]);
        const int edits = document.GetHistory().GetEditCount();
        app.Router().UpdateActions();
        QAction* action = test::MenuAction(app.MainFrame()->menuBar(), each.command);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_EQ(document.GetHistory().GetEditCount(), edits + 1);
        EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), each.undoText);
        EXPECT_FALSE(document.IsBusy());
        for (const CPaintWatcher* watcher : {&first, &second}) {
            EXPECT_GE(watcher->busyPaints, 1) << "painted while busy, without the event loop";
            EXPECT_GE(watcher->freePaints, 1) << "painted again once free";
            EXPECT_TRUE(watcher->showedBusyText);
        }
        for (const CCorvanelle4View* view : views)
            EXPECT_FALSE(view->ShowedBusyText()) << "the score shows again at once";
    }
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
