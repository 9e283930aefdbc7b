// CStaveEnds: checking and moving a stave's ends on drawn pages.

#include "recognition/driver/CStaveEnds.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveAssembler.h"

#include <gtest/gtest.h>

#include <optional>

namespace corv {
namespace {

using test::CAnalysisPage;
using test::CTestBitmap;

TEST(CStaveEndsTest, PlainCheckConfirmsTheEndBesideATallBarline) {
    CAnalysisPage page;
    for (int k = 0; k < 5; ++k)
        page.bitmap.Fill(300, 200 + 20 * k, 1300, 202 + 20 * k);
    page.bitmap.Fill(238, 100, 241, 282);  // a stroke three spacings left of the stave, reaching far up
    page.Build();
    TStaveRecord record = test::StaveRecord(330, 1300, 200);  // the lines' first points are 30 pixels inside
    page.assembler->VoteStaveEnds(record, 0);
    EXPECT_EQ(page.ends->ReachStaveEnds(record, 0, 0), 0);
    for (int k = 4; k < 9; ++k) {
        EXPECT_EQ(record.slot[k].FirstX(), 300) << "moved out to where all five bands stop";
        EXPECT_EQ(record.slot[k].FirstY(), 200 + 20 * (k - 4));
    }
}

TEST(CStaveEndsTest, PlainCheckFailsAtThePageMargin) {
    CAnalysisPage page;
    for (int k = 0; k < 5; ++k)
        page.bitmap.Fill(2, 200 + 20 * k, 1300, 202 + 20 * k);
    page.Build();
    TStaveRecord record = test::StaveRecord(2, 1300, 200);
    page.assembler->VoteStaveEnds(record, 0);
    EXPECT_GT(page.ends->ReachStaveEnds(record, 0, 0), 0);
}

TEST(CStaveEndsTest, GapSearchPlacesTheEndAtTheWhiteColumns) {
    CAnalysisPage page;
    for (int k = 0; k < 5; ++k)
        page.bitmap.Fill(300, 200 + 20 * k, 1200, 202 + 20 * k);
    page.bitmap.Fill(1230, 150, 1300, 330);  // a black block right of the stave's end, behind a white gap
    page.Build();
    TStaveRecord record = test::StaveRecord(300, 1190, 200);
    page.assembler->VoteStaveEnds(record, 1);
    int end = 0;
    TWindow window{1190 - 80, 0, 1190 + 80, 600};
    EXPECT_EQ(page.ends->ImproveEnds(record, end, window, 1), 1);
    EXPECT_EQ(end, 1200) << "the first white column after the lines";
    EXPECT_EQ(record.Header(kRightOuterX), 1200);
}

TEST(CStaveEndsTest, LineBandsAndWhiteStretches) {
    CAnalysisPage page;
    page.Build();
    const CStaveEnds& ends = *page.ends;
    const std::vector<int> rows{0, 1, 0, 0, 150, 160, 155, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // s = 20: the search runs outward from row start + 10 over 20 rows with the threshold 160 - 2U = 152 first.
    int start = 0;
    int peak = 0;
    EXPECT_EQ(ends.FindLineBand(start, peak, 20, 160, 10, rows), 2) << "rows 5 and 6 exceed 152";
    EXPECT_EQ(start, 5);
    EXPECT_EQ(peak, 160);
    start = 10;
    EXPECT_EQ(ends.FindLineBand(start, peak, 20, 160, 10, rows), 0) << "no band within rows 10 to 30";
    EXPECT_EQ(start, 0);

    const std::vector<int> columns{9, 9, 1, 0, 9, 9, 9, 9, 0, 1, 9};
    EXPECT_EQ(ends.FindWhiteStretch(4, 11, 1, columns), 8) << "right side: scanning up from index 4";
    EXPECT_EQ(ends.FindWhiteStretch(3, 11, 1, columns), 3) << "a start in the stretch is its own edge";
    EXPECT_EQ(ends.FindWhiteStretch(3, 11, 0, columns), 3) << "left side: scanning down from index 7";
    EXPECT_EQ(ends.FindWhiteStretch(0, 2, 1, std::vector<int>{9, 9}), -1);
}

}  // namespace
}  // namespace corv
