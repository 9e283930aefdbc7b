#pragma once
// The questions the time-signature digit reader asks of a half box of the page (one number of a signature): the
// row and column profiles it reads, small range statistics over them, fifteen yes-or-no profile tests, the shape
// of a digit half with its hole, the loop classifier built on it and the traced tests for 4 and 5. All values are
// pixels; a profile holds black counts (CRleImage::RowProfile, CRleImage::ColumnProfile). Keeps no state.

#include "recognition/driver/TRleRect.h"

#include <vector>

namespace corv {

class CRleImage;

using TDigitProfile = std::vector<int>;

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
TDigitStats LowerHalfColumnProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
TDigitStats LeftHalfRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
TDigitStats RightHalfRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
TDigitStats LeftQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
TDigitStats RightQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
TDigitStats ThirdQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);

// Range statistics over p[a..b], both ends included. The range is clipped to the profile first: a range that
// lies outside it, or an empty profile, never reads outside. MinOfRange: the smallest value and its first index
// (p[a] when b < a); MaxOfRange: the largest and its first index; MeanOfRange: the rounded mean, 0 when a >= b.
int MinOfRange(const TDigitProfile& p, int a, int b, int* index = nullptr);
int MaxOfRange(const TDigitProfile& p, int a, int b, int* index = nullptr);
int MeanOfRange(const TDigitProfile& p, int a, int b);

// The profile tests: n the box's rows, w its columns, yB the row of the half's middle stave line in the box.
// Each reads the profile named beside it; `stats` are that profile's own.
bool TwoRightGapTest(const TDigitProfile& rightHalf, int n, int w, int yB);
bool TwoLeftEndsTest(const TDigitProfile& leftHalf, int n, int w);
bool TwoBaseTest(const TDigitProfile& lowerColumns, const TDigitStats& stats, int n, int w);
bool RightHalfInkedTest(const TDigitProfile& rightHalf, int n, int w, int yB);
bool RightUpperGapTest(const TDigitProfile& rightHalf, int n, int w, int yB);
bool RightQuarterClosedTest(const TDigitProfile& rightQuarter, const TDigitStats& stats, int n, int w);
bool LeftMiddleInkedTest(const TDigitProfile& leftHalf, int n, int w);
bool LeftEndsInkedTest(const TDigitProfile& leftHalf, int n, int w);
bool FiveLeftHalfTest(const TDigitProfile& leftHalf, int n, int w, int yB);
bool FiveRightHalfTest(const TDigitProfile& rightHalf, int n, int w, int yB);
bool FourCrossbarTest(const TDigitProfile& rows, int n, int w, int yB);
bool OneStemTest(const TDigitProfile& rows, int n, int w, int yB, int unit);
bool TwoColumnPeaksTest(const TDigitProfile& columns, const TDigitStats& stats, int n, int w);
bool LeftQuarterDipTest(const TDigitProfile& leftQuarter, int n);
bool NoRiseAndFallTest(const TDigitProfile& thirdQuarter, int n);
// Below the middle line the ink along the box's left side moves steadily right-to-left: the stroke of a 2.
bool TwoDiagonalTest(const CRleImage& image, const TRleRect& box, int yB);

// The shape of one half of a digit from its hole, searched upwards from row y0 (upper: the upper half of the
// digit). Answers one of the kHalf codes.
int DigitHalfShape(const CRleImage& image, const TRleRect& half, int y0, bool upper);
// Loop digits from the shapes of both halves: 0 (none), 3, 6, 8 or 9; `closed` tells a closed or even shape.
int ClassifyLoops(int upperShape, int lowerShape, bool& closed);
// The same on a box of the page.
int ClassifyLoops(const CRleImage& image, const TRleRect& box, bool& closed);
// 5 when the upper part of the box opens to the right and its lower half holds a hole open to the left, else 0.
int TestFiveShape(const CRleImage& image, const TRleRect& box);
// 4 when the ink traced from the box's top right runs down-left to a crossbar above line b, else 0.
int TraceFourDiagonal(const CRleImage& image, const TRleRect& box, int lineB);

}  // namespace corv
