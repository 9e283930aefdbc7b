#pragma once
// The questions the time-signature digit reader asks of a half box of the page (one number of a signature): the
// row and column profiles it reads, small range statistics over them, fifteen yes-or-no profile tests, the shape
// of a digit half with its hole, the loop classifier built on it and the traced tests for 4 and 5. All values are
// pixels; a profile holds black counts (CRleImage::RowProfile, CRleImage::ColumnProfile). Keeps no state.

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"

#include <vector>

namespace corv {

class CRleImage;

// Half shapes of DigitHalfShape: where the hole opens, or which stroke beside a closed hole is thinner.
constexpr int kHalfOpenLeft = 0x300;
constexpr int kHalfOpenRight = 3;
constexpr int kHalfLeftThinner = 0x200;
constexpr int kHalfRightThinner = 2;
constexpr int kHalfEven = 0;
constexpr int kHalfUndecided = 0xffff;

// A profile with its least, largest and rounded mean value (all 0 for an empty profile).
struct TDigitStats {
    int min = 0;
    int max = 0;
    int mean = 0;
};

// The profile of `rect` clipped to the page: per row (rows) or per column. A rectangle outside the page gives an
// empty profile, never the buffer's previous contents.
TDigitStats TakeDigitProfile(const CRleImage& image, const TRleRect& rect, bool rows, TDigitProfile& p);

// The profiles of a box (mid = (left + right) / 2).
// CPageRecognizer::LowerHalfColumnProfile(image, box, p)
// CPageRecognizer::LeftHalfRowProfile(image, box, p)
// CPageRecognizer::RightHalfRowProfile(image, box, p)
// CPageRecognizer::LeftQuarterRowProfile(image, box, p)
// CPageRecognizer::RightQuarterRowProfile(image, box, p)
// CPageRecognizer::ThirdQuarterRowProfile(image, box, p)

// Range statistics over p[a..b], both ends included. The range is clipped to the profile first: a range that
// lies outside it, or an empty profile, never reads outside. MinOfRange: the smallest value and its first index
// (p[a] when b < a); MaxOfRange: the largest and its first index; MeanOfRange: the rounded mean, 0 when a >= b.
// CPageRecognizer::MinOfRange(p, a, b, index)
// CPageRecognizer::MaxOfRange(p, a, b, index)
// CPageRecognizer::MeanOfRange(p, a, b)

// The profile tests: n the box's rows, w its columns, yB the row of the half's middle stave line in the box.
// Each reads the profile named beside it; `stats` are that profile's own.
// CPageRecognizer::TwoRightGapTest(rightHalf, n, w, yB)
// CPageRecognizer::TwoLeftEndsTest(leftHalf, n, w)
// CPageRecognizer::TwoBaseTest(lowerColumns, stats, n, w)
// CPageRecognizer::RightHalfInkedTest(rightHalf, n, w, yB)
// CPageRecognizer::RightUpperGapTest(rightHalf, n, w, yB)
// CPageRecognizer::RightQuarterClosedTest(rightQuarter, stats, n, w)
// CPageRecognizer::LeftMiddleInkedTest(leftHalf, n, w)
// CPageRecognizer::LeftEndsInkedTest(leftHalf, n, w)
// CPageRecognizer::FiveLeftHalfTest(leftHalf, n, w, yB)
// CPageRecognizer::FiveRightHalfTest(rightHalf, n, w, yB)
// CPageRecognizer::FourCrossbarTest(rows, n, w, yB)
// CPageRecognizer::OneStemTest(rows, n, w, yB, unit)
// CPageRecognizer::TwoColumnPeaksTest(columns, stats, n, w)
// CPageRecognizer::LeftQuarterDipTest(leftQuarter, n)
// CPageRecognizer::NoRiseAndFallTest(thirdQuarter, n)
// Below the middle line the ink along the box's left side moves steadily right-to-left: the stroke of a 2.
// CPageRecognizer::TwoDiagonalTest(image, box, yB)

// The shape of one half of a digit from its hole, searched upwards from row y0 (upper: the upper half of the
// digit). Answers one of the kHalf codes.
// CPageRecognizer::DigitHalfShape(image, half, y0, upper)
// Loop digits from the shapes of both halves: 0 (none), 3, 6, 8 or 9; `closed` tells a closed or even shape.
// CPageRecognizer::ClassifyLoops(upperShape, lowerShape, closed)
// The same on a box of the page.
// CPageRecognizer::ClassifyLoops(image, box, closed)
// 5 when the upper part of the box opens to the right and its lower half holds a hole open to the left, else 0.
// CPageRecognizer::TestFiveShape(image, box)
// 4 when the ink traced from the box's top right runs down-left to a crossbar above line b, else 0.
// CPageRecognizer::TraceFourDiagonal(image, box, lineB)

}  // namespace corv
