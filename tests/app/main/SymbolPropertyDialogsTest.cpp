// The symbol property dialogs as widgets, offscreen: what their controls show and how they move one another,
// and a Properties-mode click in the real program's score window that opens the time signature's dialog,
// applies it as one undo step and undoes it to the bytes of before.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/PrivateHome.h"
#include "app/main/SymbolPropertyDialogs.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/IDialogScript.h"
#include "base/COperationHistory.h"
#include "base/ScoreKinds.h"
#include "editor/CScoreEditor.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"
#include "symbols/CTimeSignatureChunk.h"
#include "view/CCorvanelle4View.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace corv {
namespace {

namespace fs = std::filesystem;

// The stored defaults the dialogs read and write, kept in memory. 96 and 12 differ from what
// "Reset defaults" writes (32 and 5), so a test can tell a write from a setting left alone.
class CSettings : public IPropertiesOwner {
public:
    CSettings() {
        NewSettingsSet(false);
        AddInt(propsetting::kArpeggio, false, 96);
        AddInt(propsetting::kTrillLevel, false, 12);
    }
};

TEST(SymbolPropertyDialogsTest, TheTimeSignatureDialogTakesAParsedTextAndKeepsTheSignatureOtherwise) {
    struct TCase {
        const char* typed;
        int numerator;
        int denominator;
    };
    // "6/8" is taken as typed. " c " passes despite its blanks and gives 4 with denominator 0, so
    // 0 is a legal denominator here. "5/6" (6 is no power of two) and "7/256" are refused and
    // leave 3/4.
    for (const TCase& c : {TCase{"6/8", 6, 8}, TCase{" c ", 4, 0}, TCase{"5/6", 3, 4}, TCase{"7/256", 3, 4}}) {
        TTimeSignaturePropValues values;
        values.numerator = 3;
        values.denominator = 4;
        values.text = TTimeSignaturePropValues::TextOf(3, 4);
        // The dialog works on the caller's values: accept() writes into this object, which the
        // checks below read. OnInitDialog is called by hand because the dialog is not run, and it
        // has to come before the controls are read.
        CTimeSignaturePropertiesDlg dialog(values);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.SignatureBox()->currentText(), QStringLiteral("3/4"));
        dialog.SignatureBox()->setEditText(QString::fromLatin1(c.typed));
        dialog.accept();
        // A text that does not parse still closes the dialog as accepted. The result alone
        // therefore does not say whether the signature changed; only the values do.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        EXPECT_EQ(values.numerator, c.numerator) << c.typed;
        EXPECT_EQ(values.denominator, c.denominator) << c.typed;
    }
}

// Two kinds of state are kept apart. The symbol's values change on accept alone, while the reset
// button writes to the settings the moment it is clicked, so reject() has nothing to hold back
// there.
TEST(SymbolPropertyDialogsTest, ResetDefaultsWritesTheStoredDefaultAtOnceEvenWhenCancelled) {
    CSettings settings;
    TArpeggioPropValues arpeggio;
    arpeggio.position = 4;
    {
        CArpeggioPropDlg dialog(arpeggio, settings);
        dialog.OnInitDialog();
        // This button loads the stored setting into the control, where the reset button further
        // down overwrites the setting itself. The order matters: clicked after the reset, it would
        // find 32 and no longer 96.
        dialog.BackToDefaultButton()->click();
        EXPECT_EQ(dialog.Slider()->value(), 3);  // 96
        dialog.ResetButton()->click();
        dialog.reject();
    }
    // The slider stood at 3 when the dialog was cancelled, so a 4 here shows that the moved slider
    // was not written back.
    EXPECT_EQ(arpeggio.position, 4);
    EXPECT_EQ(settings.GetSettingInt(propsetting::kArpeggio), 32);

    TTrillPropValues trill;
    trill.level = 5;
    CTrillPropDlg dialog(trill, settings);
    dialog.OnInitDialog();
    // The example texts are computed from the level. The first is four times the level: 5 gives
    // 20, and the stored default 12 gives the 48 checked below.
    const char* fives[] = {"20", "10", "6", "4", "2"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dialog.Example(i)->text(), QString::fromLatin1(fives[i]));
    dialog.BackToDefaultButton()->click();
    EXPECT_EQ(dialog.Example(0)->text(), QStringLiteral("48"));
    dialog.ResetButton()->click();
    dialog.reject();
    // The setting went from 12 to 5 although the dialog was showing level 12 at the click and was
    // then cancelled.
    EXPECT_EQ(settings.GetSettingInt(propsetting::kTrillLevel), 5);
}

// For this hairpin the first value may not exceed the second, and the slider being moved wins.
// From 60 and 100, setting the second to 40 pulls the first down to 40; setting the first to 90
// then pushes the second up to 90.
TEST(SymbolPropertyDialogsTest, TheValueDialogsSlidersDragEachOtherAndNoneHoldsTheSecond) {
    CSettings settings;
    CDynaChunkPropValues hairpin = CDynaChunkPropValues::ForHairpin(1, 60, 100, settings);
    CDynaChunkPropDlg dialog(hairpin);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Hairpin Properties"));
    // The dialog is never shown, so isVisible() would be false for every control. isVisibleTo()
    // asks whether the control would appear if the dialog did.
    EXPECT_FALSE(dialog.NoneBox()->isVisibleTo(&dialog));
    dialog.Slider(2)->setValue(40);
    EXPECT_EQ(dialog.Slider(1)->value(), 40);
    EXPECT_EQ(dialog.SliderText(1)->text(), QStringLiteral("40"));
    dialog.Slider(1)->setValue(90);
    EXPECT_EQ(dialog.Slider(2)->value(), 90);
    dialog.accept();
    EXPECT_EQ(hairpin.slider1, 90);
    EXPECT_EQ(hairpin.slider2, 90);

    // The slur uses the same dialog class with another set of controls: the first slider is
    // hidden, the second carries the value, and the None box switches that slider off.
    CDynaChunkPropValues slur = CDynaChunkPropValues::ForSlur(30, false, settings);
    CDynaChunkPropDlg slurDialog(slur);
    slurDialog.OnInitDialog();
    EXPECT_TRUE(slurDialog.NoneBox()->isVisibleTo(&slurDialog));
    EXPECT_FALSE(slurDialog.Slider(1)->isVisibleTo(&slurDialog));
    EXPECT_TRUE(slurDialog.Slider(2)->isEnabled());
    slurDialog.NoneBox()->setChecked(true);
    EXPECT_FALSE(slurDialog.Slider(2)->isEnabled());
}

TEST(SymbolPropertyDialogsTest, TheBarlineDialogDisablesWhatTheBarlineCannotHave) {
    struct TCase {
        int kind;
        bool lineEnd;
        bool repeat;
    };
    // The cases separate the two conditions. Kind 1 at a line end loses both controls, kind 5
    // inside a line loses only the repeat list, and kinds 4 and 8 keep both.
    for (const TCase& c :
         {TCase{1, true, false}, TCase{4, false, true}, TCase{5, false, false}, TCase{8, false, true}}) {
        TBarlinePropValues values;
        values.repeatEnabled = TBarlinePropValues::HasRepeatCount(c.kind) ? 1 : 0;
        values.splitEnabled = c.lineEnd ? 0 : 1;
        // The value is an index into the list and not the count itself: index 1 reads "3".
        values.repeatIndex = 1;
        CBarlinePropertiesDlg dialog(values);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.RepeatList()->isEnabled(), c.repeat) << c.kind;
        EXPECT_EQ(dialog.SplitBox()->isEnabled(), !c.lineEnd) << c.kind;
        EXPECT_EQ(dialog.RepeatList()->currentText(), QStringLiteral("3")) << c.kind;
        // Qt lets code change the index of a disabled combo box, which a user could not do. This
        // puts a wrong index into the disabled lists, so the check after accept() shows that the
        // dialog ignores it.
        dialog.RepeatList()->setCurrentIndex(4);
        dialog.accept();
        // A disabled list writes its count back unchanged.
        EXPECT_EQ(values.repeatIndex, c.repeat ? 4 : 1) << c.kind;
    }
}

TEST(SymbolPropertyDialogsTest, TheNoteDialogShowsWhatTheSymbolHas) {
    CSettings settings;
    // The stored 70 differs from the 50 that "Reset defaults" writes in the last part of this
    // test, which makes that write visible.
    settings.AddInt(propsetting::kStaccato, false, 70);
    // A rest: only the fermata's tab; no head type, half-beam or ornament.
    TStemPropValues rest;
    rest.hasDuration = true;
    // The last argument says whether the symbol has the articulation. A tab can be added for one
    // it lacks; the chord below has three such tabs.
    rest.AddTab(TArticulationTab::kFermata, 50, true);
    rest.ChooseFirstTab();
    CStemPropDlg restDialog(rest, settings);
    restDialog.OnInitDialog();
    EXPECT_EQ(restDialog.Tabs()->count(), 1);
    EXPECT_EQ(restDialog.Tabs()->tabText(0), QStringLiteral("Fermata"));
    EXPECT_FALSE(restDialog.HeadTypeList()->isVisibleTo(&restDialog));
    EXPECT_FALSE(restDialog.HalfBeamList()->isVisibleTo(&restDialog));
    EXPECT_FALSE(restDialog.UpperList()->isVisibleTo(&restDialog));
    // The fermata's slider runs the other way: its left end shows 90, its right end 25.
    restDialog.Slider()->setValue(restDialog.Slider()->minimum());
    EXPECT_EQ(restDialog.ValueEdit()->text(), QStringLiteral("90"));
    restDialog.Slider()->setValue(restDialog.Slider()->maximum());
    EXPECT_EQ(restDialog.ValueEdit()->text(), QStringLiteral("25"));

    // A quarter chord with a turn and a tenuto: both accidental lists, no half-beam list; the tenuto's tab opens.
    TStemPropValues chord;
    chord.hasDuration = chord.hasStem = chord.hasHead = true;
    chord.ornament = 3;
    for (const int kind : {TArticulationTab::kStaccato, TArticulationTab::kTenuto, TArticulationTab::kAccent})
        chord.AddTab(kind, kind == TArticulationTab::kTenuto ? 30 : 50, kind == TArticulationTab::kTenuto);
    chord.AddTab(TArticulationTab::kFermata, 50, false);
    // This picks the tab the dialog opens on, so it follows the AddTab calls and precedes the
    // dialog. The staccato at index 0 is absent, so the choice falls on the tenuto at index 1.
    chord.ChooseFirstTab();
    CStemPropDlg dialog(chord, settings);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.OrnamentCaption()->text(), QStringLiteral("Turn accidentals:"));
    EXPECT_TRUE(dialog.UpperList()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.LowerList()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.HalfBeamList()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.HeadTypeList()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 1);
    // The edit field shows a converted number: the tenuto's 30 reads as 130.
    EXPECT_EQ(dialog.ValueEdit()->text(), QStringLiteral("130"));
    dialog.DontUseBox()->setChecked(true);
    EXPECT_FALSE(dialog.Slider()->isEnabled());
    // An absent articulation's tab cannot be edited; its "Reset defaults" still cannot reach the setting.
    dialog.Tabs()->setCurrentIndex(0);
    EXPECT_FALSE(dialog.Slider()->isEnabled());
    dialog.accept();
    // 158 is 30 plus 128. The value given to AddTab survives, and the tick in DontUseBox is the
    // one edit made to this tab. Visiting the staccato tab in between must not lose it.
    EXPECT_EQ(chord.FindTab(TArticulationTab::kTenuto)->Byte(), 158);

    // "Reset defaults" on a present staccato writes 50 at once, and Cancel keeps it.
    TStemPropValues staccato;
    staccato.hasDuration = staccato.hasStem = true;
    staccato.AddTab(TArticulationTab::kStaccato, 70, true);
    staccato.ChooseFirstTab();
    CStemPropDlg staccatoDialog(staccato, settings);
    staccatoDialog.OnInitDialog();
    staccatoDialog.ResetButton()->click();
    staccatoDialog.reject();
    EXPECT_EQ(settings.GetSettingInt(propsetting::kStaccato), 50);
}

// The "apply to all" box of each family of dialogs, ticked in the window the program shows, reaches the values the
// editor applies with the score-wide setters.
TEST(SymbolPropertyDialogsTest, EachFamilysApplyToAllBoxReachesTheValuesTheEditorApplies) {
    CSettings settings;
    // The second argument stands in for showing a dialog: CPropertyDialogs builds the dialog and
    // hands it over here, and the returned number tells it how the user closed it, 1 for OK and 2
    // for Cancel.
    CPropertyDialogs dialogs(settings,
                             [](CDialog& dialog) {
                                 // A cast to a reference throws std::bad_cast on a dialog of
                                 // another type, so an unexpected dialog fails the test. The boxes
                                 // are ticked after OnInitDialog, so that the first filling of the
                                 // controls cannot undo the tick.
                                 auto& shown = dynamic_cast<CScoreDialog&>(dialog);
                                 shown.OnInitDialog();
                                 if (auto* trill = dynamic_cast<CTrillPropDlg*>(&dialog))
                                     trill->ApplyToAllBox()->setChecked(true);
                                 if (auto* arpeggio = dynamic_cast<CArpeggioPropDlg*>(&dialog))
                                     arpeggio->ApplyToAllBox()->setChecked(true);
                                 if (auto* value = dynamic_cast<CDynaChunkPropDlg*>(&dialog))
                                     value->ApplyToAllBox()->setChecked(true);
                                 if (auto* stem = dynamic_cast<CStemPropDlg*>(&dialog))
                                     stem->ApplyToAllBox()->setChecked(true);
                                 shown.accept();
                                 return shown.result() == QDialog::Accepted ? 1 : 2;
                             },
                             {});
    TTrillPropValues trill;
    ASSERT_TRUE(dialogs.Trill(trill));
    EXPECT_EQ(trill.applyToAll, 1);
    TArpeggioPropValues arpeggio;
    ASSERT_TRUE(dialogs.Arpeggio(arpeggio));
    EXPECT_EQ(arpeggio.applyToAll, 1);
    CDynaChunkPropValues hairpin = CDynaChunkPropValues::ForHairpin(1, 50, 105, settings);
    ASSERT_TRUE(dialogs.ValueDialog(hairpin));
    EXPECT_EQ(hairpin.applyToAll, 1);
    TStemPropValues accent;
    accent.hasDuration = accent.hasStem = true;
    // Only the accent is present, so ChooseFirstTab opens its tab and the tick lands there. The
    // flag is kept per tab: the staccato's stays 0 although both tabs share the one dialog.
    for (const int kind : {TArticulationTab::kStaccato, TArticulationTab::kTenuto, TArticulationTab::kAccent})
        accent.AddTab(kind, 50, kind == TArticulationTab::kAccent);
    accent.ChooseFirstTab();
    ASSERT_TRUE(dialogs.StemDialog(accent));
    EXPECT_EQ(accent.FindTab(TArticulationTab::kAccent)->applyToAll, 1);
    EXPECT_EQ(accent.FindTab(TArticulationTab::kStaccato)->applyToAll, 0);
}

// The program, with a script that answers the dialog a click opens.
class CScript : public IDialogScript {
public:
    int MessageBox(const std::string&, const std::string&, int) override { return 1; }
    int CheckedMessageBox(const std::string&, int&) override { return 0; }
    std::optional<std::string> SaveFileName(const std::string&, int&) override { return std::nullopt; }
    std::optional<std::string> OpenFileName() override { return std::nullopt; }
    bool NewDocumentDialog() override { return false; }
    // Without a fill function the answer is 2, Cancel; the test for an empty function also avoids
    // the exception that calling one would throw. A dialog may be gone once its call returns, so
    // the tests count the entries of opened and do not use the pointers.
    int ScoreDialog(CDialog& dialog) override {
        opened.push_back(&dialog);
        return fill ? fill(dialog) : 2;
    }
    std::function<int(CDialog&)> fill;
    std::vector<CDialog*> opened;
};

// Members are built in the order of declaration, so the folder and the private home made from it
// are in place before the constructor body runs. Destruction goes the other way, with m_home
// first, which is why the program is ended in the destructor body.
class CPropertiesClickTest : public testing::Test {
protected:
    CPropertiesClickTest() {
        // A recognised page: its lines begin with clefs, keys and time signatures as they were printed.
        fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "corpus" / "piano-300.tif", folder / "piano-300.tif");
        // Both paths are quoted for the shell, which std::system uses. The run leaves
        // piano-300.diz in the folder, the document two of the tests open. A failure is noted with
        // EXPECT because ASSERT returns from its function and cannot stand in a constructor.
        const std::string recognise =
            std::string("\"") + CORV_RECOGNIZER + "\" \"" + (folder / "piano-300.tif").string() + "\" >/dev/null";
        EXPECT_EQ(std::system(recognise.c_str()), 0);
    }
    ~CPropertiesClickTest() override {
        // The pointer is still null when a test ends before it opens a document.
        if (app)
            app->ExitInstance();
        app.reset();
    }

    // Opens the file of the folder in the program, score pane alone at zoom 100 scrolled to the top, keeps a copy
    // of it as "before.diz" and brings the editor in step with the view.
    void OpenAtZoom100(const std::string& name, CCorvanelle4View*& view) {
        // ASSERT needs a function returning void, so the view goes back through the reference
        // parameter. A failure here leaves only this function; callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so as not to go on with a null view.
        app = std::make_unique<CCorvanelle4App>(&script);
        ASSERT_TRUE(app->InitInstance({EStartCommand::OpenFile, (folder / name).string()}));
        app->MainFrame()->resize(1200, 900);
        QCoreApplication::processEvents();
        auto* frame = dynamic_cast<CDIZFrame*>(app->MainFrame()->MdiArea()->activeSubWindow());
        ASSERT_NE(frame, nullptr);
        // The score view is the last pane, whether or not an image pane stands before it. It is
        // fetched before that pane is deleted.
        view = dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
        ASSERT_NE(view, nullptr);
        frame->Splitter().DeleteImagePane();
        ASSERT_TRUE(app->Router().Route(kCmdZoom100));
        view->ScrollToPosition(0, 0);
        // This copy is the reference for the later byte comparisons, so it has to be written
        // before the first edit.
        ASSERT_TRUE(view->GetDocument().SaveCopyTo((folder / "before.diz").string()));
        ASSERT_NE(view->GetEditor(), nullptr);
        view->GetEditor()->ResyncIfNeeded();
        QCoreApplication::processEvents();
    }

    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string, so callers assert that the save succeeded before they compare.
    static std::string Bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test::CTempFolder folder;
    CScript script;
    std::unique_ptr<CCorvanelle4App> app;

private:
    test::CPrivateHome m_home{folder};
};

TEST_F(CPropertiesClickTest, AClickOnTheTimeSignatureOpensItsDialogAndOkIsOneUndoStep) {
    CCorvanelle4View* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAtZoom100("piano-300.diz", view));
    CCorvanelle4Doc& document = view->GetDocument();
    CScore& score = *document.GetScore();

    // The first time signature drawn on the first line, and the pixel at its middle.
    const CScorePage& page = *view->GetEditor()->GetCurrentPage();
    const CStaffLayout& staff = *page.GetLine(0)->GetFirstStaff();
    const CLayoutBox* found = nullptr;
    // The indices point into a pool shared by the score. Freed slots and boxes without an owner
    // are passed over before the owner is asked for its kind, and the first match stays.
    for (const int index : staff.GetLayoutBoxIndices()) {
        const CLayoutBox& box = score.GetLayoutBoxPool()[index];
        if (found == nullptr && !box.IsFree() && box.GetOwner() != nullptr &&
            box.GetOwner()->GetLayoutObject().GetKind() == kTimeSignatureKind)
            found = &box;
    }
    ASSERT_NE(found, nullptr) << "no time signature on the first line";
    // The kind test in the loop is what permits this static_cast. The reference is read again
    // after the edit, so the checks below also require that the dialog changes this same object.
    auto& time = static_cast<CTimeSignatureChunk&>(found->GetOwner()->GetLayoutObject());
    const int numerator = time.GetNumerator();
    const int denominator = time.GetDenominator();
    // Box x values count from the staff's left edge. The sum is made in 64 bits, so the later
    // product with the sheet width does not overflow.
    const std::int64_t x = std::int64_t{staff.GetLeftX()} + (found->GetX1() + found->GetX2()) / 2;
    // The box's y values are steps with eight fraction bits. With 0x400 and 0xC00 the middle is
    // 0x800, and the shift by 8 gives step 8, which StepToY turns into a page position.
    const std::int64_t y = staff.StepToY(((found->GetY1() + found->GetY2()) / 2 >> 8) & 0xFFFF);
    const CRect sheet = view->PageRect(0);
    const CPoint scroll = view->GetScrollPosition();
    // Page units become pixels by multiplying before dividing, which keeps the precision. On a
    // page 2000 wide drawn 1000 wide, x 500 gives 250; the sheet's left edge is then added and the
    // scroll position taken off.
    const QPoint at(sheet.left + static_cast<int>(x * sheet.Width() / page.GetWidth()) - scroll.x,
                    sheet.top + static_cast<int>(y * sheet.Height() / page.GetHeight()) - scroll.y);
    app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeProperties);
    QWidget* area = view->viewport();

    // Cancel: the dialog opened and nothing changed.
    QTest::mouseMove(area, at);
    // No fill function is set yet, so the script answers Cancel.
    QTest::mouseClick(area, Qt::LeftButton, {}, at);
    ASSERT_EQ(script.opened.size(), 1U);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 0);

    // OK with 5/8 and the courtesy hidden.
    script.fill = [&](CDialog& dialog) {
        // The dialog must open on the signature read from the score earlier. The function then
        // only edits the text and returns 1, without calling accept() itself; the checks after the
        // click show that the text still arrives.
        auto& shown = dynamic_cast<CTimeSignaturePropertiesDlg&>(dialog);
        EXPECT_EQ(shown.SignatureBox()->currentText().toStdString(),
                  TTimeSignaturePropValues::TextOf(numerator, denominator));
        shown.SignatureBox()->setEditText(QStringLiteral("5/8"));
        return 1;
    };
    QTest::mouseMove(area, at);
    QTest::mouseClick(area, Qt::LeftButton, {}, at);
    // The list also holds the cancelled dialog, hence two.
    ASSERT_EQ(script.opened.size(), 2U);
    EXPECT_EQ(time.GetNumerator(), 5);
    EXPECT_EQ(time.GetDenominator(), 8);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(app->Router().Update(kCmdEditUndo).Text(), "&Undo Properties\tCtrl+Z");
    ASSERT_TRUE(app->Router().Route(kCmdEditUndo));
    ASSERT_TRUE(document.SaveCopyTo((folder / "undone.diz").string()));
    EXPECT_EQ(Bytes(folder / "undone.diz"), Bytes(folder / "before.diz"));
    QTest::mouseMove(app->MainFrame(), QPoint(0, 0));
}

// The window point of the middle of the widest stretch of the first line's first staff, on its middle line, that
// no symbol's box covers: where a Properties click finds the staff and no symbol.
QPoint FirstStaffGap(CCorvanelle4View& view) {
    CScore& score = *view.GetDocument().GetScore();
    const CScorePage& page = *view.GetEditor()->GetCurrentPage();
    const CStaffLayout& entry = *page.GetLine(0)->GetFirstStaff();
    std::vector<std::pair<int, int>> covered;
    // Barline boxes are kept in a list of their own. Without them the point could fall on a
    // barline, and the click would hit a symbol.
    std::vector<int> boxes = entry.GetLayoutBoxIndices();
    boxes.insert(boxes.end(), entry.GetBarlineBoxIndices().begin(), entry.GetBarlineBoxIndices().end());
    for (const int index : boxes)
        if (const CLayoutBox& box = score.GetLayoutBoxPool()[index]; !box.IsFree())
            covered.emplace_back(box.GetX1(), box.GetX2());
    // The sweep below needs the boxes ordered by left edge. Boxes 0-10, 5-30 and 50-60 give one
    // gap, from 30 to 50, and so the point 40.
    std::sort(covered.begin(), covered.end());
    int gapStart = 0;
    int gapWidth = 0;
    // Starting at the right end of the first box leaves out the space before it; the space after
    // the last box is not measured either. The point therefore lies between two symbols.
    int reached = covered.empty() ? 0 : covered.front().second;
    for (const auto& [x1, x2] : covered) {
        if (x1 - reached > gapWidth) {
            gapStart = reached;
            gapWidth = x1 - reached;
        }
        // The maximum matters when a short box lies inside a long one: taking the short one's end
        // would report a gap that the long box covers.
        reached = std::max(reached, x2);
    }
    EXPECT_GT(gapWidth, 0);
    const std::int64_t x = std::int64_t{entry.GetLeftX()} + gapStart + gapWidth / 2;
    const std::int64_t y = entry.StepToY((entry.GetTopStep() + entry.GetBottomStep()) / 2);
    const CRect sheet = view.PageRect(0);
    const CPoint scroll = view.GetScrollPosition();
    return {sheet.left + static_cast<int>(x * sheet.Width() / page.GetWidth()) - scroll.x,
            sheet.top + static_cast<int>(y * sheet.Height() / page.GetHeight()) - scroll.y};
}

// The staff dialog reached as the user reaches it: a Properties-mode click on a staff where no symbol lies. The
// first staff becomes a custom tablature of seven strings set up in "Custom TAB Setup...", in one undo step whose
// undo gives the bytes of before.
TEST_F(CPropertiesClickTest, AClickBesideTheSymbolsOfAStaffOpensTheStaffDialogWithItsCustomTablature) {
    fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz", folder / "song.diz");
    CCorvanelle4View* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAtZoom100("song.diz", view));
    CCorvanelle4Doc& document = view->GetDocument();
    const CScorePage& page = *view->GetEditor()->GetCurrentPage();
    const CStaffLayout& entry = *page.GetLine(0)->GetFirstStaff();
    // The model's staff is kept for the checks after the change. The layout objects, page and
    // entry, are not used once the dialog has been applied.
    CStaff* staff = entry.GetStaff();
    ASSERT_NE(staff, nullptr);
    ASSERT_FALSE(staff->IsTablature());
    const QPoint at = FirstStaffGap(*view);
    app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeProperties);
    QWidget* area = view->viewport();

    bool setUp = false;
    // This function runs twice, once inside itself. The staff dialog comes first, and its click on
    // CustomTabButton opens the second dialog, which reaches the script while the first call is
    // still waiting. The type of the dialog tells the two apart.
    script.fill = [&](CDialog& dialog) {
        if (auto* tab = dynamic_cast<CCustTabDlg*>(&dialog)) {
            setUp = true;
            EXPECT_EQ(tab->CountSpin()->value(), 6);
            tab->CountSpin()->setValue(7);
            // The list runs downwards from pitch 127, so the index is 127 minus the pitch: 80
            // selects 47. StringList counts strings from 1, and 7 is the string just added.
            tab->StringList(7)->setCurrentIndex(127 - 47);
            return 1;
        }
        auto& shown = dynamic_cast<CStaffPropDlg&>(dialog);
        EXPECT_TRUE(shown.ShowButton()->isChecked());
        EXPECT_TRUE(shown.LineSpacingBox()->isEnabled());
        EXPECT_EQ(shown.TypeList()->currentIndex(), 0);
        // click() is used because it emits clicked() as a user's click does, which setChecked()
        // would not.
        shown.ApplyTypeBox()->click();
        shown.TypeList()->setCurrentIndex(kStaffTypeCustomTab);
        EXPECT_EQ(shown.ApplyToList()->currentIndex(), TStaffPropValues::kEntirePart);
        shown.CustomTabButton()->click();
        return 1;
    };
    QTest::mouseMove(area, at);
    // The pointer move has already looked for a symbol under the point. Finding none is the
    // precondition for the click to reach the staff.
    EXPECT_EQ(view->GetEditor()->GetHitBox(), nullptr);
    QTest::mouseClick(area, Qt::LeftButton, {}, at);
    ASSERT_EQ(script.opened.size(), 2U);
    EXPECT_TRUE(setUp);
    // One letter per staff of the part, T for tablature, for the failure message: "T-" would mean
    // that only the first of two changed.
    std::string kinds;
    for (int i = 0; i < staff->GetSystemManager()->GetStaffCount(); ++i)
        kinds += staff->GetSystemManager()->GetStaff(i)->IsTablature() ? 'T' : '-';
    ASSERT_TRUE(staff->IsTablature()) << "staff " << staff->GetIndex() << " of " << kinds << ", "
                                      << document.GetHistory().GetUndoCount() << " steps";
    const CMeasure& bar = *staff->GetMeasure(0);
    EXPECT_EQ(bar.GetParam(4), 7);
    std::vector<int> pitches;
    // The measure numbers its strings from 0 at the lowest pitch, the opposite way to the dialog's
    // list. Reading from 6 down to 0 puts the added 47 last; the other six keep the pitches the
    // dialog offered.
    for (int string = 6; string >= 0; --string)
        pitches.push_back(bar.GetTabStringPitch(string, 0));
    EXPECT_EQ(pitches, (std::vector<int>{76, 71, 67, 62, 57, 52, 47}));
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(app->Router().Update(kCmdEditUndo).Text(), "&Undo Staff properties\tCtrl+Z");
    ASSERT_TRUE(app->Router().Route(kCmdEditUndo));
    ASSERT_TRUE(document.SaveCopyTo((folder / "undone.diz").string()));
    EXPECT_EQ(Bytes(folder / "undone.diz"), Bytes(folder / "before.diz"));

    // The score's context menu opens the same dialog for the staff under the point; Cancel changes nothing.
    script.fill = [&](CDialog& dialog) {
        EXPECT_NE(dynamic_cast<CStaffPropDlg*>(&dialog), nullptr);
        return 2;
    };
    bool offered = false;
    // The timer is set before the click because the menu can hold up the click's handling until it
    // closes. The callback then runs while the menu is open, triggers the item and closes it.
    QTimer::singleShot(0, view, [&] {
        if (QMenu* menu = view->ContextMenu()) {
            for (QAction* action : menu->actions())
                if (action->objectName() == QStringLiteral("staffProperties")) {
                    offered = true;
                    action->trigger();
                }
            menu->close();
        }
    });
    QTest::mouseClick(area, Qt::RightButton, {}, at);
    // This also runs the callback if the click returned before it fired, while the local flag it
    // refers to still exists.
    QCoreApplication::processEvents();
    EXPECT_TRUE(offered);
    // Two dialogs came from the left click and one from the menu. The single edit was undone above
    // and Cancel adds none, so the undo count is 0.
    EXPECT_EQ(script.opened.size(), 3U);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 0);
    QTest::mouseMove(app->MainFrame(), QPoint(0, 0));
}

// A recognised page's staff, with its beams and ties, becomes guitar tablature through the dialog: the notation
// goes with its beams and ties in the one step, and its undo gives the bytes of before.
TEST_F(CPropertiesClickTest, ARecognisedStaffWithBeamsAndTiesBecomesTablatureInOneStep) {
    CCorvanelle4View* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAtZoom100("piano-300.diz", view));
    CCorvanelle4Doc& document = view->GetDocument();
    CStaff* staff = view->GetEditor()->GetCurrentPage()->GetLine(0)->GetFirstStaff()->GetStaff();
    ASSERT_NE(staff, nullptr);
    // Without spanning data on the staff the test would not exercise the removal of beams and
    // ties, so it stops here.
    ASSERT_FALSE(staff->GetSpanningData().empty()) << "the page's first staff holds beams";
    const QPoint at = FirstStaffGap(*view);
    app->PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeProperties);
    QWidget* area = view->viewport();
    script.fill = [&](CDialog& dialog) {
        auto& shown = dynamic_cast<CStaffPropDlg&>(dialog);
        shown.ApplyTypeBox()->click();
        // Entry 1 of the list needs no string setup, so the custom dialog stays closed and a
        // single dialog is counted. The measure then reports 6 strings, where the custom tablature
        // had 7.
        shown.TypeList()->setCurrentIndex(1);
        return 1;
    };
    QTest::mouseMove(area, at);
    QTest::mouseClick(area, Qt::LeftButton, {}, at);
    ASSERT_EQ(script.opened.size(), 1U) << "no message: the change was applied";
    EXPECT_TRUE(staff->IsTablature());
    EXPECT_EQ(staff->GetMeasure(0)->GetParam(4), 6);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(app->Router().Update(kCmdEditUndo).Text(), "&Undo Staff properties\tCtrl+Z");
    ASSERT_TRUE(app->Router().Route(kCmdEditUndo));
    ASSERT_TRUE(document.SaveCopyTo((folder / "undone.diz").string()));
    // Equal bytes show that the undo brought back the notes together with the beams and ties that
    // the change took away.
    EXPECT_EQ(Bytes(folder / "undone.diz"), Bytes(folder / "before.diz"));
    QTest::mouseMove(app->MainFrame(), QPoint(0, 0));
}

}  // namespace
}  // namespace corv
