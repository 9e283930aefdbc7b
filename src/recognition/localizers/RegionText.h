#pragma once
// Text read off the page's runs: the pixels of a rectangle are cut from the run-length image and read by a text
// recogniser made for the call, and its results come back in page pixels. The symbol localizers read the digits
// and letters that belong to their symbols this way (the count over a multi-measure rest, the "8" before an
// octave line).

#include "ocr/TTextResult.h"
#include "recognition/driver/TRleRect.h"

#include <functional>
#include <vector>

namespace corv {

class CRleImage;

// Every text line in `rect` (clipped to the page), line by line from the top, each by left edge; nothing for a
// rectangle off the page.
std::vector<TTextResult> ReadTextLines(const CRleImage& image, const TRect32& rect);

// The text in `rect` (clipped to the page) read as one word, each glyph by left edge; nothing for a rectangle off
// the page. One recogniser is made for the call and destroyed after it.
std::vector<TTextResult> ReadTextWord(const CRleImage& image, const TRect32& rect);

// How a localizer reads text; tests give their own.
using TTextLineReader = std::function<std::vector<TTextResult>(const CRleImage&, const TRect32&)>;

}  // namespace corv
