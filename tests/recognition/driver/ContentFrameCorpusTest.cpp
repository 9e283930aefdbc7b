// The automatic crop frame of the scan dialog on the engraved corpus: it must hold every stave the stave search
// finds and stay within the frame's margin of the printed page.

#include "TestPages.h"
#include "imaging/PageThumbnail.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveFinder.h"
#include "recognition/driver/TPageScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace corv {
namespace {

// Returns file stems, so "piano-300.tif" becomes "piano-300". The extension test is exact and
// case-sensitive.
std::vector<std::string> CorpusPages() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CORV_TEST_DATA_DIR) / "corpus"))
        if (entry.path().extension() == ".tif")
            names.push_back(entry.path().stem().string());
    // Directory iteration order is unspecified; sorting makes the pages run in the same order
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ContentFrameCorpusTest, FrameHoldsEveryStaveWithinTheMarginOfTheInk) {
    const std::vector<std::string> pages = CorpusPages();
    // With no pages the loop below would check nothing.
    ASSERT_FALSE(pages.empty());
    int withStaves = 0;
    int staves = 0;
    for (const std::string& name : pages) {
        SCOPED_TRACE(name);
        const test::CTestBitmap bitmap = test::LoadCorpusPage(name);
        ASSERT_GT(bitmap.desc.width, 0);
        const int width = bitmap.desc.width;
        const int height = bitmap.desc.height;
        const RasterImage page = test::ToRaster(bitmap);
        CEdgeRect frame;
        ASSERT_TRUE(DetectContentFrame(page, 1, frame));

        // The frame never reaches further than its margin (and the 8-column bands) beyond the ink.
        int inkLeft = INT_MAX, inkTop = INT_MAX, inkRight = -1, inkBottom = -1;
        // Collects the bounding box of the ink straight from the pixels, independently of the
        // frame detection. All four bounds are inclusive.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!bitmap.Get(x, y))
                    continue;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
        // On a blank page inkRight keeps its -1 and the bounds mean nothing, so the test stops
        // here.
        ASSERT_GE(inkRight, 0);
        // The smaller of the two thirty-seconds, in whole pixels: a 2400 by 3200 page gives
        // min(75, 100) = 75.
        const int margin = std::min(width / 32, height / 32);
        // With ink starting at column 200 and a margin of 75, the left edge may be no lower than
        // 117. The extra 8 applies to left and right alone, since the bands are made of columns.
        EXPECT_GE(frame.left, inkLeft - margin - 8);
        EXPECT_GE(frame.top, inkTop - margin);
        EXPECT_LE(frame.right, inkRight + margin + 8);
        EXPECT_LE(frame.bottom, inkBottom + margin);

        // Built from the same bitmap as the raster, so stave coordinates compare directly with the
        // frame.
        const CRleImage image = test::BuildImage(bitmap);
        CStaveFinder finder(image, TPageScale::For(image, bitmap.dpi));
        TSystemTable table;
        // A page where no staves are found is skipped rather than failed; the check after the loop
        // limits how many may be.
        if (!finder.FindPageStaves(table))
            continue;
        ++withStaves;
        for (int i = 0; i < table.count; ++i) {
            SCOPED_TRACE(i);
            const TStaveEntry& entry = table.entries[i];
            int top = INT_MAX;
            int bottom = INT_MIN;
            // Takes the highest first line and the lowest last line over the samples, so a
            // drifting stave is covered along its whole length. The inner max keeps the index at 0
            // when a sample has no lines. Without samples, top and bottom keep their extremes and
            // the vertical checks pass.
            for (int k = 0; k < entry.sampleCount; ++k) {
                const TStaveSample& sample = entry.samples[k];
                top = std::min(top, sample.y[0]);
                bottom = std::max(bottom, sample.y[std::max(sample.lineCount - 1, 0)]);
            }
            ++staves;
            // A stave cut by the page's edge is held up to that edge.
            EXPECT_LE(frame.left, std::max(entry.leftX, 0));
            // rightX is one past the stave's last column, while frame.right is compared as an
            // inclusive column.
            EXPECT_GE(frame.right, std::min(entry.rightX - 1, width - 1));
            EXPECT_LE(frame.top, std::max(top, 0));
            EXPECT_GE(frame.bottom, std::min(bottom, height - 1));
        }
    }
    std::printf("content frame: %zu corpus pages, %d with staves found, %d staves inside their frames\n", pages.size(),
                withStaves, staves);
    // Integer division: with 7 pages the half is 3, so at least 4 must have staves.
    EXPECT_GT(withStaves, static_cast<int>(pages.size()) / 2);
}

}  // namespace
}  // namespace corv
