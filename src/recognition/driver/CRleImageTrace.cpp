// CRleImage: finding the dominant thin stroke in a rectangle and following it beyond, across small breaks and
// slight slants. The vertical and the horizontal tracer are one walk over "lines" (columns or rows) and
// "positions" along them.

#include "recognition/driver/CRleImage.h"

#include <algorithm>

namespace corv {

namespace {

// Bounds are [start, end) along the line. start equal to end means the position was outside the
// image.
struct TRun {
    int kind = kRunWhite;
    int start = 0;
    int end = 0;
};

class CTracer {
public:
    CTracer(const CRleImage& image, bool vertical) : m_image(image), m_vertical(vertical) {}

    // Both lookups take the coordinate along the line first, so one argument order serves columns
    // and rows.
    TRun At(int line, int position) const {
        TRun run;
        run.kind = m_vertical ? m_image.GetColumnRun(position, line, run.start, run.end)
                              : m_image.GetRowRun(position, line, run.start, run.end);
        return run;
    }

    // Lines [first, last), positions [low, high); writes the two ends as (line, position).
    void Trace(int first, int last, int low, int high, int tolerance, int& lineA, int& posA, int& lineB,
               int& posB) const {
        const int unit = m_image.Unit();
        // Three quarters of sixthInch, rounded up: 50 gives 50 - 12 = 38. The climbs measure run
        // lengths against it.
        const int t = m_image.SixthInch() - m_image.SixthInch() / 4;
        // Line, start and end of the best run. If no run qualifies they stay 0 and the walk sets
        // out from there.
        int c = 0;
        int m = 0;
        int h = 0;
        int bestLength = 0;
        for (int line = first; line < last; ++line) {
            int position = low;
            for (;;) {
                const TRun run = At(line, position);
                // An empty run would not carry `position` forward, and the loop would not end.
                if (run.start == run.end)
                    break;
                if (run.kind == kRunBlack) {
                    int end = run.end;
                    // Overshoot past `high` counts half: with high = 100 a run from 60 to 140 is
                    // taken to end at 120.
                    if (run.start > low && run.end > high)
                        end = (high + run.end) / 2;
                    // A run qualifies if it covers the whole range or lies more inside than out at
                    // the end where it sticks out. From 30 to 80 with low = 50, the 30 pixels
                    // inside beat the 20 before.
                    const bool spans = run.start <= low && end >= high;
                    const bool startsInside = low < run.start && run.start < high && high - run.start > end - high;
                    const bool endsInside = low < end && end < high && end - low > low - run.start;
                    // Strictly longer, so the earliest line wins a tie.
                    if (end - run.start > bestLength && (spans || startsInside || endsInside)) {
                        bestLength = end - run.start;
                        c = line;
                        m = run.start;
                        h = end;
                    }
                }
                if (run.end >= high)
                    break;
                position = run.end;
            }
        }
        if (tolerance > 0)
            Bridge(c, m, h, tolerance, unit);
        lineA = c;
        posA = m;
        ClimbUp(lineA, posA, t);
        lineB = c;
        posB = h;
        ClimbDown(lineB, posB, t);
    }

private:
    // Joins at most one further run at each end of the best run, across a white gap shorter than
    // `tolerance`. That run must exceed a quarter of the current length: more than 20 pixels for a
    // length of 80.
    void Bridge(int c, int& m, int& h, int tolerance, int unit) const {
        const TRun gapAbove = At(c, m - 1);
        if (gapAbove.kind == kRunWhite && gapAbove.end == m && m - gapAbove.start < tolerance) {
            const TRun above = At(c, gapAbove.start - 1);
            if (above.kind == kRunBlack && above.end - above.start > std::max(h - m, 2 * unit) / 4)
                m = above.start;
        }
        // If `h` was pulled back to a point inside its run, this lookup finds black and nothing is
        // joined. `m` may have moved by now, which raises the length asked for below.
        const TRun gapBelow = At(c, h);
        const int gap = gapBelow.end - gapBelow.start;
        if (gapBelow.kind == kRunWhite && gapBelow.start == h && gap >= 1 && gap <= tolerance - 1) {
            const TRun below = At(c, gapBelow.end);
            if (below.kind == kRunBlack && below.end - below.start > std::max(h - m, 2 * unit) / 4)
                h = below.end;
        }
    }

    // The run a side offers at `position`: the neighbour's, or the one two lines away when it reaches more
    // than t farther (up: starts higher; down: ends lower). Returns the step, 0 when the side offers nothing.
    int Offer(int c, int side, int position, int t, bool up, TRun& offered) const {
        const TRun near = At(c + side, position);
        if (near.kind != kRunBlack)
            return 0;
        offered = near;
        const TRun far = At(c + 2 * side, position);
        if (far.kind == kRunBlack && (up ? far.start < near.start - t : far.end > near.end + t)) {
            offered = far;
            return 2;
        }
        return 1;
    }

    // Picks the longer offer of the two sides (ties: the side before, left or above).
    int Choose(int c, int position, int t, bool up, TRun& run, int& side) const {
        TRun before;
        TRun after;
        const int stepBefore = Offer(c, -1, position, t, up, before);
        const int stepAfter = Offer(c, 1, position, t, up, after);
        if (stepBefore && (!stepAfter || before.end - before.start >= after.end - after.start)) {
            run = before;
            side = -1;
            return stepBefore;
        }
        // Also reached when neither side offers a run; the step is then 0 and ends the climb.
        run = after;
        side = 1;
        return stepAfter;
    }

    // Follows a slanting stroke sideways, line by line. Each step must lower `m`, which is what
    // makes the loop end.
    void ClimbUp(int& c, int& m, int t) const {
        for (;;) {
            TRun run;
            int side = 0;
            const int step = Choose(c, m, t, true, run, side);
            if (step == 0)
                return;
            // Skipping a line doubles the demand: with t = 38 one step needs a run over 38 long
            // that reaches more than 9 past `m`, a double step over 76 and more than 19.
            const int need = t << (step - 1);
            if (!(run.start < m && run.end - run.start > need && run.end - m > need / 4))
                return;
            c += side * step;
            m = run.start;
        }
    }

    void ClimbDown(int& c, int& h, int t) const {
        for (;;) {
            TRun run;
            int side = 0;
            // `h` is exclusive, so the last black pixel is at h - 1. The rest mirrors ClimbUp,
            // with `h` rising at each step.
            const int step = Choose(c, h - 1, t, false, run, side);
            if (step == 0)
                return;
            const int need = t << (step - 1);
            if (!(run.end > h && run.end - run.start > need && h - run.start > need / 4))
                return;
            c += side * step;
            h = run.end;
        }
    }

    // Held by reference, so a tracer must not outlive the image; both callers use it as a
    // temporary.
    const CRleImage& m_image;
    bool m_vertical;
};

}  // namespace

// Lines are columns here, so the line goes to x and the position to y. topEnd is on the stroke's
// first pixel, bottomEnd one past its last.
int CRleImage::TraceVertical(const TRleRect& rect, int tolerance, int topEnd[2], int bottomEnd[2]) const {
    CTracer(*this, true)
        .Trace(rect.left, rect.right, rect.top, rect.bottom, tolerance, topEnd[0], topEnd[1], bottomEnd[0],
               bottomEnd[1]);
    return 1;
}

// Lines are rows, so the outputs are swapped: the line goes to element 1 and the position to
// element 0.
int CRleImage::TraceHorizontal(const TRleRect& rect, int tolerance, int leftEnd[2], int rightEnd[2]) const {
    CTracer(*this, false)
        .Trace(rect.top, rect.bottom, rect.left, rect.right, tolerance, leftEnd[1], leftEnd[0], rightEnd[1],
               rightEnd[0]);
    return 1;
}

}  // namespace corv
