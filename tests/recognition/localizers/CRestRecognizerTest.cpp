// The rest recogniser on drawn staves: which staves it serves, the whole and half rest block on and off the
// stave, the fuzzy score and the quarter model on an engraved quarter rest; the final passes' settling of a mark two
// stems claim and of the marks an eighth rest explains.

#include "VerifierPage.h"
#include "recognition/localizers/CRestRecognizer.h"
#include "recognition/notes/Articulations.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// The drawn stave: spacing 20, lines at rows 200, 220, 240, 260 and 280.
constexpr int kLine2 = 220;
constexpr int kLine3 = 240;

TEST(CRestRecognizerTest, OnlyStavesOfThePageUpToThirtySixAreServed) {
    test::CVerifierPage page;
    page.Build();
    CRestRecognizer recognizer(*page.image, page.staves);
    const TRect32 box{200, kLine2, 229, kLine2 + 12};
    EXPECT_TRUE(recognizer.LoadStave(box, 0));
    page.staves.count = kMaxStaves;  // every slot a stave: the index alone decides
    for (int stave = 1; stave < kMaxStaves; ++stave)
        page.staves.entries[static_cast<std::size_t>(stave)] = page.staves.entries[0];
    EXPECT_TRUE(recognizer.LoadStave(box, 35));
    for (int stave : {36, 40, -1}) {
        SCOPED_TRACE(stave);
        EXPECT_FALSE(recognizer.LoadStave(box, stave));
        TRect32 copy = box;
        int kind = -1;
        int score = -1;
        EXPECT_FALSE(recognizer.Recognize(copy, stave, kind, score));
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(score, 0);
    }
}

// A solid block 0.65 spaces high and 1.5 wide (13 by 30 pixels) hanging from line 2 is a whole rest, sitting on
// line 3 a half rest; off the stave a ledger line above makes it whole, one below half, and both neither.
TEST(CRestRecognizerTest, TheWholeAndHalfBlockIsToldByTheLineItTouches) {
    const struct {
        const char* name;
        int top;
        bool ledgerAbove;
        bool ledgerBelow;
        int kind;  // 0: no rest
    } cases[] = {
        {"hanging from line 2", kLine2, false, false, CRestRecognizer::kWhole},
        {"sitting on line 3", kLine3 - 12, false, false, CRestRecognizer::kHalf},
        {"under a ledger line above the stave", 142, true, false, CRestRecognizer::kWhole},
        {"on a ledger line below the stave", 330, false, true, CRestRecognizer::kHalf},
        {"between two ledger lines", 330, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.bitmap.Fill(300, c.top, 330, c.top + 13);
        if (c.ledgerAbove)
            page.bitmap.Fill(290, c.top - 2, 340, c.top);
        if (c.ledgerBelow)
            page.bitmap.Fill(290, c.top + 13, 340, c.top + 15);
        page.Build();
        CRestRecognizer recognizer(*page.image, page.staves);
        const TRect32 given{300, c.top, 329, c.top + 12};
        TRect32 box = given;
        int kind = -1;
        int score = -1;
        EXPECT_EQ(recognizer.Recognize(box, 0, kind, score), c.kind != 0);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(score, 0);
        if (c.kind != 0) {
            EXPECT_EQ(box.left, given.left) << "a whole or half rest keeps the box it came with";
            EXPECT_EQ(box.right, given.right);
        }
    }
}

TEST(CRestRecognizerTest, AScoreIsTheMeanOfTheTermsInsideTheirIntervals) {
    const CRestRecognizer::TTerm terms[] = {{0.44, 0.91, 0.65}, {0.923, 1.96, 1.5}, {0.89, 1.01, 1}};
    const struct {
        double features[3];
        double score;
    } cases[] = {
        {{0.65, 1.5, 1}, 1},                  // every feature at its centre
        {{0.75, 1.5, 1}, (0.9 + 1 + 1) / 3},  // one a tenth off
        {{0.91, 1.5, 1}, 2.0 / 3},            // one on its interval's edge adds nothing
        {{0.3, 2.5, 0.5}, 0},                 // all outside
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CRestRecognizer::Score(terms, c.features), c.score, 1e-12);
}

// Two stems of a chord claim one staccato above: the mark stays with the stem whose top lies nearer it; on equal
// distances the stem further left (later in the table) loses it.
TEST(CRestRecognizerTest, AMarkTwoStemsClaimStaysWithTheNearer) {
    const int slot = 10;  // the staccato above
    const struct {
        const char* name;
        int rightTop;
        int leftTop;
        bool rightKeeps;
    } cases[] = {
        {"right stem nearer", 150, 160, true},
        {"left stem nearer", 160, 150, false},
        {"equal distances", 150, 150, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.Build();
        CStemTable& table = page.localizer.GetStemTable(0);
        CLocStem right;
        right.NotesExtRect = {300, c.rightTop, 312, 260};
        CLocStem left;
        left.NotesExtRect = {296, c.leftTop, 308, 260};
        for (CLocStem* stem : {&right, &left}) {
            stem->MarkFlags = kMarkStaccatoAbove;
            stem->MarkRects[slot] = {300, 130, 306, 136};
        }
        table.InsertAt(0, right);
        table.InsertAt(1, left);
        page.localizer.ArbitrateMarks();
        EXPECT_EQ((table.GetStem(0).MarkFlags & kMarkStaccatoAbove) != 0, c.rightKeeps);
        EXPECT_EQ((table.GetStem(1).MarkFlags & kMarkStaccatoAbove) != 0, !c.rightKeeps);
    }
}

// Only an eighth rest (kind 5) explains a stem's marks 0 and 7; a sixteenth rest over them leaves them.
TEST(CRestRecognizerTest, OnlyAnEighthRestClearsMarksZeroAndSeven) {
    for (const int kind : {CRestRecognizer::kEighth, CRestRecognizer::kSixteenth}) {
        SCOPED_TRACE(kind);
        test::CVerifierPage page;
        page.Build();
        page.localizer.Rests().AddRest(0, {298, 120, 312, 150}, kind);
        CStemTable& table = page.localizer.GetStemTable(0);
        CLocStem stem;
        stem.NotesExtRect = {300, 160, 312, 260};
        stem.MarkFlags = kMarkUpBow | kMarkMarcatoBelow;
        stem.MarkRects[0] = {300, 130, 306, 136};
        stem.MarkRects[7] = {300, 140, 306, 146};
        table.InsertAt(0, stem);
        TRect32 probe{300, 130, 306, 136};
        EXPECT_EQ(page.localizer.IsCoveredByRest5(probe), kind == CRestRecognizer::kEighth);
        page.localizer.ArbitrateMarks();
        const unsigned left = table.GetStem(0).MarkFlags;
        EXPECT_EQ(left == 0, kind == CRestRecognizer::kEighth) << left;
    }
}

// An engraved quarter rest of the 300 dpi rest page (the one above its stave, no line through it), scaled from
// that page's staff space to the drawn stave's and drawn with its top at `top`, `gap` empty rows opened in it
// at its waist. Answers the drawn rest's height.
int DrawEngravedQuarterRest(test::CVerifierPage& page, const test::CTestBitmap& corpus, int top, int gap) {
    constexpr TRect32 kGlyph{1418, 349, 1449, 408};  // inclusive
    constexpr double kScale = 20.76 / 20;            // the page's staff space over the drawn one
    const int width = static_cast<int>((kGlyph.right - kGlyph.left + 1) / kScale);
    const int height = static_cast<int>((kGlyph.bottom - kGlyph.top + 1) / kScale);
    const int waist = height * 5 / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (corpus.Get(kGlyph.left + static_cast<int>(x * kScale), kGlyph.top + static_cast<int>(y * kScale)))
                page.bitmap.Set(300 + x, top + y + (y > waist ? gap : 0), true);
    return height + gap;
}

// The quarter model takes the engraved quarter rest on the stave and off it, where no staff line cuts its
// diagonals into short strokes; empty rows split it: off the stave any one, on the stave more than 5 percent.
TEST(CRestRecognizerTest, AQuarterRestIsOnePieceWithFewEmptyRows) {
    const test::CTestBitmap corpus = test::LoadCorpusPage("restkinds-300");
    ASSERT_GT(corpus.desc.width, 0);
    const struct {
        const char* name;
        int top;
        int gap;
        bool rest;
    } cases[] = {
        {"above the stave", 120, 0, true},
        {"above the stave, one empty row", 120, 1, false},
        {"on the stave", 212, 0, true},
        {"on the stave, 2 empty rows of 59", 212, 2, true},
        {"on the stave, 4 empty rows of 61", 212, 4, false},
        {"below the stave", 300, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        const int height = DrawEngravedQuarterRest(page, corpus, c.top, c.gap);
        page.Build();
        CRestRecognizer recognizer(*page.image, page.staves);
        TRect32 box{300, c.top, 331, c.top + height - 1};
        int kind = -1;
        int score = -1;
        EXPECT_EQ(recognizer.Recognize(box, 0, kind, score), c.rest);
        EXPECT_EQ(kind, c.rest ? CRestRecognizer::kQuarter : 0);
    }
}

}  // namespace
}  // namespace corv
