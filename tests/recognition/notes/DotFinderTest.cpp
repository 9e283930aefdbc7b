// The dot finder on drawn blobs: round and square dots are found with their box, and the blobs that are no dot
// (too narrow a window, a bar wider than the largest dot, an elongated blob, a dot in the right margin) are not.

#include "recognition/notes/DotFinder.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <string>

namespace corv {
namespace {

void Disc(test::CTestBitmap& page, double cx, double cy, double r) {
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                page.Set(x, y, true);
}

TEST(DotFinderTest, FindsDotsAndRejectsWhatIsNoDot) {
    const struct {
        const char* name;
        void (*draw)(test::CTestBitmap&);
        TRleRect window;
        int minSize;
        int maxSize;
        int rightMargin;
        bool found;
        TRleRect box;  // right is the dot's last column
    } cases[] = {
        {"a round dot",
         [](test::CTestBitmap& p) { Disc(p, 50, 40, 4.5); },
         {30, 30, 70, 50},
         4,
         12,
         0,
         true,
         {46, 36, 53, 44}},
        {"a square dot: its outline never turns back (P = 0)",
         [](test::CTestBitmap& p) { p.Fill(46, 36, 54, 44); },
         {30, 30, 70, 50},
         4,
         12,
         0,
         true,
         {46, 36, 53, 44}},
        {"a dot reaching above the window",
         [](test::CTestBitmap& p) { Disc(p, 50, 33, 4.5); },
         {30, 33, 70, 50},
         4,
         12,
         0,
         true,
         {46, 29, 53, 37}},
        {"a window 2m wide: one probe",
         [](test::CTestBitmap& p) { Disc(p, 50, 40, 4.5); },
         {46, 30, 54, 50},
         4,
         12,
         0,
         true,
         {46, 36, 53, 44}},
        {"a window narrower than 2m: no probe",
         [](test::CTestBitmap& p) { Disc(p, 50, 40, 4.5); },
         {47, 30, 54, 50},
         4,
         12,
         0,
         false,
         {}},
        {"a bar wider than the largest dot",
         [](test::CTestBitmap& p) { p.Fill(35, 37, 65, 43); },
         {30, 30, 70, 50},
         4,
         12,
         0,
         false,
         {}},
        {"a blob twice as tall as wide",
         [](test::CTestBitmap& p) { p.Fill(48, 32, 53, 44); },
         {30, 30, 70, 50},
         4,
         14,
         0,
         false,
         {}},
        {"a blob twice as wide as tall",
         [](test::CTestBitmap& p) { p.Fill(44, 38, 56, 44); },
         {30, 30, 70, 50},
         4,
         14,
         0,
         false,
         {}},
        {"a dot in the right margin",
         [](test::CTestBitmap& p) { Disc(p, 62, 40, 4.5); },
         {30, 30, 70, 50},
         4,
         12,
         5,
         false,
         {}},
        {"the same dot without a margin",
         [](test::CTestBitmap& p) { Disc(p, 62, 40, 4.5); },
         {30, 30, 70, 50},
         4,
         12,
         0,
         true,
         {58, 36, 65, 44}},
        {"a window off the page",
         [](test::CTestBitmap& p) { Disc(p, 50, 40, 4.5); },
         {-90, -60, -10, -5},
         4,
         12,
         0,
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(100, 80);
        c.draw(page);
        const CRleImage image = test::BuildImage(page);
        std::vector<std::int16_t> profile;
        std::vector<std::int16_t> edges;
        TRleRect dot;
        const int found = FindDot(image, c.window, profile, edges, c.minSize, c.maxSize, c.rightMargin, dot);
        EXPECT_EQ(found != 0, c.found);
        if (c.found && found) {
            EXPECT_EQ(dot.left, c.box.left);
            EXPECT_EQ(dot.top, c.box.top);
            EXPECT_EQ(dot.right, c.box.right);
            EXPECT_EQ(dot.bottom, c.box.bottom);
            EXPECT_GE(found, dot.right);
        }
    }
}

// A dot at the page's edges: the walks stop at row 0 and at the image height.
TEST(DotFinderTest, DotsAtThePageEdgesAreMeasuredInsideThePage) {
    test::CTestBitmap page(40, 30);
    page.Fill(10, 0, 18, 6);
    page.Fill(24, 24, 32, 30);
    const CRleImage image = test::BuildImage(page);
    std::vector<std::int16_t> profile;
    std::vector<std::int16_t> edges;
    TRleRect dot;
    ASSERT_NE(FindDot(image, {0, 0, 20, 8}, profile, edges, 3, 10, 0, dot), 0);
    EXPECT_EQ(dot.top, 0);
    ASSERT_NE(FindDot(image, {20, 22, 40, 30}, profile, edges, 3, 10, 0, dot), 0);
    EXPECT_EQ(dot.bottom, 30);
}

// A dot measured through its middle (a 9-pixel block, columns 46..54, rows 36..44) stands free when the white
// around it is reached within a pixel: the stepped outline a page turned straight by shears leaves a round dot
// with. Ink going on further, a line it touches or a blob a second step wider, is no free dot.
TEST(DotFinderTest, ADotStandsFreeOfItsNeighboursThroughAStepOfItsOutline) {
    const struct {
        const char* name;
        void (*draw)(test::CTestBitmap&);
        bool free;
    } cases[] = {
        {"a square dot", [](test::CTestBitmap&) {}, true},
        {"its bottom row stepped below the middle column's run", [](test::CTestBitmap& p) { p.Fill(47, 45, 49, 46); },
         true},
        {"its top row stepped above it", [](test::CTestBitmap& p) { p.Fill(52, 35, 54, 36); }, true},
        {"a column stepped right of the middle row's run", [](test::CTestBitmap& p) { p.Fill(55, 38, 56, 40); }, true},
        {"two rows stepped below it", [](test::CTestBitmap& p) { p.Fill(47, 45, 49, 47); }, false},
        {"a stave line under it", [](test::CTestBitmap& p) { p.Fill(30, 45, 80, 47); }, false},
        {"a stroke touching its right side", [](test::CTestBitmap& p) { p.Fill(55, 30, 57, 50); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(100, 80);
        page.Fill(46, 36, 55, 45);
        c.draw(page);
        const CRleImage image = test::BuildImage(page);
        EXPECT_EQ(DotStandsFree(image, 46, 55, 36, 45), c.free);
    }
}

}  // namespace
}  // namespace corv
