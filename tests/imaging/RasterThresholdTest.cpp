/*
 * Checks the way from colour through gray to bilevel, and the operations on bilevel images:
 * inversion, share of set bits, blank test and rectangle fill. Dark gray becomes a set bit, since
 * binarizing sets the bits of pixels below the threshold. Several cases look at the bits behind
 * the last pixel of a row, because some operations work on whole bytes and others on pixels only.
 */
#include "imaging/RasterThreshold.h"

#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

using test::BitAt;
using test::GrayAt;

// A gray image filled row by row from `values`, repeated.
RasterImage GrayImage(int width, int height, const std::vector<int>& values) {
    RasterImage image;
    EXPECT_EQ(CreateImage(image, height, width, IMG_GRAY8), kRasterOk);
    // The index runs on across row ends, so a period that does not divide the width shifts from
    // row to row: with five values and 11 columns, the second row starts at values[1].
    std::size_t next = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            GetImageRow(image, y)[x] = static_cast<std::uint8_t>(values[next++ % values.size()]);
    return image;
}

TEST(RasterThresholdTest, AutoThresholdOfTypicalPages) {
    const struct {
        const char* name;
        std::vector<int> values;  // one period of the pixel values
        int expected;
    } cases[] = {
        {"uniform page", {128}, 20},
        {"only black and white", {0, 255}, 20},
        {"two levels 40 (60 %) and 200 (40 %)", {40, 40, 40, 200, 200}, 60},
        {"very light page: paper 250, faint ink 240", {250, 250, 250, 250, 240}, 254},
        {"ink 10 on paper 230", {230, 230, 230, 10}, 30},
    };
    // Each period length (1, 2, 4 or 5) divides the width of 20, so the 200 pixels hold exactly
    // the shares the case names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeAutoThreshold(GrayImage(20, 10, c.values)), c.expected);
    }
    // Without pixels there is nothing to measure, and the result is the same 20 as for a uniform
    // page.
    RasterImage empty;
    ASSERT_EQ(CreateImage(empty, 0, 0, IMG_GRAY8), kRasterOk);
    EXPECT_EQ(ComputeAutoThreshold(empty), 20);
}

TEST(RasterThresholdTest, BinarizeSetsBitsBelowTheThreshold) {
    RasterImage gray = GrayImage(11, 2, {0, 19, 20, 21, 255});
    SetDpiX(gray, 300);
    // A nonzero offset shows that the placement is not copied, while the resolution set above is.
    gray.m_xOffset = 5;
    RasterImage bilevel;
    // The comparison is strict: with threshold 20 the value 19 gives a set bit and 20 a clear one.
    ASSERT_EQ(BinarizeGray(bilevel, gray, 20), kRasterOk);
    ASSERT_EQ(GetImageType(bilevel), IMG_BILEVEL);
    EXPECT_EQ(GetDpiX(bilevel), 300);
    EXPECT_EQ(bilevel.m_xOffset, 0) << "recoding starts with the identity placement";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 11; ++x)
            EXPECT_EQ(BitAt(bilevel, x, y), GrayAt(gray, x, y) < 20) << x << "," << y;
    // Eleven columns fill byte 0 and the top three bits of byte 1; the mask picks the five bits
    // left over.
    EXPECT_EQ(GetImageRow(bilevel, 0)[1] & 0x1F, 0) << "padding bits stay clear";
}

TEST(RasterThresholdTest, BinarizeInPlaceByType) {
    RasterImage rgb;
    ASSERT_EQ(CreateImage(rgb, 1, 2, IMG_RGB24), kRasterOk);
    GetImageRow(rgb, 0)[0] = 10;  // pixel 0: (10 + 0 + 20) / 3 = 10, pixel 1 white
    GetImageRow(rgb, 0)[2] = 20;
    for (int i = 3; i < 6; ++i)
        GetImageRow(rgb, 0)[i] = 255;
    ASSERT_EQ(BinarizeInPlace(rgb, 11), kRasterOk);
    ASSERT_EQ(GetImageType(rgb), IMG_BILEVEL);
    EXPECT_TRUE(BitAt(rgb, 0, 0));
    EXPECT_FALSE(BitAt(rgb, 1, 0));

    RasterImage gray4;
    ASSERT_EQ(CreateImage(gray4, 2, 2, IMG_GRAY4), kRasterOk);
    // The copy proves that a refused type leaves the image untouched, although the call works in
    // place.
    const std::vector<std::uint8_t> before = gray4.m_block;
    EXPECT_EQ(BinarizeInPlace(gray4, 100), kRasterFailed);
    EXPECT_EQ(gray4.m_block, before);
    RasterImage empty;
    EXPECT_EQ(BinarizeInPlace(empty, 100), kRasterFailed);
}

TEST(RasterThresholdTest, ColourToGrayConversions) {
    RasterImage rgba;
    ASSERT_EQ(CreateImage(rgba, 1, 1, IMG_RGBA32), kRasterOk);
    std::uint8_t* p = GetImageRow(rgba, 0);
    // The mean is 181 / 3 = 60 rounded down. Alpha 0 neither darkens the pixel nor enters the
    // mean.
    p[0] = 30, p[1] = 60, p[2] = 91, p[3] = 0;
    RasterImage gray;
    ASSERT_EQ(RgbaToGray(gray, rgba), kRasterOk);
    EXPECT_EQ(GrayAt(gray, 0, 0), 60);
    RasterImage grayAlpha;
    ASSERT_EQ(CreateImage(grayAlpha, 1, 1, IMG_GRAYALPHA16), kRasterOk);
    GetImageRow(grayAlpha, 0)[0] = 77;
    GetImageRow(grayAlpha, 0)[1] = 255;
    ASSERT_EQ(GrayAlphaToGray(gray, grayAlpha), kRasterOk);
    EXPECT_EQ(GrayAt(gray, 0, 0), 77);
    EXPECT_EQ(RgbToGray(gray, grayAlpha), kRasterUnsupported);
}

TEST(RasterThresholdTest, InvertShareAndBlankWorkOnWholeBytesAndPixels) {
    RasterImage wide;
    ASSERT_EQ(CreateImage(wide, 1, 10, IMG_BILEVEL), kRasterOk);
    ASSERT_EQ(Invert(wide), kRasterOk);
    // Ten pixels need two bytes, but rows are padded to four, and the inversion covers all of
    // them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetImageRow(wide, 0)[i], 0xFF) << "row padding is complemented too";
    // An image with every pixel set counts as blank, just like the one below whose pixels are all
    // clear.
    EXPECT_TRUE(IsBlankImage(&wide));

    RasterImage narrow;
    ASSERT_EQ(CreateImage(narrow, 2, 7, IMG_BILEVEL), kRasterOk);
    GetImageRow(narrow, 0)[0] = 0x01;  // only the padding bit of the first byte
    // The share is taken over whole bytes: two rows of one byte make 16 bits, not 14 pixels. The
    // blank test, in contrast, masks the padding out.
    EXPECT_DOUBLE_EQ(GetSetBitShare(narrow), 1.0 / 16);
    EXPECT_TRUE(IsBlankImage(&narrow)) << "padding bits do not count";
    test::SetBit(narrow, 6, 1, true);
    EXPECT_FALSE(IsBlankImage(&narrow));
    EXPECT_FALSE(IsBlankImage(nullptr));

    RasterImage rgb;
    ASSERT_EQ(CreateImage(rgb, 1, 1, IMG_RGB24), kRasterOk);
    // The callback belongs to no image, so it is set back to null after the call; otherwise later
    // tests would run with this silent one.
    SetRasterMessageCallback([](const char*, int, const char*) {});
    EXPECT_EQ(Invert(rgb), kRasterUnsupported);
    SetRasterMessageCallback(nullptr);
}

TEST(RasterThresholdTest, FillRectIsClippedToTheImage) {
    RasterImage image;
    ASSERT_EQ(CreateImage(image, 5, 12, IMG_BILEVEL), kRasterOk);
    ASSERT_EQ(FillBilevelRect(image, 6, 1, 100, 2, true), kRasterOk);
    int set = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x)
            set += BitAt(image, x, y);
    // The arguments are x, y, width and height. Columns 6 to 11 in rows 1 and 2 remain after
    // clipping, which makes 12 pixels.
    EXPECT_EQ(set, 12);
    EXPECT_TRUE(BitAt(image, 11, 2));
    EXPECT_EQ(GetImageRow(image, 1)[2], 0) << "nothing written past the last pixel";
    // Clipping on the left shortens the rectangle instead of moving it: from -3, a width of 10
    // ends at column 6, so column 7 keeps its bit.
    ASSERT_EQ(FillBilevelRect(image, -3, -3, 10, 10, false), kRasterOk);
    EXPECT_FALSE(BitAt(image, 6, 1));
    EXPECT_TRUE(BitAt(image, 7, 1));
    RasterImage gray;
    ASSERT_EQ(CreateImage(gray, 1, 1, IMG_GRAY8), kRasterOk);
    EXPECT_EQ(FillBilevelRect(gray, 0, 0, 1, 1, true), kRasterFailed);
}

}  // namespace
}  // namespace corv
