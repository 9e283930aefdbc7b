/*
 * Checks the image record that the other raster code builds on: a single block holding a 40-byte
 * header, a colour table of four-byte entries and rows stored bottom up. The tests read that block
 * directly as well as through the accessors, so a change of layout shows here first. Further tests
 * follow an image through copying, placement, the growing list and conversion from DIB data. The
 * last one replaces the process-wide diagnostic callbacks and puts the defaults back.
 */
#include "imaging/RasterImage.h"

#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/RasterImageList.h"
#include "support/DamageHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace corv {
namespace {

using test::BitAt;
using test::GrayAt;

TEST(RasterImageTest, CreateLaysOutHeaderTableAndBottomUpRows) {
    const struct {
        int type;
        int width;
        int bits;
        int entries;
        // Rows are padded to whole groups of four bytes: three RGB pixels take 9 bytes and get 12,
        // and 33 bilevel pixels take 5 bytes and get 8.
        int stride;
    } cases[] = {
        {IMG_BILEVEL, 1, 1, 2, 4},    {IMG_BILEVEL, 33, 1, 2, 8},       {IMG_GRAY8, 5, 8, 256, 8},
        {IMG_PALETTE8, 4, 8, 256, 4}, {IMG_RGB24, 3, 24, 0, 12},        {IMG_GRAY4, 9, 4, 16, 8},
        {IMG_RGBA32, 2, 32, 0, 8},    {IMG_GRAYALPHA16, 3, 16, 256, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RasterImage image;
        ASSERT_EQ(CreateImage(image, 3, c.width, c.type), kRasterOk);
        const CBitmapInfoHeader header = GetImageHeader(image);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biHeight, 3);
        EXPECT_EQ(header.biBitCount, c.bits);
        EXPECT_EQ(header.biClrUsed, static_cast<unsigned>(c.entries));
        EXPECT_EQ(GetImageStride(image), c.stride);
        EXPECT_EQ(header.biSizeImage, static_cast<unsigned>(3 * c.stride));
        // For the 5-pixel gray case the bits start at 40 + 4 * 256 = 1064, and three rows of 8
        // bytes make a block of 1088.
        EXPECT_EQ(image.m_bitsOffset, 40u + 4u * static_cast<unsigned>(c.entries));
        EXPECT_EQ(image.m_block.size(), image.m_bitsOffset + 3u * static_cast<unsigned>(c.stride));
        // Row 0 is the top row, stored last.
        EXPECT_EQ(GetImageRow(image, 0), GetImageBits(image) + 2 * c.stride);
        // With bottom-up rows the step from one row to the next lower one is negative.
        EXPECT_EQ(GetImageRow(image, 1) - GetImageRow(image, 0), GetRowStep(image));
    }
}

TEST(RasterImageTest, UnknownTypesAndSizesAreRefused) {
    RasterImage image;
    for (int type : {5, 8, -1})
        EXPECT_EQ(CreateImage(image, 2, 2, type), kRasterUnsupported) << type;
    EXPECT_EQ(CreateImage(image, 2, kMaxImageSide + 1, IMG_BILEVEL), kRasterUnsupported);
    EXPECT_EQ(CreateImage(image, -1, 2, IMG_BILEVEL), kRasterUnsupported);
    // The same record went through the refused calls, so this shows that a refusal leaves it
    // without an image.
    EXPECT_EQ(GetImageType(image), IMG_UNKNOWN);
    EXPECT_EQ(GetBitsPerPixel(image), 0);
}

TEST(RasterImageTest, ColourTablesMakeBlackTheSetBitAndGrayZero) {
    RasterImage bilevel;
    ASSERT_EQ(CreateImage(bilevel, 1, 1, IMG_BILEVEL), kRasterOk);
    const auto table = GetColorTable(bilevel);
    // An entry is three colour bytes and a spare one. Entry 0, for a clear bit, sums to white;
    // entry 1, for a set bit, sums to black.
    EXPECT_EQ(table[0] + table[1] + table[2], 3 * 255);
    EXPECT_EQ(table[4] + table[5] + table[6], 0);
    RasterImage gray4;
    ASSERT_EQ(CreateImage(gray4, 1, 1, IMG_GRAY4), kRasterOk);
    // The sixteen grays are 17 apart: entry 3 is 51 and entry 15 is 255.
    EXPECT_EQ(GetColorTable(gray4)[4 * 15], 255);
    EXPECT_EQ(GetColorTable(gray4)[4 * 3], 51);
}

TEST(RasterImageTest, EightBitTypeFollowsTheColourTable) {
    RasterImage image;
    ASSERT_EQ(CreateImage(image, 2, 2, IMG_PALETTE8), kRasterOk);
    EXPECT_EQ(GetImageType(image), IMG_GRAY8);  // created with the gray ramp
    // One changed channel in entry 100 is enough to break the gray ramp. The type is worked out
    // from the table when asked for, so no stored type has to be updated.
    GetColorTable(image)[4 * 100 + 1] = 7;
    EXPECT_EQ(GetImageType(image), IMG_PALETTE8);
    RasterImage copy;
    ASSERT_EQ(CopyImage(copy, image), kRasterOk);
    EXPECT_EQ(GetImageType(copy), IMG_PALETTE8);
    EXPECT_EQ(GetColorTable(copy)[4 * 100 + 1], 7);
}

TEST(RasterImageTest, ResolutionIsKeptAsDpiTimes39) {
    RasterImage image;
    ASSERT_EQ(CreateImage(image, 1, 1, IMG_BILEVEL), kRasterOk);
    // A new image starts at 200 dpi before a resolution has been set.
    EXPECT_EQ(GetDpiX(image), 200);
    SetDpiX(image, 300);
    EXPECT_EQ(GetImageHeader(image).biXPelsPerMeter, 11700);
    EXPECT_EQ(GetDpiX(image), 300);
    SetPelsPerMeterY(image, 11811);
    // 11811 / 39 is 302.8 and is cut to 302, so a metric value need not be a multiple of 39.
    EXPECT_EQ(GetDpiY(image), 302);
    RasterImage copy;
    ASSERT_EQ(CopyImage(copy, image), kRasterOk);
    // The copy takes the resolution over as whole dpi: 302 * 39 = 11778, not the 11811 of the
    // source.
    EXPECT_EQ(GetImageHeader(copy).biYPelsPerMeter, 11778);
}

TEST(RasterImageTest, CopyCarriesPixelsPlacementAndTag) {
    RasterImage image = test::MakeAsymmetricBilevel(21, 13);
    image.m_tag = 42;
    image.m_xOffset = 1.5;
    image.m_yOffset = -2;
    image.m_angle = 0.25;
    RasterImage copy;
    ASSERT_EQ(CopyImage(copy, image), kRasterOk);
    EXPECT_TRUE(test::SamePixels(copy, image));
    EXPECT_EQ(copy.m_tag, 42);
    EXPECT_EQ(copy.m_xOffset, 1.5);
    EXPECT_EQ(copy.m_yOffset, -2);
    EXPECT_EQ(copy.m_angle, 0.25);
    ReleaseImageData(image);
    EXPECT_FALSE(HasImageData(image));
}

TEST(RasterImageTest, PlacementComposesMoves) {
    RasterImage first;
    RasterImage second;
    // Neither record has pixels, as composing a placement needs just the offsets and the angle.
    ComposePlacement(second, first, -10, -20, 0);
    EXPECT_EQ(second.m_xOffset, -10);
    EXPECT_EQ(second.m_yOffset, -20);
    EXPECT_EQ(second.m_angle, 0);
    // A quarter turn of a crop: the page point (10, 20) must land where both moves take it.
    RasterImage third;
    // The quarter turn also acts on the offsets gathered so far: (-10, -20) becomes (-20, 10), and
    // adding (0, 50) gives (-20, 60). The page point (10, 20) then lands at 20 - 20 = 0 and -10 +
    // 60 = 50.
    ComposePlacement(third, second, 0, 50, std::numbers::pi / 2);
    const double pageX = 10;
    const double pageY = 20;
    const double c = std::cos(third.m_angle);
    const double s = std::sin(third.m_angle);
    EXPECT_NEAR(c * pageX + s * pageY + third.m_xOffset, 0, 1e-9);    // (0, 0) in the crop ...
    EXPECT_NEAR(-s * pageX + c * pageY + third.m_yOffset, 50, 1e-9);  // ... is (0, 50) after the turn
}

TEST(RasterImageTest, ListGrowsBy128AndTakesOverTheBlock) {
    std::unique_ptr<RasterImageList> list = NewImageList();
    ASSERT_TRUE(list);
    // 129 images are one more than the first capacity, so the final pass forces the list to grow.
    // Tag and width differ from image to image, which lets the checks below tell that the last one
    // arrived intact.
    for (int i = 0; i < 129; ++i) {
        RasterImage image;
        ASSERT_EQ(CreateImage(image, 1, i + 1, IMG_BILEVEL), kRasterOk);
        image.m_tag = i;
        ASSERT_EQ(PutInShell(*list, image), kRasterOk);
        EXPECT_FALSE(HasImageData(image)) << "the caller's record must give up the block";
        EXPECT_EQ(list->m_capacity, i < 128 ? 128 : 256);
    }
    EXPECT_EQ(GetImageCount(*list), 129);
    EXPECT_EQ(GetListImage(*list, 128).m_tag, 128);
    EXPECT_EQ(GetImageWidth(GetListImage(*list, 128)), 129);
}

TEST(RasterImageTest, DibConversionMakesTheSetBitBlack) {
    CBitmapInfoHeader header;
    header.biWidth = 8;
    header.biHeight = 1;
    header.biBitCount = 1;
    header.biXPelsPerMeter = 11811;
    // One row of 8 pixels, padded to four bytes; the first byte alone carries pixels.
    const std::array<std::uint8_t, 4> rows = {0x0F, 0, 0, 0};
    const std::array<std::uint8_t, 8> blackWhite = {0, 0, 0, 0, 255, 255, 255, 0};
    const std::array<std::uint8_t, 8> whiteBlack = {255, 255, 255, 0, 0, 0, 0, 0};
    auto inverted = CreateImageFromDib(header, blackWhite, rows);
    ASSERT_TRUE(inverted);
    // In the black and white table a set bit means white, so the bits are flipped to keep the
    // picture: 0x0F becomes 0xF0.
    EXPECT_EQ(GetImageRow(*inverted, 0)[0], 0xF0);
    // The metric resolution is kept exactly here and is not rounded to a multiple of 39.
    EXPECT_EQ(GetImageHeader(*inverted).biXPelsPerMeter, 11811);
    auto kept = CreateImageFromDib(header, whiteBlack, rows);
    ASSERT_TRUE(kept);
    EXPECT_EQ(GetImageRow(*kept, 0)[0], 0x0F);
    EXPECT_FALSE(CreateImageFromDib(header, whiteBlack, std::span(rows).first(3))) << "rows too short";
    // A negative height marks a DIB with its top row first, a form this conversion refuses.
    header.biHeight = -1;
    EXPECT_FALSE(CreateImageFromDib(header, whiteBlack, rows));
}

// A packed DIB of `image`: its header, colour table and rows, with the resolution as pixels per metre.
std::vector<std::uint8_t> PackedDib(const RasterImage& image, std::int32_t pelsPerMeter) {
    // The block already has the order of a packed DIB, so a copy with a rewritten header is
    // enough.
    std::vector<std::uint8_t> dib = image.m_block;
    CBitmapInfoHeader header = GetImageHeader(image);
    header.biXPelsPerMeter = header.biYPelsPerMeter = pelsPerMeter;
    EncodeBitmapHeader(header, std::span<std::uint8_t, kBitmapHeaderSize>(dib.data(), kBitmapHeaderSize));
    return dib;
}

TEST(RasterImageTest, PackedDibsConvertWithTheirResolution) {
    const RasterImage bilevel = test::MakeAsymmetricBilevel(19, 7);
    std::vector<std::uint8_t> dib = PackedDib(bilevel, 11811);
    auto kept = CreateImageFromPackedDib(dib);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(test::SamePixels(*kept, bilevel));
    // 11811 pixels per metre become 300 dpi here, while dividing by 39 would give 302.
    EXPECT_EQ(GetDpiX(*kept), 300);
    // Swapping the two table entries while leaving the rows alone turns the meaning of the bits
    // around, so the converter has to flip them.
    std::swap_ranges(dib.begin() + 40, dib.begin() + 44, dib.begin() + 44);  // table (black, white)
    auto inverted = CreateImageFromPackedDib(dib);
    ASSERT_TRUE(inverted);
    EXPECT_NE(BitAt(*inverted, 0, 0), BitAt(bilevel, 0, 0));
    RasterImage rgb;
    ASSERT_EQ(CreateImage(rgb, 2, 3, IMG_RGB24), kRasterOk);
    auto colour = CreateImageFromPackedDib(PackedDib(rgb, 0));
    ASSERT_TRUE(colour);
    EXPECT_EQ(GetImageType(*colour), IMG_RGB24);
    RasterImage grayAlpha;
    ASSERT_EQ(CreateImage(grayAlpha, 2, 3, IMG_GRAYALPHA16), kRasterOk);
    EXPECT_FALSE(CreateImageFromPackedDib(PackedDib(grayAlpha, 0)));
}

TEST(RasterImageTest, DamagedPackedDibsFailCleanly) {
    RasterImage gray;
    ASSERT_EQ(CreateImage(gray, 3, 5, IMG_GRAY8), kRasterOk);
    for (const std::vector<std::uint8_t>& valid :
         {PackedDib(test::MakeAsymmetricBilevel(13, 3), 7800), PackedDib(gray, 7800)}) {
        // A refusal shows as an empty result, which the harness needs as a verdict.
        const test::TReader read = [](std::span<const std::uint8_t> bytes) {
            return CreateImageFromPackedDib(bytes) ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
        };
        // The expected count equals the number of shorter lengths, from 0 to size - 1, so a cut
        // that still loads fails the test.
        EXPECT_EQ(test::ExpectTruncationsRefused(valid, read), static_cast<int>(valid.size()));
        // No verdict is demanded here, because a changed pixel byte still gives an image that
        // loads.
        test::RunSingleByteCorruptions(valid, read);
    }
}

TEST(RasterImageTest, DiagnosticsGoToTheCallbacksAndNeverEndTheProcess) {
    // The callbacks are lambdas without captures, so they can reach this string only because it is
    // static.
    static std::string seen;
    SetRasterErrorCallback([](const char* module, const char* text) { seen = std::string(module) + "|" + text; });
    SetRasterMessageCallback([](const char* module, int level, const char* text) {
        seen = std::string(module) + "|" + std::to_string(level) + "|" + text;
    });
    ReportError("AddImage", "Out of %s", "memory");
    EXPECT_EQ(seen, "AddImage|Out of memory");
    PrintMessage("Rotate", 1, "Image type not supported");
    EXPECT_EQ(seen, "Rotate|1|Image type not supported");
    PrintMessage("Rotate", 3, "not written at verbosity 1");
    // The text is still that of the level 1 message, which shows that the callback was not called
    // for level 3.
    EXPECT_EQ(seen, "Rotate|1|Image type not supported");
    SetRasterErrorCallback(nullptr);
    SetRasterMessageCallback(nullptr);
    // With the callbacks reset, output goes to standard error, so it is captured to check the
    // default wording.
    testing::internal::CaptureStderr();
    ReportError("CVRASTER", "gone %d", 1);
    PrintMessage("LoadTiff", 1, "level one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CVRASTER: gone 1.\n**** LoadTiff: level one.\n");
}

}  // namespace
}  // namespace corv
