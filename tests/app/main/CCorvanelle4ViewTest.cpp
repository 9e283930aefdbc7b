// The score window's panes as the program makes them: a score opened in the program shows in CCorvanelle4View
// panes with the editor behind them, paints off screen, waits while the document is busy, prints, runs the page
// preview, opens the layout menu and the voice menu and keeps its two panes scrolled together; a recognised page is
// corrected with the mouse (band, Copy, Paste at a barline, Delete) and with keys and clicks; a played note lights
// with the
// notes tied to it, in the score pane only; the Undo and Redo buttons' lists undo and redo several edits at once.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CDialogPaste.h"
#include "app/main/CMainFrame.h"
#include "app/main/CUnavailableInterchange.h"
#include "app/main/PrivateHome.h"
#include "app/main/QuietDialogScript.h"
#include "app/main/ScoreViewOptions.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CZoomWnd.h"
#include "app/shell/CommandIds.h"
#include "app/shell/PaletteTable.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/CTitleMenu.h"
#include "app/ui/IDialogScript.h"
#include "base/CDizWriteStream.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/CPageBitmap.h"
#include "base/UndoNames.h"
#include "editor/CScoreEditor.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "layout/PageRendering.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CRasterPageImageReader.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "platform/FileIo.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "playback/CMidiPlayback.h"
#include "playback/PlayHints.h"
#include "playback/RepeatScore.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "support/BarDump.h"
#include "support/ScoreGridInvariants.h"
#include "support/TempFolder.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "view/CCorvanelle4View.h"
#include "view/CDialogUndoRedo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <utility>

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";

using test::CQuietScript;

fs::path RecognisedCorpusPage(const test::CTempFolder& folder, const std::string& name);
std::string FileBytes(const fs::path& file);

// A private home and settings folder, no scanners and no printers of the machine's.
class CScoreWindowTest : public testing::Test {
protected:
    ~CScoreWindowTest() override {
        if (app)
            app->ExitInstance();
        app.reset();
    }

    // Starts the program on a copy of `file` and answers its score window.
    CDIZFrame* Open(const fs::path& file) {
        const fs::path copy = folder / file.filename();
        if (!fs::exists(copy))
            fs::copy_file(file, copy);
        app = std::make_unique<CCorvanelle4App>(&script);
        if (!app->InitInstance({EStartCommand::OpenFile, copy.string()}))
            return nullptr;
        app->MainFrame()->resize(1200, 900);
        QCoreApplication::processEvents();
        return dynamic_cast<CDIZFrame*>(app->MainFrame()->MdiArea()->activeSubWindow());
    }
    static CCorvanelle4View* Pane(CDIZFrame& frame, int index) {
        return dynamic_cast<CCorvanelle4View*>(frame.Splitter().Pane(index));
    }
    static CCorvanelle4View* ScorePane(CDIZFrame& frame) { return Pane(frame, frame.Splitter().PaneCount() - 1); }
    // A point of the score's first page, in page units, as a pixel of the view's viewport.
    static QPoint ViewportPoint(CCorvanelle4View& view, CScore& score, std::int64_t x, std::int64_t y) {
        const CScorePage& page = *score.GetPageAt(0);
        const CRect sheet = view.PageRect(0);
        const CPoint scroll = view.GetScrollPosition();
        return QPoint(sheet.left + static_cast<int>(x * sheet.Width() / page.GetWidth()) - scroll.x,
                      sheet.top + static_cast<int>(y * sheet.Height() / page.GetHeight()) - scroll.y);
    }

    // Starts the program on the recognised piano page and answers its score pane alone, at 100 percent, scrolled to
    // the top; null when the page did not open.
    CCorvanelle4View* OpenRecognisedPianoScore() {
        CDIZFrame* frame = Open(RecognisedCorpusPage(folder, "piano-300"));
        if (frame == nullptr)
            return nullptr;
        frame->Splitter().DeleteImagePane();
        CCorvanelle4View* view = ScorePane(*frame);
        if (view == nullptr || !app->Router().Route(kCmdZoom100))
            return nullptr;
        view->ScrollToPosition(0, 0);
        return view;
    }

    // The document's bytes, saved as a copy named `name` in the test's folder.
    std::string SavedCopy(CCorvanelle4Doc& document, const char* name) {
        EXPECT_TRUE(document.SaveCopyTo((folder / name).string()));
        return FileBytes(folder / name);
    }
    // The main window's Undo (kCmdEditUndo) or Redo list, dropped down, and its last row clicked: every step up
    // to that row is undone or redone.
    void ClickLastUndoRedoRow(int command) {
        CMainFrame& main = *app->MainFrame();
        CMenuListBox& rows = main.UndoRedoList()->List();
        ASSERT_TRUE(main.ShowUndoRedoList(command));
        const QPoint last = rows.visualItemRect(rows.item(rows.count() - 1)).center();
        QTest::mouseMove(rows.viewport(), last);
        QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, last);
    }

    test::CTempFolder folder;
    CQuietScript script;
    std::unique_ptr<CCorvanelle4App> app;

private:
    test::CPrivateHome m_home{folder};
};

TEST(ScoreViewArithmetic, ScrollSizesAndPrintZoom) {
    EXPECT_EQ(CCorvanelle4View::ScrollTotals({800, 600}, {2000, 3000}), (CSize{2200, 3150}));
    EXPECT_EQ(CCorvanelle4View::ScrollTotals({801, 603}, {0, 0}), (CSize{200, 150}));
    // The smaller resolution counts, whichever axis has it.
    const struct { int x, y; } printers[] = {{600, 300}, {300, 600}, {300, 300}};
    for (const auto& printer : printers)
        EXPECT_DOUBLE_EQ(CCorvanelle4View::PrintZoom(printer.x, printer.y), 300 * 0.97 * 100 / 9144);
}

TEST_F(CScoreWindowTest, TheEditorComesWithTheFirstUpdateThatFindsAScore) {
    ASSERT_NE(Open(kSong), nullptr);
    CUnavailableInterchange interchange([] {});
    CCorvanelle4Doc empty(*app, interchange);
    CCorvanelle4View view(empty, *app, {});
    view.OnDocumentUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(view.GetEditor(), nullptr);
    view.RenderOffscreen();
    EXPECT_EQ(view.OffscreenImage().pixelColor(5, 5), QColor(0xCC, 0xCC, 0xCC));

    ASSERT_TRUE(empty.OnOpenDocument((folder / "song.diz").string()));
    empty.UpdateAllViews(nullptr, 0);
    CScoreEditor* editor = view.GetEditor();
    ASSERT_NE(editor, nullptr);
    empty.UpdateAllViews(nullptr, 0);
    EXPECT_EQ(view.GetEditor(), editor);
}

TEST_F(CScoreWindowTest, ABusyDocumentShowsPleaseWaitAndRepaintsByItselfOnceFree) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    CCorvanelle4View* view = ScorePane(*frame);
    ASSERT_NE(view, nullptr);
    CCorvanelle4Doc& document = view->GetDocument();
    document.SetBusy(true);
    view->viewport()->repaint();
    ASSERT_TRUE(view->ShowedBusyText());
    const QImage& busy = view->OffscreenImage();
    // Light grey everywhere but the words at the top-left corner.
    int dark = 0;
    for (int y = 0; y < busy.height(); ++y)
        for (int x = 0; x < busy.width(); ++x) {
            const QColor colour = busy.pixelColor(x, y);
            if (colour != QColor(0xCC, 0xCC, 0xCC)) {
                ++dark;
                EXPECT_LT(x, 150);
                EXPECT_LT(y, 30);
            }
        }
    EXPECT_GT(dark, 20);
    ASSERT_TRUE(view->Timer(CCorvanelle4View::kTimerBusy)->isActive());
    EXPECT_EQ(view->Timer(CCorvanelle4View::kTimerBusy)->interval(), 500);

    document.SetBusy(false);
    EXPECT_TRUE(QTest::qWaitFor([view] { return !view->ShowedBusyText(); }, 3000));
    EXPECT_FALSE(view->Timer(CCorvanelle4View::kTimerBusy)->isActive());
}

// A corpus page recognised by the command-line recognizer into `folder`: the DIZ it wrote.
fs::path RecognisedCorpusPage(const test::CTempFolder& folder, const std::string& name) {
    const fs::path page = folder / (name + ".tif");
    fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "corpus" / (name + ".tif"), page);
    const std::string recognise = std::string("\"") + CORV_RECOGNIZER + "\" \"" + page.string() + "\" >/dev/null";
    EXPECT_EQ(std::system(recognise.c_str()), 0);
    return folder / (name + ".diz");
}

// The screen draws page 1 exactly as the page renderer does at the same zoom, at the page's place in the view.
TEST_F(CScoreWindowTest, PageOneAtOneHundredPercentHasThePageRenderersPixels) {
    CCorvanelle4View* view = OpenRecognisedPianoScore();
    ASSERT_NE(view, nullptr);
    view->viewport()->repaint();

    CScore& score = *view->GetDocument().GetScore();
    const CRect placed = view->PageRect(0);
    test::CPageRenderer renderer(score, view->GetZoomFactor());
    const CScorePage& first = *score.GetPageAt(0);
    CImageSurface expected(renderer.PixelWidth(first), renderer.PixelHeight(first));
    renderer.Draw(first, expected.DeviceContext(), false);
    const QImage& shown = view->OffscreenImage();
    const int width = std::min(expected.Width(), shown.width() - placed.left);
    const int height = std::min(expected.Height(), shown.height() - placed.top);
    ASSERT_GT(width, 300);
    ASSERT_GT(height, 300);
    int differing = 0;
    int ink = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const ColorRef want = expected.Pixel(x, y);
            const QColor got = shown.pixelColor(placed.left + x, placed.top + y);
            ink += want != MakeRgb(255, 255, 255) ? 1 : 0;
            differing += MakeRgb(got.red(), got.green(), got.blue()) != want ? 1 : 0;
        }
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(differing, 0);
}

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The page x (page units) of the barline in front of the bar with that system index, on the staff entry.
std::int32_t BarlineX(CScore& score, const CStaffLayout& entry, int system) {
    for (const int index : entry.GetBarlineBoxIndices()) {
        const CLayoutBox& box = score.GetLayoutBoxPool()[index];
        const auto* barline = box.GetOwner() != nullptr
                                  ? dynamic_cast<const CBarlineChunk*>(&box.GetOwner()->GetLayoutObject())
                                  : nullptr;
        if (barline != nullptr && barline->GetRightSystem() != nullptr &&
            barline->GetRightSystem()->GetIndex() == system)
            return entry.GetLeftX() + (box.GetX1() + box.GetX2()) / 2;
    }
    return -1;
}

// Paste mode alone (the palette's Paste tool box button).
constexpr std::uint32_t kModePasteClick = 0x1000;

// Answers the next paste options dialog with Insert before the barline and OK.
void InsertAtTheNextPasteDialog() {
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<CDialogPaste*>(widget); dialog != nullptr && dialog->isVisible()) {
                dialog->Control(CPasteOptionsForm::kInsert)->click();
                dialog->Control(CPasteOptionsForm::kBeforeBarline)->click();
                dialog->Control(1)->click();
            }
    });
}

// A new user corrects a recognised page with the mouse: a band over two bars of both staves in Select mode,
// Copy, a click in Paste mode on a later barline (the paste options dialog answered with Insert), the band again
// over the pasted bars and Delete. Each step changes the music as it should; the undo list's last row gives back
// the opened document byte for byte, the redo list's last row the corrected one.
TEST_F(CScoreWindowTest, CorrectingARecognisedPageWithTheMouse) {
    CCorvanelle4View* view = OpenRecognisedPianoScore();
    ASSERT_NE(view, nullptr);
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();
    CPart& part = dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
    const auto saved = [&](const char* name) { return SavedCopy(document, name); };
    const std::string opened = saved("opened.diz");
    const int bars = part.GetSystemManager()->GetSystemCount();
    ASSERT_GE(bars, 8);
    const std::string copiedBars = test::DumpBars(part, 1, 2, {0, 1});
    const std::string barSix = test::DumpBars(part, 5, 1, {0, 1});

    CPaletteManager& palettes = app->PaletteManager();
    QWidget* area = view->viewport();
    // The first line's staves as laid out now: every edit lays the page out again.
    const auto firstStaff = [&score] { return score.GetPageAt(0)->GetLine(0)->GetFirstStaff(); };
    const auto lastStaff = [&score] { return score.GetPageAt(0)->GetLine(0)->GetLastStaff(); };
    // Page units to the viewport's pixels.
    const auto at = [&](std::int64_t x, std::int64_t y) { return ViewportPoint(*view, score, x, y); };
    const auto band = [&](int first, int last) {
        palettes.SetEditModeFlags(CScoreEditor::kSelectFilter, kModeSelect);
        const CStaffLayout& top = *firstStaff();
        const std::int32_t space = top.GetStaffSpace();
        const std::int32_t left = BarlineX(score, top, first) + space / 2;
        const std::int32_t right = BarlineX(score, top, last + 1) - space / 2;
        const std::int32_t above = top.StepToY(top.GetTopStep()) - 2 * space;
        const std::int32_t below = lastStaff()->StepToY(lastStaff()->GetBottomStep()) + 2 * space;
        ASSERT_LT(left, right);
        const QPoint start = at(left, above);
        const QPoint middle = at((left + right) / 2, (above + below) / 2);
        const QPoint end = at(right, below);
        QTest::mousePress(area, Qt::LeftButton, {}, start);
        QTest::mouseMove(area, middle);
        QTest::mouseMove(area, end);
        QTest::mouseRelease(area, Qt::LeftButton, {}, end);
        ASSERT_NE(view->GetEditor()->GetSelection(), nullptr);
    };

    // Bars 2 and 3 copied, and inserted in front of bar 6: bar 6 becomes bar 8.
    band(1, 2);
    ASSERT_TRUE(app->Router().Route(CCorvanelle4View::kCmdEditCopy));
    ASSERT_NE(app->ScoreClipboard().GetPart(), nullptr);
    palettes.SetEditModeFlags(CScoreEditor::kSelectFilter, kModePasteClick);
    InsertAtTheNextPasteDialog();
    const CStaffLayout& top = *firstStaff();
    const QPoint barSixStart =
        at(BarlineX(score, top, 5), (top.StepToY(top.GetTopStep()) + top.StepToY(top.GetBottomStep())) / 2);
    QTest::mouseClick(area, Qt::LeftButton, {}, barSixStart);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 1);
    ASSERT_EQ(part.GetSystemManager()->GetSystemCount(), bars + 2);
    EXPECT_EQ(test::DumpBars(part, 5, 2, {0, 1}), copiedBars);
    EXPECT_EQ(test::DumpBars(part, 7, 1, {0, 1}), barSix);
    const std::string pasted = saved("pasted.diz");

    // The copied bars selected again and deleted: their notes and rests go, the bars and the pasted copy stay.
    band(1, 2);
    ASSERT_TRUE(app->Router().Route(CCorvanelle4View::kCmdEditClear));
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 2);
    EXPECT_EQ(part.GetSystemManager()->GetSystemCount(), bars + 2);
    EXPECT_EQ(test::DumpBars(part, 1, 2, {0, 1}).find("voice"), std::string::npos);
    EXPECT_EQ(test::DumpBars(part, 5, 2, {0, 1}), copiedBars);
    const std::string deleted = saved("deleted.diz");
    EXPECT_TRUE(deleted != pasted);

    ASSERT_NO_FATAL_FAILURE(ClickLastUndoRedoRow(kCmdEditUndo));
    EXPECT_TRUE(saved("undone.diz") == opened);
    ASSERT_NO_FATAL_FAILURE(ClickLastUndoRedoRow(kCmdEditRedo));
    EXPECT_TRUE(saved("redone.diz") == deleted);
}

// The noteheads of every chord on the staff, and its rests, counted bar by bar.
struct TStaffCounts {
    int heads = 0;
    int rests = 0;
    int upStems = 0;
};

TStaffCounts CountStaff(const CStaff& staff) {
    TStaffCounts counts;
    for (const CMeasure* measure : staff.GetMeasures())
        for (const CMeasureChunk* chunk : measure != nullptr ? measure->GetChunks() : std::span<CMeasureChunk* const>{})
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const CDurationChunk* voice = event->GetVoiceChunk(slot);
                    if (const auto* chord = dynamic_cast<const CStemChunk*>(voice)) {
                        counts.heads += static_cast<int>(chord->GetNotes().size());
                        counts.upStems += chord->GetStoredStemLength() > 0 ? 1 : 0;
                    } else if (dynamic_cast<const CRestChunk*>(voice) != nullptr) {
                        ++counts.rests;
                    }
                }
    return counts;
}

// A new user corrects a recognised page with the keys and the mouse: 3 and a click above a bar of the right hand
// insert a quarter; X, X and a click on a rest delete the rest alone; I and a click inside a bar add a barline;
// O and a band over a bar, then S flips the bar's stems and Del deletes its notes. Each is one undo step;
// Ctrl+Z five times gives the bytes of the opened file, Ctrl+Y five times those of the corrected one.
TEST_F(CScoreWindowTest, CorrectingARecognisedPageWithKeysAndTheMouse) {
    CCorvanelle4View* view = OpenRecognisedPianoScore();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();
    CPart& part = dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
    const auto saved = [&](const char* name) { return SavedCopy(document, name); };
    const std::string opened = saved("opened.diz");
    ASSERT_EQ(part.GetSystemManager()->GetStaffCount(), 2);
    const int bars = part.GetSystemManager()->GetSystemCount();
    ASSERT_GE(bars, 6);
    CStaff& rightHand = *part.GetSystemManager()->GetStaff(0);
    CStaff& leftHand = *part.GetSystemManager()->GetStaff(1);
    const auto counts = [&] {
        const TStaffCounts right = CountStaff(rightHand);
        const TStaffCounts left = CountStaff(leftHand);
        return TStaffCounts{right.heads + left.heads, right.rests + left.rests, right.upStems + left.upStems};
    };
    const auto undoText = [&] {
        app->Router().UpdateActions();
        const auto text = app->Router().Update(kCmdEditUndo).Text();
        return text ? *text : std::string();
    };

    CPaletteManager& palettes = app->PaletteManager();
    QWidget* area = view->viewport();
    const auto firstStaff = [&score] { return score.GetPageAt(0)->GetLine(0)->GetFirstStaff(); };
    const auto lastStaff = [&score] { return score.GetPageAt(0)->GetLine(0)->GetLastStaff(); };
    const auto at = [&](std::int64_t x, std::int64_t y) { return ViewportPoint(*view, score, x, y); };
    int edits = 0;

    // 3 chooses Note 1/4; a click three steps above the right hand's top line, a third into bar 2.
    palettes.SetEditModeFlags(CScoreEditor::kSelectFilter, kModeInsert);
    QTest::keyClick(view, Qt::Key_3);
    ASSERT_TRUE(palettes.IsToolSelected(16403));
    const TStaffCounts recognised = counts();
    {
        const CStaffLayout& top = *firstStaff();
        const std::int32_t left = BarlineX(score, top, 1);
        const std::int32_t right = BarlineX(score, top, 2);
        ASSERT_LT(left, right);
        QTest::mouseClick(area, Qt::LeftButton, {}, at(left + (right - left) / 3, top.StepToY(top.GetTopStep() + 3)));
    }
    EXPECT_EQ(document.GetHistory().GetUndoCount(), ++edits);
    EXPECT_EQ(counts().heads, recognised.heads + 1);
    EXPECT_EQ(undoText().rfind("&Undo Insert note", 0), 0U) << undoText();

    // X twice: Delete mode without a tool; a click on the first rest of the page takes the rest alone.
    QTest::keyClick(view, Qt::Key_X);
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_NE(palettes.EditMode() & kModeDelete, 0U);
    EXPECT_FALSE(palettes.IsToolSelected(16403));
    {
        view->GetEditor()->ResyncIfNeeded();
        QPoint restAt;
        const CScorePage& page = *score.GetPageAt(0);
        std::vector<const CStaffLayout*> entries;
        for (int l = 0; l < page.GetLineCount(); ++l)
            for (int s = 0; s < page.GetLine(l)->GetStaffCount(); ++s)
                entries.push_back(page.GetLine(l)->GetStaff(s));
        for (const CStaffLayout* entry : entries)
            for (const int index : entry->GetLayoutBoxIndices()) {
                const CLayoutBox& box = score.GetLayoutBoxPool()[index];
                if (restAt.isNull() && !box.IsFree() && box.GetOwner() != nullptr &&
                    dynamic_cast<const CRestChunk*>(&box.GetOwner()->GetLayoutObject()) != nullptr) {
                    const std::int32_t step = ((box.GetY1() / 2 + box.GetY2() / 2) >> 8) & 0xFFFF;
                    restAt =
                        at(std::int64_t{entry->GetLeftX()} + (box.GetX1() + box.GetX2()) / 2, entry->StepToY(step));
                }
            }
        ASSERT_FALSE(restAt.isNull()) << "no rest on the recognised page; rests in the part: " << counts().rests;
        const TStaffCounts before = counts();
        QTest::mouseClick(area, Qt::LeftButton, {}, restAt);
        EXPECT_EQ(document.GetHistory().GetUndoCount(), ++edits);
        EXPECT_EQ(counts().rests, before.rests - 1);
        EXPECT_EQ(counts().heads, before.heads);
        EXPECT_EQ(undoText().rfind("&Undo Delete rest", 0), 0U) << undoText();
    }

    // I chooses the barline, in Insert mode again; a click in the middle of bar 4 splits it in two.
    QTest::keyClick(view, Qt::Key_I);
    ASSERT_TRUE(palettes.IsToolSelected(16456));
    EXPECT_EQ(palettes.EditMode() & kExclusiveModes, kModeInsert);
    {
        const CStaffLayout& top = *firstStaff();
        const std::int32_t left = BarlineX(score, top, 3);
        const std::int32_t right = BarlineX(score, top, 4);
        ASSERT_LT(left, right);
        QTest::mouseClick(
            area, Qt::LeftButton, {},
            at((left + right) / 2, (top.StepToY(top.GetTopStep()) + top.StepToY(top.GetBottomStep())) / 2));
    }
    EXPECT_EQ(document.GetHistory().GetUndoCount(), ++edits);
    EXPECT_EQ(part.GetSystemManager()->GetSystemCount(), bars + 1);

    // O: Select mode; a band over bar 2 of both staves; S flips its stems, Del deletes its notes and rests.
    QTest::keyClick(view, Qt::Key_O);
    ASSERT_EQ(palettes.EditMode() & kExclusiveModes, 0x100U);
    {
        const CStaffLayout& top = *firstStaff();
        const std::int32_t space = top.GetStaffSpace();
        const std::int32_t left = BarlineX(score, top, 1) + space / 2;
        const std::int32_t right = BarlineX(score, top, 2) - space / 2;
        const std::int32_t above = top.StepToY(top.GetTopStep()) - 5 * space;
        const std::int32_t below = lastStaff()->StepToY(lastStaff()->GetBottomStep()) + 4 * space;
        ASSERT_LT(left, right);
        QTest::mousePress(area, Qt::LeftButton, {}, at(left, above));
        QTest::mouseMove(area, at((left + right) / 2, (above + below) / 2));
        QTest::mouseMove(area, at(right, below));
        QTest::mouseRelease(area, Qt::LeftButton, {}, at(right, below));
        ASSERT_NE(view->GetEditor()->GetSelection(), nullptr);
    }
    const TStaffCounts banded = counts();
    const std::string barTwo = test::DumpBars(part, 1, 1, {0, 1});
    ASSERT_NE(barTwo.find("voice"), std::string::npos);
    QTest::keyClick(view, Qt::Key_S);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), ++edits);
    EXPECT_NE(counts().upStems, banded.upStems);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), ++edits);
    EXPECT_EQ(test::DumpBars(part, 1, 1, {0, 1}).find("voice"), std::string::npos);
    const std::string corrected = saved("corrected.diz");

    for (int i = 0; i < edits; ++i)
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 0);
    EXPECT_TRUE(saved("undone.diz") == opened);
    for (int i = 0; i < edits; ++i)
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(document.GetHistory().GetRedoCount(), 0);
    EXPECT_TRUE(saved("redone.diz") == corrected);
}

// The voice buttons of the score tool box: Color by Voice enables Voice Color, whose menu drops below the voice
// button with the current voice checked; Voice 3 there becomes the editor's voice and the button's. Black Voices,
// Color by Part and Voice Visibility set only the low two bits of setting 160.
TEST_F(CScoreWindowTest, TheVoiceMenuChoosesTheVoiceThatTheVoiceButtonShows) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    CCorvanelle4View* view = ScorePane(*frame);
    ASSERT_NE(view->GetEditor(), nullptr);
    CCommandRouter& router = app->Router();
    CMainFrame& main = *app->MainFrame();
    app->SetSettingDword(CCorvanelle4View::kSettingVoiceColouring, 0x100);
    EXPECT_FALSE(router.Update(CCorvanelle4View::kCmdVoiceColor).IsEnabled());
    ASSERT_TRUE(router.Route(kCmdColorByVoice));
    EXPECT_EQ(app->GetSettingDword(CCorvanelle4View::kSettingVoiceColouring), 0x101U);
    EXPECT_TRUE(router.Update(CCorvanelle4View::kCmdVoiceColor).IsEnabled());
    EXPECT_EQ(router.Update(kCmdColorByVoice).Check(), 1);
    EXPECT_EQ(router.Update(kCmdColorByPart).Check(), 0);

    CPaletteManager& palettes = app->PaletteManager();
    palettes.SetEditModeFlags(CScoreEditor::kSelectFilter, kModeInsert);
    ASSERT_NE(main.ToolBox(CMainFrame::kScoreToolBox), nullptr);
    QAction* button = VoiceButton(*main.ToolBox(CMainFrame::kScoreToolBox));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Voice 1");
    std::vector<std::string> items;
    std::vector<bool> checked;
    QTimer::singleShot(0, view, [&] {
        if (QMenu* menu = view->VoiceMenu()) {
            for (QAction* item : menu->actions()) {
                items.push_back(item->text().toStdString());
                checked.push_back(item->isChecked());
            }
            menu->actions().at(2)->trigger();
            menu->close();
        }
    });
    router.UpdateActions();
    button->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(items, (std::vector<std::string>{"Voice 1", "Voice 2", "Voice 3", "Voice 4"}));
    EXPECT_EQ(checked, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(palettes.EditMode() & kExclusiveModes, kModeVoiceColour);
    EXPECT_EQ(router.Update(CCorvanelle4View::kCmdVoiceColor).Check(), 1);
    EXPECT_EQ(view->GetEditor()->GetCurrentVoice(), 3);
    EXPECT_EQ(button->text().toStdString(), "Voice 3");

    // The voice menu again: Voice 3 is the checked one now.
    checked.clear();
    QTimer::singleShot(0, view, [&] {
        if (QMenu* menu = view->VoiceMenu()) {
            for (QAction* item : menu->actions())
                checked.push_back(item->isChecked());
            menu->close();
        }
    });
    router.UpdateActions();
    button->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(view->GetEditor()->GetCurrentVoice(), 3);

    ASSERT_TRUE(router.Route(kCmdColorByPart));
    EXPECT_EQ(app->GetSettingDword(CCorvanelle4View::kSettingVoiceColouring), 0x102U);
    EXPECT_FALSE(router.Update(CCorvanelle4View::kCmdVoiceColor).IsEnabled());
    ASSERT_TRUE(router.Route(kCmdVoiceVisibility));
    EXPECT_EQ(app->GetSettingDword(CCorvanelle4View::kSettingVoiceColouring), 0x100U);
    EXPECT_EQ(router.Update(kCmdBlackVoices).Check(), 1);
    ASSERT_TRUE(router.Route(kCmdVoiceVisibility));
    EXPECT_EQ(app->GetSettingDword(CCorvanelle4View::kSettingVoiceColouring), 0x101U);
}

// The spelling (diatonic step and key alteration) of every note of the staff, bar by bar in order.
std::vector<std::pair<std::int32_t, std::int32_t>> StaffSpelling(const CStaff& staff) {
    std::vector<std::pair<std::int32_t, std::int32_t>> spelling;
    for (const CMeasure* measure : staff.GetMeasures())
        for (const CMeasureChunk* chunk : measure != nullptr ? measure->GetChunks() : std::span<CMeasureChunk* const>{})
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                    if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                        for (const CNoteChunk* note : chord->GetNotes())
                            spelling.emplace_back(note->GetStep(), note->GetKeyAlteration());
    return spelling;
}

// A user deletes a clef with the mouse: on a recognised piano page whose left hand got a treble clef in its third
// bar (one undo step), a Select-mode band inside that clef's box on the lower staff selects the clef, and Delete
// takes it out in one step "Delete clef". The bass clef is in force again and the left hand's notes are spelled
// as recognised; the undo list's last row gives back the opened document byte for byte, the redo list's last row
// the one without the clef.
TEST_F(CScoreWindowTest, DeletingAClefSelectedWithTheMouse) {
    CCorvanelle4View* view = OpenRecognisedPianoScore();
    ASSERT_NE(view, nullptr);
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();
    CPart& part = dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
    const auto saved = [&](const char* name) { return SavedCopy(document, name); };
    const std::string opened = saved("opened.diz");
    ASSERT_EQ(part.GetSystemManager()->GetStaffCount(), 2);
    CStaff& leftHand = *part.GetSystemManager()->GetStaff(1);
    ASSERT_GE(leftHand.GetMeasureCount(), 4);
    const CClefChunk* recognised = leftHand.GetMeasure(2)->GetClefAt(0);
    ASSERT_NE(recognised, nullptr);
    ASSERT_EQ(recognised->GetClefKind(), CClefChunk::kBass);
    const auto recognisedSpelling = StaffSpelling(leftHand);
    const std::string recognisedBars = test::DumpBars(part, 0, leftHand.GetMeasureCount(), {1});

    // The treble clef in the third bar re-spells the notes from there on.
    COperationRecorder& recorder = *document.GetOperationRecorder();
    recorder.Begin(kUndoInsertClef);
    const CClefChunk* treble = InsertClef(&recorder, *leftHand.GetMeasure(2), 0, recorder.NewObjectId());
    ASSERT_TRUE(recorder.End());
    ASSERT_NE(treble, nullptr);
    ASSERT_EQ(leftHand.GetMeasure(3)->GetClefAt(0), treble);
    ASSERT_NE(StaffSpelling(leftHand), recognisedSpelling);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 1);

    // The band, in page units: inside the clef's box across the lower staff of the first line, laid out now.
    view->GetEditor()->ResyncIfNeeded();  // lays the page out again after the insertion
    const CStaffLayout& lower = *score.GetPageAt(0)->GetLine(0)->GetLastStaff();
    const CLayoutBox* clefBox = nullptr;
    for (const int index : lower.GetLayoutBoxIndices()) {
        const CLayoutBox& box = score.GetLayoutBoxPool()[index];
        if (!box.IsFree() && box.GetOwner() != nullptr && &box.GetOwner()->GetLayoutObject() == treble)
            clefBox = &box;
    }
    ASSERT_NE(clefBox, nullptr);
    const auto at = [&](std::int64_t x, std::int64_t y) { return ViewportPoint(*view, score, x, y); };
    const std::int32_t space = lower.GetStaffSpace();
    const std::int64_t left = std::int64_t{lower.GetLeftX()} + clefBox->GetX1() + space / 4;
    const std::int64_t right = std::int64_t{lower.GetLeftX()} + clefBox->GetX2() - space / 4;
    const std::int64_t top = lower.StepToY(lower.GetTopStep()) + space / 2;
    const std::int64_t bottom = lower.StepToY(lower.GetBottomStep()) - space / 2;
    ASSERT_LT(left, right);
    app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeSelect);
    QWidget* area = view->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, at(left, top));
    QTest::mouseMove(area, at((left + right) / 2, (top + bottom) / 2));
    QTest::mouseMove(area, at(right, bottom));
    QTest::mouseRelease(area, Qt::LeftButton, {}, at(right, bottom));
    ASSERT_NE(view->GetEditor()->GetSelection(), nullptr);
    EXPECT_TRUE(treble->IsSelected());

    ASSERT_TRUE(app->Router().Route(CCorvanelle4View::kCmdEditClear));
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 2);
    EXPECT_EQ(leftHand.GetMeasure(2)->GetClefChunkAt(0), nullptr);
    ASSERT_NE(leftHand.GetMeasure(3)->GetClefAt(0), nullptr);
    EXPECT_EQ(leftHand.GetMeasure(3)->GetClefAt(0)->GetClefKind(), CClefChunk::kBass);
    EXPECT_EQ(StaffSpelling(leftHand), recognisedSpelling);
    EXPECT_EQ(test::DumpBars(part, 0, leftHand.GetMeasureCount(), {1}), recognisedBars);
    const std::string deleted = saved("deleted.diz");

    ASSERT_NO_FATAL_FAILURE(ClickLastUndoRedoRow(kCmdEditUndo));
    EXPECT_TRUE(saved("undone.diz") == opened);
    ASSERT_NO_FATAL_FAILURE(ClickLastUndoRedoRow(kCmdEditRedo));
    EXPECT_TRUE(saved("redone.diz") == deleted);
}

// A slur that starts on a staff entry of the first page, found through the entry's measures.
struct TSlurStart {
    CArcChunkData* data = nullptr;
    CStaffLayout* entry = nullptr;
};

std::vector<TSlurStart> SlursStartingOnPageOne(CScore& score) {
    std::vector<TSlurStart> found;
    const CScorePage& page = *score.GetPageAt(0);
    for (int l = 0; l < page.GetLineCount(); ++l)
        for (int s = 0; s < page.GetLine(l)->GetStaffCount(); ++s) {
            CStaffLayout* entry = page.GetLine(l)->GetStaff(s);
            for (const CMeasure* measure : entry->GetMeasures())
                for (CMeasureChunk* chunk :
                     measure != nullptr ? measure->GetChunks() : std::span<CMeasureChunk* const>{})
                    if (auto* piece = dynamic_cast<CSlurChunk*>(chunk); piece != nullptr && piece->StartsHere())
                        if (auto* data = dynamic_cast<CArcChunkData*>(piece->GetData()))
                            found.push_back({data, entry});
        }
    return found;
}

// A recognised slur reshaped with the mouse in Nudge mode: with the pointer over the slur's staff the line's
// handles show; the slur's first control point dragged to the right and away from the notes is one undo step,
// "Edit object's shape and position", and is drawn again where the button was let go. The saved file holds the
// moved control point, the other three points as they were; Undo gives back the opened file byte for byte.
TEST_F(CScoreWindowTest, ReshapingARecognisedSlurWithTheMouse) {
    CDIZFrame* frame = Open(RecognisedCorpusPage(folder, "graces-300"));
    ASSERT_NE(frame, nullptr);
    frame->Splitter().DeleteImagePane();
    CCorvanelle4View* view = ScorePane(*frame);
    ASSERT_TRUE(app->Router().Route(kCmdZoom100));
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();
    const auto saved = [&](const char* name) { return SavedCopy(document, name); };
    const std::string opened = saved("opened.diz");
    const std::vector<TSlurStart> slurs = SlursStartingOnPageOne(score);
    std::cout << "slurs starting on page 1 of graces-300: " << slurs.size() << "\n";
    ASSERT_FALSE(slurs.empty());
    CArcChunkData& slur = *slurs.front().data;
    // The staff entry the slur starts on as laid out now: an edit lays the page out again.
    const auto entryOfSlur = [&]() -> const CStaffLayout* {
        for (const TSlurStart& each : SlursStartingOnPageOne(score))
            if (each.data == &slur)
                return each.entry;
        return nullptr;
    };
    const CStaffLayout& entry = *slurs.front().entry;
    const std::array<ArcPoint, 4> before = slur.GetPoints();

    app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeNudge);
    QWidget* area = view->viewport();
    // Page units to pixels; the page is read each time, as the release of a drag paginates again.
    const auto unitsToPixels = [&](std::int64_t units) {
        return static_cast<int>(units * view->PageRect(0).Width() / score.GetPageAt(0)->GetWidth());
    };
    // The slur's staff in the middle of the pane, the pointer over the staff.
    const std::int32_t staffMiddle = (entry.StepToY(entry.GetTopStep()) + entry.StepToY(entry.GetBottomStep())) / 2;
    view->ScrollToPosition(0, std::max(0, view->PageRect(0).top + unitsToPixels(staffMiddle) - area->height() / 2));
    const CPoint scroll = view->GetScrollPosition();
    const CRect sheet = view->PageRect(0);
    QTest::mouseMove(area, QPoint(sheet.left + unitsToPixels(entry.GetLeftX() + 100) - scroll.x,
                                  sheet.top + unitsToPixels(staffMiddle) - scroll.y));
    area->repaint();
    CScoreEditor& editor = *view->GetEditor();
    ASSERT_EQ(editor.GetCurrentLine(), entry.GetLine());

    // The handle of the first control point, where the pane drew it.
    const auto controlHandle = [&]() -> const CDragHandle* {
        const CStaffLayout* now = entryOfSlur();
        if (now == nullptr)
            return nullptr;
        for (const int index : now->GetDragHandleIndices()) {
            const CDragHandle& handle = score.GetDragHandlePool()[index];
            const auto* piece = handle.GetOwner() != nullptr
                                    ? dynamic_cast<CSlurChunk*>(&handle.GetOwner()->GetLayoutObject())
                                    : nullptr;
            if (piece != nullptr && piece->GetData() == &slur && handle.GetKind() == CSlurChunk::kFirstControl)
                return &handle;
        }
        return nullptr;
    };
    const CDragHandle* handle = controlHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint grab(handle->GetDeviceX() - scroll.x, handle->GetDeviceY() - scroll.y);
    ASSERT_TRUE(area->rect().contains(grab));
    // Right by 24 pixels and 12 pixels away from the notes: the curve bends further to its side.
    const QPoint drop = grab + QPoint(24, slur.IsBelow() ? 12 : -12);
    QTest::mousePress(area, Qt::LeftButton, {}, grab);
    ASSERT_EQ(editor.GetDragState(), CScoreEditor::kDragHandle);
    QTest::mouseMove(area, (grab + drop) / 2);
    QTest::mouseMove(area, drop);
    QTest::mouseRelease(area, Qt::LeftButton, {}, drop);
    EXPECT_EQ(editor.GetDragState(), CScoreEditor::kDragNone);
    ASSERT_EQ(document.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(document.GetHistory().GetCurrent()->GetUndoNameId(), CScoreEditor::kUndoEditShape);

    area->repaint();
    handle = controlHandle();
    ASSERT_NE(handle, nullptr);
    // Across to the pointer, to the pixel. Up or down the handle takes the staff step at or above the pointer,
    // and the pane draws steps with a whole-pixel staff space, which puts steps far below the top line a few
    // pixels higher than the layout has them: the handle shows at most a staff space and a half above the pointer,
    // never below it.
    EXPECT_NEAR(handle->GetDeviceX() - scroll.x, drop.x(), 1);
    const int shownY = handle->GetDeviceY() - scroll.y;
    const int space = unitsToPixels(entryOfSlur()->GetStaffSpace());
    EXPECT_TRUE(slur.IsBelow() ? shownY > grab.y() : shownY < grab.y()) << shownY;
    EXPECT_GE(shownY, drop.y() - 3 * space / 2);
    EXPECT_LE(shownY, drop.y());
    const std::array<ArcPoint, 4> after = slur.GetPoints();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
    EXPECT_NEAR(unitsToPixels(after[1].x - before[1].x), 24, 1);
    EXPECT_GT(std::abs(after[1].y), std::abs(before[1].y));
    EXPECT_EQ(after[1].y < 0, before[1].y < 0);

    // The saved file holds the reshaped slur.
    const std::string reshaped = saved("reshaped.diz");
    EXPECT_TRUE(reshaped != opened);
    CUnavailableInterchange interchange([] {});
    CCorvanelle4Doc reopened(*app, interchange);
    ASSERT_TRUE(reopened.OnOpenDocument((folder / "reshaped.diz").string()));
    const std::vector<TSlurStart> read = SlursStartingOnPageOne(*reopened.GetScore());
    ASSERT_EQ(read.size(), slurs.size());
    EXPECT_EQ(read.front().data->GetPoints(), after);

    ASSERT_TRUE(app->Router().Route(kCmdEditUndo));
    EXPECT_EQ(slur.GetPoints(), before);
    EXPECT_TRUE(saved("undone.diz") == opened);
    // The pointer goes back to the main window's corner, off every staff: a window opened next in this process
    // would find it there.
    QTest::mouseMove(app->MainFrame(), QPoint(0, 0));
}

// The first page of a scan as the raster library reads it (1 = ink), and its resolution; empty when unreadable.
CPageBitmap ReadScan(const fs::path& path, double& dpi) {
    std::vector<std::uint8_t> file;
    CPageBitmap scan;
    std::int32_t pixelsPerMetre = 0;
    CRasterPageImageReader reader;
    if (!ReadWholeFile(path.string(), file) || reader.ReadPage(file, 0, scan, pixelsPerMetre) < 1)
        return {};
    dpi = pixelsPerMetre * 0.0254;
    return scan;
}

bool IsInk(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
}

// The scanned page under a recognised score. The corpus page is recognised by the command-line recognizer and
// opened in the program, which splits the score window: the image pane shows the scan's ink at the page's place,
// reduced (100 %) or enlarged (400 %) to the zoom, on the image page's colour; the magnifier's map takes a point
// on a staff to the same place on the scan.
TEST_F(CScoreWindowTest, TheImagePaneShowsTheScanOfEachPageAtItsPlace) {
    const fs::path diz = RecognisedCorpusPage(folder, "piano-300");
    ASSERT_FALSE(diz.empty());
    CDIZFrame* frame = Open(diz);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->Splitter().PaneCount(), 2);
    CCorvanelle4View* image = Pane(*frame, 0);
    ASSERT_TRUE(image->IsImagePane());

    double dpi = 0;
    const CPageBitmap scan = ReadScan(folder / "piano-300.tif", dpi);
    ASSERT_GT(scan.width, 0);
    // Scans finer than 200 dpi are shown at their own resolution.
    ASSERT_GT(dpi, 200);

    for (const int command : {kCmdZoom100, kCmdZoomFirst + 11}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(app->Router().Route(command));
        // The middle of the page in the middle of the pane.
        const CRect placed = image->PageRect(0);
        ASSERT_FALSE(placed.IsEmpty());
        const QSize size = image->viewport()->size();
        image->ScrollToPosition(std::max(0, (placed.left + placed.right - size.width()) / 2),
                                std::max(0, (placed.top + placed.bottom - size.height()) / 2));
        image->viewport()->repaint();
        const QImage& shown = image->OffscreenImage();
        const CPoint scroll = image->GetScrollPosition();
        const CRect page{placed.left - scroll.x, placed.top - scroll.y, placed.right - scroll.x,
                         placed.bottom - scroll.y};
        // Device pixels per scan pixel: the scan's inch is 9144 page units.
        const double scale = 9144.0 / dpi * image->GetZoomFactor() / 100;
        // Inside the sheet's black frame, as far as the pane shows it.
        const int left = std::max(0, page.left + 1);
        const int top = std::max(0, page.top + 1);
        const int right = std::min<int>(shown.width(), page.right - 1);
        const int bottom = std::min<int>(shown.height(), page.bottom - 1);
        ASSERT_GT(right - left, 200);
        ASSERT_GT(bottom - top, 200);
        const auto scanInk = [&](int x, int y) {
            // The scan pixels under device pixel (x, y) and its neighbours.
            const int first = std::max(0, static_cast<int>((x - page.left - 1) / scale));
            const int highest = std::max(0, static_cast<int>((y - page.top - 1) / scale));
            const int last = std::min(scan.width - 1, static_cast<int>((x - page.left + 2) / scale));
            const int lowest = std::min(scan.height - 1, static_cast<int>((y - page.top + 2) / scale));
            for (int sy = highest; sy <= lowest; ++sy)
                for (int sx = first; sx <= last; ++sx)
                    if (scan.GetPixel(sx, sy))
                        return true;
            return false;
        };
        int ink = 0;
        int strayInk = 0;
        int paper = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                if (!IsInk(shown, x, y)) {
                    paper += shown.pixelColor(x, y) == QColor(255, 255, 192) ? 1 : 0;
                    continue;
                }
                ++ink;
                strayInk += scanInk(x, y) ? 0 : 1;
            }
        // Every scan pixel of ink in view shows as ink at its place, give or take a pixel.
        int lostInk = 0;
        for (int sy = 0; sy < scan.height; ++sy)
            for (int sx = 0; sx < scan.width; ++sx) {
                const int x = page.left + static_cast<int>(sx * scale);
                const int y = page.top + static_cast<int>(sy * scale);
                if (!scan.GetPixel(sx, sy) || x <= left || y <= top || x >= right - 1 || y >= bottom - 1)
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = IsInk(shown, x + dx, y + dy);
                lostInk += near ? 0 : 1;
            }
        EXPECT_GT(ink, 5000);
        EXPECT_EQ(strayInk, 0);
        EXPECT_EQ(lostInk, 0);
        EXPECT_GT(paper, ink);
    }

    // A point on the top line of the first staff, half-way along its measure, is the top edge of the staff's
    // scan half-way between its ends.
    CScoreEditor& editor = *ScorePane(*frame)->GetEditor();
    ASSERT_TRUE(app->Router().Route(kCmdZoom100));
    ASSERT_NE(editor.GetCurrentStaff(), nullptr);
    const CStaffLayout& staff = *editor.GetCurrentStaff();
    CMeasure& measure = *staff.GetMeasures().front();
    const SourceImageRect source = measure.GetSourceImageRect();
    ASSERT_TRUE(source.HasImage());
    const double zoom = editor.GetZoom() / 100;
    const CPoint origin = editor.GetCurrentPageOrigin(false);
    const auto toDevice = [zoom](double units) { return static_cast<int>(std::lround(units * zoom)); };
    const CPoint onTopLine{toDevice(origin.x + staff.GetLeftX() + measure.GetSystemWidth() / 2.0),
                           toDevice(origin.y + staff.StepToY(CStaffLayout::kTopLineStep))};
    int imagePage = -2;
    const CPoint mapped = editor.MapToSourceImage(onTopLine, imagePage);
    EXPECT_EQ(imagePage, source.page);
    // One device pixel is about a third of a millimetre on the page, 3.2 scan pixels.
    EXPECT_NEAR(mapped.x, (source.left + source.right) / 2, 5);
    EXPECT_NEAR(mapped.y, source.top, 5);
    // Without a scan behind the measure the point stays as it is.
    measure.SetSourceImageRect({});
    EXPECT_EQ(editor.MapToSourceImage(onTopLine, imagePage), onTopLine);
    EXPECT_EQ(imagePage, -1);
}

// The Scan View window follows the pointer over the first staff: it shows the scan at its step (25 % at first),
// the staff's place on the scan in the middle, each shown pixel ink exactly when the scan pixels it covers hold
// ink. Off the staves' scans it empties.
TEST_F(CScoreWindowTest, TheScanViewWindowShowsTheScanAroundThePointer) {
    const fs::path diz = RecognisedCorpusPage(folder, "piano-300");
    ASSERT_FALSE(diz.empty());
    CDIZFrame* frame = Open(diz);
    ASSERT_NE(frame, nullptr);
    CCorvanelle4View* view = ScorePane(*frame);
    ASSERT_TRUE(app->Router().Route(kCmdZoom100));
    view->ScrollToPosition(0, 0);
    CZoomWnd& magnifier = app->Magnifier();
    auto* window = dynamic_cast<QWidget*>(magnifier.Window());
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_EQ(magnifier.GetZoomPercent(), 25);

    CScoreEditor& editor = *view->GetEditor();
    const CStaffLayout& staff = *editor.GetCurrentStaff();
    const CMeasure& measure = *staff.GetMeasures().front();
    const double zoom = editor.GetZoom() / 100;
    const CPoint origin = editor.GetCurrentPageOrigin(false);
    const auto toDevice = [zoom](double units) { return static_cast<int>(std::lround(units * zoom)); };
    const CPoint onStaff{toDevice(origin.x + staff.GetLeftX() + measure.GetSystemWidth() / 3.0),
                         toDevice(origin.y + staff.GetMiddleY())};
    const auto moveTo = [view](CPoint device) {
        const CPoint scroll = view->GetScrollPosition();
        const QPointF at(device.x - scroll.x, device.y - scroll.y);
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
    };
    moveTo(onStaff);
    ASSERT_EQ(view->MagnifierPage(), measure.GetSourceImageRect().page);
    int page = -1;
    EXPECT_EQ(magnifier.Centre(), editor.MapToSourceImage(onStaff, page));

    double dpi = 0;
    const CPageBitmap scan = ReadScan(folder / "piano-300.tif", dpi);
    ASSERT_GT(scan.width, 0);
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(fs::path(magnifier.ImagePath()).filename(), "piano-300.tif");
    const int left = std::max(0, magnifier.Centre().x / 4 - window->width() / 2);
    const int top = std::max(0, magnifier.Centre().y / 4 - window->height() / 2);
    int ink = 0;
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            bool scanInk = false;
            for (int sy = (top + y) * 4; sy < (top + y + 1) * 4 && sy < scan.height; ++sy)
                for (int sx = (left + x) * 4; sx < (left + x + 1) * 4 && sx < scan.width; ++sx)
                    scanInk = scanInk || scan.GetPixel(sx, sy);
            const QColor colour = shown.pixelColor(x, y);
            ink += scanInk ? 1 : 0;
            wrong += colour != (scanInk ? QColor(0, 0, 0) : QColor(255, 255, 192)) ? 1 : 0;
        }
    EXPECT_GT(ink, 500);
    EXPECT_EQ(wrong, 0);

    // A measure without a scan: the window empties.
    staff.GetMeasures().front()->SetSourceImageRect({});
    moveTo(onStaff);
    EXPECT_EQ(view->MagnifierPage(), -1);
    EXPECT_TRUE(magnifier.ImagePath().empty());
}

TEST_F(CScoreWindowTest, PrintingUsesTheSmallerResolutionAndHandModeAndPutsTheModeBack) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    CCorvanelle4View* view = ScorePane(*frame);
    CPaletteManager& palettes = app->PaletteManager();
    palettes.SetEditModeFlags(0xFFFFFFFFU, kModeInsert);

    view->OnBeginPrinting(600, 300);
    EXPECT_DOUBLE_EQ(view->PrintPainterZoom(), 300 * 0.97 * 100 / 9144);
    EXPECT_EQ(palettes.EditMode(), kModeHand);
    view->OnEndPrinting();
    EXPECT_EQ(view->PrintPainterZoom(), 0);
    EXPECT_EQ(palettes.EditMode(), kModeInsert);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const fs::path pdf = folder / "printed.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(view->PrintTo(printer));
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0U);
    std::size_t pages = 0;
    for (std::size_t at = bytes.find("/Type /Page\n"); at != std::string::npos;
         at = bytes.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_EQ(pages, static_cast<std::size_t>(view->GetDocument().GetScore()->GetPageCount()));
}

TEST_F(CScoreWindowTest, PrintPreviewTwiceKeepsTheFirstStateAndReturnPutsItBack) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->Splitter().PaneCount(), 2);
    CCorvanelle4View* view = ScorePane(*frame);
    app->PaletteManager().SetEditModeFlags(0xFFFFFFFFU, kModeInsert);
    const double zoom = view->GetZoomFactor();

    ASSERT_TRUE(app->Router().Route(CCorvanelle4View::kCmdPrintPreview));
    ASSERT_TRUE(view->IsPagePreview());
    const CCorvanelle4View::TPreviewState first = *view->PreviewState();
    EXPECT_DOUBLE_EQ(first.zoom, zoom);
    EXPECT_EQ(first.editMode, kModeInsert);
    EXPECT_GT(first.paneSize, 0);
    EXPECT_EQ(frame->Splitter().PaneCount(), 1);
    EXPECT_EQ(app->PaletteManager().EditMode(), kModeHand);
    EXPECT_TRUE(view->GetEditor()->IsPagePreview());
    CCmdUI state(CCorvanelle4View::kCmdPrintPreview);
    view->OnUpdateCommand(state);
    EXPECT_FALSE(state.IsEnabled());

    // Entered again, the mode keeps what the first entry saved, not the preview's own zoom and mode.
    view->OnCommand(CCorvanelle4View::kCmdPrintPreview);
    EXPECT_DOUBLE_EQ(view->PreviewState()->zoom, first.zoom);
    EXPECT_EQ(view->PreviewState()->editMode, first.editMode);

    ASSERT_TRUE(app->Router().Route(CCorvanelle4View::kCmdReturnToMainView));
    EXPECT_FALSE(view->IsPagePreview());
    EXPECT_DOUBLE_EQ(view->GetZoomFactor(), zoom);
    EXPECT_EQ(app->PaletteManager().EditMode(), kModeInsert);
    EXPECT_EQ(frame->Splitter().PaneCount(), 2);
}

TEST_F(CScoreWindowTest, ARightClickInInsertModeWithoutAToolOpensTheLayoutMenu) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    CCorvanelle4View* view = ScorePane(*frame);
    CPaletteManager& palettes = app->PaletteManager();
    const struct {
        std::uint32_t mode;
        int tool;
        bool menu;
    } cases[] = {
        {kModeInsert, 0, true},     {kModeDelete, 0, true},
        {kModeProperties, 0, true}, {kModeInsert, kFirstPaletteTool + 2, false},
        {kModeHand, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " tool " << std::dec << c.tool);
        palettes.ClearPaletteSelection(true);
        palettes.SetEditModeFlags(0xFFFFFFFFU, c.mode);
        if (c.tool != 0) {
            ASSERT_TRUE(palettes.SelectPaletteTool(c.tool));
        }
        QString title;
        bool shown = false;
        QTimer::singleShot(0, view, [&] {
            if (QMenu* menu = view->ContextMenu()) {
                shown = true;
                title = menu->title();
                menu->close();
            }
        });
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(200, 200));
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, c.menu);
        if (c.menu) {
            EXPECT_EQ(title.toStdString(), "Layout Properties");
        }
    }
    palettes.ClearPaletteSelection(true);
}

// The layout menu opens with its bold title row, which cannot be chosen; its "Select entire part" selects the
// current staff's measure in every system of the part.
TEST_F(CScoreWindowTest, TheLayoutMenusTitleRowAndSelectEntirePart) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    CCorvanelle4View* view = ScorePane(*frame);
    CPaletteManager& palettes = app->PaletteManager();
    palettes.ClearPaletteSelection(true);
    palettes.SetEditModeFlags(0xFFFFFFFFU, kModeInsert);
    bool opened = false;
    QString firstText;
    bool firstEnabled = true;
    QSize titleSize;
    QFont titleFont;
    QTimer::singleShot(0, view, [&] {
        auto* menu = dynamic_cast<CTitleMenu*>(view->ContextMenu());
        if (menu == nullptr)
            return;
        opened = true;
        QAction* first = menu->actions().front();
        firstText = first->text();
        firstEnabled = first->isEnabled();
        if (menu->TitleAction() != nullptr && menu->TitleAction()->defaultWidget() != nullptr) {
            titleSize = menu->TitleSize(first->text());
            titleFont = menu->TitleAction()->defaultWidget()->font();
        }
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Select entire part"))
                action->trigger();
        menu->close();
    });
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(200, 200));
    QCoreApplication::processEvents();
    ASSERT_TRUE(opened) << "the layout menu opened";
    EXPECT_EQ(firstText, QStringLiteral("Layout Properties"));
    EXPECT_FALSE(firstEnabled);
    EXPECT_TRUE(titleFont.bold());
    EXPECT_GT(titleSize.width(), QFontMetrics(titleFont).horizontalAdvance(QStringLiteral("Layout Properties")) + 10);
    EXPECT_EQ(titleSize.height(), QFontMetrics(titleFont).height() + 2);

    CScoreEditor& editor = *view->GetEditor();
    ASSERT_NE(editor.GetSelection(), nullptr) << "Select entire part selected";
    const CSystemManager& systems = *editor.ResyncAndGetCurrent()->GetSystemManager();
    EXPECT_EQ(static_cast<int>(editor.GetSelection()->Measures().size()), systems.GetSystemCount());
    for (const CMeasure* measure : editor.GetSelection()->Measures())
        EXPECT_EQ(measure, measure->GetSystem()->GetMeasure(editor.GetCurrentStaffIndex()));
}

TEST_F(CScoreWindowTest, StackedPanesShareVerticalScrollingOnly) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->Splitter().PaneCount(), 2);
    ASSERT_TRUE(app->Router().Route(kCmdZoomFirst + 11));  // 400 %: room to scroll both ways
    CCorvanelle4View* image = Pane(*frame, 0);
    CCorvanelle4View* score = Pane(*frame, 1);
    EXPECT_EQ(score->GetSiblingPane(), image);
    EXPECT_TRUE(image->IsImagePane());
    EXPECT_FALSE(score->IsImagePane());

    score->verticalScrollBar()->setValue(score->verticalScrollBar()->maximum() / 2);
    ASSERT_GT(score->GetScrollPosition().y, 0);
    EXPECT_EQ(image->GetScrollPosition().y, score->GetScrollPosition().y);

    const int imageX = image->GetScrollPosition().x;
    score->horizontalScrollBar()->setValue(score->horizontalScrollBar()->maximum() / 2);
    ASSERT_GT(score->GetScrollPosition().x, 0);
    EXPECT_EQ(image->GetScrollPosition().x, imageX);
}

// Treble-clef pitch words: middle C sits at step 0x7FFE.
constexpr std::int32_t kA4 = 0x88003;
constexpr std::int32_t kB4 = 0x88004;
constexpr std::int32_t kC5 = 0x88005;

// One treble staff over three bars, A4 and B4 halves, B4 whole, B4 and C5 halves, the three Bs tied into one
// sound, saved as a DIZ file.
void SaveTiedChainScore(const fs::path& file) {
    test::CTestEditDocument doc;
    CStaff& staff = *test::AddGridPart(doc, 1, 3).GetSystemManager()->GetStaff(0);
    test::AddTrebleClef(doc, staff);
    test::AddChord(doc, staff, 0, {kA4}, CDurationChunk::kHalf);
    CNoteChunk& first = test::AddChord(doc, staff, 0, {kB4}, CDurationChunk::kHalf);
    CNoteChunk& middle = test::AddChord(doc, staff, 1, {kB4}, CDurationChunk::kWhole);
    CNoteChunk& last = test::AddChord(doc, staff, 2, {kB4}, CDurationChunk::kHalf);
    test::AddChord(doc, staff, 2, {kC5}, CDurationChunk::kHalf);
    staff.PropagateClefs();
    for (const auto& [from, to] : {std::pair{&first, &middle}, std::pair{&middle, &last}}) {
        auto* tie = new CTieChunkData(doc.Next());
        tie->SetStaff(&staff);
        tie->AddNote(*from);
        tie->AddNote(*to);
        tie->RebuildPieces();
    }
    CDizWriteStream out;
    doc.m_score.Save(out, false);
    ASSERT_FALSE(out.Failed());
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
}

// The note heads of the part's first staff, bar by bar, lowest first.
std::vector<CNoteChunk*> NotesOfFirstStaff(CScore& score, int partIndex) {
    auto& part = dynamic_cast<CPart&>(score.GetPart(partIndex)->GetPartObject());
    const CStaff& staff = *part.GetSystemManager()->GetStaff(0);
    std::vector<CNoteChunk*> notes;
    for (int m = 0; m < staff.GetMeasureCount(); ++m)
        for (CMeasureChunk* chunk : staff.GetMeasure(m)->GetChunks())
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                    if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                        notes.insert(notes.end(), chord->GetNotes().begin(), chord->GetNotes().end());
    return notes;
}

// Playback's hint on the middle note of three tied ones lights all three in the score pane and nothing else,
// and its end puts them back; the image pane takes no notice of it.
TEST_F(CScoreWindowTest, APlayedNoteLightsItsWholeTieChainInTheScorePaneOnly) {
    SaveTiedChainScore(folder / "tied.diz");
    CDIZFrame* frame = Open(folder / "tied.diz");
    ASSERT_NE(frame, nullptr);
    if (frame->Splitter().PaneCount() == 1) {
        ASSERT_TRUE(frame->Splitter().SplitAt(200));
    }
    CCorvanelle4View* image = Pane(*frame, 0);
    CCorvanelle4View* view = ScorePane(*frame);
    ASSERT_TRUE(image->IsImagePane());
    ASSERT_TRUE(app->Router().Route(kCmdZoom100));
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();
    const std::vector<CNoteChunk*> notes = NotesOfFirstStaff(score, 0);
    ASSERT_EQ(notes.size(), 5u);
    ASSERT_EQ(notes[1]->GetNextTiedNote(), notes[2]);
    ASSERT_EQ(notes[2]->GetNextTiedNote(), notes[3]);
    const auto lit = [&notes] {
        std::string marks;
        for (const CNoteChunk* note : notes)
            marks += note->IsHighlighted() ? '1' : '0';
        return marks;
    };

    CPlayHighlight hint;
    hint.chunk = notes[2];
    hint.on = true;
    const CPoint scroll = view->GetScrollPosition();
    image->OnDocumentUpdate(nullptr, PlayHintCodes::kHighlight, &hint);
    EXPECT_EQ(lit(), "00000");
    EXPECT_EQ(view->GetScrollPosition(), scroll);

    document.UpdateAllViews(nullptr, PlayHintCodes::kHighlight, &hint);
    EXPECT_EQ(lit(), "01110");
    hint.on = false;
    document.UpdateAllViews(nullptr, PlayHintCodes::kHighlight, &hint);
    EXPECT_EQ(lit(), "00000");
}

// Playback > Play/Pause on a score: as the tied B sounds, the score pane shows it and the B it is tied to lit
// together.
TEST_F(CScoreWindowTest, PlayingAScoreLightsTheSoundingTiedNotes) {
    const fs::path source = folder / "Repeat.diz";
    ASSERT_TRUE(test::CRepeatScore().Save(source));
    CDIZFrame* frame = Open(source);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(app->Playback(), nullptr);
    if (!app->Playback()->IsTimerLibraryLoaded())
        GTEST_SKIP() << "no timer engine";
    CScore& score = *ScorePane(*frame)->GetDocument().GetScore();
    const std::vector<CNoteChunk*> notes = NotesOfFirstStaff(score, 0);
    ASSERT_EQ(notes.size(), 4u);
    ASSERT_EQ(notes[1]->GetNextTiedNote(), notes[2]);
    ASSERT_TRUE(app->Router().Route(kCmdPlaybackPlayPause));
    ASSERT_TRUE(app->Playback()->IsPlaying());
    bool tiedLit = false;
    QElapsedTimer clock;
    clock.start();
    while (!tiedLit && clock.elapsed() < 8000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        tiedLit = notes[1]->IsHighlighted() && notes[2]->IsHighlighted();
    }
    EXPECT_TRUE(tiedLit);
    ASSERT_TRUE(app->Router().Route(kCmdPlaybackStop));
    EXPECT_FALSE(app->Playback()->IsPlaying());
    for (const CNoteChunk* note : notes)
        EXPECT_FALSE(note->IsHighlighted());
}

// Three tempo edits, then forty: the list under the Undo button names them newest first, pointing reads the
// count, and one click takes them all back.
TEST_F(CScoreWindowTest, TheUndoListUndoesUpToThePointedRowInOneClick) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    CCorvanelle4Doc& document = ScorePane(*frame)->GetDocument();
    COperationHistory& history = document.GetHistory();
    for (int bpm = 61; bpm <= 63; ++bpm)
        ASSERT_TRUE(document.SetDefaultTempo(4, false, bpm));
    ASSERT_EQ(history.GetUndoCount(), 3);

    CMainFrame& main = *app->MainFrame();
    auto* arrow = main.findChild<QToolButton*>(QStringLiteral("undoListButton"));
    ASSERT_NE(arrow, nullptr);
    QTest::mouseClick(arrow, Qt::LeftButton);
    CDialogUndoRedo* list = main.UndoRedoList();
    ASSERT_TRUE(list->isVisible());
    CMenuListBox& rows = list->List();
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rows.item(0)->text().toStdString(), document.GetUndoName());
    QTest::mouseMove(rows.viewport(), rows.visualItemRect(rows.item(0)).center());
    EXPECT_EQ(list->CountText().toStdString(), "Undo 1 action");
    QTest::mouseMove(rows.viewport(), rows.visualItemRect(rows.item(2)).center());
    EXPECT_EQ(list->CountText().toStdString(), "Undo 3 actions");
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualItemRect(rows.item(2)).center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(history.GetUndoCount(), 0);
    EXPECT_EQ(history.GetRedoCount(), 3);

    // The redo list: its first row redoes one edit.
    ASSERT_TRUE(main.ShowUndoRedoList(kCmdEditRedo));
    ASSERT_EQ(rows.count(), 3);
    QTest::mouseMove(rows.viewport(), rows.visualItemRect(rows.item(0)).center());
    EXPECT_EQ(list->CountText().toStdString(), "Redo 1 action");
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualItemRect(rows.item(0)).center());
    EXPECT_EQ(history.GetUndoCount(), 1);

    // Forty edits: fifteen rows show, the fortieth is reached by scrolling and undoes all forty.
    for (int bpm = 70; history.GetUndoCount() < 40; ++bpm)
        ASSERT_TRUE(document.SetDefaultTempo(4, false, bpm));
    ASSERT_TRUE(main.ShowUndoRedoList(kCmdEditUndo));
    ASSERT_EQ(rows.count(), 40);
    const int rowHeight = rows.sizeHintForRow(0);
    EXPECT_EQ(rows.height(), 15 * rowHeight);
    EXPECT_EQ(list->height(), 16 * rowHeight + 19);
    rows.scrollToItem(rows.item(39));
    QTest::mouseMove(rows.viewport(), rows.visualItemRect(rows.item(39)).center());
    EXPECT_EQ(list->CountText().toStdString(), "Undo 40 actions");
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualItemRect(rows.item(39)).center());
    EXPECT_EQ(history.GetUndoCount(), 0);
}

TEST_F(CScoreWindowTest, ClosingTheUndoListWithoutAClickOnItUndoesNothing) {
    CDIZFrame* frame = Open(kSong);
    ASSERT_NE(frame, nullptr);
    CCorvanelle4Doc& document = ScorePane(*frame)->GetDocument();
    ASSERT_TRUE(document.SetDefaultTempo(4, false, 66));
    ASSERT_TRUE(document.SetDefaultTempo(4, false, 67));
    CMainFrame& main = *app->MainFrame();
    ASSERT_TRUE(main.ShowUndoRedoList(kCmdEditUndo));
    CDialogUndoRedo* list = main.UndoRedoList();
    CMenuListBox& rows = list->List();
    QTest::mouseMove(rows.viewport(), rows.visualItemRect(rows.item(1)).center());
    // Another window takes the activation: the list closes as it is.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(list, &deactivate);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(rows.HighlightedIndex(), -1);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 2);
    // Nothing to undo: no list.
    EXPECT_FALSE(main.ShowUndoRedoList(kCmdEditRedo));
}

// View > Scan View window from the menu on a recognised page: the scan shows either in the image pane or in the
// window. Show on the hidden window closes the image pane and shows the window, Show again hides it and opens the
// pane; a zoom step shows a hidden window at that step, and on a visible one only changes the step.
TEST_F(CScoreWindowTest, TheScanViewCommandsMoveTheScanBetweenTheImagePaneAndTheWindow) {
    CDIZFrame* frame = Open(RecognisedCorpusPage(folder, "piano-300"));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->Splitter().PaneCount() == 2; }, 3000))
        << "a recognised page opens with its image pane";
    CZoomWnd& magnifier = app->Magnifier();
    ASSERT_NE(magnifier.Window(), nullptr);
    ASSERT_FALSE(magnifier.Window()->IsVisible());
    const std::function<QAction*(QWidget*, int)> find = [&find](QWidget* menu, int command) -> QAction* {
        for (QAction* action : menu->actions()) {
            if (CCommandRouter::CommandOf(action) == command)
                return action;
            if (action->menu() != nullptr)
                if (QAction* inner = find(action->menu(), command))
                    return inner;
        }
        return nullptr;
    };
    const struct {
        int command;
        bool visible;
        int panes;
        int percent;
    } steps[] = {
        {CCorvanelle4View::kCmdScanViewShow, true, 1, 25},   {CCorvanelle4View::kCmdScanViewShow, false, 2, 25},
        {CCorvanelle4View::kCmdScanViewZoom50, true, 1, 50}, {CCorvanelle4View::kCmdScanViewZoomNormal, true, 1, 100},
        {CCorvanelle4View::kCmdScanViewShow, false, 2, 100}, {CCorvanelle4View::kCmdScanViewZoom25, true, 1, 25},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        app->Router().UpdateActions();
        QAction* action = find(app->MainFrame()->menuBar(), step.command);
        ASSERT_NE(action, nullptr) << step.command;
        ASSERT_TRUE(action->isEnabled()) << step.command;
        action->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->Splitter().PaneCount() == step.panes; }, 2000));
        EXPECT_EQ(magnifier.Window()->IsVisible(), step.visible);
        EXPECT_EQ(frame->Splitter().PaneCount(), step.panes);
        EXPECT_EQ(magnifier.GetZoomPercent(), step.percent);
        app->Router().UpdateActions();
        EXPECT_EQ(find(app->MainFrame()->menuBar(), CCorvanelle4View::kCmdScanViewShow)->isChecked(), step.visible);
        const int checkedStep = step.percent == 100  ? CCorvanelle4View::kCmdScanViewZoomNormal
                                : step.percent == 50 ? CCorvanelle4View::kCmdScanViewZoom50
                                                     : CCorvanelle4View::kCmdScanViewZoom25;
        EXPECT_TRUE(find(app->MainFrame()->menuBar(), checkedStep)->isChecked());
    }
}

// A score of one six-string tablature staff of four empty bars, saved as a file.
void SaveTablatureScore(const fs::path& file) {
    test::CTestEditDocument doc;
    CStaff& staff = *test::AddGridPart(doc, 1, 4).GetSystemManager()->GetStaff(0);
    ASSERT_TRUE(staff.MakeTablature(nullptr, 6, nullptr, false));
    CDizWriteStream out;
    doc.m_score.Save(out, false);
    ASSERT_FALSE(out.Failed());
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
}

// Writing guitar tablature as a user would: 3 chooses Note 1/4, a click on the third string from the bottom puts a
// fret number there, and the digits typed next are its fret (1, 2 gives 12; 5 then gives 25) instead of choosing
// note values; Enter ends the entry, and 3 chooses the tool again. Ctrl+Z takes back the fret changes and the
// note, giving the bytes of the opened file.
TEST_F(CScoreWindowTest, TypingTheFretOfATablatureNoteAfterItsClick) {
    SaveTablatureScore(folder / "tab.diz");
    CDIZFrame* frame = Open(folder / "tab.diz");
    ASSERT_NE(frame, nullptr);
    if (frame->Splitter().PaneCount() > 1)
        frame->Splitter().DeleteImagePane();
    CCorvanelle4View* view = ScorePane(*frame);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app->Router().Route(kCmdZoom100));
    view->ScrollToPosition(0, 0);
    view->setFocus();
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();
    CStaff& staff = *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager()->GetStaff(0);
    ASSERT_TRUE(staff.IsTablature());
    EXPECT_TRUE(document.SaveCopyTo((folder / "opened.diz").string()));
    const std::string opened = FileBytes(folder / "opened.diz");
    const auto notes = [&staff] {
        std::vector<CTabulatureNoteChunk*> found;
        for (const CMeasure* bar : staff.GetMeasures())
            for (CMeasureChunk* chunk : bar->GetChunks())
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                        if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(event->GetVoiceChunk(slot)))
                            found.insert(found.end(), stem->GetNotes().begin(), stem->GetNotes().end());
        return found;
    };

    CPaletteManager& palettes = app->PaletteManager();
    palettes.SetEditModeFlags(CScoreEditor::kSelectFilter, kModeInsert);
    QTest::keyClick(view, Qt::Key_3);
    ASSERT_TRUE(palettes.IsToolSelected(16403));
    {
        const CStaffLayout& row = *score.GetPageAt(0)->GetLine(0)->GetFirstStaff();
        const std::int32_t left = BarlineX(score, row, 1);
        const std::int32_t right = BarlineX(score, row, 2);
        ASSERT_LT(left, right);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          ViewportPoint(*view, score, left + (right - left) / 2, row.StepToY(row.GetBottomStep() + 4)));
    }
    ASSERT_EQ(notes().size(), 1U);
    CTabulatureNoteChunk* note = notes()[0];
    EXPECT_EQ(note->GetString(), 2);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 1);

    QTest::keyClick(view, Qt::Key_1);
    QTest::keyClick(view, Qt::Key_2);
    EXPECT_EQ(note->GetFret(), 12);
    QTest::keyClick(view, Qt::Key_5);
    EXPECT_EQ(note->GetFret(), 25);
    EXPECT_TRUE(palettes.IsToolSelected(16403)) << "a fret digit chose a note value";
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 4);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->GetEditor()->GetMarkedNote(), nullptr);
    QTest::keyClick(view, Qt::Key_2);
    EXPECT_TRUE(palettes.IsToolSelected(16402));
    EXPECT_EQ(note->GetFret(), 25);

    for (int undo = 0; undo < 4; ++undo)
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(notes().empty());
    EXPECT_TRUE(document.SaveCopyTo((folder / "undone.diz").string()));
    EXPECT_EQ(FileBytes(folder / "undone.diz"), opened);
}

}  // namespace
}  // namespace corv
