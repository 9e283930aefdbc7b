// The beam line at each end of a stem: the outer edge of a bar leaving the stem is traced column by column on
// both sides, the beams stacked under it are counted from the black thickness below the edge, and a line is fitted
// through the edge. The two sides of one end merge into one line when their slopes agree; an end whose first rows
// belong to another symbol is retried below a white gap across the stem.

#include "recognition/driver/CLocExc.h"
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

int Round(double v) {
    return static_cast<int>(v + 0.5);
}

// The stave's measures a trace needs: lines, spacing, the typical black count of a column across the stave,
// half and a quarter of a staff space.
struct TTraceScale {
    int lines = 5;
    int spacing = 0;
    int typicalBlack = 0;
    int height = 0;
    int half = 1;
    int quarter = 1;
    int beam = 1;  // the weighted mean beam thickness
};

TTraceScale ScaleOf(const CStaveParams& params) {
    TTraceScale s;
    if (params.entry) {
        s.lines = params.entry->samples[0].lineCount;
        s.spacing = params.entry->spacing;
        s.typicalBlack = params.entry->typicalBlack;
    }
    s.height = params.staveHeight;
    const int L = s.lines;
    s.half = L > 3 ? (s.height + L - 1) / (2 * L - 2) : (s.spacing + 1) / 2;
    s.quarter = L > 3 ? (s.height + 2 * L - 2) / (4 * L - 4) : (s.spacing + 2) / 4;
    s.half = std::max(1, s.half);
    s.quarter = std::max(1, s.quarter);
    s.beam = std::max(1, params.beamThickness);
    return s;
}

// Thinner black runs than this beside a beam's edge are noise (a stave line, a speck).
int MinBeamRun(const TTraceScale& s) {
    return std::max({s.quarter, (3 * s.typicalBlack + 5) / 10, (s.beam + 1) / 2});
}

}  // namespace

void TBeamLine::FitLine(int firstX, int step, int n, std::span<const int> ys, double& slopeOut, double& interceptOut) {
    double sx = 0;
    double sy = 0;
    double sxx = 0;
    double sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double x = firstX + i * step;
        const double y = ys[static_cast<std::size_t>(i)];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    if (std::fabs(d) < 0.000001) {
        slopeOut = interceptOut = 0;
        return;
    }
    slopeOut = (n * sxy - sx * sy) / d;
    interceptOut = (sy * sxx - sx * sxy) / d;
}

void TBeamLine::TraceEdge(int x, int y, int dir, bool down, int& n, std::vector<int>& ys, const CRleImage& image,
                          const CStaveParams& params) {
    n = 0;
    ys.clear();
    const TTraceScale s = ScaleOf(params);
    const int minRun = MinBeamRun(s);
    if (x < 0 || x >= image.Width() || y < 0 || y >= image.Height())
        return;
    int rs = 0;
    int re = 0;
    if (image.GetColumnRun(y, x, rs, re) != kRunBlack) {
        // Start at the nearer end of the gap: its first black row below, or the row above it.
        const bool belowOk = re < image.Height();
        const bool aboveOk = rs > 0;
        if (!belowOk && !aboveOk)
            return;
        y = !aboveOk || (belowOk && re - y <= y - (rs - 1)) ? re : rs - 1;
    }
    ys.push_back(y);
    for (int cx = x + dir; cx >= 0 && cx < image.Width(); cx += dir) {
        const int previous = ys.back();
        int probe = previous;
        int edge = -1;
        for (int tries = 0; tries < 2 && edge < 0; ++tries) {
            if (probe < 0 || probe >= image.Height())
                break;
            if (image.GetColumnRun(probe, cx, rs, re) != kRunBlack) {
                // Past the gap on the beam side, to the black run there.
                probe = down ? re : rs - 1;
                if (probe < 0 || probe >= image.Height())
                    break;
                image.GetColumnRun(probe, cx, rs, re);
            }
            if (re - rs < minRun) {
                probe = down ? re : rs - 1;  // noise: on through the next gap
                continue;
            }
            edge = down ? rs : re - 1;
        }
        if (edge < 0 || std::abs(edge - previous) > s.half)
            break;
        if (ys.size() >= 2 && std::abs(edge - (2 * previous - ys[ys.size() - 2])) > s.half)
            break;
        ys.push_back(edge);
    }
    n = static_cast<int>(ys.size());
}

int TBeamLine::CountBeams(int x, int dir, bool down, int& n, std::span<const int> ys, const CRleImage& image,
                          const CStaveParams& params) {
    const TTraceScale s = ScaleOf(params);
    const int minRun = MinBeamRun(s);
    const int o = s.beam;
    const int grain = std::min(4, (s.typicalBlack + 3) / 5);
    const int shortRun = (3 * grain + 1) / 2;
    std::array<int, 5> tally{};
    std::array<int, 5> columns{};
    int misses = 0;
    int missesInRow = 0;
    for (int i = 1; i < n; ++i) {
        const int cx = x + i * dir;
        const int edge = ys[static_cast<std::size_t>(i)];
        if (!image.IsBlack(cx, edge))
            return 0;
        // The black thickness from the edge inwards; a thin run with a gap of two pixels at most after it is
        // bridged to the next black run (a stave line touching the beam's edge).
        int rs = 0;
        int re = 0;
        image.GetColumnRun(edge, cx, rs, re);
        int far = down ? re : rs - 1;  // first row past the black
        int run = re - rs;
        while (run < shortRun) {
            int gs = 0;
            int ge = 0;
            if (far < 0 || far >= image.Height() || image.GetColumnRun(far, cx, gs, ge) == kRunBlack || ge - gs > 2)
                break;
            const int next = down ? ge : gs - 1;
            if (next < 0 || next >= image.Height())
                break;
            image.GetColumnRun(next, cx, rs, re);
            run = re - rs;
            far = down ? re : rs - 1;
        }
        const int d = std::abs(far - edge);
        int k = 0;
        if (d >= minRun) {
            k = (d + (d < o ? o / 3 + 1 : o / 2)) / o;
            if (k > 2)
                k = (3 * o + 4 * d) / (5 * o);
        }
        if (k >= 1 && k <= 4) {
            tally[static_cast<std::size_t>(k)] += d;
            ++columns[static_cast<std::size_t>(k)];
            missesInRow = 0;
            continue;
        }
        ++misses;
        if (++missesInRow == 3) {
            n = i + 1;
            misses -= 2;
            break;
        }
    }
    if (misses > n / 16)
        return 0;
    for (int k = 1; k <= 4; ++k)
        if (columns[static_cast<std::size_t>(k)] > 4) {
            count = k;
            thickness =
                Round(static_cast<double>(tally[static_cast<std::size_t>(k)]) / columns[static_cast<std::size_t>(k)]);
            if (k > 1)
                thickness = Round(static_cast<double>(thickness) / k);
            return 1;
        }
    return 0;
}

int TBeamLine::RefineSlope(int x, int dir, int& n, std::span<const int> ys, const CStaveParams& params) {
    if (n < 17)
        return 1;
    const TTraceScale s = ScaleOf(params);
    double windowSlope = 0;
    double windowIntercept = 0;
    FitLine(x + 2 * dir, dir, 5, ys.subspan(2), windowSlope, windowIntercept);
    double previous = windowSlope;
    double smallest = windowSlope;
    double largest = windowSlope;
    double slopeSum = windowSlope;
    double interceptSum = windowIntercept;
    int accepted = 1;
    int rejectedInRow = 0;
    int e = 2;
    for (int p = 4; p <= n - 12; p += 2) {
        e = p;
        FitLine(x + p * dir, dir, std::min(5, n - p), ys.subspan(static_cast<std::size_t>(p)), windowSlope,
                windowIntercept);
        if (std::fabs(windowSlope - previous) > 1 || std::fabs(windowSlope - smallest) > 1 ||
            std::fabs(windowSlope - largest) > 1) {
            if (++rejectedInRow == 3)
                break;
            continue;
        }
        rejectedInRow = 0;
        previous = windowSlope;
        smallest = std::min(smallest, windowSlope);
        largest = std::max(largest, windowSlope);
        slopeSum += windowSlope;
        interceptSum += windowIntercept;
        ++accepted;
    }
    slope = slopeSum / accepted;
    intercept = interceptSum / accepted;
    // The trace ends at the last column near the line through its third column with the mean slope.
    const double y2 = ys[2];
    int steps = 0;
    for (; steps < 5; ++steps) {
        const int j = e + 4 - steps;
        if (j < 0 || j >= n)
            continue;
        const double lineY = y2 + slope * dir * (j - 2);
        if (std::fabs(ys[static_cast<std::size_t>(j)] - lineY) <= s.beam / 2.0)
            break;
    }
    n = std::clamp(e - steps + 2, 1, n);
    return 1;
}

int TBeamLine::Fit(int startX, int startY, int limitX, int limitY, const CRleImage& image, CStaveParams& params) {
    found = 0;
    x0 = startX;
    y0 = startY;
    const int dir = limitX >= startX ? 1 : -1;
    const bool down = startY < limitY;
    const TTraceScale s = ScaleOf(params);
    std::vector<int> ys;
    int n = 0;
    TraceEdge(startX, startY, dir, down, n, ys, image, params);
    // A white start moves to the nearer end of its gap; a gap running past the reach of this end leads to ink
    // that belongs to the other end or to another symbol.
    if (n > 0 && (down ? ys[0] > limitY : ys[0] < limitY))
        return 0;
    const int least = s.height / 3;
    if (n < least || !CountBeams(startX, dir, down, n, ys, image, params) || n < least)
        return 0;
    RefineSlope(startX, dir, n, ys, params);
    if (n < least)
        return 0;
    const int twoSpaces = s.lines >= 3 ? s.height / std::max(1, (s.lines - 1) / 2) : 2 * s.spacing;
    if (n > twoSpaces)
        params.AddWeighted(thickness, count);
    x1 = x0 + (n - 1) * dir;
    y1 = (Round(dir * slope * (n - 1)) + ys[static_cast<std::size_t>(n - 1)] + y0 + 1) / 2;
    if (!down)
        thickness = -thickness;
    found = 1;
    return 1;
}

int TBeamLine::BlendSlope(const TBeamLine& other) {
    const int a = std::abs(x1 - x0);
    const int b = std::abs(other.x1 - other.x0);
    const double x = a <= 0 ? 0.0 : (b <= 0 ? 1.0 : static_cast<double>(a) / (a + b));
    slope = (1 - x) * other.slope + x * slope;
    intercept = (1 - x) * other.intercept + x * intercept;
    return b;
}

int TBeamLine::Merge(const TBeamLine& left, const TBeamLine& right) {
    if (left.found && !right.found) {
        *this = left;
        return found;
    }
    if (right.found && !left.found) {
        *this = right;
        return found;
    }
    if (!left.found || std::fabs(left.slope - right.slope) >= 0.9)
        return found;
    TBeamLine blended = left;
    blended.BlendSlope(right);
    slope = blended.slope;
    intercept = blended.intercept;
    const bool outwards = left.x1 < left.x0 && right.x1 > right.x0;
    if (outwards && (left.thickness < 0) == (right.thickness < 0)) {
        x0 = left.x1;
        y0 = left.y1;
        x1 = right.x1;
        y1 = right.y1;
        thickness = (left.thickness + right.thickness + 1) / 2;
        count = std::max(left.count, right.count);
        found = 1;
    }
    return found;
}

void TBeamLine::Normalise() {
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (thickness < 0) {
        y0 = std::max(0, y0 + thickness);
        y1 = std::max(0, y1 + thickness);
        thickness = -thickness;
    }
}

TRect32 TBeamLine::Rect() const {
    if (!found)
        return {};
    const int depth = std::abs(thickness) * std::max(1, count);
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + depth};
}

int CLocStem::FindBeamLines(const CRleImage& image, CStaveParams& params) {
    BeamLines = {};
    const int stemHeight = StemRect.bottom - StemRect.top;
    if (stemHeight <= 0)
        return 0;
    const int reach = 3 * stemHeight / 4;
    const int rightLimit = std::min(image.Width(), StemRect.right + params.filledHeadWidth);
    const int leftLimit = std::max(0, StemRect.left - params.filledHeadWidth);
    // Both sides of one end from row y towards limitY; true when the end got a beam line.
    auto fitEnd = [&](int end, int y, int limitY) {
        TBeamLine right;
        TBeamLine left;
        const int r = right.Fit(StemRect.right, y, rightLimit, limitY, image, params);
        const int l = left.Fit(StemRect.left, y, leftLimit, limitY, image, params);
        TBeamLine& line = BeamLines[static_cast<std::size_t>(end)];
        line = TBeamLine{};
        return (r || l) && line.Merge(left, right);
    };
    int first = 0;
    int last = 0;
    const int top = StemRect.top;
    if (!fitEnd(0, std::max(0, top), top + reach) &&
        FindEdgeGap(image, 1, top, StemRect.bottom, StemRect.left, StemRect.right, first, last) && last - top > 3 &&
        last - top < stemHeight / 3 && fitEnd(0, last, last + reach))
        StemRect.top = last;
    const int bottom = std::min(image.Height(), StemRect.bottom) - 1;
    if (!fitEnd(1, bottom, bottom - reach) &&
        FindEdgeGap(image, 1, bottom, StemRect.top, StemRect.left, StemRect.right, first, last) && bottom - last >= 4 &&
        bottom - last < stemHeight / 3 && fitEnd(1, last, last - reach))
        StemRect.bottom = last + 1;
    int any = 0;
    for (TBeamLine& line : BeamLines)
        if (line.found) {
            line.Normalise();
            any = 1;
        }
    return any;
}

const TBeamLine& CLocStem::GetBeamLine(int end) const {
    const TBeamLine& line = BeamLines[end == 0 ? 0 : 1];
    if (!line.found)
        throw CLocExc_NotRecognizedBeam();
    return line;
}

}  // namespace corv
