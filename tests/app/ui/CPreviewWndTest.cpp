/*
 * Checks the preview window's thumbnail by its size, place and gray values, and the frame detected
 * around the print. Pages are built in memory with set bits as paper, then shown either in that
 * form or inverted through the call that takes set bits as ink. Detecting a frame needs a page
 * shown with copying on, and the frame is in thumbnail pixels.
 */
#include "app/ui/CPreviewWnd.h"

#include "imaging/RasterThreshold.h"

#include <gtest/gtest.h>

#include <QImage>

namespace corv {
namespace {

// A page in recognition form: paper set, a block of ink.
RasterImage PageWithInk(int width, int height, int x, int y, int w, int h) {
    RasterImage page;
    // CreateImage takes the height before the width, the reverse of this helper's order.
    EXPECT_EQ(CreateImage(page, height, width, IMG_BILEVEL), kRasterOk);
    FillBilevelRect(page, 0, 0, width, height, true);
    FillBilevelRect(page, x, y, w, h, false);
    return page;
}

TEST(CPreviewWndTest, AnA4PageFitsAsAThumbnailReducedByAWholeFactor) {
    CPreviewWnd window;
    window.resize(200, 250);
    RasterImage page = PageWithInk(2480, 3508, 300, 400, 1800, 2600);
    ASSERT_TRUE(window.ShowImage(&page, false));
    // With fractions dropped, 2480 / 14 gives 177 and 3508 / 14 gives 250, the full window height.
    // The 23 columns left over are split, which puts the origin at 11.
    EXPECT_EQ(window.Scale(), 14);
    EXPECT_EQ(window.Thumbnail().width(), 177);
    EXPECT_EQ(window.Thumbnail().height(), 250);
    EXPECT_EQ(window.DrawOrigin(), QPoint(11, 0));
    EXPECT_EQ(qGray(window.Thumbnail().pixel(5, 5)), 255);
    // Thumbnail pixel (100, 100) is page pixel (1400, 1400), inside the ink; (5, 5) is (70, 70),
    // still paper.
    EXPECT_EQ(qGray(window.Thumbnail().pixel(100, 100)), 0);
    EXPECT_FALSE(window.ShowImage(nullptr, false));
    // Showing no image also drops the thumbnail of the page before.
    EXPECT_FALSE(window.HasThumbnail());
}

TEST(CPreviewWndTest, ItsOwnCopyGivesThePrintedFrameDrawnOverTheThumbnail) {
    CPreviewWnd window;
    window.resize(160, 160);
    RasterImage page = PageWithInk(640, 640, 160, 160, 320, 320);
    CEdgeRect frame;
    ASSERT_TRUE(window.ShowImage(&page, false));
    EXPECT_FALSE(window.DetectFrame(frame)) << "nothing kept without copying";
    ASSERT_TRUE(window.ShowImage(&page, true));
    ASSERT_TRUE(window.DetectFrame(frame));
    EXPECT_EQ(window.Scale(), 4);
    // The ink is 40 .. 120 in thumbnail pixels, the frame a margin of 20 page pixels (5 thumbnail pixels) out.
    EXPECT_NEAR(frame.left, 35, 2);
    EXPECT_NEAR(frame.top, 35, 3);
    EXPECT_NEAR(frame.right, 125, 3);
    EXPECT_NEAR(frame.bottom, 125, 3);
    window.SetFrame(frame);
    const QImage shown = window.grab().toImage();
    // The frame inverts the white paper under it.
    const QPoint origin = window.DrawOrigin();
    // The middle of the frame's top edge lies on paper, above the ink that starts at 40, so a dark
    // pixel there can only come from the frame.
    EXPECT_LT(qGray(shown.pixel(origin.x() + (frame.left + frame.right) / 2, origin.y() + frame.top)), 128);
    EXPECT_GT(qGray(shown.pixel(origin.x() + 10, origin.y() + 10)), 128);
}

TEST(CPreviewWndTest, LibraryFormImagesShowTheirSetBitsAsInk) {
    CPreviewWnd window;
    window.resize(100, 100);
    RasterImage page = PageWithInk(200, 200, 0, 0, 100, 200);
    ASSERT_EQ(Invert(page), kRasterOk);  // now the left half is set: black in the library's form
    ASSERT_TRUE(window.ShowImageRecord(&page));
    EXPECT_EQ(qGray(window.Thumbnail().pixel(10, 50)), 0);
    EXPECT_EQ(qGray(window.Thumbnail().pixel(90, 50)), 255);
    RasterImage gray;
    ASSERT_EQ(CreateImage(gray, 300, 300, IMG_GRAY8), kRasterOk);
    ASSERT_TRUE(window.ShowImageRecord(&gray)) << "pages of more bits are scaled down";
    EXPECT_EQ(window.Thumbnail().width(), 100);
}

}  // namespace
}  // namespace corv
