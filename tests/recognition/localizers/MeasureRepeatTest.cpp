// The mid-stave block test that finds measure-repeat signs among the glyphs left over on a page: a drawn sign
// between lines 2 and 4 of a stave passes, shapes of other kinds and other places do not, the edge score follows
// its tables, and the glyph dispatcher hands a sign it finds to the measure-repeat manager.

#include "VerifierPage.h"
#include "recognition/localizers/CGlyphDispatcher.h"
#include "recognition/notes/CMidStaveBlockTest.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// The drawn stave: spacing 20, lines 2 thick at rows 200, 220, 240, 260 and 280.
constexpr int kLine2 = 220;
constexpr int kLine4 = 260;

// A measure-repeat sign over columns x .. x + 31: a slash from line 4 up to line 2 with a dot in the upper left
// and the lower right space.
void DrawMeasureRepeat(test::CVerifierPage& page, int x) {
    page.DrawBand({x, kLine2 - 1, x + 32, kLine4 + 2}, 9);
    page.bitmap.Fill(x + 1, kLine2 + 5, x + 9, kLine2 + 13);
    page.bitmap.Fill(x + 23, kLine4 - 13, x + 31, kLine4 - 5);
}

TEST(MeasureRepeatTest, OnlyASignFillingTheStavesMiddlePasses) {
    const struct {
        const char* name;
        void (*draw)(test::CVerifierPage&);
        TRect32 box;
        bool passes;
    } cases[] = {
        {"a measure-repeat sign",
         [](test::CVerifierPage& p) { DrawMeasureRepeat(p, 300); },
         {300, kLine2 - 1, 331, kLine4 + 1},
         true},
        {"a solid block: it never opens into two runs",
         [](test::CVerifierPage& p) { p.bitmap.Fill(300, kLine2, 332, kLine4 + 2); },
         {300, kLine2, 331, kLine4 + 1},
         false},
        {"the sign's box reaching a space above line 2",
         [](test::CVerifierPage& p) { DrawMeasureRepeat(p, 300); },
         {300, kLine2 - 20, 331, kLine4 + 1},
         false},
        {"a slash alone, without its dots",
         [](test::CVerifierPage& p) {
             p.DrawBand({300, kLine2 - 1, 332, kLine4 + 2}, 9);
         },
         {300, kLine2 - 1, 331, kLine4 + 1},
         false},
        {"a short stroke in the upper space only",
         [](test::CVerifierPage& p) { p.bitmap.Fill(310, 224, 318, 236); },
         {310, 224, 317, 235},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        c.draw(page);
        page.Build();
        CMidStaveBlockTest test;
        test.Init(*page.image, page.staves);
        EXPECT_EQ(test.Test(0, c.box), c.passes) << "score " << test.LastScore();
    }
}

TEST(MeasureRepeatTest, AFourLineStaveOrAStaveBeyondTheTableNeverPasses) {
    test::CVerifierPage page;
    DrawMeasureRepeat(page, 300);
    page.Build();
    CMidStaveBlockTest test;
    const TRect32 box{300, kLine2 - 1, 331, kLine4 + 1};
    EXPECT_FALSE(test.Test(0, box)) << "no page set";
    test.Init(*page.image, page.staves);
    ASSERT_TRUE(test.Test(0, box));
    EXPECT_FALSE(test.Test(1, box));
    EXPECT_FALSE(test.Test(kMaxStaves, box));
    page.staves.entries[0].samples[0].lineCount = 4;
    EXPECT_FALSE(test.Test(0, box));
}

// The edge score while the edges open out (drift counter 1 and up) and while they close in (0 and below), with
// t2 = 2: a row of two runs adds 0.25 and a run whose middle lies between the remembered edges 0.25 more.
TEST(MeasureRepeatTest, TheEdgeScoreFollowsTheDriftOfTheEdges) {
    const struct {
        const char* name;
        int runs;
        int c;
        int d;
        int drift;
        double score;
        int driftAfter;
    } cases[] = {
        // Remembered edges 10 .. 20.
        {"no run while closed long enough", 0, 0, 0, -2, 1, -2},
        {"no run while opening", 0, 0, 0, 1, 0, 1},
        {"opening: both edges out", 1, 9, 21, 1, 0.25 + 0.5, 2},
        {"opening: both stayed", 1, 10, 20, 1, 0.25 + 0.25, 1},
        {"opening long: both stayed", 1, 10, 20, 2, 0.25 + 0.5, 2},
        {"opening: an edge moves in", 2, 11, 21, 1, 0.25 + 0.25 + 0.25, -1},
        {"opened long, an edge moves in: closing", 1, 11, 20, 2, 0.25 + 0.375, -2},
        {"closing: both in", 1, 11, 19, -1, 0.25 + 0.5, -2},
        {"closing: both out", 1, 9, 21, -1, 0.25 + 0, -1},
        {"closed long: left stayed, right out", 1, 10, 21, -2, 0.25 + 0.25, -2},
        {"closing: left stayed, right out", 1, 10, 21, -1, 0.25 + 0.125, -1},
    };
    test::CVerifierPage page;
    page.Build();
    CMidStaveBlockTest test;
    test.Init(*page.image, page.staves);
    test.SetTolerances(14);  // t2 = 2
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int drift = c.drift;
        EXPECT_DOUBLE_EQ(test.ScoreRowEdges(c.runs, 10, 20, c.c, c.d, drift), c.score);
        EXPECT_EQ(drift, c.driftAfter);
    }
    EXPECT_DOUBLE_EQ(CMidStaveBlockTest::ScoreRunCentre(1, 10, 20, 9, 19), 1);
    EXPECT_DOUBLE_EQ(CMidStaveBlockTest::ScoreRunCentre(1, 10, 20, 10, 20), 0.75);
    EXPECT_DOUBLE_EQ(CMidStaveBlockTest::ScoreRunCentre(0, 10, 20, 10, 20), 0);
}

TEST(MeasureRepeatTest, TheDispatcherHandsASignToTheMeasureRepeats) {
    test::CVerifierPage page;
    DrawMeasureRepeat(page, 300);
    page.Build();
    CGlyphDispatcher dispatcher(*page.image, page.staves, page.localizer, true);
    dispatcher.SetFlags(CGlyphDispatcher::kStaveBands | CGlyphDispatcher::kMeasureRepeats);
    dispatcher.Run();
    ASSERT_EQ(page.localizer.MeasureRepeats().GetCount(), 1);
    const TLocMgrData& record = page.localizer.MeasureRepeats().GetData(0);
    EXPECT_EQ(record.stave, 0);
    EXPECT_LT(record.rect.left, 316);  // the block stands on the sign
    EXPECT_GT(record.rect.right, 316);
    EXPECT_GT(record.rect.top, kLine2 - 5);
    EXPECT_LT(record.rect.bottom, kLine4 + 5);
    EXPECT_EQ(record.value, 0) << "a strong sign";
}

}  // namespace
}  // namespace corv
