// Crescendo and diminuendo hairpins, found from a seed run before any arc search: the seed is the topmost row of
// the wedge's upper line (its open end). The upper line is followed down to the apex, the lower line from the
// apex down and out, and the pair is kept when the lines open enough, have similar lengths, leave a clean gap
// between them and lie clear of the staves.

#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

TArcLine LineOf(TArcPoint a, TArcPoint b) {
    return {a.x, a.y, b.x, b.y, std::hypot(b.x - a.x, b.y - a.y)};
}

int LineY(const TArcLine& l, int x) {
    if (l.x1 == l.x2)
        return l.y2;
    return static_cast<int>(l.y2 + static_cast<double>(l.y1 - l.y2) / (l.x1 - l.x2) * (x - l.x2));
}

long long Area(const TRect32& r) {
    return static_cast<long long>(std::max(0, r.right - r.left)) * std::max(0, r.bottom - r.top);
}

// The row's black run reached from (cl, row) by a tracer going down: a white pixel there is bridged when the gap
// to the next black run is narrower than b; a black run takes a hop over a gap narrower than b beyond its
// outer end. False when the line ends.
bool NextRun(const CRleImage& image, int x, int row, int b, bool leftward, int& nl, int& nr) {
    int s = 0;
    int e = 0;
    if (image.GetRowRun(x, row, s, e) != kRunBlack) {
        if (leftward) {
            if (e - x >= b || image.GetRowRun(e, row, s, e) != kRunBlack)
                return false;
        } else {
            if (x - s + 1 >= b || s <= 0 || image.GetRowRun(s - 1, row, s, e) != kRunBlack)
                return false;
        }
        nl = s;
        nr = e;
        return e > s;
    }
    nl = s;
    nr = e;
    int gs = 0;
    int ge = 0;
    if (leftward) {
        if (s > 0 && image.GetRowRun(s - 1, row, gs, ge) == kRunWhite && s - gs < b && gs > 0 &&
            image.GetRowRun(gs - 1, row, gs, ge) == kRunBlack)
            nl = gs;
    } else {
        if (e < image.Width() && image.GetRowRun(e, row, gs, ge) == kRunWhite && ge - e < b && ge < image.Width() &&
            image.GetRowRun(ge, row, gs, ge) == kRunBlack)
            nr = ge;
    }
    return nr > nl;
}

// Follows a line of ink down from the black run cl..cr on row `end.y`, one row's run at a time (NextRun), along
// its left edge (`leftward`) or its right edge. The step b is a fifth of a head width: runs whose edges stay
// within b of where they were for more than `flatRows` rows, or that stay there narrower than 2b, are no slanted
// line. `end` moves to the traced edge's pixel on each row taken; false when no row below is taken or the line
// is not slanted.
bool TraceLineDown(const CRleImage& image, const TStaveFigures& f, int cl, int cr, bool leftward, double flatRows,
                   TArcPoint& end) {
    const int b = std::max(1, static_cast<int>(0.2 * f.T));
    const int startRow = end.y;
    int count = 0;
    int rl = cl;
    int rr = cr;
    for (int row = end.y + 1; row < image.Height(); ++row) {
        int nl = 0;
        int nr = 0;
        if (!NextRun(image, leftward ? cl : cr - 1, row, b, leftward, nl, nr))
            break;
        if (std::abs(cr - nr) >= b && std::abs(cl - nl) >= b) {
            count = 0;
        } else if (count == 0) {
            rl = cl;
            rr = cr;
            count = 1;
        } else if (std::abs(nl - rl) >= b && std::abs(nr - rr) >= b) {
            count = 0;
        } else {
            ++count;
            if (nr - nl < 2 * b && std::abs(nl - rl) < b && std::abs(nr - rr) < b)
                return false;
            if (count > flatRows)
                return false;
        }
        end = leftward ? TArcPoint{nl, row} : TArcPoint{nr - 1, row};
        cl = nl;
        cr = nr;
    }
    return end.y > startRow;
}

// The lower line of a wedge: from each row a0..a1 of the apex column's run within `reach` rows of the apex, the
// line traced down and away from the apex (`trace` moves its two points as TraceLineDown does), keeping the one
// whose end lies farthest right (`rightward`) or left. `keptStart` is the apex column on the kept trace's row.
// False when no trace holds.
template <class Trace>
bool TraceFarthestLine(const CRleImage& image, TArcPoint apex, int a0, int a1, double reach, bool rightward,
                       Trace trace, TArcPoint& keptStart, TArcPoint& keptEnd) {
    bool traced = false;
    for (int r = a0; r < a1 && std::abs(apex.y - r) <= reach; ++r) {
        int s = 0;
        int e = 0;
        if (image.GetRowRun(apex.x, r, s, e) != kRunBlack)
            continue;
        TArcPoint tp{s, r};
        TArcPoint tq{e, r};
        if (!trace(tp, tq))
            continue;
        const TArcPoint end = rightward ? tq : tp;
        if (!traced || (rightward ? end.x > keptEnd.x : end.x < keptEnd.x)) {
            traced = true;
            keptStart = {apex.x, r};
            keptEnd = end;
        }
    }
    return traced;
}

// Gives a wedge its box `box` (from the apex to the open end, between the two lines there) and its stave; true
// when the box is at least two head widths long and 0.6 spaces high, lies clear of the staves, and the two lines'
// lengths differ by no more than a head width or 40% of the shorter.
bool SettleWedge(CArcheInfo& wedge, const TRect32& box, const std::vector<TStaveFigures>& staves, int at) {
    const TStaveFigures& f = staves[static_cast<std::size_t>(at)];
    if (box.right - box.left < 2 * f.T || box.bottom - box.top < 0.6 * f.s)
        return false;
    wedge.seed = box;
    wedge.bounds = wedge.seed;
    if (wedge.PlaceHairpin(staves, at))
        return false;
    const double m = std::min(wedge.lineA.length, wedge.lineB.length);
    return std::abs(wedge.lineA.length - wedge.lineB.length) <= std::max<double>(f.T, 0.4 * m);
}

}  // namespace

int CArcheInfo::LineAY(int x) const {
    return LineY(lineA, x);
}

int CArcheInfo::LineBY(int x) const {
    return LineY(lineB, x);
}

bool CArcheInfo::IsSameHairpin(const CArcheInfo& other) const {
    return seed.left == other.seed.left && seed.top == other.seed.top && seed.right == other.seed.right &&
           seed.bottom == other.seed.bottom && kind == other.kind && stave == other.stave;
}

bool CArcheInfo::PlaceHairpin(const std::vector<TStaveFigures>& staves, int at) {
    const TStaveFigures& f = staves[static_cast<std::size_t>(at)];
    const int last = static_cast<int>(staves.size()) - 1;
    const int xm = (seed.left + seed.right) / 2;
    const int t = static_cast<int>(0.1 * f.d);
    const int middle = (seed.top + seed.bottom) / 2;
    if (seed.bottom > f.Bottom(xm)) {
        if (seed.top <= f.Bottom(xm) + t)
            return true;
        stave = at;
        if (at < last) {
            const int nextTop = staves[static_cast<std::size_t>(at + 1)].Top(xm);
            if (seed.bottom >= nextTop - t)
                return true;
            if (middle - (f.Bottom(xm) + t) >= (nextTop - t) - middle)
                stave = at + 1;
        }
        return false;
    }
    if (seed.bottom >= f.Top(xm) - t)
        return true;
    stave = at;
    if (at > 0) {
        const int previousBottom = staves[static_cast<std::size_t>(at - 1)].Bottom(xm);
        if (seed.top <= previousBottom + t)
            return true;
        if (middle - (previousBottom + t) < (f.Top(xm) - t) - middle)
            stave = at - 1;
    }
    return false;
}

bool CArcheInfo::IsOpenWedgeRight(const TStaveFigures& f) const {
    return IsOpenWedge(f, true);
}

bool CArcheInfo::IsOpenWedgeLeft(const TStaveFigures& f) const {
    return IsOpenWedge(f, false);
}

bool CArcheInfo::IsOpenWedge(const TStaveFigures& f, bool fromRight) const {
    const int step = fromRight ? -1 : 1;
    const int first = fromRight ? seed.right : seed.left;
    const int far = fromRight ? seed.left : seed.right;
    const int width = seed.right - seed.left;
    if (width <= 0 || !image)
        return false;
    const bool wide = width > 3 * f.T;
    const auto lines = [&](int x, int& up, int& lo) {
        const int a = LineAY(x);
        const int b = LineBY(x);
        up = std::min(a, b);
        lo = std::max(a, b);
    };
    bool opened = false;
    int blackStreak = 0;
    int whiteStreak = 0;
    int dirty = 0;
    int x = first;
    for (; fromRight ? x >= far : x <= far; x += step) {
        int up = 0;
        int lo = 0;
        lines(x, up, lo);
        int start = 0;
        int end = 0;
        const bool black = image->GetColumnRun((up + lo) / 2, x, start, end) == kRunBlack;
        if (black && opened && wide && lo - up <= 2.0 / 3 * f.B)
            break;  // the lines have met at the apex
        if (black) {
            ++blackStreak;
            dirty += whiteStreak;
            whiteStreak = 0;
            if (blackStreak > f.T)
                return false;
            continue;
        }
        dirty += blackStreak;
        blackStreak = 0;
        if (start >= up - f.B / 2.0 && end <= lo + f.B / 2.0) {
            opened = true;
        } else if (++whiteStreak > f.T) {
            return false;
        }
    }
    const int scanned = std::abs(first - x);
    if (scanned > 0 && static_cast<double>(dirty + blackStreak + whiteStreak) / scanned > (fromRight ? 0.45 : 0.25))
        return false;
    // The lines stay apart nearly to the far edge.
    for (; fromRight ? x >= far : x <= far; x += step) {
        int up = 0;
        int lo = 0;
        lines(x, up, lo);
        if (lo - up <= 0)
            break;
    }
    return static_cast<double>(std::abs(x - far)) / width <= (fromRight ? 0.25 : 0.35);
}

bool CLongSymbolLocalizer::TraceLineDownLeft(TArcPoint& p, TArcPoint& q) const {
    const TStaveFigures& f = F();
    int cl = p.x;
    int cr = q.x;
    int s = 0;
    int e = 0;
    if (m_image->GetRowRun(p.x, p.y, s, e) == kRunBlack) {
        cl = s;
        cr = e;
    }
    return TraceLineDown(*m_image, f, cl, cr, true, 0.6 * f.B, p);
}

bool CLongSymbolLocalizer::TraceLineDownRight(TArcPoint& p, TArcPoint& q) const {
    const TStaveFigures& f = F();
    return TraceLineDown(*m_image, f, p.x, q.x, false, f.B / 2, q);
}

bool CLongSymbolLocalizer::TryCrescendo(TRect32& seed) {
    const TStaveFigures& f = F();
    const int left = seed.left;
    const int right = seed.right;
    const int y = seed.top;
    const int xm = (left + right) / 2;
    if (f.Top(xm) < y && y < f.Bottom(xm))
        return false;
    TArcPoint p{left, y};
    TArcPoint q{right, y};
    if (!TraceLineDownLeft(p, q))
        return false;
    const TArcPoint apex = p;
    CArcheInfo wedge;
    wedge.image = m_image;
    wedge.kind = CArcheInfo::kCrescendo;
    wedge.lineA = LineOf(apex, {right, y});
    if (apex.y <= y || right - apex.x < 2 * f.T)
        return false;
    // The lower line: from the rows of the apex column's run, the trace reaching farthest right.
    int a0 = 0;
    int a1 = 0;
    m_image->GetColumnRun(apex.y, apex.x, a0, a1);
    TArcPoint keptStart;
    TArcPoint keptEnd;
    const auto traceRight = [this](TArcPoint& tp, TArcPoint& tq) { return TraceLineDownRight(tp, tq); };
    if (!TraceFarthestLine(*m_image, apex, a0, a1, 0.8 * f.B, true, traceRight, keptStart, keptEnd)) {
        if (a1 - apex.y >= 2 || right - apex.x <= 3 * f.T)
            return false;
        const int row = apex.y + 2;
        int s = 0;
        int e = 0;
        const int kind = m_image->GetRowRun(apex.x, row, s, e);
        if (e > apex.x + f.T)
            return false;
        if (kind != kRunBlack && m_image->GetRowRun(e, row, s, e) != kRunBlack)
            return false;
        TArcPoint tp{s, row};
        TArcPoint tq{e, row};
        if (!TraceLineDownRight(tp, tq))
            return false;
        keptStart = {s, row};
        keptEnd = tq;
    }
    wedge.lineB = LineOf(keptStart, keptEnd);
    const int j = std::min(right, keptEnd.x);
    const int lo = wedge.LineBY(j);
    const int up = wedge.LineAY(j);
    if (!SettleWedge(wedge, {apex.x, up, j, lo}, m_staves, m_stave))
        return false;
    if (!wedge.IsOpenWedgeRight(f))
        return false;
    m_arcs.push_back(wedge);
    seed = wedge.seed;
    return true;
}

bool CLongSymbolLocalizer::TryDiminuendo(TRect32& seed) {
    const TStaveFigures& f = F();
    const int left = seed.left;
    const int right = seed.right;
    const int y = seed.top;
    const int xm = (left + right) / 2;
    if (f.Top(xm) < y && y < f.Bottom(xm))
        return false;
    TArcPoint p{left, y};
    TArcPoint q{right, y};
    if (!TraceLineDownRight(p, q))
        return false;
    const TArcPoint apex = q;
    CArcheInfo wedge;
    wedge.image = m_image;
    wedge.kind = CArcheInfo::kDiminuendo;
    wedge.lineB = LineOf({left, y}, apex);  // the upper line
    if (apex.y <= y || apex.x - left < 2 * f.T)
        return false;
    // The lower line: from the rows of the apex column's run, the trace reaching farthest left.
    int a0 = 0;
    int a1 = 0;
    m_image->GetColumnRun(apex.y, apex.x, a0, a1);
    TArcPoint keptStart;
    TArcPoint keptEnd;
    const auto traceLeft = [this](TArcPoint& tp, TArcPoint& tq) { return TraceLineDownLeft(tp, tq); };
    if (!TraceFarthestLine(*m_image, apex, a0, a1, 0.8 * f.B, false, traceLeft, keptStart, keptEnd)) {
        if (a1 - apex.y >= 2)
            return false;
        const int row = apex.y + 2;
        int s = 0;
        int e = 0;
        const int kind = m_image->GetRowRun(apex.x, row, s, e);
        if (s < apex.x - f.T)
            return false;
        if (kind != kRunBlack && (s <= 0 || m_image->GetRowRun(s - 1, row, s, e) != kRunBlack))
            return false;
        TArcPoint tp{s, row};
        TArcPoint tq{e, row};
        if (!TraceLineDownLeft(tp, tq))
            return false;
        keptStart = {e - 1, row};
        keptEnd = tp;
    }
    wedge.lineA = LineOf(keptStart, keptEnd);  // the lower line
    const int j = std::max(left, keptEnd.x);
    const int up = wedge.LineBY(j);
    const int lo = wedge.LineAY(j);
    if (!SettleWedge(wedge, {j, up, apex.x, lo}, m_staves, m_stave))
        return false;
    if (!wedge.IsOpenWedgeLeft(f))
        return false;
    seed = wedge.seed;
    for (const CArcheInfo& known : m_arcs)
        if (known.IsSameHairpin(wedge))
            return true;
    m_arcs.push_back(wedge);
    return true;
}

bool CLongSymbolLocalizer::IsCoveredHairpin(std::size_t i) const {
    const CArcheInfo& h = m_arcs[i];
    if (!h.IsHairpin())
        return false;
    const long long area = Area(h.seed);
    for (std::size_t j = 0; j < m_arcs.size(); ++j) {
        const CArcheInfo& other = m_arcs[j];
        if (j == i || other.kind != h.kind)
            continue;
        const TRect32 meet{std::max(h.seed.left, other.seed.left), std::max(h.seed.top, other.seed.top),
                           std::min(h.seed.right, other.seed.right), std::min(h.seed.bottom, other.seed.bottom)};
        if (IsRectEmpty32(meet))
            continue;
        const long long shared = Area(meet);
        const long long otherArea = Area(other.seed);
        if (2 * shared < area || 2 * shared < otherArea)
            continue;
        // Of two equal boxes the earlier one stays, so that one of them is handed over.
        if (otherArea > area || (otherArea == area && j < i))
            return true;
    }
    return false;
}

}  // namespace corv
