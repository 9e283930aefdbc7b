/*
 * Checks rotation by shearing for each pixel depth it accepts, both on images and on raw DIB
 * bytes. Most tests draw a horizontal line, turn it and compare the rows where it is found left
 * and right of the middle. Bilevel pages are in recognition form, with paper as set bits and ink
 * as clear bits, so pixels moved in from outside must be set to count as paper.
 */
#include "imaging/ShearRotation.h"

#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterThreshold.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using test::BitAt;
using test::GrayAt;

TEST(ShearRotationTest, NothingHappensWithoutTheFlagOrAtZero) {
    RasterImage image = test::MakeAsymmetricBilevel(37, 21);
    const std::vector<std::uint8_t> before = image.m_block;
    EXPECT_FALSE(ShearRotateImage(image, 10, false));
    EXPECT_EQ(image.m_block, before);
    // The return value tells the two cases apart: without the flag the call reports false, while a
    // zero angle with the flag counts as done.
    EXPECT_TRUE(ShearRotateImage(image, 0, true));
    const RasterImage original = test::MakeAsymmetricBilevel(37, 21);
    EXPECT_TRUE(test::SamePixels(image, original));
    RasterImage empty;
    EXPECT_FALSE(ShearRotateImage(empty, 5, true));
}

// Row of the ink (clear bits) in column x of a recognition-form image; -1 when the column holds none.
int InkRow(const RasterImage& image, int x) {
    for (int y = 0; y < GetImageHeight(image); ++y)
        if (!BitAt(image, x, y))
            return y;
    return -1;
}

TEST(ShearRotationTest, PositiveAngleTurnsClockwiseAndKeepsTheSize) {
    // A width of 200 ends on a byte boundary and 203 inside a byte. Both rows are padded to 224
    // bits, so the padding check below runs for both.
    for (int width : {200, 203}) {
        SCOPED_TRACE(width);
        RasterImage image;
        ASSERT_EQ(CreateImage(image, 120, width, IMG_BILEVEL), kRasterOk);
        Invert(image);
        for (int x = 40; x < width - 40; ++x)
            test::SetBit(image, x, 60, false);
        ASSERT_TRUE(ShearRotateImage(image, 10, true));
        EXPECT_EQ(GetImageWidth(image), width);
        EXPECT_EQ(GetImageHeight(image), 120);
        // The probes lie 50 columns either side of the middle, well inside the line, which stops
        // 40 columns short of each edge.
        const int left = InkRow(image, width / 2 - 50);
        const int right = InkRow(image, width / 2 + 50);
        ASSERT_GE(left, 0);
        ASSERT_GE(right, 0);
        // Clockwise on the screen: the right end goes down by about 100 * tan(10 degrees).
        EXPECT_NEAR(right - left, 17.6, 2);
        EXPECT_TRUE(BitAt(image, 0, 0)) << "corners moved in from outside are paper (set bits)";
        EXPECT_TRUE(BitAt(image, width - 1, 119));
        if (width % 32 != 0) {
            for (int y = 0; y < 120; ++y)
                EXPECT_EQ(GetImageRow(image, y)[GetImageStride(image) - 1] & 1, 1) << "padding bits stay set";
        }
        // Turning back restores a line (pixels may shift by one).
        ASSERT_TRUE(ShearRotateImage(image, -10, true));
        EXPECT_NEAR(InkRow(image, width / 2 + 50) - InkRow(image, width / 2 - 50), 0, 1);
    }
}

TEST(ShearRotationTest, DeeperImagesTurnTheSameWay) {
    for (int type : {IMG_GRAY8, IMG_RGB24, IMG_GRAY4, IMG_GRAYALPHA16}) {
        SCOPED_TRACE(type);
        RasterImage image;
        ASSERT_EQ(CreateImage(image, 100, 150, type), kRasterOk);
        const int bits = GetBitsPerPixel(image);
        for (int y = 0; y < 100; ++y)
            std::fill_n(GetImageRow(image, y), 150 * bits / 8, 0xFF);
        for (int x = 30; x < 120; ++x) {
            // This is the byte that holds the start of pixel x. At 4 bits two pixels share it, so
            // x = 30 and x = 31 both write byte 15; at 24 bits only the first channel goes dark.
            const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits) / 8;
            GetImageRow(image, 50)[at] = 0;
        }
        ASSERT_TRUE(ShearRotateImage(image, 8, true));
        const auto darkRow = [&](int x) {
            const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits) / 8;
            // Rows near the top and bottom are left out because moved-in pixels are 0 in the
            // deeper types and would be taken for the line.
            for (int y = 20; y < 80; ++y)
                if (GetImageRow(image, y)[at] == 0)
                    return y;
            return -1;
        };
        EXPECT_GT(darkRow(110), darkRow(40)) << "the right end went down";
        EXPECT_EQ(GetImageRow(image, 0)[0], bits < 8 ? 0xFF : 0) << "moved-in pixels: set bits when packed, else 0";
    }
}

TEST(ShearRotationTest, HeadersThatDoNotFitTheBytesAreRefused) {
    RasterImage image = test::MakeAsymmetricBilevel(30, 20);
    std::vector<std::uint8_t> dib = image.m_block;
    EXPECT_TRUE(ShearRotateDib(dib, 3, true));
    // One missing byte is enough for a refusal, since the header then describes more pixels than
    // the span holds.
    dib.resize(dib.size() - 1);
    EXPECT_FALSE(ShearRotateDib(dib, 3, true));
    // A BITMAPINFOHEADER takes 40 bytes, so 39 cannot hold even the header.
    EXPECT_FALSE(ShearRotateDib(std::span(dib).first(39), 3, true));
    RasterImage rgba;
    ASSERT_EQ(CreateImage(rgba, 2, 2, IMG_RGBA32), kRasterOk);
    EXPECT_FALSE(ShearRotateImage(rgba, 3, true));
}

}  // namespace
}  // namespace corv
