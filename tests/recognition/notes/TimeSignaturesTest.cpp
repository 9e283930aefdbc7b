// The number reader's rules and its trims on drawn boxes, the empty-row count, and the readers on corpus staves:
// the digits of 12 and 16 read as a leading 1 and a digit, halves that start a quarter stave apart never paired,
// a double barline never read as digits, and the key reader's guard at symbols and digits.

#include "CorpusPage.h"
#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/notes/TimeSignatures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace corv {
namespace {

TEST(TimeSignaturesTest, AcceptedNumbers) {
    EXPECT_TRUE(CPageRecognizer::IsInZeroTerminatedList(kTimeNumerators, 12));
    EXPECT_FALSE(CPageRecognizer::IsInZeroTerminatedList(kTimeNumerators, 7));
    EXPECT_FALSE(CPageRecognizer::IsInZeroTerminatedList(kTimeNumerators, 16));
    EXPECT_TRUE(CPageRecognizer::IsInZeroTerminatedList(kTimeDenominators, 16));
    EXPECT_FALSE(CPageRecognizer::IsInZeroTerminatedList(kTimeDenominators, 1));
    // Nothing after the list's end counts.
    const std::int16_t list[] = {3, 0, 5, -1};
    EXPECT_FALSE(CPageRecognizer::IsInZeroTerminatedList(list, 5));
}

TEST(TimeSignaturesTest, ReadingRules) {
    const struct {
        int numerator, denominator;
        int accepted, numeratorOut, denominatorOut;
    } cases[] = {
        {3, 9, 1, 3, 8}, {6, 3, 1, 6, 8},  {7, 4, 0, 0, 4}, {12, 8, 1, 12, 8}, {9, 16, 1, 9, 16},
        {2, 5, 0, 2, 0}, {13, 4, 0, 0, 4}, {4, 0, 0, 4, 0}, {0, 4, 0, 0, 4},   {5, 1, 0, 5, 0},
    };
    for (const auto& c : cases) {
        int numerator = c.numerator;
        int denominator = c.denominator;
        EXPECT_EQ(AcceptTimeNumbers(numerator, denominator), c.accepted) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(numerator, c.numeratorOut) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(denominator, c.denominatorOut) << c.numerator << "/" << c.denominator;
    }
}

TEST(TimeSignaturesTest, CountEmptyRows) {
    const std::vector<int> rows{0, 3, 0, 0, 5};
    TRleRect r;
    SetRect16(r, 0, 10, 5, 14);
    EXPECT_EQ(CPageRecognizer::CountEmptyRows(r, rows), 3);  // the first four values
    SetRect16(r, 0, 10, 5, 10);
    EXPECT_EQ(CPageRecognizer::CountEmptyRows(r, rows), 0);
    SetRect16(r, 0, 10, 5, 30);
    EXPECT_EQ(CPageRecognizer::CountEmptyRows(r, rows), 3);  // never past the profile
}

// A half box 40 high and 30 wide with a digit-like block in its middle and stave lines across it.
struct TTrimCase {
    const char* what;
    int lineRows;                               // rows of stave line at the top
    int lineRight;                              // the line's right end (30: the whole width)
    int inkTop;                                 // the first row of the digit's ink
    int topAfter;                               // the box's top after the trim
    std::vector<std::array<int, 2>> gaps = {};  // white cut into the line: first column, width
};

TEST(TimeSignaturesTest, GuardTellsSymbolsAndStrokeFiguresFromTheStrokesOfASharp) {
    // Drawn on a stave with lines at y 60 to 140 (H = 80, unit 4; the slice is 15 columns wide), each shape from
    // x 100, where the region starts. Rectangles are left, top, right, bottom, right and bottom exclusive.
    const struct {
        const char* shape;
        std::vector<std::array<int, 4>> ink;
        int answer;
    } cases[] = {
        {"ink from line 2 to line 4 only: a symbol in the middle", {{100, 78, 130, 123}}, 4},
        {"a sharp: two thin strokes of one height beyond the stave",
         {{102, 50, 105, 150}, {112, 46, 115, 146}, {98, 88, 120, 94}, {98, 108, 120, 114}},
         0},
        {"one thin stroke beyond lines 1 and 5", {{104, 44, 108, 156}}, 2},
        {"a wide stroke, a gap and a thin stroke: unlike runs", {{100, 50, 110, 150}, {116, 50, 120, 150}}, 2},
    };
    for (const auto& c : cases) {
        test::CTestBitmap b(300, 200);
        for (int k = 0; k < 5; ++k)
            b.Fill(20, 60 + 20 * k, 280, 62 + 20 * k);
        for (const auto& r : c.ink)
            b.Fill(r[0], r[1], r[2], r[3]);
        const CRleImage image = test::BuildImage(b);
        const TStaveEntry entry = test::StaveEntry(20, 280, 60);
        TRleRect region;
        SetRect16(region, 100, 61, 160, 139);
        EXPECT_EQ(CPageRecognizer::IsTimeSignatureAt(TTimeReader{image, 4, entry}, region), c.answer) << c.shape;
    }
}

TEST(TimeSignaturesTest, TrimRowsDropsStaveLinesOnlyAcrossTheWholeWidthAndUnderASixth) {
    const TTrimCase cases[] = {
        {"a thin line across the box goes with the white rows under it", 3, 30, 5, 5},
        {"a line not across the box stays", 3, 20, 5, 0},
        {"a line with the white under it a sixth of the height or more stays", 3, 30, 8, 0},
        // The gaps of a broken line, with gaps up to 4 columns bridged.
        {"a line broken by a gap of 4 columns still crosses the box", 3, 30, 5, 5, {{14, 4}}},
        {"a line broken at the middle column still crosses the box", 3, 30, 5, 5, {{24, 3}}},
        {"a line broken by two narrow gaps still crosses the box", 3, 30, 5, 5, {{16, 2}, {30, 2}}},
        {"a gap of 5 columns breaks the line", 3, 30, 5, 0, {{14, 5}}},
        {"a gap at the box's edge is where the line ends", 3, 30, 5, 0, {{10, 2}}},
    };
    for (const TTrimCase& c : cases) {
        test::CTestBitmap b(60, 60);
        b.Fill(10, 0, 10 + c.lineRight, c.lineRows);
        for (const auto& [left, width] : c.gaps)
            b.Fill(left, 0, left + width, c.lineRows, false);
        b.Fill(18, c.inkTop, 32, 40);
        CRleImage image;
        ASSERT_TRUE(image.Build(b.desc, b.bits));
        TRleRect box;
        SetRect16(box, 10, 0, 40, 40);
        CPageRecognizer::TrimRows(image, box, 4);
        EXPECT_EQ(box.top, c.topAfter) << c.what;
        EXPECT_EQ(box.bottom, 40) << c.what;
    }
}

TEST(TimeSignaturesTest, TrimWideNarrowsToTheInkBetweenTheMargins) {
    test::CTestBitmap b(80, 60);
    b.Fill(20, 5, 30, 45);
    CRleImage image;
    ASSERT_TRUE(image.Build(b.desc, b.bits));
    TRleRect box;
    SetRect16(box, 5, 5, 70, 45);
    CPageRecognizer::TrimWide(image, box, 25);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.right, 31);
}

TEST(TimeSignaturesTest, TrimColumnsNarrowsAWideBoxOnlyOverBlankColumns) {
    // A digit half as wide as the box the pair gave (a 3 over a 16): the blank columns either side go, more than
    // a fifth of the width. Ink beside it on the left, low in the box, keeps that edge.
    for (const bool inkBeside : {false, true}) {
        test::CTestBitmap b(100, 60);
        b.Fill(40, 5, 56, 45);
        if (inkBeside)
            b.Fill(15, 32, 40, 45);
        CRleImage image;
        ASSERT_TRUE(image.Build(b.desc, b.bits));
        TRleRect box;
        SetRect16(box, 15, 5, 75, 45);
        CPageRecognizer::TrimColumns(image, box);
        EXPECT_EQ(box.left, inkBeside ? 15 : 40) << inkBeside;
        EXPECT_EQ(box.right, 56) << inkBeside;
    }
}

// A corpus page with its stave table, for the readers on engraved signatures.
struct TCorpusStaves {
    CPageRecognizer recognizer;
    nlohmann::json truth;
    explicit TCorpusStaves(const std::string& name) {
        EXPECT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised);
        std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
        truth = nlohmann::json::parse(in);
    }
    TTimeReader Reader(int stave) const {
        return {recognizer.Image(), recognizer.Unit(), recognizer.Systems().entries[static_cast<std::size_t>(stave)]};
    }
};

// One of the signatures the source engraves on a stave, with the code it holds.
struct TStaveSignature {
    int stave;
    int index;  // of the stave's signatures
    int code;
};

// The source's entry for the signature; fails the test when it holds another code.
const nlohmann::json& SignatureTruth(const TCorpusStaves& page, const TStaveSignature& s) {
    const nlohmann::json& t = page.truth["staves"][s.stave]["times"][s.index];
    EXPECT_EQ(t["code"].get<int>(), s.code) << "stave " << s.stave;
    return t;
}

TEST(TimeSignaturesTest, TwelveAndSixteenReadAsALeadingOneAndADigit) {
    TCorpusStaves page("meters-300");
    const TStaveSignature cases[] = {{3, 0, TimeCode(12, 8)}, {6, 0, TimeCode(3, 16)}, {9, 1, TimeCode(12, 8)}};
    for (const auto& c : cases) {
        const auto& t = SignatureTruth(page, c);
        const TTimeReader reader = page.Reader(c.stave);
        const int x0 = static_cast<int>(t["x0"].get<double>());
        const TStaveLines lines = StaveLinesAt(reader.entry, x0);
        TRleRect box;
        SetRect16(box, x0, lines.y[0], static_cast<int>(t["x1"].get<double>()) + 1, lines.y[4]);
        int numerator = 0;
        int denominator = 0;
        EXPECT_EQ(CPageRecognizer::ReadTimeSignature(reader, box, numerator, denominator), 1) << "stave " << c.stave;
        EXPECT_EQ(TimeCode(numerator, denominator), c.code) << "stave " << c.stave;
    }
    // Found right of the key or clef: 12/8, and 3/16 whose 3 is half as wide as the 16 and whose 16 holds a dip
    // between its 1 and its 6 where the 3 ends.
    for (const int stave : {3, 6}) {
        const auto& t = page.truth["staves"][stave]["times"][0];
        const int start = static_cast<int>(t["start"].get<double>());
        const TStaveLines lines = StaveLinesAt(page.Reader(stave).entry, start);
        TRleRect region;
        SetRect16(region, start, lines.y[0], start, lines.y[4]);
        EXPECT_EQ(CPageRecognizer::RecognizeTimeSignature(page.Reader(stave), region), t["code"].get<int>())
            << "stave " << stave;
    }
    // The region then holds the digits' box.
    const auto& t = page.truth["staves"][3]["times"][0];
    const int start = static_cast<int>(t["start"].get<double>());
    const TStaveLines lines = StaveLinesAt(page.Reader(3).entry, start);
    TRleRect region;
    SetRect16(region, start, lines.y[0], start, lines.y[4]);
    EXPECT_EQ(CPageRecognizer::RecognizeTimeSignature(page.Reader(3), region), TimeCode(12, 8));
    EXPECT_GT(region.right, t["x0"].get<double>() + 3 * (t["x1"].get<double>() - t["x0"].get<double>()) / 4);
    EXPECT_LT(region.left, t["x0"].get<double>() + (t["x1"].get<double>() - t["x0"].get<double>()) / 4);
}

TEST(TimeSignaturesTest, TheCommonTimeSymbolOfEveryStaveIsReadRightOfTheClef) {
    // The systems pages set common time after the clef on all 15 staves. At 300 dpi (staves 71 pixels high, a unit
    // of 4) the symbol's body is 24 columns wide, and the open side the reader looks for white in, from two units
    // in from the body's end to four in from its start, shrank to nothing: no stave read a signature, and the
    // symbol's left arc stayed on the erased page for the head search. At 200 dpi the side is wider and was read.
    for (const char* name : {"systems-300", "systems-200"}) {
        SCOPED_TRACE(name);
        TCorpusStaves page(name);
        ASSERT_EQ(page.recognizer.Systems().count, 15);
        for (int stave = 0; stave < 15; ++stave) {
            const TTimeReader reader = page.Reader(stave);
            const int clefEnd =
                static_cast<int>(std::ceil(page.truth["staves"][stave]["clefs"][0]["x1"].get<double>()));
            const TStaveLines lines = StaveLinesAt(reader.entry, clefEnd);
            TRleRect region;
            SetRect16(region, clefEnd, lines.y[0], clefEnd, lines.y[4]);
            EXPECT_EQ(CPageRecognizer::RecognizeTimeSignature(reader, region), kTimeCommon) << "stave " << stave;
        }
    }
}

TEST(TimeSignaturesTest, ADenominatorWhoseLowestStrokeRunsIntoLineFiveIsRead) {
    // At 200 dpi the 8 of a 12/8 change stands on line 5 with its lowest row inside the line's upper row, and the
    // left of its lower loop is two or three pixels wide: read without that row the loop's lower left holds too
    // little ink and the 8 reads as nothing.
    TCorpusStaves page("meters-200");
    const auto& t = SignatureTruth(page, {9, 1, TimeCode(12, 8)});
    const TTimeReader reader = page.Reader(9);
    const int x0 = static_cast<int>(t["x0"].get<double>());
    const int x1 = static_cast<int>(t["x1"].get<double>()) + 1;
    const TStaveLines lines = StaveLinesAt(reader.entry, x0);
    TRleRect box;
    SetRect16(box, x0, lines.y[0], x1, lines.y[4]);
    int numerator = 0;
    int denominator = 0;
    EXPECT_EQ(CPageRecognizer::ReadTimeSignature(reader, box, numerator, denominator), 1);
    EXPECT_EQ(TimeCode(numerator, denominator), TimeCode(12, 8));
}

TEST(TimeSignaturesTest, DigitsWhoseHalvesStartAQuarterStaveApartDoNotPair) {
    // The 8 of the 6/8 that starts stave 2 moved right under its 6, the stave lines kept whole.
    TCorpusStaves page("meters-300");
    const auto& t = page.truth["staves"][2]["times"][0];
    ASSERT_EQ(t["code"].get<int>(), TimeCode(6, 8));
    const TTimeReader reader = page.Reader(2);
    const int x0 = static_cast<int>(t["x0"].get<double>()) - 1;
    const int x1 = static_cast<int>(t["x1"].get<double>()) + 2;
    const int start = static_cast<int>(t["start"].get<double>());
    const TStaveLines lines = StaveLinesAt(reader.entry, x0);
    const int h = lines.y[4] - lines.y[0];
    const int u = page.recognizer.Unit();
    const struct {
        int shift;
        int code;
    } cases[] = {{0, TimeCode(6, 8)}, {u, TimeCode(6, 8)}, {h / 4, kTimeNone}, {h / 4 + 2 * u, kTimeNone}};
    for (const auto& c : cases) {
        test::CTestBitmap b = test::LoadCorpusPage("meters-300");
        const test::CTestBitmap page0 = b;
        for (int y = lines.y[2] + 2; y < lines.y[4] + 2 * u; ++y) {
            for (int x = x0; x < x0 + c.shift; ++x)
                b.Set(x, y, page0.Get(x0 - 1, y));
            for (int x = x0; x < x1; ++x)
                b.Set(x + c.shift, y, page0.Get(x, y));
        }
        CRleImage image(page.recognizer.Image().SixthInch(), u);
        ASSERT_TRUE(image.Build(b.desc, b.bits));
        const TTimeReader moved{image, u, reader.entry};
        TRleRect region;
        SetRect16(region, start, lines.y[0], start, lines.y[4]);
        EXPECT_EQ(CPageRecognizer::RecognizeTimeSignature(moved, region), c.code) << "shift " << c.shift;
    }
}

TEST(TimeSignaturesTest, GuardAnswersAtTheLeftOfSymbolsAndOfDigits) {
    // The guard asked with a signature's own box, its rows one pixel inside lines 1 and 5, as the key reader asks
    // with the box of a sign it took for an accidental: common time, and cut time whose stroke ends half a space
    // beyond lines 2 and 4, are symbols confined to the middle of the stave; digits are read. Among the digits,
    // those whose left part leaves rows white inside the stave: the 4 of a 2/4 (its stem starts right of the
    // slice), the 3 of a 3/4 (open on its left) and the 3 of a 3/16 (centred over the 16, mostly right of the
    // slice); and at 200 dpi a 6/8 whose 8 has a thin left stroke that reads only with the 8's lowest row, just
    // above line 5, in the box.
    const struct {
        const char* page;
        std::vector<std::pair<TStaveSignature, int>> cases;  // the signature and the guard's answer
    } pages[] = {
        {"meters-300",
         {{{9, 0, kTimeCommon}, 4},
          {{6, 1, kTimeCommon}, 4},
          {{7, 0, kTimeCut}, 4},
          {{2, 0, TimeCode(6, 8)}, TimeCode(6, 8)},
          {{0, 0, TimeCode(2, 4)}, TimeCode(2, 4)},
          {{6, 0, TimeCode(3, 16)}, TimeCode(3, 16)}}},
        {"meters-200",
         {{{2, 0, TimeCode(6, 8)}, TimeCode(6, 8)},
          {{0, 0, TimeCode(2, 4)}, TimeCode(2, 4)},
          {{6, 0, TimeCode(3, 16)}, TimeCode(3, 16)}}},
        {"meterpiano-300", {{{0, 0, TimeCode(3, 4)}, TimeCode(3, 4)}}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        TCorpusStaves page(p.page);
        for (const auto& [signature, answer] : p.cases) {
            const auto& t = SignatureTruth(page, signature);
            const TTimeReader reader = page.Reader(signature.stave);
            const TStaveSample& first = reader.entry.samples[0];
            const int left = static_cast<int>(std::lround(t["x0"].get<double>()));
            const int right = static_cast<int>(std::lround(t["x1"].get<double>()));
            TRleRect region;
            SetRect16(region, left, first.y[0] + 1, right, first.y[4] - 1);
            EXPECT_EQ(CPageRecognizer::IsTimeSignatureAt(reader, region), answer) << "stave " << signature.stave;
            // The same box with the rows of a sharp on the top line, as the key reader's finder leaves them: the
            // guard reads between the outer lines all the same.
            const int h = first.y[4] - first.y[0];
            SetRect16(region, left, first.y[0] - 2 * h / 5, right, first.y[0] + 2 * h / 5);
            EXPECT_EQ(CPageRecognizer::IsTimeSignatureAt(reader, region), answer)
                << "stave " << signature.stave << ", a sharp's rows";
        }
    }
}

TEST(TimeSignaturesTest, DoubleAndFinalBarlinesAreNeverDigits) {
    TCorpusStaves page("repeats-300");
    const auto& staves = page.truth["staves"];
    int barlines = 0;
    for (std::size_t i = 0; i < staves.size(); ++i) {
        for (const auto& bar : staves[i]["barlines"]) {
            // Searched from just left of each barline, as after a key signature that ends there.
            const int x = static_cast<int>(bar["x0"].get<double>()) - 3 * page.recognizer.Unit();
            const TStaveLines lines = StaveLinesAt(page.Reader(static_cast<int>(i)).entry, x);
            TRleRect region;
            SetRect16(region, x, lines.y[0], x, lines.y[4]);
            EXPECT_EQ(CPageRecognizer::RecognizeTimeSignature(page.Reader(static_cast<int>(i)), region), kTimeNone)
                << "stave " << i << " barline at " << x;
            ++barlines;
        }
    }
    EXPECT_GT(barlines, 5);
}

}  // namespace
}  // namespace corv
