/*
 * Tests that write page images to TIFF and BMP files, read them back and compare pixels,
 * resolution, reported format and return codes. Input comes from four sources: pages built in
 * memory, stored sample files, files crafted field by field with chosen tags, and byte arrays that
 * once broke the reader or the append. Command line TIFF tools cross-check what the saver writes.
 * The refusal tests also measure peak memory, because a page that is too large must be turned down
 * before its pixels are allocated. The raster library's message and error callbacks are shared
 * state, so whoever sets one resets it to null afterwards.
 */
#include "imaging/ImagePages.h"

#include "imaging/BmpFile.h"
#include "imaging/CTiffFile.h"
#include "imaging/IThresholdAsker.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/RasterThreshold.h"
#include "platform/FileIo.h"
#include "support/DamageHarness.h"
#include "support/PeakMemory.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <ctime>
#include <limits>
#include <regex>

namespace corv {
namespace {

using test::BitAt;
using test::CCraftedTiffPage;
using test::GrayAt;

// libtiff's complaints about the damaged files below are expected; keep the test output readable.
class ImagePagesTest : public testing::Test {
protected:
    // The callback is set through a free function and so outlives the test object; TearDown has to
    // reset it, or the silent handler would stay in place for later tests in the same process.
    void SetUp() override {
        SetRasterMessageCallback([](const char*, int, const char*) {});
    }
    void TearDown() override { SetRasterMessageCallback(nullptr); }
    // Google Test builds a new fixture object for each test, so two tests may both use a name such
    // as pages.tif without meeting each other's files.
    test::CTempFolder m_folder;
};

// Builds bilevel pages of 97 x 61, 98 x 63 and 99 x 65 pixels at 300 dpi. The sizes differ so that
// swapped pages show up in a comparison, and no width is a multiple of 8, so the last byte of a
// row is partly unused: 97 pixels fill 12 bytes and one bit.
std::unique_ptr<RasterImageList> ThreePages() {
    auto list = NewImageList();
    for (int i = 0; i < 3; ++i) {
        RasterImage page = test::MakeAsymmetricBilevel(97 + i, 61 + 2 * i);
        SetDpiX(page, 300);
        SetDpiY(page, 300);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not
        // compile in a function that returns one.
        EXPECT_EQ(PutInShell(*list, page), kRasterOk);
    }
    return list;
}

// The same three pages go through four compressions. Each round checks them by our own loader, by
// what tiffinfo prints, and by loading a copy that tiffcp made, so an error that our writer and
// reader share would still be noticed.
TEST_F(ImagePagesTest, ThreeBilevelPagesRoundTripInEveryCompression) {
    const struct {
        int saveCode;
        const char* scheme;
    } cases[] = {
        {kSaveTiffGroup4, "CCITT Group 4"},
        {kSaveTiffNoneAlt, "None"},
        {kSaveTiffLzw, "LZW"},
        {kSaveTiffPackBitsAlt, "PackBits"},
    };
    auto pages = ThreePages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        const auto path = m_folder / "pages.tif";
        // Each round saves over the file of the round before. The page count of 3 checked below
        // therefore also shows that a save replaces the file and does not add to it.
        ASSERT_EQ(SaveImagePages(path, *pages, c.saveCode), kRasterOk);
        int format = 0;
        auto loaded = LoadImagePages(path, &format);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(GetImageCount(*loaded), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(test::SamePixels(GetListImage(*loaded, i), GetListImage(*pages, i))) << "page " << i;
            EXPECT_EQ(GetDpiX(GetListImage(*loaded, i)), 300);
            EXPECT_EQ(GetDpiY(GetListImage(*loaded, i)), 300);
        }
        // What an independent reader makes of our file.
        const std::string info = test::RunCommand("tiffinfo " + path.string());
        EXPECT_EQ(std::count(info.begin(), info.end(), '\n') > 0, true);
        EXPECT_NE(info.find("Compression Scheme: " + std::string(c.scheme)), std::string::npos) << info;
        EXPECT_NE(info.find("Photometric Interpretation: min-is-white"), std::string::npos);
        EXPECT_NE(info.find("Software: CVRASTER"), std::string::npos);
        EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos);
        EXPECT_TRUE(std::regex_search(info, std::regex("DateTime: \\d{4}:\\d\\d:\\d\\d \\d\\d:\\d\\d:\\d\\d")));
        EXPECT_EQ(std::count(info.begin(), info.end(), '{') + 0, 0);
        // Starts at a failure value, so the check below cannot pass merely because the status was
        // left unset.
        int status = 1;
        test::RunCommand("tiffcp " + path.string() + " " + (m_folder / "copy.tif").string(), &status);
        EXPECT_EQ(status, 0);
        auto copied = LoadImagePages(m_folder / "copy.tif", nullptr);
        ASSERT_TRUE(copied);
        EXPECT_EQ(GetImageCount(*copied), 3);
        EXPECT_TRUE(test::SamePixels(GetListImage(*copied, 2), GetListImage(*pages, 2)));
    }
}

TEST_F(ImagePagesTest, GrayPagesAreWrittenBlackIsZero) {
    RasterImage gray;
    ASSERT_EQ(CreateImage(gray, 3, 4, IMG_GRAY8), kRasterOk);
    // One pixel at x 2, row 1 of a page 3 wide and 4 high gets the value 200. Swapped axes would
    // move it and an inverted gray scale would turn it into 55, so the pixel comparison at the end
    // catches both.
    GetImageRow(gray, 1)[2] = 200;
    const auto path = m_folder / "gray.tif";
    ASSERT_EQ(SaveImagePage(path, gray, kSaveTiffNoneAlt), kRasterOk);
    EXPECT_NE(test::RunCommand("tiffinfo " + path.string()).find("min-is-black"), std::string::npos);
    auto loaded = LoadImagePages(path, nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(test::SamePixels(GetListImage(*loaded, 0), gray));
}

// The format handed back by the loader is the file's TIFF Compression value: 4 is Group 4, 1 is
// uncompressed. Asking for LZW gives 4 here, while SaveImagePages in the round trip test above
// writes real LZW for the same code, so the two functions must not be swapped for each other.
TEST_F(ImagePagesTest, SaveImagePageWritesGroup4ForEveryCodeButForty) {
    RasterImage page = test::MakeAsymmetricBilevel(20, 10);
    const auto path = m_folder / "one.tif";
    int format = 0;
    ASSERT_EQ(SaveImagePage(path, page, kSaveTiffLzw), kRasterOk);
    ASSERT_TRUE(LoadImagePages(path, &format));
    EXPECT_EQ(format, 4);
    ASSERT_EQ(SaveImagePage(path, page, kSaveTiffNoneAlt), kRasterOk);
    ASSERT_TRUE(LoadImagePages(path, &format));
    EXPECT_EQ(format, 1);
    RasterImage rgb;
    ASSERT_EQ(CreateImage(rgb, 2, 2, IMG_RGB24), kRasterOk);
    // Even the uncompressed code does not take a 24-bit colour page; the refusal is about the
    // pixel type.
    EXPECT_EQ(SaveImagePage(m_folder / "rgb.tif", rgb, kSaveTiffNoneAlt), kRasterUnsupported);
}

TEST_F(ImagePagesTest, APageThatCannotBeSavedFailsTheSaveAndKeepsTheOldFile) {
    auto pages = ThreePages();
    const auto path = m_folder / "pages.tif";
    ASSERT_EQ(SaveImagePages(path, *pages, kSaveTiffGroup4), kRasterOk);
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(ReadWholeFile(path, before));
    // A reference into the list, so the CreateImage below replaces page 1 where it stands. Pages 0
    // and 2 remain saveable, and the save has to fail after a good first page.
    RasterImage& middle = GetListImage(*pages, 1);
    ASSERT_EQ(CreateImage(middle, 4, 4, IMG_RGB24), kRasterOk);
    EXPECT_EQ(SaveImagePages(path, *pages, kSaveTiffGroup4), kRasterUnsupported);
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(ReadWholeFile(path, after));
    // Compares whole file contents: the first page could have been written before the second was
    // refused, and none of that may reach the existing file.
    EXPECT_EQ(after, before);
    EXPECT_EQ(SaveImagePages(path, *pages, 7), kRasterUnsupported);
    // Takes fresh pages, because the list above now holds a colour page and would be refused for
    // that reason. Here the missing folder is the sole cause of the failure.
    EXPECT_EQ(SaveImagePages(m_folder / "no-folder" / "x.tif", *ThreePages(), kSaveTiffLzw), kRasterCannotCreate);
    // A null entry fails the whole array. The call with first(1) then leaves the null out and
    // succeeds with the same page, path and code, which pins the refusal on the null.
    const RasterImage* array[] = {&GetListImage(*pages, 0), nullptr};
    EXPECT_EQ(SaveImageArray(path, array, kSaveTiffLzw), kRasterUnsupported);
    EXPECT_EQ(SaveImageArray(path, std::span(array).first(1), kSaveTiffLzw), kRasterOk);
}

// A BMP file holds one image, so pages 1 and 2 are dropped and the save still reports success.
// Callers that need the whole list have to choose a TIFF code.
TEST_F(ImagePagesTest, BmpSaveCodeWritesTheFirstPage) {
    auto pages = ThreePages();
    const auto path = m_folder / "first.bmp";
    ASSERT_EQ(SaveImagePages(path, *pages, kSaveBmp), kRasterOk);
    int format = 0;
    auto loaded = LoadImagePages(path, &format);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(format, kFormatBmp);
    EXPECT_EQ(GetImageCount(*loaded), 1);
    EXPECT_TRUE(test::SamePixels(GetListImage(*loaded, 0), GetListImage(*pages, 0)));
}

// The tool-made page: black square at x 10..39, rows 20..49; 50 % gray at x 50..69; white elsewhere.
TEST_F(ImagePagesTest, FilesWrittenByOtherProgramsLoad) {
    // The compression column is the format number the loader must report, and gray tells which
    // pixel type must come out. The RGB, RGBA and gray with alpha files are marked gray as well:
    // they load as 8-bit gray, without a colour or alpha channel.
    const struct {
        const char* name;
        int compression;
        bool gray;
    } cases[] = {
        {"gs-tiffg4.tif", 4, false},       {"gs-tifflzw.tif", 5, false},          {"gs-tiffpack.tif", 32773, false},
        {"tiffcp-g4.tif", 4, false},       {"tiffcp-packbits.tif", 32773, false}, {"gs-tiffgray.tif", 1, true},
        {"tiffcp-lzw.tif", 5, true},       {"tiffcp-rgb.tif", 5, true},           {"magick-rgba.tif", 5, true},
        {"magick-grayalpha.tif", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int format = 0;
        auto list = LoadImagePages(test::ImagingData(c.name), &format);
        ASSERT_TRUE(list);
        EXPECT_EQ(format, c.compression);
        const RasterImage& page = GetListImage(*list, 0);
        ASSERT_EQ(GetImageWidth(page), 80);
        ASSERT_EQ(GetImageHeight(page), 60);
        EXPECT_EQ(GetDpiX(page), 72);
        if (c.gray) {
            ASSERT_EQ(GetImageType(page), IMG_GRAY8);
            // The three points, given as x and y, lie inside the black square (25, 35), above it
            // (25, 10) and in the gray area (60, 35). The gray may differ by 2 from 128 to allow
            // for rounding in the tools and in the conversion from colour.
            EXPECT_EQ(GrayAt(page, 25, 35), 0);
            EXPECT_EQ(GrayAt(page, 25, 10), 255);
            EXPECT_NEAR(GrayAt(page, 60, 35), 128, 2);
        } else {
            ASSERT_EQ(GetImageType(page), IMG_BILEVEL);
            // A set bit is black. (10, 20) and (39, 49) are opposite corners of the square, so a
            // shift by one pixel towards either of them fails the test.
            EXPECT_TRUE(BitAt(page, 10, 20));
            EXPECT_TRUE(BitAt(page, 39, 49));
            EXPECT_FALSE(BitAt(page, 25, 10));
            EXPECT_FALSE(BitAt(page, 5, 35));
        }
        // The bilevel load accepts files of both kinds. The 50 % gray area is left unchecked, as
        // the threshold decides which side it falls on; the next test moves it on purpose.
        auto bilevel = LoadImagePagesBilevel(test::ImagingData(c.name), nullptr, nullptr);
        ASSERT_TRUE(bilevel);
        const RasterImage& binarised = GetListImage(*bilevel, 0);
        ASSERT_EQ(GetImageType(binarised), IMG_BILEVEL);
        EXPECT_TRUE(BitAt(binarised, 25, 35));
        EXPECT_FALSE(BitAt(binarised, 25, 10));
    }
}

TEST_F(ImagePagesTest, TheThresholdAskerMayChangeTheThreshold) {
    struct CAsker : IThresholdAsker {
        // Starts at -1, so the later check for at least 20 also proves that the loader called the
        // asker.
        int m_proposed = -1;
        int AskThreshold(int proposed) override {
            m_proposed = proposed;
            return 200;  // makes the 50 % gray black as well
        }
    } asker;
    auto list = LoadTiffPagesBilevel(test::ImagingData("gs-tiffgray.tif"), &asker);
    ASSERT_TRUE(list);
    EXPECT_GE(asker.m_proposed, 20);
    // The area at (60, 35) is about 128, below the returned 200, and so turns black, while the
    // white at (25, 10) stays white. The returned value is thus what gets applied.
    EXPECT_TRUE(BitAt(GetListImage(*list, 0), 60, 35));
    EXPECT_FALSE(LoadTiffPagesBilevel(test::ImagingData("gs-bmpmono.bmp"), nullptr)) << "TIFF only";
}

// Builds the stored rows of a crafted page: row 0 from first, the remaining ones as copies of
// others. Rows(3, {0x80}, {0xFF}) gives 0x80, 0xFF, 0xFF. The height must be at least 1, since row
// 0 is assigned without a check.
std::vector<std::vector<std::uint8_t>> Rows(int height, std::vector<std::uint8_t> first,
                                            std::vector<std::uint8_t> others) {
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height), others);
    rows[0] = std::move(first);
    return rows;
}

TEST_F(ImagePagesTest, ResolutionTagsAndTheirUnits) {
    // Unit 3 is centimetres, 2 is inches and 1 means no unit. Dots per centimetre are multiplied
    // by 2.54 and cut, not rounded: 118.11 gives 299.9994 and so 299, while 118.2 gives 300.228
    // and so 300. Without a unit the two values count as a ratio, 2 to 1 becoming 1200 x 600 at a
    // width of 2400. If the tags are absent or one value is zero, both directions fall back to
    // 200.
    const struct {
        const char* name;
        int width;
        float x;
        float y;
        int unit;
        int dpiX;
        int dpiY;
    } cases[] = {
        {"no tags", 8, 0, 0, 0, 200, 200},
        {"centimetres, just under 300", 8, 118.11f, 118.11f, 3, 299, 299},
        {"centimetres, 300", 8, 118.2f, 118.2f, 3, 300, 300},
        {"no unit: aspect ratio only", 2400, 2, 1, 1, 1200, 600},
        {"no unit without resolution", 2400, 0, 0, 1, 200, 200},
        {"no unit with a zero y", 2400, 5, 0, 1, 200, 200},
        {"inch", 8, 300, 150, 2, 300, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCraftedTiffPage page;
        page.width = c.width;
        page.height = 2;
        page.xResolution = c.x;
        page.yResolution = c.y;
        page.resolutionUnit = c.unit;
        page.rows = Rows(2, {}, {});
        const auto path = m_folder / "res.tif";
        test::WriteCraftedTiff(path, {page});
        auto list = LoadImagePages(path, nullptr);
        ASSERT_TRUE(list);
        EXPECT_EQ(GetDpiX(GetListImage(*list, 0)), c.dpiX);
        EXPECT_EQ(GetDpiY(GetListImage(*list, 0)), c.dpiY);
        // The page headers alone give the same, without decoding the page.
        std::vector<TImagePageGeometry> geometry;
        // The header reader has to apply the same unit rules and fallbacks as the full load. If
        // the two drifted apart, a page's size on paper would depend on which function was asked.
        ASSERT_EQ(ReadTiffPageGeometry(path, geometry), kRasterOk);
        ASSERT_EQ(geometry.size(), 1u);
        EXPECT_EQ(geometry[0].width, c.width);
        EXPECT_EQ(geometry[0].height, 2);
        EXPECT_EQ(geometry[0].dpiX, c.dpiX);
        EXPECT_EQ(geometry[0].dpiY, c.dpiY);
    }
}

TEST_F(ImagePagesTest, PageGeometryOfEveryPageWithoutDecodingAny) {
    auto pages = ThreePages();
    const auto path = m_folder / "pages.tif";
    ASSERT_EQ(SaveImagePages(path, *pages, kSaveTiffGroup4), kRasterOk);
    std::vector<TImagePageGeometry> geometry;
    ASSERT_EQ(ReadTiffPageGeometry(path, geometry), kRasterOk);
    ASSERT_EQ(geometry.size(), 3u);
    for (std::size_t i = 0; i < geometry.size(); ++i) {
        const RasterImage& page = GetListImage(*pages, static_cast<int>(i));
        EXPECT_EQ(geometry[i].width, GetImageWidth(page));
        EXPECT_EQ(geometry[i].height, GetImageHeight(page));
    }
    // A BMP file and bytes of no image are no TIFF files; the list is left empty.
    ASSERT_EQ(SaveImagePages(m_folder / "page.bmp", *pages, kSaveBmp), kRasterOk);
    // The vector still holds the three entries of the call above, so the check for emptiness
    // proves that a failing call clears its output.
    EXPECT_EQ(ReadTiffPageGeometry(m_folder / "page.bmp", geometry), kRasterFailed);
    EXPECT_TRUE(geometry.empty());
    EXPECT_EQ(ReadTiffPageGeometry(m_folder / "missing.tif", geometry), kRasterFailed);
}

TEST_F(ImagePagesTest, PhotometricAndOrientationAreHonoured) {
    CCraftedTiffPage page;
    page.height = 3;
    page.photometric = 1;  // black is zero: the 0x80 pixel is white, all others black
    page.orientation = 4;  // rows stored bottom first
    page.rows = Rows(3, {0x80}, {0xFF});
    const auto path = m_folder / "flip.tif";
    test::WriteCraftedTiff(path, {page});
    auto list = LoadImagePages(path, nullptr);
    ASSERT_TRUE(list);
    const RasterImage& image = GetListImage(*list, 0);
    // Set bits are black in memory but white in this file, so the bytes are inverted: the stored
    // 0x80 becomes 0x7F and 0xFF becomes 0x00. Orientation 4 then puts the first stored row at row
    // 2.
    EXPECT_EQ(GetImageRow(image, 2)[0], 0x7F) << "the first stored row is the bottom row";
    EXPECT_EQ(GetImageRow(image, 0)[0], 0x00);

    CCraftedTiffPage gray;
    gray.bitsPerSample = 8;
    gray.height = 1;
    gray.photometric = 0;  // white is zero
    // With white as zero a sample v is loaded as 255 - v, so 0 becomes 255 and 10 becomes 245.
    gray.rows = {{0, 10, 255, 0, 0, 0, 0, 0}};
    test::WriteCraftedTiff(path, {gray});
    list = LoadImagePages(path, nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(GrayAt(GetListImage(*list, 0), 0, 0), 255);
    EXPECT_EQ(GrayAt(GetListImage(*list, 0), 1, 0), 245);
}

// The page that cannot be read comes second, behind a good one. The load must fail as a whole and
// not hand back the first page alone, since a caller could not tell that a page is missing.
TEST_F(ImagePagesTest, PagesTheLibraryCannotTakeFailTheLoad) {
    const struct {
        const char* name;
        int bits;
        int samples;
        int photometric;
    } cases[] = {
        {"4-bit gray", 4, 1, 1},
        {"1-bit with three samples", 1, 3, 2},
        {"1-bit with two samples", 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCraftedTiffPage good;
        CCraftedTiffPage bad;
        good.rows = Rows(8, {}, {0});
        bad.bitsPerSample = c.bits;
        bad.samplesPerPixel = c.samples;
        bad.photometric = c.photometric;
        bad.rows = Rows(8, {}, std::vector<std::uint8_t>(64, 0xAA));
        const auto path = m_folder / "bad.tif";
        test::WriteCraftedTiff(path, {good, bad});
        EXPECT_FALSE(LoadImagePages(path, nullptr));
        EXPECT_FALSE(LoadImagePagesBilevel(path, nullptr, nullptr));
    }
}

TEST_F(ImagePagesTest, SixteenBitSamplesLoadAsTheirHighByte) {
    CCraftedTiffPage page;
    page.bitsPerSample = 16;
    page.photometric = 1;  // 0 is black
    // Eight pixels of two bytes make 16 bytes a row. Both bytes of a sample are 0xAA, so the
    // expected gray is 0xAA whichever byte order the file has, and with 0 as black it is not
    // inverted.
    page.rows = Rows(8, {}, std::vector<std::uint8_t>(16, 0xAA));
    const auto path = m_folder / "sixteen.tif";
    test::WriteCraftedTiff(path, {page});
    const auto list = LoadImagePages(path, nullptr);
    ASSERT_TRUE(list);
    const RasterImage& loaded = GetListImage(*list, 0);
    ASSERT_EQ(GetImageType(loaded), IMG_GRAY8);
    EXPECT_EQ(GetImageWidth(loaded), 8);
    EXPECT_EQ(GrayAt(loaded, 3, 5), 0xAA);
}

TEST_F(ImagePagesTest, DamagedTiffFilesFailCleanly) {
    for (int saveCode : {kSaveTiffGroup4, kSaveTiffNone, kSaveTiffLzw, kSaveTiffPackBits}) {
        SCOPED_TRACE(saveCode);
        auto list = NewImageList();
        RasterImage first = test::MakeAsymmetricBilevel(24, 9);
        RasterImage second;
        ASSERT_EQ(CreateImage(second, 3, 5, IMG_GRAY8), kRasterOk);
        ASSERT_EQ(PutInShell(*list, first), kRasterOk);
        // Group 4 encodes bilevel pages only, so the gray page joins the list just for the other
        // schemes; with it, the save below would be refused.
        if (saveCode != kSaveTiffGroup4) {
            ASSERT_EQ(PutInShell(*list, second), kRasterOk);
        }
        const auto path = m_folder / "small.tif";
        ASSERT_EQ(SaveImagePages(path, *list, saveCode), kRasterOk);
        std::vector<std::uint8_t> valid;
        ASSERT_TRUE(ReadWholeFile(path, valid));
        // Reads straight from the byte span, so the many damaged variants need no file on disk.
        // Loaded and Refused are the two answers it can give.
        const test::TReader read = [](std::span<const std::uint8_t> bytes) {
            return ReadImagePages(bytes, nullptr, false, nullptr) ? test::ReadVerdict::Loaded
                                                                  : test::ReadVerdict::Refused;
        };
        // The intact file has to load first: a reader that refused everything would otherwise pass
        // the truncation check.
        ASSERT_EQ(read(valid), test::ReadVerdict::Loaded);
        // A cut that only loses the tail of the last directory's values (date, software) still reads.
        test::ExpectTruncationsRefused(valid, read);
        test::RunSingleByteCorruptions(valid, read);
    }
}

// A one-page TIFF file (little-endian, one strip) that declares a page of `width` x `height` pixels but carries
// only `dataBytes` zero bytes of strip data.
std::vector<std::uint8_t> TiffDeclaringAPage(std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                                             std::uint16_t samples, std::uint16_t compression,
                                             std::uint32_t dataBytes) {
    std::vector<std::uint8_t> file = {'I', 'I', 42, 0};
    // Appends the low bytes of a value, lowest first, as the II byte order demands: put(278, 2)
    // adds 0x16 and then 0x01.
    const auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // The strip data starts right after the 8-byte header, so the directory begins at 8 +
    // dataBytes. With 16 data bytes the file has 8 + 16 + 2 + 9 * 12 + 4 = 138 bytes.
    put(8 + dataBytes, 4);
    file.resize(file.size() + dataBytes, 0);
    const std::uint16_t photometric = samples >= 3 ? 2 : 1;
    // The entries stand in ascending tag order, as TIFF requires. RowsPerStrip (278) equals the
    // height, which makes a single strip at offset 8. Short values may be written as 4 bytes
    // below, because in little-endian order a short sits in the first two bytes of the value field
    // and the rest is zero.
    const struct {
        std::uint16_t tag;
        std::uint16_t type;  // 3 short, 4 long
        std::uint32_t value;
    } entries[] = {{256, 4, width}, {257, 4, height},  {258, 3, bits},   {259, 3, compression}, {262, 3, photometric},
                   {273, 4, 8},     {277, 3, samples}, {278, 4, height}, {279, 4, dataBytes}};
    put(std::size(entries), 2);
    for (const auto& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(1, 4);
        put(entry.value, 4);
    }
    // A next-directory offset of zero ends the chain, so the file has one page.
    put(0, 4);
    return file;
}

TEST_F(ImagePagesTest, APageItsDataCannotFillIsRefusedBeforeItIsAllocated) {
    // Found with fuzz_tiff_page (a hand-made input: libtiff itself is not instrumented): a file of 138 bytes
    // declaring 32767 x 32767 RGBA pixels made the reader allocate and clear 4 GB before it found the rows missing;
    // then by fuzz_tiff_page itself, with a Compression value libtiff has no decoder for, and by hand again with
    // schemes whose expansion has no exact bound.
    const struct {
        const char* name;
        std::uint16_t bits;
        std::uint16_t samples;
        std::uint16_t compression;
    } cases[] = {
        {"gray, uncompressed", 8, 1, 1},
        {"RGBA, uncompressed", 8, 4, 1},
        {"RGBA, LZW", 8, 4, 5},
        {"gray, PackBits", 8, 1, 32773},
        {"bilevel, uncompressed", 1, 1, 1},
        {"RGBA, Compression 0 (no such scheme)", 8, 4, 0},
        {"RGB, JPEG", 8, 3, 7},
        {"bilevel, Group 4", 1, 1, 4},
    };
    // ru_maxrss is the highest memory use of the process so far and does not fall when memory is
    // freed. Reading it before and after the loop is enough to catch a single large allocation in
    // one of the cases.
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = TiffDeclaringAPage(32767, 32767, c.bits, c.samples, c.compression, 16);
        EXPECT_FALSE(ReadImagePages(file, nullptr, false, nullptr));
        EXPECT_FALSE(ReadImagePages(file, nullptr, true, nullptr));
    }
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    // Linux reports ru_maxrss in kilobytes, so 64 * 1024 is 64 MB. The smallest page in the table,
    // the bilevel one, takes 4096 bytes in each of 32767 rows, about 128 MB, so allocating even
    // that one breaks the limit.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak memory grew by more than 64 MB";

    // The same declaration with all its rows present loads.
    const std::vector<std::uint8_t> whole = TiffDeclaringAPage(40, 30, 8, 1, 1, 40 * 30);
    // 40 x 30 gray pixels need exactly the 1200 bytes supplied. This guards the other side of the
    // limit: data that just fills the page must not be refused.
    const auto list = ReadImagePages(whole, nullptr, false, nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(GetImageWidth(GetListImage(*list, 0)), 40);
}

// The raster library's error messages while a test runs.
std::vector<std::string>& CapturedErrors() {
    // Static, because the error callback is a lambda without captures and needs a place to write
    // to that it can reach without an object.
    static std::vector<std::string> errors;
    return errors;
}

// Collects error texts from construction to destruction. Use one at a time: a second one clears
// the shared list when it starts and removes the callback when it ends, which would leave the
// first without further messages.
class CErrorCapture {
public:
    CErrorCapture() {
        CapturedErrors().clear();
        SetRasterErrorCallback([](const char*, const char* text) { CapturedErrors().emplace_back(text); });
    }
    ~CErrorCapture() { SetRasterErrorCallback(nullptr); }
    std::string All() const {
        std::string all;
        for (const std::string& error : CapturedErrors())
            all += error + "\n";
        return all;
    }
};

// A one-page TIFF file whose strips of `rowsPerStrip` rows all name the same `dataBytes` bytes, as a strip-size
// sum would count them once for every strip.
std::vector<std::uint8_t> TiffWithSharedStrips(std::uint32_t side, std::uint16_t samples, std::uint16_t compression,
                                               std::uint32_t rowsPerStrip, std::uint32_t dataBytes) {
    // The directory offset in bytes 4 to 7 is zero for now; it is filled in once the data and the
    // three value arrays are in place and its position is known.
    std::vector<std::uint8_t> file = {'I', 'I', 42, 0, 0, 0, 0, 0};
    const auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    file.resize(file.size() + dataBytes, 0);
    // Rounds up, so that a last strip with fewer rows is counted: 32767 rows at 64 a strip give
    // 512 strips, and at one row a strip 32767.
    const std::uint32_t strips = (side + rowsPerStrip - 1) / rowsPerStrip;
    const auto offsets = static_cast<std::uint32_t>(file.size());
    for (std::uint32_t i = 0; i < strips; ++i)
        put(8, 4);
    const auto counts = static_cast<std::uint32_t>(file.size());
    for (std::uint32_t i = 0; i < strips; ++i)
        put(dataBytes, 4);
    // BitsPerSample has one short per sample. From three samples on they no longer fit in the
    // 4-byte value field, so the entry holds their offset instead. Call this with at least 3
    // samples and 2 strips, since TIFF keeps shorter arrays inside the entry itself and the
    // offsets written here would be read as values.
    const auto bits = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < samples; ++i)
        put(8, 2);
    const auto directory = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 4; ++i)
        file[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(directory >> (8 * i));
    const struct {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::uint32_t value;
    } entries[] = {
        {256, 4, 1, side},       {257, 4, 1, side},         {258, 3, samples, bits}, {259, 3, 1, compression},
        {262, 3, 1, 2},          {273, 4, strips, offsets}, {277, 3, 1, samples},    {278, 4, 1, rowsPerStrip},
        {279, 4, strips, counts}};
    put(std::size(entries), 2);
    for (const auto& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(entry.count, 4);
        put(entry.value, 4);
    }
    put(0, 4);
    return file;
}

// The largest 64-bit value, so that the budget cannot be what refuses a page.
constexpr std::uint64_t kNoBudget = std::numeric_limits<std::uint64_t>::max();

TEST_F(ImagePagesTest, StripsSharingTheirBytesCountThemOnce) {
    // A JPEG file of 1.4 KB whose 79 strips of a 32767 x 32767 RGB page all name the same 600 bytes, and files whose
    // one-row strips all name the same row: counting the bytes once for every strip let pages of 3 to 4 GB through.
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(ReadWholeFile(test::ImagingData("overlapping-strips.tif"), jpeg));
    // In the uncompressed RGB case 32767 strips name the same 98301 bytes. Added up per strip that
    // is 3.2 GB, exactly what the page needs, though the file holds one row. In the LZW case 512
    // strips of 64 KB add up to 32 MB where 64 KB exist. The reader has to count distinct bytes.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"JPEG, 79 strips over 600 bytes", std::move(jpeg)},
        {"RGB, uncompressed, every row strip over one row", TiffWithSharedStrips(32767, 3, 1, 1, 32767 * 3)},
        {"RGBA, uncompressed, every row strip over one row", TiffWithSharedStrips(32767, 4, 1, 1, 32767 * 4)},
        {"RGBA, LZW, every strip over 64 KB", TiffWithSharedStrips(32767, 4, 5, 64, 65536)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so that a message from an earlier case cannot satisfy the
        // text check below.
        CErrorCapture errors;
        // Without a budget, so that only the count of the strips' bytes can refuse the page.
        const std::int64_t growth = test::PeakGrowthMegabytes([&] {
            EXPECT_FALSE(ReadImagePages(c.file, nullptr, false, nullptr, kNoBudget));
            EXPECT_FALSE(ReadImagePages(c.file, nullptr, true, nullptr, kNoBudget));
            EXPECT_FALSE(ReadImagePages(c.file, nullptr, false, nullptr));
        });
        EXPECT_LT(growth, 64) << "peak memory grew by " << growth << " MB";
        // The text shows that the page was refused for its missing data and not for some other
        // error. Rewording that message in the library means changing it here too.
        EXPECT_NE(errors.All().find("too short to fill it"), std::string::npos) << errors.All();
    }
    // A small page whose strips share their bytes as a sound file never does still loads when the bytes can
    // fill it once.
    const auto small = TiffWithSharedStrips(40, 3, 1, 1, 40 * 40 * 3);
    // The 40 one-row strips each name the same 4800 bytes, and 40 x 40 RGB pixels need 4800.
    // Counted once the bytes just fill the page, so sharing alone is no reason to refuse.
    EXPECT_TRUE(ReadImagePages(small, nullptr, false, nullptr));
}

TEST_F(ImagePagesTest, PagesReadTogetherStayWithinTheBudget) {
    // 40 Group 4 pages of 32767 x 32767 sharing one 4 KB strip: an 8.7 KB file whose pages take 128 MB each.
    const auto path = test::ImagingData("shared-strip-pages.tif");
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(path, file));
    CErrorCapture errors;
    // Forty pages of 128 MB come to about 5 GB. Decoding a single one would already pass the 64 MB
    // limit below, so the sum has to be judged from the page headers before the first page is
    // decoded.
    std::int64_t growth =
        test::PeakGrowthMegabytes([&] { EXPECT_FALSE(ReadImagePages(file, nullptr, true, nullptr)); });
    EXPECT_LT(growth, 64) << "refused before a page is decoded; peak grew by " << growth << " MB";
    EXPECT_NE(errors.All().find("left for pages"), std::string::npos) << errors.All();

    // A smaller budget refuses sooner; a budget the whole file fits in reads it.
    growth = test::PeakGrowthMegabytes([&] { EXPECT_FALSE(ReadImagePages(file, nullptr, false, nullptr, 200 << 20)); });
    EXPECT_LT(growth, 64);
    const auto three = ThreePages();
    ASSERT_EQ(SaveImagePages(m_folder / "three.tif", *three, kSaveTiffGroup4), kRasterOk);
    std::vector<std::uint8_t> small;
    ASSERT_TRUE(ReadWholeFile(m_folder / "three.tif", small));
    // At 13 bytes a row the three pages take 793 + 819 + 845 = 2457 bytes, and 3024 if rows are
    // padded to 16 bytes. Either way 4 KB is enough and 2 KB is not, so the budget is held against
    // decoded size, not file size.
    EXPECT_TRUE(ReadImagePages(small, nullptr, false, nullptr, 4 * 1024));
    EXPECT_FALSE(ReadImagePages(small, nullptr, false, nullptr, 2 * 1024));

    // One page of the file is read alone: the other 39 are not decoded.
    RasterImage last;
    int count = 0;
    // Pages are numbered from 0, so 39 is the last of the 40, and count receives the number of
    // pages in the file. Reading one page is how a file that is too large as a whole can still be
    // used.
    growth = test::PeakGrowthMegabytes([&] { EXPECT_EQ(ReadImagePage(file, 39, last, count), kRasterOk); });
    EXPECT_EQ(count, 40);
    EXPECT_EQ(GetImageWidth(last), 32767);
    EXPECT_LT(growth, 128 + 64) << "one page of 128 MB, not forty";
    // Gives back the 128 MB before another page of that size is loaded and measured below.
    ReleaseImageData(last);
    EXPECT_EQ(ReadImagePage(file, 40, last, count), kRasterNoSuchPage);
    EXPECT_EQ(count, 40);
    RasterImage bilevel;
    growth = test::PeakGrowthMegabytes(
        [&] { EXPECT_EQ(LoadImagePageBilevel(path, 20, nullptr, bilevel, nullptr), kRasterOk); });
    EXPECT_LT(growth, 128 + 64);
}

TEST_F(ImagePagesTest, AppendingToAFileWhoseLastLinkIsCutFailsAndKeepsTheFile) {
    // Found by fuzz_tiff_append: files ending inside their directory's link to the next one, which reads as the end
    // of the chain. Appending completed the link with the new page's bytes, and libtiff followed it: into the new
    // page's data, so that the file no longer loaded, or round in a loop for ever.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a chain led into the new page",
         {
             0x49, 0x49, 0x2A, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x40, 0x80, 0xFF, 0xFF, 0x80, 0x40, 0x00, 0x00,
             0x00, 0xFF, 0xFF, 0xF0, 0x0F, 0x0A, 0x00, 0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00,
             0x00, 0x00, 0x01, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03,
             0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
             0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x06, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11,
             0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00, 0x01, 0x00,
             0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x16, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
             0x00, 0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x28, 0x01, 0x03, 0x00,
             0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x94, 0x00, 0x00,
         }},
        {"a chain looping for ever",
         {
             0x49, 0x49, 0x2A, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
             0xFF, 0x7F, 0x00, 0x00, 0x01, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x87, 0x00, 0x00, 0x02,
             0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00,
             0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
             0x00, 0x11, 0x01, 0x04, 0x00, 0x01, 0x02, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00,
             0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x60, 0x70, 0x00, 0x04, 0x00, 0x50,
             0x7F, 0x00, 0x00, 0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x80,
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = m_folder / "cut.tif";
        ASSERT_TRUE(WriteFileAtomically(path, c.bytes));
        // The file must be readable to begin with. Otherwise the append could fail simply because
        // it cannot open the file, and the cut link would go untested.
        ASSERT_TRUE(CTiffFile::OpenRead(c.bytes)) << "the cut link reads as the end of the chain";

        RasterImage page;
        ASSERT_EQ(CreateImage(page, 5, 9, IMG_BILEVEL), kRasterOk);
        GetImageBits(page)[0] = 0xA5;
        // The append must notice the cut link before it changes anything on disk; a failure code
        // after a partial write would not be enough, hence the byte comparison that follows.
        EXPECT_EQ(AppendImagePage(path, page, kSaveTiffNone), kRasterFailed);
        std::vector<std::uint8_t> kept;
        ASSERT_TRUE(ReadWholeFile(path, kept));
        EXPECT_EQ(kept, c.bytes);
    }
}

// The strip covers offsets 136 to 147 and the 4-byte link is its last part, 144 to 147. Those
// bytes are pixels and link at once, so no page can be added without altering the existing one,
// and refusing is the only way to keep it.
TEST_F(ImagePagesTest, AppendingToAFileWhosePageDataLiesOverItsLastLinkFailsAndKeepsTheFile) {
    // Found by fuzz_tiff_append: the page's strip (offset 136, 12 bytes) ends with the directory's link to the next
    // one, which adding a page rewrites, so the appended file's first page changed.
    const std::vector<std::uint8_t> bytes = {
        0x49, 0x49, 0x2A, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x40, 0x80, 0xFF, 0xFF, 0x80, 0x40, 0x00, 0x00,
        0x00, 0xFF, 0xFF, 0xF0, 0x0F, 0x0A, 0x00, 0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00,
        0x00, 0x00, 0x01, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11,
        0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x16, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
        0x00, 0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x28, 0x01, 0x03, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    const auto path = m_folder / "overlap.tif";
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
    // Unlike the cut files above, this one is complete and loads normally. The append therefore
    // cannot rely on a successful load as proof that a page may be added.
    ASSERT_TRUE(LoadImagePages(path, nullptr));
    RasterImage page;
    ASSERT_EQ(CreateImage(page, 5, 9, IMG_BILEVEL), kRasterOk);
    EXPECT_EQ(AppendImagePage(path, page, kSaveTiffNone), kRasterFailed);
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(ReadWholeFile(path, kept));
    EXPECT_EQ(kept, bytes);
}

}  // namespace
}  // namespace corv
