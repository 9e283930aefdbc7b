// The stem finder and the search along a stem on drawn staves: which strokes become stems, and the heads, dots,
// flags and beams each stem is given; the finder's edge, gap, length and merge limits; its candidate cap.

#include "recognition/notes/CStemFinder.h"

#include "StemTestSupport.h"
#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

constexpr int kTop = 150;  // top line of the drawn stave; spacing 20, so the bottom line is at 230

// y of staff position p on the drawn stave (128 the bottom line).
int YOf(int p) {
    return kTop + 80 - (p - 128) * 10;
}

void FilledHead(test::CTestBitmap& page, int left, int position) {
    page.Fill(left, YOf(position) - 9, left + 24, YOf(position) + 9);
}

void OpenHead(test::CTestBitmap& page, int left, int position) {
    const int y = YOf(position);
    page.Fill(left, y - 9, left + 24, y - 6);
    page.Fill(left, y + 6, left + 24, y + 9);
    page.Fill(left, y - 9, left + 4, y + 9);
    page.Fill(left + 20, y - 9, left + 24, y + 9);
}

struct TDrawnStave {
    test::CTestBitmap page{700, 420};
    TStaveEntry entry = test::StaveEntry(20, 680, kTop);
    CRleImage image;
    std::array<TRleRect, 3> bands{};

    void Build() {
        test::DrawStave(page, 20, 680, kTop, 20, 2);
        image = test::BuildImage(page);
        bands[0] = {20, 40, 680, kTop - 8};
        bands[1] = {20, kTop - 8, 680, kTop + 88};
        bands[2] = {20, kTop + 88, 680, 400};
    }
    void Locate(CStemTable& table) {
        CStemFinder finder(image);
        finder.SetStave(0);
        finder.FindStems(nullptr, entry, nullptr, bands);
        finder.PruneCandidates();
        table.Params().Setup(&entry, &page.desc, 23, 25, false);
        table.AddStaveCandidates(finder, image);
        table.AnalyseAllSides(image);
        table.AnalyseAllNotes(image);
    }
    // Builds the page and locates its stems, keeping those with heads.
    void LocateKept(CStemTable& table) {
        Build();
        Locate(table);
        table.RemoveStemsWithoutHeads();
    }
};

TEST(CStemFinderTest, StemsOfDrawnNotesCarryTheirHeadsFlagsDotsAndBeams) {
    TDrawnStave s;
    // A quarter on the second line, stem up.
    FilledHead(s.page, 100, 130);
    s.page.Fill(121, YOf(130) - 70, 124, YOf(130));
    // An eighth on the fourth line, stem down, one flag at its bottom end: a root widening up from the end, then
    // a stroke leaving the stem up and to the right.
    FilledHead(s.page, 200, 134);
    s.page.Fill(200, YOf(134), 203, YOf(134) + 70);
    for (int k = 0; k <= 30; ++k) {
        const int y = YOf(134) + 69 - k;
        if (k <= 8)
            s.page.Fill(203, y, 205 + k, y + 1);
        else
            s.page.Fill(195 + k, y, 201 + k, y + 1);
    }
    // A dotted half on the middle line, stem up; its dot stands in the space above.
    OpenHead(s.page, 300, 132);
    s.page.Fill(321, YOf(132) - 70, 324, YOf(132));
    s.page.Fill(332, YOf(133) - 3, 338, YOf(133) + 3);
    // Two eighths below the stave joined by one beam, stems up.
    for (int x : {420, 480}) {
        FilledHead(s.page, x - 21, 126);
        s.page.Fill(x, YOf(126) - 75, x + 3, YOf(126));
    }
    s.page.Fill(420, YOf(126) - 75, 483, YOf(126) - 66);
    s.Build();
    CStemTable table;
    s.Locate(table);
    table.RemoveStemsWithoutHeads();

    const struct {
        int left;
        int direction;
        int position;
        int filled;
        int dots;
        int flags;
        int beams;
    } expected[] = {
        {480, 0, 126, 1, 0, 0, 1}, {420, 0, 126, 1, 0, 0, 1}, {321, 0, 132, 0, 1, 0, 0},
        {200, 1, 134, 1, 0, 1, 0}, {121, 0, 130, 1, 0, 0, 0},
    };
    ASSERT_EQ(table.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const auto& e = expected[i];
        const CLocStem& stem = table.GetStem(i);
        SCOPED_TRACE("stem at " + std::to_string(e.left));
        EXPECT_NEAR(stem.StemRect.left, e.left, 1);
        EXPECT_EQ(stem.Direction, e.direction);
        ASSERT_EQ(stem.NoteCount, 1);
        EXPECT_EQ(stem.GetNote(0).position, e.position);
        EXPECT_EQ(stem.GetNote(0).filled, e.filled);
        EXPECT_EQ(stem.DotCount, e.dots);
        EXPECT_EQ(stem.StrokeCount, e.flags);
        EXPECT_EQ(stem.Ends[e.direction == 0 ? 0 : 1].Beams(), e.beams);
    }
}

// A filled head with rounded ends: full width across its middle ten rows, narrower above and below.
void RoundHead(test::CTestBitmap& page, int left, int position) {
    const int y = YOf(position);
    page.Fill(left + 4, y - 9, left + 20, y - 5);
    page.Fill(left, y - 5, left + 24, y + 5);
    page.Fill(left + 4, y + 5, left + 20, y + 9);
}

TEST(CStemFinderTest, TheHeadOfANeighbourBesideAStemEndIsNoBeam) {
    // Sixteenths stand so close that the head of the note before reaches the column where a beam leaving the
    // stem's top would be probed, with white between it and the stem. A beam at that end would keep the head
    // search away from the stem's own head, and the stem would be lost.
    TDrawnStave s;
    RoundHead(s.page, 266, 133);  // its last column ten pixels left of the stem
    FilledHead(s.page, 303, 134);
    s.page.Fill(300, YOf(134), 303, YOf(134) + 70);
    s.Build();
    CStemTable table;
    s.Locate(table);
    table.RemoveStemsWithoutHeads();
    ASSERT_EQ(table.Count(), 1);
    const CLocStem& stem = table.GetStem(0);
    EXPECT_EQ(stem.StemRect.left, 300);
    EXPECT_EQ(stem.Ends[0].Beams(), 0);
    EXPECT_EQ(stem.Direction, 1);
    EXPECT_EQ(stem.GetNote(stem.NoteOrderAt(0)).position, 134);  // its own head, at its top
}

TEST(CStemFinderTest, TheBarOfASignAcrossALineBesideAStemEndIsNoBeam) {
    // A quarter in the top space, stem down; left of its stem's top the bar of a sharp crosses the top line and
    // ends six pixels short of the stem. The bar's middle row is a row of the line, which runs on into the stem;
    // its own rows do not. A beam at that end would keep the head search below the head.
    const struct {
        const char* name;
        int barEnd;  // first column right of the bar
        int beams;
    } cases[] = {{"a bar short of the stem", 294, 0}, {"a beam reaching the stem", 300, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDrawnStave s;
        FilledHead(s.page, 303, 135);
        s.page.Fill(300, YOf(135), 303, YOf(135) + 70);
        s.page.Fill(250, kTop - 4, c.barEnd, kTop + 6);
        s.Build();
        CStemTable table;
        s.Locate(table);
        ASSERT_EQ(table.Count(), 1);
        const CLocStem& stem = table.GetStem(0);
        EXPECT_EQ(stem.Ends[0].Beams(), c.beams);
        if (c.beams == 0) {
            EXPECT_EQ(stem.Direction, 1);
            ASSERT_EQ(stem.NoteCount, 1);
            EXPECT_EQ(stem.GetNote(0).position, 135);
        }
    }
}

TEST(CStemFinderTest, ABeamTouchingAStaveLineIsOneBeam) {
    // Two eighths on the bottom line, stems up, their beam hanging from the top line: beam and line make one run,
    // thicker than a beam may be, without the line's rows a beam of 0.7 spacings.
    TDrawnStave s;
    for (int x : {300, 360}) {
        FilledHead(s.page, x - 21, 128);
        s.page.Fill(x, kTop + 2, x + 3, YOf(128));
    }
    s.page.Fill(300, kTop + 2, 363, kTop + 16);
    CStemTable table;
    s.LocateKept(table);
    ASSERT_EQ(table.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const CLocStem& stem = table.GetStem(i);
        SCOPED_TRACE(stem.StemRect.left);
        EXPECT_EQ(stem.Direction, 0);
        EXPECT_EQ(stem.Ends[0].Beams(), 1);
    }
}

TEST(CStemFinderTest, TheDotOfAHeadOnALineIsFoundPastTheLineAboveIt) {
    // A dotted quarter on the second line (y 210), its dot in the space above; the dot's search box reaches up
    // to the middle line, which is as thick as the smallest dot when the lines are heavy.
    const struct {
        const char* name;
        int thickness;
    } cases[] = {{"thin lines", 2}, {"lines as thick as a dot", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDrawnStave s;
        s.entry.typicalBlack = 5 * c.thickness;
        test::DrawStave(s.page, 20, 680, kTop, 20, c.thickness);
        FilledHead(s.page, 300, 130);
        s.page.Fill(321, YOf(130) - 70, 324, YOf(130));
        s.page.Fill(332, YOf(131) - 3, 338, YOf(131) + 3);
        CStemTable table;
        s.LocateKept(table);
        ASSERT_EQ(table.Count(), 1);
        const CLocStem& stem = table.GetStem(0);
        ASSERT_EQ(stem.NoteCount, 1);
        EXPECT_EQ(stem.GetNote(0).position, 130);
        EXPECT_EQ(stem.DotCount, 1);
    }
}

TEST(CStemFinderTest, BothDotsOfADoubleDottedNoteAreFoundWhenTheShearShiftedTheLowerRowsOfOne) {
    // A double-dotted quarter in the third space. On a page turned straight by shears the rows of a dot are
    // shifted in steps: the lower rows of the second dot stand two columns right of its upper rows and reach
    // past the column where its middle row ends. It is still a dot standing free.
    TDrawnStave s;
    FilledHead(s.page, 300, 131);
    s.page.Fill(321, YOf(131) - 70, 324, YOf(131));
    s.page.Fill(332, YOf(131) - 3, 338, YOf(131) + 3);
    s.page.Fill(346, YOf(131) - 3, 352, YOf(131) + 1);
    s.page.Fill(348, YOf(131) + 1, 354, YOf(131) + 3);
    CStemTable table;
    s.LocateKept(table);
    ASSERT_EQ(table.Count(), 1);
    const CLocStem& stem = table.GetStem(0);
    ASSERT_EQ(stem.NoteCount, 1);
    EXPECT_EQ(stem.DotCount, 2);
}

// The page of a cut drawn as rows of '#' (black) and '.' (white), one row per word.
test::CTestBitmap PageOfCut(const char* cut) {
    std::vector<std::string> rows;
    std::istringstream lines(cut);
    for (std::string line; lines >> line;)
        rows.push_back(line);
    return test::FromRows(rows);
}

// Columns [x0, x1) and rows [y0, y1) of a corpus page.
test::CTestBitmap CutOfCorpusPage(const std::string& name, int x0, int y0, int x1, int y1) {
    const test::CTestBitmap page = test::LoadCorpusPage(name);
    test::CTestBitmap cut(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (page.Get(x, y))
                cut.Set(x - x0, y - y0, true);
    return cut;
}

// A stave cut from an engraved page, with its lines' rows and head widths as the page road measures them there.
struct TCutStave {
    TCutStave(const char* cut, int right, const std::array<int, 5>& lines, int spacing, int typicalBlack,
              int filledWidth, int openWidth)
        : TCutStave(PageOfCut(cut), right, lines, spacing, typicalBlack, filledWidth, openWidth) {}
    TCutStave(test::CTestBitmap bitmap, int right, const std::array<int, 5>& lines, int spacing, int typicalBlack,
              int filledWidth, int openWidth)
        : page(std::move(bitmap)), entry(test::StaveEntry(0, right, lines[0])), image(test::BuildImage(page)) {
        entry.spacing = spacing;
        entry.typicalBlack = typicalBlack;
        for (TStaveSample& sample : entry.samples)
            std::copy(lines.begin(), lines.end(), sample.y.begin());
        params.Setup(&entry, &page.desc, filledWidth, openWidth, false);
    }
    // The stem at `rect` after its head search.
    CLocStem Located(const TRect32& rect) {
        CLocStem stem;
        stem.StemRect = rect;
        stem.BoundsRect = rect;
        located = stem.LocateNotes(image, params);
        return stem;
    }
    test::CTestBitmap page;
    TStaveEntry entry;
    CRleImage image;
    CStaveParams params;
    int located = 0;
};

TEST(CStemFinderTest, AThinSlantedOpenHeadOnALineIsReadAtItsLine) {
    // A cut of the 200-dpi melody page (spacing 14): a half note on the fourth line right of a down stem. The
    // window half a step above reads the white between the top line and the head's outline as an interior
    // and scores as well as the head's own window; the head's window holds more of its ink.
    const char* const cut = R"(
        ............................................
        ............................................
        ............................................
        ############################################
        ############################################
        ..###.......................................
        ..###.......................................
        ..###.......................................
        ..###.......................................
        ..###.......................................
        ..###.........................##............
        ..###....................##########.........
        ..###.................#########..###........
        ..###................########.....##........
        ..###...............#######.......##........
        ..###..............######.........##........
        ############################################
        ############################################
        ############################################
        ..###............###.........######.........
        ..###............##.........######..........
        ..###............###......#######...........
        ..###............###....########............
        ..###............###..#########.............
        ..###............###########................
        ..###............###.##.....................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ############################################
        ############################################
        ############################################
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ############################################
        ############################################
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ..###............###........................
        ############################################
        ############################################
        .................###........................
        .................###........................
        .................###........................
        .................###........................
        .................###........................
        .................###........................
        ............................................
        ............................................
        ............................................
        ............................................
        ............................................
        ............................................
    )";
    TCutStave stave(cut, 44, {3, 17, 31, 44, 58}, 14, 12, 17, 18);
    const CLocStem stem = stave.Located({17, 16, 20, 66});
    ASSERT_EQ(stave.located, 1);
    ASSERT_EQ(stem.NoteCount, 1);
    EXPECT_EQ(stem.GetNote(0).position, 134);
    EXPECT_EQ(stem.GetNote(0).filled, 0);
}

TEST(CStemFinderTest, AWhiteSpeckInsideTheHeadAtAStemEndSplitsNoBeamsOffIt) {
    // A cut of the 300-dpi Leipzig pitch page in its photocopy form: an up stem (x 57) with its filled head on the
    // fourth ledger line below the stave. The copy left a white pixel inside the head, in the column half a space
    // left of the stem (x 45, row 180): that column's run through the head goes on across it, one head, too tall
    // for a beam (read as two beams, it kept the head windows above them and the note was lost).
    const struct {
        const char* name;
        bool speck;
    } cases[] = {{"as copied", true}, {"the speck filled", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page = CutOfCorpusPage("pitches-leipzig-300-photocopy", 150, 1320, 260, 1530);
        ASSERT_FALSE(page.Get(45, 180));
        if (!c.speck)
            page.Set(45, 180, true);
        TCutStave stave(std::move(page), 110, {12, 33, 55, 76, 97}, 22, 10, 24, 26);
        const CLocStem stem = stave.Located({57, 54, 59, 186});
        EXPECT_EQ(stem.Ends[1].Beams(), 0);
        ASSERT_EQ(stave.located, 1);
        ASSERT_EQ(stem.NoteCount, 1);
        EXPECT_EQ(stem.GetNote(0).position, 120);
        EXPECT_EQ(stem.GetNote(0).filled, 1);
    }
}

TEST(CStemFinderTest, AStemBesideALineInAColumnOfItsOwnReachesTheLine) {
    // A cut of the 300-dpi Petaluma pitch page turned by -1.5 degrees and turned back by shears: a quarter on the
    // middle line (row 47), its down stem in columns 5 and 6, a pixel to the left (4 and 5) on rows 71 to 82. Right
    // below the line the head begins a column to the right, so column 5 is white for five rows between the line
    // and the stem while column 6 runs on from the line into the stem: the line is no stave line past a gap
    // but where the stem begins, and the head's window on the line is looked at (the stem was cut at row 53,
    // and the note was lost). White across the stem, the same rows are a gap.
    const char* const cut = R"(
        ........................................
        ........................................
        ........................................
        ........................................
        ########################################
        ########################################
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........#...............................
        ########################################
        .........##.............................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ........................................
        ....................#########...........
        ..................#############.........
        ................################........
        ...............##################.......
        ..............###################.......
        .............####################.......
        ............#####################.......
        ...........#######################......
        ..........########################......
        .........########################.......
        ........#########################.......
        ........#########################.......
        .......###########################......
        ########################################
        ......###########################.......
        ......##########################........
        ......#########################.........
        ......#########################.........
        ......########################..........
        .....########################...........
        .....######################.............
        .....#####################..............
        .....####################...............
        .....###################................
        .....#################..................
        .....##.############....................
        .....##..#########......................
        .....##......#..........................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        ########################################
        ########################################
        .....##.................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        ....##..................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        ....###.................................
        ########################################
        ########################################
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        .....##.................................
        ......#.................................
        ........................................
        ........................................
        ........................................
        ........................................
    )";
    const struct {
        const char* name;
        bool gap;  // column 6 whitened on the five rows
        int top;
    } cases[] = {{"as turned back", false, 47}, {"white across the stem below the line", true, 53}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page = PageOfCut(cut);
        for (int y = 48; c.gap && y < 53; ++y)
            page.Set(6, y, false);
        TCutStave stave(std::move(page), 40, {4, 26, 47, 68, 89}, 22, 9, 24, 26);
        CStemFinder finder(stave.image);
        finder.SetStave(0);
        finder.FindStems(nullptr, stave.entry, nullptr,
                         {TRleRect{0, 0, 40, 1}, TRleRect{0, 1, 40, 100}, TRleRect{0, 100, 40, 121}});
        finder.PruneCandidates();
        ASSERT_EQ(finder.CandidateCount(), 1);
        const TRleRect& found = finder.Candidate(0);
        EXPECT_EQ(found.top, c.top);
        if (c.gap)
            continue;
        const CLocStem stem = stave.Located({found.left, found.top, found.right, found.bottom});
        ASSERT_EQ(stem.NoteCount, 1);
        EXPECT_EQ(stem.GetNote(0).position, 132);
    }
}

TEST(CStemFinderTest, TheBowlOfAFlatBesideAChordIsNoHead) {
    // A cut of the 200-dpi key page (spacing 10.5): the chord C, E flat, G flat on a down stem, its flats and the
    // natural in three columns. The window left of the stem on the top line holds the bottom of the upper flat's
    // bowl over white: it looks like an open head, but the flat's stem rises on its left two spaces above it.
    const char* const cut = R"(
        ...................................................
        ...................................................
        ...................................................
        ...................................................
        .................##................................
        .................##................................
        .................##................................
        .................##................................
        .................##................................
        .................##................................
        .................##................................
        .................##................................
        .................##................................
        .................##................................
        .................##................................
        .##..............##................................
        .##..............##................................
        .##..............##.#####............####..........
        .##..............#########.......##########........
        .##..............###...###......######....#........
        .##..............##....###.....#####......#........
        .##..............##....###....#####......##........
        .##..............##....###....###.......###........
        .##..............##....###...###.......####........
        .##..............##...###....##.......####.........
        .##..............##..###.....##.....######.........
        .##..............##.###......###..#######..........
        ###################################################
        ###################################################
        ###################################################
        .###...###...##..............#########....#........
        .##....###...##..............#######......#........
        .##....###...##..............######......##........
        .##....###...##..............####.......###........
        .##....###...##..............###.......####........
        .##...###....##..............###......####.........
        .##..###.....#######.........###....######.........
        .##.###......#######.........###..#######..........
        ###################################################
        ###################################################
        ..#..........##...##.........#########....#........
        .............##...##.........#######......#........
        .............##...##.........######......##........
        .............##...##.........####.......###........
        .............##...##.........###.......####........
        .............##...##.........###......####.........
        .............##...##.........###....######.........
        .............##...##.........###..#######..........
        ###################################################
        ###################################################
        .............#######.........###...................
        .............#######.........###...................
        .............#....##.........###...................
        ..................##.........###...................
        ..................##.........###...................
        ..................##.........###...................
        ..................##.........###...................
        ..................##.........###...................
        ###################################################
        ###################################################
        ###################################################
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        ###################################################
        ###################################################
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
        .............................###...................
    )";
    TCutStave stave(cut, 50, {28, 38, 48, 59, 69}, 10, 12, 11, 12);
    const CLocStem stem = stave.Located({29, 17, 32, 80});
    ASSERT_EQ(stave.located, 1);
    std::vector<std::pair<int, int>> heads;  // position and accidental, top first
    for (int k = 0; k < stem.NoteCount; ++k) {
        const TStemNote& n = stem.GetNote(stem.NoteOrderAt(k));
        heads.emplace_back(n.position, n.accidentalKind);
    }
    EXPECT_EQ(heads, (std::vector<std::pair<int, int>>{{137, 32}, {135, 32}, {133, 8}}));
}

TEST(CStemFinderTest, AChordOnOneStemKeepsEveryHead) {
    TDrawnStave s;
    for (int p : {128, 130, 132})
        FilledHead(s.page, 100, p);
    s.page.Fill(121, YOf(132) - 70, 124, YOf(128));
    CStemTable table;
    s.LocateKept(table);
    ASSERT_EQ(table.Count(), 1);
    const CLocStem& stem = table.GetStem(0);
    ASSERT_EQ(stem.NoteCount, 3);
    std::vector<int> positions;
    for (int k = 0; k < stem.NoteCount; ++k)
        positions.push_back(stem.GetNote(stem.NoteOrderAt(k)).position);
    EXPECT_EQ(positions, (std::vector<int>{132, 130, 128}));
}

TEST(CStemFinderTest, StrokesOfOneSpacingAreNoStemsAndOnePixelMoreIs) {
    const struct {
        const char* name;
        int length;
        int found;
    } cases[] = {{"one spacing", 20, 0}, {"one pixel more", 21, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(300, 300);
        page.Fill(100, 40, 103, 40 + c.length);
        const CRleImage image = test::BuildImage(page);
        TStaveEntry entry = test::StaveEntry(20, 280, 40);
        CStemFinder finder(image);
        finder.SetStave(0);
        finder.FindStems(nullptr, entry, nullptr,
                         {TRleRect{20, 30, 280, 35}, TRleRect{20, 35, 280, 130}, TRleRect{20, 130, 280, 140}});
        EXPECT_EQ(finder.CandidateCount(), c.found);
    }
}

// A stroke of one column, rows 40 to 140 beside a stave of spacing 20, against the located symbols it runs into: a
// fretboard diagram or a clef cuts it at its edge (the longer part kept when the symbol lies across its middle),
// the lists in that order each cutting once; a pedal mark or a dynamic it runs into cuts it likewise when no
// symbol of the list did. A stroke inside a symbol, or left no longer than a spacing, is no stem.
TEST(CStemFinderTest, StrokesRunningIntoClefsDiagramsPedalMarksAndDynamicsAreCutAtTheirEdges) {
    const TRect32 none{0, 0, 0, 0};
    const struct {
        const char* name;
        TRect32 guitar;
        TRect32 clef;
        TRect32 mark;
        int found;
        int top;
        int bottom;
    } cases[] = {
        {"nothing in its way", none, none, none, 1, 40, 140},
        {"a clef under its lower end", none, {90, 120, 130, 200}, none, 1, 40, 120},
        {"a clef over its upper end", none, {95, 10, 101, 60}, none, 1, 60, 140},
        {"a clef across its middle, the longer part below", none, {90, 70, 130, 90}, none, 1, 90, 140},
        {"a clef holding it whole", none, {80, 30, 130, 150}, none, 0, 0, 0},
        {"a clef leaving a spacing of it", none, {90, 60, 130, 200}, none, 0, 0, 0},
        {"a clef beside it", none, {105, 30, 130, 150}, none, 1, 40, 140},
        {"a dynamic under its lower end", none, none, {95, 125, 140, 160}, 1, 40, 125},
        {"a pedal mark holding it whole", none, none, {60, 20, 140, 160}, 0, 0, 0},
        {"a diagram above, then a clef below", {90, 20, 130, 50}, {90, 130, 130, 200}, none, 1, 50, 130},
        {"a diagram and a dynamic below: cut once by each list",
         {90, 130, 130, 200},
         none,
         {90, 110, 130, 128},
         1,
         40,
         110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(300, 300);
        page.Fill(100, 40, 103, 140);
        const CRleImage image = test::BuildImage(page);
        TStaveEntry entry = test::StaveEntry(20, 280, 40);
        std::vector<TRect32> guitar;
        std::vector<TRect32> clefs;
        if (!IsRectEmpty32(c.guitar))
            guitar.push_back(c.guitar);
        if (!IsRectEmpty32(c.clef))
            clefs.push_back(c.clef);
        CStemFinder finder(image);
        finder.SetStave(0);
        finder.SetTrimRects(guitar, clefs);
        finder.SetMarkFinder([&](TRect32& rect) {
            if (IsRectEmpty32(c.mark) || rect.right < c.mark.left || rect.left > c.mark.right ||
                rect.bottom < c.mark.top || rect.top > c.mark.bottom)
                return false;
            rect = c.mark;
            return true;
        });
        finder.FindStems(nullptr, entry, nullptr,
                         {TRleRect{20, 30, 280, 35}, TRleRect{20, 35, 280, 200}, TRleRect{20, 200, 280, 210}});
        EXPECT_EQ(finder.CandidateCount(), c.found);
        if (finder.CandidateCount() != c.found || c.found == 0)
            continue;
        EXPECT_EQ(finder.Candidate(0).top, c.top);
        EXPECT_EQ(finder.Candidate(0).bottom, c.bottom);
    }
}

// A stem of rows 40 to 140 whose trace bridges a white gap into a wide mark under it: the mark comes off however
// many pieces it falls into across the stem's columns, each bridged to the next by a gap (a dynamic's f: its hook,
// then its body), as long as they lie within one and a half spacings of the traced end.
TEST(CStemFinderTest, AMarkInPiecesPastAGapBelowAStemComesOffWhole) {
    const struct {
        const char* name;
        std::vector<TRect32> pieces;
    } cases[] = {
        {"one piece", {{90, 146, 116, 154}}},
        {"two pieces", {{92, 146, 118, 154}, {88, 158, 112, 166}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(300, 300);
        page.Fill(100, 40, 103, 140);
        for (const TRect32& piece : c.pieces)
            page.Fill(piece.left, piece.top, piece.right, piece.bottom);
        const CRleImage image = test::BuildImage(page);
        TStaveEntry entry = test::StaveEntry(20, 280, 40);
        CStemFinder finder(image);
        finder.SetStave(0);
        finder.FindStems(nullptr, entry, nullptr,
                         {TRleRect{20, 30, 280, 35}, TRleRect{20, 35, 280, 200}, TRleRect{20, 200, 280, 210}});
        std::vector<std::pair<int, int>> stems;  // top and bottom of the candidates in the stem's column
        for (int i = 0; i < finder.CandidateCount(); ++i)
            if (finder.Candidate(i).left >= 99 && finder.Candidate(i).left <= 101)
                stems.emplace_back(finder.Candidate(i).top, finder.Candidate(i).bottom);
        EXPECT_EQ(stems, (std::vector<std::pair<int, int>>{{40, 140}}));
    }
}

TEST(CStemFinderTest, StemEdgesLeaveOutLinesAndMarksPastAGapAndFollowAStemInSteps) {
    // Lines at 150, 170, 190, 210 and 230, two pixels thick; the trace bridges white gaps up to 6 pixels.
    const struct {
        const char* name;
        std::vector<TRect32> strokes;  // filled rectangles making up the stem
        TRleRect expected;
    } cases[] = {
        {"up stem ending 4 pixels below a line", {{100, 156, 103, 222}}, {100, 156, 103, 222}},
        {"down stem ending 4 pixels above a line", {{100, 158, 103, 226}}, {100, 158, 103, 226}},
        {"stem ending on a line takes the line", {{100, 152, 103, 222}}, {100, 150, 103, 222}},
        {"up stem 4 pixels under the leg of a bow",
         {{100, 176, 103, 226}, {86, 153, 106, 158}, {86, 158, 89, 172}, {100, 158, 103, 172}},
         {100, 176, 103, 226}},
        {"stem two steps of a pixel to the right",
         {{100, 156, 103, 176}, {101, 176, 104, 200}, {102, 200, 105, 222}},
         {101, 156, 104, 222}},
        {"stem two steps of a pixel to the left",
         {{102, 156, 105, 176}, {101, 176, 104, 200}, {100, 200, 103, 222}},
         {101, 156, 104, 222}},
        {"stem in steps of unequal length stands where its rows do on the mean",
         {{100, 156, 103, 171}, {101, 171, 104, 186}, {102, 186, 105, 222}},
         {101, 156, 104, 222}},
        // A page turned straight by whole-pixel shears can leave a stem in steps with no column in common.
        {"stem of two pixels stepping aside by two at once",
         {{102, 156, 104, 190}, {100, 190, 102, 222}},
         {102, 156, 104, 222}},
        {"stem stepping aside into the head it ends at",
         {{102, 156, 104, 200}, {100, 200, 102, 212}, {78, 211, 101, 229}},
         {102, 156, 104, 229}},
        // The step below the round head stands left of every column traced from the stem's edge: those rows
        // are white there, but they are the stem, not a gap before a mark; the stem reaches into the head as far
        // as its own columns do.
        {"down stem stepping aside by two just below its head",
         {{102, 161, 104, 226},
          {100, 153, 102, 161},
          {104, 141, 120, 143},
          {102, 143, 122, 145},
          {101, 145, 124, 155},
          {102, 155, 122, 157},
          {104, 157, 120, 159}},
         {102, 143, 104, 226}},
        // A mark above the stave raises the column profile two columns left of the stem; that column meets only
        // the stave lines, and its line probes the stem beside it. From the line-only column the stroke would be
        // two white columns wider and stand a pixel off.
        {"stroke probed from a line beside the stem starts at the stem",
         {{98, 104, 126, 116}, {100, 152, 103, 222}},
         {100, 150, 103, 222}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(300, 300);
        test::DrawStave(page, 20, 280, kTop, 20, 2);
        for (const TRect32& r : c.strokes)
            page.Fill(r.left, r.top, r.right, r.bottom);
        const CRleImage image = test::BuildImage(page);
        TStaveEntry entry = test::StaveEntry(20, 280, kTop);
        entry.typicalBlack = 10;
        CStemFinder finder(image);
        finder.SetStave(0);
        // The band above the stave is left empty: the scan of the stave's band starts above it.
        finder.FindStems(
            nullptr, entry, nullptr,
            {TRleRect{20, 90, 280, 100}, TRleRect{20, 100, 280, kTop + 88}, TRleRect{20, kTop + 88, 280, 290}});
        finder.PruneCandidates();
        ASSERT_EQ(finder.CandidateCount(), 1);
        const TRleRect& found = finder.Candidate(0);
        EXPECT_EQ(found.left, c.expected.left);
        EXPECT_EQ(found.right, c.expected.right);
        EXPECT_EQ(found.top, c.expected.top);
        EXPECT_EQ(found.bottom, c.expected.bottom);
    }
}

// A chord whose one stem joins heads on three staves, on a page turned straight by shears: the stem stands in
// steps two pixels apart with no column in common, so no column runs down it, and its heads on the staves below
// lie on the way. The stave at the top finds the whole stem, to the head at its lower end: the stem runs on through
// the heads in its middle, and a step of a stave line that widens its run by a row beside a line does not end it.
TEST(CStemFinderTest, AStemInStepsRunsOnThroughTheHeadsInItsMiddleToItsEnd) {
    test::CTestBitmap page(300, 700);
    test::DrawStave(page, 20, 280, kTop, 20, 2);
    for (int y = 120; y < 578; y += 40) {
        const int x = (y / 40) % 2 == 0 ? 100 : 102;
        page.Fill(x, y, x + 2, std::min(y + 40, 578));
    }
    page.Fill(78, 400, 104, 418);  // a head on the stem's way, standing on a stave below
    page.Fill(78, 560, 104, 578);  // the head at the stem's lower end
    // A step of a line at y 470 joining the stem on the row above it.
    page.Fill(20, 470, 280, 472);
    page.Fill(104, 469, 106, 470);
    const CRleImage image = test::BuildImage(page);
    TStaveEntry entry = test::StaveEntry(20, 280, kTop);
    entry.typicalBlack = 10;
    CStemFinder finder(image);
    finder.SetStave(0);
    finder.FindStems(
        nullptr, entry, nullptr,
        {TRleRect{20, 90, 280, 100}, TRleRect{20, 100, 280, kTop + 88}, TRleRect{20, kTop + 88, 280, 290}});
    finder.PruneCandidates();
    ASSERT_EQ(finder.CandidateCount(), 1);
    EXPECT_EQ(finder.Candidate(0).top, 120);
    EXPECT_EQ(finder.Candidate(0).bottom, 578);
}

TEST(CStemFinderTest, CandidatesOfOneColumnMergeAndTheListStopsAtItsCapacity) {
    const test::CTestBitmap page(100, 100);
    const CRleImage image = test::BuildImage(page);
    CStemFinder finder(image);
    finder.AddCandidate({50, 10, 53, 40});
    finder.AddCandidate({51, 30, 53, 90});  // same column, overlapping: one stem
    finder.AddCandidate({50, 95, 53, 99});  // same column, apart: a second candidate
    ASSERT_EQ(finder.CandidateCount(), 2);
    EXPECT_EQ(finder.Candidate(0).top, 95);
    EXPECT_EQ(finder.Candidate(1).top, 10);
    EXPECT_EQ(finder.Candidate(1).bottom, 90);

    CStemFinder full(image);
    for (int i = 0; i < CStemFinder::kCapacity; ++i)
        ASSERT_EQ(full.AddCandidate({static_cast<std::int16_t>(10 * i), 0, static_cast<std::int16_t>(10 * i + 2), 50}),
                  1);
    EXPECT_EQ(full.AddCandidate({-5, 0, -3, 50}), 0);
    EXPECT_EQ(full.CandidateCount(), CStemFinder::kCapacity);
    EXPECT_EQ(full.Candidate(0).left, 10 * (CStemFinder::kCapacity - 1));
}

TEST(CStemFinderTest, AStaveWithThreeHundredStrokesFillsItsTableAndStops) {
    TDrawnStave s;
    s.page = test::CTestBitmap(2000, 420);
    s.entry = test::StaveEntry(20, 1980, kTop);
    for (int k = 0; k < 300; ++k)
        s.page.Fill(30 + 6 * k, kTop - 20, 32 + 6 * k, kTop + 100);
    test::DrawStave(s.page, 20, 1980, kTop, 20, 2);
    s.image = test::BuildImage(s.page);
    s.bands[0] = {20, 40, 1980, kTop - 8};
    s.bands[1] = {20, kTop - 8, 1980, kTop + 88};
    s.bands[2] = {20, kTop + 88, 1980, 400};
    CStemTable table;
    EXPECT_THROW(s.Locate(table), CLocExc_NoEmptyStem);
    EXPECT_EQ(table.Count(), CStemTable::kFillLimit);
    table.AnalyseAllSides(s.image);
    EXPECT_EQ(table.AnalyseAllNotes(s.image), 0) << "bare strokes carry no heads";
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

TEST(CStemFinderTest, HeadWindowsOfAVeryLongStemCoverBothSidesToItsEnd) {
    TDrawnStave s;
    s.Build();
    CStaveParams params;
    params.Setup(&s.entry, &s.page.desc, 23, 25, false);
    CLocStem stem;
    stem.StemRect = {300, 5, 303, 415};
    const int count = stem.PlaceHeadWindows(s.image, params);
    ASSERT_EQ(count, 82);
    EXPECT_EQ(stem.Windows[0].side, 0);
    EXPECT_EQ(stem.Windows[41].side, 1) << "the right side gets as many windows as the left";
    EXPECT_EQ(stem.Windows[40].position, stem.Windows[81].position);
    EXPECT_GE(stem.Windows[81].rect.bottom, 415 - 23) << "down to the stem's lower end";
    CLocStem shortStem;
    shortStem.StemRect = {300, 150, 303, 200};
    EXPECT_LT(shortStem.PlaceHeadWindows(s.image, params), CLocStem::kWindows);
}

TEST(CStemFinderTest, TheWaveOfAnArpeggioBeforeAChordIsNoHead) {
    // A cut of the 600-dpi arpeggio page (spacing 41.5): an arpeggio two spaces tall before a chord of three half
    // notes on lines 2, 3 and 4, right of a down stem. Left of the stem in the space between lines 3 and 4 the
    // wave's thick upper stroke runs over white that the stem and the line below close off: read as a whole
    // window it looks like an open head, but its white lies only below the window's middle row.
    constexpr int kX = 3640;
    constexpr int kY = 2080;
    TCutStave stave(CutOfCorpusPage("arpeggios-600", kX, kY, 3840, 2420), 200,
                    {2133 - kY, 2175 - kY, 2216 - kY, 2258 - kY, 2299 - kY}, 42, 25, 42, 47);
    ASSERT_GT(stave.page.desc.width, 0);
    const CLocStem stem = stave.Located({3751 - kX, 2170 - kY, 3757 - kX, 2383 - kY});
    ASSERT_EQ(stave.located, 1);
    std::vector<std::pair<int, int>> heads;  // position and side (1 left of the stem), top first
    for (int k = 0; k < stem.NoteCount; ++k) {
        const TStemNote& n = stem.GetNote(stem.NoteOrderAt(k));
        heads.emplace_back(n.position, n.onLeft);
    }
    EXPECT_EQ(heads, (std::vector<std::pair<int, int>>{{134, 0}, {132, 0}, {130, 0}}));
}

TEST(CStemFinderTest, AChordOfThirdsAt200DpiKeepsItsHeadsNotTheWindowsBetweenThem) {
    // A cut of the 200-dpi key page (spacing 10.4): three heads in the spaces of the stave on an up stem, each
    // touching the next, searched with narrow windows (a filled-head mean of 8 pixels). The window between two
    // heads holds the lower half of one and the upper half of the other and scores above either, and the choice
    // by score alone keeps the two windows between the heads; the heads stand at the ends of the run of windows
    // and at every second one between.
    constexpr int kX = 990;
    constexpr int kY = 990;
    TCutStave stave(CutOfCorpusPage("keystreble-200", kX, kY, 1060, 1080), 70,
                    {1020 - kY, 1031 - kY, 1041 - kY, 1051 - kY, 1062 - kY}, 10, 12, 8, 9);
    ASSERT_GT(stave.page.desc.width, 0);
    const CLocStem stem = stave.Located({1032 - kX, 1003 - kY, 1035 - kX, 1060 - kY});
    ASSERT_EQ(stave.located, 1);
    EXPECT_EQ(test::Positions(stem), (std::vector<int>{133, 131, 129}));
}

TEST(CStemFinderTest, TwoTouchingHeadsOfAThirdAreNotReadAsOneHeadBetweenThem) {
    // Cuts of the 200-dpi page of chords whose stems join three staves, in the hand-written font (spacing 14.2):
    // two filled heads a third apart left of an up stem three pixels wide, touching. The head tests accept the two
    // heads and the window between them, which is all black and scores above both (on the lower stave above one
    // of them too); by score alone one head was read between the two. Each head fills its own window nearly as
    // well as the window between them fills its own.
    const struct {
        int x0, y0, x1, y1;        // the cut
        std::array<int, 5> lines;  // page rows
        int spacing;
        int typicalBlack;
        TRect32 stem;  // page pixels, ended at the lower head (the first runs on to the lowest stave)
        std::vector<int> positions;
    } chords[] = {
        {390, 200, 470, 340, {223, 237, 252, 266, 280}, 15, 7, {433, 200, 435, 301}, {128, 126}},
        {850, 420, 930, 522, {446, 460, 474, 488, 502}, 17, 6, {892, 420, 894, 482}, {133, 131}},
    };
    for (const auto& c : chords) {
        SCOPED_TRACE(c.x0);
        std::array<int, 5> lines{};
        for (std::size_t l = 0; l < lines.size(); ++l)
            lines[l] = c.lines[l] - c.y0;
        TCutStave stave(CutOfCorpusPage("spans-petaluma-200", c.x0, c.y0, c.x1, c.y1), c.x1 - c.x0, lines, c.spacing,
                        c.typicalBlack, 16, 18);
        ASSERT_GT(stave.page.desc.width, 0);
        const CLocStem stem =
            stave.Located({c.stem.left - c.x0, c.stem.top - c.y0, c.stem.right - c.x0, c.stem.bottom - c.y0});
        ASSERT_EQ(stave.located, 1);
        EXPECT_EQ(test::Positions(stem), c.positions);
    }
}

TEST(CStemFinderTest, AChordOnALedgerLineAbove200DpiNoiseKeepsEveryHead) {
    // Cuts of the 200-dpi tenor key page with noise (spacing 10.4): chords on the ledger line above the stave, the
    // top line and the fourth line, right of a down stem, each head with an accidental before it.
    // - Filled heads after sharps: the upper bar of the top sharp lies where the ledger line is looked for left of
    //   the stem, a little above the printed line that the strip right of the stem finds. Read at the bar, every
    //   window above the stave stands half a step too high: the top head is taken a step low and the head below
    //   it lost.
    // - Open heads after flats: the ledger line, thicker than the stave's lines on this page, fills most of the
    //   top head's small window; read as part of the head's fill it hides the head's white.
    const struct {
        int x0, y0, x1, y1;        // the cut
        std::array<int, 5> lines;  // page rows
        int typicalBlack;          // of the stave
        TRect32 stem;              // page pixels
        int filled;                // the heads' kind
    } chords[] = {
        {600, 30, 760, 150, {78, 89, 99, 109, 120}, 12, {673, 65, 676, 126}, 1},
        {660, 440, 800, 560, {493, 504, 514, 525, 535}, 13, {727, 480, 730, 541}, 0},
    };
    for (const auto& c : chords) {
        SCOPED_TRACE(c.x0);
        std::array<int, 5> lines{};
        for (std::size_t l = 0; l < lines.size(); ++l)
            lines[l] = c.lines[l] - c.y0;
        TCutStave stave(CutOfCorpusPage("keystenor-200-noise", c.x0, c.y0, c.x1, c.y1), c.x1 - c.x0, lines, 11,
                        c.typicalBlack, 12, 14);
        ASSERT_GT(stave.page.desc.width, 0);
        const CLocStem stem =
            stave.Located({c.stem.left - c.x0, c.stem.top - c.y0, c.stem.right - c.x0, c.stem.bottom - c.y0});
        ASSERT_EQ(stave.located, 1);
        EXPECT_EQ(test::Positions(stem), (std::vector<int>{138, 136, 134}));
        for (int k = 0; k < stem.NoteCount; ++k)
            EXPECT_EQ(stem.GetNote(k).filled, c.filled);
    }
}

// Each stroke of the stemless-200 page's whole-note stacks (cut with the stave of those stacks) is searched as a
// stem: none keeps a head.
void ExpectNoStemOnStemless200(const TRect32 (&stems)[3]) {
    constexpr int kY = 1020;
    const std::array<int, 5> lines{1043 - kY, 1056 - kY, 1070 - kY, 1084 - kY, 1098 - kY};
    for (const TRect32& r : stems) {
        SCOPED_TRACE(r.left);
        const int x0 = r.left - 40;
        TCutStave stave(CutOfCorpusPage("stemless-200", x0, kY, r.left + 40, 1150), 80, lines, 15, 12, 16, 17);
        ASSERT_GT(stave.page.desc.width, 0);
        const CLocStem stem = stave.Located({r.left - x0, r.top - kY, r.right - x0, r.bottom - kY});
        EXPECT_EQ(stave.located, 0);
        EXPECT_EQ(stem.NoteCount, 0);
    }
}

TEST(CStemFinderTest, TheRimsOfAStackOfWholeNotesAreNoStem) {
    // Cuts of the 200-dpi page of notes without stems (spacing 15): chords of whole notes on three lines, whose
    // rings touch. Their right rims make one black column as long as the stack, which the finder takes for a stem
    // and beside which the rings pass for open heads; but those "heads" reach the top of an up stem that runs on
    // below them, the wrong end for their direction, so the stem keeps no head and the rings stay for the search
    // of heads without a stem.
    const TRect32 stems[] = {
        {177, 1078, 180, 1120},    // positions 130, 128, 126
        {1006, 1050, 1009, 1092},  // 134, 132, 130
        {1421, 1092, 1426, 1133},  // 128, 126, 124
    };
    ExpectNoStemOnStemless200(stems);
}

TEST(CStemFinderTest, AStrokeItsHeadsCoverFromEndToEndIsNoStem) {
    // The same rims, cut short to the rows between the top ring's top and the bottom ring's bottom: as short a
    // stroke as the upright of a dynamic's letter between two staves, whose hooks pass for open heads. The heads
    // reach the top of the up stem, which does not run on below them, but they cover it at both ends: a stem with
    // no free end is no note's.
    const TRect32 stems[] = {
        {177, 1082, 180, 1114},
        {1006, 1054, 1009, 1086},
        {1421, 1096, 1426, 1128},
    };
    ExpectNoStemOnStemless200(stems);
}

TEST(CStemFinderTest, AStrokeItsHeadsLeaveNoFreeEndIsNoStem) {
    // Strokes of stacked whole notes and breves that run on past their heads by a few pixels at both ends: the
    // left rims of two touching rings at 200 dpi, and the side bars of a chord of breves at 200 and 300 dpi,
    // beside which the heads pass for open heads. A note's stem runs on past its heads at one end at least by a
    // quarter of the stave height (14 pixels at 200 dpi, 21 at 300); these leave at most 6, so they keep no head
    // and the heads stay for the search of heads without a stem.
    const struct {
        const char* page;
        int y0, y1;                // rows of the cut; its columns are the stroke's 40 either side
        std::array<int, 5> lines;  // page rows
        int spacing, typicalBlack, filledWidth, openWidth;
        TRect32 stroke;  // page pixels
    } strokes[] = {
        {"stemless-200", 1020, 1150, {1043, 1056, 1070, 1084, 1098}, 15, 12, 16, 17, {577, 1079, 582, 1105}},
        {"stemless-200", 1930, 2060, {1956, 1970, 1984, 1998, 2012}, 15, 12, 16, 17, {786, 1960, 789, 2008}},
        {"stemless-300", 2900, 3080, {2934, 2955, 2976, 2997, 3017}, 21, 11, 24, 27, {1134, 2941, 1138, 3012}},
    };
    for (const auto& c : strokes) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.stroke.left));
        std::array<int, 5> lines{};
        for (std::size_t l = 0; l < lines.size(); ++l)
            lines[l] = c.lines[l] - c.y0;
        const int x0 = c.stroke.left - 40;
        TCutStave stave(CutOfCorpusPage(c.page, x0, c.y0, c.stroke.left + 40, c.y1), 80, lines, c.spacing,
                        c.typicalBlack, c.filledWidth, c.openWidth);
        ASSERT_GT(stave.page.desc.width, 0);
        const CLocStem stem =
            stave.Located({c.stroke.left - x0, c.stroke.top - c.y0, c.stroke.right - x0, c.stroke.bottom - c.y0});
        EXPECT_EQ(stave.located, 0);
        EXPECT_EQ(stem.NoteCount, 0);
    }
}

TEST(CStemFinderTest, TheBarBesideABreveChordTakesNoHeadOfIt) {
    // Cuts of the 300-dpi page of notes without stems (spacing 21), clean and with noise: a chord of breves on
    // the second, third and fourth lines, between two upright bars. The windows left of the right bar hold the
    // middle of each breve, whose interior runs on past the window's far edge: the ring a hollow head closes
    // inside its window is not there, so the bar keeps no head and the chord stays for the search of heads
    // without a stem. The cut reaches far enough left to hold the whole breve in the windows' profiles.
    for (const char* page : {"stemless-300", "stemless-300-noise"}) {
        SCOPED_TRACE(page);
        const int x0 = 1099;
        const int y0 = 2900;
        const std::array<int, 5> lines{2934 - y0, 2955 - y0, 2976 - y0, 2997 - y0, 3017 - y0};
        TCutStave stave(CutOfCorpusPage(page, x0, y0, 1219, 3080), 120, lines, 21, 11, 24, 27);
        ASSERT_GT(stave.page.desc.width, 0);
        const CLocStem stem = stave.Located({1179 - x0, 2941 - y0, 1183 - x0, 3012 - y0});
        EXPECT_EQ(stave.located, 0);
        EXPECT_EQ(stem.NoteCount, 0);
    }
}

}  // namespace
}  // namespace corv
