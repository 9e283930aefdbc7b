#pragma once
// The dot finder: one small, filled, roughly round blob inside a window of the page image (a staccato dot beyond
// a stem end, the dot under a fermata arc). Candidate rows come from the window's row profile; each row is
// probed at regular x steps, the blob around a probe is measured and the first blob whose outline is compact and
// convex enough is taken. Keeps no state; the two buffers are the caller's scratch and are overwritten.

#include "recognition/driver/TRleRect.h"

#include <cstdint>
#include <vector>

namespace corv {

class CRleImage;

// Looks for a dot in `window` (clipped to the page). Probing stays inside the window; a blob may reach one window
// height above its top and one below its bottom. `minSize`: the least black count of a candidate row, the least
// height and width of a dot and the probe step; `maxSize`: the widest row run of a dot and its largest height and
// width; `rightMargin` > 0: the dot's last column must lie left of window.right - rightMargin.
// On success `result` is {second-smallest left edge, first row, second-largest right edge (the x of its last
// pixel, inclusive), one past the last row} and the return value is the largest right edge seen, at least 1;
// 0 when no dot was found. The buffers grow as needed: `profileBuffer` to one value per window row,
// `edgeBuffer` to two per row of the blob.
int FindDot(const CRleImage& image, const TRleRect& window, std::vector<std::int16_t>& profileBuffer,
            std::vector<std::int16_t>& edgeBuffer, int minSize, int maxSize, int rightMargin, TRleRect& result);

// Whether a dot measured through its middle, columns [left, right) and rows [top, bottom), stands free: white right
// of it and above and below it over its width. On a page turned straight by shears the rows of a round dot stand
// in pixel steps, so its outline may reach a pixel past the row and the column measured through its middle: the
// box grows by that pixel on those three sides before the white around it is looked at. Ink that goes on beyond
// (a line or a head the blob touches) still fails.
bool DotStandsFree(const CRleImage& image, int left, int right, int top, int bottom);

}  // namespace corv
