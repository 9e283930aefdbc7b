#include "imaging/StaffSkew.h"

#include "imaging/ImagePages.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterThreshold.h"
#include "imaging/ShearRotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corv {
namespace {

// A page in recognition form (paper set, ink clear) with five-line staves: lines `thickness` rows thick,
// `spacing` apart, falling `slope` pixels per pixel to the right, one staff every `staffStep` rows.
RasterImage StavesPage(int width, int height, int spacing, int thickness, double slope, int staffStep) {
    RasterImage page;
    EXPECT_EQ(CreateImage(page, height, width, IMG_BILEVEL), kRasterOk);
    Invert(page);
    for (int staffTop = height / 10; staffTop + 4 * spacing + thickness < height * 9 / 10; staffTop += staffStep)
        for (int line = 0; line < 5; ++line)
            for (int x = width / 20; x < width - width / 20; ++x) {
                const int y = staffTop + line * spacing + static_cast<int>(std::floor(slope * x));
                for (int t = 0; t < thickness; ++t)
                    if (y + t >= 0 && y + t < height)
                        test::SetBit(page, x, y + t, false);
            }
    return page;
}

RasterImage LoadRecognitionForm(const char* name) {
    auto list = LoadImagePages(test::ImagingData(name), nullptr);
    EXPECT_TRUE(list);
    RasterImage page = std::move(GetListImage(*list, 0));
    Invert(page);
    return page;
}

TEST(StaffSkewTest, BlankPageGivesNothing) {
    RasterImage page;
    ASSERT_EQ(CreateImage(page, 3300, 2550, IMG_BILEVEL), kRasterOk);
    Invert(page);
    int spacing = -1;
    EXPECT_EQ(EstimateStaffSpacing(page, true, spacing, 300), 0);
    EXPECT_EQ(spacing, 0);
    RasterImage tiny;
    ASSERT_EQ(CreateImage(tiny, 3, 40, IMG_BILEVEL), kRasterOk);
    EXPECT_EQ(EstimateStaffSpacing(tiny, true, spacing, 300), 0);
}

TEST(StaffSkewTest, DrawnStavesGiveTheirSpacingAndSlope) {
    const struct {
        const char* name;
        double slope;  // rows per pixel, positive falling to the right
        double angle;  // degrees, positive when lines rise to the right
    } cases[] = {
        {"straight", 0, 0},
        {"rising", -0.01, std::atan(0.01) * 180 / M_PI},
        {"falling", 0.02, -std::atan(0.02) * 180 / M_PI},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RasterImage page = StavesPage(2550, 3300, 23, 3, c.slope, 300);
        int spacing = 0;
        EXPECT_NEAR(EstimateStaffSpacing(page, true, spacing, 300), c.angle, 0.05);
        EXPECT_EQ(spacing, 23);
    }
}

TEST(StaffSkewTest, StavesOnlyInThePagesTopEighthAreMeasured) {
    // One staff at row 330 of a 3300-row page: its lower lines cross row 412, where the band walk begins, so no
    // band of the walk holds all five of its lines; the band at the page's top does.
    const struct {
        const char* name;
        double slope;
    } cases[] = {
        {"falling", 0.02},
        {"rising", -0.01},
        {"straight", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RasterImage page = StavesPage(2550, 3300, 23, 3, c.slope, 100000);
        int spacing = 0;
        EXPECT_NEAR(EstimateStaffSpacing(page, true, spacing, 300), -std::atan(c.slope) * 180 / M_PI, 0.05);
        EXPECT_EQ(spacing, 23);
    }
}

TEST(StaffSkewTest, EngravedPageTurnedByOneDegreeIsMeasuredAndStraightened) {
    RasterImage straight = LoadRecognitionForm("lily-straight.tif");
    int spacing = 0;
    EXPECT_NEAR(EstimateStaffSpacing(straight, true, spacing, 300), 0, 0.15);
    EXPECT_NEAR(spacing, 20.8, 1);

    RasterImage turned = LoadRecognitionForm("lily-rotated-1.tif");
    const double angle = EstimateStaffSpacing(turned, true, spacing, 300);
    EXPECT_NEAR(angle, -1, 0.15) << "turned clockwise by one degree: lines fall to the right";
    EXPECT_NEAR(spacing, 20.8, 1);
    ASSERT_TRUE(ShearRotateImage(turned, angle, true));
    EXPECT_NEAR(EstimateStaffSpacing(turned, true, spacing, 300), 0, 0.15);
}

}  // namespace
}  // namespace corv
