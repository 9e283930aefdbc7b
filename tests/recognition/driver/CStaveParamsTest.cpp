// CStaveParams: the per-stave parameters of the symbol recognisers.

#include "recognition/driver/CStaveParams.h"

#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(CStaveParamsTest, SetupFromTheStave) {
    // Five lines 20 apart from y 100 at x 100, drifting 10 pixels down to x 1100.
    const TStaveEntry entry = test::StaveEntry(100, 1100, 100, 10);
    TRleBitmapDesc page;
    page.width = 1200;
    page.height = 800;
    // Only the beam thickness depends on the heavy flag; the other expectations are the same in
    // both passes.
    for (const bool heavy : {false, true}) {
        SCOPED_TRACE(heavy);
        CStaveParams params;
        params.Setup(&entry, &page, 24, 26, heavy);
        EXPECT_EQ(params.setUp, 1);
        EXPECT_EQ(params.staveHeight, 80);
        // t = (80 + 4) / 8 = 10, d = max(e, 85 / 10) = 8: (10 + 26 / 5 + 2) / 2 = 8, a third heavier 10.
        EXPECT_EQ(params.beamThickness, heavy ? 10 : 8);
        EXPECT_EQ(params.filledHeadWidth, 24);
        EXPECT_EQ(params.openHeadWidth, 26);
        // The slope is the drift over the stave's length, so the top line at x 600 lies 500 * 0.01
        // = 5 rows below its start at 100.
        EXPECT_DOUBLE_EQ(params.lineSlope, 10.0 / 1000);
        EXPECT_DOUBLE_EQ(params.TopLineAt(600), 105);
    }
}

TEST(CStaveParamsTest, RunningMeansAndWeights) {
    const TStaveEntry entry = test::StaveEntry(100, 1100, 100);
    CStaveParams params;
    // Setup also works without a page description.
    params.Setup(&entry, nullptr, 20, 22, false);
    EXPECT_EQ(params.AddFilledHeadWidth(23), 22);  // (20 + 23 + 1) / 2, rounded half up
    EXPECT_EQ(params.AddOpenHeadWidth(25), 24);
    params.SeedWeighted(6);
    // At grade 1 the new value counts three times against the old one's once: 38 / 4 is cut to 9.
    // The mean is kept in beamThickness, replacing the value from Setup.
    EXPECT_EQ(params.AddWeighted(10, 1), 9);  // (6 + 3 * 10 + 2) / 4
    for (const int grade : {4, 5}) {
        // The result is then zero or less instead of a mean, and the stored thickness stays as it
        // was.
        EXPECT_LE(params.AddWeighted(50, grade), 0) << "a grade of four or more weighs nothing";
        EXPECT_EQ(params.beamThickness, 9);
    }
    params.Reset();
    EXPECT_EQ(params.setUp, 0);
    EXPECT_EQ(params.staveHeight, 80) << "the height survives a reset";
    EXPECT_EQ(params.filledHeadWidth, 0);
}

TEST(CStaveParamsTest, ClampsToThePageAndGuardsItsBuffers) {
    TRleBitmapDesc page;
    page.width = 1000;
    page.height = 500;
    const TStaveEntry entry = test::StaveEntry(100, 900, 100);
    CStaveParams params;
    params.Setup(&entry, &page, 20, 20, false);
    TRect32 outside{-50, 600, 2000, 700};
    // The limits are the last valid column and row, 999 and 499. A rectangle wholly below the page
    // is not rejected but collapses onto row 499.
    params.ClampRect(outside);
    EXPECT_EQ(outside.left, 0);
    EXPECT_EQ(outside.right, 999);
    EXPECT_EQ(outside.top, 499);
    EXPECT_EQ(outside.bottom, 499);

    // Having no buffers attached raises a different exception from a bad index.
    EXPECT_THROW(params.GetTransferBuffer(0), CLocExc_BadStaveParamsTrBuf);
    TTransferBuffers buffers;
    // Only a pointer is stored, so the buffers must outlive their use through params.
    params.transferBuffers = &buffers;
    EXPECT_EQ(&params.GetTransferBuffer(10), &buffers[10]);
    // Valid indexes run from 0 to 10; these are the nearest values outside. The exception is
    // caught by hand because the index it carries is checked too.
    for (const int index : {11, -1}) {
        try {
            params.GetTransferBuffer(index);
            ADD_FAILURE() << "no exception for " << index;
        } catch (const CLocExc_BadStaveParamsTrBufNum& e) {
            EXPECT_EQ(e.value, index);
        }
    }
}

TEST(CStaveParamsTest, AStaveWithoutTwoSamplesIsCut) {
    TStaveEntry entry = test::StaveEntry(100, 900, 100);
    // Only the count is lowered, since a slope needs two samples.
    entry.sampleCount = 1;
    CStaveParams params;
    EXPECT_THROW(params.Setup(&entry, nullptr, 20, 20, false), CLocExc_BadStaveParamsCut);
    EXPECT_EQ(params.staveHeight, 80) << "filled before the exception";
    // A null entry is reported with the same exception as an entry with too few samples.
    EXPECT_THROW(params.Setup(nullptr, nullptr, 20, 20, false), CLocExc_BadStaveParamsCut);
    EXPECT_EQ(params.staveHeight, 80) << "four head widths without samples";
}

}  // namespace
}  // namespace corv
