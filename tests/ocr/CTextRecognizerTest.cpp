// The text recogniser front: page DIBs and rectangles it refuses, empty areas, crops cut at the page edge,
// the colour table being ignored, and the same glyph read by lines and as a word.
#include "ocr/CTextRecognizer.h"

#include "ocr/OcrTestSupport.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// Checks the path from page bytes to results: MakePageDib turns an image into a DIB,
// RecognizeLines or RecognizeWord reads a rectangle of it, and GetResults gives glyphs in page
// coordinates. Right and bottom are exclusive. RecognizeLines looks for glyphs inside the
// rectangle, while RecognizeWord takes the rectangle itself as the blob. Tests that expect a
// character route every glyph to one leaf, so they depend on position and not on trained models.
struct TRectCase {
    const char* name;
    int left;
    int top;
    int right;
    int bottom;
};

TEST(CTextRecognizerTest, InvalidRectanglesAndPagesGiveNoResults) {
    // The page carries ink at columns 10-21 and rows 10-29, which the rectangles with a negative
    // edge partly cover, so their empty results come from refusal and not from blank paper.
    const auto glyph = test::ImageWithBlock(60, 40, 10, 10, 12, 20);
    const auto dib = MakePageDib(*glyph);
    const TRectCase rects[] = {
        {"empty", 10, 10, 10, 30},       {"inverted", 30, 10, 10, 30},         {"negative left", -1, 0, 20, 20},
        {"negative top", 0, -5, 20, 20}, {"right of the page", 60, 0, 80, 20}, {"below the page", 0, 40, 20, 60}};
    for (const auto& r : rects) {
        SCOPED_TRACE(r.name);
        CTextRecognizer lines;
        lines.RecognizeLines(dib, r.left, r.top, r.right, r.bottom);
        EXPECT_TRUE(lines.GetResults().empty());
        CTextRecognizer word;
        word.RecognizeWord(dib, r.left, r.top, r.right, r.bottom);
        EXPECT_TRUE(word.GetResults().empty());
    }
    // A row of 60 one-bit pixels takes 8 bytes once padded to a multiple of four, so cutting 9
    // bytes removes more than a whole row.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } pages[] = {{"nothing", {}},
                 {"header only", std::vector<std::uint8_t>(dib.begin(), dib.begin() + 40)},
                 {"rows cut short", std::vector<std::uint8_t>(dib.begin(), dib.end() - 9)},
                 {"header size past the end",
                  [&] {
                      // Works on a copy, because the other entries need the intact page. The
                      // header size is little-endian, so these two bytes make it 65535, far more
                      // than the page holds.
                      auto bad = dib;
                      bad[0] = 0xFF;
                      bad[1] = 0xFF;
                      return bad;
                  }()},
                 {"eight bits a pixel", [&] {
                      auto bad = dib;
                      bad[14] = 8;
                      return bad;
                  }()}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        CTextRecognizer recognizer;
        recognizer.RecognizeLines(p.bytes, 0, 0, 60, 40);
        recognizer.RecognizeWord(p.bytes, 0, 0, 60, 40);
        EXPECT_TRUE(recognizer.GetResults().empty());
    }
}

TEST(CTextRecognizerTest, EmptyAreaGivesNoLinesAndOneRejectedWord) {
    const auto page = test::ImageWithBlock(80, 60, 0, 0, 0, 0);
    const auto dib = MakePageDib(*page);
    CTextRecognizer lines;
    lines.RecognizeLines(dib, 10, 10, 50, 40);
    EXPECT_TRUE(lines.GetResults().empty());
    CTextRecognizer word;
    word.RecognizeWord(dib, 10, 10, 50, 40);
    // Blank paper still yields one result for a word, and it spans the whole requested rectangle.
    ASSERT_EQ(word.GetResults().size(), 1u);
    const TTextResult& r = word.GetResults()[0];
    EXPECT_EQ(r.text, "*");
    EXPECT_EQ(r.state, kTextRejected);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);
}

TEST(CTextRecognizerTest, GlyphReadByLinesAndAsAWordHasOneRectangle) {
    test::CHandMadeTables tables;
    tables.RouteTo("_I", true);
    const auto page = test::ImageWithBlock(100, 80, 30, 20, 6, 24);
    const auto dib = MakePageDib(*page);
    CTextRecognizer lines(tables.tables);
    // This crop starts 5 pixels left of and above the block, so the glyph is found at (5, 5) and
    // must be moved back by (25, 15) to match the word's rectangle.
    lines.RecognizeLines(dib, 25, 15, 45, 50);
    CTextRecognizer word(tables.tables);
    word.RecognizeWord(dib, 30, 20, 36, 44);
    ASSERT_EQ(lines.GetResults().size(), 1u);
    ASSERT_EQ(word.GetResults().size(), 1u);
    for (const TTextResult* r : {&lines.GetResults()[0], &word.GetResults()[0]}) {
        EXPECT_EQ(r->text, "I");
        EXPECT_EQ(r->left, 30);
        EXPECT_EQ(r->top, 20);
        EXPECT_EQ(r->right, 36);
        EXPECT_EQ(r->bottom, 44);
    }
}

TEST(CTextRecognizerTest, CropPastThePageEdgeIsCut) {
    test::CHandMadeTables tables;
    tables.RouteTo("_I", true);
    const auto page = test::ImageWithBlock(50, 40, 40, 10, 6, 24);
    const auto dib = MakePageDib(*page);
    CTextRecognizer recognizer(tables.tables);
    // Only the far edges may pass the page: left and top lie on it, and the crop is cut to 50 x
    // 40. The block ends at column 40 + 6 = 46.
    recognizer.RecognizeLines(dib, 30, 5, 500, 400);
    ASSERT_EQ(recognizer.GetResults().size(), 1u);
    EXPECT_EQ(recognizer.GetResults()[0].right, 46);
    EXPECT_LE(recognizer.GetResults()[0].bottom, 40);
}

TEST(CTextRecognizerTest, ColourTableIsNotConsulted) {
    test::CHandMadeTables tables;
    tables.RouteTo("_I", true);
    const auto page = test::ImageWithBlock(50, 40, 20, 10, 6, 24);
    auto dib = MakePageDib(*page);
    auto swapped = dib;
    // Swaps the two four-byte colour entries that follow the 40-byte header. If they were
    // consulted, ink and paper would change places and the two readings would differ.
    std::swap_ranges(swapped.begin() + 40, swapped.begin() + 44, swapped.begin() + 44);
    CTextRecognizer a(tables.tables);
    a.RecognizeLines(dib, 0, 0, 50, 40);
    CTextRecognizer b(tables.tables);
    b.RecognizeLines(swapped, 0, 0, 50, 40);
    ASSERT_EQ(a.GetResults().size(), 1u);
    ASSERT_EQ(b.GetResults().size(), 1u);
    EXPECT_EQ(a.GetResults()[0].text, b.GetResults()[0].text);
    EXPECT_EQ(a.GetResults()[0].left, b.GetResults()[0].left);
}

}  // namespace
}  // namespace corv
