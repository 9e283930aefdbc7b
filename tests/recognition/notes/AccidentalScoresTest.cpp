// The accidental point scores and their profile measures: the scores' arithmetic at their thresholds, the peak
// and fall helpers on small profiles, and the sharp, natural and flat scores on drawn signs, with the faults
// that refuse a box at once (a top third without strokes, an empty row between the bars).

#include "recognition/notes/AccidentalScores.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

TEST(AccidentalScoresTest, ScoresAreTheMarginOverTheirDivisors) {
    const struct {
        const char* name;
        int points, threshold, divisor, result;
    } cases[] = {
        {"sharp at its threshold", 33, kSharpThreshold, 27, 0}, {"sharp one above", 34, kSharpThreshold, 27, 37},
        {"natural one above", 29, kNaturalThreshold, 24, 41},   {"flat nine above", 27, kFlatThreshold, 9, 1000},
        {"below the threshold", 10, kFlatThreshold, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccidentalResult(c.points, c.threshold, c.divisor), c.result);
    }
}

TEST(AccidentalScoresTest, PeakAndFallHelpers) {
    EXPECT_EQ(CPageRecognizer::FirstPeakIndex(std::vector<int>{1, 5, 9, 3, 9}, 9, 3), 2);
    EXPECT_EQ(CPageRecognizer::FirstPeakIndex(std::vector<int>{1, 7, 2, 9}, 9, 4), 1);
    EXPECT_EQ(CPageRecognizer::LastPeakIndex(std::vector<int>{9, 3, 9, 5, 1}, 4, 9, 3), 2);
    EXPECT_EQ(CPageRecognizer::LastPeakIndex(std::vector<int>{9, 2, 7, 1}, 3, 9, 4), 2);
    EXPECT_EQ(CPageRecognizer::LastPeakIndex(std::vector<int>{1, 2}, 1, 9, 1), -1);
    EXPECT_TRUE(CPageRecognizer::HasAtMostOneFall(std::vector<int>{1, 3, 3, 2, 1}, 5));
    EXPECT_FALSE(CPageRecognizer::HasAtMostOneFall(std::vector<int>{3, 1, 2, 1}, 4));
    EXPECT_TRUE(CPageRecognizer::HasAtMostOneFall(std::vector<int>{3, 1, 2, 1}, 1));
    EXPECT_EQ(CPageRecognizer::MinInRange(std::vector<int>{4, 2, 6, 1}, 0, 3), 2);
    EXPECT_EQ(CPageRecognizer::MinInRange(std::vector<int>{4, 2, 6, 1}, 2, 2), 6);
}

// A page with one sign drawn on it at (40, 40): its box, centre row and the measures' sizes for a stave 40 high.
struct CSignPage {
    test::CTestBitmap bitmap{120, 120};
    void Fill(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                bitmap.Set(x, y, true);
    }
    // Two bars rising to the right, three rows thick, crossing both strokes.
    void Bars(int x0, int x1, int y0) {
        for (int x = x0; x < x1; ++x)
            Fill(x, y0 - (x - x0) / 3, x + 1, y0 - (x - x0) / 3 + 3);
    }
    TAccidentalBox Sign(int left, int top, int right, int bottom) const {
        TAccidentalBox sign;
        SetRect16(sign.box, left, top, right, bottom);
        sign.y = (top + bottom) / 2;
        sign.halfWidth = (right - left) / 2;
        sign.unit = 4;
        sign.staveHeight = 40;
        return sign;
    }
};

TEST(AccidentalScoresTest, ADrawnSharpScoresAndAnEmptyRowOrASolidTopRefusesIt) {
    CSignPage page;
    // Strokes at columns 3-4 and 10-11 of a box 14 wide, 32 high; the right one set a little higher.
    page.Fill(43, 42, 45, 72);
    page.Fill(50, 40, 52, 69);
    page.Bars(40, 54, 51);
    page.Bars(40, 54, 62);
    std::vector<int> buffer;
    TRleRect accepted{};
    const CRleImage image = test::BuildImage(page.bitmap);
    const TAccidentalBox sign = page.Sign(40, 40, 54, 72);
    const int score = CPageRecognizer::ScoreSharp(image, sign, buffer, accepted);
    EXPECT_GT(score, 0);
    if (score > 0) {
        EXPECT_EQ(accepted.left, 40);
        EXPECT_EQ(accepted.bottom, 72);
    }

    CSignPage gap = page;
    for (int x = 40; x < 54; ++x)
        for (int y = 53; y < 57; ++y)
            gap.bitmap.Set(x, y, false);
    EXPECT_EQ(CPageRecognizer::ScoreSharp(test::BuildImage(gap.bitmap), sign, buffer, accepted), 0);

    CSignPage solid = page;
    solid.Fill(40, 40, 54, 50);
    EXPECT_EQ(CPageRecognizer::ScoreSharp(test::BuildImage(solid.bitmap), sign, buffer, accepted), 0);
    EXPECT_EQ(CPageRecognizer::ScoreNatural(test::BuildImage(solid.bitmap), sign, buffer, accepted), 0);
}

TEST(AccidentalScoresTest, ADrawnFlatScoresAndAnEmptyBoxDoesNot) {
    CSignPage page;
    // A stem at columns 0-1 from 20 rows above the centre, and a bowl to its right on the lower half.
    page.Fill(40, 36, 42, 66);
    for (int y = 54; y < 66; ++y) {
        const int reach = y < 58 ? 8 : 8 - (y - 58);
        page.Fill(42, y, 42 + std::max(reach, 1), y + 1);
    }
    page.Fill(42, 55, 47, 63);
    for (int y = 55; y < 63; ++y)
        for (int x = 42; x < 46; ++x)
            page.bitmap.Set(x, y, false);
    std::vector<int> buffer;
    TRleRect accepted{};
    const TAccidentalBox sign = page.Sign(40, 50, 50, 66);
    EXPECT_GT(CPageRecognizer::ScoreFlat(test::BuildImage(page.bitmap), sign, buffer, accepted), 0);
    EXPECT_EQ(accepted.top, 50);
    EXPECT_EQ(CPageRecognizer::ScoreFlat(test::BuildImage(CSignPage{}.bitmap), sign, buffer, accepted), 0);
}

TEST(AccidentalScoresTest, ABoxPastThePageEdgeReadsWhiteNotAnEarlierProfile) {
    CSignPage page;
    page.Fill(0, 0, 120, 120);
    const CRleImage image = test::BuildImage(page.bitmap);
    std::vector<int> buffer;
    const TRleRect inside{10, 10, 20, 20};
    EXPECT_EQ(AccidentalProfile(image, inside, false, buffer).max, 10);
    const TRleRect beyond{110, -10, 130, 5};
    const TProfileStats s = AccidentalProfile(image, beyond, false, buffer);
    EXPECT_EQ(s.count, 20);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[15], 0);
    const TRleRect offPage{200, 10, 210, 20};
    EXPECT_EQ(AccidentalProfile(image, offPage, false, buffer).max, 0);
}

}  // namespace
}  // namespace corv
