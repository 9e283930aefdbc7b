#pragma once
// The front of text recognition for the symbol localizers: hand it the page image and a rectangle, read the
// recognised glyphs (text, rectangle in page pixels, state) afterwards. A recogniser serves one recognition:
// make one, call RecognizeLines or RecognizeWord once, read GetResults, destroy it. Results of further calls
// are added to the same list. One recogniser is used by one thread.

#include "ocr/CTextRecognizerEngine.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace corv {

class CTextRecognizer {
public:
    // Throws std::bad_alloc when the classifier cannot be built.
    explicit CTextRecognizer(const TOcrModelTables& tables = TrainedModelTables());
    ~CTextRecognizer();

    // The page is a packed 1-bit DIB: header (its size in its first field), a two-entry colour table, then the
    // rows bottom-up, padded to 4 bytes. Clear bits are ink whatever the colour table says. The rectangle is in
    // page pixels, right and bottom exclusive, non-empty, with left and top inside the page; what passes the
    // page's right or bottom edge is cut off. A page that cannot be read, an invalid rectangle or a failed
    // allocation leaves the results as they were.
    //
    // Every text line inside the rectangle: results line by line from the top, each line by left edge.
    void RecognizeLines(std::span<const std::uint8_t> pageDib, int left, int top, int right, int bottom);
    // The rectangle's content as one word, without line analysis or splitting; results by left edge.
    void RecognizeWord(std::span<const std::uint8_t> pageDib, int left, int top, int right, int bottom);

    const std::vector<TTextResult>& GetResults() const { return m_engine->Results(); }

private:
    // The crop of the rectangle with ink set; null when the page or the rectangle cannot be used.
    std::unique_ptr<CImage> CropInk(std::span<const std::uint8_t> pageDib, int left, int top, int right, int bottom);

    std::unique_ptr<CTextRecognizerEngine> m_engine;
    std::vector<TRect> m_regions;
};

// A packed 1-bit DIB of `image` with ink (set bits of the image) as clear bits, the convention of page images.
std::vector<std::uint8_t> MakePageDib(const CImage& image);

}  // namespace corv
