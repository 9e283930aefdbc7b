// The set-up dialogs reached as the user reaches them: through the Edit menu of the main window, with a script
// that works the dialog's window and presses OK, and the results checked on the score and its undo list.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CDIZSystemDlgWnd.h"
#include "app/main/CENFSpacingDlgWnd.h"
#include "app/main/CMainFrame.h"
#include "app/main/CScrollListView.h"
#include "app/main/CTransposeSheet.h"
#include "app/main/MenuActions.h"
#include "app/main/PrivateHome.h"
#include "app/main/SetupDialogCommands.h"
#include "app/main/SetupDialogSupport.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/IDialogScript.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "editor/CScoreEditor.h"
#include "editor/CTransposeJob.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/TempFolder.h"
#include "view/CCorvanelle4View.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";

class CScript : public IDialogScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return 1;
    }
    int CheckedMessageBox(const std::string&, int&) override { return 0; }
    std::optional<std::string> SaveFileName(const std::string&, int&) override { return std::nullopt; }
    std::optional<std::string> OpenFileName() override { return std::nullopt; }
    bool NewDocumentDialog() override { return false; }
    int ScoreDialog(CDialog& dialog) override {
        ++dialogs;
        return fill ? fill(dialog) : 2;
    }
    std::function<int(CDialog&)> fill;
    int dialogs = 0;
    std::vector<std::string> messages;
};

using test::ChooseMenuItem;
using test::MenuAction;

CScoreEditor* Editor(CCorvanelle4App& app) {
    auto* frame = dynamic_cast<CDIZFrame*>(app.MainFrame()->MdiArea()->activeSubWindow());
    if (frame == nullptr)
        return nullptr;
    auto* view = dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
    return view != nullptr ? view->GetEditor() : nullptr;
}

std::vector<std::uint8_t> SavedBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    const auto bytes = out.Bytes();
    return {bytes.begin(), bytes.end()};
}

class CCorvanelle4AppSetupDialogsTest : public testing::Test {
protected:
    CCorvanelle4AppSetupDialogsTest() { fs::copy_file(kSong, m_folder / "Song.diz"); }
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

// Typing a system spacing in the Staff Spacing window changes the score while the window is open; OK keeps it
// as one step "Change spacing", whose undo gives the opened bytes back. Cancel after typing changes nothing.
TEST_F(CCorvanelle4AppSetupDialogsTest, StaffSpacingFromTheEditMenuIsOneUndoStep) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    CScoreEditor* editor = Editor(app);
    ASSERT_NE(editor, nullptr);
    const std::vector<std::uint8_t> before = SavedBytes(score);
    const int edits = document.GetHistory().GetEditCount();

    std::int32_t spacingWhileOpen = -1;
    script.fill = [&](CDialog& dialog) {
        auto& window = dynamic_cast<CENFSpacingDlgWnd&>(dialog);
        QLineEdit* spacing = window.Edit(CENFSpacingDlg::kEditSystemSpacing);
        EXPECT_NE(spacing, nullptr);
        if (spacing != nullptr)
            spacing->setText(QStringLiteral("9"));
        spacingWhileOpen = editor->GetCurrentLine()->GetFirstSystem()->GetSpacingParam(0);
        return 1;
    };
    ChooseMenuItem(app, kCmdStaffSpacing);
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_EQ(spacingWhileOpen, 8229) << "9 tenths of an inch, applied while typing";
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits + 1);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Change spacing\tCtrl+Z");
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(SavedBytes(score), before);

    // Cancel takes back what was typed.
    script.fill = [&](CDialog& dialog) {
        auto& window = dynamic_cast<CENFSpacingDlgWnd&>(dialog);
        window.Edit(CENFSpacingDlg::kEditSystemSpacing)->setText(QStringLiteral("12"));
        EXPECT_EQ(editor->GetCurrentLine()->GetFirstSystem()->GetSpacingParam(0), 10972);
        return 2;
    };
    ChooseMenuItem(app, kCmdStaffSpacing);
    EXPECT_EQ(SavedBytes(score), before);
    EXPECT_FALSE(document.GetOperationRecorder()->IsRecording());
    app.ExitInstance();
}

// The recognition summary's "Open Super System" opens the System Manager under "Super", where names are edited
// in the list: a name typed over the first staff's name cell and OK rename the staff as one step "System manager
// changes", whose undo gives the opened bytes back. Edit > System Manager... afterwards opens under "Active".
TEST_F(CCorvanelle4AppSetupDialogsTest, TheSystemManagerRenamesAStaffFromTheList) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    CScoreEditor* editor = Editor(app);
    ASSERT_NE(editor, nullptr);
    CStaff* staff = editor->ResyncAndGetCurrent()->GetSystemManager()->GetNonOssiaStaff(0);
    ASSERT_NE(staff, nullptr);
    const std::vector<std::uint8_t> before = SavedBytes(score);

    int controlling = -1;
    script.fill = [&](CDialog& dialog) {
        auto& window = dynamic_cast<CDIZSystemDlgWnd&>(dialog);
        controlling = window.Controlling()->currentIndex();
        // The name column starts 12 dialog units in.
        const int x = DialogUnitsOf(*app.MainFrame()).ToPixelsX(30);
        QTest::mouseClick(window.List(), Qt::LeftButton, {}, QPoint(x, 4));
        EXPECT_TRUE(window.NameEditor()->isVisibleTo(&window)) << "the click opens the name editor";
        window.NameEditor()->setEditText(QStringLiteral("Descant"));
        window.accept();  // stores the cell only
        EXPECT_NE(window.result(), QDialog::Accepted);
        return 1;
    };
    app.RequestSuperSystem();
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_EQ(controlling, CDIZSystemDlg::kSuper);
    EXPECT_EQ(staff->GetName(), "Descant");
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo System manager changes\tCtrl+Z");
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(SavedBytes(score), before);

    script.fill = [&](CDialog& dialog) {
        controlling = dynamic_cast<CDIZSystemDlgWnd&>(dialog).Controlling()->currentIndex();
        return 2;
    };
    ChooseMenuItem(app, kCmdSystemManager);
    EXPECT_EQ(controlling, CDIZSystemDlg::kActive);
    EXPECT_EQ(SavedBytes(score), before);
    app.ExitInstance();
}

// "Apply to New" in the System Manager: the second staff taken out of the line with Visibility ticked makes a new
// untitled window whose part has one staff fewer, as one undo step "System manager changes" there. The opened
// score keeps its staves and its undo list.
TEST_F(CCorvanelle4AppSetupDialogsTest, ApplyToNewOpensANewScoreWithThePartsChanges) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScoreEditor* editor = Editor(app);
    ASSERT_NE(editor, nullptr);
    // The song has one staff: a second one to leave out.
    CPart* sourcePart = editor->ResyncAndGetCurrent();
    ASSERT_NE(sourcePart->InsertStaffWithUndo(document.GetOperationRecorder(), 1, 0, nullptr), nullptr);
    editor->ResyncIfNeeded();
    const int staves = sourcePart->GetSystemManager()->GetNonOssiaStaffCount();
    ASSERT_EQ(staves, 2);
    // The window lays the new staff out once a dialog has run over it: the bytes compared are those after that.
    script.fill = [](CDialog&) { return 2; };
    ChooseMenuItem(app, kCmdSystemManager);
    const int edits = document.GetHistory().GetEditCount();

    script.fill = [&](CDialog& dialog) {
        auto& window = dynamic_cast<CDIZSystemDlgWnd&>(dialog);
        window.StaffBox(1)->setChecked(false);
        window.ApplyBox(CDIZSystemDlg::kVisibilityBox)->setChecked(true);
        auto* button = window.findChild<QPushButton*>(QStringLiteral("button%1").arg(CDIZSystemDlg::kApplyToNew));
        EXPECT_NE(button, nullptr);
        if (button != nullptr) {
            EXPECT_TRUE(button->isEnabled());
            button->click();
        }
        EXPECT_EQ(window.result(), CDIZSystemDlg::kResultApplyToNew);
        return 2;
    };
    ChooseMenuItem(app, kCmdSystemManager);
    for (const std::string& message : script.messages)
        EXPECT_EQ(message.find("Failed"), std::string::npos) << message;
    ASSERT_NE(app.DocumentAt(1), nullptr) << "a second document";
    EXPECT_EQ(app.DocumentAt(2), nullptr);
    CCorvanelle4Doc& copy = *app.DocumentAt(1);
    ASSERT_NE(copy.GetScore(), nullptr);
    EXPECT_TRUE(copy.GetPathName().empty()) << "a new untitled document";
    ASSERT_EQ(copy.GetScore()->GetPartCount(), 1);
    auto* part = dynamic_cast<CPart*>(&copy.GetScore()->GetPart(0)->GetPartObject());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetSystemManager()->GetNonOssiaStaffCount(), staves - 1);
    EXPECT_EQ(copy.GetHistory().GetEditCount(), 1);
    EXPECT_EQ(app.ActiveDocument(), &copy);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo System manager changes\tCtrl+Z");
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits) << "nothing recorded on the opened score";
    EXPECT_EQ(sourcePart->GetSystemManager()->GetNonOssiaStaffCount(), staves);
    app.ExitInstance();
}

// Edit > Transpose to D major, moving the notes closest: the sheet offers no Selected Area without a selection,
// names the key chosen on its scroll bar, and on OK the score takes the new key signature as one step
// "Transpose" whose undo gives the opened bytes back. Cancel changes nothing, stores no choice and still drops
// the selection.
TEST_F(CCorvanelle4AppSetupDialogsTest, TransposeToANewKeyIsOneStepAndCancelKeepsEverything) {
    CCorvanelle4App app(&script);
    Start(app);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CScore& score = *document.GetScore();
    CScoreEditor* editor = Editor(app);
    ASSERT_NE(editor, nullptr);
    const std::vector<std::uint8_t> before = SavedBytes(score);
    const int edits = document.GetHistory().GetEditCount();

    bool selectedAreaOffered = true;
    QString major;
    QString minor;
    script.fill = [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CTransposeSheet&>(dialog);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Transpose"));
        EXPECT_EQ(sheet.Tabs()->count(), 2);
        selectedAreaOffered = sheet.findChild<QRadioButton*>(QStringLiteral("limits1057"))->isEnabled();
        sheet.findChild<QRadioButton*>(QStringLiteral("type1057"))->click();
        sheet.findChild<QScrollBar*>(QStringLiteral("type1168"))->setValue(-2);
        major = sheet.findChild<QLabel*>(QStringLiteral("type1089"))->text();
        minor = sheet.findChild<QLabel*>(QStringLiteral("type1090"))->text();
        return 1;
    };
    ChooseMenuItem(app, kCmdTranspose);
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_FALSE(selectedAreaOffered) << "nothing was selected";
    EXPECT_EQ(major, QStringLiteral("D Major"));
    EXPECT_EQ(minor, QStringLiteral("B Minor"));
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits + 1);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Transpose\tCtrl+Z");
    CSystemManager* manager = editor->ResyncAndGetCurrent()->GetSystemManager();
    EXPECT_EQ(transpose::KeyOfMeasure(*manager->GetSystem(0)->GetMeasure(0)), 2);
    EXPECT_EQ(app.GetSettingInt(0x311), 1);
    EXPECT_EQ(editor->GetSelection(), nullptr);

    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(SavedBytes(score), before);

    // Cancel with a selection: nothing changes, the choices stay, the selection goes.
    editor->SelectForTranspose(-1, -1, -1);
    ASSERT_NE(editor->GetSelection(), nullptr);
    script.fill = [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CTransposeSheet&>(dialog);
        EXPECT_TRUE(sheet.findChild<QRadioButton*>(QStringLiteral("limits1057"))->isChecked());
        sheet.findChild<QRadioButton*>(QStringLiteral("type1058"))->click();
        sheet.findChild<QSpinBox*>(QStringLiteral("type1169"))->setValue(5);
        return 2;
    };
    ChooseMenuItem(app, kCmdTranspose);
    EXPECT_EQ(editor->GetSelection(), nullptr);
    EXPECT_EQ(app.GetSettingInt(0x311), 1);
    EXPECT_EQ(app.GetSettingInt(0x313), 0);
    EXPECT_EQ(SavedBytes(score), before);
    app.ExitInstance();
}

// The notes of a Standard MIDI File as midicsv reads them, each key moved by `shift`: one line per note-on or
// note-off (a note-on of velocity 0 counts as off) with its tick and key, sorted. Empty when midicsv fails.
std::vector<std::string> MidicsvNotes(const fs::path& file, int shift) {
    std::vector<std::string> notes;
    const fs::path csv = file.string() + ".csv";
    const std::string command = "midicsv '" + file.string() + "' > '" + csv.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return notes;
    std::ifstream in(csv);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field.substr(std::min(field.size(), field.find_first_not_of(' '))));
        if (fields.size() < 6 || (fields[2] != "Note_on_c" && fields[2] != "Note_off_c"))
            continue;
        const bool on = fields[2] == "Note_on_c" && std::stol(fields[5]) > 0;
        notes.push_back(fields[1] + (on ? " on " : " off ") + std::to_string(std::stol(fields[4]) + shift));
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Heard through an independent reader: the recognised piano page transposed up a major second through
// Edit > Transpose and written as a Standard MIDI File gives, as midicsv reads it, the original's notes with every
// key two higher, at the same times.
TEST_F(CCorvanelle4AppSetupDialogsTest, AScoreTransposedUpAMajorSecondSoundsEveryKeyTwoHigher) {
    if (std::system("command -v midicsv > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "midicsv is not installed";
    fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "corpus" / "piano-300.tif", m_folder / "piano-300.tif");
    const std::string recognise =
        std::string("\"") + CORV_RECOGNIZER + "\" \"" + (m_folder / "piano-300.tif").string() + "\" >/dev/null";
    ASSERT_EQ(std::system(recognise.c_str()), 0);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, (m_folder / "piano-300.diz").string()}));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    ASSERT_TRUE(document.WriteMidiCopy((m_folder / "before.mid").string(), 1));
    const std::vector<std::string> before = MidicsvNotes(m_folder / "before.mid", 2);
    ASSERT_FALSE(before.empty());

    script.fill = [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CTransposeSheet&>(dialog);
        sheet.findChild<QRadioButton*>(QStringLiteral("type1058"))->click();
        sheet.findChild<QSpinBox*>(QStringLiteral("type1169"))->setValue(2);
        return 1;
    };
    ChooseMenuItem(app, kCmdTranspose);
    EXPECT_EQ(script.dialogs, 1);
    ASSERT_TRUE(document.WriteMidiCopy((m_folder / "after.mid").string(), 1));
    EXPECT_EQ(MidicsvNotes(m_folder / "after.mid", 0), before);
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
