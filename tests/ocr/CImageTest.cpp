// CImage: pixel addressing over bottom-up rows, blitting with clipping, attaching nothing.
#include "ocr/CImage.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// Checks that CImage hides bottom-up storage behind top-down coordinates, clips when blitting and
// turns invalid without usable pixels. Row 0 is stored last, hence the offset of two strides and
// the negative row step.
TEST(CImageTest, TopLeftPixelIsTheFirstBitOfTheLastStoredRow) {
    CImage image(9, 3);
    image.Fill(0);
    image.SetPixel(0, 0, 1);
    const RasterImage& record = *image.GetRecord();
    const std::uint8_t* lastStoredRow = GetImageBits(record) + 2 * GetImageStride(record);
    EXPECT_EQ(lastStoredRow[0], 0x80);
    EXPECT_EQ(image.GetPixel(0, 0), 1);
    EXPECT_EQ(image.GetPixel(8, 2), 0);
    EXPECT_EQ(image.GetRowStep(), -GetImageStride(record));
}

TEST(CImageTest, BlitCopiesOnlyTheOverlap) {
    CImage target(5, 4);
    target.Fill(0);
    CImage source(4, 4);
    source.Fill(1);
    // Only columns 3 to 4 and rows 2 to 3 exist in the target, so 4 of the 16 source pixels land.
    target.Blit(3, 2, source);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(target.GetPixel(x, y), x >= 3 && y >= 2 ? 1 : 0);
        }
}

TEST(CImageTest, AttachingNothingGivesAnEmptyImage) {
    CImage image(4, 4);
    // The image was valid before, so this shows that the old size is dropped as well.
    image.Attach(nullptr);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    CImage failed(0, 5);
    EXPECT_FALSE(failed.IsValid());
}

}  // namespace
}  // namespace corv
