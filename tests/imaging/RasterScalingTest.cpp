/*
 * Checks the reduction of bilevel images to gray and to a smaller bilevel preview. Each test sets
 * chosen bits, scales the image and compares output pixels with values worked out from the number
 * of set bits in their source box. A set bit is dark: a full box gives gray 0 and an empty one
 * 255.
 */
#include "imaging/RasterScaling.h"

#include "imaging/ImagingTestSupport.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using test::GrayAt;
using test::SetBit;

TEST(RasterScalingTest, BoxesCoverTheSourceEvenly) {
    // 7 x 9 to 3 x 3: columns 0-1, 2-3, 4-6 and rows 0-2, 3-5, 6-8.
    const struct {
        int x, y;
        int outX, outY;
        int box;
    } cases[] = {{1, 2, 0, 0, 6}, {2, 3, 1, 1, 6}, {6, 8, 2, 2, 9}, {4, 0, 2, 0, 9}, {3, 5, 1, 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        RasterImage image;
        ASSERT_EQ(CreateImage(image, 9, 7, IMG_BILEVEL), kRasterOk);
        SetBit(image, c.x, c.y, true);
        RasterImage gray;
        ASSERT_EQ(ScaleBilevelToGray(gray, image, 3, 3), kRasterOk);
        // One set pixel in a box of n lowers 255 by 255 / n, rounded down: a box of 6 gives 255 -
        // 42 = 213, a box of 9 gives 255 - 28 = 227.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(GrayAt(gray, x, y), x == c.outX && y == c.outY ? 255 - 255 / c.box : 255) << x << "," << y;
    }
}

TEST(RasterScalingTest, HalvingCountsTwoByTwoBlocks) {
    RasterImage image;
    // The height comes first: 4 rows of 21 columns. Column 20 is left over when the width is
    // halved, and it must not lighten the last output pixel.
    ASSERT_EQ(CreateImage(image, 4, 21, IMG_BILEVEL), kRasterOk);
    // Blocks with 0, 1, 2, 3 and 4 set pixels along the top, the last in the partial byte.
    SetBit(image, 2, 0, true);
    SetBit(image, 4, 0, true);
    SetBit(image, 5, 1, true);
    SetBit(image, 6, 0, true);
    SetBit(image, 7, 0, true);
    SetBit(image, 6, 1, true);
    for (int x : {18, 19})
        for (int y : {0, 1})
            SetBit(image, x, y, true);
    SetDpiX(image, 400);
    RasterImage viaScale;
    ASSERT_EQ(ScaleBilevelToGray(viaScale, image, 10, 2), kRasterOk);
    RasterImage halved;
    ASSERT_EQ(HalveBilevelToGray(halved, image), kRasterOk);
    EXPECT_TRUE(test::SamePixels(viaScale, halved));
    ASSERT_EQ(GetImageWidth(halved), 10);
    // With n set pixels the gray is 255 * (4 - n) / 4 rounded down, so two set pixels give 127,
    // not 128.
    const int expected[] = {255, 191, 127, 63, 255, 255, 255, 255, 255, 0};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(GrayAt(halved, x, 0), expected[x]) << x;
    EXPECT_EQ(GetDpiX(halved), 400);
}

TEST(RasterScalingTest, ReducedPreviewKeepsOnlyNearlyFullBoxes) {
    RasterImage image;
    ASSERT_EQ(CreateImage(image, 30, 30, IMG_BILEVEL), kRasterOk);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            SetBit(image, x, y, x < 10 || (x >= 10 && x < 20 && (x + y) % 10 != 0));  // full, 90 %, empty
    // The middle box has 10 clear pixels in 100, about gray 25, which is not below 20, so its
    // preview bit stays clear.
    auto preview = ReduceToBilevel(image, 3, 3, 20);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(test::BitAt(*preview, 0, 0));
    EXPECT_FALSE(test::BitAt(*preview, 1, 0));
    EXPECT_FALSE(test::BitAt(*preview, 2, 0));
    RasterImage gray;
    EXPECT_EQ(ScaleBilevelToGray(gray, image, 0, 3), kRasterUnsupported);
    EXPECT_EQ(ScaleBilevelToGray(gray, image, 60, 90), kRasterOk) << "enlarging gives one-pixel boxes";
    EXPECT_EQ(GrayAt(gray, 0, 0), 0);
    EXPECT_EQ(GrayAt(gray, 59, 89), 255);
}

}  // namespace
}  // namespace corv
