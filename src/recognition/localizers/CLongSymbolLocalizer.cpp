// The long-symbol localizer's page search: the region of each stave, the seed runs found in it from the top down
// and from the bottom up, the post-pass over the page's arcs and the hand-over to the score builder.

#include "recognition/localizers/CLongSymbolLocalizer.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CSymbol.h"
#include "recognition/localizers/ISymbolHandOver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {

// Without set-up parameters the figures come from the table entry alone and the stave stays
// invalid. It is then never scanned, but its top line, height and skew still place the region
// borders of its neighbours.
TStaveFigures StaveFiguresOf(const TSystemTable& staves, int i, CPageLocalizer& localizer) {
    TStaveFigures f;
    const TStaveEntry& entry = staves.entries[static_cast<std::size_t>(i)];
    const CStaveParams& params = localizer.GetStemTable(i).Params();
    f.entry = &entry;
    f.leftX = entry.leftX;
    f.rightX = entry.rightX;
    f.y0 = entry.samples[0].y[0];
    f.splitFlags = entry.splitFlags;
    f.s = entry.spacing;
    f.d = entry.spacing;
    const int samples = std::clamp(entry.sampleCount, 0, kMaxSamples);
    if (params.setUp) {
        f.T = params.openHeadWidth;
        f.W = params.filledHeadWidth;
        f.B = params.beamThickness;
        f.H = params.staveHeight;
        f.k = params.lineSlope;
    } else if (samples > 0) {
        // The height runs from the first to the last line of the first sample, and the skew is the
        // top line's rise over the stave width. A top line at row 100 on the left and 110 on the
        // right of a stave 1000 pixels wide gives k = 0.01.
        const TStaveSample& first = entry.samples[0];
        f.H = first.y[static_cast<std::size_t>(std::clamp(first.lineCount, 1, kMaxSampleLines) - 1)] - first.y[0];
        if (samples > 1 && entry.rightX > entry.leftX)
            f.k = static_cast<double>(entry.samples[static_cast<std::size_t>(samples - 1)].y[0] - first.y[0]) /
                  (entry.rightX - entry.leftX);
    }
    f.valid = params.setUp && f.T > 0 && f.B > 0 && f.H > 0 && f.d > 0 && samples > 0;
    return f;
}

// Only the image's address is kept, so the image must outlive the search. Held candidates are left
// as they are.
void CLongSymbolLocalizer::SetUpPage(const CRleImage& image, std::vector<TStaveFigures> staves) {
    m_image = &image;
    m_staves = std::move(staves);
    m_stave = 0;
}

// An index outside the page is moved to the nearest stave. With no staves the index becomes 0, and
// F() must not be called.
void CLongSymbolLocalizer::SelectStave(int stave) {
    m_stave = std::clamp(stave, 0, std::max(0, static_cast<int>(m_staves.size()) - 1));
}

void CLongSymbolLocalizer::Localize(const CRleImage& image, const TSystemTable& staves) {
    try {
        std::vector<TStaveFigures> figures;
        for (int i = 0; i < std::clamp(staves.count, 0, kMaxStaves); ++i)
            figures.push_back(StaveFiguresOf(staves, i, m_pageLocalizer));
        // The figures of all staves must be in place before the first region is computed, because
        // StaveRegion reads the staves above and below.
        SetUpPage(image, std::move(figures));
        if (m_tupletsOn)
            BeamTupletPass();
        for (int i = 0; i < static_cast<int>(m_staves.size()); ++i) {
            if (!m_staves[static_cast<std::size_t>(i)].valid)
                continue;
            SelectStave(i);
            ScanStaveRegion(StaveRegion(i));
        }
        // Pruning compares arcs across the whole page, so it waits until the last stave has been
        // scanned.
        PruneArcs();
        if (m_tupletsOn)
            CompleteHalfTuplets();
    } catch (...) {
        // A page that ends here keeps no half-searched candidates.
        RemoveAll();
        throw;
    }
}

// Borders are measured at the stave's left edge only. With a neighbour above whose bottom line is
// at 240 and this top line at 300, both regions meet at row 270 without sharing a row. A lone
// stave with its top line at 200 and H = 40 gets rows 120 to 320. Nonzero split flags cut the tie
// to the stave above, for this region's top and for that stave's bottom alike.
TRect32 CLongSymbolLocalizer::StaveRegion(int i) const {
    const TStaveFigures& f = m_staves[static_cast<std::size_t>(i)];
    const int last = static_cast<int>(m_staves.size()) - 1;
    const int x0 = f.leftX;
    TRect32 region{x0, 0, f.rightX, 0};
    if (i == 0 || f.splitFlags != 0) {
        region.top = std::max(0, f.Top(x0) - 2 * f.H);
    } else {
        const TStaveFigures& above = m_staves[static_cast<std::size_t>(i - 1)];
        region.top = (above.Bottom(x0) + f.Top(x0)) / 2;
    }
    if (i == last || m_staves[static_cast<std::size_t>(i + 1)].splitFlags != 0) {
        region.bottom = std::min(m_image->Height(), f.Top(x0) + 3 * f.H);
    } else {
        const TStaveFigures& below = m_staves[static_cast<std::size_t>(i + 1)];
        region.bottom = (f.Bottom(x0) + below.Top(x0)) / 2;
    }
    return region;
}

void CLongSymbolLocalizer::ScanStaveRegion(const TRect32& wanted) {
    // Clipped to the page before it is profiled: a region reaching outside would give no profile at all.
    TRect32 region = wanted;
    ClipRect(region, m_image->Width(), m_image->Height());
    if (IsRectEmpty32(region))
        return;
    const std::vector<int> profile = RowProfileOf(*m_image, region).counts;
    if (profile.size() != static_cast<std::size_t>(region.bottom - region.top))
        return;
    const int T = F().T;
    const auto walkRow = [&](int row, bool topDown) {
        // A row with no more than T black pixels cannot hold a run longer than T, so its runs need
        // not be walked.
        if (profile[static_cast<std::size_t>(row - region.top)] <= T)
            return;
        int x = region.left;
        while (x < region.right) {
            int start = 0;
            int end = 0;
            const int kind = m_image->GetRowRun(x, row, start, end);
            // A run that does not advance past x would keep this loop going forever.
            if (end <= x)
                break;
            if (kind == kRunBlack && end - start > T) {
                if (topDown)
                    m_halfHeadWidth = T / 2;
                // The seed starts as one row with top equal to bottom, its right edge one past the
                // run's last pixel. With T = 20 a run from 100 to 121 qualifies and one from 100
                // to 120 does not.
                TRect32 seed{start, row, end, row};
                TrySeedRun(seed, topDown);
            }
            x = end;
        }
    };
    // The whole top-down scan comes first, so the bottom-up scan meets the candidates it stored
    // and TrySeedRun turns down seeds that overlap them.
    for (int row = region.top; row < region.bottom; ++row)
        walkRow(row, true);
    // The bottom-up scan leaves the region's first row alone.
    for (int row = region.bottom - 1; row > region.top; --row)
        walkRow(row, false);
}

// False means the run was turned down before any search. True only says that it was tried, not
// that a candidate was kept.
bool CLongSymbolLocalizer::TrySeedRun(TRect32& seed, bool topDown) {
    const TStaveFigures& f = F();
    const int row = seed.top;
    TStaveLines lines;
    lines.x = (seed.left + seed.right) / 2;
    InterpolateStaveLines(lines, *f.entry);
    // For a line spacing of 20 this gives (4 + 2) / 2 = 3 rows either side of a staff line.
    const int tolerance = (f.s / 5 + 2) / 2;
    for (int j = 0; j < std::clamp(lines.lineCount, 0, kMaxSampleLines); ++j)
        if (std::abs(row - lines.y[static_cast<std::size_t>(j)]) <= tolerance)
            return false;  // a piece of a staff line
    // A thick stroke yields a long run on several rows. Once a candidate's seed box covers them,
    // the later runs are not searched again.
    for (const CArcheInfo& arc : m_arcs)
        if (arc.seed.top <= row && row <= arc.seed.bottom && seed.left <= arc.seed.right && seed.right >= arc.seed.left)
            return false;
    // The result is ignored: a run taken as a volta line still goes through the tests below.
    if (topDown)
        TryVolta(seed);
    if (topDown && m_tupletsOn) {
        const int xm = (seed.left + seed.right) / 2;
        if (row < f.Top(xm) || row > f.Bottom(xm))
            TryTupletBracket(seed);
    }
    // Hairpins are tried before arcs, and the first success ends the search, so one run is not
    // kept as both a wedge and an arc.
    if (TryCrescendo(seed) || TryDiminuendo(seed))
        return true;
    TryArc(seed, topDown);
    return true;
}

// Only arcs of opposite curvature are compared, and hairpins are left out. A pair sharing an end
// is removed whole, while an under arc of the first stave lying wholly above its top line is
// removed after clearing the over arcs inside it.
void CLongSymbolLocalizer::PruneArcs() {
    const auto topOfStave0 = [&](int x) { return m_staves.empty() ? 0 : m_staves[0].Top(x); };
    std::size_t i = 0;
    while (i < m_arcs.size()) {
        if (m_arcs[i].IsHairpin()) {
            ++i;
            continue;
        }
        const CArcheInfo& r = m_arcs[i];
        const bool flagged = r.stave == 0 && r.under && r.seed.bottom < topOfStave0(r.seed.left);
        bool removedPair = false;
        for (std::size_t j = i + 1; j < m_arcs.size();) {
            const CArcheInfo& s = m_arcs[j];
            if (s.IsHairpin() || s.under == m_arcs[i].under) {
                ++j;
                continue;
            }
            const CArcheInfo& rr = m_arcs[i];
            if (flagged) {
                // The other arc must lie strictly between this arc's ends and its seed box must
                // end higher up.
                if (s.seed.bottom < rr.seed.bottom && s.seed.left > rr.leftEnd.x && s.seed.right < rr.rightEnd.x) {
                    m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(j));
                    continue;
                }
                ++j;
                continue;
            }
            const double leftGap = std::hypot(rr.leftEnd.x - s.leftEnd.x, rr.leftEnd.y - s.leftEnd.y);
            const double rightGap = std::hypot(rr.rightEnd.x - s.rightEnd.x, rr.rightEnd.y - s.rightEnd.y);
            // One close pair of ends is enough. Ends at (100, 50) and (105, 58) are about 9.4
            // pixels apart, so both arcs go. The limit is in pixels and does not scale with the
            // stave.
            if (leftGap < 10 || rightGap < 10) {
                // A closed outline, not two curves.
                m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(j));
                m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(i));
                removedPair = true;
                break;
            }
            ++j;
        }
        if (removedPair)
            continue;  // the arc now standing at i is the next R
        if (flagged) {
            m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

// Evaluated at hand-over and not stored, so a skipped candidate stays in the list and is passed
// over in both passes.
bool CLongSymbolLocalizer::ShouldSkip(std::size_t i) const {
    const CArcheInfo& arc = m_arcs[i];
    return (m_tupletsOn && IsInTupletBox(arc.bounds)) || m_pageLocalizer.IsStemMarkOrFermata(arc.bounds) ||
           IsCoveredHairpin(i);
}

void CLongSymbolLocalizer::MakeScoreObjects(ISymbolHandOver& builder, int cursor) {
    // The hand-over mode travels with each call (slurs allowed or not); nothing shared with other workers changes.
    for (std::size_t i = 0; i < m_arcs.size(); ++i)
        if (!ShouldSkip(i))
            m_arcs[i].MakeScoreObject(builder, cursor, false);
    for (std::size_t i = 0; i < m_arcs.size(); ++i) {
        CArcheInfo& arc = m_arcs[i];
        // The long-pedal test applies only here, so it does not hold back what the first pass
        // already handed over.
        if (arc.handedOver || m_pageLocalizer.TouchesLongPedal(arc.bounds))
            continue;
        bool tieAbove = false;
        bool tieBelow = false;
        for (std::size_t j = 0; j < m_arcs.size() && !(tieAbove && tieBelow); ++j) {
            const CArcheInfo& other = m_arcs[j];
            // Only ties of the same stave whose x ranges overlap or touch count as neighbours.
            if (j == i || other.kind != CArcheInfo::kTie || other.stave != arc.stave ||
                !(arc.bounds.left <= other.bounds.right && arc.bounds.right >= other.bounds.left))
                continue;
            tieAbove = tieAbove || other.seed.top < arc.seed.top;
            tieBelow = tieBelow || other.seed.bottom > arc.seed.bottom;
        }
        if (ShouldSkip(i))
            continue;
        // An arc with its seed at row 100 between ties seeded at 80 and 120 may only become a tie.
        // With one of them absent, a slur is allowed too.
        arc.MakeScoreObject(builder, cursor, !(tieAbove && tieBelow));
    }
    // Brackets read from a seed run first, then numbers over beams, then numbers over curved brackets.
    for (const int origin : {CTuplet::kFromSeedRun, CTuplet::kFromBeam, CTuplet::kFromCurve})
        HandOverTuplets(builder, cursor, origin);
    HandOverEndings(builder, cursor);
}

// The seed box gives the curved side and the ends give the open side. An over arc with seed top 80
// and ends at rows 95 and 102 gets rows 80 to 102. Call it again after moving an end or the seed
// box.
void CArcheInfo::RecomputeBounds() {
    bounds.left = leftEnd.x;
    bounds.right = rightEnd.x;
    if (under) {
        bounds.bottom = seed.bottom;
        bounds.top = std::min(leftEnd.y, rightEnd.y);
    } else {
        bounds.top = seed.top;
        bounds.bottom = std::max(leftEnd.y, rightEnd.y);
    }
}

// When the builder refuses the stave, `handedOver` keeps its value, so a candidate refused in the
// first pass is tried again in the second.
void CArcheInfo::MakeScoreObject(ISymbolHandOver& builder, int cursor, bool slursAllowed) {
    if (!builder.SelectStave(cursor, stave))
        return;
    if (IsHairpin()) {
        // A hairpin goes over as its seed box, whatever `slursAllowed` says, and counts as handed
        // over at once. An arc counts only when the builder reports that it made something.
        builder.AddHairpin(cursor, seed, kind == kCrescendo);
        handedOver = 1;
        return;
    }
    const int middleX = (seed.left + seed.right) / 2;
    handedOver = builder.AddArc(cursor, leftEnd.x, leftEnd.y, rightEnd.x, rightEnd.y, middleX, under != 0, bounds.top,
                                bounds.bottom, slursAllowed, kind)
                     ? 1
                     : 0;
}

}  // namespace corv
