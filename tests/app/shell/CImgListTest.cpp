/*
 * Tests how the pages of an image file are attached to the page records of a score. The fixture
 * fills m_records with records that have no image and writes TIFF files into its temporary folder.
 * A CAssociateList built over those records turns a loaded file into a list of entries, and
 * Associate moves an entry into a record. The list changes m_records itself, so the tests read
 * results back from there.
 */
#include "app/shell/CImgList.h"

#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace corv {
namespace {

namespace fs = std::filesystem;

class CImgListTest : public testing::Test {
protected:
    fs::path WritePages(const std::string& name, int count) {
        const fs::path path = m_folder.Path() / name;
        std::vector<std::unique_ptr<RasterImage>> pages;
        // SaveImageArray takes plain pointers, so pages must keep the images alive until it
        // returns. Growth of the pages vector moves only the unique_ptrs, so pointers already
        // collected stay valid.
        std::vector<const RasterImage*> images;
        for (int i = 0; i < count; ++i) {
            pages.push_back(NewBilevelImage(8, 16));
            images.push_back(pages.back().get());
        }
        // EXPECT is needed here because ASSERT works only in functions that return void.
        EXPECT_EQ(SaveImageArray(path, images, kSaveTiffGroup4), RasterStatus::kRasterOk);
        return path;
    }
    // One record per page of a score of `parts` parts of `pages` pages, none with an image.
    void MakeRecords(int parts, int pages) {
        // Parts form the outer loop, so MakeRecords(2, 2) puts part 1, page 0 in row 2.
        for (int part = 0; part < parts; ++part)
            for (int page = 0; page < pages; ++page)
                m_records.AddTail({}, 0, 0, part, page);
    }
    std::vector<std::string> ImageTexts(const CAssociateList& list) const {
        std::vector<std::string> texts;
        for (const CImgItem& item : list.Images())
            texts.push_back(CAssociateList::ImageText(item));
        return texts;
    }

    test::CTempFolder m_folder;
    CImgList m_records;
};

TEST_F(CImgListTest, AThreePageFileListsItsPagesAndAssociatingMovesToTheNextRow) {
    MakeRecords(1, 4);
    CAssociateList list(m_records, 1, m_folder.Path() / "pdf");
    EXPECT_EQ(list.RowText(0), "page 1");
    EXPECT_EQ(list.RowText(3), "page 4");
    const fs::path scan = WritePages("scan.tif", 3);
    ASSERT_EQ(list.LoadImageFile(scan.string()), 3);
    EXPECT_EQ(ImageTexts(list), (std::vector<std::string>{"scan.tif, p. 1", "scan.tif, p. 2", "scan.tif, p. 3"}));

    // The first image to page row 2 (the second row): the next row is selected, the entry leaves the list.
    EXPECT_EQ(list.Associate(0, 1), 2);
    EXPECT_EQ(CAssociateList::ImageText(m_records.GetAt(1)), "scan.tif, p. 1");
    EXPECT_EQ(m_records.GetAt(1).pageIndex, 1) << "the record keeps its place";
    EXPECT_EQ(ImageTexts(list), (std::vector<std::string>{"scan.tif, p. 2", "scan.tif, p. 3"}));
    // Entry indexes shift after each move: entry 1 is now p. 3, not p. 2.
    EXPECT_EQ(list.Associate(1, 3), 3) << "the last row stays selected";
    // Entry 5 and row 4 are both out of range; each call returns -1 and leaves the remaining p. 2
    // entry listed.
    EXPECT_EQ(list.Associate(5, 0), -1);
    EXPECT_EQ(list.Associate(0, 4), -1);
    EXPECT_EQ(list.Images().size(), 1u);

    list.Disassociate();
    for (int row = 0; row < m_records.GetCount(); ++row) {
        EXPECT_FALSE(m_records.GetAt(row).HasImage()) << row;
        EXPECT_EQ(CAssociateList::ImageText(m_records.GetAt(row)), "");
    }
}

TEST_F(CImgListTest, RowsNameThePartWithTwoPartsAndAOnePageFileItsBareName) {
    MakeRecords(2, 2);
    CAssociateList list(m_records, 2, m_folder.Path() / "pdf");
    EXPECT_EQ(list.RowText(0), "part 1, page 1");
    EXPECT_EQ(list.RowText(3), "part 2, page 2");
    ASSERT_EQ(list.LoadImageFile(WritePages("single.tif", 1).string()), 1);
    EXPECT_EQ(ImageTexts(list), (std::vector<std::string>{"single.tif"}));
}

TEST_F(CImgListTest, AFileThatCannotBeReadAddsNothing) {
    MakeRecords(1, 1);
    CAssociateList list(m_records, 1, m_folder.Path() / "pdf");
    const fs::path junk = m_folder.Path() / "junk.tif";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load.
    std::ofstream(junk) << "not an image";
    const fs::path pdf = m_folder.Path() / "broken.pdf";
    std::ofstream(pdf) << "%PDF-1.4 broken";
    EXPECT_EQ(list.LoadImageFile(junk.string()), 0);
    EXPECT_EQ(list.LoadImageFile(pdf.string()), 0);
    EXPECT_EQ(list.LoadImageFile((m_folder.Path() / "missing.tif").string()), 0);
    EXPECT_TRUE(list.Images().empty());
}

}  // namespace
}  // namespace corv
