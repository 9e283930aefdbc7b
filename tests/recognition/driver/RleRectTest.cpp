// Rectangle helpers of page analysis.

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// Checks the 16-bit rectangle helpers on small literal rectangles, looking at both the returned
// flag and the edges written. The cases run from overlap, intersection and union, through clipping
// and growing on a page of 100 by 80, to conversion from and to 32-bit rectangles.
TEST(TRleRectTest, OverlapIntersectionAndUnion) {
    const TRleRect a{0, 0, 10, 10};
    const TRleRect sharedX{5, 20, 15, 30};
    EXPECT_EQ(OverlapsHorizontally(a, sharedX), 1) << "x ranges meet, y is not compared";
    EXPECT_EQ(OverlapsHorizontally(a, TRleRect{10, 0, 20, 10}), 1) << "a.right lies in [b.left, b.right)";
    EXPECT_EQ(OverlapsHorizontally(a, TRleRect{11, 0, 20, 10}), 0);
    EXPECT_EQ(OverlapsHorizontally(a, TRleRect{5, 0, 5, 10}), 0) << "empty";
    TRleRect out{1, 1, 1, 1};
    // a ends at y 10 and sharedX starts at y 20, so a shared x range alone gives no intersection.
    EXPECT_EQ(IntersectRect16(out, a, sharedX), 0);
    EXPECT_EQ(IntersectRect16(out, a, TRleRect{5, 5, 15, 15}), 1);
    EXPECT_EQ(out.left + out.top + out.right + out.bottom, 30);
    EXPECT_EQ(UnionRect16(out, a, sharedX), 1);
    EXPECT_EQ(out.bottom, 30);
    // An empty operand makes the union report 0, although a itself has an area.
    EXPECT_EQ(UnionRect16(out, a, TRleRect{}), 0);
}

TEST(TRleRectTest, ClippingToThePage) {
    TRleRect rect{-5, -3, 120, 90};
    ClipRect16(rect, 100, 80);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 100);
    EXPECT_EQ(rect.bottom, 80);
    TRleRect destination{7, 7, 7, 7};
    EXPECT_EQ(CPageRecognizer::ClipRectToPage(destination, TRleRect{5, 5, 5, 9}, 100, 80), 0);
    EXPECT_EQ(destination.left, 7) << "untouched for an empty source";
    TRleRect inside{10, 10, 20, 20};
    EXPECT_EQ(CPageRecognizer::InflateRectInPage(inside, 2, 3, 100, 80), 1);
    EXPECT_EQ(inside.top, 7);
    TRleRect edge{1, 10, 20, 20};
    // Growing by 2 would put the left edge at -1; it stops at 0, and the result 0 tells that the
    // full margin did not fit.
    EXPECT_EQ(CPageRecognizer::InflateRectInPage(edge, 2, 3, 100, 80), 0);
    EXPECT_EQ(edge.left, 0);
}

// A 32-bit rectangle keeps its values in 16 bits; one reaching past that range stops at its end instead of
// wrapping round to the far side of the page.
TEST(TRleRectTest, ThirtyTwoBitRectanglesInSixteenBits) {
    const TRleRect inside = RectToRleRect({-20, 5, 32767, 1200});
    EXPECT_EQ(inside.left, -20);
    EXPECT_EQ(inside.top, 5);
    EXPECT_EQ(inside.right, 32767);
    EXPECT_EQ(inside.bottom, 1200);
    // Plain truncation would turn 70000 into 4464 and -40000 into 25536; the edges out of range
    // stop at 32767 or -32768 instead.
    const TRleRect beyond = RectToRleRect({-40000, 10, 40000, 70000});
    EXPECT_EQ(beyond.left, -32768);
    EXPECT_EQ(beyond.right, 32767);
    EXPECT_EQ(beyond.bottom, 32767);
    TRect32 back;
    TRleRectToRect(back, RectToRleRect({3, 4, 500, 600}));
    EXPECT_EQ(back.left + back.top + back.right + back.bottom, 3 + 4 + 500 + 600);
}

}  // namespace
}  // namespace corv
