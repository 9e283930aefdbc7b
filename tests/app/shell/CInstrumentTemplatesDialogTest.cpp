/*
 * Drives the instrument templates dialog through its methods and checks the rows, the open editor
 * and the table behind them. ClickCell or Add opens an editor, and its value reaches the table
 * through CommitEditor, a click on another cell or OnOk, while CancelEditor drops it. The user's
 * and the shipped template files live in separate subfolders of a temporary folder, so the tests
 * for reset, default and store can tell which file was used.
 */
#include "app/shell/CInstrumentTemplatesDialog.h"

#include <gtest/gtest.h>

#include "platform/FileIo.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;
using D = CInstrumentTemplatesDialog;

// A small table: a flute, a B-flat clarinet and a drum kit.
CInstrumentTemplateTable SmallTable() {
    CInstrumentTemplateTable table;
    const struct {
        const char* name;
        const char* abbreviation;
        int program;
        int transposition;
        bool drum;
    } rows[] = {{"Flute", "Fl.", 73, 0, false}, {"Clarinet", "Cl.", 71, -2, false}, {"Drums", "Dr.", 0, 0, true}};
    for (const auto& row : rows) {
        const int index = table.AddTemplate();
        table.SetName(index, row.name);
        table.SetAbbreviation(index, row.abbreviation);
        // GetAt gives access to the stored row, so these assignments change the table itself. The
        // casts narrow the plain ints of the rows to the 16-bit fields.
        table.GetAt(index).program = static_cast<std::int16_t>(row.program);
        table.GetAt(index).transposition = static_cast<std::int16_t>(row.transposition);
        table.GetAt(index).percussion = row.drum ? 1 : 0;
    }
    return table;
}

struct CInstrumentTemplatesDialogTest : ::testing::Test {
    test::CTempFolder folder;
    // Must stay declared after folder, because members are initialised in declaration order and
    // both paths are built from it.
    CDataFolders folders{folder / "user", folder / "program"};

    D Dialog(const CInstrumentTemplateTable& table = SmallTable()) {
        D dialog(folders);
        // The table is replaced before InitDialog runs, so the dialog starts with the test's rows.
        dialog.Table() = table;
        dialog.InitDialog();
        return dialog;
    }
};

TEST_F(CInstrumentTemplatesDialogTest, AddGivesPianoWithItsAbbreviationAndOpensTheNameEditor) {
    D dialog = Dialog();
    ASSERT_TRUE(dialog.CanAdd());
    dialog.Add();
    ASSERT_EQ(dialog.RowCount(), 4);
    // The three templates fill rows 0 to 2, so the new one is row 3 and becomes the selection.
    EXPECT_EQ(dialog.Selection(), 3);
    EXPECT_EQ(dialog.RowText(3).name, "Piano");
    EXPECT_EQ(dialog.RowText(3).abbreviation, "Pia");
    EXPECT_EQ(dialog.RowColour(3), 0u);
    EXPECT_EQ(dialog.Editor(), D::EEditor::Name);
    EXPECT_EQ(dialog.EditorText(), "Piano");
    EXPECT_FALSE(dialog.CanAdd()) << "no Add while an editor is open";
    dialog.SetEditorText("Grand Piano");
    ASSERT_FALSE(dialog.OnOk()) << "OK with an open editor only commits";
    EXPECT_EQ(dialog.RowText(3).name, "Grand Piano");
    EXPECT_EQ(dialog.Editor(), D::EEditor::None);
    // The first OnOk closed the editor, so this second call is the one that accepts the dialog.
    ASSERT_TRUE(dialog.OnOk());
    EXPECT_EQ(dialog.GetSelectedName(), (std::pair<bool, std::string>{true, "Grand Piano"}));
}

TEST_F(CInstrumentTemplatesDialogTest, AFullTableDisablesAdd) {
    CInstrumentTemplateTable full;
    // AddTemplate returns the new index, or a negative value once the table is full, which ends
    // the loop.
    while (full.AddTemplate() >= 0) {
    }
    ASSERT_EQ(full.GetCount(), 256);
    D dialog = Dialog(full);
    EXPECT_FALSE(dialog.CanAdd());
    // Add is called although CanAdd is false, to show that it refuses by itself and opens no
    // editor.
    dialog.Add();
    EXPECT_EQ(dialog.RowCount(), 256);
    EXPECT_EQ(dialog.Editor(), D::EEditor::None);
}

TEST_F(CInstrumentTemplatesDialogTest, EachColumnOpensItsEditorAndCommitStoresIt) {
    D dialog = Dialog();
    EXPECT_EQ(dialog.RowText(1).transposition, "-2");
    EXPECT_TRUE(dialog.RowText(2).drum);
    EXPECT_TRUE(dialog.RowText(2).transposition.empty());

    // The drum template's instrument column is the drum-kit list, and the kit is stored as its program.
    dialog.ClickCell(2, D::kInstrumentColumn);
    ASSERT_EQ(dialog.Editor(), D::EEditor::DrumKit);
    // The item's position in the drum-kit list is the program number, so item 25 is stored as 25.
    dialog.SetEditorItem(25);
    dialog.CommitEditor();
    EXPECT_EQ(dialog.Table().GetAt(2).program, 25);
    EXPECT_EQ(dialog.RowText(2).instrument, dialog.DrumKitNames()[25]);
    dialog.ClickCell(2, D::kTranspositionColumn);
    EXPECT_EQ(dialog.Editor(), D::EEditor::None) << "a drum template has no transposition";

    // Transposition: item 24 - transposition; a click elsewhere commits the open editor first.
    dialog.ClickCell(1, D::kTranspositionColumn);
    ASSERT_EQ(dialog.Editor(), D::EEditor::Transposition);
    // The clarinet has -2, so its item is 24 - (-2) = 26. Item 27 below stores 24 - 27 = -3.
    EXPECT_EQ(dialog.EditorItem(), 26);
    dialog.SetEditorItem(24 + 3);
    dialog.ClickCell(0, D::kInstrumentColumn);
    EXPECT_EQ(dialog.Table().GetAt(1).transposition, -3);
    ASSERT_EQ(dialog.Editor(), D::EEditor::Program);
    EXPECT_EQ(dialog.EditorItem(), 73);
    EXPECT_EQ(dialog.RowText(0).instrument, dialog.ProgramNames()[73]);

    // Abbreviations keep 11 characters; a cancelled editor stores nothing.
    dialog.ClickCell(0, D::kAbbreviationColumn);
    dialog.SetEditorText("Transverse flute");
    // The text is cut when it is set, before any commit: ten letters and the space make 11
    // characters.
    EXPECT_EQ(dialog.EditorText(), "Transverse ");
    dialog.CancelEditor();
    EXPECT_EQ(dialog.RowText(0).abbreviation, "Fl.");
}

TEST_F(CInstrumentTemplatesDialogTest, ColoursChangeOnlyOnOk) {
    const CInstrumentTemplateTable before = SmallTable();
    D dialog = Dialog(before);
    dialog.SetRowColour(1, 0x0000FF);  // red
    EXPECT_EQ(dialog.RowColour(1), 0x0000FFu);
    // The row already shows the new colour while the table keeps the old one, so the dialog holds
    // pending colours apart until OnOk.
    EXPECT_EQ(dialog.Table().GetAt(1).colour, 0u) << "not before OK";
    ASSERT_TRUE(dialog.OnOk());
    EXPECT_EQ(dialog.Table().GetAt(1).colour, 0x0000FFu);
}

TEST_F(CInstrumentTemplatesDialogTest, ResetDefaultRewritesTheUsersFileEvenWhenCancelled) {
    fs::create_directories(folder / "program");
    ASSERT_TRUE(SmallTable().WriteText(folder / "program" / CInstrumentTemplateTable::kShippedFileName));
    // The shipped table is read back from its file, so later comparisons are against what the
    // loader yields, not against SmallTable in memory.
    CInstrumentTemplateTable shipped;
    ASSERT_TRUE(shipped.LoadShippedFile(folders));
    CInstrumentTemplateTable mine = SmallTable();
    // The changed name makes the user's file differ from the shipped one, so row 0 shows which
    // table is in use.
    mine.SetName(0, "Piccolo");
    ASSERT_TRUE(mine.SaveUserFile(folders));
    {
        // The inner scope destroys the dialog without OnOk, so the file loaded afterwards can only
        // have been rewritten by ResetDefault.
        D dialog = Dialog(mine);
        ASSERT_TRUE(dialog.ResetDefault());
        EXPECT_EQ(dialog.RowText(0).name, "Flute");
        // The dialog is cancelled: nothing more happens.
    }
    CInstrumentTemplateTable stored;
    ASSERT_TRUE(stored.LoadUserFile(folders));
    EXPECT_EQ(stored, shipped);

    // Default reloads the user's file; without one it takes the shipped table and stores it.
    fs::remove(folder / "user" / CInstrumentTemplateTable::kUserFileName);
    D dialog = Dialog(mine);
    dialog.SelectRow(2);
    ASSERT_TRUE(dialog.LoadDefault());
    EXPECT_EQ(dialog.Table(), shipped);
    // Replacing the whole table keeps the selected row.
    EXPECT_EQ(dialog.Selection(), 2);
    EXPECT_TRUE(fs::exists(folder / "user" / CInstrumentTemplateTable::kUserFileName));
}

TEST_F(CInstrumentTemplatesDialogTest, SchemesNameTheProgramsAndStoreAsDefaultWritesTheUsersFile) {
    D dialog = Dialog();
    dialog.SelectInstrumentScheme(4);
    EXPECT_EQ(dialog.Table().GetInstrumentScheme(), 4);
    // Items of the drum scheme list are not scheme numbers: item 1 selects scheme 7.
    dialog.SelectDrumSchemeItem(1);
    EXPECT_EQ(dialog.Table().GetDrumScheme(), 7);
    EXPECT_EQ(dialog.ProgramNames().size(), 128u);
    // StoreAsDefault returns a reference that the test sets like a check box; OnOk then writes the
    // user's file, which nothing earlier in this test has created.
    dialog.StoreAsDefault() = true;
    ASSERT_TRUE(dialog.OnOk());
    CInstrumentTemplateTable stored;
    ASSERT_TRUE(stored.LoadUserFile(folders));
    EXPECT_EQ(stored.GetCount(), 3);
}

}  // namespace
}  // namespace corv
