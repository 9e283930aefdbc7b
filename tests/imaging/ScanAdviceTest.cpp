/*
 * Checks the advice given around a scan: the resolution proposed from the staff spacing of a
 * prescan or a first page, and the geometry of the crop rectangle drawn on the prescan. The
 * proposals aim at a spacing of 23 pixels. The advisor also keeps a count of Resets between calls,
 * so the order of Check, OnReset and OnIgnore matters.
 */
#include "imaging/ScanAdvice.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(ScanAdviceTest, PrescanStaffSpacingGivesTheResolution) {
    // The proposal is 2300 / spacing, rounded down to a multiple of 10 and held between 150 and
    // 600: 7 gives 328 and so 320, 3 gives 766 and so 600, 20 gives 115 and so 150.
    const std::pair<int, int> cases[] = {{10, 230}, {4, 570}, {3, 600}, {20, 150}, {23, 150}, {7, 320}};
    for (const auto& [spacing, resolution] : cases)
        EXPECT_EQ(ProposeResolutionFromPrescan(spacing, 350), resolution) << spacing;
    EXPECT_EQ(ProposeResolutionFromPrescan(0, 350), 350) << "no staves: the dialog's resolution stays";
}

TEST(ScanAdviceTest, FirstPageAsksOnlyWhenTheSpacingIsFarOff) {
    struct Case {
        int resolution, spacing, asked;
    };
    // An answer of 0 means there is nothing to ask. A spacing 4 away from 23 still passes and 5
    // away does not: 19 gives 0, 28 gives 240.
    const Case cases[] = {
        {300, 12, 570},  // 300 * 23 / 12 = 575
        {300, 25, 0},    // within 4 of 23
        {300, 19, 0},    // within 4 the other way
        {300, 28, 240},  // 246
        {300, 29, 230},  // 237
        {300, 60, 150},  // 115: below 150
        {500, 10, 600},  // 1150: capped at 600
        {600, 10, 0},    // capped at 600, the resolution already in use
        {300, 0, 0},     // no staves found
    };
    for (const Case& c : cases) {
        // A new advisor for each case keeps the count of Resets out of the result.
        CResolutionAdvisor advisor;
        EXPECT_EQ(advisor.Check(c.spacing, c.resolution), c.asked) << c.spacing << " pixels at " << c.resolution;
    }
}

TEST(ScanAdviceTest, TwoResetsInARowSilenceTheThirdCheck) {
    CResolutionAdvisor advisor;
    // The scanner keeps giving small staves: the user is asked twice, then left alone.
    EXPECT_EQ(advisor.Check(12, 300), 570);
    advisor.OnReset();
    EXPECT_EQ(advisor.Check(23, 570), 0) << "a good page asks nothing";
    EXPECT_EQ(advisor.ResetsInARow(), 1) << "and leaves the count";
    EXPECT_EQ(advisor.Check(12, 300), 570);
    advisor.OnReset();
    // After two Resets the same bad spacing gives 0, and this call also clears the count, which is
    // why the next one asks again.
    EXPECT_EQ(advisor.Check(12, 300), 0);
    EXPECT_EQ(advisor.ResetsInARow(), 0);
    EXPECT_EQ(advisor.Check(12, 300), 570) << "the count started again";
    advisor.OnReset();
    advisor.OnIgnore();
    EXPECT_EQ(advisor.ResetsInARow(), 0) << "Ignore ends a row of Resets";
}

TEST(ScanAdviceTest, CropRectangleInInches) {
    // A 200 x 250 window showing a 100-dpi prescan reduced 4 times: 8 x 10 inches.
    struct Case {
        int left, top, right, bottom;
        CScanFrame inches;
    };
    const Case cases[] = {
        {0, 0, 200, 250, {0, 0, 8, 10}},
        {50, 25, 150, 125, {2, 1, 6, 5}},
        {-10, -10, 300, 300, {0, 0, 8, 10}},  // clamped to what the window shows
    };
    for (const Case& c : cases) {
        // A window pixel stands for 4 prescan pixels at 100 dpi, or 0.04 inch, so x = 50 lies at 2
        // inches. The tolerance of 0.05 allows an error of one window pixel.
        const CScanFrame frame = CropRectToInches(c.left, c.top, c.right, c.bottom, 200, 250, 4);
        EXPECT_NEAR(frame.left, c.inches.left, 0.05);
        EXPECT_NEAR(frame.top, c.inches.top, 0.05);
        EXPECT_NEAR(frame.right, c.inches.right, 0.05);
        EXPECT_NEAR(frame.bottom, c.inches.bottom, 0.05);
    }
    // An odd width centres on (a + 1) / 2: a 201-pixel window puts x = 101 at the middle.
    EXPECT_DOUBLE_EQ(CropRectToInches(101, 0, 101, 0, 201, 250, 4).left, 201 * 4 / 100.0 / 2);
}

TEST(ScanAdviceTest, PressesNearTheSidesGrabTheirEdgesWithTheirCursors) {
    // The margin is a quarter of the shorter side but at most 8: here the height of 50 would give
    // 12.
    EXPECT_EQ(CropGrabMargin(10, 10, 110, 60), 8);
    EXPECT_EQ(CropGrabMargin(10, 10, 110, 40), 7) << "30 rounds down to 28: a quarter of 30";
    struct Case {
        int x, y, edges;
        CropCursor cursor;
    };
    // The rectangle 100, 100 .. 300, 200; margin 8.
    const Case cases[] = {
        {100, 150, kCropEdgeLeft, CropCursor::SizeHorizontal},
        {306, 150, kCropEdgeRight, CropCursor::SizeHorizontal},
        {200, 93, kCropEdgeTop, CropCursor::SizeVertical},
        {200, 208, kCropEdgeBottom, CropCursor::SizeVertical},
        {95, 95, kCropEdgeLeft | kCropEdgeTop, CropCursor::SizeDiagonalDown},
        {302, 198, kCropEdgeRight | kCropEdgeBottom, CropCursor::SizeDiagonalDown},
        {300, 100, kCropEdgeRight | kCropEdgeTop, CropCursor::SizeDiagonalUp},
        {100, 200, kCropEdgeLeft | kCropEdgeBottom, CropCursor::SizeDiagonalUp},
        {200, 150, kCropEdgeNone, CropCursor::Cross},
        {91, 150, kCropEdgeNone, CropCursor::Cross},
        {100, 220, kCropEdgeNone, CropCursor::Cross},  // beside the left side, but below the rectangle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // The edges form a bit mask, so a press near a corner returns two sides at once, and the
        // cursor follows from that mask.
        const int edges = GrabCropEdges(100, 100, 300, 200, c.x, c.y);
        EXPECT_EQ(edges, c.edges);
        EXPECT_EQ(CursorForEdges(edges), c.cursor);
    }
    EXPECT_EQ(GrabCropEdges(300, 200, 100, 100, 100, 150), kCropEdgeLeft) << "an unnormalised rectangle";
    EXPECT_EQ(GrabCropEdges(0, 0, 0, 0, 0, 0), kCropEdgeNone) << "no rectangle yet";
}

}  // namespace
}  // namespace corv
