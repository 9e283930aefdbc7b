// The tests an arc candidate passes before it is kept: it may repeat or continue an arc already found (and is
// then merged into it), or be a straight stroke, a blob or a beam rather than a curve.

#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CSymbol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

// Decides whether a freshly traced arc is kept. FindArcFrom asks the merge tests first, then the
// rejection tests; true from any of them means the candidate is not added to m_arcs. The merge
// tests may rewrite or extend an entry of m_arcs, while the rejection tests only read. The
// measures are the arms' reach beyond the seed run and the stave figures T and B.
long long Area(const TRect32& r) {
    return static_cast<long long>(std::max(0, r.right - r.left)) * std::max(0, r.bottom - r.top);
}

// Rectangles that do not overlap give an inverted result, so callers test it with IsRectEmpty32 or
// pass it to Area, which counts a negative side as zero.
TRect32 Intersection(const TRect32& a, const TRect32& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Both arms must pass. The seed's right is exclusive but the right end is a pixel, so an arm that
// never left the seed already measures 1 on the right and 0 on the left.
bool ArmsReachedBeyond(const CArcheInfo& arc, int pixels) {
    return std::abs(arc.leftEnd.x - arc.seed.left) > pixels && std::abs(arc.rightEnd.x - arc.seed.right) > pixels;
}

}  // namespace

bool CLongSymbolLocalizer::MergeIntoKnownArc(CArcheInfo& candidate) {
    for (CArcheInfo& kept : m_arcs)
        if (kept.IsArc() && CompareArcs(candidate, kept))
            return true;
    return false;
}

// True means n is used up: dropped as a repeat, copied over k, or joined to k. The order matters,
// as the later tests assume two arcs with separate ends and two real arms each.
bool CLongSymbolLocalizer::CompareArcs(const CArcheInfo& n, CArcheInfo& k) const {
    if (IsRectEmpty32(Intersection(n.bounds, k.bounds)))
        return false;
    // A shared end is taken as the same arm reached from another seed, so k stays as it is.
    if (n.leftEnd == k.leftEnd || n.rightEnd == k.rightEnd)
        return true;
    if (!ArmsReachedBeyond(n, 1))
        return true;
    // Here n has both arms and k does not, so the whole record of k is replaced.
    if (!ArmsReachedBeyond(k, 1)) {
        k = n;
        return true;
    }
    // Arcs bending opposite ways compete for the same ink. With k of area 2000, n of 1000 and an
    // overlap of 800, g is 0.4 and h is 0.8, so n is dropped. With no share above one half both go
    // on to the seed test.
    if (n.under != k.under) {
        const double f = static_cast<double>(Area(Intersection(n.bounds, k.bounds)));
        const double kArea = static_cast<double>(std::max(1LL, Area(k.bounds)));
        const double nArea = static_cast<double>(std::max(1LL, Area(n.bounds)));
        const double g = f / kArea;
        const double h = f / nArea;
        if (std::max(g, h) > 0.5) {
            if (g <= h)
                return true;  // the new one is the more covered
            k = n;
            return true;
        }
    }
    // On the same level: a seed just beside a kept arc's seed continues it.
    const double kHeight = k.seed.bottom - k.seed.top;
    const double centreN = (n.seed.top + n.seed.bottom) / 2.0;
    const double centreK = (k.seed.top + k.seed.bottom) / 2.0;
    // With a kept seed 10 high the centres must lie less than 2 rows apart.
    if (std::abs(centreN - centreK) >= 0.2 * kHeight)
        return false;
    // Counts the columns between the seeds; touching or overlapping seeds give no positive gap and
    // do not join. For a height of 10 the gap may be 1 or 2.
    const int gapRight = n.seed.left - k.seed.right;
    if (gapRight > 0 && gapRight < 0.3 * kHeight) {
        k.seed.right = n.seed.right;
        k.rightEnd = n.rightEnd;
        k.RecomputeBounds();
        return true;
    }
    const int gapLeft = k.seed.left - n.seed.right;
    if (gapLeft > 0 && gapLeft < 0.3 * kHeight) {
        k.seed.left = n.seed.left;
        k.leftEnd = n.leftEnd;
        k.RecomputeBounds();
        return true;
    }
    return false;
}

bool CLongSymbolLocalizer::MergeInStave(CArcheInfo& n) {
    if (MergeIntoKnownArc(n))
        return true;
    const int m = (n.seed.top + n.seed.bottom) / 2;
    const bool rightReached = std::abs(n.rightEnd.x - n.seed.right) > 1;
    const bool leftReached = std::abs(n.leftEnd.x - n.seed.left) > 1;
    // An arc with both arms traced is complete; only one that stopped short is matched with a
    // neighbour.
    if (rightReached && leftReached)
        return false;
    // The first pixel beyond whatever adjoins the end that did not reach out: a note cutting the arc lies there.
    int start = 0;
    int end = 0;
    int probeX = 0;
    // If the left run spans columns 34 to 39, start is 34 and the probe is 33. When neither arm
    // reached out, the right side is probed.
    if (rightReached) {
        m_image->GetRowRun(n.leftEnd.x - 1, m, start, end);
        probeX = start - 1;
    } else {
        m_image->GetRowRun(n.rightEnd.x, m, start, end);
        probeX = end;
    }
    const TStaveFigures& f = F();
    CArcheInfo* found = nullptr;
    for (CArcheInfo& k : m_arcs) {
        if (!k.IsArc())
            continue;
        // The ends must lie within B in rows and 1.5 T in columns. Only the end moves, the seed of
        // k stays.
        if (std::abs(k.leftEnd.y - n.rightEnd.y) < f.B && std::abs(k.leftEnd.x - n.rightEnd.x) < 1.5 * f.T) {
            k.leftEnd = n.leftEnd;  // the new one continues k to the left
            k.RecomputeBounds();
            return true;
        }
        if (std::abs(k.rightEnd.y - n.leftEnd.y) < f.B && std::abs(k.rightEnd.x - n.leftEnd.x) < 1.5 * f.T) {
            k.rightEnd = n.rightEnd;
            k.RecomputeBounds();
            return true;
        }
        // The probe landed in a kept seed, so both are parts of one curve cut by what lies
        // between.
        if (k.seed.left <= probeX && probeX <= k.seed.right && k.seed.top <= m && m <= k.seed.bottom) {
            found = &k;
            break;
        }
    }
    if (!found)
        return false;
    // The joined seed spans both pieces and the columns between them.
    found->seed.left = std::min(found->seed.left, n.seed.left);
    found->seed.right = std::max(found->seed.right, n.seed.right);
    if (n.leftEnd.x < found->leftEnd.x)
        found->leftEnd = n.leftEnd;
    else
        found->rightEnd = n.rightEnd;
    found->RecomputeBounds();
    return true;
}

double CLongSymbolLocalizer::ArmDensity(const TRect32& wanted) const {
    // Clipped to the page before it is profiled.
    TRect32 box = wanted;
    ClipRect(box, m_image->Width(), m_image->Height());
    // An empty box, as an arm that never left the seed gives, counts as fully black and also
    // avoids a division by zero.
    if (IsRectEmpty32(box))
        return 1.0;
    long long black = 0;
    for (int v : ColumnProfileOf(*m_image, box).counts)
        black += v;
    return static_cast<double>(black) / static_cast<double>(Area(box));
}

bool CLongSymbolLocalizer::IsDense(const CArcheInfo& n) const {
    const int c = n.seed.left - n.leftEnd.x;
    const int r = n.rightEnd.x - n.seed.right;
    // Only a seed wider than both arms together can be a solid stroke.
    if (n.seed.right - n.seed.left <= c + r)
        return false;
    const TRect32 leftArm{n.leftEnd.x, std::min(n.leftEnd.y, n.seed.top), n.seed.left,
                          std::max(n.leftEnd.y, n.seed.bottom)};
    const TRect32 rightArm{n.seed.right, std::min(n.rightEnd.y, n.seed.top), n.rightEnd.x,
                           std::max(n.rightEnd.y, n.seed.bottom)};
    // With one arm missing its 1.0 enters the mean, so the other needs a density above only 0.8.
    return (ArmDensity(leftArm) + ArmDensity(rightArm)) / 2 > 0.9;
}

bool CLongSymbolLocalizer::IsNotAnArc(const CArcheInfo& n) const {
    const TStaveFigures& f = F();
    if (n.bounds.right - n.bounds.left > 10 * f.T && n.bounds.bottom - n.bounds.top <= 1.2 * f.B)
        return true;  // a long flat stroke
    const int c = n.seed.left - n.leftEnd.x;
    const int r = n.rightEnd.x - n.seed.right;
    if (c < 1 || r < 1) {
        // One arm only: it must bend away from the stroke.
        const bool leftOnly = !(c < 1);
        const int e = leftOnly ? c : r;
        const TArcPoint& end = leftOnly ? n.leftEnd : n.rightEnd;
        if (e <= 0)
            return true;
        // The nearer seed edge counts. An arm 10 wide ending 3 rows off has a ratio of 0.3 and is
        // rejected; one shorter than T needs 0.75.
        const double v = std::min(std::abs(end.y - n.seed.top), std::abs(end.y - n.seed.bottom));
        const double ratio = v / e;
        if (ratio < 0.4 || (e < f.T && ratio < 0.75))
            return true;
    }
    // A long arm whose end stays within B of both seed edges hardly bends.
    if (r > 2 * f.T && std::max(std::abs(n.rightEnd.y - n.seed.bottom), std::abs(n.rightEnd.y - n.seed.top)) < f.B)
        return true;
    if (c > 2 * f.T && std::max(std::abs(n.leftEnd.y - n.seed.bottom), std::abs(n.leftEnd.y - n.seed.top)) < f.B)
        return true;
    if (n.seed.right - n.seed.left > 3 * f.T && c + r < f.T)
        return true;
    TRect32 probe = n.seed;
    if (m_pageLocalizer.FindGuitarCovering(probe))
        return true;
    return IsDense(n);
}

bool CLongSymbolLocalizer::IsFlatArcInStave(const CArcheInfo& n) const {
    const TStaveFigures& f = F();
    if (n.bounds.right - n.bounds.left > 10 * f.T && n.bounds.bottom - n.bounds.top <= 1.2 * f.B)
        return true;
    // Measured from the extreme edge of the seed to the end lying furthest from it, so one
    // well-bent arm is enough.
    const int rise = n.under ? n.seed.bottom - std::min(n.leftEnd.y, n.rightEnd.y)
                             : std::max(n.leftEnd.y, n.rightEnd.y) - n.seed.top;
    if (rise < 2 * (n.seed.bottom - n.seed.top) && n.rightEnd.x - n.leftEnd.x > 10 * f.T)
        return true;
    return IsDense(n);
}

bool CLongSymbolLocalizer::IsThickArc(const CArcheInfo& n) const {
    const TStaveFigures& f = F();
    // Only arcs with short arms are examined for thickness; a wide one or one with two real arms
    // passes.
    if ((n.rightEnd.x - n.seed.left >= 2 * f.T && n.seed.right - n.leftEnd.x >= 2 * f.T) || ArmsReachedBeyond(n, 2))
        return false;
    const int width = n.seed.right - n.seed.left;
    if (width <= 0)
        return false;
    const int limit = static_cast<int>(0.8 * f.B);
    // For an under arc the seed's bottom is the seed row itself, as FindArcFrom builds it, so the
    // row is not one too low.
    const int row = n.under ? n.seed.bottom : n.seed.top;
    double sum = 0;
    for (int x = n.seed.left; x < n.seed.right; ++x) {
        int start = 0;
        int end = 0;
        if (m_image->GetColumnRun(row, x, start, end) != kRunBlack || end - start <= limit)
            continue;
        // A column deeper than 2 B weighs five times. In a seed 20 wide, two such columns give 0.5
        // and reject the arc, while merely thick ones need nine.
        sum += (end - start > 2 * f.B ? 5.0 : 1.0) / width;
        if (sum > 0.4)
            return true;
    }
    return false;
}

}  // namespace corv
