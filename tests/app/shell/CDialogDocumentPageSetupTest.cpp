/*
 * Runs the page setup dialog's logic without a window: the tests choose kinds, papers and layouts
 * by calling its methods and compare the lists, captions and enabled states it would show. The
 * dialog works on two things, the document's page set and a library of layouts kept in a file.
 * Changes stay in memory until OK, Apply or Center on Page writes them. Where a test needs a
 * particular library, it puts the file in place before creating the dialog, and the callbacks
 * given to Add, Edit and Remove stand in for the editor and the question box.
 */
#include "app/shell/CDialogDocumentPageSetup.h"

#include <gtest/gtest.h>

#include "platform/FileIo.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBack(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

struct CPageSetupTest : ::testing::Test {
    test::CTempFolder folder;
    // The "Pages" folder is not created here. OnOk() has to make it, while tests that write the
    // library themselves create it first.
    fs::path path = folder / "Pages" / "pages.cvp";

    CDialogDocumentPageSetup Dialog(const CPageTemplateList& set = CPageTemplateList(kPaperLetter, kPortrait)) {
        CDialogDocumentPageSetup dialog(path, false, kPaperLetter, kPortrait);
        // The set is put in before InitDialog(), so that the starting kind, paper and slot choices
        // come from it and not from the constructor's arguments.
        dialog.Set() = set;
        dialog.InitDialog();
        return dialog;
    }
};

TEST_F(CPageSetupTest, WithoutALibraryLetterPortraitListsTheFourStandardLayoutsPreselectedInOrder) {
    CDialogDocumentPageSetup dialog = Dialog();
    EXPECT_EQ(dialog.LayoutKinds(), (std::vector<std::int32_t>{kLayoutLooseLeaf, kLayoutLooseLeafWithHeader,
                                                               kLayoutFacing, kLayoutFacingWithHeader}));
    EXPECT_EQ(dialog.Items(),
              (std::vector<std::string>{"Default Header Page (Letter, Portrait)", "Default Centered (Letter, Portrait)",
                                        "Default Left (Letter, Portrait)", "Default Right (Letter, Portrait)"}));
    EXPECT_EQ(dialog.LibraryCaption(), "Available Letter (8.5 x 11 in.) Layouts");
    // Front, centre, left and right: the set's own standard layouts, which are the items 0 to 3.
    EXPECT_EQ(dialog.SlotSelection(kRoleHeader), 0);
    // The slots are addressed by page role, but their values are positions in the item list:
    // header 0, plain 1, left 2, right 3 in this standard order.
    EXPECT_EQ(dialog.SlotSelection(kRolePlain), 1);
    EXPECT_EQ(dialog.SlotSelection(kRoleLeft), 2);
    EXPECT_EQ(dialog.SlotSelection(kRoleRight), 3);
    EXPECT_FALSE(dialog.ShowsAllPartsBox());
    // The box for all parts makes sense only with more than one part, so it is hidden before this
    // call and shown after it.
    dialog.SetPartCount(2);
    EXPECT_TRUE(dialog.ShowsAllPartsBox());
    // The standard layouts of a standard paper can't be changed.
    dialog.SelectLibraryItem(3);
    // Standard layouts on a standard paper are locked against Edit and Remove, but a new layout
    // may still be added beside them.
    EXPECT_FALSE(dialog.CanEditOrRemove());
    EXPECT_TRUE(dialog.CanAdd());
}

TEST_F(CPageSetupTest, VisibleBoxesFollowTheLayoutKind) {
    CPageTemplateList recognised(kPaperLetter, kPortrait);
    // A recognised page adds to the four standard kinds: together with From Recognition, Center on
    // Page and the separator there are seven entries, one for each row of the table.
    recognised.AddRecognizedPage(CPageTemplate());
    CDialogDocumentPageSetup dialog = Dialog(recognised);
    ASSERT_EQ(dialog.LayoutKinds().size(), 7u);
    const struct {
        std::int32_t kind;
        std::array<bool, 4> shown;  // by slot: centre, front, left, right
        bool library;
        std::size_t papers;
    } rows[] = {
        {kLayoutFromRecognition, {false, false, false, false}, false, 0},
        {kLayoutCenterOnPage, {false, false, false, false}, false, 3},
        {kLayoutLooseLeaf, {true, false, false, false}, true, 4},
        {kLayoutLooseLeafWithHeader, {true, true, false, false}, true, 4},
        {kLayoutFacing, {false, false, true, true}, true, 4},
        {kLayoutFacingWithHeader, {false, true, true, true}, true, 4},
        {CDialogDocumentPageSetup::kSeparator, {false, false, false, false}, false, 0},  // the first kind
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        // The separator is tried last, right after a kind that shows three slots and the library.
        // Everything going back to hidden therefore proves that choosing it falls back to the
        // first kind.
        dialog.SelectLayoutKind(row.kind);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(dialog.SlotShown(slot), row.shown[static_cast<std::size_t>(slot)]) << slot;
        EXPECT_EQ(dialog.LibraryEnabled(), row.library);
        EXPECT_EQ(dialog.Papers().size(), row.papers);
        // The item list has to be empty exactly when the library is disabled, so this one
        // comparison covers both cases.
        EXPECT_EQ(dialog.Items().empty(), !row.library);
    }
}

TEST_F(CPageSetupTest, OkWritesAnUnchangedLibraryAndCancelNothing) {
    {
        // The block ends the dialog's life without OnOk(), which is what Cancel amounts to. An
        // accepted layout was added before that, and still no file may appear.
        CDialogDocumentPageSetup cancelled = Dialog();
        cancelled.Add([](CPageTemplate&) { return true; });
    }
    EXPECT_FALSE(fs::exists(path)) << "Cancel writes nothing";

    CDialogDocumentPageSetup dialog = Dialog();
    ASSERT_TRUE(dialog.OnOk());
    ASSERT_TRUE(fs::exists(path));
    // With nothing changed, the file must match the standard layouts byte for byte. It also shows
    // that the layout added in the cancelled dialog did not leak into this one.
    EXPECT_EQ(ReadBack(path), WritePageLayoutLibrary(StandardPageLayouts()));
    EXPECT_EQ(dialog.Set().GetTemplate(kRolePlain).GetName(), "Default Centered");
}

TEST_F(CPageSetupTest, ChosenLayoutsGoIntoTheSetAndApplyAlsoSaves) {
    CDialogDocumentPageSetup dialog = Dialog();
    dialog.SelectLayoutKind(kLayoutFacing);
    dialog.SelectPaper(kPaperA4);
    dialog.SelectOrientation(kLandscape);
    // Item 3 is "Default Right", put on purpose into the left slot. The set must take the chosen
    // layout but give it the role of the slot it went into, so the left template has the right
    // layout's name and the left role.
    dialog.SelectSlotItem(kRoleLeft, 3);
    ASSERT_TRUE(dialog.OnApply());
    const CPageTemplateList& set = dialog.Set();
    EXPECT_EQ(set.GetLayoutKind(), kLayoutFacing);
    EXPECT_EQ(set.GetPaperKind(), kPaperA4);
    EXPECT_EQ(set.GetOrientation(), kLandscape);
    EXPECT_EQ(set.GetTemplate(kRoleLeft).GetDescription(false), "Default Right (A4, Landscape)");
    EXPECT_EQ(set.GetTemplate(kRoleRight).GetDescription(false), "Default Right (A4, Landscape)");
    EXPECT_EQ(set.GetTemplate(kRoleLeft).GetPageRole(), kRoleLeft);
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(CPageSetupTest, AddEditAndRemoveLayouts) {
    CDialogDocumentPageSetup dialog = Dialog();
    // Add: a new layout of the chosen paper named "New Layout"; the editor gives it its name and custom paper.
    dialog.Add([](CPageTemplate& layout) {
        EXPECT_EQ(layout.GetName(), "New Layout");
        EXPECT_EQ(layout.GetPaperKind(), kPaperLetter);
        // Letter is 8.5 inches wide, and 77724 / 8.5 gives 9144 units per inch. The custom size
        // set below therefore reads 90000 / 9144 = 9.8 by 120000 / 9144 = 13.1 inches in the item
        // text.
        EXPECT_EQ(layout.GetWidth(), 77724);
        layout.SetName("Wide");
        layout.SetPaper(kPaperCustom, kPortrait);
        layout.SetSize(90000, 120000);
        return true;
    });
    // The dialog follows the layout to its new paper, so the list shows the custom layouts at once
    // and the new one is the only item.
    EXPECT_EQ(dialog.Paper(), kPaperCustom);
    ASSERT_EQ(dialog.Items(), (std::vector<std::string>{"Wide (9.8 x 13.1 in., Portrait)"}));
    EXPECT_EQ(dialog.LibraryCaption(), "Available Custom Layouts");
    dialog.SelectLibraryItem(0);
    ASSERT_TRUE(dialog.CanEditOrRemove()) << "custom paper: even the first items can be changed";
    dialog.Edit([](CPageTemplate& layout) {
        layout.SetName("Wider");
        return true;
    });
    EXPECT_EQ(dialog.Items(), (std::vector<std::string>{"Wider (9.8 x 13.1 in., Portrait)"}));

    // Two equal layouts are one item, and Remove takes both; a declined question keeps them.
    dialog.SelectLibraryItem(0);
    // An edit that is accepted without a change must keep the layout. The library's last entry is
    // then the custom one, which is copied to make a duplicate.
    dialog.Edit([](CPageTemplate&) { return true; });
    CPageTemplate copy = dialog.Library().back();
    ASSERT_TRUE(dialog.OnOk());
    std::vector<CPageTemplate> library = dialog.Library();
    library.push_back(copy);
    fs::create_directories(path.parent_path());
    // Writes the library with the duplicate in it: 24 standard layouts and two equal custom ones,
    // 26 in all. The next dialog reads this file and shows the two as one item.
    ASSERT_TRUE(SavePageLayoutLibrary(path, library, false));
    CDialogDocumentPageSetup again = Dialog();
    again.SelectPaper(kPaperCustom);
    ASSERT_EQ(again.Items().size(), 1u);
    again.SelectLibraryItem(0);
    std::string asked;
    again.Remove([&asked](const std::string& question) {
        asked = question;
        return false;
    });
    EXPECT_EQ(asked, "Do you want to remove the Wider (9.8 x 13.1 in., Portrait) template?");
    EXPECT_EQ(again.Library().size(), 26u);
    // Selected again before the second try. This time the question is answered with yes, and 26 -
    // 2 = 24 layouts remain, since removing the item removes every layout equal to it.
    again.SelectLibraryItem(0);
    again.Remove([](const std::string&) { return true; });
    EXPECT_EQ(again.Library().size(), 24u);
    EXPECT_TRUE(again.Items().empty());
}

TEST_F(CPageSetupTest, AddIsDisabledAtTheLastLayoutTheFileCanCount) {
    std::vector<CPageTemplate> library = StandardPageLayouts();
    // Fills the library up to one below the limit with copies of a standard layout, so that
    // exactly one more Add fits.
    library.resize(kMaxLibraryLayouts - 1, StandardPageLayouts()[5]);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(SavePageLayoutLibrary(path, library, false));
    CDialogDocumentPageSetup dialog = Dialog();
    EXPECT_TRUE(dialog.CanAdd());
    dialog.Add([](CPageTemplate& layout) {
        layout.SetName("Last");
        return true;
    });
    EXPECT_EQ(dialog.Library().size(), kMaxLibraryLayouts);
    EXPECT_FALSE(dialog.CanAdd());
    // At the limit Add returns without calling the editor, so the user can't fill in a layout that
    // could not be stored. The failure inside the callback reports it if the editor does open.
    dialog.Add([](CPageTemplate&) {
        ADD_FAILURE() << "the editor must not open";
        return true;
    });
    EXPECT_EQ(dialog.Library().size(), kMaxLibraryLayouts);
    // A library of exactly the greatest count must still save; the limit itself is allowed.
    EXPECT_TRUE(dialog.OnOk());
}

TEST_F(CPageSetupTest, AnUnreadableLibraryIsKeptAsideOnOkAndAFailedSaveIsReported) {
    fs::create_directories(path.parent_path());
    const std::vector<std::uint8_t> unreadable = {3, 0, 7, 'V', 'E', 'R', ' ', '0', '0', '8', 9};
    ASSERT_TRUE(WriteFileAtomically(path, unreadable));
    CDialogDocumentPageSetup dialog = Dialog();
    EXPECT_EQ(dialog.Items().size(), 4u) << "the standard layouts stand in";
    ASSERT_TRUE(dialog.OnOk());
    // The file that could not be read is kept under a new name with its bytes unchanged, and the
    // standard layouts take its old place. Without this step, OK would destroy a library the user
    // may still want.
    EXPECT_EQ(dialog.KeptAside(), folder / "Pages" / "pages.cvp.unreadable");
    EXPECT_EQ(ReadBack(dialog.KeptAside()), unreadable);
    EXPECT_EQ(ReadBack(path), WritePageLayoutLibrary(StandardPageLayouts()));

    // The library's folder is a file: OK reports why and writes nothing.
    const fs::path blocked = folder / "blocker";
    ASSERT_TRUE(WriteFileAtomically(blocked, unreadable));
    // Built directly and not with Dialog(), because it needs another path. The parent of that path
    // is a plain file, so neither the folder nor the library can be created and OnOk() must return
    // false with a reason.
    CDialogDocumentPageSetup failing(blocked / "pages.cvp", false, kPaperLetter, kPortrait);
    failing.InitDialog();
    std::string error;
    EXPECT_FALSE(failing.OnOk(&error));
    EXPECT_FALSE(error.empty());
}

TEST_F(CPageSetupTest, CenterOnPageRunsOkWithThatKind) {
    CPageTemplateList recognised(kPaperA4, kPortrait);
    recognised.AddRecognizedPage(CPageTemplate());
    // The page is added before the kind is set, since From Recognition is offered only for a set
    // that has recognised pages.
    recognised.SetLayoutKind(kLayoutFromRecognition);
    CDialogDocumentPageSetup dialog = Dialog(recognised);
    EXPECT_EQ(dialog.LayoutKind(), kLayoutFromRecognition);
    // One call both changes the kind and does the work of OK, so the set already holds the new
    // kind without a separate OnOk(). The paper stays A4.
    ASSERT_TRUE(dialog.CenterOnPage());
    EXPECT_EQ(dialog.Set().GetLayoutKind(), kLayoutCenterOnPage);
    EXPECT_EQ(dialog.Set().GetPaperKind(), kPaperA4);
}

}  // namespace
}  // namespace corv
