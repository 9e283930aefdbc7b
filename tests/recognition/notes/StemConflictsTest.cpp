// Conflicts between neighbouring stems: a chord read from both of its sides, the stems of two voices sharing a
// head, a flag taken for a stem, a stem through an accidental, the chain of a chord's heads and the white gap
// that ends a stem.

#include "StemTestSupport.h"
#include "TestPages.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace corv {
namespace {

constexpr int kStaveHeight = test::kStemTestStaveHeight;  // heads 20 tall, 24 wide

using test::BlankPage;
using test::Positions;
using THead = test::TDrawnHead;

// A stem at x .. x + 3 from `top` to `bottom` pointing in `direction`, with heads beside it, stored as the note
// search leaves them: the left heads first, each side from the highest position down.
CLocStem StemAt(int x, int top, int bottom, int direction, std::vector<THead> heads) {
    std::stable_sort(heads.begin(), heads.end(), [](const THead& a, const THead& b) {
        return a.left != b.left ? a.left : a.position > b.position;
    });
    CLocStem stem = test::DrawnStem(x, top, bottom, heads);
    stem.Direction = direction;
    return stem;
}

CStaveParams Params() {
    return test::DrawnStaveParams();
}

TEST(StemConflictsTest, TheHeadChainKeepsAChordAndDropsWhatBreaksIt) {
    const struct {
        const char* name;
        CLocStem stem;
        std::vector<int> kept;
    } cases[] = {
        {"a chord of thirds on an up stem", StemAt(100, 40, 240, 0, {{134, 180, true}, {132, 200, true}}), {134, 132}},
        {"a second: the upper head right of an up stem",
         StemAt(100, 40, 240, 0, {{133, 190, false}, {132, 200, true}}),
         {133, 132}},
        {"a head far right of an up stem", StemAt(100, 40, 240, 0, {{136, 170, false}, {132, 200, true}}), {132}},
        {"a head below an up stem's lowest on the wrong side",
         StemAt(100, 40, 240, 0, {{134, 180, true}, {130, 220, false}}),
         {134}},
        {"one head on the wrong side of a down stem", StemAt(100, 40, 240, 1, {{134, 40, true}}), {}},
        {"two heads at one position", StemAt(100, 40, 240, 1, {{134, 40, false}, {134, 40, true}}), {134}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = c.stem;
        const int before = stem.NoteCount;
        EXPECT_EQ(stem.PruneHeadChain(nullptr), c.kept.size() < static_cast<std::size_t>(before) ? 1 : 0);
        EXPECT_EQ(Positions(stem), c.kept);
    }
    // With marks, only marked heads may go.
    CLocStem stem = StemAt(100, 40, 240, 0, {{136, 170, false}, {132, 200, true}});
    std::array<int, CLocStem::kNotes> marks{};
    EXPECT_EQ(stem.PruneHeadChain(&marks), 0);
    EXPECT_EQ(stem.NoteCount, 2);
}

TEST(StemConflictsTest, TwoUpStemsReadingOneChordKeepTheRightOne) {
    const CStaveParams params = Params();
    const CRleImage& image = BlankPage();
    // The real stem right of the heads, and the heads' left edges taken for a second stem with them on its right.
    // Whichever of the two asks, the left one goes.
    for (const bool realAsks : {true, false}) {
        SCOPED_TRACE(realAsks ? "the real stem asks" : "the edge asks");
        CLocStem real = StemAt(124, 40, 220, 0, {{134, 180, true}, {132, 200, true}});
        CLocStem edge = StemAt(97, 40, 220, 0, {{134, 180, false}, {132, 200, false}});
        int out = -1;
        CLocStem& asking = realAsks ? real : edge;
        EXPECT_EQ(asking.ResolveSharedHeads(realAsks ? edge : real, out, image, params), 1);
        EXPECT_EQ(out, realAsks ? 0 : 1);
    }
}

TEST(StemConflictsTest, EqualUpStemsLoseLeftAndEqualDownStemsLoseRight) {
    const CStaveParams params = Params();
    const CRleImage& image = BlankPage();
    // Two short stems (no length point) with heads on both sides: equal scores, decided by their places; the
    // loser has heads on both sides and gives up the wrong side only.
    CLocStem right = StemAt(110, 150, 195, 0, {{133, 170, false}, {132, 180, true}});
    CLocStem left = StemAt(100, 150, 195, 0, {{133, 170, false}, {132, 180, true}});
    ASSERT_EQ(right.EndScore(params, left), 0);
    ASSERT_EQ(left.EndScore(params, right), 0);
    int out = -1;
    EXPECT_EQ(right.ResolveSharedHeads(left, out, image, params), 0);
    EXPECT_EQ(right.NoteCount, 2);
    EXPECT_EQ(Positions(left), (std::vector<int>{132}));  // the left stem lost its right head

    // A down stem's second: the upper head right of it, the lower one left.
    CLocStem downRight = StemAt(110, 40, 85, 1, {{140, 40, false}, {139, 50, true}});
    CLocStem downLeft = StemAt(100, 40, 85, 1, {{140, 40, false}, {139, 50, true}});
    ASSERT_EQ(downRight.EndScore(params, downLeft), downLeft.EndScore(params, downRight));
    EXPECT_EQ(downLeft.ResolveSharedHeads(downRight, out, image, params), 0);
    EXPECT_EQ(Positions(downRight), (std::vector<int>{140}));  // the right stem lost its left head
    EXPECT_EQ(downLeft.NoteCount, 2);
}

// A long down stem found whole, and once more from a head in its middle to its end (a stem in steps on a
// straightened page), both starting in one column: neither lies right of the other, and whichever asks, the piece
// goes with its heads, the whole stem keeps all of them.
TEST(StemConflictsTest, APieceOfAStemStartingInItsColumnGivesWayToTheWholeStem) {
    const CStaveParams params = Params();
    const CRleImage& image = BlankPage();
    for (const bool wholeAsks : {true, false}) {
        SCOPED_TRACE(wholeAsks ? "the whole stem asks" : "the piece asks");
        CLocStem whole =
            StemAt(100, 40, 400, 1, {{140, 40, false}, {138, 60, false}, {120, 240, false}, {118, 260, false}});
        CLocStem piece = StemAt(100, 240, 400, 1, {{120, 240, false}, {118, 260, false}});
        ASSERT_EQ(whole.EndScore(params, piece), piece.EndScore(params, whole));
        int out = -1;
        CLocStem& asking = wholeAsks ? whole : piece;
        EXPECT_EQ(asking.ResolveSharedHeads(wholeAsks ? piece : whole, out, image, params), 1);
        EXPECT_EQ(out, wholeAsks ? 0 : 1);
        EXPECT_EQ(Positions(whole), (std::vector<int>{140, 138, 120, 118}));
    }
}

TEST(StemConflictsTest, AnUpAndADownStemSharingTheirOnlyHeadBothStay) {
    const CStaveParams params = Params();
    const CRleImage& image = BlankPage();
    CLocStem up = StemAt(124, 20, 200, 0, {{132, 180, true}});
    CLocStem down = StemAt(97, 180, 360, 1, {{132, 180, false}});
    int out = -1;
    EXPECT_EQ(up.ResolveSharedHeads(down, out, image, params), 0);
    EXPECT_EQ(up.NoteCount, 1);
    EXPECT_EQ(down.NoteCount, 1);
}

TEST(StemConflictsTest, TwoVoicesClaimingTheSameHeadsShareThemOut) {
    const CStaveParams params = Params();
    const CRleImage& image = BlankPage();
    // An up stem and a down stem both read a chord of two heads; the up stem keeps the lower, at its bottom end,
    // and the down stem the upper, at its top end.
    CLocStem up = StemAt(124, 20, 200, 0, {{134, 180, true}, {132, 200, true}});
    CLocStem down = StemAt(97, 180, 360, 1, {{134, 180, false}, {132, 200, false}});
    ASSERT_EQ(up.EndScore(params, down), down.EndScore(params, up));
    int out = -1;
    EXPECT_EQ(up.ResolveSharedHeads(down, out, image, params), 0);
    EXPECT_EQ(Positions(up), (std::vector<int>{132}));
    EXPECT_EQ(Positions(down), (std::vector<int>{134}));
}

TEST(StemConflictsTest, HeadsOnEachOtherAtTwoPositionsLeaveEqualStemsAlone) {
    const CStaveParams params = Params();
    const CRleImage& image = BlankPage();
    // The stroke of an accidental left of a down stem's head, read as a down stem whose head sits half a
    // spacing higher: both look like stems, and the place alone does not tell which is real.
    CLocStem real = StemAt(130, 100, 260, 1, {{133, 100, false}});
    CLocStem stroke = StemAt(115, 80, 220, 1, {{134, 90, false}});
    ASSERT_EQ(real.EndScore(params, stroke), stroke.EndScore(params, real));
    int out = -1;
    EXPECT_EQ(stroke.ResolveSharedHeads(real, out, image, params), 0);
    EXPECT_EQ(real.NoteCount, 1);
    EXPECT_EQ(stroke.NoteCount, 1);
}

TEST(StemConflictsTest, AFlagTakenForAStemLeaves) {
    const CStaveParams params = Params();
    CLocStem stem = StemAt(100, 40, 200, 0, {{132, 180, true}});
    stem.StrokeCount = 1;
    stem.StrokeRect = {103, 40, 123, 90};
    stem.UpdateBounds(true);
    // The flag's upright part just right of the stem, with an "open head" beside it.
    CLocStem flag = StemAt(110, 45, 200, 0, {{132, 180, true, false}});
    int out = -1;
    EXPECT_EQ(stem.ClipByFlagStrokes(flag, out, params), 1);
    EXPECT_EQ(out, 0);
    // Farther right, the flag's stroke only costs the neighbour the open head it crosses.
    CLocStem other = StemAt(120, 60, 200, 1, {{136, 80, true, false}, {132, 180, true}});
    stem.StrokeRect = {103, 40, 123, 100};
    out = -1;
    EXPECT_EQ(stem.ClipByFlagStrokes(other, out, params), 0);
    EXPECT_EQ(Positions(other), (std::vector<int>{132}));
}

TEST(StemConflictsTest, AStemThroughASharpIsCutThereAndLeavesWhenShort) {
    const CStaveParams params = Params();
    CLocStem note = StemAt(200, 40, 200, 0, {{132, 180, true}});
    note.GetNote(0).accidentalKind = 1;
    note.GetNote(0).accidental = {140, 160, 160, 220};
    const struct {
        const char* name;
        CLocStem stroke;
        int result;
    } cases[] = {
        // The sharp's upright stroke read as a stem with a head: cut to 20 pixels, under 3/4 of the stave.
        {"the sharp's own stroke", StemAt(150, 140, 230, 0, {{132, 200, true}}), 1},
        // A long stem reaching into the sharp from above keeps its part above it and its head there.
        {"a long stem above the sharp", StemAt(150, 20, 170, 1, {{140, 20, false}}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stroke = c.stroke;
        int out = -1;
        EXPECT_EQ(note.ClipByAccidental(stroke, out, params), c.result);
        EXPECT_EQ(out, 0);  // the stroke lies left: the other of the note's stem
        if (c.result == 0) {
            EXPECT_EQ(stroke.StemRect.bottom, 160);
            EXPECT_EQ(stroke.NoteCount, 1);
        }
    }
}

// A key signature's box clears the accidentals a head took from it, but not one standing within a head width of its
// head, which belongs to the head: there the search stops with the out flag.
TEST(StemConflictsTest, AKeyBoxClearsTheAccidentalsTakenFromItButNotOneBesideItsHead) {
    const TRect32 key{300, 100, 400, 200};  // up to the stem; the heads lie right of it
    const struct {
        const char* name;
        int gap;          // from the accidental's right edge to its head's left edge
        bool meets;       // the accidental meets the key's box
        int result, out;  // of ClearAccidentalsIn
        bool cleared;
    } cases[] = {
        {"a key's sharp far left of the head", 40, true, 1, 0, true},
        {"a sharp a head width left of the head", 24, true, 1, 0, true},
        {"a sharp close to the head", 23, true, 1, 1, false},
        {"a sharp clear of the key", 40, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = StemAt(400, 40, 180, 1, {{132, 160, false}});
        TStemNote& note = stem.GetNote(0);
        ASSERT_EQ(note.head.right - note.head.left, 24);
        const int right = note.head.left - c.gap;
        const int top = c.meets ? 150 : 210;
        note.accidentalKind = 128;
        note.accidental = {right - 14, top, right, top + 40};
        int out = -1;
        EXPECT_EQ(stem.ClearAccidentalsIn(key, out), c.result);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(note.accidentalKind, c.cleared ? -1 : 128);
        EXPECT_EQ(note.accidental.right == 0, c.cleared);
    }
}

// A symbol read elsewhere over a head's dots (a staccato, a rest's dot) takes them: a single dot, or dots covered over
// more than three quarters of their width, go; of several dots covered only at their right end, the part left of the
// symbol stays and counts the dots that fit in it. A stem without dots keeps whatever its heads carry.
TEST(StemConflictsTest, ASymbolOverAHeadsDotsTakesWhatItCovers) {
    const struct {
        const char* name;
        int dots;         // on the head, over `dotsBox`
        TRect32 dotsBox;  // dots 6 pixels tall and wide, 5 apart
        bool tallied;     // the stem's dot count taken from its heads
        TRect32 symbol;   // the rectangle handed over
        int result;       // of ClearDotsIn
        int dotsAfter;    // on the head
        int rightAfter;   // of the head's dots rectangle (0 when cleared)
    } cases[] = {
        {"a single dot partly covered", 1, {430, 107, 436, 113}, true, {434, 100, 450, 120}, 1, 0, 0},
        {"two dots, the right one and the gap before it covered",
         2,
         {430, 107, 447, 113},
         true,
         {439, 100, 460, 120},
         1,
         1,
         439},
        {"two dots covered over most of their width", 2, {430, 107, 447, 113}, true, {433, 100, 460, 120}, 1, 0, 0},
        {"three dots, the last and a bit of the middle one covered",
         3,
         {430, 107, 458, 113},
         true,
         {446, 100, 470, 120},
         1,
         2,
         446},
        {"a symbol clear of the dots", 2, {430, 107, 447, 113}, true, {450, 100, 470, 120}, 0, 2, 447},
        {"a stem whose dot count was never tallied", 1, {430, 107, 436, 113}, false, {430, 100, 450, 120}, 0, 1, 436},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = StemAt(400, 40, 120, 0, {{132, 100, false}});
        TStemNote& note = stem.GetNote(0);
        note.dotCount = c.dots;
        note.dots = c.dotsBox;
        if (c.tallied)
            stem.TallyDots();
        EXPECT_EQ(stem.ClearDotsIn(c.symbol), c.result);
        EXPECT_EQ(note.dotCount, c.dotsAfter);
        EXPECT_EQ(note.dots.right, c.rightAfter);
        if (c.tallied) {
            EXPECT_EQ(stem.DotCount, c.dotsAfter);
        }
    }
}

TEST(StemConflictsTest, AnEdgeGapIsTwoWhiteRowsAfterInk) {
    test::CTestBitmap page(100, 200);
    page.Fill(40, 10, 43, 100);   // the stem
    page.Fill(40, 103, 43, 150);  // a neighbour's stem below a three-row gap
    page.Fill(40, 150, 41, 160);  // then only a hairline on the left edge
    const CRleImage image = test::BuildImage(page);
    int first = 0;
    int last = 0;
    ASSERT_EQ(CLocStem::FindEdgeGap(image, 1, 20, 140, 40, 43, first, last), 1);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(last, 102);
    // Upwards the same gap comes last row first.
    ASSERT_EQ(CLocStem::FindEdgeGap(image, 1, 140, 20, 40, 43, first, last), 1);
    EXPECT_EQ(first, 102);
    EXPECT_EQ(last, 100);
    // A gap right at the start is no edge.
    EXPECT_EQ(CLocStem::FindEdgeGap(image, 1, 99, 140, 40, 43, first, last), 0);
    // The hairline keeps the whole row from being white; only the second pass of mode 0 takes it.
    EXPECT_EQ(CLocStem::FindEdgeGap(image, 1, 120, 180, 40, 43, first, last), 1);
    EXPECT_EQ(first, 160);
    ASSERT_EQ(CLocStem::FindEdgeGap(image, 0, 120, 158, 40, 43, first, last), 1);
    EXPECT_EQ(first, 150);
}

TEST(StemConflictsTest, AHeadStraddlingTwoVoicesAThirdApartMovesOntoItsOwnHead) {
    // An up stem at x 127 with its head left at position 136 (rows 91 .. 110) and a down stem at x 100 with its
    // head right at 134 (rows 110 .. 130): the down stem's search took the window between them, 135.
    const struct {
        const char* name;
        bool lowerHeadInked;
        int lowerPosition;  // the down stem's head afterwards
        int moved;
    } cases[] = {
        {"the window one step down holds the head", true, 134, 1},
        {"nothing one step down: both stay", false, 135, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(300, 300);
        page.Fill(103, 91, 127, 110);
        if (c.lowerHeadInked)
            page.Fill(103, 110, 127, 130);
        const CRleImage image = test::BuildImage(page);
        CStaveParams params = Params();
        params.filledHeadWidth = 24;
        CLocStem up = StemAt(127, 20, 110, 0, {{136, 90, true}});
        CLocStem down = StemAt(100, 100, 200, 1, {{135, 100, false}});
        up.Windows[0] = {{103, 90, 127, 110}, 0, 136};
        up.Windows[1] = {{103, 80, 127, 100}, 0, 137};
        up.WindowCount = 2;
        down.Windows[0] = {{103, 100, 127, 120}, 1, 135};
        down.Windows[1] = {{103, 110, 127, 130}, 1, 134};
        down.WindowCount = 2;
        EXPECT_EQ(up.SeparateFrom(down, image, params), c.moved);
        EXPECT_EQ(Positions(up), (std::vector<int>{136}));
        EXPECT_EQ(Positions(down), (std::vector<int>{c.lowerPosition}));
        EXPECT_EQ(down.NotesRect.top, c.moved ? 110 : 100);
    }
}

TEST(StemConflictsTest, ThePairPassRemovesTheStemItNames) {
    const CRleImage& image = BlankPage();
    CStemTable table;
    table.Params().staveHeight = kStaveHeight;
    table.InsertAt(0, StemAt(300, 40, 220, 0, {{134, 180, true}}));
    table.InsertAt(1, StemAt(124, 40, 220, 0, {{134, 180, true}, {132, 200, true}}));
    table.InsertAt(2, StemAt(97, 40, 220, 0, {{134, 180, false}, {132, 200, false}}));
    EXPECT_EQ(table.ResolveStemPairs(image), 1);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.GetStem(0).StemRect.left, 300);
    EXPECT_EQ(table.GetStem(1).StemRect.left, 124);
}

}  // namespace
}  // namespace corv
