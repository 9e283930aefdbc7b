/*
 * Exercises the page holder: loading one page of a file, saving and appending, previews, turning,
 * and the helpers for resolution, page counts and binarising. Files hold ink as set bits, but a
 * loaded page is kept in recognition form, where paper is set and ink is clear, so many checks are
 * about which sense applies where. The fixture writes small multi-page files whose page widths
 * differ. The append tests then patch the bytes of such a TIFF and check that a refused append
 * leaves the file as it was.
 */
#include "imaging/CGear.h"

#include "imaging/ImagePages.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/RasterThreshold.h"
#include "platform/FileIo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace corv {
namespace {

using test::BitAt;

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder.
// The message callback is global, which is why it is set before each test and cleared after it.
class CGearTest : public testing::Test {
protected:
    void SetUp() override {
        SetRasterMessageCallback([](const char*, int, const char*) {});
    }
    void TearDown() override { SetRasterMessageCallback(nullptr); }

    // A bilevel page (set bit black) with every tenth pixel of each row black, tagged by its width.
    static RasterImage TenPercentPage(int width, int height) {
        // The height goes before the width in CreateImage, the reverse of this function's own
        // parameters.
        RasterImage page;
        EXPECT_EQ(CreateImage(page, height, width, IMG_BILEVEL), kRasterOk);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; x += 10)
                test::SetBit(page, x, y, true);
        return page;
    }

    // Page i, counted from 0, is 80 + i pixels wide, so a test can tell from the width which page
    // it got: the fourth page is 83 wide.
    std::filesystem::path WritePages(const char* name, int count, int saveCode) {
        auto list = NewImageList();
        for (int i = 0; i < count; ++i) {
            RasterImage page = TenPercentPage(80 + i, 40);
            EXPECT_EQ(PutInShell(*list, page), kRasterOk);
        }
        const auto path = m_folder / name;
        EXPECT_EQ(SaveImagePages(path, *list, saveCode), kRasterOk);
        return path;
    }

    // Reading the little-endian TIFF files libtiff writes on this machine.
    static std::uint32_t Le(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
        // Goes from the highest byte down, shifting the earlier ones up: the bytes 2C 01 give
        // 0x012C = 300. At most four bytes fit the result, and at() throws when an offset lies
        // outside the file.
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
        return value;
    }
    // Where the directory at `directory` keeps its link to the next one.
    static std::size_t LinkOf(const std::vector<std::uint8_t>& bytes, std::size_t directory) {
        // A directory is a 2-byte entry count, 12 bytes for each entry and then the 4-byte link.
        // One at offset 8 with 10 entries has its link at 8 + 2 + 120 = 130.
        return directory + 2 + 12 * Le(bytes, directory, 2);
    }

    // Saving a page of the file with "append" fails and leaves the file's bytes as they were.
    static void ExpectAppendRefused(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
        CGear gear;
        // Page 1 must load even from the patched file, so that the holder has a page to save and
        // the failure below belongs to the append.
        ASSERT_EQ(gear.LoadPage(path, 1, nullptr), kGearOk);
        EXPECT_EQ(gear.Save(path, kSaveTiffGroup4, true), kGearFailed);
        std::vector<std::uint8_t> kept;
        ASSERT_TRUE(ReadWholeFile(path, kept));
        EXPECT_EQ(kept, bytes);
    }

    test::CTempFolder m_folder;
};

TEST_F(CGearTest, LoadsOnePageInRecognitionForm) {
    const auto path = WritePages("nine.tif", 9, kSaveTiffGroup4);
    CGear gear;
    // Pages count from 1, so both 0 and 10 lie outside this nine-page file.
    EXPECT_EQ(gear.LoadPage(path, 0, nullptr), kGearNoSuchPage);
    EXPECT_EQ(gear.Image(), nullptr);
    EXPECT_EQ(gear.LoadPage(path, 10, nullptr), kGearNoSuchPage);
    EXPECT_EQ(gear.Image(), nullptr);
    ASSERT_EQ(gear.LoadPage(path, 4, nullptr), kGearOk);
    int width = 0;
    ASSERT_EQ(gear.GetInfo(&width, nullptr, nullptr), kGearOk);
    EXPECT_EQ(width, 83);
    // Columns 0, 10, ... 80 are ink, 9 of 83, so the paper share is about 0.892 and within the
    // tolerance.
    EXPECT_NEAR(GetSetBitShare(*gear.Image()), 0.9, 0.02) << "paper is the set bits";
    EXPECT_FALSE(BitAt(*gear.Image(), 0, 0)) << "ink is clear";
    // Entries are four bytes apart: entry 0 is white and entry 1 is black. In recognition form the
    // set bits are paper all the same, so the table does not tell ink from paper here.
    const auto table = GetColorTable(*gear.Image());
    EXPECT_EQ(table[0] + table[1] + table[2], 3 * 255);
    EXPECT_EQ(table[4] + table[5] + table[6], 0);
    EXPECT_EQ(gear.SourceRect().right, 83);
    EXPECT_EQ(gear.LoadPage(m_folder / "missing.tif", 1, nullptr), kGearFailed);
    EXPECT_NE(gear.Image(), nullptr) << "a file that cannot be opened keeps the page";
}

// A FIFO would block the load until a writer came: it, a folder and a device are refused without being opened,
// with a reason that says so, and the page the holder had stays.
TEST_F(CGearTest, APathThatIsNotARegularFileIsRefusedWithoutOpeningIt) {
    // Static, so the lambda can use it without a capture.
    static std::string reported;
    SetRasterErrorCallback([](const char*, const char* text) { reported = text; });
    const auto page = WritePages("one.tif", 1, kSaveTiffGroup4);
    const auto fifo = m_folder / "pipe.tif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(m_folder / "folder.tif");
    CGear gear;
    ASSERT_EQ(gear.LoadPage(page, 1, nullptr), kGearOk);
    // The device comes last on purpose of the check after the loop, which sees only the final
    // message because each pass clears the text first.
    for (const std::filesystem::path& path : {fifo, m_folder / "folder.tif", std::filesystem::path("/dev/zero")}) {
        reported.clear();
        EXPECT_EQ(gear.LoadPage(path, 1, nullptr), kGearFailed) << path;
        // Whatever the reason given, the message has to name the refused path.
        EXPECT_NE(reported.find(path.string()), std::string::npos) << reported;
        EXPECT_NE(gear.Image(), nullptr) << path;
    }
    EXPECT_NE(reported.find("not a regular file"), std::string::npos) << reported;
    // TearDown resets only the message callback, so the error callback is cleared here, before the
    // string it writes to could matter to another test.
    SetRasterErrorCallback(nullptr);
}

TEST_F(CGearTest, LoadingAPageDoesNotDecodeTheOthers) {
    std::vector<test::CCraftedTiffPage> pages(3);
    for (auto& page : pages)
        page.rows = std::vector<std::vector<std::uint8_t>>(8, std::vector<std::uint8_t>{0x80});
    // The damaged page is the last one, so page 2 has to load with it still ahead in the file.
    pages[2].bitsPerSample = 4;  // a page the library refuses
    pages[2].photometric = 1;
    pages[2].rows = std::vector<std::vector<std::uint8_t>>(8, std::vector<std::uint8_t>(4, 0));
    const auto path = m_folder / "mixed.tif";
    test::WriteCraftedTiff(path, pages);
    CGear gear;
    EXPECT_EQ(gear.LoadPage(path, 2, nullptr), kGearOk);
    EXPECT_EQ(gear.LoadPage(path, 3, nullptr), kGearFileNotLoaded);
    int count = 0;
    // Counting includes the page that cannot be decoded, so the count is no promise that each page
    // loads.
    EXPECT_EQ(CountFilePages(path, count), kGearOk);
    EXPECT_EQ(count, 3);
}

TEST_F(CGearTest, SavesTheBlackPixelsOfTheFile) {
    const auto source = WritePages("one.tif", 1, kSaveTiffLzw);
    CGear gear;
    ASSERT_EQ(gear.LoadPage(source, 1, nullptr), kGearOk);
    // Read straight from the file, so its ink is set bits, unlike the page in the holder.
    auto original = LoadImagePages(source, nullptr);
    for (int saveCode : {kSaveTiffNone, kSaveTiffNoneAlt}) {
        SCOPED_TRACE(saveCode);
        const auto path = m_folder / "saved.tif";
        ASSERT_EQ(gear.Save(path, saveCode, false), kGearOk);
        int format = 0;
        auto saved = LoadImagePages(path, &format);
        ASSERT_TRUE(saved);
        // The two save codes are told apart by the format that is read back: 1 for
        // kSaveTiffNoneAlt and 4 for kSaveTiffNone.
        EXPECT_EQ(format, saveCode == kSaveTiffNoneAlt ? 1 : 4);
        // The holder's page has the opposite sense, so equal pixels here mean that Save turned it
        // back for the file.
        EXPECT_TRUE(test::SamePixels(GetListImage(*saved, 0), GetListImage(*original, 0)));
        EXPECT_FALSE(BitAt(*gear.Image(), 0, 0)) << "the holder's page stays in recognition form";
    }
}

TEST_F(CGearTest, AppendingAddsAPageAndKeepsTheOthersAsTheyAre) {
    const auto path = WritePages("two.tif", 2, kSaveTiffLzw);
    // Read before the append, because the file is changed in place.
    auto before = LoadImagePages(path, nullptr);
    CGear gear;
    ASSERT_EQ(gear.LoadPage(path, 1, nullptr), kGearOk);
    ASSERT_EQ(gear.Save(path, kSaveTiffGroup4, true), kGearOk);
    auto after = LoadImagePages(path, nullptr);
    ASSERT_TRUE(after);
    ASSERT_EQ(GetImageCount(*after), 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(test::SamePixels(GetListImage(*after, i), GetListImage(*before, i)));
    // The holder had page 1 loaded, so the new third page must equal the first.
    EXPECT_TRUE(test::SamePixels(GetListImage(*after, 2), GetListImage(*before, 0)));
    const std::string info = test::RunCommand("tiffinfo " + path.string());
    // The old pages are LZW and the new one is Group 4, so finding both names shows that the old
    // pages were not compressed again.
    EXPECT_NE(info.find("LZW"), std::string::npos) << "the old pages keep their compression";
    EXPECT_NE(info.find("CCITT Group 4"), std::string::npos);

    std::vector<std::uint8_t> notTiff = {'n', 'o', 't', ' ', 'a', ' ', 't', 'i', 'f', 'f'};
    ASSERT_TRUE(WriteFileAtomically(m_folder / "other.tif", notTiff));
    EXPECT_EQ(gear.Save(m_folder / "other.tif", kSaveTiffGroup4, true), kGearFailed);
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(ReadWholeFile(m_folder / "other.tif", kept));
    EXPECT_EQ(kept, notTiff) << "a file that is not a TIFF is not overwritten";
}

TEST_F(CGearTest, AppendingToAFileWhoseDirectoriesLoopFailsAndKeepsTheFile) {
    // Found by fuzz_tiff_append: a last directory naming itself as the next one made libtiff's linking of the new
    // page walk the chain for ever.
    const auto path = WritePages("loop.tif", 2, kSaveTiffNone);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    ASSERT_EQ(bytes[0], 'I') << "libtiff writes the machine's byte order";
    // The header keeps the offset of the first directory at byte 4, and the link of that directory
    // leads to the second.
    const std::uint32_t second = Le(bytes, LinkOf(bytes, Le(bytes, 4, 4)), 4);
    const std::size_t last = LinkOf(bytes, second);
    // A link of 0 ends the chain, which confirms that the second directory is the last before it
    // is patched.
    ASSERT_EQ(Le(bytes, last, 4), 0u);
    // Writes the directory's own offset into its link, low byte first to match the file.
    for (int i = 0; i < 4; ++i)
        bytes[last + i] = static_cast<std::uint8_t>(second >> (8 * i));
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
    ExpectAppendRefused(path, bytes);
}

TEST_F(CGearTest, AppendingToAFileWithoutStripSizesFailsAndKeepsTheFile) {
    // Found by fuzz_tiff_append: libtiff guesses a missing StripByteCounts from the file's size, so appending a
    // page changed what the file's own Group 4 page decoded from, and that page no longer loaded.
    const auto path = WritePages("nosizes.tif", 1, kSaveTiffGroup4);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    ASSERT_EQ(bytes[0], 'I') << "libtiff writes the machine's byte order";
    const std::size_t directory = Le(bytes, 4, 4);
    bool renamed = false;
    // Entries start after the 2-byte count, and the position of the link is also where they end.
    // Each begins with its 2-byte tag, and changing a tag moves nothing, so the bound stays the
    // same during the loop.
    for (std::size_t at = directory + 2; at < LinkOf(bytes, directory); at += 12) {
        if (Le(bytes, at, 2) == 279) {  // StripByteCounts becomes a private tag
            // Low byte first, this makes the tag 0xF817 = 63511, in the range from 32768 up that
            // TIFF leaves for private use.
            bytes[at] = 0x17;
            bytes[at + 1] = 0xF8;
            renamed = true;
        }
    }
    // Without this check a file that had no such entry would go through unpatched and test
    // something else.
    ASSERT_TRUE(renamed);
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
    ASSERT_TRUE(LoadImagePages(path, nullptr)) << "the page still reads with the guessed size";
    ExpectAppendRefused(path, bytes);
}

TEST_F(CGearTest, FitToWindowAndPreview) {
    RasterImage tall;
    ASSERT_EQ(CreateImage(tall, 2000, 1000, IMG_BILEVEL), kRasterOk);
    // Inverting the new page sets its bits, which makes it blank paper in recognition form.
    Invert(tall);
    CGear gear;
    ASSERT_EQ(gear.SetImage(&tall), kGearOk);
    CPixelRect rect;
    int zoom = 0;
    // The page is 1000 wide and 2000 high, so the height decides: 500 / 2000 gives 25 %. The width
    // becomes 250, and the 250 pixels left over are split into margins of 125, so the picture
    // spans 125 to 375.
    ASSERT_EQ(gear.FitToWindow(500, 500, &rect, &zoom), kGearOk);
    EXPECT_EQ(rect.left, 125);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 375);
    EXPECT_EQ(rect.bottom, 500);
    EXPECT_EQ(zoom, 25);
    ASSERT_NE(gear.Preview(), nullptr);
    EXPECT_EQ(GetImageWidth(*gear.Preview()), 250);
    EXPECT_TRUE(BitAt(*gear.Preview(), 10, 10));
    gear.SetZoom(100);
    // At 100 % there is no separate preview, so callers must be ready for a null pointer after any
    // change of zoom.
    EXPECT_EQ(gear.Preview(), nullptr);
    gear.SetZoom(50);
    ASSERT_NE(gear.Preview(), nullptr);
    // 50 % of 1000 x 2000.
    EXPECT_EQ(GetImageWidth(*gear.Preview()), 500);
    EXPECT_EQ(GetImageHeight(*gear.Preview()), 1000);
    EXPECT_EQ(gear.FitToWindow(0, 500, nullptr, nullptr), kGearFailed);
}

TEST_F(CGearTest, ExactTurnIsClockwiseByWholeDegrees) {
    RasterImage page;
    ASSERT_EQ(CreateImage(page, 20, 30, IMG_BILEVEL), kRasterOk);
    Invert(page);
    test::SetBit(page, 0, 0, false);  // ink at the top left
    CGear gear;
    ASSERT_EQ(gear.SetImage(&page), kGearOk);
    // The fraction is dropped, so 90.7 turns by 90 degrees and the 30 x 20 page becomes exactly 20
    // x 30.
    ASSERT_EQ(gear.Rotate(90.7, true), kGearOk);
    const RasterImage& turned = *gear.Image();
    ASSERT_EQ(GetImageWidth(turned), 20);
    ASSERT_EQ(GetImageHeight(turned), 30);
    EXPECT_FALSE(BitAt(turned, 19, 0)) << "clockwise: the top left goes to the top right";
    // One ink pixel in 600 leaves the share just under 1.
    EXPECT_NEAR(GetSetBitShare(turned), 1.0, 0.01);
    ASSERT_EQ(gear.Rotate(30, true), kGearOk);
    // The turned page no longer reaches the corners of its enclosing rectangle. Image() is called
    // again because `turned` was taken before this turn.
    EXPECT_TRUE(BitAt(*gear.Image(), 0, 0)) << "uncovered corners are paper";
}

TEST_F(CGearTest, ResolutionIsReadWithoutChangingIt) {
    RasterImage page;
    ASSERT_EQ(CreateImage(page, 2, 2, IMG_BILEVEL), kRasterOk);
    // 7800 * 0.0254 = 198.12, which is reported as 198.
    SetPelsPerMeterX(page, 7800);
    SetPelsPerMeterY(page, 2362205);  // 60000 "dpi": a hundredfold 600
    // The second value works out at about 60000 dpi and is brought down to 600 in the result only;
    // the header keeps what it had.
    EXPECT_EQ(GetResolutionDpi(&page), std::make_pair(198, 600));
    EXPECT_EQ(GetImageHeader(page).biXPelsPerMeter, 7800);
    EXPECT_EQ(GetResolutionDpi(nullptr), std::make_pair(0, 0));
    EXPECT_NEAR(DpiToPelsPerMeter(300), 11811.02, 0.01);
}

TEST_F(CGearTest, CountFilePagesTellsCompressedBmp) {
    RasterImage page = TenPercentPage(16, 4);
    std::vector<std::uint8_t> bytes;
    auto list = NewImageList();
    ASSERT_EQ(PutInShell(*list, page), kRasterOk);
    ASSERT_EQ(SaveImagePages(m_folder / "page.bmp", *list, kSaveBmp), kRasterOk);
    int count = 0;
    EXPECT_EQ(CountFilePages(m_folder / "page.bmp", count), kGearOk);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(ReadWholeFile(m_folder / "page.bmp", bytes));
    // Offset 30 is the low byte of the compression field. The pixels stay uncompressed, so the
    // header alone must decide the answer.
    bytes[30] = 1;  // BI_RLE8
    ASSERT_TRUE(WriteFileAtomically(m_folder / "rle.bmp", bytes));
    EXPECT_EQ(CountFilePages(m_folder / "rle.bmp", count), kGearCompressedBmp);
    EXPECT_EQ(CountFilePages(m_folder / "none.tif", count), kGearFailed);
}

TEST_F(CGearTest, BinarizeImagePutsGrayPagesIntoRecognitionForm) {
    RasterImage gray;
    ASSERT_EQ(CreateImage(gray, 10, 10, IMG_GRAY8), kRasterOk);
    // Column 0 is black and the rest light gray, one on each side of the threshold of 128.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            GetImageRow(gray, y)[x] = x == 0 ? 0 : 240;
    // Works in place: `gray` itself becomes bilevel, with dark pixels clear and light ones set, so
    // BitAt can read it afterwards.
    ASSERT_EQ(BinarizeImage(&gray, 128), kRasterOk);
    EXPECT_FALSE(BitAt(gray, 0, 5));
    EXPECT_TRUE(BitAt(gray, 5, 5));
    EXPECT_EQ(BinarizeImage(nullptr, 128), kRasterFailed);
}

}  // namespace
}  // namespace corv
