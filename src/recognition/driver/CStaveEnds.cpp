// Checking and moving the left and right ends of a stave against the image.

#include "recognition/driver/CStaveEnds.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

// Confirms or shifts one end of a stave by counting black pixels around it. ReachStaveEnds drives
// the work: it sets a window around the outermost end, lets ImproveEnds look for a blank column in
// mode 1, then searches the row counts with FindLineBand, one line at a time. The shortest band
// shows how far the lines reach, and a passing check writes the new end into the lines whose bands
// were found. Row and column profiles share m_projection, so each profile call replaces the
// previous counts. The image is held by reference and must outlive the object.
CStaveEnds::CStaveEnds(const CRleImage& image, const TPageScale& scale) : m_image(image), m_scale(scale) {}

// Lowers a count threshold step by step until a row near the expected one exceeds it, so the
// strongest rows are tried first. On failure start becomes 0 and peak is left unchanged.
int CStaveEnds::FindLineBand(int& start, int& peak, int s, int maximum, int floor,
                             const std::vector<int>& profile) const {
    const int unit = m_scale.unit;
    const int n = static_cast<int>(profile.size());
    // The threshold starts just under the largest count. With unit 2, s 20, maximum 150 and floor
    // 40 it runs 146, 136 and so on down to 56, since 46 is no longer above 40 + 10. A starting
    // value above 8 * s finds nothing.
    int d = unit == 1 ? maximum - 4 : maximum - 2 * unit;
    const int r = start;
    while (d <= 8 * s && d > floor + s / 2) {
        const int centre = r + s / 2;
        for (int t = 0; t < s; ++t) {
            // Rows are tried in the order 0, +1, -1, +2, -2 from the centre, so at a given
            // threshold the nearest row wins.
            const int offset = t == 0 ? 0 : (t % 2 == 1 ? (t + 1) / 2 : -(t / 2));
            const int row = centre + offset;
            if (row < 0 || row >= n || profile[row] <= d)
                continue;
            // Grow the band away from the centre; a band hit at the centre row itself grows both ways.
            int first = row;
            int last = row;
            // Rows nearer the centre have already failed this threshold, so an off-centre hit
            // needs to grow only outward. Growth may leave the s rows searched and stops at the
            // profile's ends.
            if (offset >= 0)
                while (last + 1 < n && profile[last + 1] > d)
                    ++last;
            if (offset <= 0)
                while (first > 0 && profile[first - 1] > d)
                    --first;
            peak = *std::max_element(profile.begin() + first, profile.begin() + last + 1);
            start = first;
            return last - first + 1;
        }
        // With a spacing below 2 the threshold would never fall and the loop would not end.
        if (s / 2 <= 0)
            break;
        d -= s / 2;
        if (s / 2 >= d)
            break;
    }
    start = 0;
    return 0;
}

int CStaveEnds::FindWhiteStretch(int position, int count, int side, const std::vector<int>& profile) const {
    // A column counts as near-white below this many black pixels, so with unit 1 a single stray
    // pixel is still tolerated.
    const int b = std::max(m_scale.unit, 2);
    const int n = std::min(count, static_cast<int>(profile.size()));
    if (n <= 0)
        return -1;
    if (side == 0) {
        // Seen from ImproveEnds, the scan starts s - 1 columns inside the left end. With a window
        // from 100 to 260, the end at 180 and s 20, position is 60 and the first index is 99,
        // which is column 199.
        for (int i = std::clamp(count - position - 1, 0, n - 1); i >= 0; --i)
            if (profile[i] < b)
                return i;
    } else {
        for (int i = std::clamp(position, 0, n - 1); i < n; ++i)
            if (profile[i] < b)
                return i;
    }
    return -1;
}

// Changes the record only when a gap is found; the window's top and bottom change in either case.
// The new x goes into the header and into the defining line's end point, whose y stays as it was.
int CStaveEnds::ImproveEnds(TStaveRecord& record, int& end, TWindow& window, int side) {
    const int s = record.Spacing();
    const int unit = m_scale.unit;
    const int k = record.Header(side == 0 ? kLeftOuterSlot : kRightOuterSlot);
    const TStaveLine& line = record.slot[k];
    const int f = side == 0 ? line.FirstY() : line.LastY();
    // The profile covers just the first to the last line plus a quarter spacing, so that marks
    // above or below the stave do not hide a gap.
    window.top = std::max(0, f - s * (k - record.FirstSlot()) - s / 4);
    window.bottom = std::min(m_scale.height, f + s / 4 + s * (record.EndSlot() - k - 1));
    int min = 0, max = 0, mean = 0;
    const bool valid = InsideImage(window, m_scale.width, m_scale.height);
    m_image.ColumnProfile(ToRect(window), min, max, mean, m_projection);
    // The rows are widened before the early return, so both outcomes hand back the same margin.
    // With the caller's further half spacing and s 20, that is 5 + 10 + 10 = 25 rows beyond the
    // outer lines, unless the page edge cuts it.
    window.top = std::max(0, window.top - s / 2);
    window.bottom = std::min(m_scale.height, window.bottom + s / 2);
    if (!valid || min >= unit) {
        end = window.right;
        return 0;
    }
    const int n = window.right - window.left;
    const int position =
        side == 0 ? (window.right - record.Header(kLeftOuterX)) - s : (record.Header(kRightOuterX) - window.left) - s;
    const int found = FindWhiteStretch(position, n, side, m_projection);
    if (found < 0) {
        // No column is near-white on the scanned side: treat it as no gap.
        end = window.right;
        return 0;
    }
    const int newX = window.left + found;
    if (side == 0) {
        // The outermost end lies beyond the gap, so the next group of ends, if there is one,
        // supplies the defining line before the new x is stored.
        if (record.Header(kLeftOuterX) < newX && record.Header(kLeftNextCount) != 0) {
            record.Header(kLeftOuterX) = record.Header(kLeftNextX);
            record.Header(kLeftOuterSlot) = record.Header(kLeftNextSlot);
        }
        record.Header(kLeftOuterX) = static_cast<std::int16_t>(newX);
        TStaveLine& defining = record.slot[record.Header(kLeftOuterSlot)];
        defining.w[defining.First()] = static_cast<std::int16_t>(newX);
        const int oldLeft = window.left;
        window.left = std::max(0, newX - 2 * s);
        // The inner edge keeps the window at least eight spacings wide, measured from its old left
        // edge, as far as the page allows.
        window.right = std::min(m_scale.width, std::max(window.right - 2 * s, oldLeft + 8 * s));
    } else {
        if (record.Header(kRightOuterX) > newX && record.Header(kRightNextCount) != 0) {
            record.Header(kRightOuterX) = record.Header(kRightNextX);
            record.Header(kRightOuterSlot) = record.Header(kRightNextSlot);
        }
        record.Header(kRightOuterX) = static_cast<std::int16_t>(newX);
        TStaveLine& defining = record.slot[record.Header(kRightOuterSlot)];
        defining.w[defining.End() - 2] = static_cast<std::int16_t>(newX);
        window.left = std::max(0, std::min(window.left + 2 * s, window.right - 8 * s));
        window.right = std::min(m_scale.width, newX + 2 * s);
    }
    end = newX;
    return 1;
}

int CStaveEnds::ReachStaveEnds(TStaveRecord& record, int mode, int side) {
    const int s = record.Spacing();
    const int unit = m_scale.unit;
    const int width = m_scale.width;
    const int height = m_scale.height;
    const int first = record.FirstSlot();
    const int endSlot = record.EndSlot();
    const int k = record.Header(side == 0 ? kLeftOuterSlot : kRightOuterSlot);
    // Without a positive spacing or a defining line inside the record there is nothing to measure,
    // and the end counts as failed.
    if (s <= 0 || k < first || k >= endSlot)
        return 1;
    const int c = side == 0 ? record.slot[k].FirstX() : record.slot[k].LastX();
    const int f = side == 0 ? record.slot[k].FirstY() : record.slot[k].LastY();
    // Reaches two spacings above the first line and two below the last, judged from the defining
    // line's end. ImproveEnds replaces these rows in mode 1.
    TWindow window{std::max(0, c - 4 * s), std::max(0, f - s * (k - first + 2)), std::min(width, c + 4 * s),
                   std::min(height, f + s * (endSlot - k + 1))};
    int p = c;
    int result = 0;
    if (mode == 0) {
        // The plain window is not clipped on its inner side: one that leaves the page profiles as empty and fails.
        if (side == 0) {
            window.left = c - 2 * s;
            window.right = std::min(width, c + 6 * s);
        } else {
            window.left = std::max(0, c - 6 * s);
            window.right = c + 2 * s;
        }
    } else {
        // A gap found here sets result to 1. That value survives when the bands agree with the
        // gap, so a caller that repeats until a nonzero result stops there.
        result = ImproveEnds(record, p, window, side);
        window.top = std::max(0, window.top - s / 2);
        window.bottom = std::min(height, window.bottom + s / 2);
    }

    int min = 0, max = 0, mean = 0;
    m_image.RowProfile(ToRect(window), min, max, mean, m_projection);
    if (!InsideImage(window, width, height))
        m_projection.assign(std::max(0, window.bottom - window.top), 0);
    const std::vector<int> rows = m_projection;
    // Background level for the band search. With mean 40 and min 8 it is 38, and with s 20 only
    // thresholds above 48 are tried.
    const int floor = mean - min / 4;

    // Bands of the stave's lines: the defining line first, then outward one spacing at a time.
    std::vector<int> band(kMaxStaveSlot + 1, -1);
    // Both tables are indexed by slot. A band holds a page row, or -1 when none was found, while a
    // peak is a pixel count.
    std::vector<int> peak(kMaxStaveSlot + 1, 0);
    auto find = [&](int slot, int r) {
        int start = r;
        int top = 0;
        if (FindLineBand(start, top, s, max, floor, rows) > 0) {
            band[slot] = window.top + start;
            peak[slot] = top;
            return true;
        }
        return false;
    };
    // FindLineBand searches around start + s/2, so each search starts half a spacing above the row where the
    // line is expected: one spacing above the band found for the line below it (or its expected row when it had
    // none), one spacing below the expected row of the line above.
    const int defining = f - window.top;
    find(k, defining - s / 2);
    int previous = band[k] >= 0 ? band[k] - window.top : defining;
    for (int slot = k - 1; slot >= first; --slot) {
        // Going up, each band found corrects the next expectation, so small spacing errors do not
        // add up. With s 20 and a band at row 58, the next search starts at 28 and is centred on
        // 38.
        const int expected = previous - s;
        if (expected < 0)
            break;
        previous = find(slot, expected - s / 2) ? band[slot] - window.top : expected;
    }
    int expectedBelow = defining;
    for (int slot = k + 1; slot < endSlot; ++slot) {
        expectedBelow += s;
        if (expectedBelow - s / 2 + s >= static_cast<int>(rows.size()))
            break;
        find(slot, expectedBelow - s / 2);
    }
    std::vector<int> foundSlots;
    for (int slot = first; slot < endSlot; ++slot)
        if (band[slot] >= 0)
            foundSlots.push_back(slot);

    if (mode == 0) {
        // More than five bands: keep five neighbours, dropping the outer band that reaches farther; with equal
        // reach the lower one goes, since the stave was built downward from its first long run.
        while (foundSlots.size() > 5) {
            const int upper = foundSlots.front();
            const int lower = foundSlots.back();
            // A lead of less than one unit does not count as reaching farther. With unit 2, peaks
            // of 90 and 88 drop the upper band, while 90 and 89 drop the lower.
            if (peak[upper] - peak[lower] >= unit) {
                band[upper] = -1;
                foundSlots.erase(foundSlots.begin());
            } else {
                band[lower] = -1;
                foundSlots.pop_back();
            }
        }
    }
    const int found = static_cast<int>(foundSlots.size());
    if (found > 0) {
        // The shortest band decides, because the common end must be one that each of the lines
        // found reaches.
        int smallest = peak[foundSlots[0]];
        for (int slot : foundSlots)
            smallest = std::min(smallest, peak[slot]);
        if (mode == 1) {
            int columnMin = 0, columnMax = 0, columnMean = 0;
            m_image.ColumnProfile(ToRect(window), columnMin, columnMax, columnMean, m_projection);
            // No column is blank, so the lines run right through the window and the estimate
            // becomes its outer edge.
            if (columnMin > unit + unit / 2)
                smallest = window.right - window.left;
        }
        // Assumes the black of the shortest band touches the window's inner edge. On the left, a
        // right edge of 300 and a count of 118 put the end at 182.
        const int n = side == 0 ? window.right - smallest : window.left + smallest;
        if (std::abs(p - n) > unit) {
            // Starting from -1, one failed test below brings the result only to 0, so a
            // disagreement of more than one unit is not reported as a failure.
            result = -1;
            // The end is only ever moved outward here; an estimate farther inside leaves p alone.
            if (side == 0 ? n <= p : n >= p)
                p = n;
        }
    }

    const int lines = record.LineCount();
    long peakSum = 0;
    for (int slot : foundSlots)
        peakSum += peak[slot];
    // Divides by the lines in the record, not by the bands found, so a missing line pulls the
    // average down. Four peaks of 110 on five lines give 88, which passes the limit of 80 for a
    // window 160 wide.
    const int e = lines > 0 ? static_cast<int>(peakSum / lines) : 0;
    const int w = std::min(8 * s, window.right - window.left);
    if (side == 0) {
        if (mode == 1 && found < 5) {
            TStaveLine& definingLine = record.slot[k];
            const int x1 = definingLine.FirstX();
            const int x2 = definingLine.w[definingLine.First() + 2];
            // Too few bands at a left end with a long first segment: the start is cut back by up
            // to 16 spacings instead of failing the check. Shorter segments are left alone, and 0
            // is returned either way.
            if (x2 - x1 > 16 * s) {
                for (int slot = first; slot < endSlot; ++slot) {
                    TStaveLine& line = record.slot[slot];
                    const int lx1 = line.FirstX(), ly1 = line.FirstY();
                    const int lx2 = line.w[line.First() + 2], ly2 = line.w[line.First() + 3];
                    if (lx2 - x1 > 17 * s && lx2 != lx1) {
                        line.w[line.First()] = static_cast<std::int16_t>(lx1 + 16 * s);
                        // Keeps the point on its old segment. From (100, 50) to (900, 66) with s
                        // 20, x becomes 420 and y 50 + 16 * 320 / 800 = 56 in whole numbers.
                        line.w[line.First() + 1] = static_cast<std::int16_t>(ly1 + (ly2 - ly1) * 16 * s / (lx2 - lx1));
                    } else if (line.End() - line.First() > 4) {
                        // Drops the first point only when at least two others remain, so the line
                        // keeps a segment.
                        line.w[kLineFirst] = static_cast<std::int16_t>(line.First() + 2);
                    }
                }
            }
            return 0;
        }
        // The left end tolerates two missing lines. A plain check also fails when its window
        // starts within one unit of the page's left edge.
        if (e < (w + 1) / 2 || (mode == 0 && window.left <= unit) || found < lines - 2) {
            ++result;
        } else {
            for (int slot : foundSlots) {
                TStaveLine& line = record.slot[slot];
                // A band farther from the stored end than this, 9 rows for s 20, makes the line
                // begin at its first point position, which then takes the new end. Lines without a
                // band keep theirs.
                if (std::abs(line.FirstY() - band[slot]) > (s - 1) / 2)
                    line.w[kLineFirst] = kLinePointsStart;
                line.w[line.First()] = static_cast<std::int16_t>(p);
                line.w[line.First() + 1] = static_cast<std::int16_t>(band[slot]);
            }
        }
    } else {
        // Stricter than the left side: each line needs a band, and a plain check passes only if
        // its window ends less than one unit from the page's right edge.
        if (e < (w + 1) / 2 || (mode == 0 && window.right + unit <= width) || found < lines) {
            ++result;
        } else {
            for (int slot : foundSlots) {
                TStaveLine& line = record.slot[slot];
                if (std::abs(line.LastY() - band[slot]) > (s - 1) / 2)
                    line.w[kLineEnd] = kLinePointsEnd;
                // Only the line's point is written, not the header's outer x, so the ends have to
                // be voted again before the header is read.
                line.w[line.End() - 2] = static_cast<std::int16_t>(p);
                line.w[line.End() - 1] = static_cast<std::int16_t>(band[slot]);
            }
        }
    }
    return std::max(result, 0);
}

}  // namespace corv
