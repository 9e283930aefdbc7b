/*
 * Reads the text inside one rectangle of the run-length page. Line and word reading share one
 * path: clip the rectangle, cut it out as an image, wrap that as a DIB, recognise the whole crop
 * and shift the results back onto the page.
 */
#include "recognition/localizers/RegionText.h"

#include "ocr/CImage.h"
#include "ocr/CTextRecognizer.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/notes/GraceNotes.h"

namespace corv {

namespace {

std::vector<TTextResult> ReadText(const CRleImage& image, const TRect32& rect, bool word) {
    TRect32 r = rect;
    ClipRect(r, image.Width(), image.Height());
    if (IsRectEmpty32(r))
        return {};
    const std::unique_ptr<CImage> crop = CStemSideClassifier::CutWindow(image, r);
    if (!crop)
        return {};
    const std::vector<std::uint8_t> dib = MakePageDib(*crop);
    CTextRecognizer recognizer;
    if (word)
        recognizer.RecognizeWord(dib, 0, 0, crop->Width(), crop->Height());
    else
        recognizer.RecognizeLines(dib, 0, 0, crop->Width(), crop->Height());
    std::vector<TTextResult> results = recognizer.GetResults();
    for (TTextResult& t : results) {
        // The recogniser counts from the crop's corner, so the clipped r is added and not the
        // caller's rect: a left of -5 clipped to 0 shifts nothing.
        t.left += r.left;
        t.right += r.left;
        t.top += r.top;
        t.bottom += r.top;
    }
    return results;
}

}  // namespace

std::vector<TTextResult> ReadTextLines(const CRleImage& image, const TRect32& rect) {
    return ReadText(image, rect, false);
}

std::vector<TTextResult> ReadTextWord(const CRleImage& image, const TRect32& rect) {
    return ReadText(image, rect, true);
}

}  // namespace corv
