// The digit reader's questions on crafted profiles and drawn shapes: range statistics that never read outside
// their profile, the profile tests on a profile that should pass and one that should not, the half shapes of
// drawn rings and the loop classifier's table.

#include "TestPages.h"
#include "recognition/notes/DigitShapes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace corv {
namespace {

TEST(DigitShapesTest, RangeStatisticsStayInsideTheProfile) {
    const TDigitProfile p{5, 2, 7, 2, 9};
    const TDigitProfile none;
    int at = -1;
    const struct {
        const char* what;
        int got;
        int expected;
    } cases[] = {
        {"min of 1..3", CPageRecognizer::MinOfRange(p, 1, 3, &at), 2},
        {"min's first index", (CPageRecognizer::MinOfRange(p, 1, 3, &at), at), 1},
        {"min of b < a gives p[a]", CPageRecognizer::MinOfRange(p, 2, 1), 7},
        {"max of all", CPageRecognizer::MaxOfRange(p, 0, 4, &at), 9},
        {"max's index", (CPageRecognizer::MaxOfRange(p, 0, 4, &at), at), 4},
        {"mean rounds", CPageRecognizer::MeanOfRange(p, 0, 1), 4},
        {"mean of a >= b is 0", CPageRecognizer::MeanOfRange(p, 3, 3), 0},
        // A half box trimmed to nothing or to a few rows: ranges reach -1 and past the end.
        {"min from -1", CPageRecognizer::MinOfRange(p, -1, 1), 2},
        {"max past the end", CPageRecognizer::MaxOfRange(p, 3, 40), 9},
        {"mean past the end", CPageRecognizer::MeanOfRange(p, 3, 40), 6},
        {"mean before the start", CPageRecognizer::MeanOfRange(p, -5, 0), 5},
        {"min of an empty profile", CPageRecognizer::MinOfRange(none, -1, 3), 0},
        {"max of an empty profile", CPageRecognizer::MaxOfRange(none, 0, 0), 0},
        {"mean of an empty profile", CPageRecognizer::MeanOfRange(none, -1, 5), 0},
        {"range wholly past the end", CPageRecognizer::MinOfRange(p, 9, 12), 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

// A row profile of n rows filled with `value`, with [from, to) set to `other`.
TDigitProfile Rows(int n, int value, int from = 0, int to = 0, int other = 0) {
    TDigitProfile p(static_cast<std::size_t>(n), value);
    for (int i = from; i < to && i < n; ++i)
        p[static_cast<std::size_t>(i)] = other;
    return p;
}

TEST(DigitShapesTest, ProfileTestsTellTheShapeTheyAskFor) {
    // A box of 40 rows and 32 columns, its middle stave line at row 20: half profiles hold up to 16.
    const int n = 40;
    const int w = 32;
    const int yB = 20;
    const struct {
        const char* what;
        std::function<bool()> test;
        bool expected;
    } cases[] = {
        // The right half of a 2: inked at the top and the base, a gap on the way down-left.
        {"2: right gap", [&] { return CPageRecognizer::TwoRightGapTest(Rows(n, 6, 20, 34, 1), n, w, yB); }, true},
        {"2: right half inked throughout", [&] { return CPageRecognizer::TwoRightGapTest(Rows(n, 8), n, w, yB); },
         false},
        {"2: left ends", [&] { return CPageRecognizer::TwoLeftEndsTest(Rows(n, 5, 12, 28, 0), n, w); }, true},
        {"2: left ends empty", [&] { return CPageRecognizer::TwoLeftEndsTest(Rows(n, 0), n, w); }, false},
        {"2: flat base",
         [&] {
             return CPageRecognizer::TwoBaseTest(Rows(w, 4), {4, 4, 4}, n, w);
         },
         true},
        {"2: base with a tall column",
         [&] {
             return CPageRecognizer::TwoBaseTest(Rows(w, 2), {2, 20, 2}, n, w);
         },
         false},
        {"loops: right half inked", [&] { return CPageRecognizer::RightHalfInkedTest(Rows(n, 5), n, w, yB); }, true},
        {"loops: right half empty below",
         [&] { return CPageRecognizer::RightHalfInkedTest(Rows(n, 5, 20, 40, 0), n, w, yB); }, false},
        {"6: upper right gap", [&] { return CPageRecognizer::RightUpperGapTest(Rows(n, 5, 12, 16, 0), n, w, yB); },
         true},
        {"6: no upper right gap", [&] { return CPageRecognizer::RightUpperGapTest(Rows(n, 5), n, w, yB); }, false},
        {"closed right quarter",
         [&] {
             return CPageRecognizer::RightQuarterClosedTest(Rows(n, 7), {7, 8, 8}, n, w);
         },
         true},
        {"open right quarter",
         [&] {
             return CPageRecognizer::RightQuarterClosedTest(Rows(n, 7, 12, 20, 0), {0, 8, 5}, n, w);
         },
         false},
        {"left middle inked", [&] { return CPageRecognizer::LeftMiddleInkedTest(Rows(n, 4), n, w); }, true},
        {"left middle open", [&] { return CPageRecognizer::LeftMiddleInkedTest(Rows(n, 4, 18, 22, 0), n, w); }, false},
        {"left ends inked", [&] { return CPageRecognizer::LeftEndsInkedTest(Rows(n, 5), n, w); }, true},
        {"left ends bare", [&] { return CPageRecognizer::LeftEndsInkedTest(Rows(n, 5, 0, 12, 0), n, w); }, false},
        // A 5: the left half peaks at its top bar and again low in the bowl; the right half opens above.
        {"5: left half",
         [&] {
             TDigitProfile p = Rows(n, 3);
             p[6] = 14;
             p[30] = 12;
             return CPageRecognizer::FiveLeftHalfTest(p, n, w, yB);
         },
         true},
        {"5: left half without its peaks", [&] { return CPageRecognizer::FiveLeftHalfTest(Rows(n, 8), n, w, yB); },
         false},
        {"5: right half open above",
         [&] { return CPageRecognizer::FiveRightHalfTest(Rows(n, 6, 10, 18, 1), n, w, yB); }, true},
        {"5: right half closed", [&] { return CPageRecognizer::FiveRightHalfTest(Rows(n, 6), n, w, yB); }, false},
        // A 4: thin rows below the crossbar (the upright alone), a wide crossbar row.
        {"4: crossbar",
         [&] {
             TDigitProfile p = Rows(n, 10, 24, 40, 6);
             for (int row : {27, 28, 29})
                 p[static_cast<std::size_t>(row)] = 30;
             return CPageRecognizer::FourCrossbarTest(p, n, w, yB);
         },
         true},
        {"4: no crossbar", [&] { return CPageRecognizer::FourCrossbarTest(Rows(n, 6), n, w, yB); }, false},
        // A 1: a stem with a wider top part than its lower part, no bumps below.
        {"1: stem", [&] { return CPageRecognizer::OneStemTest(Rows(n, 10, 20, 40, 6), n, w, yB, 4); }, true},
        {"1: stem of even width", [&] { return CPageRecognizer::OneStemTest(Rows(n, 6), n, w, yB, 4); }, false},
        {"loops: two column peaks",
         [&] {
             TDigitProfile p = Rows(w, 12);
             for (int i : {2, 3, 4, 27, 28, 29})
                 p[static_cast<std::size_t>(i)] = 36;
             return CPageRecognizer::TwoColumnPeaksTest(p, {12, 36, 16}, n, w);
         },
         true},
        {"loops: one wide block",
         [&] {
             return CPageRecognizer::TwoColumnPeaksTest(Rows(w, 40), {40, 40, 40}, n, w);
         },
         false},
        {"left quarter dips", [&] { return CPageRecognizer::LeftQuarterDipTest(Rows(n, 6, 18, 22, 2), n); }, true},
        {"left quarter only falls", [&] { return CPageRecognizer::LeftQuarterDipTest(Rows(n, 6, 18, 40, 2), n); },
         false},
        {"third quarter rises, then falls to its end",
         [&] {
             TDigitProfile p(static_cast<std::size_t>(n), 0);
             for (int i = 0; i < n; ++i)
                 p[static_cast<std::size_t>(i)] = 20 - std::abs(i - 18);
             return CPageRecognizer::NoRiseAndFallTest(p, n);
         },
         false},
        {"third quarter falls, stops, then rises",
         [&] {
             TDigitProfile p(static_cast<std::size_t>(n), 0);
             for (int i = 0; i < n; ++i)
                 p[static_cast<std::size_t>(i)] = i % 8 < 4 ? i % 8 : 8 - i % 8;
             return CPageRecognizer::NoRiseAndFallTest(p, n);
         },
         true},
        {"third quarter flat", [&] { return CPageRecognizer::NoRiseAndFallTest(Rows(n, 3), n); }, true},
        {"third quarter of a tiny box", [&] { return CPageRecognizer::NoRiseAndFallTest(Rows(1, 3), 1); }, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.test(), c.expected) << c.what;
}

TEST(DigitShapesTest, LoopClassifierTable) {
    const struct {
        int upper;
        int lower;
        int digit;
        bool closed;
    } cases[] = {
        {kHalfEven, kHalfEven, 8, true},                  // an even ring in both halves
        {kHalfRightThinner, kHalfLeftThinner, 8, false},  // a slanted 8
        {kHalfOpenRight, kHalfEven, 6, true},             // the top of a 6 opens right over a closed bowl
        {kHalfEven, kHalfOpenLeft, 9, true},              // a 9's tail opens left under a closed head
        {kHalfOpenLeft, kHalfOpenLeft, 3, true},          // both halves open to the left
        {kHalfUndecided, kHalfEven, 0, false},            // an undecided half answers nothing
        {kHalfEven, kHalfUndecided, 0, false},
        {kHalfLeftThinner, kHalfLeftThinner, 3, false},  // both halves' holes lean the same way
        {kHalfRightThinner, kHalfEven, 6, false},        // a leaning top over a closed bowl
        {kHalfOpenRight, kHalfOpenRight, 0, false},
    };
    for (const auto& c : cases) {
        bool closed = !c.closed;
        EXPECT_EQ(CPageRecognizer::ClassifyLoops(c.upper, c.lower, closed), c.digit) << c.upper << " over " << c.lower;
        if (c.digit != 0) {
            EXPECT_EQ(closed, c.closed) << c.upper << " over " << c.lower;
        }
    }
}

// A ring `thickness` wide inside the rectangle, drawn on the bitmap.
void Ring(test::CTestBitmap& b, int left, int top, int right, int bottom, int thickness) {
    b.Fill(left, top, right, top + thickness);
    b.Fill(left, bottom - thickness, right, bottom);
    b.Fill(left, top, left + thickness, bottom);
    b.Fill(right - thickness, top, right, bottom);
}

CRleImage Build(const test::CTestBitmap& b) {
    CRleImage image;
    EXPECT_TRUE(image.Build(b.desc, b.bits));
    return image;
}

TEST(DigitShapesTest, DrawnRingsGiveTheirHalfShapesAndLoops) {
    // An 8: two even rings stacked in a box 24 wide and 40 high.
    test::CTestBitmap eight(80, 80);
    Ring(eight, 20, 20, 44, 41, 4);
    Ring(eight, 20, 39, 44, 60, 4);
    const CRleImage image8 = Build(eight);
    TRleRect box;
    SetRect16(box, 20, 20, 44, 60);
    bool closed = false;
    EXPECT_EQ(CPageRecognizer::ClassifyLoops(image8, box, closed), 8);
    EXPECT_TRUE(closed);

    // A 6: the upper ring's right side cut away.
    test::CTestBitmap six = eight;
    six.Fill(38, 24, 44, 38, false);
    const CRleImage image6 = Build(six);
    TRleRect upper = box;
    upper.bottom = 40;
    EXPECT_EQ(CPageRecognizer::DigitHalfShape(image6, upper, 39, true), kHalfOpenRight);
    EXPECT_EQ(CPageRecognizer::ClassifyLoops(image6, box, closed), 6);

    // A half whose probe row is black from edge to edge is undecided, and the classifier answers nothing.
    test::CTestBitmap solid = eight;
    solid.Fill(20, 28, 44, 32);
    const CRleImage imageSolid = Build(solid);
    EXPECT_EQ(CPageRecognizer::DigitHalfShape(imageSolid, upper, 39, true), kHalfUndecided);
    EXPECT_EQ(CPageRecognizer::ClassifyLoops(imageSolid, box, closed), 0);
}

TEST(DigitShapesTest, TwoDiagonalFollowsTheStrokeDownLeft) {
    test::CTestBitmap b(60, 60);
    for (int y = 30; y < 50; ++y)
        b.Fill(40 - (y - 30), y, 44 - (y - 30), y + 1);
    const CRleImage image = Build(b);
    TRleRect box;
    SetRect16(box, 18, 10, 46, 50);
    EXPECT_TRUE(CPageRecognizer::TwoDiagonalTest(image, box, 18));
    test::CTestBitmap upright(60, 60);
    upright.Fill(30, 10, 34, 50);
    EXPECT_FALSE(CPageRecognizer::TwoDiagonalTest(Build(upright), box, 18));
}

TEST(DigitShapesTest, ProfilesOfARegionOutsideThePageAreEmpty) {
    test::CTestBitmap b(40, 40);
    b.Fill(0, 0, 40, 40);
    const CRleImage image = Build(b);
    TDigitProfile p{1, 2, 3};
    TRleRect inside;
    SetRect16(inside, 10, 10, 20, 20);
    EXPECT_EQ(TakeDigitProfile(image, inside, true, p).max, 10);
    TRleRect outside;
    SetRect16(outside, 50, 10, 60, 20);
    const TDigitStats s = TakeDigitProfile(image, outside, true, p);
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(s.max, 0);
    // A region reaching out of the page is profiled over its part inside.
    TRleRect across;
    SetRect16(across, 30, -5, 50, 5);
    TakeDigitProfile(image, across, false, p);
    EXPECT_EQ(p.size(), 10u);
    EXPECT_EQ(p[0], 5);
}

// The 4 under the 3 of the 3/4 after the change to no key on the treble key page (stave 4, bar 3), in the box the
// digit reader gives it and with line 4 of that stave. On the noise page a white speck in its top bar stands
// right of three eighths of the width with ink above and below it: taken for where the upright parts from the
// diagonal, the track followed the diagonal and the 4 was not read.
TEST(DigitShapesTest, AFourWithASpeckInItsTopBarIsAFour) {
    for (const char* name : {"keystreble-300", "keystreble-300-noise"}) {
        SCOPED_TRACE(name);
        const CRleImage image = test::BuildImage(test::LoadCorpusPage(name));
        TRleRect box;
        SetRect16(box, 1433, 657, 1458, 685);
        EXPECT_EQ(CPageRecognizer::TraceFourDiagonal(image, box, 670), 4);
    }
}

}  // namespace
}  // namespace corv
