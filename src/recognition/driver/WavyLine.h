#pragma once
// The wavy vertical line test of page analysis: an arpeggio's line swings left and right along its length, a
// barline or a stem does not. The space-barline test drops a wavy piece; the glyph dispatcher hands a wavy piece
// to its arpeggio collector.

#include "recognition/driver/TRleRect.h"

namespace corv {

class CRleImage;

// Pixels, right and bottom exclusive.
struct TWavyRegion {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Whether `region` holds a wavy vertical line: its width and inner height within `sizeLimit`, its mean wave
// period at most 1.5 `periodLimit`, its waves covering four fifths of its traced height. On success the region
// becomes the line's core box.
bool IsWavyVerticalLine(const CRleImage& image, TWavyRegion& region, int sizeLimit, int periodLimit);
// The arpeggio-piece test of the glyph dispatcher: the wavy line test, where a piece traced over fewer than three
// periods (an arpeggio before a chord of a few notes, two waves long) is read over its whole traced height and
// needs one wave after the first on each edge instead of two.
bool IsArpeggioPiece(const CRleImage& image, TWavyRegion& region, int sizeLimit, int periodLimit);
// The test as the space-barline test asks it: no size limit, the period limit a fifth of the height.
bool IsWavyBarCandidate(const CRleImage& image, const TRleRect& rect);

}  // namespace corv
