// The beam lines at a stem's ends on drawn beams: a sloped beam leaving the stem gives its edge, slope and
// thickness, two beams in one black band count as two, a stub shorter than a third of the stave is no beam, and
// the merge of the two sides of an end keeps only slopes that agree.

#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

constexpr int kStemLeft = 200;
constexpr int kStemRight = 203;
constexpr int kTop = 100;
constexpr int kBottom = 200;

// A beam of `thickness` rows whose top edge leaves (kStemRight, kTop) with `slope`, `length` columns long.
void DrawBeam(CTestBitmap& page, int length, int thickness, double slope) {
    for (int x = kStemRight; x < kStemRight + length; ++x) {
        const int top = kTop + static_cast<int>(std::lround(slope * (x - kStemRight)));
        page.Fill(x, top, x + 1, top + thickness);
    }
}

struct TBeamPage {
    CTestBitmap bitmap{400, 400};
    TStaveEntry entry = test::StaveEntry(50, 350, 260);
    CStaveParams params;
    TBeamPage() {
        bitmap.Fill(kStemLeft, kTop, kStemRight, kBottom);
        bitmap.Fill(kStemLeft - 24, kBottom - 20, kStemLeft, kBottom);  // the head at the bottom end
        entry.typicalBlack = 10;
        params.entry = &entry;
        params.staveHeight = 80;
        params.filledHeadWidth = 24;
        params.beamThickness = 10;
        params.weightedSum = 10;
        params.weightSum = 1;
    }
    CLocStem Stem() const {
        CLocStem stem;
        stem.StemRect = {kStemLeft, kTop, kStemRight, kBottom};
        return stem;
    }
};

TEST(BeamLinesTest, ABeamLeavingTheStemTopGivesItsEdgeSlopeAndThickness) {
    struct TCase {
        int thickness;
        int count;
        double slope;
    };
    for (const TCase c : {TCase{10, 1, 0.1}, TCase{10, 1, -0.15}, TCase{20, 2, 0.05}}) {
        TBeamPage page;
        DrawBeam(page.bitmap, 100, c.thickness, c.slope);
        const CRleImage image = test::BuildImage(page.bitmap);
        CLocStem stem = page.Stem();
        EXPECT_EQ(stem.FindBeamLines(image, page.params), 1);
        const TBeamLine& line = stem.GetBeamLine(0);
        EXPECT_EQ(line.count, c.count) << c.slope;
        EXPECT_EQ(line.thickness, 10) << c.slope;
        EXPECT_NEAR(line.slope, c.slope, 0.05);
        EXPECT_EQ(line.x0, kStemRight);
        EXPECT_EQ(line.y0, kTop);
        EXPECT_GT(line.x1, kStemRight + 60);
        EXPECT_NEAR(line.y1, kTop + c.slope * (line.x1 - kStemRight), 1.5);
        EXPECT_THROW(stem.GetBeamLine(1), CLocExc_NotRecognizedBeam);
    }
}

TEST(BeamLinesTest, AStubShorterThanAThirdOfTheStaveIsNoBeam) {
    TBeamPage page;
    DrawBeam(page.bitmap, 20, 10, 0);
    const CRleImage image = test::BuildImage(page.bitmap);
    CLocStem stem = page.Stem();
    EXPECT_EQ(stem.FindBeamLines(image, page.params), 0);
    EXPECT_EQ(stem.BeamLines[0].found, 0);
}

TEST(BeamLinesTest, AShortTraceKeepsNoSlopeAndEndsHalfWayToItsLastEdge) {
    // A stave half as high: a third of it is 13 columns; a 16-column trace is too short to refine.
    TBeamPage page;
    page.params.staveHeight = 40;
    DrawBeam(page.bitmap, 16, 10, 0.25);
    const CRleImage image = test::BuildImage(page.bitmap);
    TBeamLine line;
    ASSERT_EQ(line.Fit(kStemRight, kTop, kStemRight + 24, kTop + 60, image, page.params), 1);
    EXPECT_EQ(line.slope, 0);
    EXPECT_EQ(line.intercept, 0);
    EXPECT_EQ(line.x1, kStemRight + 15);
    const int last = kTop + static_cast<int>(std::lround(0.25 * 15));
    EXPECT_EQ(line.y1, (last + kTop + 1) / 2);
}

TEST(BeamLinesTest, FitLineIsTheLeastSquaresLine) {
    const std::vector<int> ys{10, 12, 14, 16, 18};
    double slope = 0;
    double intercept = 0;
    TBeamLine::FitLine(100, -1, 5, ys, slope, intercept);
    EXPECT_NEAR(slope, -2, 1e-9);
    EXPECT_NEAR(intercept, 210, 1e-9);
    TBeamLine::FitLine(100, 1, 1, ys, slope, intercept);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(intercept, 0);
}

TEST(BeamLinesTest, TheTwoSidesOfAnEndMergeOnlyWhenTheirSlopesAgreeAndTheyRunOutwards) {
    TBeamLine left;
    left.found = 1;
    left.x0 = 200;
    left.x1 = 170;
    left.y1 = 103;
    left.thickness = 10;
    left.count = 1;
    left.slope = 0.1;
    left.intercept = 80;
    TBeamLine right = left;
    right.x0 = 203;
    right.x1 = 293;
    right.y1 = 91;
    right.count = 2;
    right.slope = 0.2;
    right.intercept = 60;

    TBeamLine merged;
    EXPECT_EQ(merged.Merge(left, right), 1);
    EXPECT_EQ(merged.x0, 170);
    EXPECT_EQ(merged.x1, 293);
    EXPECT_EQ(merged.y1, 91);
    EXPECT_EQ(merged.count, 2);
    EXPECT_EQ(merged.thickness, 10);
    // Lengths 30 and 90: the longer right trace weighs three times as much.
    EXPECT_NEAR(merged.slope, 0.175, 1e-9);
    EXPECT_NEAR(merged.intercept, 65, 1e-9);

    TBeamLine inwards = right;
    inwards.x1 = 190;  // runs back over the stem
    TBeamLine blended;
    EXPECT_EQ(blended.Merge(left, inwards), 0);
    EXPECT_NE(blended.slope, 0);

    TBeamLine steep = right;
    steep.slope = 1.0;
    TBeamLine none;
    EXPECT_EQ(none.Merge(left, steep), 0);
    EXPECT_EQ(none.slope, 0);

    TBeamLine alone;
    EXPECT_EQ(alone.Merge(TBeamLine{}, right), 1);
    EXPECT_EQ(alone.x1, 293);
}

}  // namespace
}  // namespace corv
