// The traced features of the clef scorers on small crops written as rows: each rule's value on a shape that
// shows it and on one that does not, so that a changed rule shows as a changed value. Also the clipped profiles
// the scorers read: rows and columns outside the page count as white.

#include "recognition/notes/ClefFeatures.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace corv {
namespace {

// Draws small crops from text rows, with '#' as black, and hands them to the profile and feature
// functions with a rectangle and a line list of zeros. Values that a shape fixes are compared
// within 1e-9, while looser shapes are held to a bound or a sign. The answers for a shape that
// lacks the feature, such as -1 and -0.9, are compared exactly. Most features are shown on a
// matching shape and on a counterpart that differs in one respect, so the pair shows what the rule
// reacts to.
CRleImage Image(const std::vector<std::string>& rows) {
    return test::BuildImage(test::FromRows(rows));
}

// A stroke `width` pixels wide, one row per entry of `lefts` (its first column), on a page `columns` wide.
std::vector<std::string> Stroke(const std::vector<int>& lefts, int width, int columns) {
    std::vector<std::string> rows;
    for (int left : lefts) {
        std::string row(static_cast<std::size_t>(columns), '.');
        // A stroke may start left of the page or run past its right edge, and only the part inside
        // is drawn. A left edge of -2 with width 3 leaves column 0 alone.
        for (int x = std::max(left, 0); x < left + width && x < columns; ++x)
            row[static_cast<std::size_t>(x)] = '#';
        rows.push_back(row);
    }
    return rows;
}

// The casts are needed because a braced initializer does not accept a narrowing from int to
// int16_t.
TRleRect Rect(int left, int top, int right, int bottom) {
    return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(right),
            static_cast<std::int16_t>(bottom)};
}

// The tallest crop here has 40 rows, so these 64 entries outnumber the rows of any of them.
const std::vector<std::uint8_t> kNoLines(64, 0);

TEST(ClefFeaturesTest, ClippedProfilesCountRowsOutsideThePageAsWhite) {
    const CRleImage image = Image({"####", "#...", "##.."});
    // The three old values must vanish: the profile is replaced and takes the rectangle's height,
    // here four rows.
    std::vector<int> rows{7, 7, 7};
    ClippedRowProfile(image, Rect(0, -2, 4, 2), rows);
    // Rows -2 and -1 lie above the page and give 0, then "####" gives 4 and "#..." gives 1.
    EXPECT_EQ(rows, (std::vector<int>{0, 0, 4, 1}));
    std::vector<int> columns;
    ClippedColumnProfile(image, Rect(2, 0, 6, 3), columns);
    // Columns 2 and 3 are black only in the top row, and columns 4 and 5 lie right of the page.
    EXPECT_EQ(columns, (std::vector<int>{1, 1, 0, 0}));
    ClippedRowProfile(image, Rect(0, 10, 4, 12), rows);
    EXPECT_EQ(rows, (std::vector<int>{0, 0})) << "a rectangle wholly off the page";
}

TEST(ClefFeaturesTest, FClefEdgeDriftFollowsTheTailDownToTheLeft) {
    // The five-row stroke has the same slant as the first one, yet gives -0.85 instead of 1.0, so
    // the row count alone decides there.
    const struct {
        const char* name;
        std::vector<std::string> rows;
        double value;
    } cases[] = {
        {"a stroke sweeping down to the left", Stroke({12, 11, 10, 9, 8, 7, 6, 5, 4, 3}, 3, 20), 1.0},
        {"a stroke sweeping down to the right", Stroke({3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3, 20), -9.0 / 5},
        {"five rows are too few", Stroke({12, 11, 10, 9, 8}, 3, 20), -0.85},
        {"a solid blob", Stroke({4, 4, 4, 4, 4, 4, 4, 4}, 12, 20), -16.0 / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CRleImage image = Image(c.rows);
        const int rows = static_cast<int>(c.rows.size());
        EXPECT_NEAR(FClefEdgeDrift(image, Rect(0, 0, 20, rows), 0, rows, kNoLines), c.value, 1e-9);
    }
}

TEST(ClefFeaturesTest, FClefSwingGoesOutInTheTopQuarterAndBackBelow) {
    // The right half of the body's arc: out to the right over the top rows, back in below.
    const auto arc = Stroke({12, 14, 16, 17, 17, 17, 16, 15, 14, 13, 12, 11}, 2, 20);
    EXPECT_NEAR(FClefSwing(Image(arc), Rect(0, 0, 20, 12), 0, 12, 20, kNoLines), 7.0 / 12, 1e-9);
    // The mirror image swings the wrong way.
    const auto mirror = Stroke({11, 9, 7, 6, 6, 6, 7, 8, 9, 10, 11, 12}, 2, 20);
    EXPECT_LT(FClefSwing(Image(mirror), Rect(0, 0, 20, 12), 0, 12, 20, kNoLines), 0);
}

TEST(ClefFeaturesTest, FClefCurlOpensBesideTheHead) {
    // The white gap between the bar and the curl widens from 8 columns in the top row to 13, then
    // narrows to 9 before two solid rows close it. The eight rows below are blank.
    const std::vector<std::string> curl = {
        "###........########.....", "###.........########....", "###..........########...", "###...........########..",
        "###............#######..", "###.............######..", "###.............######..", "###............######...",
        "###...........######....", "###.........######......", "########################", "########################",
        "........................", "........................", "........................", "........................",
        "........................", "........................", "........................", "........................",
    };
    EXPECT_NEAR(FClefCurl(Image(curl), Rect(0, 0, 24, 20), 0, 20, kNoLines), 1.0, 1e-9);
    const std::vector<std::string> solid(20, "########################");
    EXPECT_EQ(FClefCurl(Image(solid), Rect(0, 0, 24, 20), 0, 20, kNoLines), -1) << "no gap: no curl";
    // The curl is the same, but its top three rows alone get the answer of a shape without a gap.
    EXPECT_EQ(FClefCurl(Image(curl), Rect(0, 0, 24, 3), 0, 3, kNoLines), -1) << "a body of 3 rows";
}

TEST(ClefFeaturesTest, GClefUpperLoopIsTracedDownItsInside) {
    // The loop is open in rows 1 to 6, with three white columns between its sides, and row 7
    // closes it. The value expected below is those 6 rows over the height of 40.
    std::vector<std::string> rows = {".............#####..", "............##...##."};
    for (int k = 0; k < 5; ++k)
        rows.push_back("............##...##.");
    rows.push_back("............#######.");
    while (rows.size() < 40)
        rows.push_back(".............##.....");
    const CRleImage image = Image(rows);
    EXPECT_NEAR(GClefUpperLoop(image, Rect(0, 0, 20, 40), Rect(0, 0, 20, 40), kNoLines, 0), 6.0 / 40, 1e-9);
    std::vector<std::string> noLoop(40, ".............##.....");
    // A plain spine without a loop still gives one row's worth, not zero or a negative value.
    EXPECT_NEAR(GClefUpperLoop(Image(noLoop), Rect(0, 0, 20, 40), Rect(0, 0, 20, 40), kNoLines, 0), 1.0 / 40, 1e-9);
}

TEST(ClefFeaturesTest, GClefSpineRunsDownToTheLeft) {
    std::vector<int> down;
    std::vector<int> up;
    for (int r = 0; r < 40; ++r) {
        // After row 7 the edge moves one column every two rows. It goes from 14 to -2 on the way
        // down, so the last rows are cut at the page's left edge. The other stroke runs out on the
        // right, which leaves its last three rows blank.
        down.push_back(14 - std::max(0, r - 7) / 2);
        up.push_back(5 + std::max(0, r - 7) / 2);
    }
    EXPECT_NEAR(GClefSpine(Image(Stroke(down, 3, 20)), Rect(0, 0, 20, 40), Rect(0, 0, 20, 40), kNoLines, 0), 10.0 / 20,
                1e-9);
    EXPECT_NEAR(GClefSpine(Image(Stroke(up, 3, 20)), Rect(0, 0, 20, 40), Rect(0, 0, 20, 40), kNoLines, 0), 1.0 / 20,
                1e-9)
        << "a spine starting in the glyph's left quarter";
    std::vector<int> right;
    for (int r = 0; r < 40; ++r)
        right.push_back(8 + std::max(0, r - 7) / 2);
    // This stroke leans as the previous one does but starts at column 8 instead of 5, past the
    // left quarter. The lean then counts and the value turns negative.
    EXPECT_LT(GClefSpine(Image(Stroke(right, 3, 20)), Rect(0, 0, 20, 40), Rect(0, 0, 20, 40), kNoLines, 0), 0);
}

// A ring of outer radius `outer` and inner radius `inner` about (cx, cy) on a page `columns` x `rows`.
std::vector<std::string> Ring(int columns, int rows, double cx, double cy, double outer, double inner) {
    std::vector<std::string> out(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '.'));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // Distances are taken from pixel centres, so a centre at 12 on 24 columns is
            // symmetric: with outer radius 11 the ring covers columns 1 to 22.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= outer && d >= inner)
                out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
        }
    return out;
}

TEST(ClefFeaturesTest, GClefLowerLoopScoresARoundLoopAboveAFlatOne) {
    const TRleRect glyph = Rect(0, 0, 24, 40);
    const double round = GClefLowerLoop(Image(Ring(24, 40, 12, 26, 11, 7)), glyph, kNoLines, 0);
    EXPECT_GT(round, 0.75) << "inside the plateau";
    std::vector<std::string> box(40, "........................");
    // Two upright walls 20 columns apart and 10 rows high, without top or bottom, enclose a space
    // much wider than it is tall.
    for (int y = 20; y < 30; ++y)
        box[static_cast<std::size_t>(y)] = "##....................##";
    const double flat = GClefLowerLoop(Image(box), glyph, kNoLines, 0);
    EXPECT_LT(flat, round);
    // A glyph too narrow to be measured and a page without ink give the same -0.9, so the value
    // does not tell the two apart.
    EXPECT_EQ(GClefLowerLoop(Image(box), Rect(0, 0, 4, 40), kNoLines, 0), -0.9) << "a glyph 4 columns wide";
    const std::vector<std::string> empty(40, "........................");
    EXPECT_EQ(GClefLowerLoop(Image(empty), glyph, kNoLines, 0), -0.9) << "no loop";
}

TEST(ClefFeaturesTest, CClefArcsBendBackToTheBars) {
    // The right part of a C clef: two bulges, each bending back left towards the top and the bottom.
    std::vector<std::string> rows;
    // Left edges of one bulge from top to bottom. The lower half reads them backwards, which makes
    // the halves mirror images about the middle row.
    const int lefts[] = {4, 6, 8, 10, 11, 12, 12, 12, 11, 10, 8, 6};
    for (int half = 0; half < 2; ++half)
        for (int k = 0; k < 12; ++k) {
            const int left = half == 0 ? lefts[k] : lefts[11 - k];
            std::string row(24, '.');
            row.replace(0, 3, "###");
            for (int x = left; x < left + 5 && x < 24; ++x)
                row[static_cast<std::size_t>(x)] = '#';
            rows.push_back(row);
        }
    const CRleImage image = Image(rows);
    // The flag chooses the half, true for the upper and false for the lower, and the pair holds
    // the outer value before the inner one.
    const auto [upperOuter, upperInner] = CClefArc(image, Rect(0, 0, 20, 24), Rect(0, 0, 20, 24), true, kNoLines, 0);
    const auto [lowerOuter, lowerInner] = CClefArc(image, Rect(0, 0, 20, 24), Rect(0, 0, 20, 24), false, kNoLines, 0);
    EXPECT_GT(upperOuter, 0.2);
    EXPECT_GT(upperInner, 0.3);
    EXPECT_GT(lowerOuter, 0.2);
    EXPECT_GT(lowerInner, 0.3);
    // With the bars alone there is no arc to follow, and both values of the pair become -1.
    const std::vector<std::string> bars(24, "###.....................");
    const auto none = CClefArc(Image(bars), Rect(0, 0, 20, 24), Rect(0, 0, 20, 24), true, kNoLines, 0);
    EXPECT_EQ(none.first, -1);
    EXPECT_EQ(none.second, -1);
}

}  // namespace
}  // namespace corv
