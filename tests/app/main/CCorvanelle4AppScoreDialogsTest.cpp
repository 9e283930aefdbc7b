// The small score-wide dialogs reached as the user reaches them: through the main window's menus, with a script
// that fills the dialog's controls and presses OK, and the results checked on the score and its undo list.

#include "app/main/CAssociateDlg.h"
#include "app/main/CCorvanelle4App.h"
#include "app/main/CInstrumentTemplatesDlg.h"
#include "app/main/CMainFrame.h"
#include "app/main/MenuActions.h"
#include "app/main/PrivateHome.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/main/ScoreViewCommands.h"
#include "app/main/ScoreViewKeyFilter.h"
#include "app/main/ScoreViewOptions.h"
#include "app/main/SmallEditingDialogs.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CScoreViewKeys.h"
#include "app/shell/CStatusPaneStates.h"
#include "app/shell/CViewRuler.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/CNativePlaybackSetupDialog.h"
#include "app/ui/CSelectAutoDrumPtrn.h"
#include "app/ui/IDialogScript.h"
#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "doctables/CDrumTrackList.h"
#include "editor/CScoreEditor.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "layout/ViewMode.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "playback/CMidiPlayback.h"
#include "playback/CNativeSoundsPlayer.h"
#include "playback/MidiDeviceSelection.h"
#include "playback/RepeatScore.h"
#include "playback/WaveCheck.h"
#include "properties/CIniSettingsStore.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "support/TempFolder.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "view/CCorvanelle4View.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";

class CScript : public IDialogScript {
public:
    int MessageBox(const std::string&, const std::string&, int) override { return 1; }
    int CheckedMessageBox(const std::string&, int&) override { return 0; }
    std::optional<std::string> SaveFileName(const std::string&, int& filterIndex) override {
        filterIndex = 1;
        return savePath;
    }
    std::optional<std::string> OpenFileName() override { return openPath; }
    bool NewDocumentDialog() override { return false; }
    std::vector<std::string> OpenFileNames() override { return imageFiles; }
    int ScoreDialog(CDialog& dialog) override {
        ++dialogs;
        return fill ? fill(dialog) : 2;
    }
    void VstSetupDialog(QDialog& dialog) override {
        if (vstSetup)
            vstSetup(dynamic_cast<CNativePlaybackSetupDialog&>(dialog));
    }

    // Sets the dialog's controls and answers 1 for OK; none: Cancel.
    std::function<int(CDialog&)> fill;
    int dialogs = 0;
    std::optional<std::string> savePath;  // none: Save As is cancelled
    std::optional<std::string> openPath;  // none: the open-file dialog is cancelled
    std::function<void(CNativePlaybackSetupDialog&)> vstSetup;
    std::vector<std::string> imageFiles;
};

using test::ChooseMenuItem;
using test::MenuAction;

// The score pane of the active score window, and its editor.
CCorvanelle4View* ScorePane(CCorvanelle4App& app) {
    auto* frame = dynamic_cast<CDIZFrame*>(app.MainFrame()->MdiArea()->activeSubWindow());
    if (frame == nullptr)
        return nullptr;
    return dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
}

CScoreEditor* Editor(CCorvanelle4App& app) {
    CCorvanelle4View* view = ScorePane(app);
    return view != nullptr ? view->GetEditor() : nullptr;
}

class CCorvanelle4AppScoreDialogsTest : public testing::Test {
protected:
    CCorvanelle4AppScoreDialogsTest() { fs::copy_file(kSong, m_folder / "Song.diz"); }
    void Start(CCorvanelle4App& app) {
        ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, (m_folder / "Song.diz").string()}));
        ASSERT_NE(app.DocumentAt(0), nullptr);
        ASSERT_NE(app.DocumentAt(0)->GetScore(), nullptr);
    }

    test::CTempFolder m_folder;
    CScript script;

private:
    test::CPrivateHome m_home{m_folder};
};

TEST_F(CCorvanelle4AppScoreDialogsTest, ScoreHeaderFromTheEditMenuChangesTheTitleAsOneUndoStep) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    const std::string title = score.GetTitle();
    script.fill = [](CDialog& dialog) {
        auto& header = dynamic_cast<CFirstPageDlg&>(dialog);
        EXPECT_EQ(header.Edit(CFirstPageValues::kTitle)->text(), QStringLiteral("Song"));
        header.Edit(CFirstPageValues::kTitle)->setText(QStringLiteral("Evening Song"));
        header.Edit(CFirstPageValues::kComposer)->setText(QStringLiteral("A. Composer"));
        return 1;
    };
    ChooseMenuItem(app, kCmdScoreHeader);
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_EQ(score.GetTitle(), "Evening Song");
    EXPECT_EQ(score.GetComposer(), "A. Composer");
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Change header\tCtrl+Z");
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(score.GetTitle(), title);

    const int edits = document.GetHistory().GetEditCount();
    script.fill = nullptr;  // Cancel: no edit
    ChooseMenuItem(app, kCmdScoreHeader);
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits);
    EXPECT_EQ(score.GetTitle(), title);
    app.ExitInstance();
}

// "Set Font..." of the title: the font and the colour chosen become the score's title style (text style 2) in
// the same undo step as the header's texts, and are saved with the document.
TEST_F(CCorvanelle4AppScoreDialogsTest, ScoreHeaderSetsTheTitleFontAndColourAndTheDocumentSavesThem) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    ASSERT_GT(score.GetTextStyles().GetSize(), kTextStyleComposer);
    const tagETextStyle title = score.GetTextStyles().GetAt(kTextStyleTitle);
    const tagETextStyle composer = score.GetTextStyles().GetAt(kTextStyleComposer);
    bool chose = false;
    script.fill = [&](CDialog& dialog) {
        auto& header = dynamic_cast<CFirstPageDlg&>(dialog);
        EXPECT_EQ(header.FontButton(CFirstPageValues::kPartName), nullptr);
        QPushButton* button = header.FontButton(CFirstPageValues::kTitle);
        EXPECT_NE(button, nullptr);
        if (button == nullptr)
            return 2;
        EXPECT_EQ(button->text(), QStringLiteral("Set Font..."));
        // The user picks a face, a size, bold italic and a colour.
        QTimer::singleShot(0, [&] {
            auto* chooser = dynamic_cast<CTextFontDlg*>(QApplication::activeModalWidget());
            chose = chooser != nullptr;
            if (chooser == nullptr)
                return;
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPointSize(18);
            font.setBold(true);
            font.setItalic(true);
            chooser->FontChooser()->setCurrentFont(font);
            chooser->SetColour(0x2040C0);
            chooser->accept();
        });
        button->click();
        return 1;
    };
    ChooseMenuItem(app, kCmdScoreHeader);
    ASSERT_TRUE(chose) << "no font window opened";
    const tagETextStyle& changed = score.GetTextStyles().GetAt(kTextStyleTitle);
    EXPECT_EQ(changed.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(changed.lfHeight, -24) << "18 points are 24 ninety-sixths of an inch";
    EXPECT_EQ(changed.lfWeight, 700);
    EXPECT_EQ(changed.lfItalic, 1);
    EXPECT_EQ(changed.colour, 0x2040C0u);
    EXPECT_EQ(changed.GetName(), title.GetName()) << "the style keeps its name";
    EXPECT_TRUE(score.GetTextStyles().GetAt(kTextStyleComposer) == composer);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Change header\tCtrl+Z");

    // Saved and read back as the program reads documents.
    const fs::path saved = m_folder / "Fonts.diz";
    script.savePath = saved.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileSaveAs));
    ASSERT_TRUE(fs::exists(saved));
    CStandaloneScoreDocument reader;
    CDizReadStream in(saved.string(), &reader);
    ASSERT_TRUE(in.LoadFile());
    CScore loaded;
    ASSERT_EQ(loaded.LoadFromStream(&reader, in), ScoreLoadStatus::Loaded);
    EXPECT_TRUE(loaded.GetTextStyles().GetAt(kTextStyleTitle) == changed);

    // One undo takes the font back with the header.
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_TRUE(score.GetTextStyles().GetAt(kTextStyleTitle) == title);

    // A font window left with Cancel changes nothing.
    script.fill = [&](CDialog& dialog) {
        auto& header = dynamic_cast<CFirstPageDlg&>(dialog);
        QTimer::singleShot(0, [] {
            if (auto* chooser = dynamic_cast<CTextFontDlg*>(QApplication::activeModalWidget())) {
                chooser->SetColour(0xFF);
                chooser->reject();
            }
        });
        header.FontButton(CFirstPageValues::kComposer)->click();
        return 1;
    };
    ChooseMenuItem(app, kCmdScoreHeader);
    EXPECT_TRUE(score.GetTextStyles().GetAt(kTextStyleComposer) == composer);
    app.ExitInstance();
}

TEST_F(CCorvanelle4AppScoreDialogsTest, BracketingMenuGroupsTheStavesAndMarksTheChosenKind) {
    CCorvanelle4App app(&script);
    Start(app);
    CScore& score = *app.DocumentAt(0)->GetScore();
    auto* part = dynamic_cast<CPart*>(score.GetPart(0));
    ASSERT_NE(part, nullptr);
    const CSystemManager& manager = *part->GetSystemManager();
    ASSERT_GE(manager.GetStaffCount(), 1);
    ChooseMenuItem(app, kCmdBracketingGrandStaff);
    const int last = manager.GetStaffCount() - 1;
    EXPECT_EQ(manager.GetStaff(0)->GetGrouping() & 0x770u, last == 0 ? 0x700u : 0x300u);
    EXPECT_EQ(manager.GetStaff(last)->GetGrouping() & 0x770u, last == 0 ? 0x700u : 0x500u);
    app.Router().UpdateActions();
    EXPECT_TRUE(MenuAction(app.MainFrame()->menuBar(), kCmdBracketingGrandStaff)->isChecked());
    EXPECT_FALSE(MenuAction(app.MainFrame()->menuBar(), kCmdBracketingNone)->isChecked());
    ChooseMenuItem(app, kCmdBracketingNone);
    EXPECT_EQ(manager.GetStaff(0)->GetGrouping() & 0x770u, 0u);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Change bracketing\tCtrl+Z");
    app.ExitInstance();
}

TEST_F(CCorvanelle4AppScoreDialogsTest, AddEmptyPagesAndGoToReachTheNewPage) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    const int pages = score.GetPageCount();
    script.fill = [](CDialog& dialog) {
        auto& add = dynamic_cast<CAddEmptyPagesDlg&>(dialog);
        add.LinesSpin()->setValue(40);
        add.BarsSpin()->setValue(2);
        return 1;
    };
    ChooseMenuItem(app, kCmdAddEmptyPages);
    EXPECT_GT(score.GetPageCount(), pages);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Add empty pages\tCtrl+Z");

    const int last = score.GetPageCount();
    script.fill = [last](CDialog& dialog) {
        auto& goTo = dynamic_cast<CGotoDlg&>(dialog);
        goTo.KindRadio(CGotoValues::kPage)->click();
        goTo.NumberEdit()->setValue(last + 5);  // clamped to the last page
        return 1;
    };
    ChooseMenuItem(app, kCmdGoTo);
    EXPECT_EQ(CGotoValues::RememberedKind(), CGotoValues::kPage);
    CScoreEditor* editor = Editor(app);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetCurrentPageListIndex(), last - 1);

    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(score.GetPageCount(), pages);
    app.ExitInstance();
}

// "Open target in new view" opens a second window of the document at the target; the first stays where it was.
TEST_F(CCorvanelle4AppScoreDialogsTest, GoToWithTheNewViewOptionOpensASecondWindowAtTheTarget) {
    CCorvanelle4App app(&script);
    Start(app);
    CScore& score = *app.DocumentAt(0)->GetScore();
    script.fill = [](CDialog& dialog) {
        auto& add = dynamic_cast<CAddEmptyPagesDlg&>(dialog);
        add.LinesSpin()->setValue(40);
        return 1;
    };
    ChooseMenuItem(app, kCmdAddEmptyPages);
    const int pages = score.GetPageCount();
    ASSERT_GT(pages, 1);
    CScoreEditor* first = Editor(app);
    ASSERT_NE(first, nullptr);
    const int firstPage = first->GetCurrentPageListIndex();
    const auto windows = [&app] { return app.MainFrame()->MdiArea()->subWindowList().size(); };
    const auto before = windows();
    script.fill = [pages](CDialog& dialog) {
        auto& goTo = dynamic_cast<CGotoDlg&>(dialog);
        goTo.KindRadio(CGotoValues::kPage)->click();
        goTo.NumberEdit()->setValue(pages);
        goTo.NewViewBox()->setChecked(true);
        return 1;
    };
    ChooseMenuItem(app, kCmdGoTo);
    EXPECT_EQ(windows(), before + 1);
    CScoreEditor* second = Editor(app);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetCurrentPageListIndex(), pages - 1);
    EXPECT_EQ(first->GetCurrentPageListIndex(), firstPage);
    app.ExitInstance();
}

TEST_F(CCorvanelle4AppScoreDialogsTest, UnifyScoreStoresItsLaunchChoiceWhateverTheAnswer) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    app.SetPrefBool(kPrefLaunchUnifyScore, true);
    script.fill = [](CDialog& dialog) {
        auto& unify = dynamic_cast<CUnifyScoreDlg&>(dialog);
        EXPECT_FALSE(unify.Box(4)->isChecked()) << "launching after recognition is on";
        unify.Box(4)->click();
        return 2;  // Cancel
    };
    const int edits = document.GetHistory().GetEditCount();
    ChooseMenuItem(app, kCmdUnifySignatures);
    EXPECT_FALSE(app.GetPrefBool(kPrefLaunchUnifyScore));
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits);

    script.fill = [](CDialog& dialog) {
        auto& unify = dynamic_cast<CUnifyScoreDlg&>(dialog);
        EXPECT_TRUE(unify.Box(4)->isChecked());
        unify.Box(4)->click();
        unify.Box(1)->click();  // time signatures too
        return 1;
    };
    ChooseMenuItem(app, kCmdUnifySignatures);
    EXPECT_TRUE(app.GetPrefBool(kPrefLaunchUnifyScore));
    EXPECT_FALSE(document.IsBusy());
    app.ExitInstance();
}

// Unify Score first drops the key signatures that repeat the key in force, even with every option off.
TEST_F(CCorvanelle4AppScoreDialogsTest, UnifyScoreDropsRepeatedKeySignatures) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    auto* part = dynamic_cast<CPart*>(&score.GetPart(0)->GetPartObject());
    ASSERT_NE(part, nullptr);
    CStaff& staff = *part->GetSystemManager()->GetStaff(0);
    ASSERT_GE(staff.GetMeasureCount(), 2);
    for (int bar = 0; bar < 2; ++bar) {
        InsertKeySignature(nullptr, static_cast<TObjectId>(++*score.GetIdCounter()), *staff.GetMeasure(bar))
            ->SetKey(2, CKeySignatureChunk::kSharps, true);
    }
    staff.RelinkKeySignatures();
    script.fill = [](CDialog& dialog) {
        dynamic_cast<CUnifyScoreDlg&>(dialog).Box(0)->click();  // key signatures off
        return 1;
    };
    ChooseMenuItem(app, kCmdUnifySignatures);
    EXPECT_TRUE(staff.GetMeasure(0)->OwnsKeySignature());
    EXPECT_FALSE(staff.GetMeasure(1)->OwnsKeySignature());
    ASSERT_TRUE(document.GetHistory().Undo());
    EXPECT_TRUE(staff.GetMeasure(1)->OwnsKeySignature());
    app.ExitInstance();
}

TEST_F(CCorvanelle4AppScoreDialogsTest, FormatScoreSetsTheStaffSpacingOfEverySystem) {
    CCorvanelle4App app(&script);
    Start(app);
    CScore& score = *app.DocumentAt(0)->GetScore();
    app.SetPrefInt(kPrefDisplayUnits, 1);
    script.fill = [](CDialog& dialog) {
        auto& format = dynamic_cast<CFormatScoreDlg&>(dialog);
        format.SpacingBox()->click();
        format.OverStaffEdit()->setValue(1.5);  // centimetres
        return 1;
    };
    ChooseMenuItem(app, kCmdFormatScore);
    auto* part = dynamic_cast<CPart*>(score.GetPart(0));
    ASSERT_NE(part, nullptr);
    for (const CSystem* system : part->GetSystemManager()->GetSystems()) {
        for (const CMeasure* measure : system->GetMeasures()) {
            if (measure != nullptr) {
                EXPECT_EQ(measure->GetParam(0), 5400);
            }
        }
    }
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Format score\tCtrl+Z");
    app.ExitInstance();
}

TEST_F(CCorvanelle4AppScoreDialogsTest, AssociateImageFilesGivesThePageItsImage) {
    CCorvanelle4App app(&script);
    Start(app);
    CScore& score = *app.DocumentAt(0)->GetScore();
    const fs::path scan = m_folder / "scan.tif";
    std::vector<std::unique_ptr<RasterImage>> pages;
    std::vector<const RasterImage*> images;
    for (int i = 0; i < 2; ++i) {
        pages.push_back(NewBilevelImage(40, 30));
        images.push_back(pages.back().get());
    }
    ASSERT_EQ(SaveImageArray(scan, images, kSaveTiffGroup4), RasterStatus::kRasterOk);
    script.imageFiles = {scan.string()};
    script.fill = [](CDialog& dialog) {
        auto& associate = dynamic_cast<CAssociateDlg&>(dialog);
        associate.OnLoadImage();
        associate.SelectImageRow(1);
        associate.SelectPageRow(0);
        associate.OnAssociate();
        return 1;
    };
    ChooseMenuItem(app, kCmdAssociateImages);
    auto* part = dynamic_cast<CPart*>(score.GetPart(0));
    ASSERT_NE(part, nullptr);
    std::string path;
    int page = -1;
    ASSERT_TRUE(part->GetPageImage(0, path, page));
    EXPECT_EQ(path, scan.string());
    EXPECT_EQ(page, 1) << "the second page, counted from 0";
    EXPECT_TRUE(app.DocumentAt(0)->IsModified());
    app.ExitInstance();
}

// The whole score as saved, to compare the score before an edit with the score after its undo.
std::vector<std::uint8_t> SavedBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    const auto bytes = out.Bytes();
    return {bytes.begin(), bytes.end()};
}

TEST_F(CCorvanelle4AppScoreDialogsTest, InstrumentTemplatesFromTheEditMenuAreOneUndoStep) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    const std::vector<std::uint8_t> before = SavedBytes(score);
    const int templates = score.GetInstrumentTemplates().GetCount();
    script.fill = [](CDialog& dialog) {
        auto& window = dynamic_cast<CInstrumentTemplatesDlg&>(dialog);
        window.findChild<QPushButton*>(QStringLiteral("add"))->click();
        auto* name = window.findChild<QLineEdit*>(QStringLiteral("cellEdit"));
        EXPECT_NE(name, nullptr) << "Add opens the name editor";
        if (name != nullptr) {
            EXPECT_EQ(name->text(), QStringLiteral("Piano"));
            name->setText(QStringLiteral("Celesta"));
        }
        window.accept();  // commits the editor only
        EXPECT_NE(window.result(), QDialog::Accepted);
        return 1;  // the second OK closes the dialog
    };
    ChooseMenuItem(app, kCmdInstrumentTemplates);
    EXPECT_EQ(script.dialogs, 1);
    ASSERT_EQ(score.GetInstrumentTemplates().GetCount(), templates + 1);
    EXPECT_EQ(score.GetInstrumentTemplates().GetName(templates), "Celesta");
    EXPECT_EQ(score.GetInstrumentTemplates().GetAbbreviation(templates), "Pia");
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Change score voices\tCtrl+Z");
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(SavedBytes(score), before) << "the undo gives the document of before";

    const int edits = document.GetHistory().GetEditCount();
    script.fill = nullptr;  // Cancel: no edit
    ChooseMenuItem(app, kCmdInstrumentTemplates);
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits);
    app.ExitInstance();
}

// Edit > Automatic Drum Track...: the dialog lists the shipped styles; a style inserted from measure 2 and OK
// become the score's drum track as one undo step, whose undo gives the document of before. Cancel changes nothing.
TEST_F(CCorvanelle4AppScoreDialogsTest, AutomaticDrumTrackFromTheEditMenuIsOneUndoStep) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    const std::vector<std::uint8_t> before = SavedBytes(score);
    ASSERT_EQ(score.GetDrumTrack().CountNamed(), 0);
    std::vector<std::string> listed;
    script.fill = [&listed](CDialog& dialog) {
        auto& drums = dynamic_cast<CSelectAutoDrumPtrn&>(dialog);
        QTreeWidget* styles = drums.StyleList();
        for (int row = 0; row < styles->topLevelItemCount(); ++row)
            listed.push_back(styles->topLevelItem(row)->text(0).toStdString());
        const QList<QTreeWidgetItem*> rock = styles->findItems(QStringLiteral("Rock"), Qt::MatchExactly, 0);
        EXPECT_EQ(rock.size(), 1);
        if (rock.isEmpty())
            return 2;
        styles->setCurrentItem(rock.front());
        drums.FromMeasure()->setValue(2);
        drums.OnInsert();
        return 1;
    };
    ChooseMenuItem(app, kCmdAutomaticDrumTrack);
    EXPECT_EQ(script.dialogs, 1);
    for (const char* shipped : {"Latin", "Pop", "Rock", "Swing", "Waltz"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), shipped), listed.end()) << shipped;
    ASSERT_EQ(score.GetDrumTrack().CountNamed(), 1);
    bool rockFromTwo = false;
    for (const CDrumData& entry : score.GetDrumTrack().Entries())
        rockFromTwo = rockFromTwo || (entry.GetName() == "Rock" && entry.GetFirstMeasure() == 1);
    EXPECT_TRUE(rockFromTwo);
    EXPECT_NE(score.GetDrumTrackPart(), nullptr);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Change automatic drum track pattern\tCtrl+Z");
    EXPECT_NE(SavedBytes(score), before);
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(SavedBytes(score), before) << "the undo gives the document of before";

    const int edits = document.GetHistory().GetEditCount();
    script.fill = nullptr;  // Cancel: no edit
    ChooseMenuItem(app, kCmdAutomaticDrumTrack);
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits);
    EXPECT_EQ(score.GetDrumTrack().CountNamed(), 0);
    app.ExitInstance();
}

// The Repeats dialog's way in: with the palette's "Start of alternative repetition" tool, a click on a barline in
// the score window opens the dialog with the barline's endings; ticking endings 1 and 2 and OK stores them on the
// barline as one undo step "Insert alt repeat", and the palette moves on to the ending's end.
TEST_F(CCorvanelle4AppScoreDialogsTest, AClickWithTheEndingToolOnABarlineOpensTheRepeatsDialog) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    CCorvanelle4View* view = ScorePane(app);
    ASSERT_NE(view, nullptr);
    app.MainFrame()->resize(1200, 900);
    QCoreApplication::processEvents();
    ASSERT_TRUE(app.Router().Route(kCmdZoom100));
    view->ScrollToPosition(0, 0);
    CScoreEditor* editor = view->GetEditor();
    ASSERT_NE(editor, nullptr);
    editor->ResyncIfNeeded();

    // A barline between two bars of the first line, and where the window shows it.
    const CStaffLayout& row = *score.GetPageAt(0)->GetLine(0)->GetFirstStaff();
    const CLayoutBox* barlineBox = nullptr;
    CBarlineChunk* barline = nullptr;
    for (const int index : row.GetBarlineBoxIndices()) {
        const CLayoutBox& box = score.GetLayoutBoxPool()[index];
        auto* found = box.IsFree() || box.GetOwner() == nullptr
                          ? nullptr
                          : dynamic_cast<CBarlineChunk*>(&box.GetOwner()->GetLayoutObject());
        if (found != nullptr && found->GetLeftSystem() != nullptr && found->GetRightSystem() != nullptr &&
            (box.GetFlags() & CBarlineChunk::kBoxLineEnd) == 0) {
            barlineBox = &box;
            barline = found;
            break;
        }
    }
    ASSERT_NE(barline, nullptr);
    ASSERT_EQ(barline->GetEndingNumbers(), 0U);
    const CScorePage& page = *score.GetPageAt(0);
    const CRect sheet = view->PageRect(0);
    const CPoint scroll = view->GetScrollPosition();
    const std::int64_t x = std::int64_t{row.GetLeftX()} + (barlineBox->GetX1() + barlineBox->GetX2()) / 2;
    const std::int64_t y = row.StepToY((row.GetTopStep() + row.GetBottomStep()) / 2);
    const QPoint at(sheet.left + static_cast<int>(x * sheet.Width() / page.GetWidth()) - scroll.x,
                    sheet.top + static_cast<int>(y * sheet.Height() / page.GetHeight()) - scroll.y);

    ASSERT_TRUE(app.Router().Route(16468));  // Start of alternative repetition
    app.PaletteManager().SetEditModeFlags(CScoreEditor::kSelectFilter, kModeInsert);
    bool shownEmpty = false;
    script.fill = [&shownEmpty](CDialog& dialog) {
        auto& repeats = dynamic_cast<CAltEndRepDlg&>(dialog);
        shownEmpty = !repeats.EndingBox(1)->isChecked() && !repeats.EndingBox(2)->isChecked();
        repeats.EndingBox(1)->setChecked(true);
        repeats.EndingBox(2)->setChecked(true);
        return 1;
    };
    const int edits = document.GetHistory().GetEditCount();
    QWidget* area = view->viewport();
    QTest::mouseMove(area, at);
    QTest::mousePress(area, Qt::LeftButton, {}, at);
    QTest::mouseRelease(area, Qt::LeftButton, {}, at);
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_TRUE(shownEmpty);
    EXPECT_EQ(barline->GetEndingNumbers(), 0x3U);
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits + 1);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Insert alt repeat\tCtrl+Z");
    EXPECT_TRUE(app.PaletteManager().IsToolSelected(16469));
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(barline->GetEndingNumbers(), 0U);
    app.ExitInstance();
}

// Keys in the score pane reach the program's commands: 3 selects Note 1/4, Ctrl+2 the flat, X twice from Insert
// gives Delete without the tool, O selects and O again returns to Delete.
TEST_F(CCorvanelle4AppScoreDialogsTest, KeysInTheScorePaneSelectToolsAndModes) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4View* view = ScorePane(app);
    ASSERT_NE(view, nullptr);
    CPaletteManager& palettes = app.PaletteManager();
    palettes.SetEditModeFlags(CScoreEditor::kSelectFilter, kModeInsert);
    QTest::keyClick(view, Qt::Key_3);
    EXPECT_TRUE(palettes.IsToolSelected(16403));
    QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(palettes.IsToolSelected(16418));
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_EQ(palettes.EditMode() & CScoreEditor::kSelectFilter, kModeDelete);
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_EQ(palettes.GetSelectedPaletteTool(), 0);
    QTest::keyClick(view, Qt::Key_O);
    EXPECT_EQ(palettes.EditMode() & CScoreEditor::kSelectFilter, 0x100U);
    QTest::keyClick(view, Qt::Key_O);
    EXPECT_EQ(palettes.EditMode() & CScoreEditor::kSelectFilter, kModeDelete);
    app.ExitInstance();
}

// Edit > Special reaches the score pane from the menu and from its key: with nothing selected, Flip Stem (S)
// turns the stem direction that new notes take instead, and a second S turns it back; no undo step either way.
TEST_F(CCorvanelle4AppScoreDialogsTest, FlipStemWithoutASelectionTurnsTheStemsOfNewNotes) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4View* view = ScorePane(app);
    ASSERT_NE(view, nullptr);
    CPaletteManager& palettes = app.PaletteManager();
    const std::uint32_t stems = palettes.EditMode() & 0x3;
    const int edits = app.DocumentAt(0)->GetHistory().GetEditCount();
    ChooseMenuItem(app, CCorvanelle4View::kCmdFlipStem);
    EXPECT_EQ(palettes.EditMode() & 0x3, stems ^ 0x3);
    QTest::keyClick(view, Qt::Key_S);
    EXPECT_EQ(palettes.EditMode() & 0x3, stems);
    EXPECT_EQ(app.DocumentAt(0)->GetHistory().GetEditCount(), edits);
    for (const int command :
         {CCorvanelle4View::kCmdBeamNotes, CCorvanelle4View::kCmdSplitVoices, CCorvanelle4View::kCmdSwapStems,
          CCorvanelle4View::kCmdHalfBeamDirection, CCorvanelle4View::kCmdDeleteSelectedArticulations})
        ChooseMenuItem(app, command);
    EXPECT_EQ(app.DocumentAt(0)->GetHistory().GetEditCount(), edits);
    app.ExitInstance();
}

// The view's own keys: Shift+3 chooses Rest 1/4 and, once Shift is up again, Insert mode; Down alone scrolls a
// line and leaves the score alone, Ctrl+Down moves the selection a step as one undo step; F3 shows the
// Articulations bar when it is hidden and leaves it shown. (The Nudge held while Shift is down is
// ShiftKeepsTheTemporaryNudgeAcrossARest below: here the palettes ask the display whether Shift is down.)
TEST_F(CCorvanelle4AppScoreDialogsTest, ShiftArrowAndFunctionKeysInTheScorePane) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4View* view = ScorePane(app);
    ASSERT_NE(view, nullptr);
    CPaletteManager& palettes = app.PaletteManager();
    palettes.SetEditModeFlags(CScoreEditor::kSelectFilter, kModeInsert);
    QTest::keyClick(view, Qt::Key_3);
    ASSERT_TRUE(palettes.IsToolSelected(16403));
    QTest::keyClick(view, Qt::Key_3, Qt::ShiftModifier);
    QTest::keyRelease(view, Qt::Key_Shift);
    EXPECT_EQ(palettes.EditMode() & (kExclusiveModes | kModeTemporaryTool), kModeInsert);
    EXPECT_TRUE(palettes.IsToolSelected(16425));
    EXPECT_FALSE(palettes.IsToolSelected(16403));

    CCorvanelle4Doc& document = *app.DocumentAt(0);
    view->SetZoomFactor(400);
    QApplication::processEvents();
    const int edits = document.GetHistory().GetEditCount();
    const int top = view->verticalScrollBar()->value();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_GT(view->verticalScrollBar()->value(), top);
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits);

    CScoreEditor* editor = view->GetEditor();
    ASSERT_NE(editor, nullptr);
    // A quarter note put into the first line (the song's bars hold only its playback events), then selected.
    const CStaffLayout* row = editor->GetCurrentStaff();
    ASSERT_NE(row, nullptr);
    editor->InsertNoteEvent((row->GetLeftX() + row->GetRightX()) / 2, 4, 0x88004, 0, false, false, false);
    CStemChunk* chord = nullptr;
    CStaff* staff =
        dynamic_cast<CPart&>(document.GetScore()->GetPart(0)->GetPartObject()).GetSystemManager()->GetStaff(0);
    for (int m = 0; m < staff->GetMeasureCount() && chord == nullptr; ++m)
        for (CMeasureChunk* chunk : staff->GetMeasure(m)->GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk); event != nullptr && chord == nullptr)
                chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(0));
    ASSERT_NE(chord, nullptr);
    chord->Select();
    const std::int32_t pitch = chord->GetNotes().front()->GetPitch() & 0xFFFF;
    const int notes = document.GetHistory().GetEditCount();
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(document.GetHistory().GetEditCount(), notes + 1);
    EXPECT_EQ(chord->GetNotes().front()->GetPitch() & 0xFFFF, pitch - 1);
    app.Router().UpdateActions();
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Edit object's shape and position\tCtrl+Z");

    const int articulations = 3;
    if (palettes.IsBarVisible(articulations))
        palettes.ShowPalette(kFirstPaletteBar + articulations, 0);
    ASSERT_FALSE(palettes.IsBarVisible(articulations));
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_TRUE(palettes.IsBarVisible(articulations));
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_TRUE(palettes.IsBarVisible(articulations));
    app.ExitInstance();
}

// Shift held: the tools are put aside for the temporary Nudge; Shift+3 then chooses Rest 1/4 and the Nudge
// stays while Shift is down, with the rest put aside; Shift up brings the rest back in Insert mode.
TEST(ScoreViewKeyFilterTest, ShiftKeepsTheTemporaryNudgeAcrossARest) {
    CPaletteManager palettes;
    palettes.SetEditModeFlags(kExclusiveModes, kModeInsert);
    palettes.SelectPaletteTool(16403);
    QWidget pane;
    CScoreViewKeyFilter filter(
        [&palettes](int command) {
            palettes.SetEditModeFlags(kExclusiveModes, kModeInsert);
            return palettes.SelectPaletteTool(command);
        },
        [] { return false; });
    filter.SetPaletteManager(&palettes);
    pane.installEventFilter(&filter);
    const std::uint32_t modes = kExclusiveModes | kModeTemporaryTool;

    CScoreViewKeys::BeginTemporaryNudge(palettes);  // what the pane does when Shift goes down
    EXPECT_EQ(palettes.EditMode() & modes, kModeNudge | kModeTemporaryTool);
    EXPECT_EQ(palettes.GetSelectedPaletteTool(), 0);
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_NumberSign, Qt::ShiftModifier, 12, 0, 0, QStringLiteral("#"));
    QApplication::sendEvent(&pane, &shifted);  // Shift+3 on a layout that gives '#'; the top row's 3 is code 12
    EXPECT_EQ(palettes.EditMode() & modes, kModeNudge | kModeTemporaryTool);
    EXPECT_EQ(palettes.GetSelectedPaletteTool(), 0);
    CScoreViewKeys::EndTemporaryNudge(palettes);  // Shift up
    EXPECT_EQ(palettes.EditMode() & modes, kModeInsert);
    EXPECT_TRUE(palettes.IsToolSelected(16425));
    EXPECT_FALSE(palettes.IsToolSelected(16403));

    // Without the temporary Nudge, Shift+digit just chooses the rest; other shifted characters choose nothing.
    QTest::keyClick(&pane, Qt::Key_5, Qt::ShiftModifier);
    EXPECT_TRUE(palettes.IsToolSelected(16427));
    EXPECT_EQ(CScoreViewKeyFilter::ShiftedDigit(Qt::Key_Exclam, 10), '1');
    EXPECT_EQ(CScoreViewKeyFilter::ShiftedDigit(Qt::Key_ParenLeft, 18), '9');
    EXPECT_EQ(CScoreViewKeyFilter::ShiftedDigit(Qt::Key_ParenRight, 19), 0);
    EXPECT_EQ(CScoreViewKeyFilter::ShiftedDigit(Qt::Key_Exclam, 0), 0);
}

// The Edit menu's accelerators reach the router from the score pane (its menu texts only show them); while a text
// is typed in place they go on to the pane, and keys with other modifiers choose nothing.
TEST(ScoreViewKeyFilterTest, TheEditAcceleratorsRunTheirCommandsUnlessATextIsTyped) {
    std::vector<int> routed;
    bool typing = false;
    QWidget pane;
    CScoreViewKeyFilter filter(
        [&routed](int command) {
            routed.push_back(command);
            return true;
        },
        [&typing] { return typing; });
    pane.installEventFilter(&filter);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;
    } cases[] = {
        {Qt::Key_Z, Qt::ControlModifier, kCmdEditUndo},
        {Qt::Key_Backspace, Qt::AltModifier, kCmdEditUndo},
        {Qt::Key_Y, Qt::ControlModifier, kCmdEditRedo},
        {Qt::Key_Delete, Qt::NoModifier, CCorvanelle4View::kCmdEditClear},
        {Qt::Key_Delete, Qt::KeypadModifier, CCorvanelle4View::kCmdEditClear},
        {Qt::Key_Delete, Qt::ShiftModifier, CCorvanelle4View::kCmdEditCut},
        {Qt::Key_Insert, Qt::ControlModifier, CCorvanelle4View::kCmdEditCopy},
        {Qt::Key_Insert, Qt::ShiftModifier, CCorvanelle4View::kCmdEditPaste},
        {Qt::Key_A, Qt::ControlModifier, CCorvanelle4View::kCmdEditSelectAll},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier, 0},
        {Qt::Key_Backspace, Qt::NoModifier, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " with " << c.modifiers.toInt());
        routed.clear();
        QTest::keyClick(&pane, c.key, c.modifiers);
        EXPECT_EQ(routed, c.command != 0 ? std::vector<int>{c.command} : std::vector<int>{});
    }
    typing = true;
    routed.clear();
    QTest::keyClick(&pane, Qt::Key_Delete);
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(routed.empty());
}

// View > Show from the menu: each item sets its document property and marks itself; Measure Numbers off and on
// gives back the earlier choice (every staff), not the default.
TEST_F(CCorvanelle4AppScoreDialogsTest, ShowMenuItemsSetTheDocumentsDisplayOptions) {
    CCorvanelle4App app(&script);
    Start(app);
    IPropertiesOwner& properties = *app.DocumentAt(0)->GetDocumentProperties();
    const auto checked = [&app](int command) {
        app.Router().UpdateActions();
        QAction* action = MenuAction(app.MainFrame()->menuBar(), command);
        return action != nullptr && action->isChecked();
    };
    const struct {
        int command;
        std::int32_t property;
        std::int32_t value;
    } rows[] = {
        {kCmdPartNamesOnly, 8240, 1},
        {kCmdPartNumbers, 8240, 4},
        {kCmdPartNamesHidden, 8240, 5},
        {kCmdFirstSystemAbbreviations, 8240, 3},
        {kCmdPartNamesAndAbbreviations, 8240, 0},
        {kCmdLyricsHidden, 8247, 1},
        {kCmdLyricsShown, 8247, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        ChooseMenuItem(app, row.command);
        EXPECT_EQ(properties.GetPrefInt(row.property), row.value);
        EXPECT_TRUE(checked(row.command));
    }

    properties.SetPrefInt(8243, 1);
    ChooseMenuItem(app, kCmdMeasureNumbers);
    EXPECT_EQ(properties.GetPrefInt(8243), 0);
    EXPECT_FALSE(checked(kCmdMeasureNumbers));
    ChooseMenuItem(app, kCmdMeasureNumbers);
    EXPECT_EQ(properties.GetPrefInt(8243), 1);
    EXPECT_TRUE(checked(kCmdMeasureNumbers));

    const bool errors = properties.GetPrefBool(8252);
    ChooseMenuItem(app, kCmdErrorMeasures);
    EXPECT_NE(properties.GetPrefBool(8252), errors);
    EXPECT_EQ(checked(kCmdErrorMeasures), !errors);

    // Play as written flips between locked (0) and as written (1).
    const std::int32_t written = properties.GetPrefInt(kPropPlayAsWritten);
    ChooseMenuItem(app, kCmdPlayAsWritten);
    EXPECT_EQ(properties.GetPrefInt(kPropPlayAsWritten), written == 1 ? 0 : 1);
    EXPECT_EQ(checked(kCmdPlayAsWritten), written != 1);

    // Active Staff is the program's; the view modes are the score's, one marked at a time.
    const bool active = app.GetPrefBool(65);
    ChooseMenuItem(app, kCmdActiveStaff);
    EXPECT_NE(app.GetPrefBool(65), active);
    EXPECT_EQ(checked(kCmdActiveStaff), !active);
    CScore& score = *app.DocumentAt(0)->GetScore();
    const std::pair<int, ViewMode> modes[] = {{kCmdViewHorizontal, ViewMode::Horizontal},
                                              {kCmdViewFacing, ViewMode::Facing},
                                              {kCmdViewLongView, ViewMode::LongView},
                                              {kCmdViewVertical, ViewMode::Vertical}};
    for (const auto& [command, mode] : modes) {
        SCOPED_TRACE(command);
        ChooseMenuItem(app, command);
        EXPECT_EQ(score.GetViewMode(), mode);
        for (const auto& [other, ignored] : modes)
            EXPECT_EQ(checked(other), other == command) << other;
    }
    app.ExitInstance();
}

// The length in seconds `sox --i` reads from a sound file; -1 when it cannot read it.
double SoxSeconds(const fs::path& file) {
    const std::string command = "sox --i -D '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::atof(line) : -1;
}

// File > Save as .WAV renders the score through the MIDI-to-WAVE converter: the file proposed is the score's name
// with ".wav"; sox reads the WAVE file the score's length long; neither the WAVE file nor the temporary MIDI file
// lands in the recent-file list, and no temporary file is left beside the WAVE file.
TEST_F(CCorvanelle4AppScoreDialogsTest, SaveAsWaveRendersTheScoreWithoutTouchingTheRecentFiles) {
    CCorvanelle4App app(&script);
    Start(app);
    const std::vector<std::string> recent = app.RecentFiles();
    const fs::path wave = m_folder / "out" / "Song.wav";
    fs::create_directories(wave.parent_path());
    script.savePath = wave.string();
    ChooseMenuItem(app, kCmdSaveAsWave);
    ASSERT_TRUE(fs::exists(wave));
    const double seconds = SoxSeconds(wave);
    std::cout << "song.diz as WAVE: " << seconds << " s\n";
    // The song's bars at its tempo, and the converter's fade-out after the last note.
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 120.0);
    EXPECT_EQ(app.RecentFiles(), recent);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(wave.parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
    app.ExitInstance();
}

// File > Save as .WAV while the software-instrument player is the chosen output (the sine instrument, chosen before
// the program starts): the score is played and what the instrument plays is recorded, under the progress dialog,
// into the chosen file until playback ends. libsndfile reads it as 44100 Hz 16-bit stereo, and the performance's
// keys A B A B C are heard at their beats from the first sample on (the silence before the music is left out). The
// score already plays when the command comes: the recording still holds the whole piece.
TEST_F(CCorvanelle4AppScoreDialogsTest, SaveAsWaveRecordsWhatTheSoftwareInstrumentPlays) {
    {
        CIniSettingsStore store(CIniSettingsStore::DefaultPath());
        ASSERT_TRUE(store.WriteText("Settings", "720", std::string(CORV_TEST_PLUGINS) + "/sine.so\n"));
        ASSERT_TRUE(StoreMidiDeviceSelection(store, std::string(), "VST plugins\n"));
    }
    const fs::path source = m_folder / "Repeat.diz";
    ASSERT_TRUE(test::CRepeatScore().Save(source));
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    ASSERT_NE(app.Playback(), nullptr);
    const std::vector<std::string> outputs = ListMidiOutputNames(app.Playback()->Library());
    if (std::find(outputs.begin(), outputs.end(), "VST plugins") == outputs.end())
        GTEST_SKIP() << "the timer library was loaded in this process before the plug-in list was set (CTest runs "
                        "each test alone)";
    ASSERT_NE(CurrentNativeSoundsPlayer(), nullptr) << "the chosen output opens at start-up";
    const fs::path wave = m_folder / "out" / "Repeat.wav";
    fs::create_directories(wave.parent_path());
    script.savePath = wave.string();
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ChooseMenuItem(app, kCmdSaveAsWave);
    EXPECT_FALSE(app.Playback()->IsPlaying());
    EXPECT_EQ(app.Playback()->WaveWriter(), nullptr) << "the recording ended with playback";

    SF_INFO info{};
    SNDFILE* file = sf_open(wave.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<double> frames(static_cast<std::size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_double(file, frames.data(), info.frames), info.frames);
    sf_close(file);
    test::TWave sound{2, info.samplerate, 16, {}};
    for (std::size_t i = 0; i < frames.size(); i += 2)
        sound.mono.push_back(frames[i]);
    const double seconds = static_cast<double>(info.frames) / 44100.0;
    std::cout << "Repeat.diz recorded through the sine instrument: " << seconds << " s\n";
    // Six seconds of music, and what played while the progress dialog saw playback stop.
    EXPECT_GT(seconds, 5.5);
    EXPECT_LT(seconds, 8.0);
    test::ExpectEachNoteDominates(sound, {0, 1000, 2000, 3000, 5000}, test::CRepeatScore::PlayedKeys());
    app.ExitInstance();
    EXPECT_EQ(CurrentNativeSoundsPlayer(), nullptr) << "the player goes with the program";
}

// Playback > VST Playback Setup: a plug-in added and OK stores the list (property 1824) and the mod-wheel option
// (property 1825), though no player is open to apply it to; Cancel stores the option alone.
TEST_F(CCorvanelle4AppScoreDialogsTest, VstPlaybackSetupStoresThePluginListAndTheOption) {
    CCorvanelle4App app(&script);
    Start(app);
    script.openPath = std::string(CORV_TEST_PLUGINS) + "/sine.so";
    script.vstSetup = [](CNativePlaybackSetupDialog& dialog) {
        dialog.Button(CNativePlaybackSetupDialog::kAdd).click();
        EXPECT_FALSE(dialog.Button(CNativePlaybackSetupDialog::kApply).isEnabled());
        dialog.SetOption(1);
        dialog.accept();
    };
    ChooseMenuItem(app, kCmdVstPlaybackSetup);
    EXPECT_EQ(app.GetSettingString(kSettingVstPluginList), *script.openPath + "\n");
    EXPECT_TRUE(app.GetSettingBool(0x721));
    script.vstSetup = [](CNativePlaybackSetupDialog& dialog) {
        dialog.Button(CNativePlaybackSetupDialog::kAdd).click();
        dialog.SetOption(0);
        dialog.reject();
    };
    ChooseMenuItem(app, kCmdVstPlaybackSetup);
    EXPECT_EQ(app.GetSettingString(kSettingVstPluginList), *script.openPath + "\n") << "Cancel stores no list";
    EXPECT_FALSE(app.GetSettingBool(0x721)) << "the option is stored whatever the dialog ends with";
    app.ExitInstance();
}

// Save and Open MusicXML with a registered open command that quotes the program's path and holds "%1": the
// program gets exactly the chosen file as its one argument, and nothing in the file's name is run.
TEST_F(CCorvanelle4AppScoreDialogsTest, SaveAndOpenMusicXmlHandsTheProgramTheChosenFileAlone) {
    const fs::path program = m_folder / "Notation Program" / "run";
    const fs::path received = m_folder / "Notation Program" / "arguments.txt";
    fs::create_directories(program.parent_path());
    {
        std::ofstream out(program);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << received.string() << ".part\"\n"
            << "mv \"" << received.string() << ".part\" \"" << received.string() << "\"\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    CCorvanelle4App app(&script);
    Start(app);
    app.SetNotationProgramCommand("\"" + program.string() + "\" \"%1\"");
    const fs::path chosen = m_folder / "out" / "Song; $(touch pwned) 'x'.xml";
    fs::create_directories(chosen.parent_path());
    script.savePath = chosen.string();
    ChooseMenuItem(app, kCmdOpenInNotationProgram);
    for (int wait = 0; wait < 100 && !fs::exists(received); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(received));
    std::ifstream in(received);
    const std::string arguments((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(arguments, chosen.string() + "\n");
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_FALSE(fs::exists(chosen.parent_path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));

    // Cancelled: nothing is written and nothing starts.
    fs::remove(received);
    script.savePath.reset();
    EXPECT_FALSE(app.SaveActiveScoreAsMusicXmlAndOpen());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(received));
    app.ExitInstance();
}

TEST(SaveAndOpenMusicXmlTest, TheProposedNameDropsTheExtension) {
    EXPECT_EQ(ProposedMusicXmlName("/scores/Song.v2.diz", "Title"), "/scores/Song.v2");
    EXPECT_EQ(ProposedMusicXmlName("/scores.old/Song", "Title"), "/scores.old/Song");
    EXPECT_EQ(ProposedMusicXmlName("", "Sonata"), "Sonata");
    EXPECT_EQ(ProposedMusicXmlName("", ""), "Unnamed");
}

// The chosen file is replaced only once the new one is complete: a render that fails partway leaves the old
// file's bytes and no temporary file; one that succeeds replaces it.
TEST(SaveAsWaveTest, AFailedRenderLeavesTheOldFile) {
    test::CTempFolder folder;
    const fs::path target = folder / "take.wav";
    {
        std::ofstream old(target, std::ios::binary);
        old << "old take";
    }
    const auto contents = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto count = [&folder] {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path()))
            ++n;
        return n;
    };
    std::string renderedTo;
    EXPECT_FALSE(ReplaceWhenComplete(target.string(), [&renderedTo](const std::string& path) {
        renderedTo = path;
        std::ofstream(path, std::ios::binary) << "half";
        return false;
    }));
    EXPECT_NE(renderedTo, target.string());
    EXPECT_EQ(fs::path(renderedTo).parent_path(), target.parent_path());
    EXPECT_EQ(contents(target), "old take");
    EXPECT_EQ(count(), 1);

    EXPECT_TRUE(ReplaceWhenComplete(target.string(), [](const std::string& path) {
        std::ofstream(path, std::ios::binary) << "new take";
        return true;
    }));
    EXPECT_EQ(contents(target), "new take");
    EXPECT_EQ(count(), 1);
}

TEST(SaveAsWaveTest, TheProposedNameReplacesTheExtension) {
    const struct {
        const char* path;
        const char* title;
        const char* proposed;
    } cases[] = {
        {"/scores/Song.diz", "", "/scores/Song.wav"},
        {"/scores/my.song.diz", "", "/scores/my.song.wav"},
        {"/sco.res/Song", "", "/sco.res/Song.wav"},
        {"", "Untitled1", "Untitled1.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposedWaveName(c.path, c.title), c.proposed) << c.path;
}

// The events of the score's first staff that hold notes.
std::vector<CVerticalEventChunk*> EventsOfFirstStaff(CScore& score) {
    std::vector<CVerticalEventChunk*> events;
    auto* part = dynamic_cast<CPart*>(&score.GetPart(0)->GetPartObject());
    if (part == nullptr || part->GetSystemManager() == nullptr || part->GetSystemManager()->GetStaves().empty())
        return events;
    for (CMeasure* measure : part->GetSystemManager()->GetStaves().front()->GetMeasures())
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
                event != nullptr && event->GetAverageVelocity() > 0)
                events.push_back(event);
    return events;
}

// Playback > Graphical Controller: Velocity shows the velocity curve as a line and hides it again; Normalize
// Velocity draws two far-apart velocities toward their middle and Reset Velocity puts them back to the default,
// each as one undo step; on a score with nothing to change the commands leave the history alone.
TEST_F(CCorvanelle4AppScoreDialogsTest, GraphicalControllerCommandsFromThePlaybackMenu) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4View* view = ScorePane(app);
    ASSERT_NE(view, nullptr);
    CScoreEditor& editor = *view->GetEditor();
    CCorvanelle4Doc& document = *app.DocumentAt(0);

    ChooseMenuItem(app, CCorvanelle4View::kCmdVelocityController);
    EXPECT_TRUE(editor.IsVelocityController());
    EXPECT_TRUE(editor.IsControllerLineView());
    app.Router().UpdateActions();
    EXPECT_TRUE(MenuAction(app.MainFrame()->menuBar(), CCorvanelle4View::kCmdVelocityController)->isChecked());
    ChooseMenuItem(app, CCorvanelle4View::kCmdVelocityController);
    EXPECT_TRUE(editor.IsControllerInvisible());

    const int edits = document.GetHistory().GetEditCount();
    ChooseMenuItem(app, CCorvanelle4View::kCmdResetVelocity);
    ChooseMenuItem(app, CCorvanelle4View::kCmdResetTempo);
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits) << "nothing to reset";

    // Two quarter notes put into the first line (the song's bars hold only its playback events).
    const CStaffLayout* row = editor.GetCurrentStaff();
    ASSERT_NE(row, nullptr);
    const int width = row->GetRightX() - row->GetLeftX();
    editor.InsertNoteEvent(row->GetLeftX() + width / 3, 4, 0x88004, 0, false, false, false);
    editor.InsertNoteEvent(row->GetLeftX() + 2 * width / 3, 4, 0x88004, 0, false, false, false);
    const int inserted = document.GetHistory().GetEditCount();
    std::vector<CVerticalEventChunk*> events = EventsOfFirstStaff(*document.GetScore());
    ASSERT_GE(events.size(), 2U);
    ASSERT_TRUE(events[0]->SetNotesVelocityWithUndo(nullptr, 40));
    ASSERT_TRUE(events[1]->SetNotesVelocityWithUndo(nullptr, 100));
    ChooseMenuItem(app, CCorvanelle4View::kCmdNormalizeVelocity20 + 2);  // 60 percent
    EXPECT_EQ(document.GetHistory().GetEditCount(), inserted + 1);
    const int low = events[0]->GetAverageVelocity();
    const int high = events[1]->GetAverageVelocity();
    EXPECT_GT(low, 40);
    EXPECT_LT(high, 100);
    ChooseMenuItem(app, CCorvanelle4View::kCmdResetVelocity);
    EXPECT_EQ(document.GetHistory().GetEditCount(), inserted + 2);
    EXPECT_EQ(events[1]->GetAverageVelocity(), 85);
    ASSERT_TRUE(document.GetHistory().Undo());
    EXPECT_EQ(events[0]->GetAverageVelocity(), low);
    EXPECT_EQ(events[1]->GetAverageVelocity(), high);
    app.ExitInstance();
}

// The score pane's rulers show the current line's markers; a marker dropped on the vertical ruler (the line's
// top) moves the line's staves down as one undo step, and Undo brings them back.
TEST_F(CCorvanelle4AppScoreDialogsTest, ARulerMarkerDroppedInTheScorePaneIsOneUndoStep) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4View* view = ScorePane(app);
    ASSERT_NE(view, nullptr);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    document.UpdateAllViews(nullptr, 0);
    CViewRuler* vertical = view->Ruler(true);
    ASSERT_NE(vertical, nullptr);
    const int top = vertical->MarkerPosition(1024);
    ASSERT_GE(top, 0);
    const int staff = vertical->MarkerPosition(1280);
    ASSERT_GE(staff, 0);
    const int steps = document.GetHistory().GetUndoCount();
    view->OnRulerMarkerMoved(1024, top + 150);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), steps + 1);
    EXPECT_EQ(vertical->MarkerPosition(1280), staff + 150);
    ASSERT_TRUE(view->OnEditUndo());
    EXPECT_EQ(vertical->MarkerPosition(1280), staff);
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
