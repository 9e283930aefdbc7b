// Recognition figures over the golden crops of tests/data/ocr (fonts held out from training, degraded,
// written by tools/ocr-train): the share of single characters and of text lines read exactly, and the share
// of noise, line fragments and music glyphs that yields no letter or digit. The figures are printed; a figure
// below its limit (the first measured value) fails. Text lines are also read from a larger page at an offset,
// which must give the same text with every rectangle inside the crop.
#include "ocr/CTextRecognizer.h"

#include "ocr/OcrTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

namespace corv {
namespace {

// The first measured figures, in percent (tools/ocr-train/README.md says how they were measured).
constexpr double kMinGlyphsRead = 82.4;
constexpr double kMinLinesRead = 50.0;
constexpr double kMinRejected = 88.8;

// Callers read o, O and 0 alike.
std::string Canonical(std::string text) {
    for (char& c : text)
        if (c == 'O' || c == '0')
            c = 'o';
    return text;
}

std::vector<TTextResult> ReadLines(const CImage& page, int left, int top, int right, int bottom) {
    CTextRecognizer recognizer;
    recognizer.RecognizeLines(MakePageDib(page), left, top, right, bottom);
    return recognizer.GetResults();
}

std::string Text(const std::vector<TTextResult>& results) {
    std::string text;
    for (const TTextResult& r : results)
        text += r.text;
    return text;
}

TEST(OcrRecognitionFiguresTest, GoldenCrops) {
    const auto crops = test::ReadGoldenManifest();
    ASSERT_GE(crops.size(), 100u);
    int glyphs = 0, glyphsRead = 0, lines = 0, linesRead = 0, rejects = 0, rejected = 0;
    for (const test::TGoldenCrop& crop : crops) {
        SCOPED_TRACE(crop.file);
        const auto image = test::ReadGoldenCrop(crop);
        ASSERT_NE(image, nullptr);
        const auto results = ReadLines(*image, 0, 0, image->Width(), image->Height());
        const std::string text = Text(results);
        if (crop.kind == "reject") {
            ++rejects;
            bool none = true;
            for (const TTextResult& r : results)
                none = none && !(r.text.size() > 0 && std::isalnum(static_cast<unsigned char>(r.text[0])));
            rejected += none ? 1 : 0;
            continue;
        }
        const bool read = Canonical(text) == Canonical(crop.expected);
        if (crop.kind == "glyph") {
            ++glyphs;
            glyphsRead += read ? 1 : 0;
        } else {
            ++lines;
            linesRead += read ? 1 : 0;
            // The same line on a larger page at an offset: same text, rectangles inside the crop.
            const int x = 37;
            const int y = 21;
            const auto page = test::PlaceOnPage(*image, image->Width() + 80, image->Height() + 50, x, y);
            const auto placed = ReadLines(*page, x, y, x + image->Width(), y + image->Height());
            EXPECT_EQ(Text(placed), text);
            for (const TTextResult& r : placed) {
                EXPECT_GE(r.left, x);
                EXPECT_GE(r.top, y);
                EXPECT_LE(r.right, x + image->Width());
                EXPECT_LE(r.bottom, y + image->Height());
            }
        }
    }
    const double glyphRate = 100.0 * glyphsRead / std::max(1, glyphs);
    const double lineRate = 100.0 * linesRead / std::max(1, lines);
    const double rejectRate = 100.0 * rejected / std::max(1, rejects);
    std::cout << "golden crops: characters read " << glyphRate << "% of " << glyphs << ", lines read " << lineRate
              << "% of " << lines << ", rejects " << rejectRate << "% of " << rejects << "\n";
    EXPECT_GE(glyphRate, kMinGlyphsRead);
    EXPECT_GE(lineRate, kMinLinesRead);
    EXPECT_GE(rejectRate, kMinRejected);
}

}  // namespace
}  // namespace corv
