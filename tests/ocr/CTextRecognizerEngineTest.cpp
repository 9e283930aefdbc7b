// The recogniser engine on hand-made models: dots and dashes, splitting of rejected blobs, whole-blob
// rejection, second attempts on the reference image, and the post-processing of lines.
#include "ocr/CTextRecognizerEngine.h"

#include "ocr/OcrTestSupport.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using test::Glyph;

// Drives the engine with tables that route at most one leaf on one feature, so an accept or a
// reject can be worked out by hand. Blob tests hand RecognizeWordRect an image, a rectangle and a
// work result, then read Results(). Line tests skip recognition: they write glyphs straight into
// Results() or Contexts(), or pass them with a line context, and run only the later stages. Each
// test builds its own engine, so no results pass between tests.
constexpr int kAspect = 0;          // feature: 10 x raw height / raw width
constexpr int kVerticalRuns = 118;  // feature: black vertical runs over all columns

// Tables that route every glyph to `leaf`, whose decision is weight x feature - rho.
std::unique_ptr<test::CHandMadeTables> LeafOn(const char* leaf, int feature, double weight, double rho) {
    auto tables = std::make_unique<test::CHandMadeTables>();
    tables->RouteTo(leaf, true);
    // The node index serves both models and weights, which puts weight and bias on the same leaf;
    // it is cast unchecked, so leaf has to name an existing node. A positive decision accepts:
    // with weight 1 and rho 6.5, a feature of 10 gives 3.5 and a feature of 5 gives -1.5.
    auto& model = tables->models[static_cast<std::size_t>(FindSvmNode(leaf))];
    tables->weights[static_cast<std::size_t>(FindSvmNode(leaf))][static_cast<std::size_t>(feature)] = weight;
    model.rho = rho;
    return tables;
}

// Each block fills its image, so the cases differ in size alone. Proportions do not settle the
// answer: 12 x 1 is flatter than 20 x 4 yet is no dash, and 5 x 4 is nearly square yet is no dot.
TEST(CTextRecognizerEngineTest, SmallBlobsAreDotsDashesOrRejected) {
    const struct {
        int width;
        int height;
        const char* text;
    } cases[] = {{8, 8, "."}, {20, 4, "-"}, {5, 4, "*"}, {12, 1, "*"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + std::string(" ") + std::to_string(c.width) + "x" + std::to_string(c.height));
        test::CHandMadeTables tables;
        CTextRecognizerEngine engine(tables.tables);
        const auto image = test::ImageWithBlock(c.width, c.height, 0, 0, c.width, c.height);
        TTextResult work;
        engine.RecognizeWordRect(*image, {0, 0, c.width, c.height}, work, true);
        ASSERT_EQ(engine.Results().size(), 1u);
        EXPECT_EQ(engine.Results()[0].text, c.text);
    }
}

// The whole has aspect 10 x 20 / 40 = 5, below rho 6.5. Cut at column 19, the halves are 19 and 21
// columns wide and reach about 10.5 and 9.5, both above it.
TEST(CTextRecognizerEngineTest, RejectedBlobIsSplitIntoAcceptedHalves) {
    // Two blocks in one 40 x 20 blob: the whole is too wide for the leaf, each half is accepted.
    const auto tables = LeafOn("1", kAspect, 1, 6.5);
    CTextRecognizerEngine engine(tables->tables);
    // No reference image here, only the origin that is added to the result rectangles: the second
    // half ends at 100 + 40 = 140.
    engine.SetImage(nullptr, 100, 50);
    auto image = test::ImageWithBlock(40, 20, 0, 0, 18, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 22; x < 40; ++x)
            image->SetPixel(x, y, 1);
    TTextResult work;
    engine.RecognizeWordRect(*image, {0, 0, 40, 20}, work, true);
    ASSERT_EQ(engine.Results().size(), 2u);
    EXPECT_EQ(engine.Results()[0].text, "1");
    EXPECT_EQ(engine.Results()[0].state, kTextAccepted);
    EXPECT_EQ(engine.Results()[0].left, 100);
    EXPECT_EQ(engine.Results()[1].left, 119);  // split at the middle column of the gap
    EXPECT_EQ(engine.Results()[1].right, 140);
    EXPECT_EQ(engine.Results()[1].top, 50);
    EXPECT_EQ(work.text, "*");  // a blob of several results
}

// The whole scores an aspect of 1 against 6.5. A piece 20 rows high passes only at 30 columns or
// fewer, so 200 columns would need at least seven pieces; the expected answer is one rejected
// rectangle instead.
TEST(CTextRecognizerEngineTest, BlobOfTooManyResultsIsRejectedWhole) {
    const auto tables = LeafOn("1", kAspect, 1, 6.5);
    CTextRecognizerEngine engine(tables->tables);
    const auto image = test::ImageWithBlock(200, 20, 0, 0, 200, 20);
    TTextResult work;
    engine.RecognizeWordRect(*image, {0, 0, 200, 20}, work, true);
    ASSERT_EQ(engine.Results().size(), 1u);
    EXPECT_EQ(engine.Results()[0].state, kTextRejected);
    EXPECT_EQ(engine.Results()[0].right, 200);
}

TEST(CTextRecognizerEngineTest, WithoutSplittingARejectedBlobStaysOneResult) {
    const auto tables = LeafOn("1", kAspect, 1, 6.5);
    CTextRecognizerEngine engine(tables->tables);
    const auto image = test::ImageWithBlock(40, 20, 0, 0, 40, 20);
    TTextResult work;
    // The last argument turns splitting off. The text becomes the reject mark, while the
    // alternative keeps the character of the leaf that turned the blob down.
    engine.RecognizeWordRect(*image, {0, 0, 40, 20}, work, false);
    ASSERT_EQ(engine.Results().size(), 1u);
    EXPECT_EQ(engine.Results()[0].text, "*");
    EXPECT_EQ(engine.Results()[0].alternative, "1");
    EXPECT_EQ(engine.Results()[0].state, kTextRejected);
}

TEST(CTextRecognizerEngineTest, MissingInkIsLookedForInTheReferenceImage) {
    // The component holds only a strip of the block the reference image shows; the leaf wants many columns.
    const auto tables = LeafOn("1", kVerticalRuns, 1, 20);
    CTextRecognizerEngine engine(tables->tables);
    const auto reference = test::ImageWithBlock(40, 40, 5, 5, 20, 30);
    const auto component = test::ImageWithBlock(20, 30, 0, 0, 5, 30);
    engine.SetImage(reference.get(), 10, 10);
    TTextResult work;
    // The caller supplies the component's ink, 5 x 30 = 150. The 600 in the result is the 20 x 30
    // block of the reference image, so the second reading took its pixels from there.
    work.ink = 150;
    engine.RecognizeWordRect(*component, {5, 5, 25, 35}, work, true);
    ASSERT_EQ(engine.Results().size(), 1u);
    EXPECT_EQ(engine.Results()[0].text, "1");
    EXPECT_EQ(engine.Results()[0].state, kTextSecondAttempt);
    EXPECT_EQ(engine.Results()[0].ink, 600);
    EXPECT_EQ(engine.Results()[0].left, 15);
}

TEST(CTextRecognizerEngineTest, LinesAreRebuiltFromTheGlyphs) {
    test::CHandMadeTables tables;
    CTextRecognizerEngine engine(tables.tables);
    auto& results = engine.Results();
    // The input is not in line order: the dash at rows 16-18 lies within rows 10-22 of the 8,
    // while a and b share the line below.
    results = {Glyph("*", 0, 100, 8, 110, kTextRejected),  // left of every line: dropped
               Glyph("a", 10, 52, 20, 62), Glyph("-", 12, 16, 20, 18), Glyph("b", 22, 48, 32, 62),
               Glyph("8", 24, 10, 32, 22)};
    engine.AssignLines();
    engine.CheckLines();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].text, "-");  // the upper line first
    EXPECT_EQ(results[0].lineOrder, 101);
    EXPECT_EQ(results[1].text, "8");
    EXPECT_EQ(results[2].lineOrder, 102);
    for (const auto& r : results)
        EXPECT_TRUE(r.IsAccepted()) << r.text;

    // Without the 8 beside it the same dash is alone in its line and is rejected; the lone letter
    // stays accepted.
    results = {Glyph("-", 12, 16, 20, 18), Glyph("a", 10, 52, 20, 62)};
    engine.AssignLines();
    engine.CheckLines();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].state, kTextRejected);  // a line of a single dash
    EXPECT_EQ(results[1].state, kTextAccepted);
}

TEST(CTextRecognizerEngineTest, BrokenGlyphIsRecognisedWhole) {
    // The decision is 8 minus the aspect. The pieces, 14 and 15 wide and 20 high, have aspects of
    // about 14.3 and 13.3 and fail; their union, 31 x 20, has about 6.5 and passes.
    const auto tables = LeafOn("m", kAspect, -1, -8);  // accepts what is wider than tall
    CTextRecognizerEngine engine(tables->tables);
    const auto reference = test::ImageWithBlock(40, 30, 0, 5, 31, 20);
    engine.SetImage(reference.get(), 0, 0);
    auto& results = engine.Results();
    results = {Glyph("*", 0, 5, 14, 25, kTextRejected), Glyph("*", 16, 5, 31, 25, kTextRejected)};
    // AssignLines does not run here, so the line number is set by hand to match the context's 1.
    for (auto& r : results)
        r.line = 1;
    engine.Contexts() = {CTextLineContext::NewLine(Glyph("n", 0, 5, 14, 25), 1)};
    engine.MergeBrokenGlyphs();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, "m");
    EXPECT_EQ(results[0].state, kTextAccepted);
    EXPECT_EQ(results[0].right, 31);
}

TEST(CTextRecognizerEngineTest, LineRules) {
    test::CHandMadeTables tables;
    CTextRecognizerEngine engine(tables.tables);
    // A line of x-height 20 and capitals 30 on a baseline at y = 130, glyphs about 16 wide.
    CTextLineContext line = CTextLineContext::NewLine(Glyph("n", 0, 110, 16, 130), 1);
    for (TTextResult g : {Glyph("H", 20, 100, 36, 130), Glyph("o", 40, 110, 56, 130), Glyph("E", 60, 100, 76, 130),
                          Glyph("u", 80, 110, 96, 130)})
        line.AddGlyph(g);
    // Height and baseline decide between look-alikes: the c is 30 high like the capitals and
    // becomes C, while a p ending on the baseline becomes P and one ending 8 pixels lower stays p.
    const struct {
        const char* name;
        TTextResult glyph;
        const char* expected;
    } cases[] = {
        {"narrow reject", Glyph("*", 100, 110, 106, 130, kTextRejected), "~"},
        {"wide reject", Glyph("*", 100, 100, 130, 130, kTextRejected), "*"},
        {"reject below the baseline", Glyph("*", 100, 112, 114, 140, kTextRejected), "$"},
        {"low nine", Glyph("9", 100, 122, 106, 136), ","},
        {"dash on the baseline", Glyph("-", 100, 127, 110, 130), "_"},
        {"dash at mid-height", Glyph("-", 100, 118, 110, 121), "-"},
        {"tall c", Glyph("c", 100, 100, 116, 130), "C"},
        {"low x", Glyph("x", 100, 110, 116, 130), "x"},
        {"p on the baseline", Glyph("p", 100, 110, 116, 130), "P"},
        {"p below the baseline", Glyph("p", 100, 110, 116, 138), "p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTextResult g = c.glyph;
        engine.ApplyLineRules(line, g);
        EXPECT_EQ(g.text, c.expected);
    }
}

// The letters are 20 high, so the limit is 0.45 x 20 = 9: the reject 4 high keeps its mark, and
// the one 12 high is judged and becomes ~.
TEST(CTextRecognizerEngineTest, LowRejectedGlyphInAWordIsNotJudged) {
    const struct {
        const char* name;
        TTextResult glyph;
        const char* expected;
    } cases[] = {
        {"lower than 0.45 of the word", Glyph("*", 36, 125, 39, 129, kTextRejected), "*"},
        {"taller", Glyph("*", 36, 116, 44, 128, kTextRejected), "~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CHandMadeTables tables;
        CTextRecognizerEngine engine(tables.tables);
        engine.Results() = {Glyph("n", 0, 110, 16, 130), Glyph("m", 18, 110, 34, 130), c.glyph};
        engine.PostProcess();
        ASSERT_EQ(engine.Results().size(), 3u);
        EXPECT_EQ(engine.Results()[2].text, c.expected);
    }
}

}  // namespace
}  // namespace corv
