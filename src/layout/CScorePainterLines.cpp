// The painter's drawing of lines and spanning words: tapered curves for slurs and ties, beams, hairpins, octave
// lines, trills, tuplet brackets, glissandi, pedal lines, the words of crescendos and tempo changes with their
// dashed continuation, and arpeggios. Each piece lies on one system line and is clipped to its x range there.

#include "layout/CScorePainter.h"
#include "layout/RoundWithCarry.h"
#include "platform/gdi/Utf8CodePoints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {
namespace {

// A staff position above this lies above the middle line of a five-line staff (own-staff selector).
constexpr int kMiddleLinePos = 0x8800400;
// Staff positions grow upward while device y grows downward, so adding this to a position moves a
// point up the screen. The hooks of the dashed tails are one such unit long, and the hooks of a
// tuplet bracket two.
constexpr int kOneStep = 256;
// Beam and gap share the spacing almost evenly: 375 - 187 leaves a gap of 188, and for small beams
// 187 - 93 leaves 94. Changing a thickness without its spacing closes or widens the gap, and
// DrawBeam also relies on half the spacing being equal to the thickness.
constexpr int kBeamSpacing = 375;
constexpr int kSmallBeamSpacing = 187;
constexpr int kBeamThickness = 187;
constexpr int kSmallBeamThickness = 93;
// Most beams one stem carries; a damaged count draws this many.
constexpr int kMostBeams = 16;
// A curve wider than this (pixels) is not drawn: no score asks for it, and the sweeps grow with the width.
constexpr double kWidestCurve = 1000;
// Dashes of one dashed line, at most: device coordinates end long before.
constexpr long long kMostDashes = 65536;

// Halves go toward positive infinity on both sides of zero, so 2.5 gives 3 and -2.5 gives -2, and
// a shape does not change its rounding where it crosses zero. The clamp comes before the cast
// because converting a double outside the range of int is undefined.
int RoundHalfUp(double v) {
    return static_cast<int>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
}

// Sums of positions from a damaged score wrap around instead of overflowing.
int WrapAdd(int a, long long b) {
    // The sum is made in 64 bits and then cut to its low 32, so 2147483647 + 1 becomes -2147483648
    // without signed overflow.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<long long>(a) + b));
}

// The zero for equal values matters to CorrectAxis: two edge points on the same pixel have no
// direction apart, so they stay together. This is what keeps the pinned end of a thick curve in
// one point.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// One kept sample of a thick curve in whole pixels: a and b are the two edges across from each
// other, c is the centre line.
struct TEdges {
    CPoint a;
    CPoint b;
    CPoint c;
};

// Moves the rounded edge points so that their distance along one axis matches the exact one, rounded.
// `first` chooses the widening pass (rounded distance too small) or the narrowing pass (too large).
void CorrectAxis(int& a, int& b, double exactA, double exactB, double centre, bool widen) {
    // Two separately rounded points can be one pixel too close or too far apart, which would make
    // the stroke's thickness flicker along the curve. Exact values 10.4 and 12.6 lie 2.2 apart, so
    // 2 is wanted, but they round to 10 and 13. With the centre at 11.5 the narrowing pass sees a
    // tie and moves A to 11.
    const int exact = RoundHalfUp(std::abs(exactA - exactB));
    const int rounded = std::abs(a - b);
    if (widen && rounded < exact) {
        // The point nearer to the centre (B on a tie) moves one pixel away from the other.
        const bool moveA = std::abs(a - centre) < std::abs(b - centre);
        int& p = moveA ? a : b;
        const int other = moveA ? b : a;
        p += Sign(p - other);
    } else if (!widen && rounded > exact) {
        // The point farther from the centre (A on a tie) moves one pixel toward the other.
        const bool moveB = std::abs(b - centre) > std::abs(a - centre);
        int& p = moveB ? b : a;
        const int other = moveB ? a : b;
        p += Sign(other - p);
    }
}

}  // namespace

// Takes coordinates relative to the viewport origin and adds that origin, because the clip
// rectangles are given without it. Top and bottom may come in either order, but left and right are
// used as passed. The clip stays on the device until ResetClip, so each drawing method here must
// reset it on every path that has set it.
void CScorePainter::ClipDevice(int left, int top, int right, int bottom) {
    const CPoint viewport = m_device->GetViewportOrigin();
    const CRect clip{left + viewport.x, std::min(top, bottom) + viewport.y, right + viewport.x,
                     std::max(top, bottom) + viewport.y};
    m_device->SetClipRects(std::span<const CRect>(&clip, 1));
}

// Walks the cubic in small steps, keeps only the samples where direction, width or pixel changes
// enough, and joins each kept sample to the one before with lines along both edges and, when
// filling, across the space between them. The stroke is thin at the ends and full in the middle.
// Points are in device pixels, and the current pen draws everything, so its colour is the curve's
// colour.
void CScorePainter::DrawThickBezier(CDeviceContext& device, const CPoint (&points)[4], double width, bool fill) {
    const CPoint p0 = points[0];
    const CPoint p3 = points[3];
    // The negated comparison also turns away a width that is not a number, which would pass a
    // plain test for being too large. Curves that end where they start are left out as well.
    if (p0 == p3 || !(width <= kWidestCurve))
        return;
    // A stroke of one pixel or less has no inside to fill, so the device draws the plain curve
    // without any taper.
    if (width <= 1) {
        device.PolyBezier(points);
        return;
    }
    // Steps grow with the width: 3 pixels give the minimum of 100, 8 pixels give 160, and the
    // widest curve allowed gives 20000.
    const int n = std::max(100, static_cast<int>(20 * width));
    // Forward differencing of the cubic with step 1 / n.
    const double h = 1.0 / n;
    double fx = p0.x;
    double fy = p0.y;
    // Coefficients of the curve written as a*t^3 + b*t^2 + c*t + p0. From them come the first,
    // second and third differences for a step of h, and after that each new point costs only
    // additions. Evenly spaced control points at 0, 10, 20 and 30 give a = b = 0 and c = 30, so
    // with n = 100 every step adds 0.3.
    const double ax = -p0.x + 3.0 * points[1].x - 3.0 * points[2].x + p3.x;
    const double ay = -p0.y + 3.0 * points[1].y - 3.0 * points[2].y + p3.y;
    const double bx = 3.0 * p0.x - 6.0 * points[1].x + 3.0 * points[2].x;
    const double by = 3.0 * p0.y - 6.0 * points[1].y + 3.0 * points[2].y;
    const double cx = -3.0 * p0.x + 3.0 * points[1].x;
    const double cy = -3.0 * p0.y + 3.0 * points[1].y;
    double d1x = ax * h * h * h + bx * h * h + cx * h;
    double d1y = ay * h * h * h + by * h * h + cy * h;
    double d2x = 6 * ax * h * h * h + 2 * bx * h * h;
    double d2y = 6 * ay * h * h * h + 2 * by * h * h;
    const double d3x = 6 * ax * h * h * h;
    const double d3y = 6 * ay * h * h * h;

    // Half the stroke's width as a vector across the curve. It starts at zero, so the edges grow
    // out of the start point.
    double offsetX = 0;
    double offsetY = 0;
    const CPoint start{RoundHalfUp(p0.x), RoundHalfUp(p0.y)};
    TEdges previous{start, start, start};
    double keptTangentX = 0;
    double keptTangentY = 0;
    // No real width is negative, so the direction and width test cannot succeed before a first
    // sample has been kept.
    double keptWidth = -1;
    double carry = 0;
    const double half = n / 2.0;
    for (int i = 0; i <= n; ++i) {
        // The point and its step are copied before the differences advance. The order of the
        // additions matters: each difference must use the value that the next higher one had
        // before this step.
        const double px = fx;
        const double py = fy;
        const double dx = d1x;
        const double dy = d1y;
        fx += d1x;
        fy += d1y;
        d1x += d2x;
        d1y += d2y;
        d2x += d3x;
        d2y += d3y;

        // The width follows the distance to the nearer end, with a floor and a ceiling. For width
        // 8 (n = 160, half = 80) the ratio is 0.25 up to i = 20, giving 2.5 pixels. At i = 40 it
        // is 0.5, giving 5 pixels, and from i = 64 to 96 it is capped at 0.8, which gives the full
        // 8.
        const double e = half - std::abs(half - i);
        const double r = std::min(0.8, std::max(e, n / 8.0) / half);
        const double w = r * width / 0.8;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length < 0.0001)
            continue;  // a cusp: no direction to be wide across
        // The edges are taken with the offset left by the preceding step, and only then is the
        // offset renewed from this step's direction and width. Swapping the two blocks would give
        // the start of the curve a blunt end.
        const double exactAx = px + offsetX;
        const double exactAy = py + offsetY;
        const double exactBx = px - offsetX;
        const double exactBy = py - offsetY;
        // The step vector turned by a right angle and scaled to half the width.
        offsetX = (w / 2) * dy / length;
        offsetY = (w / 2) * -dx / length;

        const double tx = dx / length;
        const double ty = dy / length;
        if (keptTangentX == 0 && keptTangentY == 0) {
            keptTangentX = tx;
            keptTangentY = ty;
        }
        // Thinning stops for the last two samples, so the curve is carried through to its end
        // point however little changes there.
        if (i < n - 1) {
            // The cross product of two unit vectors is the sine of the angle between them, so 0.03
            // stands for a turn of about 1.7 degrees. The comparison is with the last kept sample,
            // not the last computed one, so slow bends add up until they are noticed.
            const bool sameDirection =
                std::abs(tx * keptTangentY - ty * keptTangentX) < 0.03 && std::abs(w - keptWidth) < 1;
            const bool samePixel =
                std::abs(RoundHalfUp(px) - previous.c.x) <= 1 && std::abs(RoundHalfUp(py) - previous.c.y) <= 1;
            if (sameDirection || samePixel)
                continue;
        }
        keptWidth = w;
        keptTangentX = tx;
        keptTangentY = ty;

        TEdges edges;
        // The centre's y is rounded with a carry that passes from one kept sample to the next,
        // while x and the edges are rounded on their own. Skipped samples do not touch the carry.
        edges.c = {RoundHalfUp(px), RoundWithCarry(py, &carry)};
        if (w <= 0.3) {
            edges.a = edges.c;
            edges.b = edges.c;
        } else {
            edges.a = {RoundHalfUp(exactAx), RoundHalfUp(exactAy)};
            edges.b = {RoundHalfUp(exactBx), RoundHalfUp(exactBy)};
            // Both edges meet in the exact end point. CorrectAxis then leaves them alone, since
            // they coincide.
            if (i == n) {
                edges.a = p3;
                edges.b = p3;
            }
            CorrectAxis(edges.a.x, edges.b.x, exactAx, exactBx, px, true);
            CorrectAxis(edges.a.y, edges.b.y, exactAy, exactBy, py, true);
            CorrectAxis(edges.a.x, edges.b.x, exactAx, exactBx, px, false);
            CorrectAxis(edges.a.y, edges.b.y, exactAy, exactBy, py, false);
        }

        const TEdges& p = previous;
        if (fill) {
            // Vertical sweep: both edge segments move toward each other until they meet.
            {
                // The sweep runs from A toward B. The gap at the previous sample is never
                // negative, while the present one turns negative when the edges have swapped
                // sides, and then only the two edge lines at k = 0 are drawn. With gaps of 4 and 3
                // the loop runs k = 0 to 3.
                const int dirA = p.a.y >= p.b.y ? -1 : 1;
                const int gapBefore = (p.a.y - p.b.y) * -dirA;
                const int gapNow = (edges.a.y - edges.b.y) * -dirA;
                for (int k = 0; k == 0 || (k <= gapBefore && k <= gapNow); ++k) {
                    device.Line(p.a.x, p.a.y + dirA * k, edges.a.x, edges.a.y + dirA * k);
                    device.Line(p.b.x, p.b.y - dirA * k, edges.b.x, edges.b.y - dirA * k);
                }
            }
            {
                // The same sweep sideways. Where the curve runs steeply its edges lie beside each
                // other and have little or no vertical gap, so the vertical sweep alone would
                // leave the inside open.
                const int dirA = p.a.x >= p.b.x ? -1 : 1;
                const int gapBefore = (p.a.x - p.b.x) * -dirA;
                const int gapNow = (edges.a.x - edges.b.x) * -dirA;
                for (int k = 0; k == 0 || (k <= gapBefore && k <= gapNow); ++k) {
                    device.Line(p.a.x + dirA * k, p.a.y, edges.a.x + dirA * k, edges.a.y);
                    device.Line(p.b.x - dirA * k, p.b.y, edges.b.x - dirA * k, edges.b.y);
                }
            }
            // Two more lines run down the middle, one between the midpoints of the edges and one
            // along the rounded centre.
            device.Line((p.a.x + p.b.x) / 2, (p.a.y + p.b.y) / 2, (edges.a.x + edges.b.x) / 2,
                        (edges.a.y + edges.b.y) / 2);
            device.Line(p.c.x, p.c.y, edges.c.x, edges.c.y);
        } else {
            device.Line(p.a.x, p.a.y, edges.a.x, edges.a.y);
            device.Line(p.b.x, p.b.y, edges.b.x, edges.b.y);
            if (i == n)
                device.Line(edges.b.x, edges.b.y, edges.a.x, edges.a.y);
        }
        // Reached only by kept samples, so the next line bridges all the skipped ones and the
        // outline has no holes.
        previous = edges;
    }
}

// A Bezier curve stays within the hull of its four control points, so their lowest and highest y
// bound its centre line, and five pixels more leave room for the thickness. Integer division sets
// the width: a staff space of 10 pixels gives 1 and a plain curve, 12 gives 2 and a tapered one.
void CScorePainter::DrawArc(const CPoint (&points)[4], int clipLeft, int clipRight) {
    if (m_device == nullptr)
        return;
    CPoint device[4];
    int top = 0;
    int bottom = 0;
    for (int i = 0; i < 4; ++i) {
        device[i] = {DeviceX(points[i].x), StaffPosToY(points[i].y)};
        top = i == 0 ? device[i].y : std::min(top, device[i].y);
        bottom = i == 0 ? device[i].y : std::max(bottom, device[i].y);
    }
    ClipDevice(DeviceX(clipLeft), top - 5, DeviceX(clipRight), bottom + 5);
    DrawThickBezier(*m_device, device, std::max(1, GetStaffSpace() / 6), true);
    m_device->ResetClip();
}

// Draws one beam as a slanted four-cornered polygon whose upper edge starts at pos and ends at pos
// + rise, with the thickness hanging below. The slope always comes from the full length, and the
// clip range cuts out the piece wanted, so pieces of one beam line up. Inner beams are half as
// thick and stop half a staff space short of the clip range on both sides.
void CScorePainter::DrawBeamSegment(int length, int rise, int x, int clipLeft, int clipRight, int pos, bool small,
                                    bool inner) {
    if (m_device == nullptr || clipLeft >= clipRight || length <= 0)
        return;
    int t = small ? kSmallBeamThickness : kBeamThickness;
    if (inner)
        t /= 2;
    const int left = DeviceX(x);
    const int right = DeviceX(WrapAdd(x, length));
    CPoint corners[] = {
        {left, StaffPosToY(pos)},
        {right, StaffPosToY(WrapAdd(pos, rise))},
        {right, StaffPosToY(WrapAdd(pos, static_cast<long long>(rise) - t))},
        {left, StaffPosToY(WrapAdd(pos, -t))},
    };
    // Both ends equally thick in pixels: the thinner end's bottom corner moves down.
    const int leftSpan = corners[0].y - corners[3].y;
    // Both spans are negative, because the upper corner has the smaller y. With -5 on the left and
    // -4 on the right the left span is the smaller number, so the right end is the thinner one and
    // its bottom corner moves.
    const int rightSpan = corners[1].y - corners[2].y;
    if (leftSpan < rightSpan)
        corners[2].y += 1;
    else if (leftSpan > rightSpan)
        corners[3].y += 1;
    int top = corners[0].y;
    int bottom = corners[0].y;
    for (const CPoint& c : corners) {
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    const int narrow = inner ? GetStaffSpace() / 2 : 0;
    ClipDevice(DeviceX(clipLeft) + narrow, top - 1, DeviceX(clipRight) - narrow, bottom + 1);
    m_device->Polygon(corners);
    m_device->ResetClip();
}

// Stacks the beams of one stem. With below set, the first beam's lower edge lies on pos and the
// others go up from there, at 187, 562 and 937 for normal size. Otherwise the first beam's upper
// edge lies on pos and the others go down, at 0, -375 and -750.
void CScorePainter::DrawBeam(int count, int length, int rise, int x, int clipLeft, int clipRight, int pos, bool below,
                             bool small) {
    const int spacing = small ? kSmallBeamSpacing : kBeamSpacing;
    count = std::clamp(count, 0, kMostBeams);
    for (int i = 0; i < count; ++i) {
        const int at = WrapAdd(pos, below ? spacing / 2 + i * spacing : -i * spacing);
        DrawBeamSegment(length, rise, x, clipLeft, clipRight, at, small, false);
    }
}

// Only the first beam has full thickness and length; the others are drawn as inner ones. The
// spacing is the normal one in both directions, and upward stacking starts 187 above pos so that
// the first beam rests on it.
void CScorePainter::DrawTremoloBeams(int count, int length, int rise, int x, int clipLeft, int clipRight, int pos,
                                     bool upward) {
    count = std::clamp(count, 0, kMostBeams);
    for (int i = 0; i < count; ++i) {
        const int at = WrapAdd(pos, upward ? kSmallBeamSpacing + i * kBeamSpacing : -i * kBeamSpacing);
        DrawBeamSegment(length, rise, x, clipLeft, clipRight, at, false, i > 0);
    }
}

void CScorePainter::DrawHairpin(int x0, int clipLeft, int clipRight, int x1, bool opening, int pos1, int pos2) {
    if (m_device == nullptr)
        return;
    // The width is cut to whole pixels: zoom 1 gives 0, which is raised to 1, and zoom 3 gives 2.
    int width = static_cast<int>(m_zoom * 91 / 100);
    if (width < 2)
        width = 1;
    PushPen(m_currentPen.color, width, static_cast<int>(m_currentPen.style));
    const int y1 = StaffPosToY(pos1);
    // The second arm is mirrored about the rounded middle instead of taking its own rounded y, so
    // both arms have the same slope. With 10 and 15 the middle is 12 and the second arm ends at
    // 14.
    const int m = (y1 + StaffPosToY(pos2)) / 2;
    const int y2 = 2 * m - y1;
    const int a = DeviceX(x0);
    const int b = DeviceX(x1);
    ClipDevice(DeviceX(clipLeft), std::min(y1, y2) - width - 1, DeviceX(clipRight), std::max(y1, y2) + width + 1);
    if (opening) {
        const CPoint wedge[] = {{b, y2}, {a, m}, {b, y1}};
        m_device->Polyline(wedge);
    } else {
        const CPoint wedge[] = {{a, y2}, {b, m}, {a, y1}};
        m_device->Polyline(wedge);
    }
    m_device->ResetClip();
    PopPens(1);
}

// The hook's direction comes from pos, not from the above flag, which goes only to the word: a
// line over the middle of the staff hooks down, any other hooks up. Four staff spaces are left
// free for the word, whether or not it is drawn.
void CScorePainter::DrawOttava(bool showWord, int x, int clipLeft, int clipRight, int xEnd, bool above, int pos) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    UseFontSize(s);
    if (showWord)
        m_fontCache.DrawOttavaWord(DeviceX(x), StaffPosToY(pos), above);
    DrawDashedTail(x, clipLeft, clipRight, xEnd, pos, WrapAdd(pos, pos > kMiddleLinePos ? -kOneStep : kOneStep), 4 * s);
}

void CScorePainter::DrawTrill(bool showSign, int x, int clipLeft, int clipRight, int xEnd, int pos, int accidental) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    UseFontSize(s);
    const int dx = DeviceX(x);
    const int y = StaffPosToY(pos);
    if (showSign)
        m_fontCache.DrawTrillGlyph(dx, y, accidental);
    // The wave starts two staff spaces after x to leave room for the sign, even when the sign is
    // not shown. With a space of 8, a trill from 100 to 180 gets a wave of 64 pixels from 116. The
    // early return comes before the clip is set, so nothing is left to reset.
    const int length = DeviceX(xEnd) - dx - 2 * s;
    if (length <= 0)
        return;
    ClipDevice(DeviceX(clipLeft), y - s, DeviceX(clipRight), y + s);
    m_fontCache.DrawTrillWave(dx + 2 * s, y, length);
    m_device->ResetClip();
}

void CScorePainter::DrawTuplet(int x0, int pos0, int clipLeft, int clipRight, int x1, int pos1, std::string_view label,
                               int bracketType, bool halfHooks, bool labelInside) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    const int a = DeviceX(x0);
    const int b = DeviceX(x1);
    const int y0 = StaffPosToY(pos0);
    const int y1 = StaffPosToY(pos1);
    // Two steps measured in pixels on this staff, so the hooks follow its size. They point toward
    // the staff: up from a bracket below it, down from one above.
    int hook = y0 - StaffPosToY(WrapAdd(pos0, 2 * kOneStep));
    if (halfHooks)
        hook /= 2;
    const bool below = pos0 < kMiddleLinePos;
    // Only the x range is tight here. The vertical range is wide enough to need no box for hooks,
    // curve and label.
    ClipDevice(DeviceX(clipLeft), 0, DeviceX(clipRight) + 1, StepToY(0));
    if (bracketType == 0 || bracketType == 1) {
        // The bracket is one closed outline: along the outer edge from hook to hook, then back
        // shifted inward by f. Types 0 and 1 look the same, 2 is a curve, and any other value
        // draws the label alone.
        const int f = static_cast<int>(m_zoom * 45 / 100);
        const int h0 = below ? y0 - hook : y0 + hook;
        const int h1 = below ? y1 - hook : y1 + hook;
        const CPoint bracket[] = {{a, h0},     {a, y0},         {b, y1},         {b, h1},
                                  {b - f, h1}, {b - f, y1 + f}, {a + f, y0 + f}, {a + f, h0}};
        m_device->Polygon(bracket);
    } else if (bracketType == 2) {
        // The inner control points lie a quarter of the way in from each end and bend one staff
        // space away from the staff.
        const int q = (b - a) / 4;
        const int bend = below ? s : -s;
        const CPoint curve[] = {{a, y0}, {a + q, y0 + bend}, {b - q, y1 + bend}, {b, y1}};
        DrawThickBezier(*m_device, curve, std::max(1, s / 5), true);
    }
    if (!label.empty()) {
        UseFontSize(halfHooks ? s / 2 : s);
        const int x = (a + b) / 2;
        const int m = (y0 + y1) / 2;
        // The curve bulges away from its end points, so its label needs twice the distance of a
        // straight bracket's. Inside means the staff's side of the bracket: a label inside a lower
        // bracket goes above it, one inside an upper bracket goes below it, and the middle branch
        // also serves the outer label of a lower bracket.
        const int d = bracketType == 2 ? s : s / 2;
        if (labelInside && below)
            m_fontCache.DrawTextCentered(x, m - s / 2, kFontClassTuplets, label);
        else if (below || labelInside)
            m_fontCache.DrawTextTop(x, m + d, kFontClassTuplets, label);
        else
            m_fontCache.DrawTextCentered(x, m - d, kFontClassTuplets, label);
    }
    m_device->ResetClip();
}

void CScorePainter::DrawGlissando(int x0, int pos0, int x1, int pos1, int clipLeft, int clipRight) {
    if (m_device == nullptr)
        return;
    const int y0 = StaffPosToY(pos0);
    const int y1 = StaffPosToY(pos1);
    // The line takes the text colour rather than the pen's, and its width is cut to 0 for any zoom
    // under 50.
    PushPen(m_currentTextColor, static_cast<int>(m_zoom * 2 / 100), 0);
    ClipDevice(DeviceX(clipLeft), std::min(y0, y1) - 10, DeviceX(clipRight), std::max(y0, y1) + 10);
    m_device->Line(DeviceX(x0), y0, DeviceX(x1), y1);
    m_device->ResetClip();
    PopPens(1);
}

void CScorePainter::DrawPedalLine(int x0, int clipLeft, int clipRight, int x1, int posLine, int posEnd) {
    if (m_device == nullptr)
        return;
    const int yLine = StaffPosToY(posLine);
    const int yEnd = StaffPosToY(posEnd);
    // One pixel more on each side keeps vertical strokes that stand exactly on the limits of the
    // range.
    ClipDevice(DeviceX(clipLeft) - 1, std::min(yLine, yEnd) - 1, DeviceX(clipRight) + 1, std::max(yLine, yEnd) + 1);
    const CPoint line[] = {{DeviceX(x0), yEnd}, {DeviceX(x0), yLine}, {DeviceX(x1), yEnd}, {DeviceX(x1), yLine}};
    m_device->Polyline(line);
    m_device->ResetClip();
}

// Builds one polyline: up or down from posEnd to the line, along it with a notch at each pedal
// change, and back to posEnd. Offsets count from clipLeft, not from x0, and must ascend, since the
// points are joined in the order given.
void CScorePainter::DrawPedalSteps(int x0, int clipLeft, int clipRight, int x1, int posLine, int posEnd,
                                   std::span<const int> changeOffsets) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    const int yLine = StaffPosToY(posLine);
    const int yEnd = StaffPosToY(posEnd);
    ClipDevice(DeviceX(clipLeft) - 1, std::min(yLine, yEnd) - 1, DeviceX(clipRight) + 1, std::max(yLine, yEnd) + 1);
    std::vector<CPoint> line{{DeviceX(x0), yEnd}, {DeviceX(x0), yLine}};
    for (const int offset : changeOffsets) {
        // With a space of 8, t = 200, the line at 100 and the end at 90, the notch runs (192,
        // 100), (200, 95), (208, 100).
        const int t = DeviceX(WrapAdd(clipLeft, offset));
        line.push_back({t - s, yLine});
        line.push_back({t, (yLine + yEnd) / 2});
        line.push_back({t + s, yLine});
    }
    line.push_back({DeviceX(x1), yLine});
    line.push_back({DeviceX(x1), yEnd});
    m_device->Polyline(line);
    m_device->ResetClip();
}

// Shared by the crescendo and tempo texts, which differ only in the gap they leave and the
// callback that draws the word. The callback gets device coordinates and runs before this method
// returns, so callers may capture their locals by reference.
void CScorePainter::DrawContinuationWord(int x, int pos, int flags, bool showContinuation, int xStart, int clipLeft,
                                         int clipRight, int xEnd, int gap, const std::function<void(int, int)>& word) {
    if (m_device == nullptr)
        return;
    if (showContinuation) {
        // The hidden flag is added for the tail alone. The colour is popped before the word, which
        // is drawn in whatever colour the caller has set.
        PushSolidColor(ColorFor(-1, flags | kColorHidden));
        DrawDashedTail(xStart, clipLeft, clipRight, xEnd, pos,
                       WrapAdd(pos, pos > kMiddleLinePos ? -kOneStep : kOneStep), gap);
        PopColor(1);
    }
    // Equality marks the piece where the span begins. A piece continued on a later system line has
    // a clipLeft other than xStart and shows only the tail.
    if (xStart == clipLeft) {
        UseFontSize(GetStaffSpace());
        word(DeviceX(x), StaffPosToY(pos));
    }
}

void CScorePainter::DrawCrescendoText(int x, int pos, bool crescendo, int flags, bool showContinuation, int xStart,
                                      int clipLeft, int clipRight, int xEnd) {
    DrawContinuationWord(x, pos, flags, showContinuation, xStart, clipLeft, clipRight, xEnd, 10 * GetStaffSpace(),
                         [&](int dx, int y) { m_fontCache.DrawCrescendoWord(dx, y, crescendo); });
}

void CScorePainter::DrawCrescendoCustomText(int x, int pos, std::string_view text, int flags, bool showContinuation,
                                            int xStart, int clipLeft, int clipRight, int xEnd) {
    // One staff space per character, counted in code points and not in bytes, so an accented
    // letter does not widen the gap. Four characters at a space of 8 leave 32 pixels.
    const int gap = static_cast<int>(DecodeUtf8(text).size()) * GetStaffSpace();
    DrawContinuationWord(x, pos, flags, showContinuation, xStart, clipLeft, clipRight, xEnd, gap,
                         [&](int dx, int y) { m_fontCache.DrawDynamicString(dx, y, text); });
}

void CScorePainter::DrawTempoChangeText(int x, int pos, int kind, int flags, bool showContinuation, int xStart,
                                        int clipLeft, int clipRight, int xEnd) {
    DrawContinuationWord(x, pos, flags, showContinuation, xStart, clipLeft, clipRight, xEnd, 5 * GetStaffSpace(),
                         [&](int dx, int y) { m_fontCache.DrawTempoChangeWord(dx, y, kind); });
}

void CScorePainter::DrawTempoChangeCustomText(int x, int pos, std::string_view text, int flags, bool showContinuation,
                                              int xStart, int clipLeft, int clipRight, int xEnd) {
    const int gap = static_cast<int>(DecodeUtf8(text).size()) * GetStaffSpace();
    DrawContinuationWord(x, pos, flags, showContinuation, xStart, clipLeft, clipRight, xEnd, gap,
                         [&](int dx, int y) { m_fontCache.DrawTempoString(dx, y, text); });
}

// Draws a dashed line from xStart + gap to xEnd and a solid hook from there to posEnd. The gap is
// in pixels, while the x values are score coordinates and are converted first. The clip reaches
// one pixel past clipRight so that a hook standing on that limit stays visible.
void CScorePainter::DrawDashedTail(int xStart, int clipLeft, int clipRight, int xEnd, int pos, int posEnd, int gap) {
    if (m_device == nullptr)
        return;
    const int y = StaffPosToY(pos);
    const int y2 = StaffPosToY(posEnd);
    const int d = std::abs(y2 - y) + 1;
    ClipDevice(DeviceX(clipLeft), std::min(y, y2) - d, DeviceX(clipRight) + 1, std::max(y, y2) + d);
    const int from = DeviceX(xStart) + gap;
    const int to = DeviceX(xEnd);
    // When the word is as long as the span or longer, neither dashes nor hook are drawn.
    if (from < to) {
        // The pen that was selected before is kept from this first call, since the second one
        // would return the dashed pen.
        const CPenSpec previous = m_device->SelectPen({m_currentPen.color, m_currentPen.width, PenStyle::Dash});
        m_device->Line(from, y, to, y);
        m_device->SelectPen({m_currentPen.color, m_currentPen.width, PenStyle::Solid});
        m_device->Line(to, y, to, y2);
        m_device->SelectPen(previous);
    }
    m_device->ResetClip();
}

void CScorePainter::DrawDashedLine(int x0, int y0, int x1, int y1, int dash) {
    if (m_device == nullptr || dash <= 0 || (x0 == x1 && y0 == y1))
        return;  // no dash length or no direction: nothing to draw
    // The longer axis is walked, so other() never divides by zero: the two points differ, and
    // therefore so do their coordinates on that axis.
    const bool alongX = std::llabs(static_cast<long long>(y1) - y0) < std::llabs(static_cast<long long>(x1) - x0);
    // Walk the main axis a, interpolating the other axis b.
    const long long a0 = alongX ? x0 : y0;
    const long long a1 = alongX ? x1 : y1;
    const long long b0 = alongX ? y0 : x0;
    const long long b1 = alongX ? y1 : x1;
    const long long direction = a1 > a0 ? 1 : -1;
    auto other = [&](long long a) { return b0 + (a - a0) * (b1 - b0) / (a1 - a0); };
    long long drawn = 0;
    // Dash and gap are equally long. From 0 to 10 with dash 3 the dashes are 0 to 3 and 6 to 9.
    // The last one keeps its full length even if that carries it past the end point.
    for (long long start = a0; (direction > 0 ? start <= a1 : start >= a1) && drawn < kMostDashes;
         start += 2LL * dash * direction, ++drawn) {
        const long long end = start + static_cast<long long>(dash) * direction;
        if (alongX)
            m_device->Line(static_cast<int>(start), static_cast<int>(other(start)), static_cast<int>(end),
                           static_cast<int>(other(end)));
        else
            m_device->Line(static_cast<int>(other(start)), static_cast<int>(start), static_cast<int>(other(end)),
                           static_cast<int>(end));
    }
}

void CScorePainter::DrawArpeggio(int x, const void* firstStaff, int pos1, const void* secondStaff, int pos2,
                                 bool arrow) {
    if (m_device == nullptr)
        return;
    // The two ends may lie on different staves, and a position becomes a y only by way of the
    // current staff. So each staff is made current in turn, and page, staff and object are put
    // back afterwards for the caller. The glyph size comes from the first staff, and x is
    // converted while the second one is current.
    const std::uint32_t page = m_currentPage;
    const std::uint32_t staff = m_currentStaff;
    const void* object = m_currentObject;
    SetCurrentObject(firstStaff);
    UseFontSize(GetStaffSpace());
    const int y1 = StaffPosToY(pos1);
    SetCurrentObject(secondStaff);
    const int y2 = StaffPosToY(pos2);
    m_fontCache.DrawArpeggioGlyphs(DeviceX(x), y1, y2, arrow);
    m_currentPage = page;
    m_currentStaff = staff;
    m_currentObject = object;
}

}  // namespace corv
