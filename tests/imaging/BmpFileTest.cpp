/*
 * Tests the BMP reader and writer on files made by other programs, on images encoded here, and on
 * headers damaged on purpose. Most cases encode a small image, change bytes at fixed header
 * offsets and read the result back from memory. The file tests save through a temporary folder and
 * let ImageMagick's command-line tools confirm what was written. Throughout, a set bit is black in
 * a bilevel image, while 0 is black in a gray one.
 */
#include "imaging/BmpFile.h"

#include "imaging/ImagingTestSupport.h"
#include "platform/FileIo.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corv {
namespace {

using test::BitAt;
using test::GrayAt;

// Writes the value low byte first, the byte order of BMP headers. The caller must make sure that
// four bytes exist from `at` on, as nothing is resized or checked here.
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so do not compile in a
// function that returns one.
std::vector<std::uint8_t> EncodeOrFail(const RasterImage& image) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(EncodeBmp(image, bytes));
    return bytes;
}

// The tool-made page: black square at x 10..39, rows 20..49; 50 % gray at x 50..69.
void ExpectTestPageBilevel(const RasterImage& page) {
    // A failed ASSERT leaves only this helper, so the calling test goes on with its next
    // statement.
    ASSERT_EQ(GetImageType(page), IMG_BILEVEL);
    ASSERT_EQ(GetImageWidth(page), 80);
    ASSERT_EQ(GetImageHeight(page), 60);
    EXPECT_TRUE(BitAt(page, 10, 20));
    EXPECT_TRUE(BitAt(page, 39, 49));
    EXPECT_FALSE(BitAt(page, 25, 10)) << "above the square";
    EXPECT_FALSE(BitAt(page, 25, 55)) << "below the square";
    // This point is left of the square but level with it, so together with the points above and
    // below it catches a picture that is shifted or turned.
    EXPECT_FALSE(BitAt(page, 5, 35));
}

void ExpectTestPageGray(const RasterImage& page) {
    ASSERT_EQ(GetImageType(page), IMG_GRAY8);
    ASSERT_EQ(GetImageWidth(page), 80);
    ASSERT_EQ(GetImageHeight(page), 60);
    EXPECT_EQ(GrayAt(page, 25, 35), 0);
    EXPECT_EQ(GrayAt(page, 25, 10), 255);
    // The tolerance of 2 allows for programs that round 50 % gray differently.
    EXPECT_NEAR(GrayAt(page, 60, 35), 128, 2);
}

TEST(BmpFileTest, FilesWrittenByOtherProgramsLoadWithBlackAsSetBitOrZero) {
    int format = 0;
    for (const char* name : {"gs-bmpmono.bmp", "magick-mono.bmp"}) {
        SCOPED_TRACE(name);
        auto list = LoadBmpList(test::ImagingData(name), &format);
        ASSERT_TRUE(list);
        EXPECT_EQ(format, kFormatBmp);
        ExpectTestPageBilevel(GetListImage(*list, 0));
        EXPECT_EQ(GetDpiX(GetListImage(*list, 0)), 72);
    }
    auto gray = LoadBmpList(test::ImagingData("gs-bmpgray.bmp"), nullptr);
    ASSERT_TRUE(gray);
    ExpectTestPageGray(GetListImage(*gray, 0));
    auto colour = LoadBmpList(test::ImagingData("gs-bmp16m.bmp"), nullptr);
    ASSERT_TRUE(colour);
    EXPECT_EQ(GetImageType(GetListImage(*colour, 0)), IMG_RGB24);
    EXPECT_FALSE(LoadBmpListBilevel(test::ImagingData("gs-bmp16m.bmp"), nullptr)) << "24-bit is not binarised";
    // The gray file passes the same bilevel checks as the mono files, so black 0 must have become
    // a set bit.
    auto binarised = LoadBmpListBilevel(test::ImagingData("gs-bmpgray.bmp"), nullptr);
    ASSERT_TRUE(binarised);
    ExpectTestPageBilevel(GetListImage(*binarised, 0));
}

// Two files with the same pixel bytes but opposite colour tables must load as negatives of each
// other.
TEST(BmpFileTest, ColourTableOrderDecidesThePixelSense) {
    RasterImage gray;
    // CreateImage takes the height before the width, so this is one row of four pixels.
    ASSERT_EQ(CreateImage(gray, 1, 4, IMG_GRAY8), kRasterOk);
    std::memcpy(GetImageRow(gray, 0), "\x00\x10\x80\xff", 4);
    std::vector<std::uint8_t> ascending = EncodeOrFail(gray);
    std::vector<std::uint8_t> descending = ascending;
    // The table starts at 54, after the 14-byte file header and the 40-byte info header, with four
    // bytes for each entry. Entry i becomes gray 255 - i and its fourth byte is left alone. The
    // pixel byte 0x10 then stands for 255 - 16 = 239.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            descending[54 + 4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(255 - i);
    auto kept = ReadBmpList(ascending, nullptr, false);
    auto inverted = ReadBmpList(descending, nullptr, false);
    ASSERT_TRUE(kept && inverted);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(GrayAt(GetListImage(*kept, 0), x, 0), GrayAt(gray, x, 0));
        EXPECT_EQ(GrayAt(GetListImage(*inverted, 0), x, 0), 255 - GrayAt(gray, x, 0));
    }
}

TEST(BmpFileTest, RoundTripThroughAFileKeepsPixelsAndResolution) {
    test::CTempFolder folder;
    RasterImage image = test::MakeAsymmetricBilevel(37, 23);
    // The two resolutions differ so that swapped axes would show.
    SetDpiX(image, 300);
    SetDpiY(image, 600);
    auto list = NewImageList();
    ASSERT_EQ(PutInShell(*list, image), kRasterOk);
    // A second image in the list shows which of the two the file gets.
    RasterImage second;
    ASSERT_EQ(CreateImage(second, 5, 5, IMG_GRAY8), kRasterOk);
    ASSERT_EQ(PutInShell(*list, second), kRasterOk);
    const auto path = folder / "page.bmp";
    ASSERT_EQ(SaveBmp(path, *list), kRasterOk);
    ASSERT_EQ(SaveBmp(path, *list), kRasterOk) << "saving over an existing file works";
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    // The two colour entries take 4 bytes each, so the pixels start at 14 + 40 + 8 = 62, which
    // fits in the lowest byte of the field.
    EXPECT_EQ(bytes[10], 62) << "bfOffBits: 14 + 40 + two colour entries";
    // Pixels per metre, as every other program expects: 300 dpi = 11811, 600 dpi = 23622.
    EXPECT_EQ(bytes[38] | bytes[39] << 8, 11811);
    // 600 / 0.0254 = 23622.05, stored as 23622.
    EXPECT_EQ(bytes[42] | bytes[43] << 8, 23622);
    auto loaded = LoadBmpList(path, nullptr);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(GetImageCount(*loaded), 1) << "only the first image is written";
    EXPECT_TRUE(test::SamePixels(GetListImage(*loaded, 0), GetListImage(*list, 0)));
    EXPECT_EQ(GetDpiX(GetListImage(*loaded, 0)), 300);
    EXPECT_EQ(GetDpiY(GetListImage(*loaded, 0)), 600);
    // An independent reader sees the same picture and resolution.
    const std::string identify =
        test::RunCommand("identify -units PixelsPerInch -format '%w %h %z %x' " + path.string());
    // The 1 after the size is the bit depth, and the last number is the horizontal resolution
    // only.
    EXPECT_EQ(identify, "37 23 1 300");
    const std::string pixel =
        test::RunCommand("convert " + path.string() + " -format '%[fx:p{0,0}.r] %[fx:p{20,0}.r]' info:");
    // ImageMagick reports black as 0 and white as 1, the reverse of the bits here, hence the
    // swapped "0" and "1".
    EXPECT_EQ(pixel, std::string(test::BitAt(GetListImage(*list, 0), 0, 0) ? "0" : "1") + " " +
                         (test::BitAt(GetListImage(*list, 0), 20, 0) ? "0" : "1"));
}

TEST(BmpFileTest, SaveFailuresLeaveTheTargetIntact) {
    test::CTempFolder folder;
    auto empty = NewImageList();
    // An empty list is refused before a file appears at the target path.
    EXPECT_EQ(SaveBmp(folder / "none.bmp", *empty), kRasterNotBmp);
    EXPECT_FALSE(std::filesystem::exists(folder / "none.bmp"));
    auto list = NewImageList();
    RasterImage image = test::MakeAsymmetricBilevel(8, 8);
    ASSERT_EQ(PutInShell(*list, image), kRasterOk);
    EXPECT_EQ(SaveBmp(folder / "missing-folder" / "page.bmp", *list), kRasterNotBmp);
}

TEST(BmpFileTest, DamagedAndHostileHeadersAreRefused) {
    RasterImage image = test::MakeAsymmetricBilevel(16, 4);
    // The 16 x 4 bilevel image has 4-byte rows, so the file is 62 + 4 * 4 = 78 bytes long. Several
    // cases below sit just past that: height 5 would need 82 bytes, and pixel offset 58 leaves
    // room for one colour entry instead of two.
    const std::vector<std::uint8_t> valid = EncodeOrFail(image);
    // The untouched file must load first, otherwise the refusals below would prove nothing about
    // the changed field.
    ASSERT_TRUE(ReadBmpList(valid, nullptr, false));
    const struct {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    } cases[] = {
        {"negative height", 22, static_cast<std::uint32_t>(-4)},
        {"height past the limit", 22, 40000},
        {"width past the limit", 18, 0x7FFFFFFF},
        {"rows past the end of the file", 22, 5},
        {"zero width", 18, 0},
        {"pixel offset past the end", 10, 0x7FFFFFF0},
        {"pixel offset inside the header", 10, 40},
        {"colour table cut short", 10, 58},
        {"colour table larger than the depth allows", 46, 3},
        {"info header shorter than 40", 14, 12},
        {"info header larger than the file", 14, 0xFFFFFFF0},
        {"depth 2", 28, 2},
        {"declared size past the end", 2, 100000},
    };
    // Each case starts from a fresh copy, so one field at a time is wrong.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = valid;
        // The depth is a 16-bit field, and a four-byte write at 28 would run on into the
        // compression field at 30.
        if (c.offset == 28)
            bytes[28] = static_cast<std::uint8_t>(c.value);
        else
            PutLe32(bytes, c.offset, c.value);
        EXPECT_FALSE(ReadBmpList(bytes, nullptr, false));
    }
    std::vector<std::uint8_t> rle = valid;
    rle[30] = 1;
    int format = 0;
    EXPECT_FALSE(ReadBmpList(rle, &format, false));
    // The format is reported although the read fails, which lets a caller tell a compressed BMP
    // from a damaged one.
    EXPECT_EQ(format, kFormatBmpCompressed);
    // 17 bytes hold the 14-byte file header but not a whole info header.
    EXPECT_FALSE(ReadBmpList(std::span(valid).first(17), nullptr, false));
}

TEST(BmpFileTest, DamagedCopiesFailCleanly) {
    for (int type : {IMG_BILEVEL, IMG_GRAY8}) {
        SCOPED_TRACE(type);
        RasterImage image;
        ASSERT_EQ(CreateImage(image, 3, 5, type), kRasterOk);
        const std::vector<std::uint8_t> valid = EncodeOrFail(image);
        // Passes true as the last argument, where the header cases above pass false, so both ways
        // of reading meet damaged input.
        const test::TReader read = [](std::span<const std::uint8_t> bytes) {
            return ReadBmpList(bytes, nullptr, true) ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
        };
        // A file of n bytes has n shorter prefixes, lengths 0 to n - 1, and the count returned has
        // to match that number.
        EXPECT_EQ(test::ExpectTruncationsRefused(valid, read), static_cast<int>(valid.size()));
        test::RunSingleByteCorruptions(valid, read);
    }
}

}  // namespace
}  // namespace corv
