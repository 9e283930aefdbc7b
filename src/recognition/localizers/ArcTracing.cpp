// Arc search from a seed run taken as the extreme of a curve: in the top-down scan the top edge of an arc bulging
// upward (an over arc, its ends lower), in the bottom-up scan the bottom edge of one bulging downward (an under
// arc). Both arms are followed row by row away from the extreme by one arm tracer, set up by its direction, the
// end of the runs it follows and whether the extreme lies inside the stave.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/LocMgrKinds.h"
#include "recognition/notes/CPedalLineAnalyser.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

// Recursion of the tracer through its end refinement ("trace on") stops here; a real arm needs one or two.
constexpr int kMaxTraceOn = 8;

}  // namespace

bool CLongSymbolLocalizer::TryArc(const TRect32& seed, bool topDown) {
    const TStaveFigures& f = F();
    if (m_tupletsOn && IsInTupletBox(seed))
        return false;  // a piece of a tuplet bracket
    const int xm = (seed.left + seed.right) / 2;
    const int y = seed.top;
    if (f.Top(xm) <= y && y <= f.Bottom(xm)) {
        TRect32 probe = seed;
        probe.bottom = probe.top + 1;
        if (m_pageLocalizer.FindClefCovering(probe))
            return false;
        return topDown ? FindOverArcInStave(seed) : FindUnderArcInStave(seed);
    }
    if (!IsThinRun(seed.left, y, seed.right))
        return false;
    return topDown ? FindOverArc(seed) : FindUnderArc(seed);
}

bool CLongSymbolLocalizer::IsThinRun(int left, int y, int right) const {
    if (right <= left)
        return false;
    const int limit = static_cast<int>(0.8 * F().B);
    double sum = 0;
    for (int x = left; x < right; ++x) {
        int start = 0;
        int end = 0;
        if (m_image->GetColumnRun(y, x, start, end) == kRunBlack && end - start > limit) {
            sum += 1.0 / (right - left);
            if (sum > 0.4)
                return false;
        }
    }
    return true;
}

int CLongSymbolLocalizer::AssignStave(int stave, int direction, int x, int y) const {
    const int count = static_cast<int>(m_staves.size());
    const TStaveFigures& f = m_staves[static_cast<std::size_t>(stave)];
    if (direction > 0 && stave > 0 && y < f.Top(x)) {
        const int a = f.Top(x) - y;
        const int c = y - m_staves[static_cast<std::size_t>(stave - 1)].Bottom(x);
        if (c / 4 < a)
            --stave;
    } else if (direction < 0 && stave < count - 1 && y > f.Bottom(x)) {
        const int a = y - f.Bottom(x);
        const int c = m_staves[static_cast<std::size_t>(stave + 1)].Top(x) - y;
        if (c / 4 < a)
            ++stave;
    }
    return std::clamp(stave, 0, std::max(0, count - 1));
}

bool CLongSymbolLocalizer::TryPedalLine(const TRect32& rect, int stave) {
    if (m_pageLocalizer.TouchesLongPedal(rect))
        return true;  // a stroke of a pedal line already found
    if (m_staves.empty())
        return false;
    stave = std::clamp(stave, 0, static_cast<int>(m_staves.size()) - 1);
    const TStaveFigures& f = m_staves[static_cast<std::size_t>(stave)];
    // The stave's own parameters; a stave set up without them (by hand) has its entry stand for them.
    CStaveParams params = m_pageLocalizer.GetStemTable(stave).Params();
    if (!params.setUp || !params.entry)
        params.entry = f.entry;
    CPedalLineAnalyser analyser(*m_image, params);
    if (!analyser.Test(rect))
        return false;
    // A piece of a line found before (the two met where the tracer stopped) becomes one line with it.
    TRect32 box = analyser.LineBox();
    std::vector<int> steps = analyser.Steps();
    CLocMgrLongPedal& pedals = m_pageLocalizer.LongPedals();
    for (int i = pedals.GetCount() - 1; i >= 0; --i) {
        const auto& held = static_cast<const TLocLongPedalData&>(pedals.GetData(i));
        if (!RectsMeet(held.rect, box))
            continue;
        box = {std::min(box.left, held.rect.left), std::min(box.top, held.rect.top),
               std::max(box.right, held.rect.right), std::max(box.bottom, held.rect.bottom)};
        for (int x : held.steps)
            if (std::find(steps.begin(), steps.end(), x) == steps.end())
                steps.push_back(x);
        pedals.RemoveAt(i);
    }
    std::sort(steps.begin(), steps.end());
    pedals.AddLongPedal(stave, box, std::move(steps));
    return true;
}

bool CLongSymbolLocalizer::FindOverArc(const TRect32& seed) {
    return FindArcFrom(seed, true, false);
}

bool CLongSymbolLocalizer::FindUnderArc(const TRect32& seed) {
    return FindArcFrom(seed, false, false);
}

bool CLongSymbolLocalizer::FindOverArcInStave(const TRect32& seed) {
    if (!IsThinRun(seed.left, seed.top, seed.right))
        return false;
    return FindArcFrom(seed, true, true);
}

bool CLongSymbolLocalizer::FindUnderArcInStave(const TRect32& seed) {
    if (!IsThinRun(seed.left, seed.top, seed.right))
        return false;
    return FindArcFrom(seed, false, true);
}

// Both searches of an arc from its seed run (left, y, right): the arms traced from the seed's ends, an end put
// back on the seed where its arm did not reach beyond it, the rise, span and stroke-depth rules, then the
// candidate built and tested.
bool CLongSymbolLocalizer::FindArcFrom(const TRect32& seed, bool over, bool inside) {
    const TStaveFigures& f = F();
    const int left = seed.left;
    const int right = seed.right;
    const int y = seed.top;
    TArcPoint leftEnd{left, y};
    TArcPoint rightEnd{right - 1, y};
    TArmRules rules;
    rules.down = over;
    rules.inside = inside;
    rules.left = true;
    if (!TraceArm(rules, left, y, leftEnd, true))
        return false;
    rules.left = false;
    if (!TraceArm(rules, right - 1, y, rightEnd, true))
        return false;
    if (leftEnd.x >= left) {
        leftEnd.x = left;
        if (over)
            leftEnd.y = y;
    }
    if (rightEnd.x <= right - 1) {
        rightEnd.x = right - 1;
        if (over)
            rightEnd.y = y;
    }
    const int leftDrop = over ? leftEnd.y - y : y - leftEnd.y;
    const int rightDrop = over ? rightEnd.y - y : y - rightEnd.y;
    const int rise = std::max(leftDrop, rightDrop);
    // An under stroke outside the stave that is no arc may be a pedal line: the stroke offered to its recogniser.
    const auto offerAsPedalLine = [&]() {
        TRect32 rect{left, std::min(leftEnd.y, rightEnd.y), right - 1, std::max(leftEnd.y, rightEnd.y)};
        if (rect.bottom - rect.top < f.d)
            rect.top = rect.bottom - f.d;
        if (rect.top < 0) {
            rect.bottom -= rect.top;
            rect.top = 0;
        }
        return TryPedalLine(rect, m_stave);
    };
    if (rise < 0.6 * f.B)
        return !over && !inside && offerAsPedalLine();  // flat: no arc
    const int span = rightEnd.x - leftEnd.x;
    if (span > m_image->Width() / 2 && std::min(leftDrop, rightDrop) < f.B)
        return false;
    if (span - (right - 1 - left) < m_halfHeadWidth) {
        // The arms add less than half a head width. Such a stroke is still a piece of a pedal line when one arm
        // rose along a notch of the line.
        return !over && !inside && offerAsPedalLine();
    }

    // The stroke's depth at the extreme: the first column from either end whose run through the seed row is
    // thinner than a beam.
    int edge = y;
    bool found = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < right - left; ++i) {
            const int x = pass == 0 ? left + i : right - 1 - i;
            int start = 0;
            int end = 0;
            if (m_image->GetColumnRun(y, x, start, end) == kRunBlack && end - start < f.B) {
                if (over)
                    edge = found ? std::max(edge, end) : end;
                else
                    edge = found ? std::min(edge, start) : start;
                found = true;
                break;
            }
        }
    }

    CArcheInfo arc;
    arc.image = m_image;
    arc.seed = over ? TRect32{left, y, right, edge} : TRect32{left, edge, right, y};
    arc.under = over ? 0 : 1;
    arc.leftEnd = leftEnd;
    arc.rightEnd = rightEnd;
    arc.RecomputeBounds();
    arc.kind = std::abs(leftEnd.y - rightEnd.y) < f.B ? CArcheInfo::kTie : CArcheInfo::kSlur;
    if (inside)
        arc.stave = m_stave;
    else
        arc.stave = AssignStave(m_stave, over ? -1 : 1, left, over ? (edge + y) / 2 : (edge + y) / 2);
    if (inside) {
        if (MergeInStave(arc) || IsFlatArcInStave(arc))
            return false;
    } else {
        if (!over && TryPedalLine(arc.bounds, arc.stave))
            return false;
        if (MergeIntoKnownArc(arc) || IsNotAnArc(arc) || IsThickArc(arc))
            return false;
        if (m_tupletsOn && ArcAsTupletBracket(arc))
            return false;
    }
    m_arcs.push_back(arc);
    return true;
}

bool CLongSymbolLocalizer::TraceArm(const TArmRules& rules, int x, int y, TArcPoint& end, bool extend,
                                    int depth) const {
    const TStaveFigures& f = F();
    const int dy = rules.down ? 1 : -1;
    const int tenth = static_cast<int>(0.1 * f.d);
    const int count = static_cast<int>(m_staves.size());
    // The limit of the gap between the staves the start lies in: a down-tracer's lower one, an up-tracer's
    // upper one.
    int limit = 0;
    if (y > f.Bottom(x)) {
        limit = rules.down ? (m_stave + 1 < count ? m_staves[static_cast<std::size_t>(m_stave + 1)].Top(x) - tenth
                                                  : m_image->Height())
                           : f.Bottom(x) + tenth;
    } else {
        limit = rules.down ? f.Top(x) - tenth
                           : (m_stave > 0 ? m_staves[static_cast<std::size_t>(m_stave - 1)].Bottom(x) + tenth : 0);
    }
    // Whether the limit is the arm's own stave's (the arm heads for the stave it stands over or under): there a
    // long run ends the arm only on a staff line, since a flat arc just outside its stave is made of long runs.
    const bool ownLimit = (y > f.Bottom(x)) != rules.down;
    int rs = 0;
    int re = 0;
    if (m_image->GetRowRun(x, y, rs, re) != kRunBlack)
        return false;
    end = {x, y};
    if (re <= rs)
        return true;
    int refL = -1;
    int refR = -1;
    int stacked = 0;
    int prevS = rs;
    int prevE = re;
    const double shortFactor = rules.down ? 1.5 : 1.0;
    for (int row = y + dy; row >= 0 && row < m_image->Height(); row += dy) {
        const int followed = rules.left ? prevS : prevE - 1;
        int s = 0;
        int e = 0;
        if (m_image->GetRowRun(followed, row, s, e) != kRunBlack) {
            // A white pixel: the arm goes on only across a gap of a few pixels on its outer side.
            if (rules.inside)
                break;
            if (rules.left) {
                if (e - prevS >= 4 || m_image->GetRowRun(e, row, s, e) != kRunBlack)
                    break;
            } else {
                const int gapStart = s;
                if (prevE - gapStart > 3 || gapStart <= 0 || m_image->GetRowRun(gapStart - 1, row, s, e) != kRunBlack)
                    break;
            }
        }
        if (e <= s)
            break;
        const int dist = limit - row;
        const bool beyond = rules.down ? row > limit : row < limit;
        const int previousRow = row - dy;
        const int previousEnd = rules.left ? prevS : prevE - 1;
        if (!rules.inside && e - s > 3 * f.T && (std::abs(dist) < f.s / 5 || beyond) &&
            (!ownLimit || OnStaffLine(rules.left ? s : e - 1, row))) {
            // An arm that meets a staff line of its own stave and goes on beyond it (a tie whose middle stands
            // above the top line, its ends in the space below): the run just past the line that touches the
            // followed end carries the arm on.
            // The band a staff line takes in the seed's test: the line's row and the tolerance either side.
            const int band = 2 * ((f.s / 5 + 2) / 2) + 1;
            int across = row;
            while (OnStaffLine(previousEnd, across) && std::abs(across - row) <= band)
                across += dy;
            // The arm comes out below (or above) the line further outward: look for it up to a head width
            // out from the followed end.
            int as = 0;
            int ae = 0;
            bool goesOn = false;
            const int outward = rules.left ? -1 : 1;
            for (int off = 0; off <= f.T && across != row && !OnStaffLine(previousEnd, across); ++off) {
                const int ax = previousEnd + outward * off;
                if (ax < 0 || ax >= m_image->Width())
                    break;
                if (m_image->GetRowRun(ax, across, as, ae) == kRunBlack && ae > as) {
                    goesOn = ae - as <= 3 * f.T;
                    break;
                }
            }
            if (goesOn) {
                end = {rules.left ? as : ae - 1, across};
                prevS = as;
                prevE = ae;
                row = across;
                continue;
            }
            return EndRefinement(rules, x, previousEnd, previousRow, end, extend, depth);
        }
        const int prevLength = prevE - prevS;
        const bool shortPrevious = rules.inside || prevLength < shortFactor * f.T || std::abs(dist) < 2;
        // The outside right up-tracer ends at a run already twice as long as the previous one.
        const bool twice =
            !rules.inside && !rules.down && !rules.left ? e - s >= 2 * prevLength : e - s > 2 * prevLength;
        if (shortPrevious && twice)
            return EndRefinement(rules, x, previousEnd, previousRow, end, extend, depth);
        if (std::abs(e - prevE) < 2 || std::abs(s - prevS) < 2) {
            if (std::abs(e - refR) < 2 || std::abs(s - refL) < 2) {
                ++stacked;
                if (stacked > f.B / 2) {
                    // A horizontal stroke lies across the arm: it ends where the stacking began.
                    end = {rules.left ? refL : refR - 1, row - dy * stacked};
                    return true;
                }
            } else {
                refL = prevS;
                refR = prevE;
                stacked = 1;
            }
        }
        end = {rules.left ? s : e - 1, row};
        prevS = s;
        prevE = e;
    }
    return true;
}

bool CLongSymbolLocalizer::OnStaffLine(int x, int y) const {
    const TStaveFigures& f = F();
    if (!f.entry)
        return false;
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, *f.entry);
    const int tolerance = (f.s / 5 + 2) / 2;
    for (int j = 0; j < std::clamp(lines.lineCount, 0, kMaxSampleLines); ++j)
        if (std::abs(y - lines.y[static_cast<std::size_t>(j)]) <= tolerance)
            return true;
    return false;
}

bool CLongSymbolLocalizer::EndRefinement(const TArmRules& rules, int startX, int ps, int row, TArcPoint& end,
                                         bool extend, int depth) const {
    const TStaveFigures& f = F();
    const int dy = rules.down ? 1 : -1;
    const int sx = rules.left ? -1 : 1;  // outward
    end = {ps, row};
    int a = 0;
    int b = 0;
    if (m_image->GetRowRun(ps, row, a, b) != kRunBlack || b <= a)
        return true;
    const TArcPoint p{(a + b) / 2, row};
    // From the run's inner end outward while the columns start (or, going up, end) on this row; the first that
    // comes from the rows before gives the second point of the arm's direction.
    TArcPoint q{};
    bool haveQ = false;
    for (int x = rules.left ? b - 1 : a; rules.left ? x >= a : x < b; x += sx) {
        if (sx * (x - p.x) > 0)
            return true;
        int cs = 0;
        int ce = 0;
        if (m_image->GetColumnRun(row, x, cs, ce) != kRunBlack)
            continue;
        const int from = rules.down ? cs : ce - 1;
        if (from == row)
            continue;
        int rs = 0;
        int re = 0;
        m_image->GetRowRun(x, from, rs, re);
        q = {(rs + re) / 2, from};
        haveQ = true;
        break;
    }
    if (!haveQ)
        return true;
    if ((extend || rules.inside) && sx * (startX - q.x) > 0 && m_image->IsBlack(startX, q.y))
        q.x = startX;
    if (p.x == q.x)
        return true;
    TArcPoint last = p;
    bool any = false;
    for (int x = p.x + sx; x >= 0 && x < m_image->Width(); x += sx) {
        const long long dyLine = static_cast<long long>(p.y - q.y) * (x - q.x) / (p.x - q.x);
        const long long ly = q.y + dyLine;
        if (ly < 0 || ly >= m_image->Height())
            break;
        if (!m_image->IsBlack(x, static_cast<int>(ly)))
            break;
        last = {x, static_cast<int>(ly)};
        any = true;
    }
    if (!any || dy * (last.y - p.y) < 2)
        return true;
    if (std::abs(last.x - p.x) <= 1)
        return true;
    int rs = 0;
    int re = 0;
    m_image->GetRowRun(last.x, last.y, rs, re);
    const bool shortRun = re - rs < f.T;
    if (rules.inside) {
        if (shortRun)
            end = last;
        return true;
    }
    end = last;
    if (shortRun && depth < kMaxTraceOn) {
        TArcPoint further = last;
        if (TraceArm(rules, last.x, last.y, further, false, depth + 1))
            end = further;
    }
    return true;
}

}  // namespace corv
