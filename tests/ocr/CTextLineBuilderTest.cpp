// Components and text lines: the component search at the crop's edges and its size limits, specks, the
// merging of dots into their bodies, and the line extraction.
#include "ocr/CTextLineBuilder.h"

#include "ocr/OcrTestSupport.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

void Draw(CImage& image, int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            image.SetPixel(i, j, 1);
}

std::unique_ptr<CImage> Blank(int width, int height) {
    auto image = std::make_unique<CImage>(width, height);
    image->Fill(0);
    return image;
}

TEST(CTextLineBuilderTest, ComponentsReachTheLastColumnAndRow) {
    const auto image = test::ImageFromRows({
        "......",
        "....##",
        ".....#",
        "#....#",
    });
    auto components = FindConnectedComponents(*image);
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0].left, 4);
    EXPECT_EQ(components[0].top, 1);
    EXPECT_EQ(components[0].width, 2);
    EXPECT_EQ(components[0].height, 3);
    EXPECT_EQ(components[0].pixels, 4);
    EXPECT_EQ(components[0].Image()->GetPixel(0, 0), 0);  // ink is a clear bit
    EXPECT_EQ(components[0].Image()->GetPixel(0, 1), 1);
    EXPECT_EQ(components[1].left, 0);
    EXPECT_EQ(image->CountSet(0, 0, 6, 4), 0);  // the search empties the image
}

TEST(CTextLineBuilderTest, OversizedComponentsAreDropped) {
    const struct {
        int width;
        int height;
        bool kept;
    } cases[] = {{350, 250, true}, {351, 10, false}, {10, 251, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto image = Blank(c.width + 2, c.height + 2);
        Draw(*image, 1, 1, c.width, c.height);
        EXPECT_EQ(FindConnectedComponents(*image).size(), c.kept ? 1u : 0u);
    }
}

TEST(CTextLineBuilderTest, SpecksAreRemoved) {
    auto image = Blank(40, 20);
    Draw(*image, 2, 2, 2, 4);   // area 8: removed
    Draw(*image, 10, 2, 3, 3);  // area 9: kept
    CTextLineBuilder builder;
    builder.SetImage(std::move(image));
    builder.Build();
    ASSERT_EQ(builder.Lines().size(), 1u);
    ASSERT_EQ(builder.Lines()[0].size(), 1u);
    EXPECT_EQ(builder.Lines()[0][0].left, 10);
}

TEST(CTextLineBuilderTest, DotAboveAStemJoinsItOnlyWhenClose) {
    const struct {
        int gap;
        std::size_t components;
    } cases[] = {{2, 1}, {42, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        auto image = Blank(30, 80);
        Draw(*image, 10, 5, 4, 4);           // the dot
        Draw(*image, 10, 9 + c.gap, 4, 14);  // the stem
        CTextLineBuilder builder;
        builder.SetImage(std::move(image));
        builder.Build();
        std::size_t count = builder.Components().size();
        for (const auto& line : builder.Lines())
            count += line.size();
        EXPECT_EQ(count, c.components);
    }
}

TEST(CTextLineBuilderTest, TwoDotsSideBySideBecomeOne) {
    auto image = Blank(40, 20);
    Draw(*image, 5, 5, 4, 4);
    Draw(*image, 12, 5, 4, 4);  // 3 apart, less than twice their height
    CTextLineBuilder builder;
    builder.SetImage(std::move(image));
    builder.Build();
    ASSERT_EQ(builder.Lines().size(), 1u);
    ASSERT_EQ(builder.Lines()[0].size(), 1u);
    EXPECT_EQ(builder.Lines()[0][0].width, 11);
    EXPECT_EQ(builder.Lines()[0][0].pixels, 32);
}

TEST(CTextLineBuilderTest, LinesComeTopToBottomAndLeftToRight) {
    auto image = Blank(120, 60);
    // Second line first in the image's column order, to show the order is by rows.
    Draw(*image, 5, 35, 6, 12);
    Draw(*image, 40, 5, 6, 12);
    Draw(*image, 20, 6, 6, 11);
    Draw(*image, 30, 36, 6, 12);
    CTextLineBuilder builder;
    builder.SetImage(std::move(image));
    builder.Build();
    ASSERT_EQ(builder.Lines().size(), 2u);
    ASSERT_EQ(builder.Lines()[0].size(), 2u);
    EXPECT_EQ(builder.Lines()[0][0].left, 20);
    EXPECT_EQ(builder.Lines()[0][1].left, 40);
    ASSERT_EQ(builder.Lines()[1].size(), 2u);
    EXPECT_EQ(builder.Lines()[1][0].left, 5);
}

TEST(CTextLineBuilderTest, WideBandTakesItsLimitFromTheMeanBottom) {
    // Eight glyphs in a band: the limit is the band's mean bottom; a glyph whose centre lies below it cannot
    // begin the line although it is the leftmost.
    auto image = Blank(200, 80);
    for (int i = 0; i < 8; ++i)
        Draw(*image, 30 + 15 * i, 10, 8, 12);
    Draw(*image, 2, 28, 8, 12);  // centre 34, below the band's mean bottom 21
    CTextLineBuilder builder;
    builder.SetImage(std::move(image));
    builder.Build();
    ASSERT_GE(builder.Lines().size(), 1u);
    EXPECT_EQ(builder.Lines()[0].front().left, 30);
}

TEST(CTextLineBuilderTest, RegionsKeepOnlyWhatTheyHold) {
    auto image = Blank(60, 60);
    Draw(*image, 5, 5, 6, 12);
    Draw(*image, 5, 40, 6, 12);
    CTextLineBuilder builder;
    builder.SetRegions({{0, 0, 60, 30}});
    builder.SetImage(std::move(image));
    builder.Build();
    ASSERT_EQ(builder.Lines().size(), 1u);
    EXPECT_EQ(builder.Lines()[0][0].top, 5);
}

}  // namespace
}  // namespace corv
