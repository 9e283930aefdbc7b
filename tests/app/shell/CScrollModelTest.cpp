/*
 * Checks the arithmetic that lets scroll bars with a limited range cover much longer drawings. The
 * range is the drawing's length less the visible page, and a whole-number scale divides it until
 * it fits the bar. Scroll requests arrive in bar steps and are turned back into pixel positions,
 * which must survive a change of window size or scale.
 */
#include "app/shell/CScrollModel.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using enum EScrollAxis;

// A 400 x 300 window with the score view's ruler margins, so the page is 380 x 280.
CScrollModel MakeModel(int totalWidth, int totalHeight) {
    CScrollModel model;
    model.SetMargins(20, 20);
    model.SetClientSize(400, 300);
    model.SetScrollSizes(totalWidth, totalHeight, 10, 12);
    return model;
}

TEST(CScrollModelTest, ScaleKeepsEveryBarWithinItsRange) {
    // The scale is the range divided by 32760, rounded up: 100000 / 32760 is a little over 3, so
    // the scale is 4 and the maximum 100000 / 4 = 25000. The maximum is rounded down, so 32761 / 2
    // gives 16380.
    const struct {
        const char* name;
        int totalHeight;
        int range, scale, maximum;
        bool visible;
    } cases[] = {
        {"smaller than the page", 200, 0, 1, 0, false},
        {"as large as the page", 280, 0, 1, 0, false},
        {"just inside one scale", 280 + 32760, 32760, 1, 32760, true},
        {"one past", 280 + 32761, 32761, 2, 16380, true},
        {"100 000 longer", 280 + 100000, 100000, 4, 25000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScrollModel model = MakeModel(300, c.totalHeight);
        EXPECT_EQ(model.Range(Vertical), c.range);
        EXPECT_EQ(model.Scale(Vertical), c.scale);
        EXPECT_EQ(model.Maximum(Vertical), c.maximum);
        EXPECT_EQ(model.Bar(Vertical).visible, c.visible);
        // The bar's own maximum may exceed the scroll range by up to one page, here 280.
        EXPECT_LE(model.Bar(Vertical).maximum, CScrollModel::kMaxBarRange + 280);
    }
}

TEST(CScrollModelTest, SmallDrawingHidesBothBarsAndStaysAtTheOrigin) {
    CScrollModel model = MakeModel(100, 100);
    EXPECT_FALSE(model.Bar(Horizontal).visible);
    EXPECT_FALSE(model.Bar(Vertical).visible);
    EXPECT_FALSE(model.OnScroll(MakeScrollCode(kScrollLineDown, kScrollLineDown), 0));
    EXPECT_EQ(model.GetScrollPosition(), (CPoint{0, 0}));
}

TEST(CScrollModelTest, ThumbAndLinesMoveInScaledSteps) {
    CScrollModel model = MakeModel(300, 280 + 100000);
    ASSERT_EQ(model.Scale(Vertical), 4);
    // The first argument of MakeScrollCode is the horizontal request and the second the vertical
    // one. Thumb position 10000 at scale 4 becomes pixel 40000.
    EXPECT_TRUE(model.OnScroll(MakeScrollCode(kScrollNone, kScrollThumbTrack), 10000));
    EXPECT_EQ(model.GetScrollPosition().y, 40000);
    EXPECT_EQ(model.Bar(Vertical).position, 10000);
    int minimum = -1;
    int maximum = -1;
    model.GetBarRange(Vertical, minimum, maximum);
    EXPECT_EQ(minimum, 0);
    // GetBarRange answers in pixels and includes the page: 100280 / 4 = 25070 bar steps, times 4
    // is 100280 again.
    EXPECT_EQ(maximum, (280 + 100000) / 4 * 4);
    model.OnScroll(MakeScrollCode(kScrollNone, kScrollLineDown), 0);
    // A line is 12 bar steps, so at scale 4 it moves 48 pixels, to 40048.
    EXPECT_EQ(model.GetScrollPosition().y, 40000 + 4 * 12);
    model.OnScroll(MakeScrollCode(kScrollNone, kScrollBottom), 0);
    EXPECT_EQ(model.GetScrollPosition().y, model.GetScrollLimit(Vertical));
    model.OnScroll(MakeScrollCode(kScrollNone, kScrollTop), 0);
    EXPECT_EQ(model.GetScrollPosition().y, 0);
    // The horizontal bar is hidden: its requests move nothing.
    EXPECT_FALSE(model.OnScroll(MakeScrollCode(kScrollPageDown, kScrollNone), 0));
}

TEST(CScrollModelTest, ResizeKeepsThePositionInTheNewScale) {
    CScrollModel model = MakeModel(300, 280 + 100000);
    model.ScrollToPosition(0, 40000);
    // The page grows to 480, leaving a range of 99800, which still needs scale 4.
    model.OnSize(400, 500);
    EXPECT_EQ(model.Scale(Vertical), 4);
    EXPECT_EQ(model.GetScrollPosition().y, 40000);
    // Shrinking the window past a scale boundary re-expresses the position in the new steps.
    model.SetScrollSizes(300, 280 + 131040, 10, 12);
    ASSERT_EQ(model.Scale(Vertical), 4);
    // The page shrinks from 480 to 279, so the range grows from 130840 to 131041, one more than 4
    // * 32760, and the scale becomes 5. Position 40000 is a multiple of both scales, so no
    // rounding hides a mistake.
    model.OnSize(400, 299);
    EXPECT_EQ(model.Scale(Vertical), 5);
    EXPECT_EQ(model.GetScrollPosition().y, 40000);
}

}  // namespace
}  // namespace corv
