/*
 * Cuts rectangles out of small images and compares the result with the source pixel by pixel.
 * CropImageInto refuses a rectangle that leaves the page, while CropImage shortens one that runs
 * past the right edge. The cut records its position as negative offsets, which carry page
 * coordinates into the cut.
 */
#include "imaging/RasterCrop.h"

#include "imaging/ImagingTestSupport.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using test::BitAt;

TEST(RasterCropTest, BilevelCutsAreBitExactAtEveryOffset) {
    RasterImage page = test::MakeAsymmetricBilevel(53, 17);
    SetDpiX(page, 300);
    // Sixteen offsets try each of the eight bit shifts twice, starting in byte 0 and in byte 1.
    // The last cut ends at column 35, inside the 53 columns.
    for (int x = 0; x < 16; ++x) {
        SCOPED_TRACE(x);
        RasterImage cut;
        ASSERT_EQ(CropImageInto(cut, page, x, 3, 21, 9), kRasterOk);
        bool same = true;
        for (int y = 0; y < 9; ++y)
            for (int i = 0; i < 21; ++i)
                same = same && BitAt(cut, i, y) == BitAt(page, x + i, 3 + y);
        EXPECT_TRUE(same);
        // 21 pixels fill two bytes and five bits, so the low three bits of byte 2 are padding.
        EXPECT_EQ(GetImageRow(cut, 0)[2] & 0x07, 0) << "bits after the last pixel are clear";
        EXPECT_EQ(GetDpiX(cut), 300);
        EXPECT_EQ(cut.m_xOffset, -x);
        EXPECT_EQ(cut.m_yOffset, -3);
    }
}

TEST(RasterCropTest, RectanglesAreCheckedOrShortened) {
    RasterImage page;
    ASSERT_EQ(CreateImage(page, 10, 100, IMG_GRAY8), kRasterOk);
    GetImageRow(page, 0)[95] = 7;
    EXPECT_FALSE(CropImage(page, -1, 0, 10, 10));
    // 90 + 50 passes the width of 100, so 10 columns remain and source column 95 becomes column 5.
    auto edge = CropImage(page, 90, 0, 50, 10);
    ASSERT_TRUE(edge);
    EXPECT_EQ(GetImageWidth(*edge), 10);
    EXPECT_EQ(edge->m_xOffset, -90);
    EXPECT_EQ(GetImageRow(*edge, 0)[5], 7);
    RasterImage cut;
    // The last entry starts at the largest int, where x + w would overflow, so the bounds check
    // must not rely on that sum.
    const struct {
        int x, y, w, h;
    } bad[] = {{0, 0, 0, 5}, {0, 0, 5, 0}, {95, 0, 6, 1}, {0, 9, 1, 2}, {0, -1, 1, 1}, {2147483647, 0, 5, 5}};
    for (const auto& r : bad)
        EXPECT_EQ(CropImageInto(cut, page, r.x, r.y, r.w, r.h), kRasterUnsupported) << r.x << "," << r.y;
    RasterImage gray4;
    ASSERT_EQ(CreateImage(gray4, 4, 4, IMG_GRAY4), kRasterOk);
    EXPECT_EQ(CropImageInto(cut, gray4, 0, 0, 2, 2), kRasterUnsupported);
}

TEST(RasterCropTest, ColourPixelsAreCopiedWhole) {
    for (int type : {IMG_RGB24, IMG_RGBA32, IMG_GRAYALPHA16}) {
        SCOPED_TRACE(type);
        RasterImage page;
        ASSERT_EQ(CreateImage(page, 3, 5, type), kRasterOk);
        const int bytes = GetBitsPerPixel(page) / 8;
        for (int i = 0; i < 5 * bytes; ++i)
            GetImageRow(page, 1)[i] = static_cast<std::uint8_t>(i + 1);
        RasterImage cut;
        ASSERT_EQ(CropImageInto(cut, page, 2, 1, 2, 1), kRasterOk);
        EXPECT_EQ(GetImageType(cut), type);
        // At 3 bytes per pixel the cut starts at source byte 6, which holds 7 = 2 * 3 + 0 + 1.
        for (int i = 0; i < 2 * bytes; ++i)
            EXPECT_EQ(GetImageRow(cut, 0)[i], 2 * bytes + i + 1);
    }
}

}  // namespace
}  // namespace corv
