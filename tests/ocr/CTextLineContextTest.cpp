// Line contexts: height and gap clusters, the baseline points, apostrophes and commas, and the tests that
// decide which line a glyph joins.
#include "ocr/CTextLineContext.h"

#include "ocr/OcrTestSupport.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using test::Glyph;

TEST(CTextLineContextTest, HeightClusters) {
    CTextLineContext context;
    for (int h : {20, 20, 30, 7})
        context.UpdateHeights(h);
    EXPECT_EQ(context.lowHeight, 20);
    EXPECT_EQ(context.lowCount, 3);
    EXPECT_EQ(context.highHeight, 30);
    EXPECT_EQ(context.highCount, 1);
}

TEST(CTextLineContextTest, GapClustersSeparateSmallAndLargeGaps) {
    // Gaps between letters of 2 and 3 pixels, between words of 12 and 13: the clusters settle near both.
    CTextLineContext context;
    for (double g : {2.0, 3.0, 12.0, 2.0, 13.0, 3.0})
        context.UpdateGaps(g);
    EXPECT_LE(context.smallGap, 3);
    EXPECT_GE(context.largeGap, 12);
    // A gap equal to the only one seen so far leaves the small cluster empty.
    CTextLineContext same;
    same.UpdateGaps(5);
    same.UpdateGaps(5);
    EXPECT_EQ(same.smallGap, 0);
    EXPECT_EQ(same.largeGap, 5);
}

TEST(CTextLineContextTest, DescenderBeginsALineWithoutABaselinePoint) {
    auto context = CTextLineContext::NewLine(Glyph("g", 10, 10, 20, 30), 1);
    EXPECT_EQ(context.x1, 0);
    TTextResult a = Glyph("a", 22, 12, 32, 25);
    context.AddGlyph(a);
    EXPECT_EQ(context.x1, 27);
    EXPECT_EQ(context.y1, 25);
    EXPECT_EQ(a.line, 1);
    TTextResult b = Glyph("b", 34, 5, 44, 25);
    context.AddGlyph(b);
    EXPECT_EQ(context.x2, 39);
    EXPECT_DOUBLE_EQ(context.Baseline(100), 25);
}

TEST(CTextLineContextTest, ApostropheAndComma) {
    auto context = CTextLineContext::NewLine(Glyph("H", 0, 100, 30, 140), 1);
    TTextResult high = Glyph("*", 40, 98, 44, 110);
    high.state = kTextRejected;
    context.ApostropheOrComma(high);
    EXPECT_EQ(high.text, "'");
    EXPECT_EQ(high.state, kTextAccepted);
    TTextResult low = Glyph("l", 40, 132, 44, 146);
    context.ApostropheOrComma(low);
    EXPECT_EQ(low.text, ",");
    TTextResult wide = Glyph("-", 40, 132, 60, 136);
    context.ApostropheOrComma(wide);
    EXPECT_EQ(wide.text, "-");
}

TEST(CTextLineContextTest, CompatibleAndFollows) {
    const auto context = CTextLineContext::NewLine(Glyph("n", 0, 100, 20, 130), 1);
    const struct {
        const char* name;
        TTextResult glyph;
        bool compatible;
        bool follows;
    } cases[] = {
        {"same rows", Glyph("o", 22, 102, 40, 130), true, false},
        {"next line", Glyph("o", 22, 140, 40, 170), false, false},
        {"far and small", Glyph("o", 100, 110, 105, 115), false, false},
        {"raised mark", Glyph("*", 25, 90, 30, 103), false, true},
        {"empty", Glyph("o", 22, 110, 40, 110), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(context.Compatible(c.glyph), c.compatible);
        EXPECT_EQ(context.Follows(c.glyph), c.follows);
    }
}

}  // namespace
}  // namespace corv
