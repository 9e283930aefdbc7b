#pragma once
// Reading the number of a tuplet from a search box where it is expected. The box is first fitted to the ink it
// holds (staff lines left out), the fitted box is read as one word by a text recogniser made for that box alone,
// and the first digit read is the number; a second digit beside it makes numbers from 10 up. Four fittings are
// tried in a fixed order, each box read once in one reading (the tried list); a box lying over the stave's outer
// line is moved beyond the line once.

#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/RegionText.h"

#include <vector>

namespace corv {

// One reading: the page, the stave's figures, how a box is read and the boxes already read.
struct TDigitReading {
    const CRleImage& image;
    const TStaveFigures& f;
    const TTextLineReader& reader;
    std::vector<TRect32> tried;
    int* calls = nullptr;  // counts the boxes given to a recogniser, when set
};

// The value read in `box` (0..99) with the glyphs' rectangle in `digit`, or -1. With `single` no second digit
// and no moved box are tried.
int ReadDigitInBox(TDigitReading& reading, TRect32& digit, const TRect32& box, bool single);
// The number 2..10 read in `box` with a fresh tried list, or -1.
int ReadTupletNumber(const CRleImage& image, const TStaveFigures& f, const TTextLineReader& reader, TRect32& digit,
                     const TRect32& box, int* calls = nullptr);
// One digit read in `rect`, or -1: nothing for an empty rectangle, one taller than three staff spaces or lower
// than one. On success `rect` becomes the digit's glyph rectangle.
int OcrDigit(TDigitReading& reading, TRect32& rect);
// The first digit among recognised glyphs ("O" and "o" read as 0), with its rectangle; -1 when none.
int FirstDigit(const std::vector<TTextResult>& results, TRect32& rect);

// The fittings. FitInk: the ink through the box's middle column, grown up and down from its middle row while
// rows hold ink there, staff lines crossed without widening. ExtendPastBox: a fit that reaches the box's top or
// bottom goes on beyond it while the ink does. WidenToInk: the fit widened to the runs that its edge columns cut.
TRect32 FitInk(const TDigitReading& reading, const TRect32& box);
TRect32 ExtendPastBox(const TDigitReading& reading, const TRect32& box, TRect32 fit);
TRect32 WidenToInk(const TDigitReading& reading, TRect32 fit);
// A box over the stave's top (bottom) line moved to stand on it, then up (down) while the row inside its edge is
// black across the whole box. False when neither outer line lies strictly inside the box.
bool EscapeStaffLine(const TDigitReading& reading, const TRect32& box, TRect32& moved);

}  // namespace corv
