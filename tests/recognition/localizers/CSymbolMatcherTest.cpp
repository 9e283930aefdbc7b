// The dynamics and pedal symbol matcher on a drawn page: a release star below the stave is grown from a piece
// of it and taken once; the "Pedals" option keeps it from the pedal verifiers; a glyph is grown to its whole top
// and not up a stem beside it, and the end of a stem hanging into its box is no part of it; a glyph too large is
// refused and remembered; a glyph standing in a word of text, or hanging from a stem, is no mark; and the
// competition's rule of the threshold and of ties.

#include "VerifierPage.h"
#include "recognition/localizers/CSymbolMatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace corv {
namespace {

// A filled disc of diameter 25 with its four sides cut flat (over a staff space): the release star's features
// and shape tests take it.
void DrawDisc(test::CVerifierPage& page, int cx, int cy) {
    for (int y = -12; y <= 12; ++y)
        for (int x = -12; x <= 12; ++x)
            if (x * x + y * y <= 144 && 4 * (std::abs(x) + std::abs(y)) <= 60)
                page.bitmap.Fill(cx + x, cy + y, cx + x + 1, cy + y + 1);
}

CSymbol& Star(CPageLocalizer& localizer) {
    return *localizer.Verifiers()[1];
}

TEST(CSymbolMatcherTest, APieceOfAStarGrowsToTheStarWhichIsTakenOnce) {
    for (const bool pedals : {true, false}) {
        SCOPED_TRACE(pedals);
        test::CVerifierPage page;
        DrawDisc(page, 110, 330);
        page.Build();
        CSymbolMatcher matcher(*page.image, page.staves, page.localizer, pedals);
        EXPECT_EQ(matcher.Match({105, 325, 112, 332}, 0), pedals);
        ASSERT_EQ(Star(page.localizer).GetCount(), pedals ? 1 : 0);
        if (pedals) {
            const TRect32 taken = Star(page.localizer).GetData(0).rect;
            EXPECT_EQ(taken.left, 98);
            EXPECT_EQ(taken.right, 122);
            EXPECT_EQ(taken.bottom, 342);
        }
        // The same glyph again, from another piece of it: refused, and nothing is added.
        EXPECT_FALSE(matcher.Match({98, 320, 115, 335}, 0));
        EXPECT_EQ(Star(page.localizer).GetCount(), pedals ? 1 : 0);
        EXPECT_EQ(matcher.Examined().GetCount(), 1);
    }
}

// An f's outline: a stem at the left up to a bar, a second stem up from the bar's right part and a hook on it that
// reaches past the bar's end, as the hook of an engraved f does. Grown from a piece of the lower stem, the box
// reaches the bar, then the hook's rows over the bar, and must then take the hook's end as well.
TEST(CSymbolMatcherTest, AGlyphIsGrownToTheEndOfATopThatOverhangsTheRowsBelow) {
    test::CVerifierPage page;
    page.bitmap.Fill(100, 330, 106, 360);  // the lower stem
    page.bitmap.Fill(100, 326, 130, 330);  // the bar, to column 129
    page.bitmap.Fill(120, 300, 126, 326);  // the upper stem
    page.bitmap.Fill(120, 300, 144, 304);  // the hook, to column 143
    page.Build();
    CSymbolMatcher matcher(*page.image, page.staves, page.localizer, true);
    TRect32 box{100, 350, 105, 359};
    ASSERT_TRUE(matcher.GrowBox(box, 0));
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 300);
    EXPECT_EQ(box.right, 143);
    EXPECT_EQ(box.bottom, 359);
}

// A mark under a note: the note's stem hangs from the stave's bottom line down beside the mark's top rows, and the
// box the mark is offered in was cut where the space below the stave begins, so its top rows hold the stem alone.
// The grown box starts at the mark's top; a thin stroke that is the glyph's own top (nothing above it) is kept.
TEST(CSymbolMatcherTest, AStemComingDownFromAboveIsLeftOutOfTheTopOfTheGlyphBesideIt) {
    const struct {
        const char* what;
        bool stemFromTheStave;  // else a thin spike on the glyph's top, white above
        TRect32 offered;
        int top;
    } cases[] = {
        {"the stem's rows above the glyph are left out", true, {100, 290, 139, 344}, 305},
        {"the stem cut one row into the space", true, {100, 282, 139, 344}, 305},
        {"a thin top of the glyph itself is kept", false, {106, 297, 139, 344}, 297},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CVerifierPage page;
        page.bitmap.Fill(106, 305, 140, 345);  // the mark's body
        if (c.stemFromTheStave)
            page.bitmap.Fill(100, 270, 103, 320);  // a stem 3 pixels wide from inside the stave to row 319
        else
            page.bitmap.Fill(120, 297, 123, 305);  // a spike 3 pixels wide on the body
        page.Build();
        CSymbolMatcher matcher(*page.image, page.staves, page.localizer, true);
        TRect32 box = c.offered;
        ASSERT_TRUE(matcher.GrowBox(box, 0));
        EXPECT_EQ(box.top, c.top);
        EXPECT_EQ(box.bottom, 344);
        EXPECT_EQ(box.right, 139);
    }
}

// A mark under a note whose stem hangs down from the stave and ends beside the mark's top rows, apart from its ink:
// the mark's tail reaches left under the stem, so the stem's end lies inside the mark's box. The stem's end is no
// part of the mark: the box is grown to the mark alone and its features are those of the mark drawn without the
// stem, also when the stem is as heavy as the stave's lines at a small staff space and when specks of noise touch
// it. A stem that runs down into the mark's ink, and a thin spike of the mark's own with white above it, stay part
// of it.
TEST(CSymbolMatcherTest, AStemEndingInTheBoxIsLeftOutOfTheGlyphAndItsFeatures) {
    const std::vector<TRect32> mark = {
        {120, 305, 126, 346},  // the body
        {120, 305, 141, 309},  // the hook
        {100, 341, 126, 346},  // the tail, under the stem
    };
    const TRect32 stem{108, 270, 111, 318};  // 3 pixels wide, from inside the stave down to row 317
    const struct {
        const char* what;
        int spacing;
        int typicalBlack;  // of a column across the stave's five lines
        std::vector<TRect32> ink;
        TRect32 offered;
        bool kept;  // the ink stays in the features
        int top;    // of the grown box
    } cases[] = {
        {"a stem thinner than a fifth of a space", 20, 0, {stem}, {100, 283, 140, 345}, false, 305},
        {"a stem as heavy as the lines, a fifth of a space or more", 14, 15, {stem}, {100, 283, 140, 345}, false, 305},
        {"a speck on the stem's edge beside the mark",
         20,
         0,
         {stem, {111, 310, 112, 311}},
         {100, 283, 140, 345},
         false,
         305},
        {"a speck beside the stem in the box's top row",
         20,
         0,
         {stem, {103, 300, 104, 301}},
         {100, 300, 140, 345},
         false,
         305},
        {"a stem down into the mark's tail", 20, 0, {{108, 270, 111, 342}}, {100, 283, 140, 345}, true, 305},
        {"a thin spike on the mark's top", 20, 0, {{130, 300, 132, 305}}, {100, 300, 140, 345}, true, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRect32 boxes[2];
        TSymbolFeatures features[2];
        for (int drawn = 0; drawn < 2; ++drawn) {
            test::CVerifierPage page;
            page.staves.entries[0].spacing = c.spacing;
            page.staves.entries[0].typicalBlack = c.typicalBlack;
            for (const TRect32& r : mark)
                page.bitmap.Fill(r.left, r.top, r.right, r.bottom);
            if (drawn == 1)
                for (const TRect32& r : c.ink)
                    page.bitmap.Fill(r.left, r.top, r.right, r.bottom);
            page.Build();
            CSymbolMatcher matcher(*page.image, page.staves, page.localizer, true);
            TRect32& box = boxes[drawn];
            box = c.offered;
            EXPECT_TRUE(matcher.GrowBox(box, 0)) << (drawn ? "with the extra ink" : "the mark alone");
            matcher.ComputeFeatures(box.left, box.top, box.right, box.bottom, 0);
            features[drawn] = matcher.Features();
        }
        EXPECT_EQ(boxes[0].top, 305);
        EXPECT_EQ(boxes[1].top, c.top);
        EXPECT_EQ(boxes[1].left, boxes[0].left);
        EXPECT_EQ(boxes[1].right, boxes[0].right);
        EXPECT_EQ(boxes[1].bottom, boxes[0].bottom);
        if (c.kept) {
            EXPECT_GT(features[1].black, features[0].black);
        } else {
            EXPECT_EQ(features[1].black, features[0].black);
            EXPECT_EQ(features[1].invariants, features[0].invariants);
        }
    }
}

// A glyph a verifier takes (the star, 98 .. 122 by 318 .. 342) with other ink beside it. A letter of the same line
// of text a letter's spacing away (at least half as high, its top or its foot level with the glyph's) makes the
// glyph a letter of a word, as in a title, and it is refused. Ink that is no letter, or stands farther off, or on
// another line, leaves the glyph a mark.
TEST(CSymbolMatcherTest, AGlyphStandingInAWordIsNoMark) {
    const struct {
        const char* what;
        TRect32 beside;  // ink, right and bottom exclusive
        bool taken;
    } cases[] = {
        {"nothing beside it", {0, 0, 0, 0}, true},
        {"a letter level with its top, three columns to the right", {126, 318, 141, 333}, false},
        {"a letter level with its foot, three columns to the left", {80, 328, 95, 343}, false},
        {"a letter level with its top, farther than a letter's spacing", {135, 318, 150, 333}, true},
        {"a block level with neither its top nor its foot", {126, 324, 141, 338}, true},
        {"a speck level with its top", {126, 318, 130, 322}, true},
        {"an upright stroke as high as the glyph (a stem's end)", {126, 318, 129, 343}, true},
        {"ink running on past the rows around it (a barline)", {126, 290, 141, 370}, true},
        {"a line running on past a letter's width", {126, 318, 200, 330}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CVerifierPage page;
        DrawDisc(page, 110, 330);
        page.bitmap.Fill(c.beside.left, c.beside.top, c.beside.right, c.beside.bottom);
        page.Build();
        CSymbolMatcher matcher(*page.image, page.staves, page.localizer, true);
        EXPECT_EQ(matcher.Match({105, 325, 112, 332}, 0), c.taken);
        EXPECT_EQ(Star(page.localizer).GetCount(), c.taken ? 1 : 0);
    }
}

// A glyph that a stem comes down into from a staff space or more above and joins is the stem's note (a head with
// its ledger lines and an accidental beside it), not a mark: it is refused and remembered. A stem that ends beside
// the glyph apart from its ink, or a short spike on its top, leaves it a mark.
TEST(CSymbolMatcherTest, AGlyphHangingFromAStemIsNoMark) {
    const struct {
        const char* what;
        std::vector<TRect32> ink;  // right and bottom exclusive
        bool taken;
    } cases[] = {
        {"a stem from the stave joining its top", {{100, 270, 101, 320}, {100, 318, 111, 320}}, false},
        {"a stem from the stave ending beside its top, apart from it", {{99, 270, 102, 322}}, true},
        {"a spike shorter than a staff space joining its top", {{100, 305, 101, 320}, {100, 318, 111, 320}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CVerifierPage page;
        DrawDisc(page, 110, 330);
        for (const TRect32& r : c.ink)
            page.bitmap.Fill(r.left, r.top, r.right, r.bottom);
        page.Build();
        CSymbolMatcher matcher(*page.image, page.staves, page.localizer, true);
        EXPECT_EQ(matcher.Match({105, 325, 112, 332}, 0), c.taken);
        EXPECT_EQ(Star(page.localizer).GetCount(), c.taken ? 1 : 0);
        EXPECT_EQ(matcher.Examined().GetCount(), 1);
    }
}

TEST(CSymbolMatcherTest, AGlyphGrowingPastFourSpacesIsRefusedAndRemembered) {
    test::CVerifierPage page;
    page.bitmap.Fill(100, 320, 182, 340);  // 82 pixels wide: more than four spaces of 20
    page.Build();
    CSymbolMatcher matcher(*page.image, page.staves, page.localizer, true);
    EXPECT_FALSE(matcher.Match({110, 325, 120, 335}, 0));
    ASSERT_EQ(matcher.Examined().GetCount(), 1);
    const TRect32 examined = matcher.Examined().GetData(0).rect;
    EXPECT_GT(examined.right - examined.left + 1, 80);
    // A box inside the remembered one is refused before any growing: the list does not grow.
    EXPECT_FALSE(matcher.Match({112, 326, 118, 334}, 0));
    EXPECT_EQ(matcher.Examined().GetCount(), 1);
}

TEST(CSymbolMatcherTest, TheSmallestAnswerBelowTheThresholdWinsAndTiesKeepTheEarlier) {
    const struct {
        const char* what;
        std::vector<int> answers;  // by slot
        int winner;
    } cases[] = {
        {"nothing answers", {-1, -1, -1}, -1},
        {"80 is refused", {80, -1}, -1},
        {"79 is accepted", {80, 79}, 1},
        {"the smallest wins", {50, 20, 30}, 1},
        {"a tie keeps the earlier", {-1, 30, 30}, 1},
        {"0 is an answer", {5, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int best = CSymbolMatcher::kThreshold;
        int winner = -1;
        for (std::size_t k = 0; k < c.answers.size(); ++k)
            CSymbolMatcher::Offer(c.answers[k], static_cast<int>(k), best, winner);
        EXPECT_EQ(winner, c.winner);
    }
}

}  // namespace
}  // namespace corv
