// The flagged rest models of the rest recogniser: the eighth, sixteenth and thirty-second rests are a slanted stem
// with one, two or three round flag heads on its upper left. Each model trims the box, follows the stem up from its
// foot, finds the heads band by band and scores the box, the heads and the stem.

#include "recognition/localizers/CRestRecognizer.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

// Compared with the unrounded score, not with the truncated percentage handed back to the caller.
constexpr double kEighthAccept = 0.87;
constexpr double kSixteenthAccept = 0.85;
constexpr double kThirtySecondAccept = 0.88;

// The rows stand in the order of the features array of TestEighth, nine of each: four box
// measures, then the head's height, width and density, then the stem's length and width. Moving an
// entry in one means moving it in the other.
constexpr CRestRecognizer::TTerm kEighthTerms[] = {
    {0.84, 1.31, 1.034}, {0.57, 1.01, 0.926}, {0.93, 1.01, 1}, {0.86, 1.01, 1},       {0.19, 1.83, 0.664},
    {0.29, 0.93, 0.586}, {0.7, 1.01, 1},      {0.39, 1.51, 1}, {-0.01, 0.456, 0.242},
};

// Twelve rows in the order of the features of TestSixteenth: four for the box, three for the upper
// head, three for the lower head, two for the stem.
constexpr CRestRecognizer::TTerm kSixteenthTerms[] = {
    {0.83, 1.245, 1.098}, {0.64, 1.01, 0.882}, {0.99, 1.01, 1},      {0.79, 1.01, 1},
    {0.46, 0.851, 0.625}, {0.39, 0.81, 0.567}, {0.732, 1.01, 0.865}, {0.39, 0.82, 0.631},
    {0.39, 0.973, 0.599}, {0.69, 1.01, 0.836}, {0.89, 1.91, 1.611},  {0.08, 0.41, 0.21},
};

// Fifteen rows in the order of the features of TestThirtySecond: four for the box, three for each
// head from the top down, two for the stem.
constexpr CRestRecognizer::TTerm kThirtySecondTerms[] = {
    {0.99, 1.31, 1.15},   {0.49, 0.91, 0.882},  {0.99, 1.01, 1},      {0.99, 1.01, 1},      {0.34, 0.76, 0.625},
    {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865}, {0.34, 0.81, 0.625},  {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865},
    {0.34, 0.76, 0.625},  {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865}, {0.79, 1.31, 0.9},    {0.09, 0.41, 0.21},
};

// Box edges are inclusive, so left 10 and right 14 make a width of 5. Runs differ: their end is
// one past the last pixel.
int WidthOf(const TRect32& r) {
    return r.right - r.left + 1;
}

int HeightOf(const TRect32& r) {
    return r.bottom - r.top + 1;
}

// Truncates, so 0.869 becomes 86.
int ScoreOf(double score) {
    return static_cast<int>(score * 100);
}

}  // namespace

// Raises only the bottom edge. A line is noticed when it lies in the three lowest rows, and the
// rows beneath it go with it: with bottom 40 and a full row at 38, the bottom steps through 39 and
// 38 to 37.
void CRestRecognizer::BottomTrim(TRect32& box) {
    // Staff or ledger lines under the rest: one of the three lowest rows nearly full.
    const double full = 0.85 * WidthOf(box);
    const auto& rows = Rows(box);
    int bottom = box.bottom;
    const auto nearlyFull = [&](int y) { return y >= box.top && rows[static_cast<std::size_t>(y - box.top)] > full; };
    // The first test stops the trimming while three rows are still left.
    while (bottom - 2 > box.top && (nearlyFull(bottom) || nearlyFull(bottom - 1) || nearlyFull(bottom - 2)))
        --bottom;
    box.bottom = bottom;
}

// Climbs from a foot row towards the top of the box, taking in each row the black run that
// continues the one below, and stops where the run widens into a head or breaks off. Lengths and
// widths of the result are in units of m_sp, the rectangle in pixels.
CRestRecognizer::TStem CRestRecognizer::FollowStem(const TRect32& box) {
    TStem stem;
    const double sp = m_sp;
    // Never less than 5: a line size of 10 or 15 gives 5, 20 gives 6. The same number serves as
    // the count of foot rows tried and as the pixel slack for widening and for overshooting the
    // box.
    const int depth = m_lineSize / 5 > 2 ? m_lineSize / 5 + 2 : 5;
    const int h = HeightOf(box);
    for (int k = 0; k < depth && box.bottom - k >= box.top; ++k) {
        const int footRow = box.bottom - k;
        // The foot: the first black run of the row that starts right of left - 0.3 sp.
        int start = 0;
        int end = 0;
        int x = std::max(0, box.left);
        bool found = false;
        while (x <= box.right) {
            // The run around x may begin left of x, so a line entering from well outside the box
            // is passed over here.
            if (RowRun(x, footRow, start, end) && start > box.left - 0.3 * sp) {
                found = true;
                break;
            }
            // Without progress to the right the loop would not end.
            if (end <= x)
                break;
            x = end;
        }
        if (!found)
            continue;
        const int left = start;
        double sum = end - start;
        int count = 1;
        int top = footRow;
        int previousWidth = end - start;
        int previousStart = start;
        int previousEnd = end;
        for (int y = footRow - 1; y >= box.top; --y) {
            // The middle of the last accepted run is the probe for the row above.
            const int mid = (previousStart + previousEnd - 1) / 2;
            int s = 0;
            int e = 0;
            bool black = RowRun(mid, y, s, e);
            if (!black) {
                // The probe hit white: a stem leaning right continues in the black run that starts
                // where this white one ends. If that lies outside the box, a single missing row is
                // bridged instead.
                if (e - 1 <= box.right && e > mid) {
                    black = RowRun(e, y, s, e);
                } else if (y - 1 >= box.top && RowRun(mid, y - 1, s, e)) {
                    --y;
                    black = true;
                }
            }
            if (!black)
                break;
            const int width = e - s;
            // Widening is judged against the row below and, after more than five rows, against the
            // mean. With depth 5, a run of 4 may grow to 7 but not to 8, and a run of 5 may not
            // grow to 8.
            const bool widens = width > previousWidth + depth || (previousWidth > 1 && width >= 2 * previousWidth) ||
                                (previousWidth > 4 && width >= 1.6 * previousWidth) ||
                                (count > 5 && previousWidth >= 2 * sum / count);
            if (widens) {
                // The previous run is left as it was, so the row above the line is compared with
                // the stem below it.
                if (e - 1 >= box.right + depth)
                    continue;  // a staff line through the stem
                break;
            }
            sum += width;
            ++count;
            top = y;
            previousWidth = width;
            previousStart = s;
            previousEnd = e;
        }
        // This equals box.bottom - top in units of sp: for a box from 100 to 160, a stem top at
        // 120 and sp 20 it is (61 - 20 - 1) / 20 = 2.
        double length = (h - (top - box.top) - 1) / sp;
        if (length >= 1.5) {
            // Staff lines over the stem's top belong to no rest.
            const int middle = (box.left + box.right) / 2;
            int s = 0;
            int e = 0;
            while (top < box.bottom && RowRun(middle, top, s, e) && s < box.left && e - 1 > box.right &&
                   e - s > 2 * WidthOf(box))
                ++top;
            length = (h - (top - box.top) - 1) / sp;
        }
        const double mean = sum / count;
        const double width = mean / sp;
        // A run that is too short or too thick does not end the search; the next row up is tried
        // as the foot.
        if (length > 0.4 && width < 0.5) {
            stem.found = true;
            stem.length = length;
            stem.width = width;
            // The rectangle is upright although the stem slants: it starts at the foot's left edge
            // and is as wide as the mean rounded up, so a mean of 4.3 from column 50 ends at 54.
            // The bottom is the box's, even when the foot was found higher.
            stem.rect = {left, top, left + static_cast<int>(std::ceil(mean)) - 1, box.bottom};
            return stem;
        }
    }
    return stem;
}

// Fits the band to the rows of the head, then settles the left edge and reads the right edge from
// the black runs starting there. With whichLeft the left edge is searched for, otherwise it is the
// box's own. The limit is in pixels and holds for height and width alike.
CRestRecognizer::THead CRestRecognizer::FindHead(const TRect32& box, int bandTop, int bandBottom, bool whichLeft,
                                                 int limit, int bandRight, const THead* previous) {
    THead head;
    const int middle = (box.left + box.right) / 2;
    bandTop = std::max(bandTop, box.top);
    bandBottom = std::min(bandBottom, box.bottom);
    TRect32 band{box.left, bandTop, bandRight, bandBottom};
    // A box too short to reach this band has no head there.
    if (band.top > band.bottom)
        return head;
    FitRows(band, box.left, middle, false);
    // The fit landed on the head already found above, so the band is moved down one space and
    // fitted once more.
    if (previous && previous->found && band.top == previous->rect.top) {
        band = {box.left, std::max(box.top, bandTop + m_sp), bandRight, std::min(box.bottom, bandBottom + m_sp)};
        if (band.top > band.bottom)
            return head;
        FitRows(band, box.left, middle, false);
    }
    bool black = false;
    if (band.top < band.bottom && RowUniform(band.top, box.left, middle, black) && !black)
        ++band.top;
    const int bandHeight = HeightOf(band);
    if (bandHeight > limit || bandHeight <= 0)
        return head;

    int left = box.left;
    if (whichLeft) {
        // Stays at the band's right edge if no column is black in at least half its rows; a band
        // of 9 rows asks for 5.
        left = band.right;
        const auto& columns = Columns(band);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (2 * columns[i] >= bandHeight) {
                left = band.left + static_cast<int>(i);
                break;
            }
    }
    // Width zero until a row is black at the left edge, which makes the width test below refuse a
    // band without one.
    int right = left - 1;
    for (int y = band.top + 1; y <= band.bottom; ++y) {
        int s = 0;
        int e = 0;
        if (!RowRun(left, y, s, e))
            continue;
        right = std::min(box.right, e - 1);
        int ns = 0;
        int ne = 0;
        // Follows the edge down while the next run ends at most 2 pixels further right. Ends at
        // 31, 33 and 45 give 33: the jump to 45 is no longer the head.
        if (y + 1 > band.bottom || !RowRun(left, y + 1, ns, ne) || ne - 1 > right + 2)
            break;
    }
    // For a head at least one space wide, the edge is read again from the topmost row that is
    // black just inside the left edge.
    if (right - left + 1 >= m_sp) {
        for (int y = band.top; y <= band.bottom; ++y) {
            int s = 0;
            int e = 0;
            if (RowRun(left + 1, y, s, e)) {
                right = std::min(box.right, e - 1);
                break;
            }
        }
    }
    const int width = right - left + 1;
    if (width <= 0 || width > limit)
        return head;
    head.found = true;
    head.rect = {left, band.top, right, band.bottom};
    head.height = static_cast<double>(bandHeight) / m_sp;
    head.width = static_cast<double>(width) / m_sp;
    // The share of black in the head's rectangle, 1 when it is solid.
    head.density = static_cast<double>(BlackInRect(head.rect)) / (static_cast<double>(bandHeight) * width);
    return head;
}

// The stem's top is bounded only from below here; it may lie anywhere higher.
bool CRestRecognizer::EighthPartsAgree(const TRect32& head, const TRect32& stem, int sp) {
    // The stem starts at the head, is narrower and taller than it, and the head reaches to within 2 pixels of it.
    return stem.top <= head.bottom + 0.5 * sp && WidthOf(stem) < WidthOf(head) && HeightOf(head) < HeightOf(stem) &&
           head.right + 2 >= stem.left;
}

// Widths of 20 and 11 agree, since 9 is under half of 20; 20 and 10 do not.
bool CRestRecognizer::SixteenthPartsAgree(const TRect32& upper, const TRect32& lower, const TRect32& stem, int sp) {
    // Two heads of about one width, the upper one not left of the lower one; the stem starts at the lower head,
    // narrower than it and at least as high.
    const int upperWidth = WidthOf(upper);
    const int lowerWidth = WidthOf(lower);
    return std::abs(upperWidth - lowerWidth) < 0.5 * std::max(upperWidth, lowerWidth) && upper.left >= lower.left &&
           std::abs(stem.top - lower.bottom) < 0.5 * sp && WidthOf(stem) < lowerWidth &&
           HeightOf(stem) >= HeightOf(lower);
}

// With sp 15 the two may lie 4 rows apart, not 5. The other heads are held only by being found and
// by the score.
bool CRestRecognizer::ThirtySecondPartsAgree(const TRect32& bottomHead, const TRect32& stem, int sp) {
    // The stem starts at the bottom head.
    return std::abs(stem.top - bottomHead.bottom) <= 0.3 * sp;
}

// The box is trimmed in place and stays trimmed on refusal. The score remains 0 if a shape test
// fails, but is set even when it falls short of the acceptance level.
bool CRestRecognizer::TestEighth(TRect32& box, int& score) {
    score = 0;
    const double sp = m_sp;
    BottomTrim(box);
    {
        const auto& rows = Rows(box);
        int run = 0;
        // Climbs until four inked rows follow each other; each empty row met before that becomes
        // the new bottom. Ink at 59 and 60 under an empty row 58 is thus cut off.
        for (int y = box.bottom; y >= box.top && run <= 3; --y) {
            if (rows[static_cast<std::size_t>(y - box.top)] == 0) {
                box.bottom = y;
                run = 0;
            } else {
                ++run;
            }
        }
    }
    {
        const auto& rows = Rows(box);
        // Within the top fifth, the last row with hardly any ink becomes the top, which drops
        // specks above the rest.
        const int reach = static_cast<int>(0.2 * (HeightOf(box) - 1));
        int top = box.top;
        for (int i = 0; i < reach && i < static_cast<int>(rows.size()); ++i)
            if (rows[static_cast<std::size_t>(i)] < 0.2 * sp)
                top = box.top + i;
        box.top = top;
    }
    {
        const TRect32 wide{box.left, box.top, box.right + static_cast<int>(0.2 * WidthOf(box)), box.bottom};
        const auto& rows = Rows(wide);
        const auto empty = std::count(rows.begin(), rows.end(), 0);
        // The allowance is a tenth of the height rounded down: 4 empty rows refuse a box 45 high.
        // Below a height of 10 it is 0, and the first test keeps a box without empty rows from
        // being refused.
        if (empty > 0 && empty >= static_cast<int>(std::floor(0.1 * HeightOf(box))))
            return false;
    }
    if (IsBroken(box))
        return false;
    const int w = WidthOf(box);
    // The left edge is sought outside the right 45 percent of the box, where the stem's upper end
    // would mislead it; the head's right edge may still reach beyond that.
    const THead head = FindHead(box, box.top, box.top + static_cast<int>(0.7 * sp), true, m_limit / 2,
                                box.right - static_cast<int>(0.45 * w), nullptr);
    const TStem stem = FollowStem(box);
    if (!head.found || !stem.found || !EighthPartsAgree(head.rect, stem.rect, m_sp))
        return false;
    if (box.top >= m_lines.y[4] && box.bottom >= m_lines.y[0]) {
        // Wholly below the stave: a ledger line over the top is no flag.
        const auto& rows = Rows(box);
        for (std::size_t i = 0; i < 2 && i < rows.size(); ++i)
            if (rows[i] > 0.9 * w)
                return false;
    }
    const double features[] = {HeightRatio(box, 2),  WidthRatio(box), FullColumnsFeature(box),
                               FullRowsFeature(box), head.height,     head.width,
                               head.density,         stem.length,     stem.width};
    const double s = Score(kEighthTerms, features);
    score = ScoreOf(s);
    return s >= kEighthAccept;
}

// Must run before the heads are sought, since it trims the caller's box and the bands are measured
// from that box. The stem and the four ratios are taken after the trim.
std::array<double, 4> CRestRecognizer::TrimmedBoxFeatures(TRect32& box, int k, TStem& stem) {
    BottomTrim(box);
    stem = FollowStem(box);
    return {HeightRatio(box, k), WidthRatio(box), FullColumnsFeature(box), FullRowsFeature(box)};
}

// With sp 16 and a box top of 100 the bands are rows 100 to 111, 116 to 125 and 132 to 141, before
// FindHead clips and fits them.
CRestRecognizer::THead CRestRecognizer::HeadInBand(const TRect32& box, int n, bool whichLeft, const THead* previous) {
    // The top head's band is 0.7 spaces high from the top; the n-th below it starts n spaces down, 0.6 high.
    const int bottom = box.top + static_cast<int>((n == 0 ? 0.7 : n + 0.6) * m_sp);
    return FindHead(box, box.top + n * m_sp, bottom, whichLeft, m_limit, box.right, previous);
}

bool CRestRecognizer::TestSixteenth(TRect32& box, int& score) {
    score = 0;
    TStem stem;
    const auto [height, width, columns, rows] = TrimmedBoxFeatures(box, 3, stem);
    const THead upper = HeadInBand(box, 0, true, nullptr);
    // The lowest head takes the box's left edge as its own; the upper head is passed on so that it
    // is not found twice.
    const THead lower = HeadInBand(box, 1, false, &upper);
    if (!stem.found || !upper.found || !lower.found || !SixteenthPartsAgree(upper.rect, lower.rect, stem.rect, m_sp))
        return false;
    const double features[] = {height,        width,        columns,     rows,          upper.height, upper.width,
                               upper.density, lower.height, lower.width, lower.density, stem.length,  stem.width};
    const double s = Score(kSixteenthTerms, features);
    score = ScoreOf(s);
    return s >= kSixteenthAccept;
}

bool CRestRecognizer::TestThirtySecond(TRect32& box, int& score) {
    score = 0;
    TStem stem;
    const auto [height, width, columns, rows] = TrimmedBoxFeatures(box, 4, stem);
    const THead top = HeadInBand(box, 0, true, nullptr);
    // Each head is checked against the one directly above it, so the three must be sought from the
    // top down.
    const THead middle = HeadInBand(box, 1, true, &top);
    const THead bottom = HeadInBand(box, 2, false, &middle);
    if (!stem.found || !top.found || !middle.found || !bottom.found ||
        !ThirtySecondPartsAgree(bottom.rect, stem.rect, m_sp))
        return false;
    const double features[] = {height,        width,        columns,        rows,         top.height,
                               top.width,     top.density,  middle.height,  middle.width, middle.density,
                               bottom.height, bottom.width, bottom.density, stem.length,  stem.width};
    const double s = Score(kThirtySecondTerms, features);
    score = ScoreOf(s);
    return s >= kThirtySecondAccept;
}

}  // namespace corv
