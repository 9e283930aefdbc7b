/*
 * Turns small images and checks where the pixels go, which size, resolution and placement result,
 * and which inputs are refused. Quarter and half turns must be exact, so they are compared pixel
 * by pixel with a formula; other angles are judged by the centre of the ink within a tolerance.
 * Bilevel and gray images turn in opposite directions at such other angles, and the recorded angle
 * has to follow the pixels. Rotate writes into a second image, while RotateImage changes its
 * argument.
 */
#include "imaging/RasterRotation.h"

#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace corv {
namespace {

using test::BitAt;
using test::GrayAt;
using test::SetBit;

// Where the quarter and half turns must put source pixel (x, y) of a w x h image.
struct CExactTurn {
    // The angle passed to Rotate, which may lie outside one full turn.
    double angle;
    int turn;  // the turn made, in degrees counterclockwise on the screen
};

// In a 13 x 7 image a turn by 90 takes the top left pixel (0, 0) to (0, 12), the bottom left
// corner of the 7 x 13 result. A value other than 90 and -90 is treated as a half turn.
std::pair<int, int> Expected(int turn, int x, int y, int w, int h) {
    switch (turn) {
        case 90:
            return {y, w - 1 - x};
        case -90:
            return {h - 1 - y, x};
        default:
            return {w - 1 - x, h - 1 - y};
    }
}

TEST(RasterRotationTest, ExactTurnsMovePixelsCounterclockwise) {
    // Angles a full turn apart must give the same result: 450 acts as 90, and 270 as -90.
    const CExactTurn cases[] = {{90, 90},  {270, -90},  {-90, -90}, {-270, 90},
                                {450, 90}, {-450, -90}, {180, 180}, {-180, 180}};
    // Width 13 leaves a partly used byte at the end of a bilevel row and 16 does not, so both ways
    // of ending a row are tried.
    for (int width : {13, 16}) {
        const RasterImage bilevel = test::MakeAsymmetricBilevel(width, 7);
        RasterImage gray;
        ASSERT_EQ(CreateImage(gray, 7, width, IMG_GRAY8), kRasterOk);
        // x * 16 + y differs for each pixel and reaches at most 15 * 16 + 6 = 246, so it fits a
        // byte and a misplaced pixel cannot go unnoticed.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < width; ++x)
                GetImageRow(gray, y)[x] = static_cast<std::uint8_t>(x * 16 + y);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(width) + " wide, angle " + std::to_string(c.angle));
            RasterImage turnedBilevel;
            RasterImage turnedGray;
            ASSERT_EQ(Rotate(turnedBilevel, bilevel, c.angle, true), kRasterOk);
            ASSERT_EQ(Rotate(turnedGray, gray, c.angle, false), kRasterOk);
            const bool quarter = c.turn != 180;
            ASSERT_EQ(GetImageWidth(turnedBilevel), quarter ? 7 : width);
            ASSERT_EQ(GetImageHeight(turnedGray), quarter ? width : 7);
            bool same = true;
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < width; ++x) {
                    // The loop walks the source and asks where the pixel must have gone, so it
                    // needs no inverse formula.
                    const auto [ox, oy] = Expected(c.turn, x, y, width, 7);
                    same = same && BitAt(turnedBilevel, ox, oy) == BitAt(bilevel, x, y) &&
                           GrayAt(turnedGray, ox, oy) == GrayAt(gray, x, y);
                }
            EXPECT_TRUE(same);
            // The opposite turn brings the picture back exactly.
            RasterImage back;
            ASSERT_EQ(Rotate(back, turnedBilevel, c.turn == 180 ? 180 : -c.turn, true), kRasterOk);
            EXPECT_TRUE(test::SamePixels(back, bilevel));
        }
    }
}

TEST(RasterRotationTest, QuarterTurnsComposeThePlacement) {
    RasterImage image = test::MakeAsymmetricBilevel(10, 4);
    image.m_tag = 9;
    RasterImage turned;
    ASSERT_EQ(Rotate(turned, image, 90, true), kRasterOk);
    EXPECT_EQ(turned.m_tag, 9);
    EXPECT_DOUBLE_EQ(turned.m_angle, std::numbers::pi / 2);
    // The offset equals the source width: the right edge x = 10 goes to -10 + 10 = 0, the top of
    // the turned image.
    EXPECT_DOUBLE_EQ(turned.m_yOffset, 10);
    ASSERT_EQ(Rotate(turned, image, 180, true), kRasterOk);
    // A half turn shifts by the full width and height, so the far corner (10, 4) becomes the
    // origin.
    EXPECT_DOUBLE_EQ(turned.m_xOffset, 10);
    EXPECT_DOUBLE_EQ(turned.m_yOffset, 4);
}

TEST(RasterRotationTest, RotateImageExchangesResolutionOnQuarterTurns) {
    // Different resolutions across and down make an exchange visible. They change places on
    // quarter turns; 180 and 30 degrees leave them as they were.
    for (double angle : {90.0, 270.0, -90.0, 180.0, 30.0}) {
        SCOPED_TRACE(angle);
        RasterImage image = test::MakeAsymmetricBilevel(40, 30);
        SetDpiX(image, 300);
        SetDpiY(image, 200);
        ASSERT_EQ(RotateImage(image, angle), kRasterOk);
        const bool quarter = angle != 180 && angle != 30;
        EXPECT_EQ(GetDpiX(image), quarter ? 200 : 300);
        EXPECT_EQ(GetDpiY(image), quarter ? 300 : 200);
    }
}

TEST(RasterRotationTest, OnlyBilevelAndGrayImagesTurn) {
    static std::string message;
    SetRasterMessageCallback(
        [](const char* module, int, const char* text) { message = std::string(module) + ": " + text; });
    RasterImage rgb;
    ASSERT_EQ(CreateImage(rgb, 2, 3, IMG_RGB24), kRasterOk);
    RasterImage turned;
    EXPECT_EQ(Rotate(turned, rgb, 90, true), kRasterUnsupported);
    EXPECT_EQ(message, "Rotate: Image type not supported");
    // The in-place form reports a plain failure where Rotate reports an unsupported type, and it
    // must leave the image as it was.
    EXPECT_EQ(RotateImage(rgb, 90), kRasterFailed);
    EXPECT_EQ(GetImageWidth(rgb), 3) << "unchanged";
    // At angle 0 nothing has to be turned, so the limit on image types does not apply.
    EXPECT_EQ(Rotate(turned, rgb, 0, true), kRasterOk) << "0 copies any type";
    EXPECT_EQ(GetImageType(turned), IMG_RGB24);
    SetRasterMessageCallback(nullptr);
}

// The centre of the set pixels (bilevel) or of the dark pixels (gray) of an image.
std::pair<double, double> InkCentre(const RasterImage& image) {
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < GetImageHeight(image); ++y)
        for (int x = 0; x < GetImageWidth(image); ++x) {
            const bool ink = GetImageType(image) == IMG_BILEVEL ? BitAt(image, x, y) : GrayAt(image, x, y) < 128;
            if (ink) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    // Without ink this divides zero by zero and gives NaN, which no EXPECT_NEAR accepts, so a lost
    // blot fails the test.
    return {sx / n, sy / n};
}

TEST(RasterRotationTest, AnyAngleTurnsBilevelCounterclockwiseAndGrayClockwise) {
    // A blot right of the centre of a 101 x 101 image.
    RasterImage bilevel;
    RasterImage gray;
    ASSERT_EQ(CreateImage(bilevel, 101, 101, IMG_BILEVEL), kRasterOk);
    ASSERT_EQ(CreateImage(gray, 101, 101, IMG_GRAY8), kRasterOk);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x) {
            // The blot spans columns 80 to 89 and rows 46 to 55, so its centre is (84.5, 50.5),
            // the point used in the placement check below.
            const bool blot = x >= 80 && x < 90 && y >= 46 && y < 56;
            GetImageRow(gray, y)[x] = blot ? 0 : 255;
            if (blot)
                SetBit(bilevel, x, y, true);
        }
    RasterImage turnedBilevel;
    RasterImage turnedGray;
    ASSERT_EQ(Rotate(turnedBilevel, bilevel, 30, true), kRasterOk);
    ASSERT_EQ(Rotate(turnedGray, gray, 30, true), kRasterOk);
    // The bounding box of the turned square: 101 * (0.5 + 0.866) is about 137.97 and rounds to
    // 138.
    const int size = static_cast<int>(101 * (std::sin(std::numbers::pi / 6) + std::cos(std::numbers::pi / 6)) + 0.5);
    EXPECT_EQ(GetImageWidth(turnedBilevel), size);
    EXPECT_EQ(GetImageHeight(turnedGray), size);
    const double centre = size / 2.0;
    const double radius = 34.5;  // from the image centre to the blot's centre
    const auto [bx, by] = InkCentre(turnedBilevel);
    // With a centre of 69, the blot is expected near x = 98.9 in both images, at y = 51.75 for
    // bilevel and 86.25 for gray. The tolerance of 1.5 is far smaller than that gap, so the
    // direction is certain.
    EXPECT_NEAR(bx, centre + radius * std::cos(std::numbers::pi / 6), 1.5);
    EXPECT_NEAR(by, centre - radius * std::sin(std::numbers::pi / 6), 1.5) << "counterclockwise: the blot rises";
    const auto [gx, gy] = InkCentre(turnedGray);
    EXPECT_NEAR(gx, centre + radius * std::cos(std::numbers::pi / 6), 1.5);
    EXPECT_NEAR(gy, centre + radius * std::sin(std::numbers::pi / 6), 1.5) << "clockwise: the blot sinks";
    // The placement maps the source point to where the blot went, each the way its pixels turned.
    EXPECT_NEAR(turnedBilevel.m_angle, std::numbers::pi / 6, 1e-12);
    // The sign is negative because the gray pixels turned clockwise; one sign for both types would
    // send the source point to the wrong side.
    EXPECT_NEAR(turnedGray.m_angle, -std::numbers::pi / 6, 1e-12);
    for (const RasterImage* turned : {&turnedBilevel, &turnedGray}) {
        const double c = std::cos(turned->m_angle);
        const double s = std::sin(turned->m_angle);
        const auto [ix, iy] = InkCentre(*turned);
        EXPECT_NEAR(c * 84.5 + s * 50.5 + turned->m_xOffset, ix, 1.5);
        EXPECT_NEAR(-s * 84.5 + c * 50.5 + turned->m_yOffset, iy, 1.5);
    }
}

TEST(RasterRotationTest, CornersAreWhiteWithFillWhiteAndBlackWithout) {
    // A new bilevel image has clear bits, which mean white, so black in the results can come only
    // from the fill.
    RasterImage square;
    ASSERT_EQ(CreateImage(square, 40, 40, IMG_BILEVEL), kRasterOk);
    RasterImage white;
    RasterImage black;
    ASSERT_EQ(Rotate(white, square, 45, true), kRasterOk);
    ASSERT_EQ(Rotate(black, square, 45, false), kRasterOk);
    const int last = GetImageWidth(white) - 1;
    // At 45 degrees the square touches the middle of the sides of its bounding box, so the four
    // corners lie outside the source and show the fill value.
    for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
        EXPECT_FALSE(BitAt(white, x, y));
        EXPECT_TRUE(BitAt(black, x, y));
    }
    EXPECT_FALSE(BitAt(black, last / 2, last / 2)) << "the inside comes from the white source";
}

TEST(RasterRotationTest, NormalisationAndTinyAngles) {
    const RasterImage image = test::MakeAsymmetricBilevel(60, 40);
    // 600 is folded once, to 240, and turned by the mapping for any angle, like -120 in all but rounding.
    RasterImage by600;
    RasterImage byMinus120;
    ASSERT_EQ(Rotate(by600, image, 600, true), kRasterOk);
    ASSERT_EQ(Rotate(byMinus120, image, -120, true), kRasterOk);
    // The two angles describe the same direction, but the placement keeps each as it was after
    // folding: 240 and -120 degrees.
    EXPECT_NEAR(by600.m_angle, 240 * std::numbers::pi / 180, 1e-9);
    EXPECT_NEAR(byMinus120.m_angle, -120 * std::numbers::pi / 180, 1e-9);
    ASSERT_EQ(GetImageWidth(by600), GetImageWidth(byMinus120));
    ASSERT_EQ(GetImageHeight(by600), GetImageHeight(byMinus120));
    int differing = 0;
    for (int y = 0; y < GetImageHeight(by600); ++y)
        for (int x = 0; x < GetImageWidth(by600); ++x)
            differing += BitAt(by600, x, y) != BitAt(byMinus120, x, y);
    // The two mappings may round differently at pixel borders, so up to one percent of the pixels
    // may differ.
    EXPECT_LT(differing, GetImageWidth(by600) * GetImageHeight(by600) / 100);
    RasterImage page = test::MakeAsymmetricBilevel(2000, 300);
    RasterImage turned;
    // The sine of 0.001 degrees is about 0.0000175, which adds 0.035 pixels to the height and even
    // less to the width; both round back to the old size.
    ASSERT_EQ(Rotate(turned, page, 0.001, true), kRasterOk);
    EXPECT_TRUE(test::SamePixels(turned, page)) << "the output size is unchanged, so the page is copied";
}

}  // namespace
}  // namespace corv
