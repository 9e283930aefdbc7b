#include "imaging/PageThumbnail.h"

#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterThreshold.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace corv {
namespace {

// A page in recognition form (every bit set: paper) with the given rectangles of ink (clear bits).
RasterImage PaperWithInk(int width, int height, std::initializer_list<std::array<int, 4>> inks) {
    RasterImage page;
    EXPECT_EQ(CreateImage(page, height, width, IMG_BILEVEL), kRasterOk);
    FillBilevelRect(page, 0, 0, width, height, true);
    for (const auto& [x, y, w, h] : inks)
        FillBilevelRect(page, x, y, w, h, false);
    return page;
}

TEST(PageThumbnailTest, ScaleFitsThePageIntoTheWindow) {
    struct Case {
        int clientWidth, clientHeight, width, height, scale, thumbWidth, thumbHeight;
    };
    const Case cases[] = {
        {200, 250, 2480, 3508, 14, 177, 250},  // an A4 page at 300 dpi
        {100, 100, 50, 50, 1, 50, 50},         // never enlarged
        {100, 100, 299, 10, 3, 99, 3},         // the integer quotient 2 leaves 149 columns: raised to 3
        {0, 100, 500, 500, 1, 500, 500},       // a window without area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << c.clientWidth << " x "
                                        << c.clientHeight);
        const int scale = ThumbnailScale(c.clientWidth, c.clientHeight, c.width, c.height);
        EXPECT_EQ(scale, c.scale);
        EXPECT_EQ(c.width / scale, c.thumbWidth);
        EXPECT_EQ(c.height / scale, c.thumbHeight);
    }
}

TEST(PageThumbnailTest, BlocksDarkenBySquareLawAgainstTheDarkestBlock) {
    // 4 x 4 in blocks of 2: one ink pixel in the top-left block, a full block of ink at the bottom right.
    RasterImage page = PaperWithInk(4, 4, {{0, 0, 1, 1}, {2, 2, 2, 2}});
    // One ink bit of four is 63 of 255; against the darkest 255: light = 1 - 63/255, gray = (1 - light^2) * 255.
    const int partial = 255 - static_cast<int>((1 - (1 - 63.0 / 255) * (1 - 63.0 / 255)) * 255);
    for (const bool inkIsClear : {true, false}) {
        SCOPED_TRACE(inkIsClear ? "recognition form" : "library form");
        RasterImage shown;
        ASSERT_EQ(CopyImage(shown, page), kRasterOk);
        if (!inkIsClear) {
            ASSERT_EQ(Invert(shown), kRasterOk);
        }
        const CThumbnail thumbnail = MakeBilevelThumbnail(shown, 2, inkIsClear);
        ASSERT_EQ(thumbnail.width, 2);
        ASSERT_EQ(thumbnail.height, 2);
        EXPECT_EQ(thumbnail.At(0, 0), partial) << "rows are turned the right way up";
        EXPECT_EQ(thumbnail.At(1, 0), 255);
        EXPECT_EQ(thumbnail.At(0, 1), 255);
        EXPECT_EQ(thumbnail.At(1, 1), 0) << "the darkest block is black";
    }
    EXPECT_EQ(partial, 145);
}

TEST(PageThumbnailTest, BlankPagesAndRowsOutsideTheBlocksStayWhite) {
    // Five rows in blocks of 2 from the bottom: the top row belongs to no block, so its ink is not shown.
    const CThumbnail topRowOnly = MakeBilevelThumbnail(PaperWithInk(4, 5, {{0, 0, 4, 1}}), 2, true);
    ASSERT_EQ(topRowOnly.height, 2);
    const CThumbnail blank = MakeBilevelThumbnail(PaperWithInk(6, 6, {}), 3, true);
    ASSERT_EQ(blank.width, 2);
    for (const CThumbnail* thumbnail : {&topRowOnly, &blank}) {
        for (const std::uint8_t gray : thumbnail->gray)
            EXPECT_EQ(gray, 255);
    }
    RasterImage gray;
    ASSERT_EQ(CreateImage(gray, 4, 4, IMG_GRAY8), kRasterOk);
    EXPECT_EQ(MakeBilevelThumbnail(gray, 2, true).width, 0) << "only bilevel pages";
}

TEST(PageThumbnailTest, ContentRectNeedsSevenPrintedRowsForItsEdges) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 4>> inks;
        bool changed;
        CEdgeRect expected;
    };
    const Case cases[] = {
        // A block of ink: left and right at its 8-column bands, top and bottom at the seventh row of the runs
        // counted from either end.
        {"block", {{40, 50, 80, 100}}, true, {40, 56, 119, 143}},
        {"text line 5 rows high", {{20, 90, 150, 5}}, false, {0, 0, 199, 199}},
        {"one ink pixel a row is almost empty", {{30, 0, 1, 200}}, false, {0, 0, 199, 199}},
        {"all ink is almost full", {{0, 0, 200, 200}}, false, {0, 0, 199, 199}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterImage page;
        ASSERT_EQ(CreateImage(page, 200, 200, IMG_BILEVEL), kRasterOk);
        FillBilevelRect(page, 0, 0, 200, 200, true);
        for (const auto& [x, y, w, h] : c.inks)
            FillBilevelRect(page, x, y, w, h, false);
        CEdgeRect rect{0, 0, 199, 199};
        EXPECT_EQ(FindContentRect(page, rect), c.changed);
        EXPECT_EQ(rect, c.expected) << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
    }
}

TEST(PageThumbnailTest, DetectedFrameHasAMarginOfA32ndAndThumbnailUnits) {
    // A 640 x 960 page: margin min(20, 30) = 20. Two ink blocks; the frame holds both.
    RasterImage page = PaperWithInk(640, 960, {{100, 100, 200, 50}, {300, 600, 100, 200}});
    CEdgeRect frame;
    ASSERT_TRUE(DetectContentFrame(page, 1, frame));
    EXPECT_EQ(frame, (CEdgeRect{76, 92, 419, 806}));
    ASSERT_TRUE(DetectContentFrame(page, 4, frame));
    EXPECT_EQ(frame, (CEdgeRect{19, 23, 104, 201}));
    // Nothing printed: the whole page (the margin clamped to it).
    ASSERT_TRUE(DetectContentFrame(PaperWithInk(320, 320, {}), 1, frame));
    EXPECT_EQ(frame, (CEdgeRect{0, 0, 319, 319}));
    EXPECT_FALSE(DetectContentFrame(RasterImage{}, 1, frame));
}

}  // namespace
}  // namespace corv
