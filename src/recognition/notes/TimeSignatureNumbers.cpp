// The two numbers of a time signature: the box is cut at the stave's middle line, each half tightened to its ink
// and read as one number, a digit or a 1 and a digit. Digits come from a fixed decision tree over the half's
// profiles and traced shapes (DigitShapes.h).

#include "recognition/driver/CRleImage.h"
#include "recognition/notes/TimeSignatures.h"

#include <algorithm>
#include <cstddef>

namespace corv {

const std::int16_t kTimeNumerators[] = {1, 2, 3, 4, 5, 6, 8, 9, 12, -1};
const std::int16_t kTimeDenominators[] = {2, 4, 8, 16, -1};

int CPageRecognizer::IsInZeroTerminatedList(const std::int16_t* list, int value) {
    for (; *list > 0; ++list)
        if (*list == value)
            return 1;
    return 0;
}

int AcceptTimeNumbers(int& numerator, int& denominator) {
    if (numerator > 0 && !CPageRecognizer::IsInZeroTerminatedList(kTimeNumerators, numerator))
        numerator = 0;
    // A 3, 6 or 9 below the middle line is an 8 whose loops were read open.
    if (denominator == 3 || denominator == 6 || denominator == 9)
        denominator = 8;
    if (denominator > 0 && !CPageRecognizer::IsInZeroTerminatedList(kTimeDenominators, denominator)) {
        denominator = 0;
        return 0;
    }
    return numerator != 0 && denominator != 0 ? 1 : 0;
}

TStaveLines StaveLinesAt(const TStaveEntry& entry, int x) {
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, entry);
    return lines;
}

namespace {

bool CoversWidth(int start, int end, const TRleRect& box) {
    return start <= box.left && end >= box.right;
}

// Whether row y holds a stave line across the whole box: the black run through xm covers its width. A line broken
// by white gaps no wider than `lineGap` (the print or the scan dropped a few pixels of it) still counts: the run is
// followed over each such gap, and a gap at xm itself is crossed to the runs either side of it. A gap that runs
// into the box's edge is not crossed, so a line ending inside the box stays.
bool LineAcross(const CRleImage& image, int xm, int y, const TRleRect& box, int lineGap) {
    int start = 0;
    int end = 0;
    int left = 0;
    int right = 0;
    if (image.GetRowRun(xm, y, start, end) == kRunBlack) {
        left = start;
        right = end;
    } else {
        if (end - start > lineGap || start <= box.left || end >= box.right)
            return false;
        left = right = start;  // the gap [start, end) is crossed on both sides below
        if (image.GetRowRun(end, y, start, end) != kRunBlack)
            return false;
        right = end;
        if (image.GetRowRun(left - 1, y, start, end) != kRunBlack)
            return false;
        left = start;
    }
    while (left > box.left && image.GetRowRun(left - 1, y, start, end) != kRunBlack && left - start <= lineGap &&
           start > box.left && image.GetRowRun(start - 1, y, start, end) == kRunBlack)
        left = start;
    while (right < box.right && image.GetRowRun(right, y, start, end) != kRunBlack && end - right <= lineGap &&
           end < box.right && image.GetRowRun(end, y, start, end) == kRunBlack)
        right = end;
    return CoversWidth(left, right, box);
}

// Rows skipped from one end of the box: stave lines through the whole width (at most `tenth`), a leftover row of
// a line followed by a white row, then white rows.
int SkippedRows(const CRleImage& image, const TRleRect& box, int xm, int tenth, int lineGap, bool fromTop) {
    const int h = box.bottom - box.top;
    auto rowAt = [&](int k) { return fromTop ? box.top + k : box.bottom - 1 - k; };
    auto whiteAcross = [&](int k) {
        int start = 0;
        int end = 0;
        return image.GetRowRun(xm, rowAt(k), start, end) != kRunBlack && CoversWidth(start, end, box);
    };
    int k = 0;
    while (k < tenth && k < h && LineAcross(image, xm, rowAt(k), box, lineGap))
        ++k;
    if (k < h - 1 && !LineAcross(image, xm, rowAt(k), box, lineGap) && whiteAcross(k + 1))
        ++k;
    while (k < h && whiteAcross(k))
        ++k;
    return k;
}

}  // namespace

void CPageRecognizer::TrimRows(const CRleImage& image, TRleRect& box, int lineGap) {
    const int h = box.bottom - box.top;
    if (h <= 0 || box.right <= box.left)
        return;
    const int xm = (box.left + box.right) / 2;
    const int tenth = (h + 5) / 10;
    const int top = SkippedRows(image, box, xm, tenth, lineGap, true);
    const int bottom = SkippedRows(image, box, xm, tenth, lineGap, false);
    if (std::max(top, bottom) < (h + 3) / 6 && top + bottom < h) {
        box.top = static_cast<std::int16_t>(box.top + top);
        box.bottom = static_cast<std::int16_t>(box.bottom - bottom);
    }
}

namespace {

// A column is empty above when its white gap through the upper probe row reaches from near the box's top to near
// its middle row; empty below likewise in the lower half.
struct TColumnProbe {
    const CRleImage& image;
    int top, bottom, middle, upperRow, lowerRow, margin;

    bool EmptyAbove(int x) const {
        int start = 0;
        int end = 0;
        return image.GetColumnRun(upperRow, x, start, end) != kRunBlack && start < top + margin &&
               end > middle - margin;
    }
    bool EmptyBelow(int x) const {
        int start = 0;
        int end = 0;
        return image.GetColumnRun(lowerRow, x, start, end) != kRunBlack && start < middle + margin &&
               end > bottom - margin;
    }
};

}  // namespace

void CPageRecognizer::TrimColumns(const CRleImage& image, TRleRect& box) {
    const int h = box.bottom - box.top;
    const int w = box.right - box.left;
    if (h <= 0 || w <= 0)
        return;
    const TColumnProbe probe{
        image, box.top, box.bottom, (box.top + box.bottom) / 2, box.top + h / 4, box.bottom - h / 4, (h + 4) / 8};
    // Neither edge moves farther than the box is wide: a larger move is refused below anyway.
    int left = box.left;
    while (left < box.right - 1 && probe.EmptyAbove(left))
        ++left;
    while (left < box.right - 1 && probe.EmptyBelow(left))
        ++left;
    while (left > 0 && left > box.left - w && !probe.EmptyAbove(left - 1))
        --left;
    while (left > 0 && left > box.left - w && !probe.EmptyBelow(left - 1))
        --left;
    int right = box.right - 1;
    while (right > left && probe.EmptyAbove(right))
        --right;
    while (right > left && probe.EmptyBelow(right))
        --right;
    while (right + 1 < image.Width() && right < box.right + w && !probe.EmptyAbove(right + 1))
        ++right;
    while (right + 1 < image.Width() && right < box.right + w && !probe.EmptyBelow(right + 1))
        ++right;
    const int gained = (right + 1 - left) - w;
    // A larger cut is refused, as a probe row may pass through a digit's open side; it is still made when every
    // column given up is empty both above and below (the half's digit is narrower than the box the pair gave,
    // as a 3 over the 16 of 3/16).
    auto blank = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            if (!probe.EmptyAbove(x) || !probe.EmptyBelow(x))
                return false;
        return true;
    };
    const bool onlyBlankCut = gained < 0 && blank(box.left, left) && blank(right + 1, box.right);
    if (std::abs(gained) <= (w + 2) / 5 || (gained > 0 && right + 1 - left < h) || onlyBlankCut) {
        box.left = static_cast<std::int16_t>(left);
        box.right = static_cast<std::int16_t>(right + 1);
    }
}

void CPageRecognizer::TrimWide(const CRleImage& image, TRleRect& box, int lineB) {
    const int h = box.bottom - box.top;
    const int tenth = (h + 5) / 10;
    int first = box.right;
    int second = box.left;
    for (int y = box.top; y < box.bottom; ++y) {
        if (y - box.top <= tenth || std::abs(y - lineB) <= tenth || box.bottom - y <= tenth)
            continue;
        int start = 0;
        int end = 0;
        if (image.GetRowRun(box.left, y, start, end) != kRunBlack && end < box.right)
            first = std::min(first, end);
        if (image.GetRowRun(box.right - 1, y, start, end) != kRunBlack && start > box.left)
            second = std::max(second, start);
    }
    if (first < second) {
        box.left = static_cast<std::int16_t>(first);
        box.right = static_cast<std::int16_t>(second + 1);
    }
}

void CPageRecognizer::SplitAtMiddleLine(const CRleImage& image, const TRleRect& box, int middleLine, int lineGap,
                                        TRleRect& upper, TRleRect& lower) {
    SetRect16(upper, box.left, box.top, box.right, middleLine + 1);
    SetRect16(lower, box.left, middleLine, box.right, box.bottom);
    for (TRleRect* half : {&upper, &lower}) {
        TrimColumns(image, *half);
        TrimRows(image, *half, lineGap);
    }
}

namespace {

// 115 percent: a digit is never wider than this part of its height.
bool TooWide(int h, int w) {
    return h * 115 <= w * 100;
}

}  // namespace

int CPageRecognizer::ReadNumber(const TTimeReader& reader, TRleRect box, int lineA, int lineB, int lineC) {
    if (IsRectEmpty16(box))
        return 0;
    if (TooWide(box.bottom - box.top, box.right - box.left))
        TrimWide(reader.image, box, lineB);
    const int h = box.bottom - box.top;
    const int w = box.right - box.left;
    if (h * 115 >= w * 100) {
        const int digit = ReadDigit(reader, box, lineA, lineB, lineC);
        if (digit > 0)
            return digit;
    }
    // A leading 1: a tall column in the first third, a low one in the next third where the second digit begins.
    TDigitProfile columns;
    TakeDigitProfile(reader.image, box, false, columns);
    if (columns.empty())
        return 0;
    int tallest = 0;
    if (MaxOfRange(columns, 0, (w + 1) / 3 - 1, &tallest) < (4 * h + 2) / 5)
        return 0;
    int lowest = 0;
    if (MinOfRange(columns, tallest, tallest + (w + 1) / 3, &lowest) > h / 2)
        return 0;
    TRleRect rest = box;
    rest.left = static_cast<std::int16_t>(box.left + lowest);
    if (TooWide(rest.bottom - rest.top, rest.right - rest.left) || IsRectEmpty16(rest))
        return 0;
    const int digit = ReadDigit(reader, rest, lineA, lineB, lineC);
    return digit > 0 ? 10 + digit : digit;
}

namespace {

// Rule 2 of the digit tree: digits with loops.
int ReadLoopDigit(const TTimeReader& reader, const TRleRect& box, int n, int w, int yB) {
    const CRleImage& image = reader.image;
    TDigitProfile p;
    const bool gapAbove =
        (CPageRecognizer::RightHalfRowProfile(image, box, p), CPageRecognizer::RightUpperGapTest(p, n, w, yB));
    const TDigitStats quarter = CPageRecognizer::RightQuarterRowProfile(image, box, p);
    const bool closedRight =
        CPageRecognizer::RightQuarterClosedTest(p, quarter, n, w) &&
        (CPageRecognizer::ThirdQuarterRowProfile(image, box, p), CPageRecognizer::NoRiseAndFallTest(p, n));
    CPageRecognizer::LeftHalfRowProfile(image, box, p);
    const bool middleInked = CPageRecognizer::LeftMiddleInkedTest(p, n, w);
    const bool endsInked = CPageRecognizer::LeftEndsInkedTest(p, n, w);
    const bool dip = (CPageRecognizer::LeftQuarterRowProfile(image, box, p), CPageRecognizer::LeftQuarterDipTest(p, n));
    if (!endsInked)
        return 0;
    bool closed = false;
    int m = CPageRecognizer::ClassifyLoops(image, box, closed);
    if (m == 6) {
        if (gapAbove)
            return 6;
        m = closed ? 0 : 8;
    }
    if (m == 8) {
        if (!middleInked)
            return 3;
        if (!dip)
            return 6;
        return closedRight ? 9 : 8;
    }
    if (m == 9)
        return closedRight ? 9 : 3;
    return m == 3 ? 3 : 0;
}

}  // namespace

int CPageRecognizer::ReadDigit(const TTimeReader& reader, const TRleRect& box, int lineA, int lineB, int lineC) {
    (void)lineA;
    (void)lineC;
    const CRleImage& image = reader.image;
    const int n = box.bottom - box.top;
    const int w = box.right - box.left;
    if (n <= 0 || w <= 0)
        return 0;
    const int yB = lineB - box.top;
    TDigitProfile p;
    TDigitProfile rows;
    TakeDigitProfile(image, box, true, rows);
    // 1. Two.
    RightHalfRowProfile(image, box, p);
    if (TwoRightGapTest(p, n, w, yB) && MeanOfRange(rows, (3 * n + 2) / 4, n - 1) >= (3 * w + 4) / 8) {
        LeftHalfRowProfile(image, box, p);
        if (TwoLeftEndsTest(p, n, w)) {
            const TDigitStats lower = LowerHalfColumnProfile(image, box, p);
            if (TwoBaseTest(p, lower, n, w) && TwoDiagonalTest(image, box, yB))
                return 2;
        }
    }
    // 2. Loops.
    TDigitProfile columns;
    const TDigitStats columnStats = TakeDigitProfile(image, box, false, columns);
    RightHalfRowProfile(image, box, p);
    if (TwoColumnPeaksTest(columns, columnStats, n, w) && RightHalfInkedTest(p, n, w, yB)) {
        const int loop = ReadLoopDigit(reader, box, n, w, yB);
        if (loop > 0)
            return loop;
    }
    // 3. Five.
    LeftHalfRowProfile(image, box, p);
    if (FiveLeftHalfTest(p, n, w, yB)) {
        RightHalfRowProfile(image, box, p);
        if (FiveRightHalfTest(p, n, w, yB) && TestFiveShape(image, box) == 5)
            return 5;
    }
    // 4. Four and one: the left quarter empty in the upper part, a tall column.
    LeftQuarterRowProfile(image, box, p);
    if (MeanOfRange(p, (n + 4) / 8, yB / 2) <= (w / 4 + 1) / 2 && columnStats.max >= (3 * n + 2) / 4) {
        if (FourCrossbarTest(rows, n, w, yB))
            return TraceFourDiagonal(image, box, lineB);
        if (OneStemTest(rows, n, w, yB, reader.unit))
            return 1;
    }
    return 0;
}

int CPageRecognizer::ReadTimeSignature(const TTimeReader& reader, const TRleRect& box, int& numerator,
                                       int& denominator) {
    numerator = 0;
    denominator = 0;
    if (IsRectEmpty16(box))
        return 0;
    const TStaveLines a = StaveLinesAt(reader.entry, box.left);
    const TStaveLines b = StaveLinesAt(reader.entry, box.right - 1);
    int line[5];
    for (int k = 0; k < 5; ++k)
        line[k] = (a.y[static_cast<std::size_t>(k)] + b.y[static_cast<std::size_t>(k)]) / 2;
    TRleRect upper;
    TRleRect lower;
    SplitAtMiddleLine(reader.image, box, line[2], reader.unit, upper, lower);
    numerator = ReadNumber(reader, upper, line[0], line[1], line[2]);
    denominator = ReadNumber(reader, lower, line[2], line[3], line[4]);
    // The denominator stands on line 5, and its lowest stroke may run into the line's upper row: the trim then
    // takes that row of the digit with the line's, and at 200 dpi the lowest rows left of a thin stroke (the left
    // of an 8's lower loop) no longer count as inked. A lower half that reads as nothing is read once more with
    // that line row back.
    if (denominator == 0 && lower.bottom < box.bottom &&
        LineAcross(reader.image, (lower.left + lower.right) / 2, lower.bottom, lower, reader.unit)) {
        TRleRect again = lower;
        again.bottom = static_cast<std::int16_t>(lower.bottom + 1);
        denominator = ReadNumber(reader, again, line[2], line[3], line[4]);
    }
    return AcceptTimeNumbers(numerator, denominator);
}

}  // namespace corv
