// Chord diagrams drawn by hand above a stave (line spacing 20 at 300 dpi, unit 4): strings 20 apart, fret lines
// 20 apart under a heavier nut, dots in the cells, thick rings over open strings. The search finds and reads them
// as the preferred number of strings allows; the reader's record, its refusals and its line tables are checked on
// their own, and a barre arc is measured on an engraved page.

#include "recognition/notes/CChordDiagramFinder.h"

#include "TestPages.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/StaveZones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

constexpr int kGap = 20;        // between strings and between fret lines
constexpr int kStaveTop = 300;  // the stave's top line
constexpr int kNutTop = 150;

struct TDrawnDiagram {
    int left = 100;
    int strings = 6;
    int lines = 5;            // fret lines, the nut included
    std::vector<int> dots{};  // per string: the cell of its dot (1 the cell under the nut), 0 none
    std::set<int> open{};     // strings with a ring above the nut
    std::set<int> missing{};  // strings not drawn
    std::set<int> above{};    // strings drawn on 10 rows above the nut
};

int StringX(const TDrawnDiagram& d, int k) {
    return d.left + k * kGap;
}

void Disc(CTestBitmap& page, int cx, int cy, double outer, double inner) {
    for (int y = cy - 10; y <= cy + 10; ++y)
        for (int x = cx - 10; x <= cx + 10; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            if (r <= outer && r >= inner)
                page.Set(x, y, true);
        }
}

// The grid with its nut's first row at kNutTop; strings end on the last fret line.
void Draw(CTestBitmap& page, const TDrawnDiagram& d) {
    const int right = StringX(d, d.strings - 1) + 2;
    const int bottom = kNutTop + (d.lines - 1) * kGap + 2;
    page.Fill(d.left, kNutTop, right, kNutTop + 4);
    for (int j = 1; j < d.lines; ++j)
        page.Fill(d.left, kNutTop + j * kGap, right, kNutTop + j * kGap + 2);
    for (int k = 0; k < d.strings; ++k) {
        if (!d.missing.contains(k))
            page.Fill(StringX(d, k), kNutTop - (d.above.contains(k) ? 10 : 0), StringX(d, k) + 2, bottom);
        const int cell = k < static_cast<int>(d.dots.size()) ? d.dots[static_cast<std::size_t>(k)] : 0;
        if (cell > 0)
            Disc(page, StringX(d, k) + 1, kNutTop + (cell - 1) * kGap + kGap / 2 + 2, 6.5, 0);
        if (d.open.contains(k))
            Disc(page, StringX(d, k) + 1, kNutTop - 12, 7.5, 3.5);
    }
}

// The stave below the diagrams, alone on the page, at the table's cursor.
TSystemTable StaveTable(int top = kStaveTop) {
    TSystemTable table;
    table.count = 1;
    table.entries[0] = test::StaveEntry(20, 780, top);
    table.cursor = 0;
    table.above = -1;
    table.below = -1;
    return table;
}

std::vector<TChordDiagram> Find(const CTestBitmap& page, int strings, TSystemTable table = StaveTable(),
                                int* listed = nullptr) {
    const CRleImage image = test::BuildImage(page);
    CChordDiagramFinder finder(image, 4, strings);
    TStaveZones zones;
    ComputeStaveZones(table, 4, image.Height(), zones);
    std::vector<TChordDiagram> found;
    finder.FindChordDiagrams(table, zones, found);
    if (listed)
        *listed = finder.Diagrams().Count();
    return found;
}

std::vector<int> Words(const TChordDiagram& d) {
    std::vector<int> words;
    for (int k = 0; k < d.chord.StringCount(); ++k)
        words.push_back(d.chord.strings[static_cast<std::size_t>(k)]);
    return words;
}

struct TRecordCase {
    const char* what;
    TDrawnDiagram drawn;
    int size;                // 0: nothing read
    std::vector<int> words;  // lowest string first
};

TEST(CChordDiagramFinderTest, DrawnDiagramsGiveTheirRecords) {
    const std::vector<TRecordCase> cases = {
        {"six strings, five fret lines", {}, 0x65, {0, 0, 0, 0, 0, 0}},
        {"four strings", {.strings = 4}, 0x45, {0, 0, 0, 0}},
        {"four fret lines", {.lines = 4}, 0x64, {0, 0, 0, 0, 0, 0}},
        {"three fret lines store nothing", {.lines = 3}, 0, {}},
        // A dot in the cell under the nut is fret 1; 0x10 alone is an open string.
        {"dots in the first and third cells", {.dots = {0, 3, 0, 0, 1, 0}}, 0x65, {0, 0x13, 0, 0, 0x11, 0}},
        {"open rings", {.open = {0, 3, 5}}, 0x65, {0x10, 0, 0, 0x10, 0, 0x10}},
        {"dots and rings", {.dots = {0, 3, 2, 0, 1, 0}, .open = {0, 3, 5}}, 0x65, {0x10, 0x13, 0x12, 0x10, 0x11, 0x10}},
        {"a string drawn on above the nut is open", {.above = {1}}, 0x65, {0, 0x10, 0, 0, 0, 0}},
        {"a string missing inside the grid", {.dots = {0, 0, 0, 2}, .missing = {2}}, 0x65, {0, 0, 0, 0x12, 0, 0}},
    };
    for (const TRecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBitmap page(800, 450);
        Draw(page, c.drawn);
        const std::vector<TChordDiagram> found = Find(page, 0);
        if (c.size == 0) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].chord.size, c.size);
        EXPECT_EQ(Words(found[0]), c.words);
        EXPECT_FALSE(found[0].barre);
        EXPECT_LE(found[0].rect.left, c.drawn.left);
        EXPECT_GE(found[0].rect.right, StringX(c.drawn, c.drawn.strings - 1) + 1);
    }
}

TEST(CChordDiagramFinderTest, ThePreferredNumberOfStringsChoosesTheGroupsRead) {
    struct TCase {
        int strings;
        int preference;
        bool read;
    };
    for (const TCase& c : std::vector<TCase>{
             {5, 6, false}, {5, 5, true}, {5, 0, true}, {6, 6, true}, {4, 6, false}, {4, 4, true}, {6, -1, true}}) {
        SCOPED_TRACE(std::to_string(c.strings) + " strings, preference " + std::to_string(c.preference));
        CTestBitmap page(800, 450);
        Draw(page, {.strings = c.strings});
        int listed = -1;
        const std::vector<TChordDiagram> found = Find(page, c.preference, StaveTable(), &listed);
        EXPECT_EQ(found.size(), c.read ? 1U : 0U);
        EXPECT_EQ(listed, c.read ? 1 : 0);
        if (c.read) {
            EXPECT_EQ(found[0].chord.StringCount(), c.strings);
        }
    }
}

TEST(CChordDiagramFinderTest, TwoDiagramsAboveOneStaveAreBothRead) {
    CTestBitmap page(800, 450);
    Draw(page, {.left = 100, .dots = {0, 3}});
    Draw(page, {.left = 400, .strings = 4, .open = {1}});
    const std::vector<TChordDiagram> found = Find(page, 0);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(Words(found[0]), (std::vector<int>{0, 0x13, 0, 0, 0, 0}));
    EXPECT_EQ(Words(found[1]), (std::vector<int>{0, 0x10, 0, 0}));
}

TEST(CChordDiagramFinderTest, StrokesTooShortForADiagramFindNothing) {
    // Strings 3 fret gaps of 12 long do not reach 2.25 line spacings of black in any column.
    CTestBitmap page(800, 450);
    for (int k = 0; k < 6; ++k)
        page.Fill(100 + k * kGap, kNutTop, 102 + k * kGap, kNutTop + 38);
    for (int j = 0; j < 4; ++j)
        page.Fill(100, kNutTop + j * 12, 202, kNutTop + j * 12 + 2);
    int listed = -1;
    EXPECT_TRUE(Find(page, 0, StaveTable(), &listed).empty());
    EXPECT_EQ(listed, 0);
}

TEST(CChordDiagramFinderTest, ADiagramReachingTheStavesSecondLineIsRefused) {
    CTestBitmap page(800, 450);
    const TDrawnDiagram drawn;
    Draw(page, drawn);
    const CRleImage image = test::BuildImage(page);
    CChordDiagramFinder finder(image, 4, 0);
    const TRleRect rect{100, kNutTop, 202, kNutTop + 4 * kGap + 2};
    for (const int secondLine : {kNutTop + 4 * kGap + 2, kNutTop + 4 * kGap + 1}) {
        // The last fret line's rows are [230, 232): its end reaches a second line at 231, not one at 232.
        const TSystemTable table = StaveTable(secondLine - 20);
        std::vector<TChordDiagram> found;
        const int result = finder.ReadChordDiagram(table, rect, kGap, found);
        const bool reaches = secondLine < kNutTop + 4 * kGap + 2;
        EXPECT_EQ(result == 0, reaches) << secondLine;
        EXPECT_EQ(found.empty(), reaches) << secondLine;
    }
}

TEST(CChordDiagramFinderTest, SplittingRunsNeverFillsTheListPastItsEnd) {
    // Every run of a full list holds two strokes: splitting would add an entry per run.
    const TRleRect band{0, 0, 3000, 100};
    std::vector<int> profile(3000, 0);
    TStrokeRunList list;
    for (int x = 10; list.NextFree() + 4 <= kStrokeRunListWords; x += 10) {
        profile[static_cast<std::size_t>(x)] = profile[static_cast<std::size_t>(x + 1)] = 60;
        profile[static_cast<std::size_t>(x + 5)] = profile[static_cast<std::size_t>(x + 6)] = 60;
        ASSERT_TRUE(list.Append(x - 1, 9, 60, 0));
    }
    const CRleImage image = test::BuildImage(CTestBitmap(64, 64));
    CChordDiagramFinder finder(image, 4, 0);
    finder.SplitColumnRuns(20, band, profile, list);
    EXPECT_LE(list.NextFree(), kStrokeRunListWords);
    EXPECT_GT(list.Count(), 0);
}

TEST(CChordDiagramFinderTest, SplittingARunKeepsItsStrokes) {
    // A run of two strokes 20 apart becomes two entries at their columns.
    const TRleRect band{0, 0, 100, 100};
    std::vector<int> profile(100, 0);
    for (int x : {30, 31, 50, 51})
        profile[static_cast<std::size_t>(x)] = 70;
    for (int x = 32; x < 50; ++x)
        profile[static_cast<std::size_t>(x)] = 50;  // a fret line joins them into one run of the threshold
    TStrokeRunList list;
    list.Append(30, 22, 70, 0);
    const CRleImage image = test::BuildImage(CTestBitmap(64, 64));
    CChordDiagramFinder(image, 4, 0).SplitColumnRuns(20, band, profile, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.w[4], 30);
    EXPECT_EQ(list.w[8], 50);
}

TDiagramLines Lines(const std::vector<int>& starts, int thickness = 2) {
    TDiagramLines lines;
    for (int s : starts) {
        lines.e[static_cast<std::size_t>(lines.Next())] = {static_cast<std::int16_t>(s),
                                                           static_cast<std::int16_t>(s + thickness)};
        ++lines.e[0][0];
    }
    return lines;
}

std::vector<int> Starts(const TDiagramLines& lines) {
    std::vector<int> starts;
    for (int i = 1; i < lines.Next(); ++i)
        starts.push_back(lines.e[static_cast<std::size_t>(i)][0]);
    return starts;
}

TEST(CChordDiagramFinderTest, RegularizingLinesMendsTheGrid) {
    struct TCase {
        const char* what;
        std::vector<int> starts;
        std::vector<int> expected;
    };
    const std::vector<TCase> cases = {
        {"a regular grid stays", {100, 120, 140, 160}, {100, 120, 140, 160}},
        {"a missing line is inserted", {100, 120, 160, 180}, {100, 120, 140, 160, 180}},
        {"two crowded lines at the start go", {100, 106, 112, 132, 152, 172}, {112, 132, 152, 172}},
        {"a line between two close ones goes", {100, 120, 131, 140, 160}, {100, 120, 140, 160}},
    };
    const CRleImage image = test::BuildImage(CTestBitmap(64, 64));
    const CChordDiagramFinder finder(image, 4, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDiagramLines lines = Lines(c.starts);
        finder.RegularizeLines(lines, 20);
        EXPECT_EQ(Starts(lines), c.expected);
    }
}

TEST(CChordDiagramFinderTest, RegularizingAFullTableInsertsNoMoreThanItHolds) {
    // Eighteen lines 40 apart: every gap asks for a line between, but the table has one slot left.
    std::vector<int> starts;
    for (int k = 0; k < 18; ++k)
        starts.push_back(100 + 40 * k);
    starts.insert(starts.begin() + 1, 120);  // makes 20 the gap most lines share
    starts.pop_back();
    TDiagramLines lines = Lines(starts);
    ASSERT_EQ(lines.Next(), TDiagramLines::kWalkLimit);
    const CRleImage image = test::BuildImage(CTestBitmap(64, 64));
    CChordDiagramFinder(image, 4, 0).RegularizeLines(lines, 20);
    EXPECT_LE(lines.Next(), TDiagramLines::kEntries);
    EXPECT_EQ(lines.e[0][0], lines.Next());
}

TEST(CChordDiagramFinderTest, TracingARingMeasuresItsOuterAndInnerEdges) {
    CTestBitmap page(200, 200);
    Disc(page, 100, 100, 7.5, 3.5);
    const CRleImage image = test::BuildImage(page);
    const CChordDiagramFinder finder(image, 4, 0);
    int bottom = 0;
    for (int y = 100; y < 120; ++y)
        bottom = page.Get(100, y) ? y : bottom;
    TRingTrace ring;
    EXPECT_EQ(finder.TraceRingAbove({90, static_cast<std::int16_t>(bottom), 110, static_cast<std::int16_t>(bottom + 1)},
                                    kGap, ring),
              0);
    EXPECT_EQ(ring.y[3], bottom + 1);
    EXPECT_LT(ring.y[0], ring.y[1]);
    EXPECT_LT(ring.y[1], ring.y[2]);
    EXPECT_LT(ring.y[2], ring.y[3]);
    EXPECT_NEAR(ring.y[0], 93, 1);
    EXPECT_LT(ring.x[0], ring.x[1]);
    EXPECT_LT(ring.x[1], ring.x[2]);
    EXPECT_LT(ring.x[2], ring.x[3]);
    EXPECT_NEAR(ring.x[0], 93, 1);
    EXPECT_NEAR(ring.x[3], 108, 1);
}

TEST(CChordDiagramFinderTest, TracingARingRefusesWideStrokesAndLongTops) {
    const CRleImage image = [] {
        CTestBitmap page(300, 200);
        page.Fill(20, 100, 60, 103);  // a stroke 40 wide: b or more
        Disc(page, 200, 100, 7.5, 3.5);
        page.Fill(198, 40, 203, 93);  // the ring's top runs on upwards for more than 2b rows
        return test::BuildImage(page);
    }();
    const CChordDiagramFinder finder(image, 4, 0);
    TRingTrace wide;
    finder.TraceRingAbove({10, 102, 70, 103}, kGap, wide);
    EXPECT_EQ(wide.x, (std::array<int, 4>{}));
    EXPECT_EQ(wide.y, (std::array<int, 4>{}));
    TRingTrace tall;
    finder.TraceRingAbove({190, 107, 210, 108}, kGap, tall);
    EXPECT_EQ(tall.y[0], 0);
}

// The barre of the fourth diagram of the engraved page (from the sixth string to the first, over the nut): the
// arc's left x is its left end's, its right x the last column of its right end, nearest the first string's left
// edge.
TEST(CChordDiagramFinderTest, ABarreArcReachesFromTheFirstToTheLastBarredString) {
    const CTestBitmap page = test::LoadCorpusPage("fretboard-300");
    ASSERT_GT(page.desc.width, 0);
    const CRleImage image = test::BuildImage(page);
    CChordDiagramFinder finder(image, image.Unit(), 6);
    TSystemTable table;
    table.count = 1;
    table.cursor = 0;
    // The diagram above the first staff's fourth bar: its strings stand from x 2031 to 2137; the nut is its first
    // row black nearly across them (the arc above is shorter).
    int nut = 0;
    for (int y = 100; y < 200 && nut == 0; ++y) {
        int black = 0;
        for (int x = 2020; x < 2140; ++x)
            black += page.Get(x, y) ? 1 : 0;
        nut = black > 100 ? y : 0;
    }
    ASSERT_GT(nut, 0);
    const int u = image.Unit();
    TRleRect band{2020, static_cast<std::int16_t>(nut - u - 3 * 21 / 2), 2150, static_cast<std::int16_t>(nut - u)};
    ASSERT_EQ(finder.FindBarreArc(band, 21), 1);
    std::vector<int> strings;  // left edges of the six strings
    for (int x = 2020; x < 2150; ++x)
        if (page.Get(x, nut + 30) && !page.Get(x - 1, nut + 30))
            strings.push_back(x);
    ASSERT_EQ(strings.size(), 6U);
    EXPECT_NEAR(band.left, strings.front(), 6);
    EXPECT_NEAR(band.right, strings.back(), 6);
    EXPECT_LT(band.top, band.bottom);
    EXPECT_LE(band.bottom, nut);
}

}  // namespace
}  // namespace corv
