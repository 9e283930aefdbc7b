// The wavy vertical line test, and an arpeggio across the two staves of a system that is never a barline.

#include "recognition/driver/WavyLine.h"

#include "TestPages.h"
#include "imaging/RasterImage.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corv {
namespace {

// A line 5 pixels thick from `top` to `bottom` whose centre swings by `amplitude` with `period` rows: an
// arpeggio's line at 300 dpi.
void DrawWavyLine(test::CTestBitmap& page, int x, int top, int bottom, double amplitude, double period) {
    for (int y = top; y < bottom; ++y) {
        const int centre = x + static_cast<int>(std::lround(amplitude * std::sin(2 * std::numbers::pi * y / period)));
        page.Fill(centre - 2, y, centre + 3, y + 1);
    }
}

TEST(WavyLineTest, WavyAndStraightLines) {
    const struct {
        const char* name;
        double amplitude;
        double period;
        int top, bottom;
        bool wavy;
    } cases[] = {
        {"an arpeggio's line", 2, 20, 100, 300, true},
        {"a straight stroke", 0, 20, 100, 300, false},
        {"waves longer than the period limit", 2, 90, 100, 300, false},
        {"a region wider than half its height", 2, 20, 100, 130, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(400, 400);
        DrawWavyLine(page, 200, c.top, c.bottom, c.amplitude, c.period);
        const CRleImage image = test::BuildImage(page);
        TRleRect rect;
        SetRect16(rect, 180, c.top, 220, c.bottom);
        EXPECT_EQ(IsWavyBarCandidate(image, rect), c.wavy);
    }
}

// A system of two staves joined by its opening barline, with barlines through both staves and the gap, and an
// arpeggio from the top of the upper stave to the bottom of the lower one: the barlines are found, the
// arpeggio is not one.
TEST(WavyLineTest, AnArpeggioAcrossASystemIsNoBarline) {
    test::CTestBitmap page(1800, 700);
    test::DrawStave(page, 100, 1604, 200, 20, 3);
    test::DrawStave(page, 100, 1604, 400, 20, 3);
    for (int x : {100, 600, 1100, 1600})
        page.Fill(x, 200, x + 4, 483);
    DrawWavyLine(page, 850, 195, 490, 2, 20);
    const RasterImage image = test::ToRaster(page);
    CPageRecognizer recognizer;
    ASSERT_EQ(recognizer.RecognizePage(image, false), PageResult::Recognised);
    ASSERT_EQ(recognizer.Systems().count, 2);
    for (int stave = 0; stave < 2; ++stave) {
        SCOPED_TRACE(stave);
        const TBarlineBlock& found = recognizer.FoundBarlines()[stave];
        int barlines = 0;
        for (int k = 1; k < found.NextFree(); ++k) {
            EXPECT_FALSE(found[k].left > 820 && found[k].left < 880) << "the arpeggio at " << found[k].left;
            barlines += found[k].kind != 0 && found[k].left > 500;
        }
        EXPECT_EQ(barlines, 3);
    }
}

}  // namespace
}  // namespace corv
