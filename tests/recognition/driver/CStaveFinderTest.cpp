// CStaveFinder: the stave search on engraved corpus pages against their ground truth.

#include "recognition/driver/CStaveFinder.h"

#include "TestPages.h"
#include "imaging/CGear.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/PageSkew.h"
#include "recognition/driver/TPageScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace corv {
namespace {

// Every engraved stave gives exactly one stave of five lines; titles, lyrics, tempo text, bar numbers and beams
// give none. The table's first and last samples put each line within a pixel of the engraved line's centre, the
// stave's left and right x lie within half a staff space of the engraved ends (a bracket or brace before the
// stave stays outside it), and the staves joined by a brace, bracket or system barline form the page's systems.
TEST(CStaveFinderTest, FindsEveryEngravedStaveOfTheCorpus) {
    const char* const pages[] = {
        "melody-150",
        "melody-192",
        "melody-193",
        "melody-200",
        "melody-300",
        "melody-400",
        "melody-600",
        "piano-200",
        "piano-300",
        "piano-600",
        "dense-300",
        "melody-300-crop",
        "choir-300",
        "choir-400",
        "choir-300-thick",
        "melody-300-broken",
        "piano-300-noise",
        "melody-300-rot0.3",
        "melody-200-gray",
        // Staves that end before the middle of the page: found by the second long-run search.
        "ragged-300",
        "ragged-200",
        "melody-300-rot-0.3",
    };
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        const test::CTestBitmap bitmap = test::LoadCorpusPage(page);
        const test::TCorpusTruth truth = test::LoadCorpusTruth(page);
        ASSERT_GT(bitmap.desc.width, 0);
        ASSERT_FALSE(truth.staves.empty());
        const CRleImage image = test::BuildImage(bitmap);
        CStaveFinder finder(image, TPageScale::For(image, bitmap.dpi));
        TSystemTable table;
        ASSERT_TRUE(finder.FindPageStaves(table));
        ASSERT_EQ(table.count, static_cast<int>(truth.staves.size()));
        for (int i = 0; i < table.count; ++i) {
            SCOPED_TRACE(i);
            const test::TTruthStave& expected = truth.staves[i];
            const TStaveEntry& entry = table.entries[i];
            ASSERT_EQ(finder.Records()[i].LineCount(), 5);
            ASSERT_GE(entry.sampleCount, 2);
            const int k = truth.stavesPerSystem;
            EXPECT_EQ((entry.systemFlags & kSystemJoinedAbove) != 0, i % k != 0) << "joined above";
            EXPECT_EQ((entry.systemFlags & kSystemJoinedBelow) != 0, i % k != k - 1) << "joined below";
            const TStaveSample& first = entry.samples[0];
            const TStaveSample& last = entry.samples[entry.sampleCount - 1];
            ASSERT_EQ(first.lineCount, 5);
            const double s = expected.space;
            // Rows are pixel indexes; the truth's centre of a line whose ink covers rows a .. b is (a + b + 1) / 2.
            for (int j = 0; j < 5; ++j) {
                const test::TTruthLine& t = expected.lines[j];
                EXPECT_LE(std::fabs(first.y[j] + 0.5 - t.y0), 1.0) << "line " << j << " left y";
                EXPECT_LE(std::fabs(last.y[j] + 0.5 - t.y1), 1.0) << "line " << j << " right y";
                EXPECT_LE(std::fabs(entry.leftX - t.x0), s / 2) << "line " << j << " left end";
                EXPECT_LE(std::fabs(entry.rightX - 1 - t.x1), s / 2) << "line " << j << " right end";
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
        bool analysed;
        int found;
        bool warned;
    } cases[] = {
        {"blank page: no long run", 0, 0, false, 0, false},
        {"two long runs: no stave is tried, the page is not analysed", 0, 2, false, 0, false},
        {"37 staves: the table keeps 36 and says so", 37, 0, true, 36, true},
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

namespace corv {
namespace {

// A page turned by one degree: its staves are found, all falling to the right, and the skew indicator says over
// how many pixels they fall by one (1 / tan 1 degree = 57). Turned back by the angle it gives, the page analyses
// as straight with the same staves.
TEST(CStaveFinderTest, SkewedPageIsStraightenedAndAnalysedAgain) {
    CGear gear;
    ASSERT_EQ(gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/melody-300-rot1.tif", 1, nullptr), kGearOk);
    auto analyse = [&](TSystemTable& table) {
        CRleImage image;
        ASSERT_EQ(image.Build(*gear.Image(), 1), 1);
        const TPageScale scale = TPageScale::For(image, 300);
        image.SetScale(scale.sixthInch, scale.unit);
        CStaveFinder finder(image, scale);
        ASSERT_TRUE(finder.FindPageStaves(table));
    };
    TSystemTable first;
    analyse(first);
    ASSERT_EQ(first.count, 5);
    EXPECT_GE(first.skew, 50);
    EXPECT_LE(first.skew, 65);
    for (int i = 0; i < first.count; ++i)
        EXPECT_GT(first.entries[i].drift, 15) << i;

    const double turn = SkewCorrectionDegrees(first.skew);
    EXPECT_NEAR(turn, -std::atan(1.0 / first.skew) * 180 / std::numbers::pi, 1e-9);
    ASSERT_EQ(gear.Rotate(turn, false), kGearOk);
    TSystemTable second;
    analyse(second);
    ASSERT_EQ(second.count, 5);
    EXPECT_EQ(second.skew, 0);
    for (int i = 0; i < second.count; ++i)
        EXPECT_LE(std::abs(second.entries[i].drift), 3) << i;
}

TEST(CStaveFinderTest, SkewCorrection) {
    EXPECT_EQ(SkewCorrectionDegrees(0), 0.0);
    EXPECT_NEAR(SkewCorrectionDegrees(57), -1.00508, 1e-5);  // falling: turned counterclockwise
    EXPECT_NEAR(SkewCorrectionDegrees(-100), 0.57294, 1e-5);
}

}  // namespace
}  // namespace corv
