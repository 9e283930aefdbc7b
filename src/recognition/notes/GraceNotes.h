#pragma once
// Grace notes beside a stem: a small note with its own short stem, printed just left of a main note. The window
// left of a stem is measured here (a short stroke of the right length with ink at its foot); what the glyph in
// it is, a stem-side reader decides.

namespace corv {

class CRleImage;
struct CStaveParams;
struct TRect32;

// Reads the glyph in a window of the page left of a stem: '0' for no grace note, '1' or '2' for a grace note
// (the two kinds of grace note the reader tells apart), ' ' when it recognises nothing.
class IStemSideReader {
public:
    virtual ~IStemSideReader() = default;
    virtual char ReadStemSide(const CRleImage& page, const TRect32& window) = 0;
};

// The staff position of the centre of `rect` on the stave of `params` (its lines taken at the rectangle's
// centre x): 128 the bottom line of a five-line stave, one more per line or space upwards, counted on beyond the
// outer lines in half spaces. A stave of n lines has its bottom line at 133 - n and its top line at 131 + n.
int StaffPositionOfY(const CStaveParams& params, const TRect32& rect);

}  // namespace corv
