// Picture windows and size normalisation: the two-step rounding, the raw window, trimming of thin rows, the
// centre-of-mass normalisation and the stretch, checked against worked examples.
#include "ocr/CPictureInterface.h"

#include "ocr/OcrTestSupport.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(CPictureInterfaceTest, RoundTwoStepRoundsOnTheFirstDecimalAfterRoundingTheSecond) {
    const struct {
        double value;
        int expected;
    } cases[] = {{2.5, 2},   {2.55, 2}, {2.56, 3},  {2.6, 3},  {1.46, 1},  {1.56, 2},
                 {9.96, 10}, {7, 7},    {-2.7, -2}, {-0.6, 0}, {14.5, 14}, {-4.6875, -4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundTwoStep(c.value), c.expected);
    }
}

TEST(CPictureInterfaceTest, SolidBlockIsTrimmedCentredAndScaled) {
    // A block over columns 10-19 and rows 5-34 of a 30 x 40 image.
    const auto image = test::ImageWithBlock(30, 40, 10, 5, 10, 30);
    CNormalizedPictureInterface picture;
    picture.Attach(image.get(), {0, 0, 30, 40}, 0, 0);
    EXPECT_EQ(picture.GetTop(), 5);
    EXPECT_EQ(picture.GetBottom(), 34);
    EXPECT_EQ(picture.CentreX(), 14);
    EXPECT_EQ(picture.CentreY(), 14);
    EXPECT_DOUBLE_EQ(picture.Scale(), 0.46875);
    for (int gx = 0; gx < kGridSize; ++gx)
        for (int gy = 0; gy < kGridSize; ++gy) {
            SCOPED_TRACE(std::to_string(gx) + "," + std::to_string(gy));
            EXPECT_EQ(picture.Pixel(gx, gy), gx >= 22 && gx <= 43 && gy >= 1 ? 1 : 0);
        }
}

TEST(CPictureInterfaceTest, FarthestPixelSetsTheScale) {
    // A vertical line 42 pixels high in a window 5 wide (nothing is trimmed): the centre of mass is 20 rows
    // down, the farthest pixel 20 away, so D = 42 and the scale 0.65625; grid column 0 samples 21 pixels left.
    const auto image = test::ImageWithBlock(5, 42, 2, 0, 1, 42);
    CNormalizedPictureInterface picture;
    picture.Attach(image.get(), {0, 0, 5, 42}, 0, 0);
    EXPECT_EQ(picture.GetTop(), 0);
    EXPECT_EQ(picture.CentreX(), 2);
    EXPECT_EQ(picture.CentreY(), 20);
    EXPECT_DOUBLE_EQ(picture.Scale(), 0.65625);
    EXPECT_EQ(RoundTwoStep((0 - 32) * picture.Scale()), -21);
    for (int gy = 0; gy < kGridSize; ++gy) {
        SCOPED_TRACE(gy);
        const int sy = 20 + RoundTwoStep((gy - 32) * 0.65625);
        EXPECT_EQ(picture.Pixel(32, gy), sy >= 0 && sy <= 41 ? 1 : 0);
        EXPECT_EQ(picture.Pixel(0, gy), 0);
    }
}

TEST(CPictureInterfaceTest, TrimThresholdFollowsTheWindowWidth) {
    // 40 wide: rows with up to 3 ink pixels go; 5 wide: only blank rows go.
    std::vector<std::string> wide(10, std::string(40, '.'));
    wide[0] = "###" + std::string(37, '.');
    wide[1] = "####" + std::string(36, '.');
    wide[9] = "#" + std::string(39, '.');
    const auto image = test::ImageFromRows(wide);
    CNormalizedPictureInterface picture;
    picture.Attach(image.get(), {0, 0, 40, 10}, 0, 0);
    EXPECT_EQ(picture.GetTop(), 1);
    EXPECT_EQ(picture.GetBottom(), 1);

    const auto narrow = test::ImageFromRows({".....", "#....", "#####", ".....", "....#", "....."});
    picture.Attach(narrow.get(), {0, 0, 5, 6}, 0, 0);
    EXPECT_EQ(picture.GetTop(), 1);
    EXPECT_EQ(picture.GetBottom(), 4);
}

TEST(CPictureInterfaceTest, EmptyWindowNormalisesToAWhiteGrid) {
    auto image = test::ImageWithBlock(20, 20, 0, 0, 0, 0);
    CNormalizedPictureInterface picture;
    picture.Attach(image.get(), {0, 0, 20, 20}, 0, 0);
    EXPECT_LT(picture.GetBottom(), picture.GetTop());
    EXPECT_EQ(picture.CentreX(), 0);
    EXPECT_EQ(picture.CentreY(), 0);
    EXPECT_DOUBLE_EQ(picture.Scale(), 2 / 64.0);
    picture.SetNormalized(false);
    EXPECT_EQ(picture.Height(), 1);
    EXPECT_EQ(picture.Pixel(0, 0), -1);
    picture.SetNormalized(true);
    for (int gx = 0; gx < kGridSize; ++gx)
        for (int gy = 0; gy < kGridSize; ++gy)
            ASSERT_EQ(picture.Pixel(gx, gy), 0);
}

TEST(CPictureInterfaceTest, WithoutAnImageNormaliseIsWhiteAndStretchIsBlack) {
    CNormalizedPictureInterface picture;
    picture.Attach(nullptr, {0, 0, 10, 10}, 0, 0);
    EXPECT_EQ(picture.Pixel(5, 5), 0);
    picture.AttachStretched(nullptr, {0, 0, 10, 10}, 0, 0);
    EXPECT_EQ(picture.Pixel(5, 5), 1);
    EXPECT_EQ(picture.Pixel(64, 0), -1);
    EXPECT_EQ(picture.Pixel(-1, 0), -1);
}

TEST(CPictureInterfaceTest, OnePixelWideWindowReadsItsOnlyColumn) {
    const auto image = test::ImageFromRows({"..#..", "..#..", "....."});
    CNormalizedPictureInterface picture;
    picture.AttachStretched(image.get(), {0, 0, 1, 3}, 2, 0);
    picture.SetNormalized(false);
    EXPECT_EQ(picture.Width(), 1);
    EXPECT_EQ(picture.Pixel(0, 0), 1);
    EXPECT_EQ(picture.Pixel(0, 2), 0);
    EXPECT_EQ(picture.Pixel(1, 0), -1);
}

TEST(CPictureInterfaceTest, OldInterfaceStretchesTheWholeImage) {
    // Left half black: the stretched grid is black in columns whose source column is black.
    const auto image = test::ImageWithBlock(8, 8, 0, 0, 4, 8);
    CNormalizedPictureInterfaceOld picture;
    picture.Attach(image.get(), 0);
    for (int gx = 0; gx < kGridSize; ++gx) {
        SCOPED_TRACE(gx);
        EXPECT_EQ(picture.Pixel(gx, 10), RoundTwoStep(gx * (7 / 64.0)) < 4 ? 1 : 0);
    }
    picture.SetNormalized(false);
    EXPECT_EQ(picture.Width(), 7);
    EXPECT_EQ(picture.Pixel(3, 0), 1);
    EXPECT_EQ(picture.Pixel(4, 0), 0);
}

}  // namespace
}  // namespace corv
