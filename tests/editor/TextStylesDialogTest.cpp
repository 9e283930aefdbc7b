// The text style dialogs without their windows: a script plays the user's presses on the dialogs' logic, answers
// the font, name and library dialogs and the message boxes, and the score's styles, its texts, the undo list and
// the user's library file are checked afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "doctables/CETextStyleLib.h"
#include "editor/CTextEditor.h"
#include "editor/CTextStylesDlg.h"
#include "editor/CTextStylesEditor.h"
#include "editor/CTextStylesLibDialog.h"
#include "editor/EditorScore.h"
#include "editor/IScoreCommandDialogs.h"
#include "editor/ITextStylesWindows.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CStaffLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "platform/CDataFolders.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

namespace fs = std::filesystem;

// The score is compared through its saved form, so two equal results mean that everything Save
// writes is equal, whether or not a test looks at it by name. Tests take the bytes before a run
// and hold them against the bytes after it, or after an undo.
std::vector<std::uint8_t> SavedBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

// Two calls with the same arguments give equal styles. The library tests rely on this: a library
// "Beta" of height -24 equals the "Beta" that the fixture puts in the score.
tagETextStyle Style(const std::string& name, int height, std::uint32_t colour = 0) {
    tagETextStyle style;
    style.SetName(name);
    style.SetFaceName("Times New Roman");
    style.lfHeight = height;
    style.lfWeight = 400;
    style.colour = colour;
    return style;
}

// The user's and the program's data folders of one test, with the library file written where asked.
class CLibraryFolders {
public:
    CLibraryFolders() { fs::create_directories(m_root / "user"); }
    const CDataFolders& Folders() const { return m_folders; }
    // Empties the library before adding, so the file holds exactly the given styles in the given
    // order, whatever the constructor found. A failed ASSERT leaves only this function, not the
    // test that called it.
    void Write(const std::vector<tagETextStyle>& styles) {
        CETextStyleLib library(m_folders);
        library.RemoveAll();
        for (const tagETextStyle& style : styles)
            library.Add(style);
        ASSERT_TRUE(library.Save());
    }
    // The names of the user's library file, in file order.
    std::vector<std::string> Names() const {
        // A new library object is built on each call, so the names come from the file as it stands
        // now and not from what a dialog still holds in memory.
        CETextStyleLib library(m_folders);
        std::vector<std::string> names;
        for (const tagETextStyle& style : library.Styles())
            names.push_back(style.GetName());
        return names;
    }
    // The user's folder becomes a path that cannot be created: a folder under an ordinary file (the tests run as
    // root, so a folder without write permission would not stop the write).
    void MakeUnwritable() {
        // The temporary stream is closed at the end of this statement, so the ordinary file exists
        // before a path below it is used.
        std::ofstream(m_root / "blocker") << "x";
        // Assigned in place: CScriptedWindows keeps a pointer to this same object, so windows made
        // earlier see the new paths too.
        m_folders = CDataFolders(m_root / "blocker" / "user", m_root / "program");
    }

private:
    // Must stay declared before m_folders, whose initialiser builds its two paths from it.
    CTempFolder m_root;
    CDataFolders m_folders{m_root / "user", m_root / "program"};
};

// Plays the user: `styles` presses in the text styles dialog and answers OK (true) or Cancel; the font dialog
// gives the style `fontHeight` and `fontColour`; the name dialog answers the queued names (none left: Cancel).
class CScriptedWindows : public ITextStylesWindows {
public:
    // Keeps only the address, so the folders must outlive this object. It also means that a later
    // change to them is seen by the next call of LibraryFolders.
    explicit CScriptedWindows(const CDataFolders& folders) : m_folders(&folders) {}

    bool RunStylesDialog(CTextStylesDlg& dialog) override {
        ++stylesRuns;
        // A test that sets no script gets the answer Cancel, but the run is still counted.
        return styles ? styles(dialog) : false;
    }
    bool RunLibraryDialog(CTextStylesLibDialog& dialog) override { return library ? library(dialog) : false; }
    bool ChooseFont(tagETextStyle& style) override {
        ++fontRuns;
        // The refusal comes before either field is written, so a cancelled font dialog hands the
        // style back untouched.
        if (!fontOk)
            return false;
        style.lfHeight = fontHeight;
        style.colour = fontColour;
        return true;
    }
    bool AskStyleName(std::string& name) override {
        ++nameRuns;
        // Cancel is either an empty queue or an empty optional at its front. The empty optional is
        // not taken off, so every later question would be cancelled as well.
        if (names.empty() || !names.front())
            return false;
        name = *names.front();
        names.pop_front();
        return true;
    }
    void ShowMessage(const std::string& text, EMessageIcon icon) override {
        // The message is stored before the hook runs. The hook is called while the code that shows
        // the message is still waiting, so it can look at the state of that very moment, such as
        // the library file on disk.
        messages.emplace_back(text, icon);
        if (onMessage)
            onMessage();
    }
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        // Caption and text are joined into one string, so a test compares both at once, as in
        // "Text style exists: Text style named ...".
        questions.push_back(caption + ": " + text);
        return yes;
    }
    const CDataFolders& LibraryFolders() const override { return *m_folders; }

    std::function<bool(CTextStylesDlg&)> styles;
    std::function<bool(CTextStylesLibDialog&)> library;
    bool fontOk = true;
    // Differs from the height -24 that the fixture gives its styles, and the colour below differs
    // from their 0, so a style that went through the font dialog can be told from one that did
    // not.
    int fontHeight = -40;
    std::uint32_t fontColour = 0x0000FF;
    std::deque<std::optional<std::string>> names;
    bool yes = true;
    std::function<void()> onMessage;
    int stylesRuns = 0;
    int fontRuns = 0;
    int nameRuns = 0;
    std::vector<std::pair<std::string, EMessageIcon>> messages;
    std::vector<std::string> questions;

private:
    const CDataFolders* m_folders;
};

// The score-wide dialogs of the editor's window: only the text style windows open.
class CTextStylesOnly : public IScoreCommandDialogs {
public:
    explicit CTextStylesOnly(ITextStylesWindows& windows) : m_windows(windows) {}
    bool GoTo(CGotoValues&) override { return false; }
    bool ScoreHeader(CFirstPageValues&) override { return false; }
    bool AddEmptyPages(TAddEmptyPagesValues&) override { return false; }
    bool UnifyScore(CUnifyScoreValues&) override { return false; }
    bool FormatScore(CFormatScoreValues&) override { return false; }
    int PageSetup(CPageTemplateList&, int, bool&, bool) override { return 2; }
    bool DrumTrack(CDrumTrackList&, const std::vector<std::string>&, int&) override { return false; }
    IPropertiesOwner& Preferences() override { return m_preferences; }
    CScoreEditor* OpenNewWindow() override { return nullptr; }
    void SetBusy(const CScore&, bool) override {}
    bool IsBusy(const CScore&) const override { return false; }
    // The way from the editor to the script: the fixture puts this object into the editor's host,
    // and a right press in an open text ends in the windows returned here.
    ITextStylesWindows* TextStylesWindows() override { return &m_windows; }

private:
    ITextStylesWindows& m_windows;
    IPropertiesOwner m_preferences;
};

// The match is exact in case and in leading blanks, so " Title" must be asked for with its blank.
// The answer is a row of the sorted list, not a style index, and -1 means that no row has the
// name.
int RowNamed(const CTextStylesDlg& dialog, const std::string& name) {
    const auto& rows = dialog.Rows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.name == name; });
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

std::string Lowered(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 may have.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A score of one staff and three bars whose styles are the five fixed ones and "Alpha", "Beta", "Gamma" (5, 6,
// 7), with a text of each user style and a selected text of style 0.
class TextStylesDialog : public ::testing::Test {
protected:
    TextStylesDialog() {
        CETextStyleMgr& styles = s.Score().GetTextStyles();
        styles.SetDefaultStyles();
        // Cuts the default list down to the fixed styles, so the three styles added next get the
        // indexes 5, 6 and 7 that the tests count on.
        styles.SetSize(CETextStyleMgr::kFixedStyleCount);
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            styles.Add(Style(name, -24));
        CStaff& staff = *s.builder.Part(0).GetSystemManager()->GetStaff(0);
        // The loop values 5 to 8 give bars 0, 1, 2 and 0 and positions 0x1000 to 0x4000, so the
        // first and last text share a bar but not a position. The value 8 is no style index: it
        // marks the fourth text, which gets style 0.
        for (int style = 5; style <= 8; ++style) {
            auto* text = dynamic_cast<CTextChunk*>(
                InsertMeasureChunk(nullptr, *staff.GetMeasure((style - 5) % 3), kTextKind,
                                   static_cast<TObjectId>(++*s.Score().GetIdCounter()), 0x1000 * (style - 4)));
            text->SetTextData(CTextData({"t" + std::to_string(style)}, style == 8 ? 0 : style));
            texts.push_back(text);
        }
        // Only the fourth text is selected. A run answered with OK gives it the chosen style,
        // which is why it changes in tests that never touch it.
        texts.back()->Select();
        s.host.scoreCommandDialogs = &commandDialogs;
    }

    // Runs the dialog starting on style `current` and returns the chosen style's index in the
    // score's list, or -1 after Cancel. Set windows.styles first, because the script is played
    // inside this call.
    int Run(int current, bool locked) {
        return CTextStylesEditor(s.Score(), s.Document().m_recorder, windows).Run(current, locked);
    }
    // The styles come in the order the texts were made, so an untouched score gives 5, 6, 7, 0.
    std::vector<int> TextStyles() const {
        std::vector<int> styles;
        for (const CTextChunk* text : texts)
            styles.push_back(text->GetTextData().StyleIndex());
        return styles;
    }
    COperationHistory& History() { return s.Document().m_history; }
    // The last step is "Change text styles": undone it gives `before`, redone the bytes it left.
    void ExpectOneStepBackTo(const std::vector<std::uint8_t>& before, int steps) {
        // `steps` is the number of undo steps before the run, so exactly one may have been added,
        // however many styles and texts the run changed.
        ASSERT_EQ(History().GetUndoCount(), steps + 1);
        EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), CTextStylesEditor::kUndoChangeTextStyles);
        // A depth of zero shows that the run closed the recording it opened.
        EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
        // Taken before the undo, as it is what the redo must bring back. The redo also leaves the
        // score in its changed state for the caller.
        const auto after = SavedBytes(s.Score());
        ASSERT_TRUE(History().Undo());
        EXPECT_EQ(SavedBytes(s.Score()), before);
        ASSERT_TRUE(History().Redo());
        EXPECT_EQ(SavedBytes(s.Score()), after);
    }

    CEditorScore s{1, 1, 3, 1};
    std::vector<CTextChunk*> texts;
    CLibraryFolders library;
    // Takes the address of the folders inside `library`, so it has to be declared after it;
    // commandDialogs in turn refers to this member and follows it.
    CScriptedWindows windows{library.Folders()};
    CTextStylesOnly commandDialogs{windows};
};

TEST_F(TextStylesDialog, TheListIsSortedAndOnlyTheDocumentsOwnStylesCanBeRemovedOrSaved) {
    windows.styles = [](CTextStylesDlg& dialog) {
        std::vector<std::string> names;
        for (const auto& row : dialog.Rows())
            names.push_back(row.name);
        // Case is ignored but blanks count: " Composer", " Part names" and " Title" come before
        // "Alpha" because a blank sorts before the letters.
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                                   [](const auto& a, const auto& b) { return Lowered(a) < Lowered(b); }));
        EXPECT_EQ(names.size(), 8u);
        EXPECT_EQ(dialog.GetSelectedRow(), RowNamed(dialog, "Default"));
        for (const auto& row : dialog.Rows()) {
            // Selecting each row in turn checks the link between the two numberings: the row is a
            // place in the sorted list, while row.item is the style's index in the dialog's array.
            dialog.SelectRow(RowNamed(dialog, row.name));
            EXPECT_EQ(dialog.GetCurrent(), row.item);
            EXPECT_EQ(dialog.GetCurrentStyle().GetName(), row.name);
            // Items 0 to 4 are the fixed styles, so both buttons come on from item 5, the first
            // user style.
            EXPECT_EQ(dialog.IsRemoveEnabled(), row.item > 4) << row.name;
            EXPECT_EQ(dialog.IsSaveToLibraryEnabled(), row.item > 4) << row.name;
            EXPECT_TRUE(dialog.IsListEnabled() && dialog.IsNewEnabled());
        }
        return false;
    };
    const auto before = SavedBytes(s.Score());
    EXPECT_EQ(Run(0, false), -1);
    EXPECT_EQ(windows.stylesRuns, 1);
    EXPECT_EQ(SavedBytes(s.Score()), before) << "Cancel changes nothing";
    // The fixture's own styles and texts were put in without the history, so the count starts at
    // zero and a cancelled run must leave it there.
    EXPECT_EQ(History().GetUndoCount(), 0);
}

// With the lock the user stays on the style given: the list, New and Remove are off, only the font changes.
TEST_F(TextStylesDialog, TheLockKeepsTheGivenStyleAndOnlyItsFontChanges) {
    windows.styles = [](CTextStylesDlg& dialog) {
        EXPECT_TRUE(dialog.IsLocked());
        EXPECT_FALSE(dialog.IsListEnabled());
        EXPECT_FALSE(dialog.IsNewEnabled());
        // Beta is item 6 and could be removed in an unlocked dialog, so it is the lock alone that
        // turns the button off here.
        EXPECT_FALSE(dialog.IsRemoveEnabled());
        EXPECT_TRUE(dialog.IsSaveToLibraryEnabled());
        // The handlers are called directly, past the disabled controls, so they have to honour the
        // lock themselves. If one did not, the current style would no longer be Beta.
        dialog.SelectRow(RowNamed(dialog, "Alpha"));
        dialog.OnRemove();
        dialog.OnNew();
        EXPECT_EQ(dialog.GetCurrentStyle().GetName(), "Beta");
        dialog.OnFont();
        EXPECT_TRUE(dialog.IsChanged());
        return true;
    };
    const auto before = SavedBytes(s.Score());
    EXPECT_EQ(Run(6, true), 6);
    EXPECT_EQ(windows.fontRuns, 1) << "New asked for no font";
    EXPECT_EQ(s.Score().GetTextStyles().GetSize(), 8);
    EXPECT_EQ(s.Score().GetTextStyles().GetAt(6).lfHeight, -40);
    EXPECT_EQ(s.Score().GetTextStyles().GetAt(6).colour, 0x0000FFu);
    // Alpha keeps its height: neither the attempt to select it nor the font change reached it.
    EXPECT_EQ(s.Score().GetTextStyles().GetAt(5).lfHeight, -24);
    EXPECT_EQ(TextStyles(), (std::vector<int>{5, 6, 7, 6})) << "the selected text takes the chosen style";
    ExpectOneStepBackTo(before, 0);
}

TEST_F(TextStylesDialog, TheFixedStylesRefuseRemovalWithTheirNames) {
    for (const char* name : {"Default", "Lyric", " Title", " Composer", " Part names"}) {
        SCOPED_TRACE(name);
        // The same windows object serves all five rounds, so the old message has to go or the
        // count of one below would fail from the second round on.
        windows.messages.clear();
        windows.styles = [name](CTextStylesDlg& dialog) {
            dialog.SelectRow(RowNamed(dialog, name));
            // Remove is disabled for these styles, yet the handler still answers with a message
            // and leaves rows, selection and the changed flag as they were.
            dialog.OnRemove();
            EXPECT_EQ(dialog.Rows().size(), 8u);
            EXPECT_EQ(dialog.GetCurrentStyle().GetName(), name);
            EXPECT_FALSE(dialog.IsChanged());
            EXPECT_TRUE(dialog.GetRemoved().empty());
            return false;
        };
        Run(0, false);
        ASSERT_EQ(windows.messages.size(), 1u);
        EXPECT_EQ(windows.messages[0].first, std::string("You cannot delete standard '") + name + "' style!");
        EXPECT_EQ(windows.messages[0].second, EMessageIcon::Stop);
    }
}

// Alpha and Gamma go in one run: their texts take style 0 in one step, the score keeps their entries, and the
// style chosen after the removals is answered by its place in the score's list, not in the shortened copy.
TEST_F(TextStylesDialog, TwoRemovedStylesGiveTheirTextsStyleZeroInOneStep) {
    // A copy and not a reference, because it has to hold the list as it was before the run.
    const CETextStyleMgr old = s.Score().GetTextStyles();
    windows.styles = [](CTextStylesDlg& dialog) {
        for (const char* name : {"Alpha", "Gamma"}) {
            dialog.SelectRow(RowNamed(dialog, name));
            dialog.OnRemove();
            EXPECT_EQ(RowNamed(dialog, name), -1);
        }
        // Removed styles are listed by their index in the score. Once Alpha is out, Gamma stands
        // at 6 in the working array but is still reported as 7; 6 would send Beta's texts to the
        // default style.
        EXPECT_EQ(dialog.GetRemoved(), (std::vector<int>{5, 7}));
        EXPECT_TRUE(dialog.IsChanged());
        // Every row still names its own style after the working array closed its gaps.
        for (const auto& row : dialog.Rows())
            EXPECT_EQ(dialog.GetWorking().GetAt(row.item).GetName(), row.name);
        dialog.SelectRow(RowNamed(dialog, "Beta"));
        // Beta moved from 6 to 5 in the working array when Alpha's gap closed. Run has to turn
        // this back, so it returns 6 below.
        EXPECT_EQ(dialog.GetCurrent(), 5);
        return true;
    };
    const auto before = SavedBytes(s.Score());
    EXPECT_EQ(Run(0, false), 6);
    ASSERT_EQ(windows.messages.size(), 2u);
    EXPECT_EQ(windows.messages[1].first,
              "All texts associated with 'Gamma' style will be associated with default style.\n");
    EXPECT_EQ(windows.messages[1].second, EMessageIcon::Exclamation);
    EXPECT_EQ(s.Score().GetTextStyles(), old) << "removed styles keep their entries";
    // The texts of styles 5 and 7 fall to 0 and Beta's text stays at 6. The fourth text was on 0
    // and gets 6 because it is selected and Beta was chosen.
    EXPECT_EQ(TextStyles(), (std::vector<int>{0, 6, 0, 6}));
    ExpectOneStepBackTo(before, 0);
}

TEST_F(TextStylesDialog, ANewStyleNeedsANameNoStyleHasInAnyCase) {
    // The first three names differ from "Default", "Lyric" and " Title" only in case and the
    // fourth is empty, so each is refused and the name dialog comes up again within the same
    // OnNew.
    windows.names = {"default", "LYRIC", " title", "", std::string(70, 'n') + "x", "Mine"};
    // The 70-character name is cut to 63 and is then new; the script checks it and asks for one more style.
    windows.styles = [this](CTextStylesDlg& dialog) {
        dialog.SelectRow(RowNamed(dialog, "Beta"));
        dialog.OnNew();
        EXPECT_EQ(windows.nameRuns, 5) << "four names refused, the fifth taken";
        EXPECT_EQ(dialog.GetCurrentStyle().GetName(), std::string(63, 'n'));
        dialog.OnNew();
        EXPECT_EQ(dialog.GetCurrentStyle().GetName(), "Mine");
        // The score has styles 0 to 7, so the two new ones become 8 and 9, and the newest is made
        // the current one.
        EXPECT_EQ(dialog.GetCurrent(), 9);
        EXPECT_EQ(dialog.GetSelectedRow(), RowNamed(dialog, "Mine"));
        // A cancelled font dialog or name dialog adds nothing.
        windows.fontOk = false;
        dialog.OnNew();
        windows.fontOk = true;
        dialog.OnNew();  // no names left: Cancel
        // Eight styles of the score and the two that were completed; the two cancelled attempts
        // left no half-made row behind.
        EXPECT_EQ(dialog.Rows().size(), 10u);
        return true;
    };
    EXPECT_EQ(Run(0, false), 9);
    const CETextStyleMgr& styles = s.Score().GetTextStyles();
    ASSERT_EQ(styles.GetSize(), 10);
    EXPECT_EQ(styles.GetAt(9).GetName(), "Mine");
    EXPECT_EQ(styles.GetAt(9).lfHeight, -40);
    EXPECT_EQ(styles.GetAt(9).GetFaceName(), "Times New Roman") << "a copy of the style it was made from";
    // Beta was current when the first new style was made. Its unchanged height shows that the font
    // dialog worked on a copy.
    EXPECT_EQ(styles.GetAt(6).lfHeight, -24);
}

TEST_F(TextStylesDialog, CancelInTheLibraryDialogPutsTheRemovedStylesBackAtTheEnd) {
    library.Write({Style("Big", -60), Style("Bigger", -80), Style("Small", -10)});
    windows.library = [](CTextStylesLibDialog& dialog) {
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"Big", "Bigger", "Small"}));
        // Both rows are marked before one OnRemove, so the removal has to handle several marked
        // rows at a time, with an unmarked one between them.
        dialog.SetSelected(0, true);
        dialog.SetSelected(2, true);
        dialog.OnRemove();
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"Bigger"}));
        EXPECT_EQ(dialog.GetRemoved().size(), 2u);
        return false;
    };
    windows.styles = [](CTextStylesDlg& dialog) {
        dialog.OnLoadFromLibrary();
        EXPECT_EQ(dialog.Rows().size(), 8u);
        return false;
    };
    Run(0, false);
    // The styles dialog was cancelled as well, yet the file has a new order: library changes do
    // not wait for its OK. Bigger stayed, and Big and Small were appended after it.
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"Bigger", "Big", "Small"}));

    // Removed and confirmed: the file loses them.
    windows.library = [](CTextStylesLibDialog& dialog) {
        // Row 0 is now Bigger, because the first half of the test left the file in the order
        // Bigger, Big, Small.
        dialog.SetSelected(0, true);
        dialog.OnRemove();
        return true;
    };
    Run(0, false);
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"Big", "Small"}));
}

// The chosen library styles join the list unless the copy has an equal style; a row named like the start of
// another name is not taken for it.
TEST_F(TextStylesDialog, LoadingAStyleEqualToOneOfTheScoreAddsNothing) {
    library.Write({Style("Bigger", -80), Style("Beta", -24), Style("Big", -60)});
    windows.library = [](CTextStylesLibDialog& dialog) {
        // Rows follow the order of the file, so 1 is Beta and 2 is Big. Beta equals the score's
        // own style and is skipped, while Big joins as index 8.
        dialog.SetSelected(1, true);
        dialog.SetSelected(2, true);
        return true;
    };
    windows.styles = [](CTextStylesDlg& dialog) {
        dialog.SelectRow(RowNamed(dialog, "Gamma"));
        dialog.OnLoadFromLibrary();
        // Big sorts in between Beta and Default, which moves Gamma from row 6 to row 7. The
        // selection has to follow the style and not keep its row number.
        EXPECT_EQ(dialog.GetSelectedRow(), RowNamed(dialog, "Gamma"));
        EXPECT_EQ(dialog.GetCurrentStyle().GetName(), "Gamma");
        return true;
    };
    EXPECT_EQ(Run(0, false), 7);
    const CETextStyleMgr& styles = s.Score().GetTextStyles();
    ASSERT_EQ(styles.GetSize(), 9);
    EXPECT_EQ(styles.GetAt(8).GetName(), "Big");
    EXPECT_EQ(styles.GetAt(8).lfHeight, -60);
}

TEST_F(TextStylesDialog, SaveToLibraryTellsOfSuccessOnlyOnceTheFileIsWritten) {
    library.Write({Style("Alpha", -99)});
    struct TCase {
        const char* name;
        const char* style;
        bool yes;
        std::vector<std::string> names;  // the library afterwards
        int question;
        int heightInFile;  // of the saved style; 0: not in the file
    };
    // The rounds build on each other and must keep this order. The first leaves Alpha at -99 and
    // adds Beta, the second asks about Alpha and keeps -99, and the third replaces it in place
    // with the score's -24.
    const TCase cases[] = {
        {"a new name is appended", "Beta", true, {"Alpha", "Beta"}, 0, -24},
        {"an existing name with No stays", "Alpha", false, {"Alpha", "Beta"}, 1, -99},
        {"an existing name with Yes is replaced", "Alpha", true, {"Alpha", "Beta"}, 1, -24},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        windows.messages.clear();
        windows.questions.clear();
        windows.yes = c.yes;
        std::vector<std::string> namesWhenTold;
        // Reads the file from inside the message box, so names missing from the file at that
        // moment would show that success was told too early.
        windows.onMessage = [&] { namesWhenTold = library.Names(); };
        windows.styles = [&c](CTextStylesDlg& dialog) {
            dialog.SelectRow(RowNamed(dialog, c.style));
            dialog.OnSaveToLibrary();
            return false;
        };
        Run(0, false);
        EXPECT_EQ(library.Names(), c.names);
        ASSERT_EQ(windows.questions.size(), static_cast<std::size_t>(c.question));
        if (c.question != 0) {
            EXPECT_EQ(windows.questions[0],
                      std::string("Text style exists: Text style named ") + c.style +
                          " already exists in library. Do you want to overwrite the old style with the new one?");
        }
        CETextStyleLib file(library.Folders());
        EXPECT_EQ(file.GetAt(file.FindByName(c.style)).lfHeight, c.heightInFile);
        // After the answer No nothing was saved, so there must be no message at all, neither of
        // success nor of failure.
        if (c.question != 0 && !c.yes) {
            EXPECT_TRUE(windows.messages.empty());
            continue;
        }
        ASSERT_EQ(windows.messages.size(), 1u);
        EXPECT_EQ(windows.messages[0].first, std::string(c.style) +
                                                 " has been successfully added to text styles library and can be "
                                                 "imported to each DIZ document.");
        EXPECT_EQ(namesWhenTold, c.names) << "the file was written before the message";
    }

    library.MakeUnwritable();
    windows.messages.clear();
    // The hook refers to a vector local to the loop body above, which no longer exists, so it must
    // be cleared before the next message appears.
    windows.onMessage = nullptr;
    windows.styles = [](CTextStylesDlg& dialog) {
        dialog.SelectRow(RowNamed(dialog, "Gamma"));
        dialog.OnSaveToLibrary();
        return false;
    };
    Run(0, false);
    ASSERT_EQ(windows.messages.size(), 1u);
    EXPECT_EQ(windows.messages[0].second, EMessageIcon::Stop);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the opening words; what follows them is left open.
    EXPECT_EQ(windows.messages[0].first.rfind("The text style could not be saved to the text styles library.\n", 0), 0u)
        << windows.messages[0].first;
    // The opening including its line break has 62 characters, so a longer text than 64 must carry
    // something after it.
    EXPECT_GT(windows.messages[0].first.size(), 64u) << "the reason follows";
}

// The right button inside a text being typed runs the dialog on the text's style, unlocked: a new text is
// stored with the style chosen, and an existing text whose only change is its style keeps that change.
TEST_F(TextStylesDialog, TheRightButtonInATypedTextChoosesItsStyle) {
    CScoreEditor& editor = s.Editor();
    const CStaffLayout& entry = *editor.GetCurrentStaff();
    const CPoint at = s.OnStaff(0, entry, CEditorScore::BarX(entry, 1) + 300, entry.GetTopStep() + 6);
    // Presses the right button in the middle of the open text, the script choosing `style`.
    const auto chooseInText = [&](const char* style) {
        // The text is drawn first and its box read afterwards, so the press is aimed at the middle
        // of the text as it now stands.
        CRecordingDeviceContext dc;
        editor.GetTextEditor()->Draw(dc, true);
        const CRect box = editor.GetTextEditor()->GetBox();
        // The script must be in place before the press, because the dialog opens and closes within
        // OnRButtonDown. For the same reason GetTextEditor is asked again after each press and no
        // pointer is kept across it.
        windows.styles = [this, style](CTextStylesDlg& dialog) {
            EXPECT_FALSE(dialog.IsLocked());
            EXPECT_TRUE(s.Editor().GetTextEditor() == nullptr) << "parked while the dialog runs";
            dialog.SelectRow(RowNamed(dialog, style));
            return true;
        };
        editor.OnRButtonDown({(box.left + box.right) / 2, (box.top + box.bottom) / 2}, 0);
    };
    editor.OpenNewTextEditor(at, CScoreEditor::kTextEntryNew);
    for (char c : std::string("Allegro"))
        editor.OnChar(static_cast<unsigned char>(c));
    chooseInText("Gamma");
    EXPECT_EQ(windows.stylesRuns, 1);
    ASSERT_NE(editor.GetTextEditor(), nullptr) << "the entry goes on";
    EXPECT_EQ(editor.GetTextEditor()->GetTextData().StyleIndex(), 7);
    editor.CommitTextEdit(true);
    ASSERT_EQ(History().GetUndoCount(), 2);
    EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), CScoreEditor::kUndoInsertText);

    CTextChunk* typed = nullptr;
    // The bar also holds the fixture's text "t6", so the new one is found by its first line and
    // not by its type alone.
    for (CMeasureChunk* chunk : s.builder.Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(1)->GetChunks())
        if (auto* text = dynamic_cast<CTextChunk*>(chunk);
            text != nullptr && text->GetTextData().GetLine(0) == "Allegro")
            typed = text;
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetTextData().StyleIndex(), 7);

    CLayoutBox* box = nullptr;
    // A chunk lists its boxes as indexes into the score's pool, where entries may be free, so
    // those are passed over before one is handed to the editor.
    for (int index : typed->GetLayoutBoxes())
        if (!s.Score().GetLayoutBoxPool()[index].IsFree())
            box = &s.Score().GetLayoutBoxPool()[index];
    ASSERT_NE(box, nullptr);
    editor.EditTextSymbol(at, box, CScoreEditor::kTextEntrySymbol);
    ASSERT_NE(editor.GetTextEditor(), nullptr);
    chooseInText("Beta");
    // No letter was typed since the text was reopened. The commit must not take it for unchanged
    // and drop the new style.
    editor.CommitTextEdit(true);
    EXPECT_EQ(typed->GetTextData().StyleIndex(), 6);
    EXPECT_EQ(typed->GetTextData().GetLine(0), "Allegro");

    // A lyric syllable opens the dialog locked on the lyric style.
    CVerticalEventChunk* event = nullptr;
    for (CMeasureChunk* chunk : s.builder.Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(0)->GetChunks())
        if (event == nullptr)
            event = dynamic_cast<CVerticalEventChunk*>(chunk);
    ASSERT_NE(event, nullptr);
    CLayoutBox* column = nullptr;
    // Takes the first box of the event that is in use and does not carry the lyric list flag; the
    // syllable is opened on that one.
    for (int index : event->GetLayoutBoxes())
        if (CLayoutBox& each = s.Score().GetLayoutBoxPool()[index];
            column == nullptr && !each.IsFree() && (each.GetFlags() & kLayoutBoxLyricList) == 0)
            column = &each;
    ASSERT_NE(column, nullptr);
    editor.OpenLyricEditor(column, CScoreEditor::kTextEntryFirstVerse);
    ASSERT_NE(editor.GetTextEditor(), nullptr);
    editor.OnChar('l');
    editor.OnChar('a');
    CRecordingDeviceContext lyricDc;
    editor.GetTextEditor()->Draw(lyricDc, true);
    const CRect syllable = editor.GetTextEditor()->GetBox();
    // Starts as false, so the check after the press fails both when the dialog is not locked and
    // when the script never ran.
    bool locked = false;
    windows.styles = [&locked](CTextStylesDlg& dialog) {
        locked = dialog.IsLocked();
        EXPECT_EQ(dialog.GetCurrentStyle().GetName(), "Lyric");
        return true;
    };
    editor.OnRButtonDown({(syllable.left + syllable.right) / 2, (syllable.top + syllable.bottom) / 2}, 0);
    EXPECT_TRUE(locked);
    ASSERT_NE(editor.GetTextEditor(), nullptr);
    EXPECT_EQ(editor.GetTextEditor()->GetTextData().StyleIndex(), kTextStyleLyric);
}

}  // namespace
}  // namespace corv::test
