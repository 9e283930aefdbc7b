// The rest recogniser on drawn staves: which staves it serves, the whole and half rest block on and off the
// stave, the fuzzy score and the quarter model on an engraved quarter rest; the final passes' settling of a mark two
// stems claim and of the marks an eighth rest explains.

#include "VerifierPage.h"
#include "recognition/localizers/CRestRecognizer.h"
#include "recognition/notes/Articulations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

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

// The glyph of the 300 dpi rest page in `glyph` (inclusive), scaled from that page's staff space to the drawn
// stave's and drawn with its top left at (300, `top`), `gap` empty rows opened in it at five eighths of its height.
// Answers the drawn glyph's box.
TRect32 DrawEngravedRest(test::CVerifierPage& page, const test::CTestBitmap& corpus, const TRect32& glyph, int top,
                         int gap = 0) {
    constexpr double kScale = 20.76 / 20;  // the page's staff space over the drawn one
    const int width = static_cast<int>((glyph.right - glyph.left + 1) / kScale);
    const int height = static_cast<int>((glyph.bottom - glyph.top + 1) / kScale);
    const int waist = height * 5 / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (corpus.Get(glyph.left + static_cast<int>(x * kScale), glyph.top + static_cast<int>(y * kScale)))
                page.bitmap.Set(300 + x, top + y + (y > waist ? gap : 0), true);
    return {300, top, 300 + width - 1, top + height + gap - 1};
}

// Glyphs of the 300 dpi rest page: a quarter rest above its stave and an eighth rest below it, no line through
// either.
constexpr TRect32 kQuarterGlyph{1418, 349, 1449, 408};
constexpr TRect32 kEighthGlyph{2103, 334, 2124, 373};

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
        TRect32 box = DrawEngravedRest(page, corpus, kQuarterGlyph, c.top, c.gap);
        page.Build();
        CRestRecognizer recognizer(*page.image, page.staves);
        int kind = -1;
        int score = -1;
        EXPECT_EQ(recognizer.Recognize(box, 0, kind, score), c.rest);
        EXPECT_EQ(kind, c.rest ? CRestRecognizer::kQuarter : 0);
    }
}

// A quarter rest whose first score lies between rejection and acceptance is scored once more on the box as it
// came. The engraved rest in a box two columns wider than it scores in the middle. With a bar of 4 or more rows
// across its last rows the model's fit drops the bar and scores the rest in the middle again, while the box as
// given scores above acceptance: the rest is taken with the given box. With a bar of 1 or 3 rows the given box
// scores in the middle too, and the rest is rejected.
TEST(CRestRecognizerTest, AMiddleQuarterScoreIsScoredAgainOnTheGivenBox) {
    const test::CTestBitmap corpus = test::LoadCorpusPage("restkinds-300");
    ASSERT_GT(corpus.desc.width, 0);
    const auto scoreOf = [](CRestRecognizer& recognizer, const TRect32& box) {
        std::array<double, CRestRecognizer::kQuarterTermCount> features{};
        recognizer.QuarterFeatures(box, features);
        return CRestRecognizer::Score(CRestRecognizer::QuarterTerms(), features);
    };
    const struct {
        int bar;  // rows
        bool rest;
    } cases[] = {{1, false}, {3, false}, {4, true}, {6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        test::CVerifierPage page;
        TRect32 given = DrawEngravedRest(page, corpus, kQuarterGlyph, 120);
        given.right += 2;  // two blank columns right of the glyph; the bar leaves the last one blank
        page.bitmap.Fill(given.left, given.bottom + 1 - c.bar, given.right, given.bottom + 1);
        page.Build();
        CRestRecognizer recognizer(*page.image, page.staves);
        ASSERT_TRUE(recognizer.LoadStave(given, 0));
        TRect32 fitted = given;
        ASSERT_TRUE(recognizer.QuarterFit(fitted));
        EXPECT_EQ(fitted.bottom, given.bottom - c.bar) << "the fit drops the bar";
        const double first = scoreOf(recognizer, fitted);
        EXPECT_GE(first, 0.7);
        EXPECT_LE(first, 0.835);
        EXPECT_EQ(scoreOf(recognizer, given) > 0.835, c.rest);
        TRect32 box = given;
        int score = 0;
        EXPECT_EQ(recognizer.TestQuarter(box, score), c.rest);
        if (c.rest) {
            EXPECT_EQ(box.top, given.top) << "the rest keeps the box as given";
            EXPECT_EQ(box.bottom, given.bottom);
            EXPECT_EQ(box.left, given.left);
            EXPECT_EQ(box.right, given.right);
        }
    }
}

// An eighth rest standing on a ledger line: the rows of the line under its foot are trimmed before the model
// scores it, so it is an eighth with its box ending above the line.
TEST(CRestRecognizerTest, AnEighthRestOnALedgerLineIsScoredAfterTheTrim) {
    const test::CTestBitmap corpus = test::LoadCorpusPage("restkinds-300");
    ASSERT_GT(corpus.desc.width, 0);
    const struct {
        const char* name;
        int line;  // rows from the rest's last row to the line's first, 0: no line
    } cases[] = {{"no line", 0}, {"a line under its foot", 1}, {"a line through its last rows", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        TRect32 box = DrawEngravedRest(page, corpus, kEighthGlyph, 310);
        const int lineTop = box.bottom + c.line;
        if (c.line != 0) {
            page.bitmap.Fill(box.left - 6, lineTop, box.right + 7, lineTop + 2);
            box.bottom = std::max(box.bottom, lineTop + 1);
        }
        page.Build();
        CRestRecognizer recognizer(*page.image, page.staves);
        int kind = 0;
        int score = 0;
        EXPECT_TRUE(recognizer.Recognize(box, 0, kind, score));
        EXPECT_EQ(kind, CRestRecognizer::kEighth) << score;
        if (c.line != 0) {
            EXPECT_LT(box.bottom, lineTop);
        }
    }
}

// The parts a flagged model found must sit as the rest's stem and heads do (staff space 20): each rule at its
// edge, kept on one side and rejected on the other.
TEST(CRestRecognizerTest, TheStemAndHeadsOfAFlaggedRestSitTogether) {
    constexpr int sp = 20;
    const TRect32 head{300, 100, 311, 111};  // 12 by 12
    const struct {
        const char* name;
        TRect32 stem;
        bool agree;
    } eighths[] = {
        {"a stem under the head's right", {306, 105, 308, 140}, true},
        {"a stem one row taller than the head", {306, 105, 308, 117}, true},
        {"a head as tall as its stem", {306, 105, 308, 116}, false},
        {"a head taller than its stem", {306, 105, 308, 110}, false},
        {"a stem as wide as the head", {300, 105, 311, 140}, false},
        {"a stem starting half a space below the head", {306, 121, 308, 150}, true},
        {"a stem starting further down", {306, 122, 308, 150}, false},
        {"a stem 2 columns right of the head", {313, 105, 315, 140}, true},
        {"a stem 3 columns right of the head", {314, 105, 316, 140}, false},
    };
    for (const auto& c : eighths) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CRestRecognizer::EighthPartsAgree(head, c.stem, sp), c.agree);
    }

    const TRect32 lower{296, 120, 307, 131};
    const struct {
        const char* name;
        TRect32 upper;
        TRect32 stem;
        bool agree;
    } sixteenths[] = {
        {"heads of one width, the stem at the lower head", head, {304, 131, 306, 160}, true},
        {"an upper head 7 columns wide", {300, 100, 306, 111}, {304, 131, 306, 160}, true},
        {"an upper head half as wide", {300, 100, 305, 111}, {304, 131, 306, 160}, false},
        {"an upper head twice as wide", {300, 100, 323, 111}, {304, 131, 306, 160}, false},
        {"an upper head left of the lower one", {295, 100, 306, 111}, {304, 131, 306, 160}, false},
        {"a stem starting 9 rows below the lower head", head, {304, 140, 306, 170}, true},
        {"a stem starting half a space below it", head, {304, 141, 306, 170}, false},
        {"a stem starting half a space above its bottom", head, {304, 121, 306, 170}, false},
        {"a stem as wide as the lower head", head, {296, 131, 307, 160}, false},
        {"a stem lower than the lower head", head, {304, 131, 306, 141}, false},
        {"a stem as high as the lower head", head, {304, 131, 306, 142}, true},
    };
    for (const auto& c : sixteenths) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CRestRecognizer::SixteenthPartsAgree(c.upper, lower, c.stem, sp), c.agree);
    }

    const TRect32 bottomHead{292, 140, 303, 151};
    const struct {
        int stemTop;
        bool agree;
    } thirtySeconds[] = {{151, true}, {157, true}, {145, true}, {158, false}, {144, false}};
    for (const auto& c : thirtySeconds) {
        SCOPED_TRACE(c.stemTop);
        EXPECT_EQ(CRestRecognizer::ThirtySecondPartsAgree(bottomHead, {300, c.stemTop, 302, 190}, sp), c.agree);
    }
}

}  // namespace
}  // namespace corv
