// Tuplets of the long-symbol localizer: numbers beyond beamed groups (before the stave loop), brackets found from
// seed runs above and below the staves (whole, or as halves broken around their number and paired), numbers at
// the apex of curved brackets, and their hand-over to the score builder.

#include "recognition/localizers/CLongSymbolLocalizer.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/ISymbolHandOver.h"
#include "recognition/localizers/TupletNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace corv {

namespace {

// Halving the height before adding keeps the sum in range, and an odd height rounds towards the
// top: rows 10 to 15 give 12.
int CentreY(const TRect32& r) {
    return r.top + (r.bottom - r.top) / 2;
}

int CentreX(const TRect32& r) {
    return r.left + (r.right - r.left) / 2;
}

// The comparisons are inclusive, so rectangles that only share an edge count as intersecting: one
// ending at 10 meets one starting at 10. An empty rectangle can pass as well, which is why callers
// test number boxes with IsRectEmpty32 first.
bool Intersect(const TRect32& a, const TRect32& b) {
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

}  // namespace

// The reading uses the figures of the currently selected stave, so SelectStave has to come before
// it. The result is -1 when there is no page image or no number was read. Callers take any
// negative result as no number and use digit only after a successful read.
int CLongSymbolLocalizer::ReadNumber(TRect32& digit, const TRect32& box) {
    if (!m_image)
        return -1;
    return ReadTupletNumber(*m_image, F(), m_wordReader, digit, box, &m_numberReadings);
}

// One tuplet whose widened box takes in the rectangle is enough. Half brackets in the list are
// asked too, since completeness is not tested here.
bool CLongSymbolLocalizer::IsInTupletBox(const TRect32& rect) const {
    return std::any_of(m_tuplets.begin(), m_tuplets.end(),
                       [&](const CTuplet& t) { return t.ContainsWithMargin(rect); });
}

// Looks for a number at up to three places per beam, stopping at the first that reads: beyond the
// beam's outer side, the same place moved clear of the stave, and the opposite side at the stems'
// far ends. A hit becomes a complete tuplet without any bracket line having been seen.
void CLongSymbolLocalizer::BeamTupletPass() {
    const CLocMgrBeam& beams = m_pageLocalizer.Beams();
    for (int i = 0; i < beams.GetCount(); ++i) {
        const CLocBeamPage& beam = beams.GetBeam(i);
        if (beam.stemCount < 2)
            continue;
        int stave = 0;
        int side = 0;
        if (beams.GetMajority(i, stave, side) < 0 || stave < 0 || stave >= static_cast<int>(m_staves.size()) ||
            !m_staves[static_cast<std::size_t>(stave)].valid)
            continue;
        // F() gives the selected stave's figures, so this must precede every measure below and
        // every ReadNumber call for this beam.
        SelectStave(stave);
        const TStaveFigures& f = F();
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        beams.GetBegin(i, x0, y0);
        beams.GetEnd(i, x1, y1);
        // The stems' span: from the leftmost stem's left edge to the rightmost stem's right edge. Also where the
        // builder places the first and last chord: at its leftmost head or just left of its stem.
        int stemLeft = 0;
        int stemRight = 0;
        int firstEvent = 0;
        int lastEvent = 0;
        bool any = false;
        for (int k = 0; k < beam.stemCount; ++k) {
            const TBeamStemRef& ref = beam.stems[static_cast<std::size_t>(k)];
            try {
                const CLocStem& stem = m_pageLocalizer.GetStemOfStave(ref.stave, ref.stem);
                const TRect32 r = stem.StemRect;
                // Without used notes the event stays one column left of the stem. Each used note
                // can only pull it further left, so the leftmost head wins.
                int event = r.left - 1;
                for (int n = 0; n < CLocStem::kNotes; ++n)
                    if (stem.GetNote(n).used)
                        event = std::min(event, stem.GetNote(n).head.left);
                stemLeft = any ? std::min(stemLeft, r.left) : r.left;
                stemRight = any ? std::max(stemRight, r.right) : r.right;
                firstEvent = any ? std::min(firstEvent, event) : event;
                lastEvent = any ? std::max(lastEvent, event) : event;
                any = true;
            } catch (const CLocExc&) {
                // A stem that left its table is passed over.
            }
        }
        // Either no stem could be fetched or the span has no width; the quarter insets below need
        // a positive span.
        if (!any || stemRight <= stemLeft)
            continue;
        // The lower bound of 1 keeps the divisions by lineCount valid, and 5 stands in when the
        // stave has no entry.
        const int lineCount = std::max(1, f.entry ? f.entry->samples[0].lineCount : 5);
        const int span = stemRight - stemLeft;
        // Only the middle half of the span is searched: stems from 100 to 180 give a box from 120
        // to 160. The rows are filled in by side, with y growing downwards.
        TRect32 box{stemLeft + span / 4, 0, stemRight - span / 4, 0};
        if (side == 1) {
            box.top = std::max(y0, y1) + f.s / lineCount;
            box.bottom = box.top + 2 * f.d;
        } else {
            box.bottom = std::min(y0, y1) - f.s / lineCount;
            box.top = box.bottom - 2 * f.d;
        }
        TRect32 digit{};
        int number = ReadNumber(digit, box);
        // Direction 1 means the tuplet lies below its notes and -1 above them, the same meaning as
        // for brackets and curves. MakeScoreObject relies on it.
        int direction = side == 1 ? 1 : -1;
        if (number < 0) {
            // A box over the stave moves to half a staff space beyond it.
            const int xm = CentreX(box);
            TRect32 moved = box;
            bool overlaps = false;
            if (side == 1 && box.top < f.Bottom(xm)) {
                moved.top = f.Bottom(xm) + f.d / 2;
                moved.bottom = moved.top + 2 * f.d;
                overlaps = true;
            } else if (side != 1 && box.bottom > f.Top(xm)) {
                moved.bottom = f.Top(xm) - f.d / 2;
                moved.top = moved.bottom - 2 * f.d;
                overlaps = true;
            }
            if (overlaps)
                number = ReadNumber(digit, moved);
        }
        if (number < 0) {
            // The number on the stem side: beyond the stems' far ends.
            TRect32 narrow = box;
            // The search is narrowed at both ends before FitBoxToStems, which chooses its stems by
            // their overlap with these columns. Changing the width afterwards would leave the rows
            // fitted to other stems.
            narrow.left += static_cast<int>(1.25 * f.W);
            narrow.right -= static_cast<int>(1.25 * f.W);
            FitBoxToStems(narrow, i);
            const int least = static_cast<int>(1.5 * f.d);
            if (narrow.right - narrow.left < least) {
                // Widening is shared between the sides, the odd column going right: a width of 11
                // with a least of 30 grows by 19, 9 left and 10 right. It also repairs a box whose
                // edges crossed: width -4 grows by 34 and ends at 30.
                const int grow = least - (narrow.right - narrow.left);
                narrow.left -= grow / 2;
                narrow.right += grow - grow / 2;
            }
            number = ReadNumber(digit, narrow);
            if (number >= 0) {
                // The number was found on the other side of the group, so the direction turns
                // round, and the parts below take their rows from the narrow box.
                direction = -direction;
                box = narrow;
            }
        }
        if (number < 0)
            continue;
        CTuplet tuplet;
        tuplet.direction = direction;
        tuplet.stave = stave;
        const int shift = side == 0 ? f.T / 2 : 0;
        // The ends reach the group's first and last chord as the builder places them, so that the tuplet takes
        // every note of the group (the last chord of stems down stands right of the beam's end).
        const int leftX = std::min(x0 - shift, firstEvent);
        const int rightX = std::max(x1 - shift, lastEvent + 1);
        // Each part is kept at least one column wide, even when the number box reaches past the
        // group's end, so neither part comes out empty or reversed.
        TRect32 leftPart{leftX, box.top, std::max(box.left, leftX + 1), box.bottom};
        TRect32 rightPart{std::min(box.right, rightX - 1), box.top, rightX, box.bottom};
        tuplet.SetLeftPart(leftPart);
        tuplet.SetRightPart(rightPart);
        tuplet.number = number;
        tuplet.numberBox = digit;
        tuplet.origin = CTuplet::kFromBeam;
        // The first complete tuplet in a place keeps it; a later beam overlapping it adds nothing.
        // Stored halves do not block, as they are not complete.
        const auto stored = std::find_if(m_tuplets.begin(), m_tuplets.end(),
                                         [&](const CTuplet& t) { return t.IsComplete() && t.Overlaps(tuplet.box); });
        if (stored == m_tuplets.end())
            m_tuplets.push_back(tuplet);
    }
}

// Sets only the rows of the box, leaving its columns alone. Stems crossing the box's columns
// decide the rows; the others count only as long as no crossing stem has been met. The box is left
// unchanged when no stem can be fetched.
void CLongSymbolLocalizer::FitBoxToStems(TRect32& box, int beamIndex) const {
    const CLocMgrBeam& beams = m_pageLocalizer.Beams();
    const CLocBeamPage& beam = beams.GetBeam(beamIndex);
    int top = 0;
    int bottom = 0;
    bool overlapping = false;
    bool first = true;
    int lastDirection = 0;
    int lastStave = -1;
    for (int k = 0; k < beam.stemCount; ++k) {
        const TBeamStemRef& ref = beam.stems[static_cast<std::size_t>(k)];
        const CLocStem* stem = nullptr;
        try {
            stem = &m_pageLocalizer.GetStemOfStave(ref.stave, ref.stem);
        } catch (const CLocExc&) {
            continue;
        }
        const TRect32& r = stem->StemRect;
        lastDirection = stem->Direction;
        lastStave = ref.stave;
        const bool over = r.right >= box.left && r.left <= box.right;
        if (over) {
            // The first crossing stem replaces whatever the stems beside the box had gathered;
            // later crossing stems extend it.
            if (!overlapping) {
                top = r.top;
                bottom = r.bottom;
                overlapping = true;
            } else {
                top = std::min(top, r.top);
                bottom = std::max(bottom, r.bottom);
            }
        } else if (!overlapping) {
            if (first) {
                top = r.top;
                bottom = r.bottom;
            } else {
                top = std::min(top, r.top);
                if (r.top > bottom)
                    bottom = r.bottom;
            }
        }
        first = false;
    }
    if (first)
        return;
    // The height comes from the stave of the last stem fetched, which can differ from the selected
    // stave when a beam joins two staves. F() serves only when that index is out of range.
    const int d = lastStave >= 0 && lastStave < static_cast<int>(m_staves.size())
                      ? m_staves[static_cast<std::size_t>(lastStave)].d
                      : F().d;
    // The last stem fetched decides the side for the whole group: direction 1 puts the box on top
    // of the stems, anything else below them.
    if (lastDirection == 1) {
        box.bottom = top;
        box.top = top - 2 * d;
    } else {
        box.top = bottom;
        box.bottom = bottom + 2 * d;
    }
}

// Lengthens a one-row run at both ends along a line that may slope or step. At each end it takes
// the column's black run, looks along every row of it and moves to the row reaching furthest,
// until nothing reaches further. On entry rect.bottom is the run's own row, not one past it.
// topRow gets the highest of the seed's row and the rows on which the moved ends stopped.
void CLongSymbolLocalizer::RefineLine(TRect32& rect, bool bridgeGaps, int& topRow) const {
    const CRleImage& image = *m_image;
    // A column run this high is no longer a thin line but a hook, stem or head, and stops the
    // walk. With s = 20 the limit is 10 rows, so runs of up to 9 are followed.
    const int tall = 2 * F().s / 5 + 2;
    int top = rect.top;
    // Left end.
    {
        int x = rect.left;
        int r = rect.bottom;
        bool moved = false;
        // Bounds the walk by the page width; normally it ends earlier, when a step brings no
        // progress.
        for (int guard = 0; guard < image.Width(); ++guard) {
            int a = 0;
            int b = 0;
            if (image.GetColumnRun(r, x, a, b) != kRunBlack || b - a >= tall)
                break;
            int best = x;
            for (int i = a; i < b; ++i) {
                int xs = 0;
                int xe = 0;
                image.GetRowRun(x, i, xs, xe);
                if (xs < best) {
                    best = xs;
                    r = i;
                } else if (bridgeGaps && xs > 0) {
                    int t = 0;
                    int u = 0;
                    image.GetRowRun(xs - 1, i, t, u);
                    // A white gap of one or two columns is crossed when it does not run to the
                    // page's edge. With a gap from 48 to 50, t is 48 and the walk goes on from
                    // column 47, the last black one beyond it.
                    if (xs - t < 3 && t > 0) {
                        best = t - 1;
                        r = i;
                    }
                }
            }
            if (best == x)
                break;
            x = best;
            moved = true;
        }
        rect.left = x;
        if (moved)
            top = std::min(top, r);
    }
    // Right end, the mirror.
    {
        int e = rect.right;
        int r = rect.bottom;
        bool moved = false;
        for (int guard = 0; guard < image.Width(); ++guard) {
            // The right end is kept exclusive, so the column examined is the one before it.
            const int x = e - 1;
            int a = 0;
            int b = 0;
            if (image.GetColumnRun(r, x, a, b) != kRunBlack || b - a >= tall)
                break;
            int best = e;
            for (int i = a; i < b; ++i) {
                int xs = 0;
                int xe = 0;
                image.GetRowRun(x, i, xs, xe);
                if (xe > best) {
                    best = xe;
                    r = i;
                } else if (bridgeGaps && xe < image.Width()) {
                    int t = 0;
                    int u = 0;
                    image.GetRowRun(xe, i, t, u);
                    // Gaps of up to four columns are crossed on this side. Here u is the first
                    // black column after the gap, and u + 1 keeps the end exclusive.
                    if (u - xe < 5 && u < image.Width()) {
                        best = u + 1;
                        r = i;
                    }
                }
            }
            if (best == e)
                break;
            e = best;
            moved = true;
        }
        rect.right = e;
        if (moved)
            top = std::min(top, r);
    }
    topRow = top;
}

// Finds the longest reach of ink above or below row y among columns x1 to x2 - 1, with the side it
// lies on. With no ink on the row the length is 0 and down stays true, so callers must look at the
// length before trusting the side.
void CLongSymbolLocalizer::MeasureHook(int x1, int x2, int y, int& length, bool& down) const {
    const CRleImage& image = *m_image;
    length = 0;
    down = true;
    for (int x = x1; x < x2; ++x) {
        if (image.IsBlack(x, y) == 0)
            continue;
        int a = 0;
        int b = 0;
        image.GetColumnRun(y, x, a, b);
        // The probe is the row just past the end of this column's run, on the side of the longest
        // reach so far. A neighbouring column with ink there carries a slanted hook on, and its
        // run is joined to this one.
        const int probe = down ? b : a - 1;
        for (const int n : {x - 1, x + 1}) {
            if (n < x1 || n >= x2 || image.IsBlack(n, probe) == 0)
                continue;
            int na = 0;
            int nb = 0;
            image.GetColumnRun(probe, n, na, nb);
            a = std::min(a, na);
            b = std::max(b, nb);
        }
        const int up = y - a;
        const int below = b - y;
        // Each column counts only with its longer side, equal reaches counting as down. Row y in a
        // run from 40 to 62 with y = 42 gives 2 above and 20 below, so the hook points down with
        // length 20.
        if (below < up) {
            if (up > length) {
                length = up;
                down = false;
            }
        } else if (below > length) {
            length = below;
            down = true;
        }
    }
}

// Judges a horizontal seed run by the hooks at its ends. One clear hook makes a half, which is
// paired with a stored half or stored to wait for one. Two similar hooks on the same side make a
// whole bracket, stored only when a number is read at its middle.
void CLongSymbolLocalizer::TryTupletBracket(const TRect32& seed) {
    const TStaveFigures& f = F();
    const int y = seed.top;
    TRect32 line = seed;
    if (line.right - line.left < static_cast<int>(1.5 * f.T))
        return;
    int topRow = line.top;
    RefineLine(line, false, topRow);
    const int hook = static_cast<int>(0.3 * f.T);
    int hL = 0;
    bool downL = true;
    MeasureHook(line.left, line.left + hook, y, hL, downL);
    // Between the two hook zones the line must stay thin.
    for (int x = line.left + hook; x < line.right - 0.3 * f.T; ++x) {
        int a = 0;
        int b = 0;
        if (m_image->GetColumnRun(y, x, a, b) == kRunBlack && b - a > 0.6 * f.d)
            return;  // a stem or a note crosses the line
    }
    int hR = 0;
    bool downR = true;
    MeasureHook(static_cast<int>(line.right - 0.3 * f.T), line.right, y, hR, downR);
    const int m = std::max(hL, hR);
    // The longer hook must lie between 9 rows and 1.5 times d; shorter ones are not told from a
    // plain line, longer ones are taken for something else.
    if (m > 1.5 * f.d || m < 9)
        return;
    CTuplet tuplet;
    // One hook more than twice the other means a half: 20 against 8 is a half with the longer end
    // hooked, while 20 against 12 goes on as a whole bracket. A missing hook measures 0 and falls
    // here too.
    if (hL > 2 * hR || hR > 2 * hL) {
        const bool leftHook = hL > 2 * hR;
        const int h = leftHook ? hL : hR;
        // Hooks point towards the notes, so a hook going down means a bracket above them,
        // direction -1.
        tuplet.direction = (leftHook ? downL : downR) ? -1 : 1;
        const TRect32 part =
            tuplet.direction > 0 ? TRect32{line.left, y - h, line.right, y} : TRect32{line.left, y, line.right, y + h};
        if (leftHook)
            tuplet.SetLeftPart(part);
        else
            tuplet.SetRightPart(part);
        tuplet.stave = AssignStave(m_stave, tuplet.direction, line.left, y);
        // A half overlapping anything stored is dropped. When CombineHalves succeeds, the stored
        // half has become the whole bracket in place, so the new one is not added.
        for (CTuplet& stored : m_tuplets) {
            if (stored.Overlaps(tuplet.box))
                return;
            int number = 0;
            TRect32 numberBox{};
            if (CombineHalves(stored, tuplet, number, numberBox)) {
                stored.number = number < 2 ? 3 : number;
                stored.numberBox = numberBox;
                stored.origin = CTuplet::kFromSeedRun;
                return;
            }
        }
        m_tuplets.push_back(tuplet);
        return;
    }
    // Hooks turned opposite ways do not form one bracket.
    if (downL != downR)
        return;
    tuplet.direction = downR ? -1 : 1;
    int bracketTop = 0;
    int bracketBottom = 0;
    // The number is sought in a box of width T around the line's middle, whose rows begin near the
    // line and run to twice the hook length on the hooks' side.
    TRect32 box{CentreX(line) - f.T / 2, 0, CentreX(line) + f.T / 2, 0};
    if (tuplet.direction < 0) {
        bracketTop = y;
        bracketBottom = y + m;
        box.top = y + f.s / 5 + 2;
        box.bottom = y + 2 * m;
    } else {
        bracketTop = y - m;
        bracketBottom = y;
        box.top = y - 2 * m;
        box.bottom = y - f.s / 5 + 2;
    }
    TRect32 digit{};
    const int number = ReadNumber(digit, box);
    if (number < 0)
        return;
    const TRect32 whole{line.left, bracketTop, line.right, bracketBottom};
    if (std::any_of(m_tuplets.begin(), m_tuplets.end(),
                    [&](const CTuplet& t) { return t.IsComplete() && t.Overlaps(whole); }))
        return;
    // The parts stop at the number box's edges, leaving the gap between them for the number.
    tuplet.SetLeftPart({line.left, bracketTop, box.left, bracketBottom});
    tuplet.SetRightPart({box.right, bracketTop, line.right, bracketBottom});
    const int last = static_cast<int>(m_staves.size()) - 1;
    tuplet.stave = m_stave;
    // A bracket below its notes that starts above this stave belongs to the stave above, and one
    // above its notes that reaches under this stave belongs to the next. Both are held within the
    // stave table.
    if (tuplet.direction > 0 && bracketTop < f.Top(line.left))
        tuplet.stave = std::max(0, m_stave - 1);
    else if (tuplet.direction < 0 && bracketBottom > f.Bottom(line.left))
        tuplet.stave = std::min(last, m_stave + 1);
    tuplet.number = number;
    tuplet.numberBox = digit;
    tuplet.origin = CTuplet::kFromSeedRun;
    m_tuplets.push_back(tuplet);
}

// Joins a new half to a stored one if direction, height, distance and sides agree and a number
// reads between them. The stored half is changed before the reading, because the number box is
// derived from the joined bracket, and is put back if the reading fails.
bool CLongSymbolLocalizer::CombineHalves(CTuplet& stored, const CTuplet& half, int& number, TRect32& numberBox) {
    const TStaveFigures& f = F();
    if (stored.direction != half.direction || std::abs(CentreY(stored.box) - CentreY(half.box)) >= 2 * f.B)
        return false;
    // The free columns between the boxes, negative when they overlap: 100 to 150 and 190 to 240
    // give 190 - 150 = 40.
    const int gap = std::max(stored.box.left, half.box.left) - std::min(stored.box.right, half.box.right);
    if (gap >= 3 * f.T)
        return false;
    const CTuplet before = stored;
    // The halves must supply opposite ends and also stand in that order, judged by their centres.
    if (!stored.HasLeft() && !half.HasRight() && CentreX(half.box) < CentreX(stored.box))
        stored.SetLeftPart(half.left);
    else if (!stored.HasRight() && !half.HasLeft() && CentreX(stored.box) < CentreX(half.box))
        stored.SetRightPart(half.right);
    else
        return false;
    TRect32 digit{};
    const int read = ReadNumber(digit, stored.GetNumberBox(0));
    if (read >= 0) {
        number = read;
        numberBox = digit;
        return true;
    }
    // The stored half stays as it was: another half may still pair with it.
    stored = before;
    return false;
}

// Tries row y first, then rows at growing distance, the lower before the upper, so the nearest ink
// wins. The run's bounds mean something only when the result is true.
bool CLongSymbolLocalizer::LineRunNear(int x, int y, int reach, int& top, int& bottom) const {
    for (int k = 0; k <= reach; ++k)
        for (const int row : {y + k, y - k})
            if (m_image->GetColumnRun(row, x, top, bottom) == kRunBlack)
                return true;
    return false;
}

void CLongSymbolLocalizer::FollowHalfLine(const CTuplet& t, int& shift, double& slope) const {
    // The half's line row: its seed row, the bottom of a half below the notes and the top of one above them. The
    // slope runs between the line's middle rows a head width in from the hooked end and at the inner end (beside
    // the number); the shift takes the seed row to the line's row nearest it at the inner end.
    shift = 0;
    slope = 0.0;
    const bool fromLeft = t.HasLeft();
    const TRect32& part = fromLeft ? t.left : t.right;
    const int y = t.direction > 0 ? part.bottom : part.top;
    const int reach = part.bottom - part.top;
    const int inner = fromLeft ? part.right - 1 : part.left;
    const int outer = fromLeft ? part.left + F().T : part.right - 1 - F().T;
    int innerTop = 0, innerBottom = 0, outerTop = 0, outerBottom = 0;
    // A half too short to hold both measuring columns, or with no ink near either, keeps shift and
    // slope at zero and is followed as a level line.
    if ((fromLeft ? outer >= inner : outer <= inner) || !LineRunNear(inner, y, reach, innerTop, innerBottom) ||
        !LineRunNear(outer, y, reach, outerTop, outerBottom))
        return;
    // Zero when the seed row already lies in the line's run; otherwise the distance to its nearest
    // row. Row 50 against a run from 52 to 55 gives 2.
    shift = std::clamp(y, innerTop, innerBottom - 1) - y;
    // The factor 0.5 turns the sums of run bounds into middle rows. An inner run from 50 to 54 and
    // an outer one from 46 to 50, 40 columns apart, give 4 / 40 = 0.1 rows per column. For a right
    // half both differences change sign, so the slope still counts from left to right.
    slope = 0.5 * ((innerTop + innerBottom) - (outerTop + outerBottom)) / (inner - outer);
}

std::optional<TRect32> CLongSymbolLocalizer::RunBesideHalf(const TRect32& part, bool fromLeft, int y,
                                                           double slope) const {
    // The walk follows the half's line: at column x it looks at row y moved by the slope from the half's inner end,
    // so the other half of a sloping bracket is met on its own rows. A level half walks its one row from run to
    // run.
    const int T = F().T;
    const int step = fromLeft ? 1 : -1;
    const int inner = fromLeft ? part.right : part.left;
    const int limit = fromLeft ? part.right + 10 * T : part.left - 10 * T - 1;
    const auto rowAt = [&](int x) { return y + static_cast<int>(std::lround(slope * (x - inner))); };
    for (int x = inner + step; fromLeft ? x <= limit && x < m_image->Width() : x >= limit && x >= 0;) {
        const int row = rowAt(x);
        if (row < 0 || row >= m_image->Height())
            return std::nullopt;
        int start = 0;
        int end = 0;
        // The result has equal top and bottom, the one-row form that RefineLine starts from.
        if (m_image->GetRowRun(x, row, start, end) == kRunBlack && end - start > T)
            return TRect32{start, row, end, row};
        // On to the next run of this row, or to the first column of the next row, whichever comes first.
        int next = x;
        // Moves next to the last column whose followed row is still this one, stopping at the
        // limit.
        while (next != limit && rowAt(next + step) == row)
            next += step;
        // Takes the nearer of the run's end and the row change: from column 200, a run ending at
        // 230 and a new row at 210 lead to 210. Either choice moves at least one column, so the
        // walk ends.
        x = fromLeft ? std::min(end, next + 1) : std::max(start - 1, next - 1);
    }
    return std::nullopt;
}

// Gives each half still unpaired a second chance: it looks for a line on the open side, row by
// row, and accepts it only if a number reads in between. A half without such a partner stays
// incomplete and is not handed over.
void CLongSymbolLocalizer::CompleteHalfTuplets() {
    for (CTuplet& t : m_tuplets) {
        if (t.IsComplete() || (!t.HasLeft() && !t.HasRight()))
            continue;
        if (t.stave < 0 || t.stave >= static_cast<int>(m_staves.size()) ||
            !m_staves[static_cast<std::size_t>(t.stave)].valid)
            continue;
        SelectStave(t.stave);
        const bool fromLeft = t.HasLeft();
        // A copy, because the tuplet's parts are changed further down while these bounds are still
        // in use.
        const TRect32 part = fromLeft ? t.left : t.right;
        // The rows of the half from its top to its bottom edge, which is the line's row of a half below the notes,
        // moved to follow the line.
        int shift = 0;
        double slope = 0.0;
        FollowHalfLine(t, shift, slope);
        for (int y = part.top; y <= part.bottom; ++y) {
            // The first run longer than a head width beyond the half, within 10 head widths of it.
            std::optional<TRect32> candidate = RunBesideHalf(part, fromLeft, y + shift, slope);
            if (!candidate)
                continue;
            int topRow = candidate->top;
            RefineLine(*candidate, false, topRow);
            // The free columns between the half and the run, which tell GetNumberBox how far the
            // open side reaches: a left half ending at 150 and a run starting at 181 give 30.
            const int width = fromLeft ? candidate->left - 1 - part.right : part.left - candidate->right - 1;
            const TRect32 numberBox = t.GetNumberBox(width);
            if (IsRectEmpty32(numberBox))
                break;
            TRect32 digit{};
            const int number = ReadNumber(digit, numberBox);
            // A failed reading moves on to the next row, whereas an empty number box ends the
            // search for this half.
            if (number < 0)
                continue;
            if (fromLeft)
                t.SetRightPart({candidate->left - 1, part.top, candidate->right, part.bottom});
            else
                t.SetLeftPart({candidate->left, part.top, candidate->right, part.bottom});
            t.number = number < 2 ? 3 : number;
            t.numberBox = digit;
            // Its number read between its line and the run beside it, a bracket with one hook is a whole bracket,
            // unless the number is already another bracket's: then the half is a piece of that one.
            const bool numbered = std::any_of(m_tuplets.begin(), m_tuplets.end(), [&](const CTuplet& other) {
                return &other != &t && other.IsComplete() && other.origin != CTuplet::kHalf &&
                       !IsRectEmpty32(other.numberBox) && Intersect(other.numberBox, digit);
            });
            t.origin = numbered ? CTuplet::kHalf : CTuplet::kFromSeedRun;
            break;
        }
    }
}

// Returns true when the arc is to count as a tuplet bracket, either because a stored tuplet spans
// it or because a number reads at its apex or centre and a new tuplet is stored.
bool CLongSymbolLocalizer::ArcAsTupletBracket(const CArcheInfo& arc) {
    const TStaveFigures& f = F();
    const TRect32& b = arc.bounds;
    const TRect32 test{b.left - f.T, b.top, b.right + f.T, b.bottom};
    // The first complete tuplet overlapping the widened arc settles the matter: true if it covers
    // the arc's whole width, false otherwise, with nothing read or added.
    for (const CTuplet& t : m_tuplets)
        if (t.IsComplete() && t.Overlaps(test))
            return t.box.left <= b.left && t.box.right >= b.right;
    const int direction = arc.under ? 1 : -1;
    TRect32 box{arc.seed.left, 0, arc.seed.right, 0};
    if (arc.under) {
        box.bottom = arc.seed.top;
        box.top = box.bottom - 2 * f.d;
    } else {
        box.top = arc.seed.bottom;
        box.bottom = box.top + 2 * f.d;
    }
    TRect32 digit{};
    int number = ReadNumber(digit, box);
    if (number < 0) {
        const int width = b.right - b.left;
        const int height = b.bottom - b.top;
        // The second attempt covers the middle quarter of the width and middle half of the height:
        // bounds of 80 by 40 give a box of 20 by 20.
        const TRect32 centre{CentreX(b) - width / 8, b.top + height / 4, CentreX(b) + width / 8, b.bottom - height / 4};
        number = ReadNumber(digit, centre);
    }
    if (number < 0)
        return false;
    if (arc.stave < 0 || arc.stave >= static_cast<int>(m_staves.size()))
        return false;
    // A curved bracket's number stands beyond the stave's outer line on the curve's side; what reads as a digit
    // between the lines is a note's stem and head under a slur.
    const TStaveFigures& own = m_staves[static_cast<std::size_t>(arc.stave)];
    const int xm = CentreX(digit);
    if (arc.under ? digit.top <= own.Bottom(xm) : digit.bottom >= own.Top(xm))
        return false;
    CTuplet tuplet;
    tuplet.direction = direction;
    // The parts run from the widened ends to the seed, the flat piece at the apex. When the seed
    // reaches as far as the widened end, a part one column wide stands in so that both sides
    // exist.
    tuplet.SetLeftPart(test.left < arc.seed.left ? TRect32{test.left, b.top, arc.seed.left, b.bottom}
                                                 : TRect32{test.left, b.top, test.left + 1, b.bottom});
    tuplet.SetRightPart(arc.seed.right < test.right ? TRect32{arc.seed.right, b.top, test.right, b.bottom}
                                                    : TRect32{test.right - 1, b.top, test.right, b.bottom});
    tuplet.stave = AssignStave(arc.stave, direction, box.left, CentreY(box));
    tuplet.number = number;
    tuplet.numberBox = digit;
    tuplet.origin = CTuplet::kFromCurve;
    m_tuplets.push_back(tuplet);
    return true;
}

// Tells whether another entry for the same stave and direction takes precedence over entry i.
// Nothing is removed from the list, so the answer depends on the entries' order staying as it is.
bool CLongSymbolLocalizer::IsDuplicateTuplet(std::size_t i) const {
    const CTuplet& t = m_tuplets[i];
    for (std::size_t j = 0; j < m_tuplets.size(); ++j) {
        if (j == i)
            continue;
        const CTuplet& o = m_tuplets[j];
        if (o.stave != t.stave || o.direction != t.direction)
            continue;
        bool counts = false;
        // A bracket from a seed run yields only to an earlier one of its kind, and a beam's number
        // also to seed runs and halves. A curve yields to every other origin and to earlier
        // curves. The index test keeps two equal entries from ruling each other out.
        switch (t.origin) {
            case CTuplet::kFromSeedRun:
                counts = o.origin == CTuplet::kFromSeedRun && j < i;
                break;
            case CTuplet::kFromBeam:
                counts = o.origin == CTuplet::kFromSeedRun || o.origin == CTuplet::kHalf ||
                         (o.origin == CTuplet::kFromBeam && j < i);
                break;
            default:
                counts = o.origin != CTuplet::kFromCurve || j < i;
                break;
        }
        if (!counts)
            continue;
        // Number boxes are the closer test and are used when both entries have one; otherwise the
        // whole boxes are compared.
        const bool numbers = !IsRectEmpty32(t.numberBox) && !IsRectEmpty32(o.numberBox);
        if (numbers ? Intersect(t.numberBox, o.numberBox) : Intersect(t.box, o.box))
            return true;
    }
    return false;
}

// Passes on the complete tuplets of one origin per call, in list order, leaving the list
// unchanged. Duplicates are judged against all origins, not just the one being handed over.
void CLongSymbolLocalizer::HandOverTuplets(ISymbolHandOver& builder, int cursor, int origin) {
    for (std::size_t i = 0; i < m_tuplets.size(); ++i) {
        const CTuplet& t = m_tuplets[i];
        if (!t.IsComplete() || t.origin != origin || IsDuplicateTuplet(i) || m_pageLocalizer.TouchesLongPedal(t.box))
            continue;
        // An 8 that belongs to an octave line is its text, not a tuplet.
        if (t.number == 8 && m_pageLocalizer.IsOctaveLineText(t.numberBox))
            continue;
        // A stave index outside the table gives height 0, so the rectangle is then not extended
        // towards the notes.
        const int H = t.stave >= 0 && t.stave < static_cast<int>(m_staves.size())
                          ? m_staves[static_cast<std::size_t>(t.stave)].H
                          : 0;
        t.MakeScoreObject(builder, cursor, H);
    }
}

void CTuplet::MakeScoreObject(ISymbolHandOver& builder, int cursor, int staveHeight) const {
    // Nothing is added when the builder cannot select the tuplet's stave.
    if (!builder.SelectStave(cursor, stave))
        return;
    // The rectangle starts at the edge away from the notes and reaches half a stave height past
    // the other edge. For a tuplet below the notes top is therefore greater than bottom: a box
    // from 200 to 220 with height 80 gives top 220 and bottom 160, while above the notes it gives
    // 200 and 260.
    const TRect32 rect = direction > 0 ? TRect32{box.left, box.bottom, box.right, box.top - staveHeight / 2}
                                       : TRect32{box.left, box.top, box.right, box.bottom + staveHeight / 2};
    builder.AddTuplet(cursor, rect, number);
}

}  // namespace corv
