#pragma once
// The point scores of sharps, naturals and flats, and the small profile measures they share with the key reader
// and the accidental search beside note heads. A score takes a box that may hold the sign, adds points for every
// expected feature of the shape and accepts the box when the points pass the shape's threshold; the result is
// the margin times 1000 over the shape's divisor (0 when refused). Every measure works on the page's run-length
// image and one profile buffer the caller owns: a profile is written into it from index 0 and the entries past
// its length keep what earlier profiles left there (the sharp score reads some of them on purpose).

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"

#include <span>
#include <vector>

namespace corv {

class CRleImage;

// What a profile measured: its length and its smallest, largest and rounded mean value.
struct TProfileStats {
    int count = 0;
    int min = 0;
    int max = 0;
    int mean = 0;  // rounded
    long sum = 0;  // of all counts, for comparisons finer than the rounded mean
};

// Per column (`rows` false) or per row of `rect` the black pixels inside it, written into `buffer` from index 0;
// the buffer grows to hold them and never shrinks. The rectangle is kept on the page first: what lies outside
// counts as white, so a box reaching past the page's edge never reads an earlier profile.
TProfileStats AccidentalProfile(const CRleImage& image, const TRleRect& rect, bool rows, std::vector<int>& buffer);
// An entry of the buffer as it stands: 0 for an index below 0 or past the buffer.
int ProfileAt(const std::vector<int>& buffer, int i);
// A rectangle of page pixels from ints.
TRleRect MakeRect16(int left, int top, int right, int bottom);
// (The empty-row count the sharp score uses is the time-signature reader's CountEmptyRows.)

// Scanning from index 0: the first index whose value is `key`; but when before that a running maximum above
// key - drop was set and a later value falls below both it and key - drop, the index where that maximum was
// first reached. -1 when neither.
// CPageRecognizer::FirstPeakIndex(profile, key, drop)
// The same scan from index `from` down to 0.
// CPageRecognizer::LastPeakIndex(profile, from, key, drop)
// The smallest of profile[a .. b - 1]; profile[a] when a >= b.
// CPageRecognizer::MinInRange(profile, a, b)
// True when profile[0 .. n - 1] falls at most once: a fall starts with a strict decrease and runs on through
// non-increasing values until the next increase. True for n <= 1.
// CPageRecognizer::HasAtMostOneFall(profile, n)

// Per column x of [x0, x1) the height of the black column run through (x, y), 0 where white, into `buffer`
// from index 0; `max` starts at 0 and `min` at 4095.
// CPageRecognizer::ColumnRunHeights(image, x0, x1, y, buffer, max, min)
// The same, bridging small gaps: when the run (or white gap) through (x, y) starts less than `reach` above y,
// the height of the black run through row start - gap is added; when it ends less than `reach` below y, that
// of the run through row end - 1 + gap.
// CPageRecognizer::BridgedColumnRunHeights(image, x0, x1, y, buffer, max, min, gap, reach)

// One sign to score: its box, the sign's centre row, half its width (its two strokes are looked for in the
// columns 0 .. h - 1 and h .. 2h - 1 of the box), a unit and the stave height. The score writes the box into
// `accepted` when it accepts it.
struct TAccidentalBox {
    TRleRect box{};
    int y = 0;
    int halfWidth = 0;
    int unit = 0;
    int staveHeight = 0;
};

// The box of a sign of two strokes (a sharp or a natural) centred on row y: columns [left, right) and the rows
// `unit` above and below y, its strokes looked for in the two halves of `halfWidth` columns.
TAccidentalBox StrokeSignBox(int left, int right, int y, int halfWidth, int unit, int staveHeight);

// The result of a point score: (points - threshold) * 1000 / divisor above the threshold, else 0.
int AccidentalResult(int points, int threshold, int divisor);

constexpr int kSharpThreshold = 33;
constexpr int kNaturalThreshold = 28;
constexpr int kFlatThreshold = 18;

// CPageRecognizer::ScoreSharp(image, sign, buffer, accepted)
// CPageRecognizer::ScoreNatural(image, sign, buffer, accepted)
// The flat reads the box, the centre row and the stave height.
// CPageRecognizer::ScoreFlat(image, sign, buffer, accepted)

}  // namespace corv
