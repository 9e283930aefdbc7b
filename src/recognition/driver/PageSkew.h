#pragma once
// The turn that straightens a skewed page, from the skew indicator of its system table: the page recognizer
// reports the indicator on a page's first attempt, the page is turned by this angle and analysed once more.

namespace corv {

// Degrees to turn the page clockwise as seen on the screen (negative: counterclockwise) so that staves that
// drift by one pixel every `skewIndicator` pixels (positive when they fall to the right) lie level; 0 for 0.
double SkewCorrectionDegrees(int skewIndicator);

}  // namespace corv
