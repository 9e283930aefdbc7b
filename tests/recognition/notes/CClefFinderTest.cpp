// The clef searches' decisions: the choice at a stave start (limits, ties, the percussion clef), the kind of a C
// clef by where it stands, the candidate windows the G and C searches score, and the acceptance inside a
// measure (two clefs far apart both emitted, of two overlapping ones the better, a found clef kept once).

#include "recognition/notes/CClefFinder.h"

#include "CorpusPage.h"
#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/ClefFeatures.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

TEST(CClefFinderTest, StaveStartChoiceKeepsTheLimitsAndTheTies) {
    const struct {
        const char* name;
        double g, f, c;
        bool percussion;
        int kind;
    } cases[] = {
        {"a G score equal to the F score wins", 0.8, 0.8, 0.1, false, kClefG},
        {"a G score equal to the C score wins", 0.8, 0.1, 0.8, false, kClefG},
        {"an F score equal to the C score wins", 0.5, 0.8, 0.8, false, kClefF},
        {"the highest score wins", 0.7, 0.9, 0.6, false, kClefF},
        {"a C clef above its own limit", 0.6, 0.6, 0.56, false, kClefCHigh},
        {"all under their limits, no percussion bars", 0.64, 0.66, 0.55, false, kClefNone},
        {"all under their limits, percussion bars", 0.64, 0.66, 0.55, true, kClefPercussion},
        {"no best at all (-1 each)", -1, -1, -1, false, kClefNone},
        {"percussion bars do not beat a clef shape", 0.9, -1, -1, true, kClefG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseStartClef(c.g, c.f, c.c, kClefCHigh, c.percussion), c.kind);
    }
}

// A key change is read in the clef in force at its barline: the last clef changed left of it, else the start clef.
TEST(CClefFinderTest, ClefKindInForceAtAColumn) {
    const std::vector<TFoundClef> changes{{TRleRect{400, 0, 430, 80}, kClefF | kClefInMeasure},
                                          {TRleRect{900, 0, 930, 80}, kClefCMiddle | kClefInMeasure}};
    const struct {
        int x;
        int kind;
    } cases[] = {{100, kClefG}, {400, kClefG}, {401, kClefF}, {899, kClefF}, {1500, kClefCMiddle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ClefKindAt(kClefG, changes, c.x), c.kind);
    }
    EXPECT_EQ(ClefKindAt(kClefCHigh, {}, 700), kClefCHigh);
}

TEST(CClefFinderTest, CClefKindByWhereTheGlyphStands) {
    const TRleRect stave{100, 200, 140, 280};  // spacing 20
    const struct {
        const char* name;
        int top, bottom;
        int kind;
    } cases[] = {
        {"centred on the middle line", 200, 280, kClefCMiddle},
        {"one space up: the fourth line", 180, 260, kClefCHigh},
        {"one space down: the second line", 220, 300, kClefCLow},
        {"just under half a space off centre", 191, 271, kClefCMiddle},
        {"half a space off centre", 190, 270, kClefCHigh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRleRect glyph{100, static_cast<std::int16_t>(c.top), 140, static_cast<std::int16_t>(c.bottom)};
        EXPECT_EQ(CClefKindOf(glyph, stave), c.kind);
    }
}

TEST(CClefFinderTest, PeakWindowsScoreOnlyWidthsFromAQuarterToTheWholeStave) {
    // h = 40: widths (last - first) from 10 to 40 are scored. A run 5 wide is too narrow alone but merges with
    // the next, 20 wide; one 50 wide is too wide and too far back to merge; two runs 12 wide merge.
    std::vector<int> profile(200, 0);
    const auto fill = [&profile](int first, int last) {
        for (int x = first; x <= last; ++x)
            profile[x] = 30;
    };
    fill(5, 10);
    fill(20, 40);
    fill(60, 110);
    fill(130, 142);
    fill(150, 162);
    std::vector<std::pair<int, int>> scored;
    PeakWindows(profile, 12, 3, 40, [&scored](int first, int last) { scored.emplace_back(first, last); });
    EXPECT_EQ(scored, (std::vector<std::pair<int, int>>{{20, 40}, {5, 40}, {130, 142}, {150, 162}, {130, 162}}));
}

// A page with no ink: the inner acceptance only looks at the scores and windows it is given.
struct CBlankPage {
    test::CTestBitmap bitmap{400, 300};
    CRleImage image = test::BuildImage(bitmap);
    TSystemTable table;
    CBlankPage() {
        table.count = 1;
        table.entries[0] = test::StaveEntry(10, 390, 100);
    }
};

TRleRect Window(int left, int right) {
    return {static_cast<std::int16_t>(left), 100, static_cast<std::int16_t>(right), 180};
}

TEST(CClefFinderTest, InsideAMeasureClefsApartAreEmittedAndOverlappingOnesGiveTheBetter) {
    CBlankPage page;
    CClefFinder finder(page.image, page.table, 4);
    const struct {
        const char* name;
        std::vector<std::pair<double, std::pair<int, int>>> windows;  // score, left and right
        std::vector<int> emittedLefts;
    } cases[] = {
        {"two clefs far apart", {{0.9, {20, 60}}, {0.95, {200, 240}}}, {20, 200}},
        {"two overlapping: the higher", {{0.9, {20, 60}}, {0.95, {40, 80}}}, {40}},
        {"two overlapping: the first stays when higher", {{0.95, {20, 60}}, {0.9, {40, 80}}}, {20}},
        {"equal scores: the later", {{0.9, {20, 60}}, {0.9, {40, 80}}}, {40}},
        {"at the limit: nothing", {{0.86, {20, 60}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TFoundClef> found;
        TFoundRectList list;
        CClefFinder::TEmit emit{&list, &found, {}};
        CClefFinder::TBest best;
        for (const auto& [score, range] : c.windows)
            finder.Accept(score, Window(range.first, range.second), kClefF, best, &emit);
        if (best.score >= 0)
            finder.EmitClef(emit, best.window, best.kind | kClefInMeasure);
        std::vector<int> lefts;
        for (const TFoundClef& clef : found) {
            lefts.push_back(clef.rect.left);
            EXPECT_EQ(clef.value, kClefF | kClefInMeasure);
        }
        EXPECT_EQ(lefts, c.emittedLefts);
        EXPECT_EQ(list.Count(), static_cast<int>(found.size()));
    }
}

TEST(CClefFinderTest, AClefFoundTwiceIsKeptOnce) {
    CBlankPage page;
    CClefFinder finder(page.image, page.table, 4);
    std::vector<TFoundClef> found;
    CClefFinder::TEmit emit{nullptr, &found, {}};
    finder.EmitClef(emit, Window(20, 60), kClefG | kClefInMeasure);
    finder.EmitClef(emit, Window(30, 70), kClefCMiddle | kClefInMeasure);
    finder.EmitClef(emit, Window(100, 140), kClefCMiddle | kClefInMeasure);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].value, kClefG | kClefInMeasure);
    EXPECT_EQ(found[1].rect.left, 100);
}

TEST(CClefFinderTest, AStaveStartOfBlankStaveLinesHasNoClef) {
    CBlankPage page;
    test::DrawStave(page.bitmap, 10, 390, 100);
    page.image = test::BuildImage(page.bitmap);
    CClefFinder finder(page.image, page.table, 4);
    TRleRect rect;
    EXPECT_EQ(finder.RecognizeStaveStartClef(rect, 0), kClefNone);
    std::vector<TFoundClef> found;
    EXPECT_EQ(finder.RecognizeInnerClefs({20, 100, 380, 180}, nullptr, 0, found), 0);
    EXPECT_TRUE(found.empty());
}

// The G search's second pass profiles only the lower part of the stave, where a G clef's lower loop stands on
// its own: a window there that overlaps a clef the first pass accepted is never scored, so the clef is not
// emitted twice. The clef change of clefs-300's third stave, read from the page the page road prepared.
TEST(CClefFinderTest, AGClefOfTheFirstPassSuppressesOverlappingSecondPassWindows) {
    CPageRecognizer recognizer;
    ASSERT_EQ(test::RunCorpusPage("clefs-300", recognizer), PageResult::Recognised);
    TSystemTable table = recognizer.Systems();
    ASSERT_GT(table.count, 2);
    const int stave = 2;
    const int h = table.entries[stave].spacing * 4;
    const int clefX = 821;  // the engraved change clef's centre (clefs-300.json)
    TRleRect region;
    SetRect16(region, clefX - 2 * h, table.entries[stave].samples[0].y[0], clefX + 2 * h,
              table.entries[stave].samples[0].y[4]);
    CClefFinder finder(recognizer.Image(), table, recognizer.Unit());
    // Every window the scorer sees, with the clefs emitted by then: the first pass ends by emitting its clef,
    // so what is scored after that is the second pass.
    std::vector<TFoundClef> found;
    std::vector<std::pair<TRleRect, std::size_t>> scored;
    finder.Scorer().WatchGScores(
        [&](const TRleRect& glyph, bool, std::span<const TClefFeature>) { scored.emplace_back(glyph, found.size()); });
    table.cursor = stave;
    TRleRect left;
    TRleRect right;
    finder.GetStaveEndRects(region, left, right);
    CClefFinder::TEmit emit{nullptr, &found, {}};
    CClefFinder::TBest best;
    std::vector<int> profile;
    ClippedColumnProfile(recognizer.Image(), region, profile);
    finder.SearchGClef(stave, left, right, region, *std::min_element(profile.begin(), profile.end()), best, &emit);

    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].value, kClefG | kClefInMeasure);
    EXPECT_TRUE(found[0].rect.left <= clefX && clefX < found[0].rect.right);
    ASSERT_FALSE(emit.gAccepted.empty());
    for (const auto& [window, emitted] : scored) {
        if (emitted == 0)
            continue;
        for (const TRleRect& accepted : emit.gAccepted)
            EXPECT_FALSE(OverlapsHorizontally(window, accepted))
                << "second-pass window " << window.left << ".." << window.right;
    }
}

// The C search's peaks come from the column counts of the stave's middle band, second line to fourth, taken at
// each column where the stave's lines stand. The right end of the Leipzig C clef's arcs clears the peak threshold
// by a pixel: 26 rows of arc (the third line among them) and the second line's two rows make 28 against 27 at a
// stave height of 85 pixels. On the grand staff turned by -0.5 degrees (a tilt too small to turn the page back)
// the top stave rises from row 125 to 122 over the measure, and a band of fixed rows (from the ends' mean, 123)
// stood two rows under the lines at the clef change near the measure's end: the second line fell out of it, the
// arcs counted 27, and the only windows over the clef ran on to the barline (0.31; no clef, and its upright was
// read as a stem). The straight page and the one turned back by -1.5 degrees read the change as before.
TEST(CClefFinderTest, TheCSearchCountsTheMiddleBandWhereTheStavesLinesStand) {
    const struct {
        const char* page;
        int left, right;  // the measure, from the barline before the change to the one after it
        int bar;          // the clef's first column
    } cases[] = {
        {"grandstaff-leipzig-300", 945, 1356, 1304},
        {"grandstaff-leipzig-300-rot-0.5", 931, 1342, 1290},
        {"grandstaff-leipzig-300-rot-1.5", 944, 1355, 1303},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        CPageRecognizer recognizer;
        ASSERT_EQ(test::RunCorpusPage(c.page, recognizer), PageResult::Recognised);
        TSystemTable table = recognizer.Systems();
        ASSERT_GT(table.count, 0);
        const TRleRect region{static_cast<std::int16_t>(c.left), 0, static_cast<std::int16_t>(c.right), 0};
        CClefFinder finder(recognizer.Image(), table, recognizer.Unit());
        std::vector<TFoundClef> found;
        finder.RecognizeInnerClefs(region, nullptr, 0, found);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].value, kClefCLow | kClefInMeasure);
        EXPECT_EQ(found[0].rect.left, c.bar);
        EXPECT_LT(found[0].rect.right, c.right);
    }
}

// The box of a stave's start clef stands on the clef's ink: the key reader starts right of it, and a box a
// space too far right makes it miss the key's first accidental. A C clef's upper arc holds its ball: in rows
// that cross both, the arc is the outer run, wherever the glyph falls on the pixel grid (on keystenor-300's
// second stave the ball came first, the real clef scored below a window over its arcs and the key's first flat,
// and the box stood at 149..189 where the ink is at 131..173).
TEST(CClefFinderTest, StaveStartClefBoxesStandOnTheClefsInk) {
    for (const char* page : {"keystenor-300", "keysalto-300", "keystreble-300", "keysbass-300", "keystreble-200",
                             "keysalto-600", "keystenor-200-noise"}) {
        SCOPED_TRACE(page);
        CPageRecognizer recognizer;
        ASSERT_EQ(test::RunCorpusPage(page, recognizer), PageResult::Recognised);
        std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page + ".json");
        const nlohmann::json truth = nlohmann::json::parse(in);
        TSystemTable table = recognizer.Systems();
        ASSERT_EQ(static_cast<std::size_t>(table.count), truth["staves"].size());
        CClefFinder finder(recognizer.Image(), table, recognizer.Unit());
        int onInk = 0;
        for (int stave = 0; stave < table.count; ++stave) {
            const nlohmann::json& staff = truth["staves"][static_cast<std::size_t>(stave)];
            const nlohmann::json& clef = staff["clefs"][0];
            const double slack = staff["space"].get<double>() / 4;
            TRleRect box{};
            const int kind = finder.RecognizeStaveStartClef(box, stave);
            const bool right = kind == clef["kind"].get<int>() &&
                               std::abs(box.left - clef["x0"].get<double>()) <= slack &&
                               std::abs(box.right - clef["x1"].get<double>()) <= slack;
            if (!right)
                std::printf("  %s stave %d: clef %d at %d..%d, engraved %d at %.0f..%.0f\n", page, stave, kind,
                            box.left, box.right, clef["kind"].get<int>(), clef["x0"].get<double>(),
                            clef["x1"].get<double>());
            onInk += right ? 1 : 0;
        }
        EXPECT_EQ(onInk, table.count);
    }
}

}  // namespace
}  // namespace corv
