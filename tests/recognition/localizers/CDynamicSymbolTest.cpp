// The dynamics verifiers on drawn boxes below a stave of spacing 20: size windows, tolerances, the shape tests
// of f and ff, the marks that are never accepted, and the hand-over with the score's dynamic kinds.

#include "recognition/localizers/CDynamicSymbol.h"

#include "CRecordingHandOver.h"
#include "VerifierPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

using Lines = std::vector<std::string>;

// Six reference numbers that the forte cases feed back to the verifier as the candidate's
// features. With no offset the features match, so the answer in those cases turns on size and ink
// alone.
constexpr CSymbol::TReferences kForte{297, 259, 23, 24, 0, 12};
constexpr CSymbol::TReferences kFortissimo{265, 156, 11, 12, 0, 4};

TEST(CDynamicSymbolTest, TheForteTests) {
    // Staves are spaced 20 apart, so the height limit of two spaces is 40 rows: the box from 320
    // to 360 passes and the one ending at 359 fails. A box 60 wide and 40 high is exactly 1.5
    // heights wide and is already refused.
    const struct {
        const char* name;
        TRect32 box;
        TRect32 stem;       // drawn besides the band unless empty
        int emptyRow = -1;  // a row cleared after drawing, relative to the box
        // How far the features are moved off the references. An accepted candidate answers with
        // that distance, not with a plain yes: 50 gives 50, while 51 gives -1, the refusal.
        int offset = 0;
        int answer = 0;
    } cases[] = {
        {"a slanted stroke", {100, 320, 130, 370}, {}, -1, 0, 0},
        {"at the tolerance", {100, 320, 130, 370}, {}, -1, 50, 50},
        {"past the tolerance", {100, 320, 130, 370}, {}, -1, 51, -1},
        {"a column black over the whole height", {100, 320, 130, 370}, {100, 320, 103, 370}, -1, 0, -1},
        {"an empty row", {100, 320, 130, 370}, {}, 25, 0, -1},
        {"as wide as one and a half heights", {100, 320, 160, 360}, {}, -1, 0, -1},
        {"two spaces high", {100, 320, 130, 360}, {}, -1, 0, 0},
        {"lower than two spaces", {100, 320, 130, 359}, {}, -1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.DrawBand(c.box, 12);
        // An unset stem is {0, 0, 0, 0}, whose right is not greater than its left, so nothing is
        // drawn for it.
        if (c.stem.right > c.stem.left)
            page.bitmap.Fill(c.stem.left, c.stem.top, c.stem.right, c.stem.bottom);
        // Clearing must follow the drawing, or the band would cover the row again. Row 25 of the
        // box at 320 is page row 345, which cuts the slanted stroke in two.
        if (c.emptyRow >= 0)
            page.bitmap.Fill(c.box.left, c.box.top + c.emptyRow, c.box.right, c.box.top + c.emptyRow + 1, false);
        // Build comes after the last change to the bitmap and before the verifier is made on the
        // page's localizer.
        page.Build();
        CDynamicF forte(page.localizer);
        // The verifier gets a pointer to the page's stave table. The page is declared first and so
        // is destroyed last, which keeps the table alive as long as the verifier.
        forte.SetStaves(&page.staves);
        EXPECT_EQ(forte.TestCandidate(c.box, 0, page.Features(kForte, c.box, c.offset)), c.answer);
    }
}

TEST(CDynamicSymbolTest, TheFortissimoTestsAndItsTwoReferenceSets) {
    const TRect32 box{100, 320, 160, 370};
    const struct {
        const char* name;
        // The candidate's own numbers, used without an offset, so the distance comes from the
        // literal itself: 290 against 265 is 25 and passes, 291 is 26 and fails. A candidate close
        // to either reference set is enough.
        CSymbol::TReferences features;
        int emptyColumn;
        int answer;
    } cases[] = {
        {"the first set", kFortissimo, -1, 0},
        {"the second set", CDynamicFF::kSecondReferences, -1, 0},
        {"25 off the first set", {290, 156, 11, 12, 0, 4}, -1, 25},
        {"26 off the first set, far from the second", {291, 156, 11, 12, 0, 4}, -1, -1},
        {"an empty column", kFortissimo, 30, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.DrawBand(box, 16);
        // One cleared column out of 60 is enough for a refusal: column 30 is page column 130, in
        // the middle of the box, where the band would otherwise have ink.
        if (c.emptyColumn >= 0)
            page.bitmap.Fill(box.left + c.emptyColumn, box.top, box.left + c.emptyColumn + 1, box.bottom, false);
        page.Build();
        CDynamicFF ff(page.localizer);
        ff.SetStaves(&page.staves);
        EXPECT_EQ(ff.TestCandidate(box, 0, page.Features(c.features, box)), c.answer);
    }
}

// An mf in a box 80 wide and 50 high (coordinates relative to the box): the m's three stems with their arch at
// row 10 in the left half, a thick f with its hook over the right part.
std::vector<TRect32> MezzoForte() {
    // Right and bottom edges are exclusive. The m's stems are 6 wide with gaps of 6 and end at
    // column 32, left of the box's middle at column 40; the f's crossbar starts at 44 and its stem
    // at 50, so each half holds one letter.
    return {{2, 10, 8, 50},  {14, 10, 20, 50}, {26, 10, 32, 50}, {2, 10, 32, 15},  // m
            {50, 0, 58, 50}, {50, 0, 78, 6},   {44, 20, 66, 25}};                  // f
}

TEST(CDynamicSymbolTest, TheMezzoForteTestsAndItsLetters) {
    const TRect32 box{100, 320, 180, 370};
    const CSymbol::TReferences refs{253, 137, 88, 28, 1, 6};
    const struct {
        const char* name;
        std::vector<TRect32> ink;
        // Expected answers of the two letter tests. Each refused case fails exactly one of them,
        // so it shows that a single missing letter is enough to refuse the mark although the
        // features match.
        bool m, f;
        int answer;
    } cases[] = {
        {"an m and a thick f", MezzoForte(), true, true, 0},
        {"two stems",
         {{2, 10, 8, 50}, {14, 10, 20, 50}, {2, 10, 20, 15}, {50, 0, 58, 50}, {50, 0, 78, 6}},
         false,
         true,
         -1},
        {"arches at two heights",
         {{2, 10, 8, 50},
          {14, 10, 20, 50},
          {26, 30, 32, 50},
          {2, 10, 20, 15},
          {14, 30, 32, 35},
          {50, 0, 58, 50},
          {50, 0, 78, 6}},
         false,
         true,
         -1},
        {"thick ink left of the middle at the top",
         [] {
             // The lambda is called on the spot, because the table entry needs a list with one
             // more rectangle. The added block covers columns 36 to 43 and rows 0 to 9, across the
             // middle at 40: the m is still found, the f no longer is.
             std::vector<TRect32> ink = MezzoForte();
             ink.push_back({36, 0, 44, 10});
             return ink;
         }(),
         true, false, -1},
        {"a hairline f that ends under its hook",
         {{2, 10, 8, 50}, {14, 10, 20, 50}, {26, 10, 32, 50}, {2, 10, 32, 15}, {50, 3, 52, 50}, {60, 0, 78, 3}},
         true,
         false,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.Draw(box, c.ink);
        page.Build();
        CDynamicMF mf(page.localizer);
        mf.SetStaves(&page.staves);
        // The letters are asked for separately before the whole mark, so a wrong answer can be
        // traced to the m or the f.
        EXPECT_EQ(mf.HasLetterM(box, 0), c.m);
        EXPECT_EQ(mf.HasLetterF(box, 0), c.f);
        EXPECT_EQ(mf.TestCandidate(box, 0, page.Features(refs, box)), c.answer);
    }
}

// A p 30 wide and 50 high at column `x` of a box: the stem over the whole height, the bowl a ring over the top
// 26 rows with its hole at columns 6 .. 21, rows 5 .. 20.
std::vector<TRect32> LetterP(int x, int bowlBottom = 26) {
    // A larger bowlBottom lengthens the right side and thickens the bottom stroke, while the hole
    // stays as it is. With 40 the bowl ends at 40 of 50 rows, four fifths of the height and past
    // the three quarters a p may reach.
    return {{x, 0, x + 6, 50}, {x, 0, x + 28, 5}, {x, 21, x + 28, bowlBottom}, {x + 22, 0, x + 28, bowlBottom}};
}

// The first list is taken by value, so a shared list such as the m below stays unchanged for the
// next case. Nothing is shifted here: both lists must already use the same box's coordinates.
std::vector<TRect32> Joined(std::vector<TRect32> a, const std::vector<TRect32>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CDynamicSymbolTest, TheLetterPAndThePianoMarks) {
    const std::vector<TRect32> m{{2, 10, 8, 50}, {14, 10, 20, 50}, {26, 10, 32, 50}, {2, 10, 32, 15}};
    const struct {
        const char* name;
        int width;
        std::vector<TRect32> ink;
        // This can differ from the verifier's answer. The p in a box 56 wide passes the letter
        // test but is refused for its width, and the m with a p fails it as a whole box yet is
        // accepted as an mp.
        bool p;      // IsLetterP on the whole box
        int answer;  // of the verifier named by `kind`
        char kind;   // 'p', 'P' (pp) or 'm' (mp)
    } cases[] = {
        {"a p", 30, LetterP(0), true, 0, 'p'},
        // The p's box may be white right of the letter; its width must stay below 2.8 spaces.
        {"a p in a box just under 2.8 spaces wide", 55, LetterP(0), true, 0, 'p'},
        {"a p in a box 2.8 spaces wide", 56, LetterP(0), true, -1, 'p'},
        {"a bowl reaching below three quarters", 30, LetterP(0, 40), false, -1, 'p'},
        {"a d: the stem on the right",
         30,
         {{24, 0, 30, 50}, {0, 24, 30, 29}, {0, 45, 30, 50}, {0, 24, 6, 50}},
         false,
         -1,
         'p'},
        {"two p's", 68, Joined(LetterP(0), LetterP(34)), true, 0, 'P'},
        {"an m and a p", 68, Joined(m, LetterP(34)), false, 0, 'm'},
        {"an m and an m", 68, Joined(m, {{36, 10, 42, 50}, {48, 10, 54, 50}, {60, 10, 66, 50}, {36, 10, 66, 15}}),
         false, -1, 'm'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        const TRect32 box{100, 320, 100 + c.width, 370};
        page.Draw(box, c.ink);
        page.Build();
        CDynamicP piano(page.localizer);
        CDynamicPP pianissimo(page.localizer);
        CDynamicMP mezzopiano(page.localizer);
        // The casts are needed because the three verifiers have different types, and a conditional
        // expression needs one common type to yield a reference.
        CDynamicSymbol& verifier = c.kind == 'p'   ? static_cast<CDynamicSymbol&>(piano)
                                   : c.kind == 'P' ? static_cast<CDynamicSymbol&>(pianissimo)
                                                   : static_cast<CDynamicSymbol&>(mezzopiano);
        verifier.SetStaves(&page.staves);
        EXPECT_EQ(verifier.IsLetterP(box, 0), c.p);
        // Each kind is given matching numbers of its own, so the distance is 0 and only size and
        // shape can refuse the box.
        const CSymbol::TReferences refs = c.kind == 'p'   ? CSymbol::TReferences{265, 136, 66, 21, 0, 7}
                                          : c.kind == 'P' ? CSymbol::TReferences{290, 163, 21, 8, 0, 1}
                                                          : CSymbol::TReferences{287, 178, 59, 12, 0, 1};
        EXPECT_EQ(verifier.TestCandidate(box, 0, page.Features(refs, box)), c.answer);
        if (c.kind == 'p') {
            // The p's last reference number is 7; setting it to 0 must refuse even the boxes
            // accepted just above.
            TSymbolFeatures flat = page.Features(refs, box);
            flat.invariants[5] = 0;
            EXPECT_EQ(verifier.TestCandidate(box, 0, flat), -1) << "a sixth invariant of 0";
        }
    }
}

// An fp in a box 60 wide and 60 high: a slanted f 10 pixels thick over columns 0 .. 27, and a p at column 32
// from row 10 down.
TEST(CDynamicSymbolTest, TheFortepianoSplitsAtTheBottomGap) {
    const TRect32 box{100, 300, 160, 360};
    const CSymbol::TReferences refs{257, 85, 64, 27, 1, 7};
    // Moves a letter drawn from row 0 down by 10, so a p covers rows 10 to 59 and stands on the
    // bottom of the 60-row box. It works on a copy of the list.
    const auto shiftDown = [](std::vector<TRect32> ink) {
        for (TRect32& r : ink) {
            r.top += 10;
            r.bottom += 10;
        }
        return ink;
    };
    // The f ends at column 27 and the p or ring starts at 32, which leaves columns 28 to 31 white
    // for the split. The upright stem is joined after the shift and so covers all 60 rows inside
    // the f's part; the ring lacks the p's stem below its bowl.
    const struct {
        const char* name;
        std::vector<TRect32> ink;  // besides the f, relative to the box
        int answer;
    } cases[] = {
        {"an f and a p", shiftDown(LetterP(32)), 0},
        {"an f with an upright stem", Joined(shiftDown(LetterP(32)), {{14, 0, 18, 60}}), -1},
        {"an f and a ring", shiftDown({{32, 0, 60, 5}, {32, 21, 60, 26}, {32, 0, 38, 26}, {54, 0, 60, 26}}), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.DrawBand({box.left, box.top, box.left + 28, box.bottom}, 10);
        page.Draw(box, c.ink);
        page.Build();
        CDynamicFP fp(page.localizer);
        fp.SetStaves(&page.staves);
        EXPECT_EQ(fp.TestCandidate(box, 0, page.Features(refs, box)), c.answer);
    }
}

// An sf in a box 56 wide and 50 high: an s over rows 10 .. 37 and columns 0 .. 23 (its top stroke as given,
// a slanted spine 8 pixels thick, a bottom stroke 20 wide), and the f of the mf above.
std::vector<TRect32> Sforzato(int topStrokeLeft) {
    // The top stroke runs from topStrokeLeft to column 23: 4 makes it 20 wide, 18 makes it 6,
    // narrower than the spine's 8.
    std::vector<TRect32> ink{{topStrokeLeft, 10, 24, 16}, {0, 32, 20, 38}, {36, 0, 44, 50}, {36, 0, 56, 6}};
    // One rectangle per row, moving right by three columns every four rows in whole-number
    // division: row 16 starts at column 0, row 20 at 3 and row 31 at 11. The rows fill the space
    // between the top and bottom strokes.
    for (int row = 16; row < 32; ++row)
        ink.push_back({(row - 16) * 12 / 16, row, (row - 16) * 12 / 16 + 8, row + 1});
    return ink;
}

TEST(CDynamicSymbolTest, TheSforzatoFindsItsS) {
    const TRect32 box{100, 320, 156, 370};
    const CSymbol::TReferences refs{262, 170, 59, 17, 0, 6};
    const struct {
        const char* name;
        std::vector<TRect32> ink;
        // The tolerance is inclusive: features 60 off are still accepted, and 60 is the answer.
        int offset;
        int answer;
    } cases[] = {
        {"an s and an f", Sforzato(4), 0, 0},
        {"at the tolerance", Sforzato(4), 60, 60},
        {"a top stroke no wider than the spine", Sforzato(18), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.Draw(box, c.ink);
        page.Build();
        CDynamicSF sf(page.localizer);
        sf.SetStaves(&page.staves);
        EXPECT_EQ(sf.TestCandidate(box, 0, page.Features(refs, box, c.offset)), c.answer);
    }
}

TEST(CDynamicSymbolTest, SforzandoBySizeAndFeaturesAndTheMarksNeverAccepted) {
    test::CVerifierPage page;
    const TRect32 box{100, 320, 160, 380};
    // A solid block has no letter shapes at all, so its acceptance below shows that this verifier
    // goes by size and features alone.
    page.bitmap.Fill(box.left, box.top, box.right, box.bottom);
    page.Build();
    CDynamicSFZ sfz(page.localizer);
    sfz.SetStaves(&page.staves);
    const CSymbol::TReferences refs{285, 158, 34, 11, 0, 2};
    EXPECT_EQ(sfz.TestCandidate(box, 0, page.Features(refs, box, 20)), 20);
    EXPECT_EQ(sfz.TestCandidate(box, 0, page.Features(refs, box, 21)), -1);
    // 2.8 spaces of 20 are 56 columns, and this box has 55. The features are still those of the
    // accepted box, so only the width can refuse it.
    EXPECT_EQ(sfz.TestCandidate({100, 320, 155, 380}, 0, page.Features(refs, box)), -1) << "under 2.8 spaces wide";

    CDynamicPPPP pppp(page.localizer);
    CDynamicPPP ppp(page.localizer);
    CDynamicFFF fff(page.localizer);
    CDynamicFFFF ffff(page.localizer);
    // The list's type is spelled out because the four addresses have different pointer types, from
    // which no common element type would be deduced.
    for (CDynamicSymbol* never : std::initializer_list<CDynamicSymbol*>{&pppp, &ppp, &fff, &ffff}) {
        never->SetStaves(&page.staves);
        EXPECT_EQ(never->TestCandidate(box, 0, page.Features({}, box)), -1);
    }
}

// Codes 16508 to 16515 run in step with kinds 3 to 10, each kind being the code less 16505. The
// next code, 16516, does not go on to 11: it gives 5, as 0 does, the kind used for a code without
// an entry.
TEST(CDynamicSymbolTest, KindCodesBecomeTheScoresDynamicKinds) {
    const struct {
        int code;
        int kind;
    } cases[] = {{16508, 3},  {16509, 4},  {16510, 5},  {16511, 6},  {16512, 7}, {16513, 8}, {16514, 9},
                 {16515, 10}, {16554, 13}, {16555, 14}, {16558, 15}, {16516, 5}, {0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CDynamicSymbol::DynamicKindFor(c.code), c.kind);
    }
    test::CVerifierPage page;
    CDynamicFF ff(page.localizer);
    test::CRecordingHandOver builder;
    // Without boxes nothing is handed over, not even the choice of a stave.
    ff.MakeScoreObjects(builder, 0);
    EXPECT_TRUE(builder.lines.empty());
    // Boxes are added out of stave order, two of them on stave 2, to show the order of the
    // hand-over: staves ascending, each selected once, stave 1 skipped as it has no box, and
    // within a stave the box added last comes first.
    ff.AddBox(2, {100, 10, 160, 60});
    ff.AddBox(0, {100, 10, 160, 60});
    ff.AddBox(2, {300, 10, 360, 60});
    ff.MakeScoreObjects(builder, 0);
    EXPECT_EQ(builder.lines, (Lines{"stave 0 0", "dynamic 100,10,160,60 9", "stave 0 2", "dynamic 300,10,360,60 9",
                                    "dynamic 100,10,160,60 9"}));
}

}  // namespace
}  // namespace corv
