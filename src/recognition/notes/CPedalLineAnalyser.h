#pragma once
// The pedal-line recogniser: a sustain-pedal bracket under a stave. Such a line is thin and horizontal, ends in a
// stroke rising from each end (or runs off the stave's end into the next line), and may be notched where the pedal
// is released and pressed again; the horizontal line tracer follows it across its notches, and each notch it
// bridges is one pedal step. One analyser per rectangle tried; it borrows the image and the stave's parameters.
//
// Rectangles are page pixels with right and bottom the last column and row.

#include "recognition/driver/TRleRect.h"
#include "recognition/notes/CHorizontalLineTracer.h"

#include <vector>

namespace corv {

class CRleImage;
struct CStaveParams;

class CPedalLineAnalyser {
public:
    CPedalLineAnalyser(const CRleImage& image, const CStaveParams& params);

    // True when the thin line whose bottom lies in `rect` is a pedal line below the stave with both ends shaped;
    // LineBox and Steps then describe it.
    bool Test(const TRect32& rect);

    // The line from its left end to its right end, its top raised to the highest end stroke.
    const TRect32& LineBox() const { return m_box; }
    // The x of each notch, left to right.
    const std::vector<int>& Steps() const { return m_steps; }

private:
    // Follows the line column by column past its end in `direction` (-1 left, +1 right), across breaks in the print
    // and across each notch, a step at each; true when it moved the end. `endBottom` becomes the line's bottom row
    // at the end.
    bool FollowLine(int direction, int& endBottom);
    // Adds a step unless one lies within half a spacing of x.
    void AddStep(int x);
    // The top row of a stroke rising at least half a spacing above the line at its end in `direction`, the line's
    // bottom there being `bottom`; -1 when there is none. The end moves out to the stroke's outer column.
    int EndStroke(int direction, int bottom);
    // True when x lies within a staff space of the stave's left (`left`) or right end: the line runs on into the
    // next system there and has no end stroke.
    bool AtStaveEnd(int x, bool left) const;

    const CRleImage& m_image;
    const CStaveParams& m_params;
    CHorizontalLineTracer m_tracer;
    TRect32 m_box{};
    std::vector<int> m_steps;
};

}  // namespace corv
