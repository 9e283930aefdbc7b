// The traced shape features of the clef scorers and the profile helpers they share.

#include "recognition/notes/ClefFeatures.h"
#include "recognition/driver/CPageRecognizer.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

// The index counts from the mask's first row, so callers subtract the row the mask starts at. Rows
// outside the mask are taken as free of stave lines, and an empty mask skips nothing.
bool IsLineRow(std::span<const std::uint8_t> lineRows, int index) {
    return index >= 0 && index < static_cast<int>(lineRows.size()) && lineRows[index];
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// The run of row y (or column x) containing the position, clipped to the page; white outside it.
int RowRunAt(const CRleImage& image, int x, int y, int& start, int& end) {
    return image.GetRowRun(x, y, start, end);
}

}  // namespace

// Lists the black runs of row y between x0 and x1 from left to right, ends exclusive, cut at both
// limits: a run 5..20 asked from column 10 comes back as 10..20. A row off the page gives an empty
// list, because the list is cleared first.
void BlackRunsOfRow(const CRleImage& image, int y, int x0, int x1, std::vector<TRun>& runs) {
    runs.clear();
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image.Width());
    if (y < 0 || y >= image.Height())
        return;
    int x = x0;
    while (x < x1) {
        int start = 0;
        int end = 0;
        const int kind = image.GetRowRun(x, y, start, end);
        // A run that ends no further right than x would keep the loop on the same column for good.
        if (end <= x)
            break;
        if (kind == kRunBlack)
            runs.emplace_back(std::max(start, x0), std::min(end, x1));
        x = end;
    }
}

namespace {

// Sizes the profile for the rectangle as given, not for its part on the page, so that entry i
// belongs to row rect.top + i or column rect.left + i. Entries off the page stay 0.
void ClippedProfile(const CRleImage& image, const TRleRect& rect, bool rows, std::vector<int>& profile) {
    const int length = std::max(0, rows ? rect.bottom - rect.top : rect.right - rect.left);
    profile.assign(static_cast<std::size_t>(length), 0);
    TRleRect inside;
    if (!CPageRecognizer::ClipRectToPage(inside, rect, image.Width(), image.Height()))
        return;
    std::vector<int> part;
    int min = 0;
    int max = 0;
    int mean = 0;
    if (rows)
        image.RowProfile(inside, min, max, mean, part);
    else
        image.ColumnProfile(inside, min, max, mean, part);
    // With rect.top at -3 the part on the page starts at row 0, so its first value goes to entry
    // 3.
    const int offset = rows ? inside.top - rect.top : inside.left - rect.left;
    for (std::size_t i = 0; i < part.size() && offset + i < profile.size(); ++i)
        profile[offset + i] = part[i];
}

}  // namespace

void ClippedRowProfile(const CRleImage& image, const TRleRect& rect, std::vector<int>& profile) {
    ClippedProfile(image, rect, true, profile);
}

void ClippedColumnProfile(const CRleImage& image, const TRleRect& rect, std::vector<int>& profile) {
    ClippedProfile(image, rect, false, profile);
}

// Scores how steadily the left and right edges of the ink move left going down rows from .. to. A
// row is compared with the last inked row before it, across any stave lines or blank rows between
// them. Full, wide rows and moves to the right count against the score.
double FClefEdgeDrift(const CRleImage& image, const TRleRect& window, int from, int to,
                      std::span<const std::uint8_t> lineRows) {
    const int w = window.right - window.left;
    // With a window 28 wide this is right - 5: runs starting in that last strip do not set the
    // right edge, and neither do runs one pixel wide unless the row begins with one.
    const int limit = window.right - ((w + 4) / 8 + 1);
    std::vector<TRun> runs;
    int rows = 0;
    int drifts = 0;
    int against = 0;
    int blobs = 0;
    bool havePrevious = false;
    int previousLeft = 0;
    int previousRight = 0;
    for (int y = from; y < to; ++y) {
        if (IsLineRow(lineRows, y - window.top))
            continue;
        BlackRunsOfRow(image, y, window.left, window.right, runs);
        if (runs.empty())
            continue;
        ++rows;
        const int left = runs.front().first;
        int right = runs.front().second;
        for (const TRun& run : runs)
            if (run.first < limit && run.second - run.first > 1)
                right = run.second;
        // A single run that starts clear of the window's edge and spans half its width is a solid
        // row without a gap; it costs two drifts in the result.
        if (left > window.left && runs.size() == 1 && runs.front().second - left >= w / 2)
            ++blobs;
        if (havePrevious) {
            // An edge that moved left gives +1 and one that moved right -1, so a stroke that
            // merely widens or narrows on both sides cancels to 0.
            const int moved = Sign(previousRight - right) + Sign(previousLeft - left);
            drifts += moved > 0 ? 1 : 0;
            against += moved < 0 ? 1 : 0;
        }
        havePrevious = true;
        previousLeft = left;
        previousRight = right;
    }
    if (rows < 6)
        return -0.85;
    // The divisor is at least 1, as fewer than six rows have returned already. 25 rows with 14
    // drifts, 1 blob and 2 against give (14 - 2 - 2) / 20 = 0.5; only the upper end is capped.
    return std::min(1.0, static_cast<double>(drifts - 2 * blobs - against) / (rows - 5));
}

// Follows the centre of the ink in the right part of rows u .. v: it should move right over the
// first quarter and left after it. Rows that do so count for the score, rows moving the other way
// against it.
double FClefSwing(const CRleImage& image, const TRleRect& window, int u, int v, int rightLimit,
                  std::span<const std::uint8_t> lineRows) {
    const int body = v - u;
    if (body <= 0)
        return 0;
    const int middle = (window.left + rightLimit) / 2;
    const int quarter = u + body / 4;
    std::vector<TRun> runs;
    int swings = 0;
    int against = 0;
    int white = 0;
    bool havePrevious = false;
    double previous = 0;
    for (int y = u; y < v; ++y) {
        if (IsLineRow(lineRows, y - window.top))
            continue;
        BlackRunsOfRow(image, y, window.left, window.right, runs);
        // Blank means no ink across the whole window, and costs 1.5 rows. A row with ink on the
        // left alone is passed over below without a cost.
        if (runs.empty()) {
            ++white;
            continue;
        }
        // The left limit lies three columns right of the middle in the first quarter and three
        // columns left of it afterwards, so more of the row is weighed once the ink is expected to
        // come back.
        BlackRunsOfRow(image, y, y < quarter ? middle + 3 : middle - 3, rightLimit, runs);
        double weight = 0;
        double sum = 0;
        for (const TRun& run : runs) {
            weight += run.second - run.first;
            // Length times midpoint: a run 10..14 adds 4 * 12 = 48, and the sum over the lengths
            // gives the mean column of the ink.
            sum += (run.second - run.first) * (run.first + run.second) / 2.0;
        }
        if (weight == 0)
            continue;
        const double mean = sum / weight;
        if (havePrevious && mean != previous) {
            const bool outwards = mean > previous;
            if (y < quarter ? outwards : !outwards)
                ++swings;
            else
                ++against;
        }
        havePrevious = true;
        previous = mean;
    }
    // For 40 rows with 22 swings, 6 against and 2 blank: (22 - 6 - 3) / 40 = 0.325. Skipped stave
    // line rows remain in the divisor.
    return (swings - against - 1.5 * white) / body;
}

// Looks in the upper half for a white gap between a run near the left ink edge and a run reaching
// far to the right, then follows that gap down and counts the rows where it opens to the right
// against those where it closes.
double FClefCurl(const CRleImage& image, const TRleRect& window, int u, int v, std::span<const std::uint8_t> lineRows) {
    const int body = v - u;
    if (body <= 3)
        return -1;
    const int w = window.right - window.left;
    // The cast truncates towards zero: with w = 30 it turns -16.5 into -16, so the run after the
    // gap must end beyond window.left + 16.
    const int reach = window.left - static_cast<int>(1.5 - 3.0 * w / 5);  // the arc's run ends right of this
    std::vector<TRun> runs;
    // The head's run starts near the glyph's own left edge, its leftmost ink over the rows searched: inside a
    // measure the window starts where the smoothed column profile starts to rise, a column or two before the ink.
    int inkLeft = window.right;
    for (int y = u; y < u + body / 2; ++y) {
        if (IsLineRow(lineRows, y - window.top))
            continue;
        BlackRunsOfRow(image, y, window.left, window.right, runs);
        if (!runs.empty())
            inkLeft = std::min(inkLeft, runs.front().first);
    }
    int curlRow = -1;
    int centre = 0;
    for (int y = u; y < u + body / 2 && curlRow < 0; ++y) {
        if (IsLineRow(lineRows, y - window.top))
            continue;
        BlackRunsOfRow(image, y, window.left, window.right, runs);
        for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
            // Runs come from left to right, so once one starts too far from the ink edge the rest
            // of the row does too.
            if (runs[i].first - inkLeft > (w + 4) / 8)
                break;
            const int gapStart = runs[i].second;
            const int gapEnd = runs[i + 1].first;
            const int gapCentre = (gapStart + gapEnd) / 2;
            // For w = 30 the gap's centre must lie more than 8 columns from the left edge and more
            // than 10 from the right, and the gap must be wider than 2.
            if (gapCentre <= window.left + (w + 2) / 4 || gapCentre >= window.right - w / 3 ||
                gapEnd - gapStart <= (w + 8) / 16 || runs[i + 1].second <= reach)
                continue;
            // Past the first rows the gap must not be open to the white above it: that is the space over the
            // head, not the inside of the curl.
            if (y - u >= 4 && !image.IsBlack(gapCentre, y - 1) && !image.IsBlack(gapCentre, y - 2) &&
                !image.IsBlack(gapCentre, y - 3))
                continue;
            // The gap must go on into the next row, or there is nothing to follow.
            if (image.IsBlack(gapCentre, y + 1))
                continue;
            curlRow = y;
            centre = gapCentre;
            break;
        }
    }
    const int span = (body + 3) / 5;
    int opens = 0;
    int closes = 0;
    // The search covers the upper half, but a gap is followed only when it begins in the first
    // quarter of the body.
    if (curlRow >= 0 && curlRow < u + body / 4) {
        int start = 0;
        int end = 0;
        RowRunAt(image, centre, curlRow, start, end);
        int gapEnd = end;
        int runEnd = end;
        int after = 0;
        if (image.GetRowRun(end, curlRow, start, after) == kRunBlack)
            runEnd = after;
        for (int y = curlRow + 1; y <= curlRow + span && y < v; ++y) {
            if (IsLineRow(lineRows, y - window.top))
                continue;
            if (RowRunAt(image, centre, y, start, end) == kRunBlack)
                break;
            int next = end;
            if (image.GetRowRun(end, y, start, after) == kRunBlack)
                next = after;
            // Either edge of the stroke right of the gap moving right counts as opening. Closing
            // needs the gap's own end to move left while the stroke's outer end does not move
            // right.
            if (end > gapEnd || next > runEnd)
                ++opens;
            else if (end < gapEnd)
                ++closes;
            // The lookup of the next run overwrote `start`, so the gap is read again before its
            // middle becomes the column to follow.
            RowRunAt(image, centre, y, start, end);
            centre = (start + end) / 2;
            gapEnd = end;
            runEnd = next;
        }
    }
    // At least a twentieth of the body's rows must open: three for a body of 62. There the span is
    // 13, and 6 openings with 1 closing give 5 / 13, about 0.38.
    if (opens < body / 20 || span <= 0)
        return -1;
    return static_cast<double>(opens - closes) / span;
}

// Finds a narrow gap right of the glyph's middle in its top quarter and follows the white down,
// counting the rows where it is closed on both sides. The result is a share of the glyph's height.
double GClefUpperLoop(const CRleImage& image, const TRleRect& window, const TRleRect& glyph,
                      std::span<const std::uint8_t> lineRows, int lineRowsTop) {
    const int gw = glyph.right - glyph.left;
    const int gh = glyph.bottom - glyph.top;
    if (gw <= 0 || gh <= 0)
        return 0;
    const int middle = (glyph.left + glyph.right) / 2;
    std::vector<TRun> runs;
    int row = -1;
    int centre = 0;
    for (int y = glyph.top; y < glyph.top + gh / 4 && row < 0; ++y) {
        if (IsLineRow(lineRows, y - lineRowsTop))
            continue;
        BlackRunsOfRow(image, y, window.left, glyph.right, runs);
        // At most the first four gaps of a row are tried. The gap may take up a third of the
        // glyph's width, 10 columns for a width of 30.
        for (std::size_t i = 0; i + 1 < runs.size() && i < 4; ++i) {
            const int gap = runs[i + 1].first - runs[i].second;
            const int gapCentre = (runs[i].second + runs[i + 1].first) / 2;
            if (gap <= (gw + 2) / 3 && gapCentre > middle) {
                row = y;
                centre = gapCentre;
                break;
            }
        }
    }
    // The same value the final formula gives for a loop found but not followed for a single row.
    if (row < 0)
        return 1.0 / gh;
    int counted = 0;
    int misses = 0;
    int inARow = 0;
    for (int y = row + 1; y < glyph.bottom && inARow < 3; ++y) {
        if (IsLineRow(lineRows, y - lineRowsTop))
            continue;
        int start = 0;
        int end = 0;
        // The white must end inside the window on both sides; a run touching either edge is open
        // and counts as a miss. After a miss the column stays where it was, so the trace can pick
        // the loop up again below a short break.
        if (image.GetRowRun(centre, y, start, end) == kRunWhite && start > window.left && end < window.right) {
            ++counted;
            centre = (start + end) / 2;
            inARow = 0;
        } else {
            ++misses;
            ++inARow;
        }
    }
    // Three misses are free, which covers the three in a row that end a trace. With height 80, 30
    // rows counted and 5 misses: (31 - 2) / 80 = 0.3625.
    return (1.0 + counted - std::max(0, misses - 3)) / gh;
}

// Follows one stroke down from about a sixth of the glyph's height to two thirds of it and counts
// the rows where its middle moves left against those where it moves right or the stroke is lost.
double GClefSpine(const CRleImage& image, const TRleRect& window, const TRleRect& glyph,
                  std::span<const std::uint8_t> lineRows, int lineRowsTop) {
    const int gw = glyph.right - glyph.left;
    const int gh = glyph.bottom - glyph.top;
    if (gw <= 0 || gh <= 0)
        return 0;
    const int h = window.bottom - window.top;
    const int middle = (glyph.left + glyph.right) / 2;
    int y = std::max(window.top + h / 8, glyph.top + (gh + 3) / 6);
    const int last = glyph.top + 2 * gh / 3;
    while (y < last && IsLineRow(lineRows, y - lineRowsTop))
        ++y;
    std::vector<TRun> runs;
    BlackRunsOfRow(image, y, glyph.left, glyph.right, runs);
    int chosen = -1;
    // Later matches replace earlier ones, so the rightmost run that passes is taken.
    for (int i = 0; i < static_cast<int>(runs.size()); ++i)
        if (runs[i].first > glyph.left && runs[i].second > middle)
            chosen = i;
    // A run starting in the last sixth of the width gives way to the one before it. That one has
    // not passed the tests above, hence the check of its position that follows.
    if (chosen > 0 && runs[chosen].first > glyph.right - gw / 6)
        --chosen;
    if (chosen < 0)
        return 1.0 / gw;
    int position = (runs[chosen].first + runs[chosen].second) / 2;
    if (position < glyph.left + gw / 4)
        return 1.0 / gw;
    int along = 0;
    int against = 0;
    int lineRowsSeen = 0;
    for (++y; y <= last; ++y) {
        if (IsLineRow(lineRows, y - lineRowsTop)) {
            // Stave line rows hide the stroke, so its leftward slant is assumed to go on at one
            // column for every two such rows; without this the trace could miss the stroke below a
            // thick line.
            if (++lineRowsSeen % 2 == 0)
                --position;
            continue;
        }
        int start = 0;
        int end = 0;
        if (image.GetRowRun(position, y, start, end) == kRunWhite) {
            ++against;
            continue;
        }
        // A run wider than about half the glyph is a stroke crossing this one, and its middle says
        // nothing of the course. For a width of 30 the limit is 17 columns; the position stays as
        // it was.
        if (end - start > (gw + 1) / 2 + 2) {
            ++against;
            continue;
        }
        const int runMiddle = (start + end) / 2;
        if (runMiddle < position)
            ++along;
        else if (runMiddle > position)
            ++against;
        position = runMiddle;
    }
    // A nearly unbroken course earns a bonus: at width 42 it takes 7 rows along and at most 1
    // against, and adds 2.
    if (against <= 1 && along >= std::max(gw / 7, 7))
        along += (gw + 10) / 20;
    return static_cast<double>(along - against) / gw;
}

// Takes the widest balanced opening in the glyph's third quarter as the diameter of a circle, then
// tests how well the inner and outer edges of the rows above and below fit two circles round its
// centre.
double GClefLowerLoop(const CRleImage& image, const TRleRect& glyph, std::span<const std::uint8_t> lineRows,
                      int lineRowsTop) {
    const int gw = glyph.right - glyph.left;
    const int gh = glyph.bottom - glyph.top;
    if (gw <= 4 || gh <= 0)
        return -0.9;
    const int t = (gw + 2) / 4;
    // The loop's interior reaches from the end of the row's first run to the start of its last: the spine runs
    // down through the loop, so the white between them is split.
    std::vector<TRun> runs;
    const auto loopRow = [&](int y, TRun& interior, TRun& outline) {
        BlackRunsOfRow(image, y, glyph.left, glyph.right, runs);
        if (runs.size() < 2)
            return false;
        interior = {runs.front().second, runs.back().first};
        outline = {runs.front().first, runs.back().second};
        return true;
    };
    int bestWidth = 0;
    int row = -1;
    TRun interior{};
    TRun outline{};
    for (int y = glyph.top + gh / 2; y < glyph.bottom - gh / 4; ++y) {
        TRun in{};
        TRun out{};
        if (IsLineRow(lineRows, y - lineRowsTop) || !loopRow(y, in, out))
            continue;
        const int width = in.second - in.first;
        const int leftMargin = in.first - glyph.left;
        const int rightMargin = glyph.right - in.second;
        // The strokes on either side may differ by less than t, and neither may be more than six
        // times the other.
        const bool balanced =
            std::abs(leftMargin - rightMargin) < t &&
            (leftMargin <= 0 || rightMargin <= 0 || (leftMargin <= 6 * rightMargin && rightMargin <= 6 * leftMargin));
        // The strict comparison keeps the topmost of equally wide rows. The opening must span at
        // least half the glyph.
        if (width > bestWidth && 2 * width >= gw && balanced) {
            bestWidth = width;
            row = y;
            interior = in;
            outline = out;
        }
    }
    if (row < 0)
        return -0.9;
    // The interior's end is exclusive, so 10..26 has its centre at 17.5, between pixels 10 and 25,
    // and a radius of 8.
    const double cx = (interior.first + interior.second - 1) / 2.0;
    const double r = (interior.second - interior.first) / 2.0;
    const double outer = (outline.second - outline.first) / 2.0;
    const double t2 = static_cast<double>(t) * t;
    int plus = 0;
    int minus = 0;
    // Compares squared distances, so no root is needed. With r = 8 and t = 5 the tolerance is 25:
    // a point 9 away is off by 17 and counts for, 10 away is off by 36 and counts for neither, 11
    // away is off by 57 and counts against.
    const auto onInterior = [&](double x, double y) {
        const double off = std::abs((x - cx) * (x - cx) + (y - row) * (y - row) - r * r);
        plus += off <= t2 ? 1 : 0;
        minus += off >= 1.5 * t2 ? 1 : 0;
    };
    // Looser outside the circle than inside: a point outside may still count for the fit, while
    // one inside counts against it or not at all.
    const auto onOutline = [&](double x, double y) {
        const double off = (x - cx) * (x - cx) + (y - row) * (y - row) - outer * outer;
        if (off >= 0) {
            plus += off <= 1.5 * t2 ? 1 : 0;
            minus += off >= 2.5 * t2 ? 1 : 0;
        } else {
            minus += -off > t2 ? 1 : 0;
        }
    };
    for (int step : {-1, 1}) {
        // The upward walk includes the widest row and the downward one starts below it, so that
        // row is scored once.
        for (int y = row + (step < 0 ? 0 : 1); std::abs(y - row) <= static_cast<int>(r); y += step) {
            TRun in{};
            TRun out{};
            if (IsLineRow(lineRows, y - lineRowsTop))
                continue;
            // A row with fewer than two runs has no interior, and ends the walk in this direction.
            if (!loopRow(y, in, out))
                break;
            onInterior(in.first, y);
            onInterior(in.second - 1, y);
            onOutline(out.first, y);
            onOutline(out.second - 1, y);
        }
    }
    // A row adds up to four points, so the score can pass 1: 30 for and 8 against at a width of 20
    // give 2.2.
    return (plus - minus) / (gw / 2.0);
}

// Finds the arc near the middle of the chosen half and follows it to the glyph's top or bottom,
// checking that its edges move left on the way. Returns the outer (right) edge's score, then the
// inner (left) edge's; both are -1 when no arc is found.
std::pair<double, double> CClefArc(const CRleImage& image, const TRleRect& window, const TRleRect& glyph, bool upper,
                                   std::span<const std::uint8_t> lineRows, int lineRowsTop,
                                   std::span<const int> rowShifts) {
    const int w = window.right - window.left;
    const int gh = glyph.bottom - glyph.top;
    if (w <= 0 || gh < 4)
        return {-1, -1};
    const int middleColumn = (window.left + window.right) / 2;
    const int halfTop = upper ? glyph.top : glyph.top + gh / 2;
    const int halfBottom = upper ? glyph.top + gh / 2 : glyph.bottom;
    const int centre = (halfTop + halfBottom) / 2;
    std::vector<TRun> runs;
    int row = -1;
    TRun arc{};
    for (int d = 0; d < (halfBottom - halfTop) / 2 && row < 0; ++d) {
        // Searches outwards from the half's middle row, the lower row of a pair first, so the arc
        // is picked up as near the middle as possible.
        for (int y : {centre + d, centre - d}) {
            if (IsLineRow(lineRows, y - lineRowsTop))
                continue;
            // Where the row crosses both the ball at the arc's end and the arc round it, the arc is the outer
            // (rightmost) run: which of the two comes first right of the middle column depends on where the glyph
            // falls on the pixel grid, and the ball, followed upwards or downwards, bends the wrong way.
            BlackRunsOfRow(image, y, middleColumn + 1, window.right + w / 4, runs);
            for (const TRun& run : runs) {
                // A run reaching the search limit was cut there and its true end is unknown, so it
                // is refused. For w = 32 the arc must be at least 2 columns thick.
                if (run.first > middleColumn && run.second < window.right + w / 4 &&
                    run.second - run.first >= (w + 8) / 16) {
                    row = y;
                    arc = run;
                }
            }
            if (row >= 0)
                break;
        }
    }
    if (row < 0)
        return {-1, -1};
    const int step = upper ? -1 : 1;
    const int end = upper ? glyph.top : glyph.bottom - 1;
    int outerFor = 0;
    int outerAgainst = 0;
    int innerFor = 0;
    int innerAgainst = 0;
    int rows = 0;
    bool lostBefore = false;
    const auto shiftAt = [&](int y) {
        const int r = y - glyph.top;
        return r >= 0 && r < static_cast<int>(rowShifts.size()) ? rowShifts[static_cast<std::size_t>(r)] : 0;
    };
    int arcShift = shiftAt(row);
    for (int y = row + step; upper ? y >= end : y <= end; y += step) {
        if (IsLineRow(lineRows, y - lineRowsTop))
            continue;
        ++rows;
        BlackRunsOfRow(image, y, window.left, window.right + w / 4, runs);
        const TRun* next = nullptr;
        for (const TRun& run : runs)
            if (run.first <= arc.second && run.second >= arc.first) {
                next = &run;
                if (run.second >= arc.second - 1)
                    break;
            }
        if (!next) {
            // The first lost row is free and later ones cost both edges a point. The flag is not
            // cleared when the arc is found again, so there is one free row per trace.
            if (lostBefore) {
                ++outerAgainst;
                ++innerAgainst;
            }
            lostBefore = true;
            continue;
        }
        // The ends compared as they stood before their rows were stepped aside.
        const int moved = shiftAt(y) - arcShift;
        // With the arc's end at 50 and shift 0, a next end of 51 in a row shifted by 2 stands at
        // 49, and counts as a move to the left.
        outerFor += next->second - moved < arc.second ? 1 : 0;
        outerAgainst += next->second - moved > arc.second ? 1 : 0;
        innerFor += next->first - moved < arc.first ? 1 : 0;
        innerAgainst += next->first - moved > arc.first ? 1 : 0;
        arc = *next;
        arcShift = shiftAt(y);
    }
    // The bonus needs both edges to bend the right way: over 20 rows each gains 3.
    if (outerFor > outerAgainst && innerFor > innerAgainst) {
        outerFor += (rows + 3) / 6;
        innerFor += (rows + 3) / 6;
    }
    const double half = gh / 2.0;
    // Divided by half the glyph's height, the most rows a half can offer: with height 40, 15 for
    // and 2 against give 0.65.
    return {(outerFor - outerAgainst) / half, (innerFor - innerAgainst) / half};
}

}  // namespace corv
