// The beams at a stem's ends: a beam piece seeds an end only when it reaches past the stem, a second beam stacked
// inside the first is counted band by band (and counted anew when traced again), and a stacked count whose total
// thickness disagrees with the stave's mean beam is corrected.

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using test::CTestBitmap;

CLocStem Stem() {
    CLocStem stem;
    stem.StemRect = {200, 100, 203, 200};
    return stem;
}

TEST(StemEndsTest, ABeamSeedsAnEndOnlyWhereItReachesPastTheStem) {
    CLocStem stem = Stem();
    EXPECT_EQ(stem.SeedStemEnd(96, 195, 210, 10, 0.1, 0), 0);  // over the stem only
    EXPECT_EQ(stem.Ends[0].leftBeams + stem.Ends[0].rightBeams, 0);
    EXPECT_EQ(stem.Ends[0].y, 0);
    EXPECT_EQ(stem.StemRect.top, 100);

    ASSERT_EQ(stem.SeedStemEnd(96, 180, 260, 10, 0.1, 0), 1);
    EXPECT_EQ(stem.Ends[0].leftBeams, 1);
    EXPECT_EQ(stem.Ends[0].rightBeams, 1);
    EXPECT_EQ(stem.Ends[0].y, 98);  // the stem ended within two thirds of a beam of the edge
    EXPECT_EQ(stem.Ends[0].step, 10);
    EXPECT_EQ(stem.Ends[0].yRight, 108);
    EXPECT_EQ(stem.StemRect.top, 96);

    ASSERT_EQ(stem.SeedStemEnd(190, 150, 205, 10, -0.1, 1), 1);
    EXPECT_EQ(stem.Ends[1].leftBeams, 1);
    EXPECT_EQ(stem.Ends[1].rightBeams, 0);
    EXPECT_EQ(stem.Ends[1].step, -10);
    EXPECT_EQ(stem.StemRect.bottom, 201);
    int x = 0;
    int from = 0;
    int to = 0;
    EXPECT_EQ(stem.GetEndBeamSpan(1, 1, x, from, to), 0);
    ASSERT_EQ(stem.GetEndBeamSpan(1, 0, x, from, to), 1);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(to - from, 10);
    stem.ClearStemEnd(1);
    EXPECT_EQ(stem.Ends[1].leftBeams, 0);
}

TEST(StemEndsTest, ASecondBeamInsideTheFirstIsCountedAndCountedAnewWhenTracedAgain) {
    CTestBitmap page(400, 300);
    page.Fill(200, 100, 203, 200);
    page.Fill(203, 100, 303, 110);  // the seeded beam
    page.Fill(203, 116, 303, 126);  // a second one inside it
    const CRleImage image = test::BuildImage(page);
    TStaveEntry entry = test::StaveEntry(20, 380, 250);
    CStaveParams params;
    params.entry = &entry;
    params.staveHeight = 80;
    params.filledHeadWidth = 24;
    CLocStem stem = Stem();
    stem.Ends[0] = {0, 1, 100, 100, 110, 10, 0};
    stem.TraceStemEnd(0, image, params);
    EXPECT_EQ(stem.Ends[0].rightBeams, 2);
    EXPECT_EQ(stem.Ends[0].yRight, 126);
    EXPECT_EQ(stem.Ends[0].leftBeams, 0);

    stem.Ends[0].rightBeams = 3;
    stem.TraceStemEnd(0, image, params);
    EXPECT_EQ(stem.Ends[0].rightBeams, 2);
    EXPECT_EQ(stem.Ends[0].leftBeams, 1);  // restarted from one beam a side, and nothing more found on the left
}

TEST(StemEndsTest, AStackedCountFollowsItsTotalThickness) {
    struct TCase {
        int count;
        int thickness;
        int expectedCount;
        int expectedThickness;
    };
    CStaveParams params;
    params.beamThickness = 10;
    for (const TCase c : {TCase{2, 7, 1, 14}, TCase{2, 13, 3, 9}, TCase{2, 10, 2, 10}, TCase{1, 4, 1, 4}}) {
        CLocStem stem;
        stem.BeamLines[1] = {1, 0, 0, 10, 0, c.thickness, c.count};
        stem.NormaliseBeamCount(params, 1);
        EXPECT_EQ(stem.BeamLines[1].count, c.expectedCount) << c.count << " x " << c.thickness;
        EXPECT_EQ(stem.BeamLines[1].thickness, c.expectedThickness) << c.count << " x " << c.thickness;
    }
}

TEST(StemEndsTest, ABandRunsAsLongAsItsColumnsStayThick) {
    CTestBitmap page(400, 300);
    page.Fill(203, 100, 263, 110);
    page.Fill(263, 100, 300, 103);  // thinner than three quarters of the beam from here
    const CRleImage image = test::BuildImage(page);
    CStaveParams params;
    EXPECT_EQ(BandLength(203, 105, 10, 0, 1, params, image), 60);
    EXPECT_EQ(BandLength(203, 120, 10, 0, 1, params, image), 0);
}

}  // namespace
}  // namespace corv
