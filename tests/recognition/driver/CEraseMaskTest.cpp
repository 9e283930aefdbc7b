// CEraseMask: erasing rows, rectangles and sloped bands from a page in recognition form, painting the staff lines
// back from the stave samples, swapping the bitmap and rebuilding the runs.

#include "recognition/driver/CEraseMask.h"

#include "TestPages.h"
#include "imaging/RasterImage.h"
#include "recognition/driver/TSystemTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

struct TSpan {
    int y = 0;
    int from = 0;  // first erased column
    int to = 0;    // past the last
};

CTestBitmap AllInk(int width, int height) {
    CTestBitmap bitmap(width, height);
    bitmap.Fill(0, 0, width, height);
    return bitmap;
}

// The all-ink bitmap with the spans made paper.
CTestBitmap InkWithout(int width, int height, const std::vector<TSpan>& spans) {
    CTestBitmap bitmap = AllInk(width, height);
    for (const TSpan& s : spans)
        bitmap.Fill(s.from, s.y, s.to, s.y + 1, false);
    return bitmap;
}

TEST(CEraseMaskTest, EraseRowClipsToThePageAndLeavesThePaddingAlone) {
    // 20 pixels wide: 3 bytes of pixels and one of padding per row, which must stay as it was.
    const struct {
        const char* name;
        int y, x0, x1;
        std::vector<TSpan> erased;
    } cases[] = {
        {"inside one byte", 1, 2, 6, {{1, 2, 6}}},
        {"across bytes", 2, 5, 18, {{2, 5, 18}}},
        {"from left of the page", 0, -7, 4, {{0, 0, 4}}},
        {"beyond the right edge", 3, 15, 400, {{3, 15, 20}}},
        {"whole row", 2, -1, 21, {{2, 0, 20}}},
        {"row above the page", -1, 0, 20, {}},
        {"row below the page", 4, 0, 20, {}},
        {"no width", 1, 9, 9, {}},
        {"reversed", 1, 12, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::BitsAfterErasing(AllInk(20, 4), [&](CEraseMask& mask) { mask.EraseRow(c.y, c.x0, c.x1); }),
                  InkWithout(20, 4, c.erased).bits);
    }
}

TEST(CEraseMaskTest, EraseRectErasesItsRowsAndNothingWhenEmpty) {
    const struct {
        const char* name;
        TRect32 rect;
        std::vector<TSpan> erased;
    } cases[] = {
        {"inside", {3, 1, 9, 3}, {{1, 3, 9}, {2, 3, 9}}},
        {"over the top and right edges", {14, -5, 99, 2}, {{0, 14, 20}, {1, 14, 20}}},
        {"no height", {3, 2, 9, 2}, {}},
        {"no width", {9, 0, 9, 4}, {}},
        {"right of the page", {25, 0, 30, 4}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::BitsAfterErasing(AllInk(20, 4), [&](CEraseMask& mask) { mask.EraseRect(c.rect); }),
                  InkWithout(20, 4, c.erased).bits);
    }
}

TEST(CEraseMaskTest, EraseBandFollowsItsEdgesRowByRow) {
    // Edges two rows apart falling (or rising) one row every two columns over eight columns: each row holds a
    // four-column piece of the band, moving two columns per row; the end rows hold the two-column tips.
    const struct {
        const char* name;
        int x0, top0, bottom0, x1, top1, bottom1;
        std::vector<TSpan> erased;
    } cases[] = {
        {"falling to the right", 4, 0, 2, 12, 4, 6, {{1, 4, 6}, {2, 4, 8}, {3, 6, 10}, {4, 8, 12}, {5, 10, 12}}},
        {"rising to the right", 4, 4, 6, 12, 0, 2, {{1, 10, 12}, {2, 8, 12}, {3, 6, 10}, {4, 4, 8}, {5, 4, 6}}},
        {"flat", 3, 2, 5, 9, 2, 5, {{2, 3, 9}, {3, 3, 9}, {4, 3, 9}}},
        {"falling, cut by the top of the page", 4, -3, -1, 12, 1, 3, {{0, 6, 10}, {1, 8, 12}, {2, 10, 12}}},
        {"flat, beyond the right edge", 12, 7, 9, 30, 7, 9, {{7, 12, 16}, {8, 12, 16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::BitsAfterErasing(
                      AllInk(16, 10),
                      [&](CEraseMask& mask) { mask.EraseBand(c.x0, c.top0, c.bottom0, c.x1, c.top1, c.bottom1); }),
                  InkWithout(16, 10, c.erased).bits);
    }
}

TEST(CEraseMaskTest, SetupCutsEveryLineBetweenSamplesIntoHalvedSegments) {
    TSystemTable staves;
    staves.count = 2;
    // Stave 0: two samples, its lines falling 8 rows over 80 columns; lines 3 pixels thick (15 black in a
    // column across the stave), so each segment reaches one row beyond the line's centre.
    TStaveEntry& falling = staves.entries[0];
    falling.sampleCount = 2;
    falling.typicalBlack = 15;
    for (int k = 0; k < 2; ++k) {
        falling.samples[k].x = 80 * k;
        falling.samples[k].lineCount = 5;
        for (int j = 0; j < 5; ++j)
            falling.samples[k].y[j] = 10 + 20 * j + 8 * k;
    }
    // Stave 1: five samples, so four pieces per line.
    staves.entries[1] = test::StaveEntry(0, 400, 200);

    RasterImage page = test::ToRaster(CTestBitmap(400, 400));
    CRleImage runs;
    CEraseMask mask;
    mask.Setup(page, runs, staves, 3);
    ASSERT_EQ(mask.Segments().size(), std::size_t{8 * 5 * 1 + 8 * 5 * 4});
    // The top line of stave 0: x 0, 10, ... 80 and y 10, 11, ... 18 after three halvings.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TRect32& s = mask.Segments()[static_cast<std::size_t>(i)];
        EXPECT_EQ(s.left, 10 * i);
        EXPECT_EQ(s.right, 10 * (i + 1));
        EXPECT_EQ(s.top, 10 + i - 1);
        EXPECT_EQ(s.bottom, 11 + i + 1);
    }

    // Without halving, one segment per piece; a new Setup forgets the old segments.
    mask.Setup(page, runs, staves, 0);
    EXPECT_EQ(mask.Segments().size(), std::size_t{5 + 5 * 4});
    mask.Setup(page, runs, TSystemTable{}, 3);
    EXPECT_TRUE(mask.Segments().empty());
}

// A stave over [10, 190) with 3-pixel lines whose centres lie at rows 21, 41, ... 101, a stem with a head across
// it and a mark right of it; its entry as the stave finder leaves it.
struct TStavePage {
    CTestBitmap staveOnly{200, 130};
    CTestBitmap drawn{200, 130};
    TSystemTable staves;

    TStavePage() {
        test::DrawStave(staveOnly, 10, 190, 20, 20, 3);
        drawn = staveOnly;
        drawn.Fill(100, 5, 103, 95);   // stem
        drawn.Fill(88, 85, 103, 97);   // head on the bottom line
        drawn.Fill(150, 30, 160, 60);  // a mark the erasing leaves alone
        staves.count = 1;
        staves.entries[0] = test::StaveEntry(10, 190, 21);
        staves.entries[0].typicalBlack = 15;
    }
};

TEST(CEraseMaskTest, RedrawLinesPaintsBackExactlyTheStaffLines) {
    TStavePage p;
    RasterImage page = test::ToRaster(p.drawn);
    CRleImage runs;
    CEraseMask mask;
    mask.Setup(page, runs, p.staves, CEraseMask::kPageLevels);
    mask.EraseRect({80, 0, 110, 130});
    mask.RedrawLines();

    CTestBitmap expected = p.staveOnly;
    expected.Fill(150, 30, 160, 60);
    EXPECT_EQ(test::RasterBits(page), expected.bits);
}

TEST(CEraseMaskTest, WithoutStaveSamplesErasingPaintsNoLineBack) {
    TStavePage p;
    RasterImage page = test::ToRaster(p.drawn);
    CRleImage runs;
    CEraseMask mask;
    mask.Setup(page, runs, TSystemTable{}, CEraseMask::kPageLevels);
    mask.EraseRect({80, 0, 110, 130});
    mask.RedrawLines();

    CTestBitmap expected = p.drawn;
    expected.Fill(80, 0, 110, 130, false);
    EXPECT_EQ(test::RasterBits(page), expected.bits);
}

TEST(CEraseMaskTest, SwapPairRestoresTheImageByteForByte) {
    TStavePage p;
    RasterImage page = test::ToRaster(p.drawn);
    const std::vector<std::uint8_t> original = page.m_block;
    CRleImage runs;
    CEraseMask mask;
    mask.Setup(page, runs, p.staves, CEraseMask::kPageLevels);
    std::unique_ptr<RasterImage> saved = mask.CopyBitmap();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->m_block, original);

    mask.EraseRect({80, 0, 110, 130});
    mask.RedrawLines();
    const std::vector<std::uint8_t> erased = page.m_block;
    ASSERT_NE(erased, original);

    mask.SwapBitmap(*saved);
    EXPECT_EQ(page.m_block, original);
    EXPECT_EQ(saved->m_block, erased);
    // Erasing now works on the live, unerased bits; the kept erased bitmap stays as it was.
    mask.EraseRect({150, 30, 160, 60});
    EXPECT_EQ(saved->m_block, erased);
    CTestBitmap expected = p.drawn;
    expected.Fill(150, 30, 160, 60, false);
    EXPECT_EQ(test::RasterBits(page), expected.bits);

    mask.SwapBitmap(*saved);
    EXPECT_EQ(page.m_block, erased);
    mask.SwapBitmap(*saved);
    mask.SwapBitmap(*saved);
    EXPECT_EQ(page.m_block, erased);
}

TEST(CEraseMaskTest, RebuildRleGivesTheRunsOfTheErasedBits) {
    TStavePage p;
    RasterImage page = test::ToRaster(p.drawn);
    CRleImage runs;
    ASSERT_TRUE(runs.Build(page, 1));
    CEraseMask mask;
    mask.Setup(page, runs, p.staves, CEraseMask::kPageLevels);
    mask.EraseRect({80, 0, 110, 130});
    mask.RedrawLines();
    EXPECT_EQ(runs.IsBlack(101, 50), 1);  // still the runs of the drawn page
    ASSERT_TRUE(mask.RebuildRle());

    CTestBitmap expected = p.staveOnly;
    expected.Fill(150, 30, 160, 60);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(runs.IsBlack(x, y) != 0, expected.Get(x, y)) << x << "," << y;
}

TEST(CEraseMaskTest, APageThatIsNotOneBitDeepIsLeftAlone) {
    RasterImage page;
    ASSERT_EQ(CreateImage(page, 10, 16, IMG_GRAY8), kRasterOk);
    const std::vector<std::uint8_t> before = page.m_block;
    CRleImage runs;
    CEraseMask mask;
    mask.Setup(page, runs, TSystemTable{}, CEraseMask::kPageLevels);
    mask.EraseRect({0, 0, 16, 10});
    mask.EraseBand(0, 0, 5, 16, 2, 8);
    mask.RedrawLines();
    EXPECT_FALSE(mask.RebuildRle());
    EXPECT_EQ(page.m_block, before);
}

}  // namespace
}  // namespace corv
