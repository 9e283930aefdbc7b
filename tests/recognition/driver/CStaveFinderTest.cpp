// CStaveFinder: the stave search on engraved corpus pages against their ground truth.

#include "recognition/driver/CStaveFinder.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TPageScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corv {
namespace {

// Every engraved stave gives exactly one stave of five lines; titles, lyrics, tempo text and beams give none.
// Each line's y at both ends lies on the line's ink within a pixel (the ends carry the first row of the line's
// band; moving samples onto the band's middle is the sample refinement's job), and the ends lie within
// `endTolerance` staff spaces of the engraved ends.
TEST(CStaveFinderTest, FindsEveryEngravedStaveOfTheCorpus) {
    const struct {
        const char* page;
        double leftTolerance;  // staff spaces
    } cases[] = {
        {"melody-200", 0.5},        {"melody-300", 0.5},       {"melody-400", 0.5},        {"melody-600", 0.5},
        {"piano-300", 0.5},         {"piano-600", 0.5},        {"dense-300", 0.5},         {"melody-300-crop", 0.5},
        {"choir-400", 0.75},        {"choir-300-thick", 0.75}, {"melody-300-broken", 0.5}, {"piano-300-noise", 0.5},
        {"melody-300-rot0.3", 0.5}, {"melody-200-gray", 0.5},
        // The choir's bracket touches the lines' start; the end refinement keeps it outside later.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const test::CTestBitmap bitmap = test::LoadCorpusPage(c.page);
        const test::TCorpusTruth truth = test::LoadCorpusTruth(c.page);
        ASSERT_GT(bitmap.desc.width, 0);
        ASSERT_FALSE(truth.staves.empty());
        const CRleImage image = test::BuildImage(bitmap);
        CStaveFinder finder(image, TPageScale::For(image, bitmap.dpi));
        TSystemTable table;
        ASSERT_EQ(finder.FindPageStaves(table), 1);
        ASSERT_EQ(table.count, static_cast<int>(truth.staves.size()));
        for (int i = 0; i < table.count; ++i) {
            SCOPED_TRACE(i);
            const test::TTruthStave& expected = truth.staves[i];
            const TStaveRecord& record = finder.Records()[i];
            ASSERT_EQ(record.LineCount(), 5);
            EXPECT_EQ(table.entries[i].samples[0].lineCount, 5);
            const double s = expected.space;
            for (int j = 0; j < 5; ++j) {
                const TStaveLine& line = record.slot[record.FirstSlot() + j];
                const test::TTruthLine& t = expected.lines[j];
                const double inkHalf = t.thickness / 2;
                EXPECT_LE(std::fabs(line.FirstY() - t.y0), inkHalf + 1) << "line " << j << " left y";
                EXPECT_LE(std::fabs(line.LastY() - t.y1), inkHalf + 1) << "line " << j << " right y";
                EXPECT_LE(std::fabs(line.FirstX() - t.x0), c.leftTolerance * s) << "line " << j << " left end";
                // Right ends are exclusive; the truth names the last pixel.
                EXPECT_LE(std::fabs(line.LastX() - 1 - t.x1), s / 2) << "line " << j << " right end";
            }
        }
    }
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

TEST(CStaveFinderTest, DrawnPagesWithoutStavesOrWithTooMany) {
    const struct {
        const char* name;
        int staves;      // drawn staves (5 lines, spacing 12, 88 pixels apart)
        int extraLines;  // lone full lines below them, 100 pixels apart
        int analysed, found;
        bool warned;
    } cases[] = {
        {"blank page: no long run", 0, 0, 0, 0, false},
        {"two long runs: no stave is tried", 0, 2, 1, 0, false},
        {"37 staves: the table keeps 36 and says so", 37, 0, 1, 36, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CAnalysisPage page(1200, 3400);
        for (int i = 0; i < c.staves; ++i)
            test::DrawStave(page.bitmap, 100, 1100, 60 + 88 * i, 12, 2);
        for (int i = 0; i < c.extraLines; ++i)
            page.bitmap.Fill(100, 1000 + 100 * i, 1100, 1002 + 100 * i);
        page.Build();
        CStaveFinder finder(page.image, page.scale);
        TSystemTable table;
        EXPECT_EQ(finder.FindPageStaves(table), c.analysed);
        EXPECT_EQ(table.count, c.found);
        ASSERT_EQ(finder.Warnings().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(finder.Warnings()[0], "This version recognize up to 36 staves on page.");
        }
    }
}

}  // namespace
}  // namespace corv
