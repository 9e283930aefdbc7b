// The beams at a stem's ends (TStemEnd): seeded from a beam piece that reaches past the stem, then counted band by
// band along the stem (TraceStemEnd, inwards from the end) or beyond it (ExtendEndBeams, outwards). A band is a
// stretch of rows whose strips beside the stem are mostly black along the beam's slope and stay black over twice
// the search span; a band that is not where the next beam of the stack is expected counts only when it runs on as
// a beam for one and a half head widths.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

// Adds a half and truncates, so for positive values a half goes up: 2.5 gives 3 and 2.4 gives 2.
int Round(double v) {
    return static_cast<int>(v + 0.5);
}
// Zero counts as positive, so the result can always be used as a direction of one row.
int Sign(int v) {
    return v < 0 ? -1 : 1;
}

// Without a usable table entry the spacing is a quarter of the stave height, rounded: a height of
// 41 gives 43 / 4 = 10.
int StaffSpace(const CStaveParams& params) {
    return params.entry && params.entry->spacing > 0 ? params.entry->spacing : (params.staveHeight + 2) / 4;
}

}  // namespace

// Counts the black pixels of each column in a strip that follows the slope; y is the strip's row
// at column x. Columns outside the image keep 0 in values but are left out of the minimum and the
// mean, so a strip cut by the image border is judged by its visible part. If no column is visible,
// all three figures are 0.
void BandColumnFill(int x, int y, int columns, int height, double slope, std::vector<int>& values, int& minimum,
                    int& maximum, int& mean, const CStaveParams&, const CRleImage& image) {
    values.assign(static_cast<std::size_t>(std::max(0, columns)), 0);
    minimum = maximum = mean = 0;
    int sum = 0;
    int counted = 0;
    for (int i = 0; i < columns; ++i) {
        const int cx = x + i;
        if (cx < 0 || cx >= image.Width())
            continue;
        const int a = y + Round(slope * i);
        // A negative height means the strip lies above its start row. Ordering the two ends here
        // lets callers search upwards with the same arithmetic.
        const int from = std::max(0, std::min(a, a + height));
        const int to = std::min(image.Height(), std::max(a, a + height));
        int black = 0;
        for (int r = from; r < to;) {
            int s = 0;
            int e = 0;
            const int kind = image.GetColumnRun(r, cx, s, e);
            // A run that does not reach past r would leave the row where it is and the loop would
            // never end.
            if (e <= r)
                break;
            if (kind == kRunBlack)
                black += std::min(e, to) - r;
            r = e;
        }
        values[static_cast<std::size_t>(i)] = black;
        minimum = counted == 0 ? black : std::min(minimum, black);
        maximum = std::max(maximum, black);
        sum += black;
        ++counted;
    }
    mean = counted > 0 ? Round(static_cast<double>(sum) / counted) : 0;
}

// Walks from x in direction dir along the slope and returns the number of columns passed before
// the first one that fails, 0 if x itself fails. A column passes when its black run at the sloping
// row is at least about three quarters of the thickness tall: 6 rows for a thickness of 8.
int BandLength(int x, int y, int thickness, double slope, int dir, const CStaveParams&, const CRleImage& image) {
    const int least = (3 * std::abs(thickness) + 2) / 4;
    int walked = 0;
    for (int cx = x; cx >= 0 && cx < image.Width(); cx += dir) {
        int s = 0;
        int e = 0;
        if (image.GetColumnRun(y + Round((cx - x) * slope), cx, s, e) != kRunBlack || e - s < least)
            break;
        walked = std::abs(cx - x) + 1;
    }
    return walked;
}

// Looks for the first band from y1 towards y2, where y2 - y1 is one beam thickness with the sign
// of the search direction, so y2 < y1 searches upwards. On success y1 becomes the band's near
// edge, and y2 and far its far edge. On failure returns 0 with all three untouched. Spans or
// thicknesses under 4 pixels are refused.
int FindBeamBand(int& y1, int& y2, int& far, int xFrom, int xTo, double slope, const CStaveParams& params,
                 const CRleImage& image) {
    if (std::abs(y2 - y1) < 4 || std::abs(xTo - xFrom) < 4)
        return 0;
    const int span = std::abs(xTo - xFrom);
    const int left = std::min(xFrom, xTo);
    // The rows are those at the stem; scanning leftwards they shift by the slope across the span.
    const int shift = xTo < xFrom ? Round(slope * (left - xFrom)) : 0;
    // A signed quarter of the thickness, rounded away from zero: 8 gives 2 and -8 gives -2.
    const int q = (y2 - y1 + (y2 >= y1 ? 2 : -2)) / 4;
    if (q == 0)
        return 0;
    // Three strips of |q| rows can hold 3|q| black rows on average; about 80 percent is asked for.
    // With q = 2 that is 5 out of 6.
    const int threshold = (12 * std::abs(q) + 4) / 5;
    std::vector<int> values;
    std::vector<int> means;
    int start = 0;
    int end = 0;
    bool inside = false;
    // Strips are q tall and advance by half of q, so strips j, j - 2 and j - 4 lie end to end and
    // together cover three quarters of a beam. The last strip ends at y1 + 11q, about 2.75
    // thicknesses from the start.
    for (int j = 0; j < 21; ++j) {
        const int stripStart = y1 + (j / 2) * q + (j % 2) * (q / 2);
        int minimum = 0;
        int maximum = 0;
        int mean = 0;
        BandColumnFill(left, stripStart + shift, span, q, slope, values, minimum, maximum, mean, params, image);
        means.push_back(mean);
        if (j < 4)
            continue;
        const bool full = means[static_cast<std::size_t>(j)] + means[static_cast<std::size_t>(j - 2)] +
                              means[static_cast<std::size_t>(j - 4)] >=
                          threshold;
        if (full) {
            if (!inside)
                start = y1 + ((j - 4) / 2) * q + ((j - 4) % 2) * (q / 2);
            inside = true;
            end = stripStart + q;
        } else if (inside) {
            // Stopping at the first strip that falls short keeps the next beam of the stack from
            // being merged into this band.
            break;
        }
    }
    if (!inside)
        return 0;
    // The band runs on over twice the span without a gap near the stem and without many thin columns.
    const int from = std::clamp(xFrom, 0, image.Width() - 1);
    // Twice the span from the stem: xFrom 100 and xTo 112 give 124. The clamp shortens the walk at
    // the image border.
    const int to = std::clamp(2 * xTo - xFrom, 0, image.Width() - 1);
    const int dir = to >= from ? 1 : -1;
    const int length = std::abs(to - from) + 1;
    const int bandHeight = std::abs(end - start);
    int lowColumns = 0;
    int lowStart = -1;
    for (int i = 0; i < length; ++i) {
        const int cx = from + i * dir;
        const int a = std::min(start, end) + Round(slope * (cx - xFrom));
        int black = 0;
        for (int r = std::max(0, a); r < std::min(image.Height(), a + bandHeight); ++r)
            black += image.IsBlack(cx, r) ? 1 : 0;
        // A column is thin when less than half of the band's height is black. One thin column in
        // the first third of the span rejects the band; further out, up to about an eighth of the
        // span is tolerated, which is 2 columns for a span of 12.
        if (2 * black < bandHeight) {
            if (lowStart < 0) {
                lowStart = i;
                if (i < span / 3)
                    return 0;
            }
            ++lowColumns;
        } else {
            lowStart = -1;
        }
    }
    if (lowColumns > (span + 4) / 8)
        return 0;
    y1 = start;
    y2 = end;
    far = end;
    return 1;
}

// Sets up one end from a beam piece with top row top and thickness d. It works on a copy, so when
// the piece reaches far enough on neither side, the stored end and StemRect stay as they were and
// 0 is returned.
int CLocStem::SeedStemEnd(int top, int left, int right, int d, double slope, int end) {
    const int k = end == 0 ? 0 : 1;
    const int f = k == 0 ? top : top + d;
    const int stemEnd = k == 0 ? StemRect.top : StemRect.bottom - 1;
    TStemEnd e = Ends[static_cast<std::size_t>(k)];
    // If the stem's end and the beam's outer edge differ by at most about two thirds of d, the end
    // is put halfway between them. With d = 8, a beam top at 50 and a stem top at 54 give 52; a
    // stem top at 60 gives 50.
    e.y = std::abs(stemEnd - f) <= (2 * d + 2) / 3 ? (f + stemEnd) / 2 : f;
    // The step points into the stem: down from the top end, up from the bottom end. The tracing
    // code takes its direction from this sign.
    e.step = k == 0 ? d : -d;
    e.slope = slope;
    e.yLeft = e.yRight = e.y + e.step;
    // A side gets a beam when the piece reaches one and a half thicknesses past that edge of the
    // stem: 12 columns for d = 8.
    const int past = (3 * d + 1) / 2;
    e.leftBeams = left <= StemRect.left - past ? 1 : 0;
    e.rightBeams = right >= StemRect.right - 1 + past ? 1 : 0;
    if (e.leftBeams == 0 && e.rightBeams == 0)
        return 0;
    Ends[static_cast<std::size_t>(k)] = e;
    if (k == 0)
        StemRect.top = top;
    else
        StemRect.bottom = top + d + 1;
    return 1;
}

// Zero counts are what marks an end as having no beams; position, step and slope are kept.
void CLocStem::ClearStemEnd(int end) {
    TStemEnd& e = Ends[end == 0 ? 0 : 1];
    if (e.leftBeams || e.rightBeams)
        e.leftBeams = e.rightBeams = 0;
}

// Gives the rows the beams of one side cover at the stem's edge column, from the end to the far
// edge of the last beam counted inwards. The rows come out in ascending order for both ends,
// although the bottom end counts upwards. With no beams on that side it returns 0 and leaves the
// outputs alone.
int CLocStem::GetEndBeamSpan(int end, int side, int& x, int& yFrom, int& yTo) const {
    const TStemEnd& e = Ends[end == 0 ? 0 : 1];
    if ((side == 0 ? e.leftBeams : e.rightBeams) <= 0)
        return 0;
    x = side == 0 ? StemRect.left : StemRect.right - 1;
    const int outer = side == 0 ? e.yLeft : e.yRight;
    yFrom = std::min(e.y, outer);
    yTo = std::max(e.y, outer);
    return 1;
}

// Needs an end that already has a beam on some side, as SeedStemEnd leaves it. Each side counts on
// its own up to 4 beams, and a side that misses once is not tried again.
void CLocStem::TraceStemEnd(int end, const CRleImage& image, const CStaveParams& params) {
    TStemEnd& e = Ends[end == 0 ? 0 : 1];
    if ((e.leftBeams <= 0 && e.rightBeams <= 0) || e.step == 0)
        return;
    if (e.leftBeams > 1 || e.rightBeams > 1)
        e.leftBeams = e.rightBeams = 1;
    const int sign = Sign(e.step);
    const int thick = std::abs(e.step);
    // The exact end: the last row across the stem that is white, over one beam from the end inwards.
    const int centre = (StemRect.left + StemRect.right) / 2;
    for (int i = 0; i < thick; ++i) {
        const int r = e.y + i * sign;
        int s = 0;
        int w = 0;
        if (image.GetRowRun(centre, r, s, w) != kRunBlack && s <= StemRect.left && w >= StemRect.right)
            e.y = r;
    }
    const int space = StaffSpace(params);
    const int g = std::min(space, (params.staveHeight + 3) / 6);
    // The strips reach g + 2 columns beyond the stem's edge. With a space of 10 and a stave height
    // of 41, g is 7 and the reach is 9 columns, cut at the image border.
    const std::array<int, 2> limit{std::max(0, StemRect.left - g - 2),
                                   std::min(StemRect.right - 1 + g + 2, image.Width() - 1)};
    const std::array<int, 2> edge{StemRect.left, StemRect.right - 1};
    const int minLength = (3 * params.filledHeadWidth + 1) / 2;
    const int otherEnd = end == 0 ? StemRect.bottom - 1 : StemRect.top;
    std::array<bool, 2> going{e.leftBeams > 0, e.rightBeams > 0};
    // The first beam is already counted, so the search starts at its inner edge and the first
    // candidate is one thickness long.
    int a = e.y + e.step;
    int b = e.y + 2 * e.step;
    // Stops once the candidate comes within a staff space of the stem's other end.
    while ((going[0] || going[1]) && (sign > 0 ? b < otherEnd - space : b > otherEnd + space)) {
        for (int side = 0; side < 2; ++side) {
            if (!going[static_cast<std::size_t>(side)])
                continue;
            int& count = side == 0 ? e.leftBeams : e.rightBeams;
            int& outer = side == 0 ? e.yLeft : e.yRight;
            // Copies, because FindBeamBand overwrites its rows and both sides must start from the
            // same a and b.
            int n = a;
            int p = b;
            int farEdge = 0;
            bool counted = false;
            if (count < 4 && FindBeamBand(n, p, farEdge, edge[static_cast<std::size_t>(side)],
                                          limit[static_cast<std::size_t>(side)], e.slope, params, image)) {
                // After one beam the gap is taken as half a thickness; after that, as the mean of
                // the gaps so far. With the end at 50 and a step of 8, the first beam ends at 58
                // and the next is expected at 62. If that one ends at 70, the gap is (70 - 16 -
                // 50) / 1 = 4 and the third is expected at 74.
                const int expected =
                    count < 2 ? outer + (e.step + 1) / 2 : outer + (outer - count * e.step - e.y) / (count - 1);
                // For a thickness of 8 the near edge may be off by 5 rows and the far edge by 6.
                counted = (std::abs(expected - n) <= (3 * thick + 3) / 5 &&
                           std::abs(expected + e.step - farEdge) < (4 * thick + 3) / 5) ||
                          BandLength(edge[static_cast<std::size_t>(side)], (n + farEdge) / 2, thick, e.slope,
                                     side == 0 ? -1 : 1, params, image) >= minLength;
            }
            if (counted) {
                ++count;
                outer = farEdge;
            } else {
                going[static_cast<std::size_t>(side)] = false;
            }
        }
        // While both sides go on they share one start row, the mean of their far edges; otherwise
        // the remaining side sets it. Two rows are skipped to get clear of the band just counted.
        const int from = going[0] && going[1] ? (e.yLeft + e.yRight) / 2 : (going[0] ? e.yLeft : e.yRight);
        a = from + 2 * sign;
        b = a + e.step;
    }
}

// Moves e.y outwards over each beam found and leaves yLeft and yRight alone, so the span from
// GetEndBeamSpan grows to cover the added beams. A band found on either side adds one to both
// counts that are not zero, and no count goes beyond 4.
void CLocStem::ExtendEndBeams(int end, const CRleImage& image, const CStaveParams& params) {
    TStemEnd& e = Ends[end == 0 ? 0 : 1];
    if (e.step == 0)
        return;
    const int thick = std::abs(e.step);
    const int space = StaffSpace(params);
    const int g = std::min(space, (params.staveHeight + 5) / 6);
    const int centre = (StemRect.left + StemRect.right) / 2;
    const int leftLimit = std::max(0, StemRect.left - g - 2);
    const int rightLimit = std::min(StemRect.right - 1 + g + 2, image.Width() - 1);
    // Kept as the origin for the pitch, since e.y moves with each beam found. Dividing by the left
    // count less one gives the mean pitch when that count was 1 on entry: from 50 to 38 with 2
    // beams the pitch is 12 and the next edge is expected at 26.
    const int firstY = e.y;
    while (e.leftBeams <= 3 && e.rightBeams <= 3 && (e.leftBeams > 0 || e.rightBeams > 0)) {
        int leftStart = e.y;
        int leftEnd = e.y - e.step;
        int leftFar = 0;
        int rightStart = e.y;
        int rightEnd = e.y - e.step;
        int rightFar = 0;
        const int l = FindBeamBand(leftStart, leftEnd, leftFar, centre, leftLimit, e.slope, params, image);
        const int r = FindBeamBand(rightStart, rightEnd, rightFar, centre, rightLimit, e.slope, params, image);
        if (!l && !r)
            break;
        // The left band sets the new end when both sides have one.
        const int far = l ? leftFar : rightFar;
        if (e.leftBeams >= 2) {
            // The beams stack at an even pitch: the new one lies one pitch beyond the last.
            const int pitch = std::abs(e.y - firstY) / std::max(1, e.leftBeams - 1);
            const int expected = e.y - Sign(e.step) * pitch;
            if (std::abs(far - expected) >= (3 * thick + 2) / 4)
                break;
        }
        if (e.leftBeams > 0)
            ++e.leftBeams;
        if (e.rightBeams > 0)
            ++e.rightBeams;
        e.y = far;
    }
}

// Checks the count against the usual beam thickness, keeping the total of count times thickness
// and changing the count by at most one per call. With a usual thickness of 8, 3 beams of 6 total
// 18, and 18 + 4 < 24 makes them 2 beams of 9; 2 beams of 11 total 22, and 22 - 4 > 16 makes them
// 3 of 7. A changed thickness comes out positive whatever its sign was.
void TBeamLine::NormaliseCount(const CStaveParams& params) {
    const int a = count;
    const int c = params.beamThickness;
    if (a <= 1 || c <= 0)
        return;
    const int d = a * std::abs(thickness);
    int changed = a;
    if (d + c / 2 < a * c)
        changed = a - 1;
    else if (d - c / 2 > a * c)
        changed = a + 1;
    if (changed != a && changed > 0) {
        count = changed;
        thickness = Round(static_cast<double>(d) / changed);
    }
}

// Any index other than 0 means the second line. Lines not found, or with a single beam, are left
// as they are.
void CLocStem::NormaliseBeamCount(const CStaveParams& params, int index) {
    TBeamLine& line = BeamLines[index == 0 ? 0 : 1];
    if (line.found && line.count > 1)
        line.NormaliseCount(params);
}

}  // namespace corv
