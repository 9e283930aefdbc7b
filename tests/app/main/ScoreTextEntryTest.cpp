// Typing texts on the page in the program: the Text tool opens a text where the user clicks, keys type into it,
// the Edit commands cut, copy and paste its text, Escape stores it as one undoable step, and a text emptied
// again goes from the score. Driven offscreen through the score window's pane with QTest's mouse and keys.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/PrivateHome.h"
#include "app/main/QuietDialogScript.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/IDialogScript.h"
#include "base/COperationHistory.h"
#include "editor/CScoreEditor.h"
#include "editor/CTextEditor.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CScore.h"
#include "support/TempFolder.h"
#include "symbols/CTextChunk.h"
#include "view/CCorvanelle4View.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";

using test::CQuietScript;

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A private home and settings folder; the program opened on a copy of the song.
class CScoreTextEntryTest : public testing::Test {
protected:
    CScoreTextEntryTest() {
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        fs::create_directories(folder / "run");
    }
    ~CScoreTextEntryTest() override {
        if (app)
            app->ExitInstance();
        app.reset();
    }

    CCorvanelle4View* OpenSong() {
        const fs::path copy = folder / kSong.filename();
        fs::copy_file(kSong, copy);
        app = std::make_unique<CCorvanelle4App>(&script);
        if (!app->InitInstance({EStartCommand::OpenFile, copy.string()}))
            return nullptr;
        app->MainFrame()->resize(1200, 900);
        QCoreApplication::processEvents();
        auto* frame = dynamic_cast<CDIZFrame*>(app->MainFrame()->MdiArea()->activeSubWindow());
        if (frame == nullptr)
            return nullptr;
        auto* view = dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
        if (view == nullptr || !app->Router().Route(kCmdZoom100))
            return nullptr;
        return view;
    }
    std::string Saved(CCorvanelle4Doc& document, const char* name) {
        EXPECT_TRUE(document.SaveCopyTo((folder / name).string()));
        return FileBytes(folder / name);
    }
    // The pane's pixel of page point (x, y) of page 0.
    static QPoint PixelOf(CCorvanelle4View& view, CScore& score, int x, int y) {
        const CRect sheet = view.PageRect(0);
        const CPoint scroll = view.GetScrollPosition();
        const auto scale = [&](int units) {
            return static_cast<int>(std::int64_t{units} * sheet.Width() / score.GetPageAt(0)->GetWidth());
        };
        return {sheet.left + scale(x) - scroll.x, sheet.top + scale(y) - scroll.y};
    }
    // The texts drawn on page 0.
    static std::vector<CTextChunk*> TextsOnPageOne(CScore& score) {
        std::vector<CTextChunk*> texts;
        const CScorePage& page = *score.GetPageAt(0);
        for (int l = 0; l < page.GetLineCount(); ++l)
            for (int s = 0; s < page.GetLine(l)->GetStaffCount(); ++s)
                for (int index : page.GetLine(l)->GetStaff(s)->GetLayoutBoxIndices()) {
                    const CLayoutBox& box = score.GetLayoutBoxPool()[index];
                    if (box.GetOwner() != nullptr)
                        if (auto* text = dynamic_cast<CTextChunk*>(&box.GetOwner()->GetLayoutObject()))
                            texts.push_back(text);
                }
        return texts;
    }

    test::CTempFolder folder;
    CQuietScript script;
    std::unique_ptr<CCorvanelle4App> app;

private:
    test::CSavedEnvironment m_saved{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
};

TEST_F(CScoreTextEntryTest, TypingCuttingAndStoringATextWithTheTextTool) {
    CCorvanelle4View* view = OpenSong();
    ASSERT_NE(view, nullptr);
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();
    CScoreEditor& editor = *view->GetEditor();
    COperationHistory& history = document.GetHistory();
    const std::string opened = Saved(document, "opened.diz");
    ASSERT_TRUE(TextsOnPageOne(score).empty());

    // A selection of the score that the text's commands must leave alone.
    ASSERT_TRUE(app->Router().Route(CCorvanelle4View::kCmdEditSelectAll));
    ASSERT_NE(editor.GetSelection(), nullptr);

    // The Text tool from its palette, Insert mode, and a click above the first staff.
    ASSERT_TRUE(app->Router().Route(CScoreEditor::kTextTool));
    app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeInsert);
    const CStaffLayout& entry = *score.GetPageAt(0)->GetLine(0)->GetFirstStaff();
    const std::int32_t top = entry.StepToY(entry.GetTopStep());
    QWidget* area = view->viewport();
    view->ScrollToPosition(0, 0);
    const QPoint at = PixelOf(*view, score, entry.GetLeftX() + 1500, top - 400);
    QTest::mouseMove(area, at);
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_NE(editor.GetTextEditor(), nullptr);
    EXPECT_EQ(editor.GetTextEntryKind(), CScoreEditor::kTextEntryNew);
    QTest::keyClicks(view, "Hello");
    const CTextEditor& text = *editor.GetTextEditor();
    EXPECT_EQ(text.GetTextData().GetLines(), std::vector<std::string>{"Hello"});

    // Edit > Cut without a selection in the text changes nothing: the text, the caret, the clipboard, the
    // score's selection and its history stay as they were.
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    const int undoCount = history.GetUndoCount();
    ASSERT_TRUE(app->Router().Route(CCorvanelle4View::kCmdEditCut));
    EXPECT_EQ(text.GetTextData().GetLines(), std::vector<std::string>{"Hello"});
    EXPECT_EQ(text.GetCaretColumn(), 5);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard"));
    EXPECT_NE(editor.GetSelection(), nullptr);
    EXPECT_EQ(history.GetUndoCount(), undoCount);
    EXPECT_TRUE(Saved(document, "after-cut.diz") == opened);

    // Two characters selected with Shift+Left are cut by the command, and pasted back by Ctrl+V at the start.
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_TRUE(app->Router().Route(CCorvanelle4View::kCmdEditCut));
    EXPECT_EQ(text.GetTextData().GetLines(), std::vector<std::string>{"Hel"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("lo"));
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text.GetTextData().GetLines(), std::vector<std::string>{"loHel"});
    EXPECT_EQ(history.GetUndoCount(), undoCount);

    // Escape stores it: one "Insert text" step, the text on the page.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(editor.GetTextEditor(), nullptr);
    ASSERT_EQ(history.GetUndoCount(), undoCount + 1);
    EXPECT_EQ(history.GetCurrent()->GetUndoNameId(), CScoreEditor::kUndoInsertText);
    const std::vector<CTextChunk*> texts = TextsOnPageOne(score);
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts.front()->GetTextData().GetLines(), std::vector<std::string>{"loHel"});
    const std::string typed = Saved(document, "typed.diz");
    EXPECT_TRUE(typed != opened);

    ASSERT_TRUE(app->Router().Route(kCmdEditUndo));
    EXPECT_TRUE(Saved(document, "undone.diz") == opened);
    EXPECT_TRUE(TextsOnPageOne(score).empty());
    ASSERT_TRUE(app->Router().Route(kCmdEditRedo));
    EXPECT_TRUE(Saved(document, "redone.diz") == typed);
}

TEST_F(CScoreTextEntryTest, AnEmptyNewTextIsNotStoredAndAnEmptiedTextGoes) {
    CCorvanelle4View* view = OpenSong();
    ASSERT_NE(view, nullptr);
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();
    CScoreEditor& editor = *view->GetEditor();
    COperationHistory& history = document.GetHistory();
    ASSERT_TRUE(app->Router().Route(CScoreEditor::kTextTool));
    app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeInsert);
    // Read before any edit: an edit lays the pages out again.
    const CStaffLayout& entry = *score.GetPageAt(0)->GetLine(0)->GetFirstStaff();
    const std::int32_t top = entry.StepToY(entry.GetTopStep());
    QWidget* area = view->viewport();
    // Page points; the pane may scroll between clicks.
    const CPoint at{entry.GetLeftX() + 1500, top - 400};
    const CPoint elsewhere{entry.GetLeftX() + 6000, top - 400};
    const CPoint inText{entry.GetLeftX() + 1500 + 300, top - 400 + 1000};
    const auto click = [&](CPoint where) {
        view->ScrollToPosition(0, 0);
        const QPoint pixel = PixelOf(*view, score, where.x, where.y);
        QTest::mouseMove(area, pixel);
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, pixel);
    };

    // Opened and left by a click elsewhere without typing: nothing is recorded.
    click(at);
    ASSERT_NE(editor.GetTextEditor(), nullptr);
    click(elsewhere);
    EXPECT_EQ(editor.GetTextEditor(), nullptr);
    EXPECT_EQ(history.GetUndoCount(), 0);

    click(at);
    QTest::keyClicks(view, "Ab");
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "cd");
    click(elsewhere);
    ASSERT_EQ(history.GetUndoCount(), 1);
    std::vector<CTextChunk*> texts = TextsOnPageOne(score);
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts.front()->GetTextData().GetLines(), (std::vector<std::string>{"Ab", "cd"}));
    const std::string stored = Saved(document, "stored.diz");

    // A click on the text opens it with the caret where the click fell; emptied, it goes from the score.
    click(inText);
    ASSERT_NE(editor.GetTextEditor(), nullptr);
    EXPECT_EQ(editor.GetTextEntryKind(), CScoreEditor::kTextEntrySymbol);
    EXPECT_EQ(editor.GetTextEditor()->GetTextData().GetLines(), (std::vector<std::string>{"Ab", "cd"}));
    QTest::keyClick(view, Qt::Key_PageUp);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(editor.GetTextEditor()->GetTextData().IsEmpty());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(history.GetUndoCount(), 2);
    EXPECT_TRUE(TextsOnPageOne(score).empty());
    ASSERT_TRUE(app->Router().Route(kCmdEditUndo));
    EXPECT_TRUE(Saved(document, "undone.diz") == stored);
}

}  // namespace
}  // namespace corv
