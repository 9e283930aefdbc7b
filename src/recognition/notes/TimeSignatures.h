#pragma once
// Time signatures on one stave: the reader of the two numbers in a box (each a digit or a 1 and a digit, read by
// the decision tree over the digit shapes of DigitShapes.h), the search right of a given x for cut time, common
// time or two stacked digits, the re-tests of a symbol on the other staves of a system, and the guard that keeps
// the key-signature reader from taking a time signature for accidentals. All values are pixels of the page.
//
// A time-signature code packs what was found in 16 bits: 0 none, 2 cut time, 4 common time, numerator * 256 +
// denominator for digits. Codes up to 255 are symbols.
//
// Defined in TimeSignatureNumbers.cpp: the number reader. TimeSignatures.cpp: the rest.

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/DigitShapes.h"

#include <cstdint>
#include <limits>
#include <span>

namespace corv {

class CRleImage;

constexpr int kTimeNone = 0;
constexpr int kTimeCut = 2;
constexpr int kTimeCommon = 4;

constexpr int TimeCode(int numerator, int denominator) {
    return numerator * 256 + denominator;
}

// What every time-signature reader needs: the page, its pixel unit and the stave being read.
struct TTimeReader {
    const CRleImage& image;
    int unit = 1;
    const TStaveEntry& entry;
};

// The accepted numbers, each list ended by -1: 1 to 6, 8, 9 and 12 over 2, 4, 8 and 16 (a 7 is never read).
extern const std::int16_t kTimeNumerators[];
extern const std::int16_t kTimeDenominators[];
// 1 when `value` equals one of the list's entries before its first entry <= 0.
// CPageRecognizer::IsInZeroTerminatedList(list, value)

// The reading rules on two numbers read: a numerator not accepted becomes 0; a denominator of 3, 6 or 9 becomes
// 8 and one not accepted then becomes 0. 1 when both are accepted.
int AcceptTimeNumbers(int& numerator, int& denominator);

// The stave's lines at x: lines 1 (top) to 5 in y[0..4].
TStaveLines StaveLinesAt(const TStaveEntry& entry, int x);

// Reads the two numbers of `box` (spanning the stave's lines 1 to 5): 1 when both are accepted numbers, with the
// numerator and denominator out (each 0 when rejected). A denominator read as 3, 6 or 9 becomes 8.
// CPageRecognizer::ReadTimeSignature(reader, box, numerator, denominator)
// The upper half (box top to the middle line + 1) and the lower half (middle line to box bottom), each tightened to
// its ink; `lineGap` as for TrimRows.
// CPageRecognizer::SplitAtMiddleLine(image, box, middleLine, lineGap, upper, lower)
// One number of a half box: a digit, 10 + a digit after a leading 1, or 0. lineA to lineC are the stave lines that
// bound and cut the half.
// CPageRecognizer::ReadNumber(reader, box, lineA, lineB, lineC)
// One digit: 1, 2, 3, 4, 5, 6, 8, 9, or 0 when none is read.
// CPageRecognizer::ReadDigit(reader, box, lineA, lineB, lineC)
// Drops the stave lines that cross the whole box from its top and bottom rows, and the white rows after them,
// when they make up less than a sixth of its height. A line broken by white gaps no wider than `lineGap` (the
// reader's unit) still crosses the box.
// CPageRecognizer::TrimRows(image, box, lineGap)
// Moves the left and right edges onto the digit's ink (off columns holding nothing but stave-line stubs).
// CPageRecognizer::TrimColumns(image, box)
// Narrows a box wider than a digit to the ink between its left and right white margins.
// CPageRecognizer::TrimWide(image, box, lineB)

// The time signature right of `region` on the stave (the last accidental of a key, or a zero-width box at the
// search start; its left is where the stave lines are taken). Returns the code; when one is found the region
// holds the signature's box (the digits', or the symbol's columns from line 1 to line 5).
// CPageRecognizer::RecognizeTimeSignature(reader, region)
// 0 for two tall thin bars side by side in the region (a double barline), non-zero otherwise.
// CPageRecognizer::IsDoubleBar(reader, region)
// 1 when the region (rows line 1 to line 5, widened) of a stave holds the cut-time or the common-time symbol.
// CPageRecognizer::VerifyCutTime(reader, region, lines)
// CPageRecognizer::VerifyCommonTime(reader, region, lines)

// The guard of the key-signature reader at a stave start: non-zero when a time signature stands at the left of
// `region` (the box of the sign taken for the key's first accidental; its columns count, its rows are taken one
// pixel inside lines 1 and 5 of the stave's first sample): 4 a symbol in the middle of the stave, 2 a stroke
// figure, or the digit code read. Asked about a later accidental of the key, `leftLimit` is the right edge of the
// accidental before it: the stroke tests' windows, widened beyond the region, stop there (that ink is the key's).
// CPageRecognizer::IsTimeSignatureAt(reader, region, leftLimit)
// The number of zero values among the first bottom - top values of a row profile of `rect`; 0 when top >= bottom.
// CPageRecognizer::CountEmptyRows(rect, rows)

}  // namespace corv
