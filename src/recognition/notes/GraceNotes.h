#pragma once
// Grace notes beside a stem: a small note with its own short stem, printed just left of a main note. The window
// left of a stem is measured here (a short stroke of the right length with ink at its foot); what the glyph in
// it is, a stem-side reader decides.

#include <memory>

namespace corv {

class CImage;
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

// The reader of the page road: the window's pixels cut straight from the page, ink set, and read by the
// three-class classifier with its stem-side tables ('1' a grace note with an unslashed stem, '2' a slashed one).
class CStemSideClassifier : public IStemSideReader {
public:
    char ReadStemSide(const CRleImage& page, const TRect32& window) override;
    // The pixels of `window` (clipped to the page) as a glyph image with ink set; null when nothing of the
    // window lies on the page.
    static std::unique_ptr<CImage> CutWindow(const CRleImage& page, const TRect32& window);
};

// The staff position of the centre of `rect` on the stave of `params` (its lines taken at the rectangle's
// centre x): 128 the bottom line of a five-line stave, one more per line or space upwards, counted on beyond the
// outer lines in half spaces. A stave of n lines has its bottom line at 133 - n and its top line at 131 + n.
int StaffPositionOfY(const CStaveParams& params, const TRect32& rect);

}  // namespace corv
