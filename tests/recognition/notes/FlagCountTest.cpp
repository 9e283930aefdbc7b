// The flag count at a stem's free end: on the engraved pages (the rhythm page holds flags one to four on up and
// down stems) every unbeamed stem of a filled head carries the engraver's number of flags, and the width profile
// the count reads is cleaned as the count expects.

#include "recognition/notes/FlagCount.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace corv {
namespace {

// The stem of the truth as the stem finder measures it: the columns of ink most of its rows hold, the engraved
// top and bottom.
TRect32 EngravedStem(const CRleImage& image, const nlohmann::json& stem) {
    const int x = static_cast<int>(stem["x"].get<double>());
    const int top = static_cast<int>(std::floor(stem["top"].get<double>()));
    const int bottom = static_cast<int>(std::ceil(stem["bottom"].get<double>()));
    std::map<std::pair<int, int>, int> runs;
    for (int y = top; y < bottom; ++y) {
        int s = 0;
        int e = 0;
        if (image.GetRowRun(x, y, s, e) == kRunBlack)
            ++runs[{s, e}];
    }
    TRect32 box{x - 1, top, x + 2, bottom};
    int most = 0;
    for (const auto& [run, rows] : runs) {
        if (rows > most) {
            most = rows;
            box.left = run.first;
            box.right = run.second;
        }
    }
    return box;
}

TEST(FlagCountTest, FlagsOfEngravedPagesAreCountedAsEngraved) {
    // Per engraved flag count and direction: stems, and stems counted right.
    std::map<std::pair<int, bool>, std::pair<int, int>> rows;
    for (const std::string page : {"rhythms-300", "melody-300", "piano-300", "melody-200", "melody-600"}) {
        const test::CTestBitmap bitmap = test::LoadCorpusPage(page);
        ASSERT_GT(bitmap.desc.width, 0);
        const CRleImage image = test::BuildImage(bitmap);
        std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page + ".json");
        const nlohmann::json truth = nlohmann::json::parse(in);
        for (const auto& stave : truth["staves"]) {
            const double space = stave["space"].get<double>();
            CStaveParams params;
            params.staveHeight = static_cast<int>(std::lround(4 * space));
            // The unbeamed stems of filled heads, each once, with the rows their heads span.
            struct TStem {
                const nlohmann::json* stem;
                double headsTop;
                double headsBottom;
            };
            std::map<std::pair<double, double>, TStem> stems;
            static const nlohmann::json kNoNotes = nlohmann::json::array();
            const nlohmann::json& notes = stave.contains("notes") ? stave["notes"] : kNoNotes;
            for (const auto& note : notes) {
                if (!note.contains("stem") || note["head"].get<int>() != 2 || note["stem"]["beams"].get<int>() > 0)
                    continue;
                const auto& stem = note["stem"];
                const double y = note["y"].get<double>();
                const std::pair<double, double> key{stem["x"].get<double>(), stem["top"].get<double>()};
                auto [it, added] = stems.try_emplace(key, TStem{&stem, y - space / 2, y + space / 2});
                it->second.headsTop = std::min(it->second.headsTop, y - space / 2);
                it->second.headsBottom = std::max(it->second.headsBottom, y + space / 2);
            }
            for (const auto& [key, t] : stems) {
                const bool up = (*t.stem)["up"].get<bool>();
                const int flags = (*t.stem)["flags"].get<int>();
                const TRect32 stemBox = EngravedStem(image, *t.stem);
                const TRect32 heads{stemBox.left - static_cast<int>(space), static_cast<int>(t.headsTop),
                                    stemBox.right + static_cast<int>(space),
                                    static_cast<int>(std::ceil(t.headsBottom))};
                TRect32 box;
                const int count = CountFlags(image, stemBox, heads, up ? 1 : 0, box, params);
                auto& [total, right] = rows[{flags, up}];
                ++total;
                right += count == flags ? 1 : 0;
                if (count != flags) {
                    std::printf("  %s: stem %s at x %.0f, top %.0f: %d flags engraved, %d counted\n", page.c_str(),
                                up ? "up" : "down", key.first, key.second, flags, count);
                } else if (flags > 0) {
                    EXPECT_TRUE(box.right > box.left && box.bottom > box.top) << "stem at x " << key.first;
                }
            }
        }
    }
    for (int flags = 0; flags <= 4; ++flags) {
        for (const bool up : {true, false}) {
            SCOPED_TRACE(std::to_string(flags) + (up ? " flags, up stems" : " flags, down stems"));
            const auto [stems, right] = rows[{flags, up}];
            std::printf("%d flags, %-4s stems: %d/%d counted right\n", flags, up ? "up" : "down", right, stems);
            EXPECT_GT(stems, 0);
            EXPECT_EQ(right, stems);
        }
    }
}

TEST(FlagCountTest, WidthProfileIsCleanedAndFilledIn) {
    const struct {
        const char* name;
        std::vector<int> profile;
        int limit;
        std::vector<int> cleaned;
    } cases[] = {
        {"one invalid entry between two valid ones", {2, 3, 9, 4, 6, 7}, 8, {2, 3, 3, 4, 6, 7}},
        {"a line across the stem", {1, 2, 30, 30, 5, 4}, 8, {1, 2, 3, 4, 5, 4}},
        {"a jump where a stroke leaves the stem", {4, 6, 8, 1, 1, 1}, 16, {4, 6, 8, 5, 1, 1}},
        {"a head at the end", {1, 1, 1, 20, 20}, 16, {1, 1, 1, 1, 1}},
        {"nothing valid", {30, 30, 30}, 16, {0, 0, 0}},
        {"a line's ragged edge before a flag's root", {4, 30, 30, 16, 7, 7, 0}, 16, {4, 4, 5, 6, 7, 7, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> p = c.profile;
        CleanExtentProfile(p, c.limit, true);
        EXPECT_EQ(p, c.cleaned);
    }
}

TEST(FlagCountTest, BlankSideAndSolidBlockCarryNoFlag) {
    test::CTestBitmap page(200, 200);
    for (int y = 20; y < 120; ++y)
        for (int x = 50; x < 53; ++x)
            page.Set(x, y, true);
    // A head-sized solid block on the right of the second stem's top end.
    for (int y = 20; y < 120; ++y)
        for (int x = 120; x < 123; ++x)
            page.Set(x, y, true);
    for (int y = 20; y < 40; ++y)
        for (int x = 123; x < 150; ++x)
            page.Set(x, y, true);
    const CRleImage image = test::BuildImage(page);
    CStaveParams params;
    params.staveHeight = 80;
    for (const TRect32& stem : {TRect32{50, 20, 53, 120}, TRect32{120, 20, 123, 120}}) {
        for (const int hangDown : {0, 1}) {
            TRect32 box;
            EXPECT_EQ(CountFlags(image, stem, TRect32{}, hangDown, box, params), 0) << "stem at x " << stem.left;
        }
    }
}

// Draws an up stem (columns 100 to 102, rows 40 to 139) and the root of a flag at its top, widening down to it.
void DrawStemAndFlagRoot(test::CTestBitmap& page) {
    page.Fill(100, 40, 103, 140);
    for (int y = 40; y <= 50; ++y)
        page.Fill(103, y, 103 + (y - 40) + 3, y + 1);
}

// The flags counted at the free end of that stem, on a stave whose lines stand 20 rows apart from `topLine` down;
// `box` gets the flags' box.
int FlagsAtTheStem(const test::CTestBitmap& page, int topLine, TRect32& box) {
    const CRleImage image = test::BuildImage(page);
    TStaveEntry entry = test::StaveEntry(20, 220, 0);
    for (TStaveSample& sample : entry.samples)
        for (int j = 0; j < 5; ++j)
            sample.y[static_cast<std::size_t>(j)] = topLine + 20 * j;
    entry.typicalBlack = 15;
    CStaveParams params;
    params.staveHeight = 80;
    params.entry = &entry;
    return CountFlags(image, TRect32{100, 40, 103, 140}, TRect32{}, 1, box, params);
}

// A page turned straight by shears leaves a stave line in steps: the piece of it on one row, shorter than a whole
// line's run, joins the end of a flag's tail to the barline beside it. The trace passes over that row as over a
// crossing line and does not follow the barline away past the stem's end: the flag counts.
TEST(FlagCountTest, AFlagTailJoinedToABarlineByAStepOfALineIsTraced) {
    test::CTestBitmap page(240, 240);
    DrawStemAndFlagRoot(page);
    for (int y = 51; y < 79; ++y)
        page.Fill(108 + (y - 50) / 2, y, 113 + (y - 50) / 2, y + 1);  // its tail, down and to the right
    page.Fill(135, 60, 140, 220);                                     // a barline running on below the stem
    page.Fill(118, 79, 138, 80);  // the stave line at y 80: a step of it on row 79, the rest below
    page.Fill(40, 80, 200, 82);
    TRect32 box;
    EXPECT_EQ(FlagsAtTheStem(page, 60, box), 1);
}

// The step of a stave line may lie on the row just past the line's rows, farther from its middle than the line is
// thick. There it joins a flag's tail, as it crosses the line, to the barline beside it: the trace keeps the
// stroke on the tail's own width and goes on along it, instead of widening onto the barline and following it away
// past the stem's end.
TEST(FlagCountTest, AFlagTailJoinedToABarlineByAStepBesideALineIsTraced) {
    test::CTestBitmap page(240, 240);
    DrawStemAndFlagRoot(page);
    for (int y = 51; y < 90; ++y)
        page.Fill(108 + (y - 50) / 2, y, 113 + (y - 50) / 2, y + 1);  // its tail, down and to the right
    page.Fill(135, 60, 140, 220);                                     // a barline running on below the stem
    page.Fill(40, 80, 200, 82);                                       // the stave line at y 80
    page.Fill(124, 82, 138, 83);  // a step of it on row 82, joining the tail to the barline
    TRect32 box;
    EXPECT_EQ(FlagsAtTheStem(page, 60, box), 1);
}

// On a page turned straight by shears a thin flag tail may step a pixel sideways where it crosses a stave line; a
// step towards the stem puts the tail left of where it was followed to. The row past the line is looked at across
// the tail's left end too, the tail is followed on and the flag counts (it was lost on a page turned by 1.5
// degrees, and its note read as a quarter).
TEST(FlagCountTest, AThinTailSteppingBackUnderALineIsFollowedOn) {
    test::CTestBitmap page(240, 240);
    DrawStemAndFlagRoot(page);
    for (int y = 51; y < 58; ++y)
        page.Fill(108 + (y - 50) / 2, y, 110 + (y - 50) / 2, y + 1);  // a thin tail, down and to the right
    page.Fill(40, 58, 200, 60);                                       // the stave line at y 58
    page.Fill(110, 60, 112, 80);                                      // a pixel left past the line, then down
    TRect32 box;
    EXPECT_EQ(FlagsAtTheStem(page, 58, box), 1);
    EXPECT_GE(box.bottom, 79);
}

// A flag's tail leans away from the stem and moves on while a stave line covers it; on a page turned straight by
// shears the line is a row thicker where it steps, and past it the tail may start right of the column it was
// followed to. The trace looks there too and goes on along the tail, also where a step of the line on the row past
// it joins the tail to the rest of the line (a 64th on the page turned by half a degree read as a 32nd).
TEST(FlagCountTest, ATailMovedOnUnderAThickenedLineIsFollowedOn) {
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "joined to a step of the line" : "alone");
        test::CTestBitmap page(240, 240);
        DrawStemAndFlagRoot(page);
        for (int y = 51; y < 85; ++y)
            page.Fill(108 + (y - 50), y, 111 + (y - 50), y + 1);  // a thin tail, a column right per row
        page.Fill(40, 60, 200, 62);                               // the stave line at y 60
        page.Fill(40, 62, 126, 63);                               // a step of it on row 62, over the tail
        if (joined)
            page.Fill(121, 63, 200, 64);  // and one on row 63, from the tail on
        TRect32 box;
        EXPECT_EQ(FlagsAtTheStem(page, 60, box), 1);
        EXPECT_GE(box.bottom, 80);
    }
}

// On the row past a line, a step of the line may join a flag's tail from the stem's side. The run there is the
// step's and the tail's together, and taken for the stroke it would move the trace onto the step, left of a tail
// that goes on straight down: the row is passed over as one of the line's, and the tail is followed on (the last
// flag of a 64th on the rhythm page turned by -2.5 degrees was lost).
TEST(FlagCountTest, AStepOfALineJoiningATailFromTheStemSideIsPassedOver) {
    test::CTestBitmap page(240, 240);
    DrawStemAndFlagRoot(page);
    for (int y = 51; y < 60; ++y)
        page.Fill(108 + (y - 50), y, 114 + (y - 50), y + 1);  // its tail, a column right per row
    page.Fill(40, 60, 200, 62);                               // the stave line at y 60
    page.Fill(105, 62, 121, 63);                              // a step of it on row 62, ending in the tail
    page.Fill(116, 63, 120, 85);                              // the tail's end, thinner, straight down
    TRect32 box;
    EXPECT_EQ(FlagsAtTheStem(page, 60, box), 1);
    EXPECT_GE(box.bottom, 80);
}

// A step of a line that covers a flag's stroke may be parted by a notch from a pixel of it beside the stem. On that
// row the stroke is under the line, and the run of the stem and that pixel is no part of it: the trace passes the row
// over and goes on along the tail (the last flag of a 64th on the rhythm page turned by -1 degree was lost).
TEST(FlagCountTest, APieceOfALineStepBesideTheStemIsNoStroke) {
    test::CTestBitmap page(240, 240);
    DrawStemAndFlagRoot(page);
    for (int y = 54; y < 85; ++y)
        page.Fill(110 + (y - 50) / 2, y, 116 + (y - 50) / 2, y + 1);  // its tail, down and to the right
    page.Fill(40, 51, 200, 53);                                       // the stave line at y 51, at the root
    page.Fill(103, 53, 104, 54);  // a step of it on row 53: a pixel beside the stem,
    page.Fill(105, 53, 200, 54);  // a notch, and the rest over the tail
    TRect32 box;
    EXPECT_EQ(FlagsAtTheStem(page, 51, box), 1);
    EXPECT_GE(box.bottom, 80);
}

// On the row past a line the steps of a page turned straight may leave a speck of the line beside a flag's tail,
// where the trace looks for the tail first. A run under half the stroke's width is no stroke going on: the trace
// looks on and follows the tail (the last flag of a 64th on the rhythm page turned by 4 degrees was lost).
TEST(FlagCountTest, ASpeckOfALinePastItIsNoStroke) {
    test::CTestBitmap page(240, 240);
    DrawStemAndFlagRoot(page);
    for (int y = 51; y < 60; ++y)
        page.Fill(108 + (y - 50), y, 116 + (y - 50), y + 1);  // its tail, a column right per row
    page.Fill(40, 60, 200, 62);                               // the stave line at y 60
    page.Fill(120, 62, 122, 63);                              // a speck of it on row 62
    for (int y = 62; y < 85; ++y)
        page.Fill(123 + (y - 62) / 2, y, 131 + (y - 62) / 2, y + 1);  // the tail past the line, right of the speck
    TRect32 box;
    EXPECT_EQ(FlagsAtTheStem(page, 60, box), 1);
    EXPECT_GE(box.bottom, 80);
}

// On a line's row a step of the line may end in a flag's stroke from the stem's side, a run shorter than a line's.
// It reaches a stroke's width left of the stroke and is passed over as the line, as one reaching that far right
// of it is: taken for the stroke it moved the trace towards the stem and off the tail (the first flag of a 32nd
// and of a 64th on the rhythm page turned by -4 degrees was lost).
TEST(FlagCountTest, AStepOfALineOnItsRowLeftOfTheStrokeIsPassedOver) {
    test::CTestBitmap page(240, 240);
    DrawStemAndFlagRoot(page);
    for (int y = 51; y < 59; ++y)
        page.Fill(108 + (y - 50), y, 113 + (y - 50), y + 1);  // its tail, a column right per row
    page.Fill(40, 59, 200, 61);                               // the stave line at y 60
    page.Fill(109, 61, 120, 62);                              // on its lower row a step of it ends in the stroke,
    page.Fill(123, 61, 200, 62);                              // the rest of the row is the line's
    for (int y = 62; y < 85; ++y)
        page.Fill(123 + (y - 62) / 2, y, 127 + (y - 62) / 2, y + 1);  // the tail past the line
    TRect32 box;
    EXPECT_EQ(FlagsAtTheStem(page, 60, box), 1);
    EXPECT_GE(box.bottom, 80);
}

}  // namespace
}  // namespace corv
