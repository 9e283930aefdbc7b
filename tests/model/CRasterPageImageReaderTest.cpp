/*
 * Builds small scans in memory, saves them as TIFF files in a temporary folder and reads them back
 * through the page image reader, checking page choice, pixels, peak memory and file lookup. The
 * drawing helpers make pages whose pixels can be predicted, and SaveTiff puts them in one file in
 * list order, which is the order the zero-based page index follows. The first three tests hand
 * file bytes straight to the reader. The last one reaches it through a document and a page image
 * list read from a stream.
 */
#include "model/CRasterPageImageReader.h"

#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/CPageBitmap.h"
#include "base/IDizDocument.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterImageList.h"
#include "model/PageImageList.h"
#include "platform/FileIo.h"
#include "support/PeakMemory.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// A bilevel page whose ink is a diagonal, so a flipped or shifted copy shows.
RasterImage DiagonalPage(int width, int height, int dpi) {
    RasterImage page;
    // CreateImage takes the height before the width. EXPECT is used because gtest's fatal ASSERT
    // macros cannot stand in a function that returns a value.
    EXPECT_EQ(CreateImage(page, height, width, IMG_BILEVEL), kRasterOk);
    for (int y = 0; y < height; ++y) {
        // Gives one ink pixel per row, with x always below width. Bits run from the high end of
        // each byte: at 40 x 20, row 19 has x = 38, which is byte 4, mask 0x02.
        const int x = y * width / height;
        GetImageRow(page, y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    SetDpiX(page, dpi);
    SetDpiY(page, dpi);
    return page;
}

// A gray page: the left half 100 (dark), the right half 200 (light).
RasterImage GrayPage(int width, int height) {
    RasterImage page;
    EXPECT_EQ(CreateImage(page, height, width, IMG_GRAY8), kRasterOk);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            GetImageRow(page, y)[x] = x < width / 2 ? 100 : 200;
    }
    return page;
}

// A failed ASSERT returns from this helper only, so the calling test still runs on to its own
// checks.
void SaveTiff(const std::filesystem::path& path, std::vector<RasterImage> pages) {
    auto list = NewImageList();
    for (RasterImage& page : pages)
        ASSERT_EQ(PutInShell(*list, page), kRasterOk);
    ASSERT_EQ(SaveImagePages(path, *list, kSaveTiffNoneAlt), kRasterOk);
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

class CDocumentWithRasterReader : public IDizDocument {
public:
    IPageImageReader* GetPageImageReader() override { return &m_reader; }
    CRasterPageImageReader m_reader;
};

TEST(CRasterPageImageReaderTest, ReadsTheAskedPageOfAMultiPageTiff) {
    test::CTempFolder folder;
    SaveTiff(folder / "two.tif", {DiagonalPage(40, 20, 300), DiagonalPage(37, 50, 150)});
    CRasterPageImageReader reader;
    CPageBitmap bitmap;
    std::int32_t pixelsPerMetre = 0;
    ASSERT_EQ(reader.ReadPage(FileBytes(folder / "two.tif"), 1, bitmap, pixelsPerMetre), 2);
    ASSERT_EQ(bitmap.width, 37);
    ASSERT_EQ(bitmap.height, 50);
    EXPECT_GT(pixelsPerMetre, 0);
    int ink = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x)
            ink += bitmap.GetPixel(x, y) ? 1 : 0;
    }
    // One ink pixel in each of the 50 rows; stray padding bits or a lost row would change the sum.
    EXPECT_EQ(ink, 50);
    EXPECT_TRUE(bitmap.GetPixel(0, 0));
    // 49 * 37 / 50 is 36, the last column, so the diagonal must end in the bottom right corner.
    EXPECT_TRUE(bitmap.GetPixel(49 * 37 / 50, 49));

    // Index 2 is past the end: the count still comes back as 2, but the bitmap filled by the read
    // before must be emptied. Bytes that are no image give a count of 0.
    EXPECT_EQ(reader.ReadPage(FileBytes(folder / "two.tif"), 2, bitmap, pixelsPerMetre), 2);
    EXPECT_EQ(bitmap.width, 0) << "no page 3";
    const std::vector<std::uint8_t> notAnImage = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(reader.ReadPage(notAnImage, 0, bitmap, pixelsPerMetre), 0);
}

TEST(CRasterPageImageReaderTest, OnlyTheAskedPageIsDecoded) {
    // 40 Group 4 pages of 32767 x 32767 pixels sharing one 4 KB strip: decoding every page to return one took 5 GB.
    const std::vector<std::uint8_t> file =
        FileBytes(std::filesystem::path(CORV_TEST_DATA_DIR) / "imaging" / "shared-strip-pages.tif");
    CRasterPageImageReader reader;
    CPageBitmap bitmap;
    std::int32_t pixelsPerMetre = 0;
    // The file bytes are loaded before the measurement, so they do not count towards the growth.
    const std::int64_t growth =
        test::PeakGrowthMegabytes([&] { EXPECT_EQ(reader.ReadPage(file, 39, bitmap, pixelsPerMetre), 40); });
    EXPECT_EQ(bitmap.width, 32767);
    // The page as read and the bitmap made of it, 128 MB each.
    EXPECT_LT(growth, 2 * 128 + 64) << "peak memory grew by " << growth << " MB";
}

TEST(CRasterPageImageReaderTest, GrayScansAreBinarisedAtTheMiddle) {
    test::CTempFolder folder;
    SaveTiff(folder / "gray.tif", {GrayPage(16, 4)});
    CRasterPageImageReader reader;
    CPageBitmap bitmap;
    std::int32_t pixelsPerMetre = 0;
    ASSERT_EQ(reader.ReadPage(FileBytes(folder / "gray.tif"), 0, bitmap, pixelsPerMetre), 1);
    ASSERT_EQ(bitmap.width, 16);
    // Columns 7 and 8 lie on either side of the split at 16 / 2: gray 100 must become ink and 200
    // must not.
    EXPECT_TRUE(bitmap.GetPixel(7, 2));
    EXPECT_FALSE(bitmap.GetPixel(8, 2));
}

TEST(CRasterPageImageReaderTest, MovedDocumentReopensItsTwoPageTiffFromItsOwnFolder) {
    test::CTempFolder folder;
    SaveTiff(folder / "scan.tif", {DiagonalPage(64, 48, 300), DiagonalPage(80, 60, 300)});
    // Saved on another machine, with the scan beside the document there.
    PageImageList saved;
    saved.SetEntry(0, "D:\\Music\\Choir\\scan.tif", 0, "", nullptr);
    saved.SetEntry(1, "D:\\Music\\Choir\\scan.tif", 1, "", nullptr);
    CDizWriteStream out;
    saved.Write(out);
    ASSERT_TRUE(WriteFileAtomically(folder / "choir.diz", out.Bytes()));

    CDocumentWithRasterReader document;
    CDizReadStream in((folder / "choir.diz").string(), &document);
    ASSERT_TRUE(in.LoadFile());
    // The file holds only what the list wrote, so the test sets the version itself before Read.
    in.SetVersion(585);
    PageImageList list;
    list.Read(in);
    ASSERT_TRUE(list.AllLoaded());
    // The stored folder is replaced by the document's own. The two pages differ in size, so the
    // checks below also show that each entry got its own page.
    EXPECT_EQ(list.GetEntry(1)->GetPath(), (folder / "scan.tif").string());
    EXPECT_EQ(list.GetEntry(1)->GetPageCount(), 2);
    EXPECT_EQ(list.GetEntry(1)->GetBitmap().width, 80);
    EXPECT_EQ(list.GetEntry(0)->GetBitmap().height, 48);
}

}  // namespace
}  // namespace corv
