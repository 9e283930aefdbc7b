// The structure commands as the user reaches them: Edit > System and Edit > Staff, Edit > Default Voices, View >
// Show > Chord Symbols > Align to bottom, the part buttons of the score toolbar (Insert part through the
// new-document dialog in its part-insert mode) and the Ossia items of the score's context menu. Each edit is one
// undo step named in the Edit menu; undone, the saved document has the bytes of before, redone those of after.

#include "app/main/CCorvanelle4App.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/main/CMainFrame.h"
#include "app/main/MenuActions.h"
#include "app/main/PrivateHome.h"
#include "app/main/QuietDialogScript.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "editor/CScoreEditor.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/TempFolder.h"
#include "view/CCorvanelle4View.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";

// The new-document dialog in its part-insert mode is answered with its first system type.
class CPartScript : public test::CQuietScript {
public:
    bool NewDocumentDialog() override {
        ++newDocumentDialogs;
        return true;
    }
    int newDocumentDialogs = 0;
};

using test::MenuAction;

class StructureCommandsAppTest : public testing::Test {
protected:
    StructureCommandsAppTest() {
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        fs::copy_file(kSong, folder / "Song.diz");
    }
    ~StructureCommandsAppTest() override {
        if (app)
            app->ExitInstance();
    }
    void Open() {
        app = std::make_unique<CCorvanelle4App>(&script);
        ASSERT_TRUE(app->InitInstance({EStartCommand::OpenFile, (folder / "Song.diz").string()}));
        app->MainFrame()->resize(1200, 900);
        QCoreApplication::processEvents();
        auto* frame = dynamic_cast<CDIZFrame*>(app->MainFrame()->MdiArea()->activeSubWindow());
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
        ASSERT_NE(view, nullptr);
        frame->Splitter().DeleteImagePane();
        ASSERT_TRUE(app->Router().Route(kCmdZoom100));
        view->ScrollToPosition(0, 0);
        ASSERT_NE(view->GetEditor(), nullptr);
        view->GetEditor()->ResyncIfNeeded();
        QCoreApplication::processEvents();
    }
    CCorvanelle4Doc& Document() { return view->GetDocument(); }
    CSystemManager& Grid(int part = 0) {
        return *dynamic_cast<CPart*>(Document().GetScore()->GetPart(part))->GetSystemManager();
    }
    // The document as a save writes it.
    std::string Saved() {
        const fs::path file = folder / "saved.diz";
        EXPECT_TRUE(Document().SaveCopyTo(file.string()));
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The item of the command in the menus or in the score toolbar, enabled, as the user chooses it.
    QAction* Item(int command) {
        app->Router().UpdateActions();
        QAction* action = MenuAction(app->MainFrame()->menuBar(), command);
        if (action == nullptr)
            action = MenuAction(app->MainFrame()->ToolBox(CMainFrame::kScoreToolBox), command);
        return action;
    }
    // `choose` makes one undo step named `name`; Edit > Undo gives the saved bytes of before, Edit > Redo those
    // of after.
    void ExpectOneStep(const char* name, const std::function<void()>& choose) {
        SCOPED_TRACE(name);
        const std::string before = Saved();
        const int steps = Document().GetHistory().GetUndoCount();
        choose();
        QCoreApplication::processEvents();
        ASSERT_EQ(Document().GetHistory().GetUndoCount(), steps + 1);
        EXPECT_EQ(app->Router().Update(kCmdEditUndo).Text(), std::string("&Undo ") + name + "\tCtrl+Z");
        const std::string after = Saved();
        EXPECT_NE(after, before);
        ASSERT_TRUE(app->Router().Route(kCmdEditUndo));
        EXPECT_EQ(Saved(), before);
        ASSERT_TRUE(app->Router().Route(kCmdEditRedo));
        EXPECT_EQ(Saved(), after);
    }
    void Choose(int command) {
        QAction* action = Item(command);
        ASSERT_NE(action, nullptr) << command;
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
    }
    // The viewport point of page point (x, y) on the current page.
    QPoint ViewportPoint(std::int64_t x, std::int64_t y) {
        const CScorePage& page = *view->GetEditor()->GetCurrentPage();
        const CRect sheet = view->PageRect(view->GetEditor()->GetCurrentPageListIndex());
        const CPoint scroll = view->GetScrollPosition();
        return {sheet.left + static_cast<int>(x * sheet.Width() / page.GetWidth()) - scroll.x,
                sheet.top + static_cast<int>(y * sheet.Height() / page.GetHeight()) - scroll.y};
    }
    // Opens the context menu at the point and triggers its item of that name in the Ossia submenu.
    bool ChooseOssiaItem(QPoint at, const char* name) {
        app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeProperties);
        bool found = false;
        QTimer::singleShot(0, view, [&] {
            QMenu* menu = view->ContextMenu();
            if (menu == nullptr)
                return;
            if (auto* ossia = menu->findChild<QMenu*>(QStringLiteral("ossiaMenu")))
                for (QAction* action : ossia->actions())
                    if (action->objectName() == QString::fromUtf8(name) && action->isEnabled()) {
                        found = true;
                        action->trigger();
                    }
            menu->close();
        });
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
        QCoreApplication::processEvents();
        return found;
    }

    test::CTempFolder folder;
    CPartScript script;
    std::unique_ptr<CCorvanelle4App> app;
    CCorvanelle4View* view = nullptr;

private:
    test::CSavedEnvironment m_saved{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
};

TEST_F(StructureCommandsAppTest, EveryStructureEditFromTheMenusIsOneStepThatUndoAndRedoTakeBackAndForth) {
    ASSERT_NO_FATAL_FAILURE(Open());
    CScore& score = *Document().GetScore();
    CSystemManager& grid = Grid();
    const int systems = grid.GetSystemCount();

    ExpectOneStep("Insert system", [&] { Choose(CCorvanelle4View::kCmdInsertSystemBelow); });
    EXPECT_EQ(grid.GetSystemCount(), systems + 1);
    ExpectOneStep("Insert system", [&] { Choose(CCorvanelle4View::kCmdInsertSystemAbove); });
    EXPECT_EQ(grid.GetSystemCount(), systems + 2);
    const int inLine = view->GetEditor()->GetCurrentLine()->GetSystemCount();
    ExpectOneStep("Delete system", [&] { Choose(CCorvanelle4View::kCmdRemoveSystem); });
    EXPECT_EQ(grid.GetSystemCount(), systems + 2 - inLine);

    // A staff made below, then hidden again on its line.
    const int staves = grid.GetStaffCount();
    if (Item(CCorvanelle4View::kCmdInsertStaffBelow)->isEnabled()) {
        ExpectOneStep("Insert staff", [&] { Choose(CCorvanelle4View::kCmdInsertStaffBelow); });
        EXPECT_GE(grid.GetStaffCount(), staves);
    }
    if (Item(CCorvanelle4View::kCmdRemoveStaff)->isEnabled()) {
        const int shown = view->GetEditor()->GetCurrentLine()->CountVisibleStaves();
        ExpectOneStep("Delete staff", [&] { Choose(CCorvanelle4View::kCmdRemoveStaff); });
        EXPECT_EQ(view->GetEditor()->GetCurrentLine()->CountVisibleStaves(), shown - 1);
    }

    // An ossia above the first staff's first bar from the context menu, and removed from it again.
    const CStaffLayout& first = *view->GetEditor()->GetCurrentLine()->GetFirstStaff();
    const QPoint bar = ViewportPoint(first.GetLeftX() + first.GetMeasures().front()->GetSystemWidth() / 2,
                                     first.StepToY((first.GetTopStep() + first.GetBottomStep()) / 2));
    ExpectOneStep("Insert ossia", [&] { EXPECT_TRUE(ChooseOssiaItem(bar, "insertOssiaAbove")); });
    const CStaffLayout& ossia = *view->GetEditor()->GetCurrentLine()->GetFirstStaff();
    ASSERT_TRUE(ossia.GetStaff()->IsOssia());
    const QPoint over = ViewportPoint(ossia.GetLeftX() + ossia.GetMeasures().front()->GetSystemWidth() / 2,
                                      ossia.StepToY((ossia.GetTopStep() + ossia.GetBottomStep()) / 2));
    ExpectOneStep("Delete ossia", [&] { EXPECT_TRUE(ChooseOssiaItem(over, "removeOssia")); });
    app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeHand);

    // A part from the toolbar through the part-insert dialog, made current; then removed again.
    const int parts = score.GetPartCount();
    ExpectOneStep("Insert part", [&] {
        Choose(CCorvanelle4View::kCmdInsertPartBelow);
        EXPECT_EQ(view->GetEditor()->GetCurrentPartIndex(), 1);
    });
    EXPECT_EQ(script.newDocumentDialogs, 1);
    ASSERT_EQ(score.GetPartCount(), parts + 1);
    view->GetEditor()->GoToLocation(0, 2);
    ExpectOneStep("Delete part", [&] {
        Choose(CCorvanelle4View::kCmdRemovePart);
        EXPECT_EQ(view->GetEditor()->GetCurrentPartIndex(), 0);
    });
    EXPECT_EQ(score.GetPartCount(), parts);
    EXPECT_EQ(Item(CCorvanelle4View::kCmdRemovePart)->isEnabled(), parts > 1);

    // Default Voices has its key; with nothing selected it changes nothing.
    QAction* voices = Item(CCorvanelle4View::kCmdDefaultVoices);
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(voices->shortcut(), QKeySequence(QStringLiteral("Ctrl+U")));
    const std::string before = Saved();
    Choose(CCorvanelle4View::kCmdDefaultVoices);
    EXPECT_EQ(Saved(), before);
    // Align to bottom without a selection aligns every chord symbol the song has, if any.
    const int steps = Document().GetHistory().GetUndoCount();
    Choose(CCorvanelle4View::kCmdAlignChordSymbols);
    if (Document().GetHistory().GetUndoCount() > steps) {
        EXPECT_EQ(app->Router().Update(kCmdEditUndo).Text(), "&Undo Align symbols\tCtrl+Z");
        ASSERT_TRUE(app->Router().Route(kCmdEditUndo));
    }
    EXPECT_EQ(Saved(), before);
}

}  // namespace
}  // namespace corv
