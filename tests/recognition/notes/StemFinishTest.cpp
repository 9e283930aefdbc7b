// The finishing of a stem: which stems leave and which heads go, the stem trimmed to its heads, the fermata
// rectangle other searches ask about, and heads of a stem that reach into the neighbouring stave.

#include "StemTestSupport.h"
#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/CStemTable.h"
#include "recognition/notes/StemFinish.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

constexpr int kStaveHeight = test::kStemTestStaveHeight;

using test::BlankPage;
using test::Positions;

struct THead {
    int position;
    int top;
    bool filled = true;
    int height = 20;
};

// An up stem at x 100 .. 103 from `top` to `bottom` with heads left of it, stored highest first.
CLocStem UpStem(int top, int bottom, const std::vector<THead>& heads) {
    std::vector<test::TDrawnHead> drawn;
    for (const THead& h : heads)
        drawn.push_back({h.position, h.top, true, h.filled, h.height});
    return test::DrawnStem(100, top, bottom, drawn);
}

CStaveParams Params() {
    return test::DrawnStaveParams();
}

TEST(StemFinishTest, FinishKeepsOrRemovesStemsAndHeads) {
    // (3h + 4) / 8 = 30 with h = 80: the longest stem that is too short.
    const struct {
        const char* name;
        CLocStem stem;
        int removed;
        std::vector<int> kept;  // positions of the heads left, top first, when the stem stays
        int filled = 1;         // HasFilledHead afterwards
    } cases[] = {
        {"two filled heads under three open ones: the open heads go first",
         UpStem(40, 240, {{140, 120, false}, {138, 140, false}, {136, 160, false}, {134, 180}, {132, 200}}),
         0,
         {134, 132}},
        {"only open heads stay", UpStem(40, 240, {{134, 180, false}, {132, 200, false}}), 0, {134, 132}, 0},
        {"a stem exactly (3h + 4) / 8 long", UpStem(100, 130, {{134, 105}, {132, 115}}), 1, {}},
        {"one pixel longer", UpStem(100, 131, {{134, 105}, {132, 115}}), 0, {134, 132}},
        {"a short stem reaching farther below its heads than above", UpStem(100, 150, {{134, 100}, {132, 110}}), 1, {}},
        {"a single head just under the free end", UpStem(100, 240, {{132, 110}}), 1, {}},
        {"a single head a quarter stave below the free end", UpStem(100, 240, {{132, 120}}), 0, {132}},
        {"no heads", UpStem(100, 240, {}), 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = c.stem;
        EXPECT_EQ(stem.Finish(BlankPage(), Params(), false), c.removed);
        if (c.removed == 0) {
            EXPECT_EQ(Positions(stem), c.kept);
            EXPECT_EQ(stem.HasFilledHead, c.filled);
            EXPECT_EQ(stem.MarkFlags, 0u);  // a blank page has no marks
        }
    }
}

TEST(StemFinishTest, TheLedgerLinesOfHeadsOutsideTheStaveAreLeftForTheTenutoClearing) {
    // Without a stave entry the top line is row 0 and the bottom line row 80: position p lies at (136 - p) * 10.
    const struct {
        const char* name;
        CLocStem stem;
        int count;
        TRect32 rect;  // the heads' columns 76 .. 100 widened by a quarter head each side
    } cases[] = {
        {"a head in the space below the stave has none", UpStem(0, 100, {{127, 80}}), 0, {}},
        {"a head in the space below the first ledger line stands on it",
         UpStem(0, 120, {{125, 100}}),
         1,
         {70, 100, 106, 101}},
        {"a head on the second ledger line", UpStem(0, 130, {{124, 110}}), 2, {70, 100, 106, 121}},
        {"a chord counts the lines of its farthest head",
         UpStem(0, 150, {{132, 30}, {126, 90}, {122, 130}}),
         3,
         {70, 100, 106, 141}},
        {"a head in the space above the stave has none", UpStem(-100, -20, {{137, -20}}), 0, {}},
        {"a head on the first ledger line above", UpStem(-100, -10, {{138, -30}}), 1, {70, -20, 106, -19}},
        {"heads inside the stave have none", UpStem(0, 80, {{132, 30}, {130, 50}}), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = c.stem;
        ASSERT_EQ(stem.Finish(BlankPage(), Params(), false), 0);
        EXPECT_EQ(stem.LedgerCount, c.count);
        const TRect32& r = stem.LedgerRect;
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
    }
}

TEST(StemFinishTest, AMarkBelowTheStaveWithLettersOnBothSidesIsPartOfTheLyrics) {
    const struct {
        const char* name;
        const char* page;
        TRect32 mark;
        int clearRow;
        bool letters;
    } cases[] = {
        {"the v of \"above\" read as a marcato", "melody-300", {1066, 446, 1093, 470}, 405, true},
        {"the w of \"water\" read as a marcato", "melody-300", {1582, 446, 1606, 470}, 405, true},
        {"an engraved marcato below a head", "marks-300", {625, 304, 645, 326}, 301, false},
        {"an engraved marcato across the bottom line", "marks-300", {1191, 782, 1211, 804}, 800, false},
        {"the same with the line's rows counted", "marks-300", {1191, 782, 1211, 804}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CTestBitmap page = test::LoadCorpusPage(c.page);
        ASSERT_GT(page.desc.width, 0);
        EXPECT_EQ(IsAmongLetters(test::BuildImage(page), c.mark, 24, c.clearRow), c.letters);
    }
}

TEST(StemFinishTest, ADotWithAnUprightStrokeJustUnderItIsTheDotOfAnI) {
    const struct {
        const char* name;
        const char* page;
        TRect32 dot;
        bool letter;
    } cases[] = {
        // Under the beamed end of a down stem; only the ascender of an l stands beside it.
        {"the dot of the i of \"hill\"", "melody-300", {1249, 434, 1255, 439}, true},
        {"a staccato below a head under the stave", "marks-300", {806, 310, 814, 318}, false},
        {"a staccato below a head in the second stave", "marks-300", {1327, 569, 1335, 577}, false},
        {"no dot at all", "marks-300", {806, 318, 806, 318}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CTestBitmap page = test::LoadCorpusPage(c.page);
        ASSERT_GT(page.desc.width, 0);
        EXPECT_EQ(IsLetterDot(test::BuildImage(page), c.dot), c.letter);
    }
}

TEST(StemFinishTest, FilledHeadsOnFlagStrokesNearTheFreeEndGoButOneStays) {
    const struct {
        const char* name;
        std::vector<THead> heads;
        std::vector<int> kept;
    } cases[] = {
        // Heads 40 tall: all six lie within 1.5 head heights of the stem top.
        {"six heads on the strokes",
         {{144, 110, true, 40},
          {142, 120, true, 40},
          {140, 130, true, 40},
          {138, 140, true, 40},
          {136, 150, true, 40},
          {134, 160, true, 40}},
         {134}},
        // 20 tall: only the heads within 30 pixels of the top.
        {"heads farther down stay",
         {{144, 110}, {142, 120}, {140, 130}, {138, 140}, {136, 150}, {134, 160}},
         {138, 136, 134}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = UpStem(100, 250, c.heads);
        stem.StrokeCount = 1;
        stem.StrokeRect = {76, 100, 120, 300};
        EXPECT_EQ(stem.Finish(BlankPage(), Params(), false), 0);
        EXPECT_EQ(Positions(stem), c.kept);
        // Trimmed: the up stem now ends at its lowest head's bottom.
        EXPECT_EQ(stem.StemRect.bottom, stem.NotesRect.bottom);
        EXPECT_EQ(stem.StemRect.top, 100);
    }
    // Without flag strokes no head is taken for one.
    CLocStem plain = UpStem(100, 250, cases[0].heads);
    EXPECT_EQ(plain.Finish(BlankPage(), Params(), false), 0);
    EXPECT_EQ(plain.NoteCount, 6);
}

TEST(StemFinishTest, APointIsNearAFermataWithinHalfItsSizeAround) {
    // The mark's rectangle is 100 .. 120 across and 50 .. 60 down: near is 90 .. 130 and 45 .. 65.
    const struct {
        const char* name;
        unsigned flags;
        int index;  // where the rectangle is stored
        TRect32 rect;
        bool near;
    } cases[] = {
        {"inside the widened fermata above", kMarkFermataAbove, 2, {95, 46, 125, 64}, true},
        {"the widened fermata's own corners", kMarkFermataAbove, 2, {90, 45, 129, 64}, true},
        {"left corner beyond it", kMarkFermataAbove, 2, {85, 46, 125, 64}, false},
        {"bottom corner beyond it", kMarkFermataAbove, 2, {95, 46, 125, 66}, false},
        {"a fermata below", kMarkFermataBelow, 3, {95, 46, 125, 64}, true},
        {"the rectangle without its bit", kMarkAccentAbove, 2, {95, 46, 125, 64}, false},
        {"another mark's rectangle", kMarkFermataAbove | kMarkStaccatoAbove, 10, {95, 46, 125, 64}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem;
        stem.MarkFlags = c.flags;
        stem.SetMarkRect(c.index, {100, 50, 120, 60});
        EXPECT_EQ(stem.IsNearEndMark(c.rect), c.near);
    }
    CLocStem stem;
    EXPECT_THROW(stem.SetMarkRect(CLocStem::kMarks, {}), CLocExc_BadNum);
}

TEST(StemFinishTest, HeadsInTheNeighbouringStaveTakeItsPositionsAndSide) {
    // The other stave: lines at 400, 420, .. 480; a step is 10 pixels.
    TStaveEntry entry;
    entry.samples[0].y[0] = 400;
    entry.sampleCount = 2;
    CStaveParams other = Params();
    other.entry = &entry;
    CLocStem none;
    CLocStem overlapping = UpStem(0, 600, {{140, 421}, {150, 500}});  // its last entry is never asked
    CLocStem lastOnly = UpStem(0, 600, {{140, 421}});
    const struct {
        const char* name;
        std::vector<THead> heads;  // this stem's heads, highest first
        const CLocStem* other;
        int fromTop;
        std::vector<int> positions;  // top first
        std::vector<int> hints;
        int reachTop = 1;  // the rows nearer the other stave than any other; empty unless given
        int reachBottom = 0;
    } cases[] = {
        {"a head on the lower stave's third space, from its lines",
         {{60, 290}, {58, 420}},
         &none,
         0,
         {60, 133},
         {0, 1}},
        {"the other stem's head it overlaps", {{60, 290}, {58, 420}}, &overlapping, 0, {60, 140}, {0, 1}},
        {"the other stem's last head is not asked", {{60, 290}, {58, 420}}, &lastOnly, 0, {60, 133}, {0, 1}},
        {"a head in the stave above, by its bottom space", {{200, 460}, {130, 600}}, &none, 1, {129, 130}, {-1, 0}},
        {"a head half a head above the top line", {{60, 280}, {58, 380}}, &none, 0, {60, 137}, {0, 1}},
        {"a head farther above", {{60, 280}, {58, 379}}, &none, 0, {60, 58}, {0, 0}},
        {"the last head visited stays on its stave", {{140, 410}, {138, 430}}, &none, 0, {140, 132}, {0, 1}},
        {"a single head", {{58, 420}}, &none, 0, {58}, {0}},
        // Heads on ledger lines in the gap, on the other stave's half of it.
        {"a head on the ledger line above it, nearer it than the own stave",
         {{60, 280}, {58, 369}},
         &none,
         0,
         {60, 138},
         {0, 1},
         330,
         600},
        {"the same head beyond the middle of the gap", {{60, 280}, {58, 369}}, &none, 0, {60, 58}, {0, 0}, 385, 600},
        {"a head on the ledger line below the stave above, counted down from its bottom line",
         {{200, 491}, {130, 650}},
         &none,
         1,
         {126, 130},
         {-1, 0},
         320,
         560},
        {"a head in the space below that ledger line",
         {{200, 501}, {130, 650}},
         &none,
         1,
         {125, 130},
         {-1, 0},
         320,
         560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = UpStem(0, 700, c.heads);
        stem.CrossStaffMark = 1;
        stem.AssignCrossStaffPositions(*c.other, other, c.fromTop, c.reachTop, c.reachBottom);
        EXPECT_EQ(stem.CrossStaffMark, 0);
        EXPECT_EQ(Positions(stem), c.positions);
        std::vector<int> hints;
        for (int k = 0; k < stem.NoteCount; ++k)
            hints.push_back(stem.GetNote(stem.NoteOrderAt(k)).builderHint);
        EXPECT_EQ(hints, c.hints);
    }
}

TEST(StemFinishTest, ThePagePassesFinishEveryStemAndRemoveTheRejected) {
    CStemTable table;
    table.Params().staveHeight = kStaveHeight;
    table.InsertAt(0, UpStem(40, 240, {{134, 180}, {132, 200}}));
    table.InsertAt(1, UpStem(100, 130, {{134, 105}, {132, 115}}));  // too short
    table.InsertAt(2, UpStem(40, 240, {{136, 160}, {134, 180}}));
    EXPECT_EQ(FinishStems(table, BlankPage(), false), 1);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(Positions(table.GetStem(0)), (std::vector<int>{134, 132}));
    EXPECT_EQ(Positions(table.GetStem(1)), (std::vector<int>{136, 134}));
}

}  // namespace
}  // namespace corv
