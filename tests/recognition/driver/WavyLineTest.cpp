// The wavy vertical line test: an arpeggio's line against straight strokes. CBarlineFinderTest shows that an
// arpeggio across a system is never one of its barlines.

#include "recognition/driver/WavyLine.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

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
        {"a straight stroke stepping a pixel sideways and back", 1, 28, 100, 300, false},
        {"a line swinging a pixel and a half either way", 1.5, 20, 100, 300, true},
        {"waves longer than the period limit", 2, 90, 100, 300, false},
        {"a region wider than half its height", 2, 20, 100, 130, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(400, 400);
        test::DrawWavyLine(page, 200, c.top, c.bottom, c.amplitude, c.period);
        const CRleImage image = test::BuildImage(page);
        TRleRect rect;
        SetRect16(rect, 180, c.top, 220, c.bottom);
        EXPECT_EQ(IsWavyBarCandidate(image, rect), c.wavy);
    }
}

}  // namespace
}  // namespace corv
