// The clef scorers' tables and early rejections: the weights and plateaus of the F, G and C tables (every
// membership 1 scores 1, the F clef without its first feature 12/13), the two trapezoids of the G clef's top,
// and windows the scorers reject without measuring (empty, too wide or too narrow for their height), which
// score 0 and stay as they were; the F clef's dots inside its window and the curl of its head.

#include "recognition/notes/CClefScorer.h"

#include "CorpusPage.h"
#include "TestPages.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace corv {
namespace {

template <std::size_t N>
double ScoreAt(const std::array<TClefFeature, N>& table, std::size_t unmeasured = N) {
    std::vector<TClefFeature> features(table.begin(), table.end());
    for (std::size_t i = 0; i < N; ++i)
        features[i].value =
            i == unmeasured ? features[i].low - 1 : (features[i].plateauStart + features[i].plateauEnd) / 2;
    features.push_back({});
    return FuzzyScore(features);
}

template <std::size_t N>
double WeightSum(const std::array<TClefFeature, N>& table) {
    double sum = 0;
    for (const TClefFeature& f : table)
        sum += f.weight;
    return sum;
}

TEST(CClefScorerTest, TablesWeighAsTheirShapesNeed) {
    EXPECT_DOUBLE_EQ(WeightSum(kFClefFeatures), 13.0);
    EXPECT_DOUBLE_EQ(WeightSum(kGClefFeatures), 10.25);
    EXPECT_DOUBLE_EQ(WeightSum(kCClefFeatures), 12.0);
    EXPECT_DOUBLE_EQ(ScoreAt(kFClefFeatures), 1.0);
    EXPECT_DOUBLE_EQ(ScoreAt(kGClefFeatures), 1.0);
    EXPECT_DOUBLE_EQ(ScoreAt(kCClefFeatures), 1.0);
    EXPECT_DOUBLE_EQ(ScoreAt(kFClefFeatures, 0), 12.0 / 13);
}

TEST(CClefScorerTest, GClefTopTrapezoidsOfTheStaveStartAndTheMeasure) {
    const struct {
        const char* name;
        double value;
        double atStart;
        double inMeasure;
    } cases[] = {
        {"top at the window top", 0, 0.2, 1},
        {"top 0.2h above it", -0.2, 1, 1},
        {"top 0.25h above it, the most the extended window allows", -0.25, 1, 1},
        {"top well inside the window", 0.25, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FeatureMembership(kGClefTopAtStaveStart, c.value), c.atStart, 1e-9);
        EXPECT_NEAR(FeatureMembership(kGClefTopInMeasure, c.value), c.inMeasure, 1e-9);
    }
}

// A stave (spacing 20 from row 100, h = 80) with a solid glyph-like block in it.
struct CStavePage {
    test::CTestBitmap bitmap{600, 300};
    CRleImage image;
    TSystemTable table;
    CStavePage() {
        table.count = 1;
        table.entries[0] = test::StaveEntry(10, 590, 100);
        test::DrawStave(bitmap, 10, 590, 100);
        bitmap.Fill(100, 110, 140, 170);
        image = test::BuildImage(bitmap);
    }
};

TEST(CClefScorerTest, RejectedWindowsScoreZeroAndStayAsTheyWere) {
    CStavePage page;
    CClefScorer scorer(page.image, page.table, 4);
    const struct {
        const char* name;
        TRleRect window;
        int scorer;  // 0 F, 1 G, 2 C
    } cases[] = {
        {"an F window of zero width", {100, 100, 100, 180}, 0},
        {"an F window of zero height", {100, 100, 140, 100}, 0},
        {"an F window wider than twice its height", {60, 100, 230, 180}, 0},
        {"an F window narrower than a quarter of its height", {110, 100, 129, 180}, 0},
        {"a G window wider than twice its height", {60, 100, 230, 180}, 1},
        {"a C window whose glyph is under 0.575 h tall", {300, 100, 340, 180}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRleRect window = c.window;
        const double score = c.scorer == 0   ? scorer.ScoreFClef(window, true)
                             : c.scorer == 1 ? scorer.ScoreGClef(window, true)
                                             : scorer.ScoreCClef(window);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(window.left, c.window.left);
        EXPECT_EQ(window.right, c.window.right);
        EXPECT_EQ(window.top, c.window.top);
        EXPECT_EQ(window.bottom, c.window.bottom);
    }
}

TEST(CClefScorerTest, AScoredWindowShrinksToItsGlyph) {
    CStavePage page;
    CClefScorer scorer(page.image, page.table, 4);
    TRleRect window{95, 100, 150, 180};
    const double score = scorer.ScoreFClef(window, true);
    EXPECT_GE(score, 0);
    EXPECT_LE(score, 1);
    EXPECT_EQ(scorer.LastFeatures().size(), kFClefFeatures.size() + 1);
    EXPECT_GE(window.top, 100);
    EXPECT_LE(window.bottom, 180);
}

// An F window with nothing right of it looks for its dots inside the right quarter of its body: short runs of
// dense rows, each band of a quarter stave counting once, a pair of dots giving 1 and runs in all four bands
// (the strokes of another sign) 0. A stave spacing 20 from row 100 (h = 80), a bar down the window's left from
// row 104 (the body runs from 105 to 169, the bands start at 105, 125, 145 and 165) and runs 5 columns wide in
// the strip at columns 130..137, narrow enough not to be taken for a stave line. A run is measured whole and counts
// for the band of its middle row: one dot across a band's edge is one dot. A stroke drawn on through a stave line
// (rows 120 and 121) is one run with the line's rows, too long for a dot (an eighth's flag tail was read as the pair
// of dots on either side of the line, and the flag as an F clef change); a dot that only touches the line is still
// a dot.
TEST(CClefScorerTest, DotsInsideAnFWindowAreShortRunsInItsRightQuarter) {
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> runs;  // first and last row of each
        double dots;
    } cases[] = {
        {"no runs", {}, 0},
        {"two dots in two bands", {{108, 112}, {128, 132}}, 1.0},
        {"one dot", {{128, 132}}, 0.5},
        {"dots in all four bands", {{108, 112}, {128, 132}, {148, 152}, {165, 168}}, 0},
        {"one dot across a band's edge", {{122, 127}}, 0.5},
        {"a stroke through a stave line", {{113, 131}}, 0},
        {"a dot touching a stave line and a dot below it", {{114, 119}, {128, 132}}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap bitmap{300, 300};
        TSystemTable table;
        table.count = 1;
        table.entries[0] = test::StaveEntry(10, 290, 100);
        test::DrawStave(bitmap, 10, 290, 100);
        bitmap.Fill(100, 104, 106, 181);
        for (const auto& [first, last] : c.runs)
            bitmap.Fill(132, first, 137, last + 1);
        const CRleImage image = test::BuildImage(bitmap);
        CClefScorer scorer(image, table, 4);
        TRleRect window{100, 100, 140, 180};
        scorer.ScoreFClef(window, true);
        ASSERT_EQ(scorer.LastFeatures().size(), kFClefFeatures.size() + 1);
        EXPECT_DOUBLE_EQ(scorer.LastFeatures()[8].value, c.dots);
    }
}

// A page turned straight by whole-pixel shears leaves a C clef in steps: on the Leipzig grand staff turned by -1
// degree the thick bar stands a column further left above row 178 than below it, and turned by -4 degrees it steps
// two columns and back three times. Read where the bar stands in each row, the thick bar keeps the eight columns it
// has on the straight page (its edge columns ended at a step, and the bar was read seven or six columns wide); and
// an arc's end that moves with its row's step has not moved (turned by -1.5 degrees, the steps counted against the
// arcs' inner edges). Each left the clef change of bar 3 below the inner clef limit of 0.86. The windows are those
// the inner clef search scores over the change, on the page as the page road prepared it.
TEST(CClefScorerTest, ACClefInStepsIsReadWhereEachOfItsRowsStands) {
    const struct {
        const char* page;
        TRleRect window;
        bool found;  // scored above the inner clef limit
    } cases[] = {
        {"grandstaff-leipzig-300", {1304, 122, 1342, 207}, true},
        {"grandstaff-leipzig-300-rot-1", {1304, 122, 1342, 207}, true},
        {"grandstaff-leipzig-300-rot-1.5", {1303, 122, 1340, 207}, true},
        {"grandstaff-leipzig-300-rot-4", {1304, 122, 1341, 207}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        CPageRecognizer recognizer;
        ASSERT_EQ(test::RunCorpusPage(c.page, recognizer), PageResult::Recognised);
        CClefScorer scorer(recognizer.Image(), recognizer.Systems(), recognizer.Unit());
        TRleRect window = c.window;
        const double score = scorer.ScoreCClef(window);
        ASSERT_EQ(scorer.LastFeatures().size(), kCClefFeatures.size() + 1);
        // Eight columns less one over a quarter of the glyph's 69 or 70 rows: the plateau of the thick bar's width.
        EXPECT_GE(scorer.LastFeatures()[4].value, kCClefFeatures[4].plateauStart);
        EXPECT_EQ(score > 0.86, c.found) << score;
    }
}

// The curl of an F clef's head is looked for from the glyph's own left edge. The windows the search inside a measure
// scores round the three F clef changes of clefs-300 start where the smoothed column profile starts to rise, two
// columns before the ink, and the top of the head's arc starts more than an eighth of the width from there: the
// curl was not found (feature -1) and the clefs scored 0.885, just over the limit of 0.86 a clef change needs.
TEST(CClefScorerTest, TheCurlOfAnFClefChangesHeadIsFoundFromTheGlyphsLeftEdge) {
    CPageRecognizer recognizer;
    ASSERT_EQ(test::RunCorpusPage("clefs-300", recognizer), PageResult::Recognised);
    TSystemTable table = recognizer.Systems();
    for (const TRleRect window :
         {TRleRect{964, 195, 1003, 278}, TRleRect{1535, 693, 1574, 776}, TRleRect{1531, 1440, 1570, 1523}}) {
        SCOPED_TRACE(window.left);
        table.cursor = -1;
        for (int stave = 0; stave < table.count; ++stave)
            if (std::abs(table.entries[stave].samples[0].y[0] - window.top) <= table.entries[stave].spacing)
                table.cursor = stave;
        ASSERT_GE(table.cursor, 0);
        CClefScorer scorer(recognizer.Image(), table, recognizer.Unit());
        TRleRect scored = window;
        const double score = scorer.ScoreFClef(scored, false);
        EXPECT_GT(scorer.LastFeatures()[10].value, 0);
        EXPECT_GT(score, 0.95);
    }
}

}  // namespace
}  // namespace corv
