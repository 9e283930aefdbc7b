// The false-stem pass on drawn staves: strokes of the clef, a time signature's digit, an accidental beside the next
// note and the small note of a tempo mark leave the table; notes of the stave, above it with their ledger line or
// drawn full size, stay. Each page also holds three ordinary notes, which give the stave its typical head and stem.

#include "recognition/notes/FalseStems.h"

#include "StemTestSupport.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;
using test::TDrawnHead;

// The stave's lines lie at rows 150, 170, .. 230 from x 100 to 780: staff position p stands at row
// 150 + (136 - p) * 10.
constexpr int kTop = 150;
constexpr int kLinesLeft = 100;

int RowOf(int position) {
    return kTop + (kBottomLinePosition + 8 - position) * 10;
}

// A stem drawn on the page and recorded: its stroke `width` wide at x from `top` to `bottom`, and one head
// `headWidth` x `headHeight` centred on `position`, left of an up stem or right of a down stem. The record's head
// rectangle is the search's window: 24 wide and 18 tall, beside the stem.
struct TStroke {
    int x;
    int top;
    int bottom;
    int position;
    bool up = true;
    int width = 3;
    int headWidth = 24;
    int headHeight = 20;
    bool filled = true;
};

CLocStem Draw(CTestBitmap& page, const TStroke& s) {
    const int y = RowOf(s.position);
    page.Fill(s.x, s.top, s.x + s.width, s.bottom);
    const int left = s.up ? s.x - s.headWidth : s.x + s.width;
    page.Fill(left, y - s.headHeight / 2, left + s.headWidth, y + s.headHeight / 2);
    if (!s.filled)
        page.Fill(left + 5, y - s.headHeight / 4, left + s.headWidth - 5, y + s.headHeight / 4, false);
    CLocStem stem = test::DrawnStem(s.x, s.top, s.bottom, {TDrawnHead{s.position, y - 9, s.up, s.filled, 18}});
    stem.StemRect.right = s.x + s.width;
    stem.Direction = s.up ? 0 : 1;
    if (!s.up) {
        // The head window lies right of the whole stroke.
        TStemNote& n = stem.GetNote(0);
        n.head = {s.x + s.width, y - 9, s.x + s.width + 24, y + 9};
        stem.UpdateBounds(true);
    }
    return stem;
}

// The x of the stems left in the table after the pass over a page holding `strokes` and the three ordinary notes
// at x 300, 500 and 700, each drawn after `extra` ink and before `over` ink.
std::vector<int> StemsLeft(const std::vector<TStroke>& strokes, const std::vector<TRect32>& extra = {},
                           const std::vector<TRect32>& over = {}, const std::vector<TRect32>& clefs = {}) {
    CTestBitmap page(800, 400);
    test::DrawStave(page, kLinesLeft, 780, kTop);
    for (const TRect32& r : extra)
        page.Fill(r.left, r.top, r.right, r.bottom);
    std::vector<TStroke> all = strokes;
    for (const int x : {300, 500, 700})
        all.push_back({x, RowOf(132) - 70, RowOf(132) + 5, 132});
    std::vector<CLocStem> stems;
    for (const TStroke& s : all)
        stems.push_back(Draw(page, s));
    for (const TRect32& r : over)
        page.Fill(r.left, r.top, r.right, r.bottom);
    std::stable_sort(stems.begin(), stems.end(),
                     [](const CLocStem& a, const CLocStem& b) { return a.StemRect.left > b.StemRect.left; });
    const CRleImage image = test::BuildImage(page);
    TStaveEntry entry = test::StaveEntry(kLinesLeft, 780, kTop);
    entry.typicalBlack = 10;  // five lines two pixels thick
    CStemTable table;
    table.Params().staveHeight = test::kStemTestStaveHeight;
    table.Params().entry = &entry;
    for (std::size_t i = 0; i < stems.size(); ++i)
        table.InsertAt(static_cast<int>(i), stems[i]);
    const int before = table.Count();
    const int removed = RemoveFalseStems(table, image, clefs);
    EXPECT_EQ(before - removed, table.Count());
    std::vector<int> left;
    for (int i = 0; i < table.Count(); ++i)
        left.push_back(table.GetStem(i).StemRect.left);
    return left;
}

bool Kept(const std::vector<int>& left, int x) {
    return std::find(left.begin(), left.end(), x) != left.end();
}

TEST(FalseStemsTest, StrokesOfOtherSignsLeaveTheStaveAndItsNotesStay) {
    const int high = RowOf(139);  // a note there stands on the stave's first ledger line above
    const TRect32 ledger{370, RowOf(138) - 1, 406, RowOf(138) + 1};
    const struct {
        const char* name;
        TStroke stroke;
        std::vector<TRect32> extra;
        bool kept;
    } cases[] = {
        {"an ordinary note", {400, RowOf(130) - 70, RowOf(130) + 5, 130}, {}, true},
        {"the tempo mark's small note above the stave", {400, high - 55, high + 4, 139, true, 3, 19, 17}, {}, false},
        {"a small note with a short stem and a full head", {400, high - 55, high + 4, 139}, {}, false},
        {"a small head on a full stem", {400, high - 70, high + 4, 139, true, 3, 19, 17}, {}, false},
        {"a full-size note above the stave without its ledger line", {400, high - 70, high + 4, 139}, {}, true},
        {"a note of the stave above it with its ledger line", {400, high - 70, high + 4, 139}, {ledger}, true},
        {"a small note with its ledger line", {400, high - 55, high + 4, 139, true, 3, 19, 17}, {ledger}, true},
        {"an open head among the clef's strokes", {150, RowOf(134) - 40, RowOf(130) + 20, 130, true, 4}, {}, false},
        {"the upright of a time signature's digit", {400, RowOf(136), RowOf(130) + 9, 130, true, 10}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> left = StemsLeft({c.stroke}, c.extra);
        EXPECT_EQ(Kept(left, c.stroke.x), c.kept);
        EXPECT_TRUE(Kept(left, 300) && Kept(left, 500) && Kept(left, 700)) << "the ordinary notes stay";
    }
}

TEST(FalseStemsTest, ANoteRightOfAClefLocatedWhereACutStaveBeginsStays) {
    // A page turned back straight whose edge cut into the stave's start: the lines begin at the cut (x 100), and
    // the clef's right part stands there (to x 130). The note at 150 stands within four spacings of where the
    // lines begin, but right of the clef located there: it is no stroke of the clef.
    const TStroke note{150, RowOf(130) - 5, RowOf(130) + 65, 130, false};
    const TRect32 clefInk{100, RowOf(138), 130, RowOf(124)};
    const struct {
        const char* name;
        std::vector<TRect32> clefs;
        bool kept;
    } cases[] = {
        {"the clef located left of the stroke", {clefInk}, true},
        {"no clef located", {}, false},
        {"a located clef reaching past the stroke's left edge", {{100, RowOf(138), 152, RowOf(124)}}, false},
        {"a clef located on the stave above", {{100, RowOf(150), 130, RowOf(140)}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> left = StemsLeft({note}, {clefInk}, {}, c.clefs);
        EXPECT_EQ(Kept(left, note.x), c.kept);
        EXPECT_TRUE(Kept(left, 300) && Kept(left, 500) && Kept(left, 700)) << "the ordinary notes stay";
    }
}

TEST(FalseStemsTest, AnUprightOfASmallCClefInsideTheStaveIsNoStem) {
    // The smaller C clef of a clef change, three spacings tall (rows 160 .. 220): a thick upright 8 pixels wide
    // and a thin one 3 wide, 3 pixels apart, the clef's upper curl read as an open head right of them. Either
    // upright may be taken for the stem. The ordinary stems are 3 pixels wide.
    const int top = 160;
    const int bottom = 220;
    const TStroke thin{400, top, bottom, 133, false, 3, 24, 20, false};
    const TStroke thick{389, top, bottom, 133, false, 8, 24, 20, false};
    const struct {
        const char* name;
        TStroke stroke;
        TRect32 beside;  // the other upright
        bool kept;
    } cases[] = {
        {"the thin upright, the thick one left of it", thin, {389, top, 397, bottom}, false},
        {"the thick upright, the thin one right of it", thick, {400, top, 403, bottom}, false},
        {"the thick upright farther than half a spacing away", thin, {380, top, 388, bottom}, true},
        {"two uprights as thin as stems", thin, {394, top, 397, bottom}, true},
        {"beside the thick upright on only a third of the rows", thin, {389, top, 397, top + 20}, true},
        {"a filled head", {400, top, bottom, 133, false, 3, 24, 20, true}, {389, top, 397, bottom}, true},
        {"running on two and a half spacings past its head",
         {400, top, bottom + 30, 133, false, 3, 24, 20, false},
         {389, top, 397, bottom + 30},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> left = StemsLeft({c.stroke}, {c.beside});
        EXPECT_EQ(Kept(left, c.stroke.x), c.kept);
        EXPECT_TRUE(Kept(left, 300) && Kept(left, 500) && Kept(left, 700)) << "the ordinary notes stay";
    }
}

TEST(FalseStemsTest, AnAccidentalsStrokeWhoseHeadHoldsTheNextNoteIsNoStem) {
    // The stroke at 400 with a window right of it over the down stem at 412 and that stem's head: only the
    // stroke goes. Alone, the same stroke with its head stays.
    const TStroke stroke{400, RowOf(134) - 9, RowOf(134) + 40, 134, false, 2, 10, 4};
    const TStroke next{412, RowOf(133) - 9, RowOf(133) + 60, 133, false};
    const std::vector<int> both = StemsLeft({stroke, next});
    EXPECT_FALSE(Kept(both, 400));
    EXPECT_TRUE(Kept(both, 412));
    EXPECT_TRUE(Kept(StemsLeft({stroke}), 400)) << "no stem inside its head";
}

TEST(FalseStemsTest, AnOpenHeadWithAStrokeThroughItIsTheBowlOfAnotherSign) {
    // The left flat of a double flat: its stroke at 400 with the bowl right of it read as an open head, and the
    // right flat's stroke through the bowl's middle. Only a stroke reaching past both edges of the head says so.
    const int y = RowOf(131);
    const TStroke flat{400, y - 40, y + 10, 131, false, 3, 24, 20, false};
    const struct {
        const char* name;
        TRect32 stroke;
        bool kept;
    } cases[] = {
        {"a stroke through the bowl past both edges", {412, y - 30, 415, y + 14}, false},
        {"a stroke ending inside the head", {412, y - 30, 415, y + 4}, true},
        {"a stroke beside the head", {440, y - 30, 443, y + 14}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kept(StemsLeft({flat}, {}, {c.stroke}), 400), c.kept);
    }
}

}  // namespace
}  // namespace corv
