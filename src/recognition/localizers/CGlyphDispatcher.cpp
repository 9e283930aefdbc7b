// The glyph dispatcher: the bands of the page, cutting a band into boxes, the single pass and the pairs.

#include "recognition/localizers/CGlyphDispatcher.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/driver/WavyLine.h"
#include "recognition/localizers/CHeadRows.h"
#include "recognition/localizers/CNoteHeadLocator.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CRestRecognizer.h"
#include "recognition/localizers/CSymbolMatcher.h"
#include "recognition/notes/CMidStaveBlockTest.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace corv {

namespace {

// A band's profile along its rows (or columns) into `counts`, grown as needed; a rectangle that does not lie
// wholly in the image reads zeros. Answers the least count.
int ProfileOf(const CRleImage& image, const TRect32& rect, bool rows, std::vector<int>& counts) {
    const int n = std::max(0, rows ? rect.bottom - rect.top : rect.right - rect.left);
    int min = 0;
    int max = 0;
    int mean = 0;
    const bool inside = rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
                        rect.right <= image.Width() && rect.bottom <= image.Height();
    if (!inside) {
        counts.assign(static_cast<std::size_t>(n), 0);
        return 0;
    }
    const TRleRect r = RectToRleRect(rect);
    if (rows)
        image.RowProfile(r, min, max, mean, counts);
    else
        image.ColumnProfile(r, min, max, mean, counts);
    return min;
}

// The row runs of a profile: a run starts at a row with more than one black pixel and goes on while rows hold
// ink. Each is [first, last] of the profile's indexes.
std::vector<std::pair<int, int>> InkRuns(const std::vector<int>& counts) {
    std::vector<std::pair<int, int>> runs;
    const int n = static_cast<int>(counts.size());
    for (int i = 0; i < n;) {
        if (counts[static_cast<std::size_t>(i)] <= 1) {
            ++i;
            continue;
        }
        int end = i;
        while (end + 1 < n && counts[static_cast<std::size_t>(end + 1)] > 0)
            ++end;
        runs.emplace_back(i, end);
        i = end + 1;
    }
    return runs;
}

// Page stave geometry of the bands: the height from top to bottom line at the first sample, the highest top
// line and the lowest bottom line of the first and last samples.
struct TStaveSpan {
    int height;
    int top;
    int bottom;
};

TStaveSpan SpanOf(const TStaveEntry& entry) {
    const TStaveSample& first = entry.samples[0];
    const TStaveSample& last =
        entry.samples[static_cast<std::size_t>(std::clamp(entry.sampleCount, 1, kMaxSamples) - 1)];
    const auto bottomLine = [](const TStaveSample& s) {
        return s.y[static_cast<std::size_t>(std::clamp(s.lineCount, 1, kMaxSampleLines) - 1)];
    };
    return {bottomLine(first) - first.y[0], std::min(first.y[0], last.y[0]),
            std::max(bottomLine(first), bottomLine(last))};
}

// How far the ink of the stave's bottom line reaches below its centre (`below`; the rows from the centre row to
// the first white row), or that of its top line above its centre (the rows from the first black row to the
// centre), the most of what the line shows at a quarter, half and three quarters of the stave's width. A column
// where the ink runs on for half a space (a stem, a head or a barline on the line) or the line is broken shows
// nothing; 0 when no column shows the line.
int LineInkBeyondCentre(const CRleImage& image, const TStaveEntry& entry, bool below) {
    int reach = 0;
    for (int quarter = 1; quarter <= 3; ++quarter) {
        TStaveLines lines;
        lines.x = entry.leftX + (entry.rightX - entry.leftX) * quarter / 4;
        InterpolateStaveLines(lines, entry);
        const int y =
            below ? lines.y[static_cast<std::size_t>(std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1)] : lines.y[0];
        int start = 0;
        int end = 0;
        if (image.GetColumnRun(y, lines.x, start, end) != kRunBlack || end - start > entry.spacing / 2)
            continue;
        reach = std::max(reach, below ? end - y : y - start);
    }
    return reach;
}

bool Contains(const TRect32& outer, const TRect32& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool CornerInside(const TRect32& a, const TRect32& b) {
    const auto inside = [&b](int x, int y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; };
    return inside(a.left, a.top) || inside(a.right, a.top) || inside(a.left, a.bottom) || inside(a.right, a.bottom);
}

TRect32 Bounding(const TRect32& a, const TRect32& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

CGlyphDispatcher::CGlyphDispatcher(const CRleImage& image, const TSystemTable& staves, CPageLocalizer& localizer,
                                   bool pedals)
    : m_image(image),
      m_staves(staves),
      m_localizer(localizer),
      m_pedals(pedals),
      m_pageWidth(image.Width()),
      m_pageHeight(image.Height()),
      m_measureRepeat(std::make_unique<CMidStaveBlockTest>()) {
    m_measureRepeat->Init(image, staves);
    m_columns.reserve(static_cast<std::size_t>(std::max(0, m_pageWidth)));
    m_boxes.reserve(kInitialBoxes);
}

CGlyphDispatcher::~CGlyphDispatcher() = default;

void CGlyphDispatcher::Run(const std::function<bool()>& cancelled) {
    const int n = m_staves.count;
    if (n <= 0)
        return;  // no stave to measure the spaces by
    for (int pass = 0; pass <= 2 * n; ++pass) {
        const bool staveBand = pass % 2 == 1;
        if (!(m_flags & (staveBand ? kStaveBands : kSpaceBands)))
            continue;
        // The staves that bound the band and its rows.
        const int above = staveBand ? pass / 2 : pass / 2 - 1;  // -1 above the first stave
        const int below = pass / 2;                             // n below the last
        TRect32 band{std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::min(), m_pageHeight};
        int height = 0;
        int bounding = 0;
        for (int k : {above, below}) {
            if (k < 0 || k >= n)
                continue;
            const TStaveEntry& entry = m_staves.entries[static_cast<std::size_t>(k)];
            band.left = std::min(band.left, entry.leftX);
            band.right = std::max(band.right, entry.rightX + 1);
            height += SpanOf(entry).height;
            ++bounding;
            if (staveBand)
                break;
        }
        height /= std::max(1, bounding);
        if (staveBand) {
            const TStaveSpan span = SpanOf(m_staves.entries[static_cast<std::size_t>(above)]);
            band.top = std::max(0, span.top - height / 2);
            band.bottom = std::min(m_pageHeight, span.bottom + height / 2);
        } else if (m_flags & kSymbols) {
            // The matcher grows a box along any ink it touches: a box holding the rows of a staff line would run
            // along the line to four spaces, and the reach it is refused at, remembered as examined, would hide
            // every mark under it. Its spaces leave the lines' ink out, and one row more: a stem hanging from the
            // line then meets that row as a thin stroke, which the matcher does not follow up into the stave.
            if (above >= 0) {
                const TStaveEntry& entry = m_staves.entries[static_cast<std::size_t>(above)];
                band.top = SpanOf(entry).bottom + LineInkBeyondCentre(m_image, entry, true) + 1;
            }
            if (below < n) {
                const TStaveEntry& entry = m_staves.entries[static_cast<std::size_t>(below)];
                band.bottom = SpanOf(entry).top - LineInkBeyondCentre(m_image, entry, false) - 1;
            }
        } else {
            if (above >= 0)
                band.top = SpanOf(m_staves.entries[static_cast<std::size_t>(above)]).bottom;
            if (below < n)
                band.bottom = SpanOf(m_staves.entries[static_cast<std::size_t>(below)]).top;
        }
        band.left = std::max(0, band.left);
        band.right = std::min(m_pageWidth, band.right);
        if (band.left < band.right && band.top < band.bottom)
            CutBand(band, height / 2);
    }
    if (cancelled && cancelled())
        return;

    if (m_flags & kRests)
        m_rests = std::make_unique<CRestRecognizer>(m_image, m_staves);
    if ((m_flags & kNoteHeads) && m_headRows) {
        m_noteHeads = std::make_unique<CNoteHeadLocator>();
        m_noteHeads->Init(m_image, m_staves);
    }
    if (m_flags & kSymbols)
        m_matcher = std::make_unique<CSymbolMatcher>(m_image, m_staves, m_localizer, m_pedals);
    if (m_flags & kMeasureRepeats)
        m_measureRepeat->SetContext(m_image, m_staves);
    int spaces = 0;
    for (int k = 0; k < n; ++k)
        spaces += m_staves.entries[static_cast<std::size_t>(k)].spacing;
    m_meanSpace = spaces / n;
    SinglePass();
    if ((m_flags & kPairs) && !(cancelled && cancelled()))
        PairPass(cancelled);
    if (m_matcher)
        m_matcher->Release();
    m_matcher.reset();
    m_rests.reset();
    m_noteHeads.reset();
}

void CGlyphDispatcher::CutBand(const TRect32& band, int window) {
    // The column profile as differences to the right neighbour, each rise and each fall summed into one entry.
    ProfileOf(m_image, band, false, m_columns);
    const int n = static_cast<int>(m_columns.size());
    std::vector<int>& d = m_columns;
    for (int i = 0; i + 1 < n; ++i)
        d[static_cast<std::size_t>(i)] = d[static_cast<std::size_t>(i + 1)] - d[static_cast<std::size_t>(i)];
    if (n > 0)
        d[static_cast<std::size_t>(n - 1)] = 0;
    for (int i = 0; i < n;) {
        const int sign = d[static_cast<std::size_t>(i)] > 0 ? 1 : d[static_cast<std::size_t>(i)] < 0 ? -1 : 0;
        if (sign == 0) {
            ++i;
            continue;
        }
        int end = i;
        int sum = d[static_cast<std::size_t>(i)];
        while (end + 1 < n &&
               (sign > 0 ? d[static_cast<std::size_t>(end + 1)] > 0 : d[static_cast<std::size_t>(end + 1)] < 0)) {
            ++end;
            sum += d[static_cast<std::size_t>(end)];
        }
        for (int k = i; k <= end; ++k)
            d[static_cast<std::size_t>(k)] = 0;
        d[static_cast<std::size_t>(sign > 0 ? i : end)] = sum;
        i = end + 1;
    }

    // Strips: from a rise to the fall within the window that brings the ink nearest back to what it was.
    for (int b = 0; b < n;) {
        if (d[static_cast<std::size_t>(b)] <= 3) {
            ++b;
            continue;
        }
        const int start = b;
        int end = start;
        int sum = d[static_cast<std::size_t>(start)];
        int nearest = std::abs(sum);
        int crossing = start;
        for (int k = start + 1; k < std::min(n, start + window); ++k) {
            sum += d[static_cast<std::size_t>(k)];
            if (d[static_cast<std::size_t>(k)] < 0 && sum <= 0 && crossing == start)
                crossing = k;
            if (d[static_cast<std::size_t>(k)] < 0 && std::abs(sum) < nearest) {
                nearest = std::abs(sum);
                end = k;
            }
        }
        // A rise whose fall overshoots it (ink that began left of it, a stroke running on from the last strip,
        // falls away with its own) still gets a strip, to the fall that takes the rise back, or the glyph there is
        // never offered. The scan then goes on right after the rise, as it would without that strip.
        const bool overshot = end == start && crossing > start + 1;
        if (overshot)
            end = crossing;
        if (end > start + 1) {
            const TRect32 strip{band.left + start, band.top, band.left + end + 1, band.bottom};
            ProfileOf(m_image, strip, true, m_stripRows);
            for (const auto& [r0, r1] : InkRuns(m_stripRows)) {
                const TRect32 sub{strip.left, strip.top + r0, strip.right, strip.top + r1 + 1};
                const int m = ProfileOf(m_image, sub, false, m_subColumns);
                const int columns = static_cast<int>(m_subColumns.size());
                for (int c = 0; c < columns;) {
                    if (m_subColumns[static_cast<std::size_t>(c)] <= m + 2) {
                        ++c;
                        continue;
                    }
                    int last = c;
                    while (last + 1 < columns && m_subColumns[static_cast<std::size_t>(last + 1)] >= m + 2)
                        ++last;
                    const TRect32 piece{sub.left + c, sub.top, sub.left + last + 1, sub.bottom};
                    ProfileOf(m_image, piece, true, m_pieceRows);
                    for (const auto& [p0, p1] : InkRuns(m_pieceRows))
                        MergeBox({piece.left, piece.top + p0, piece.right - 1, piece.top + p1});
                    c = last + 1;
                }
            }
        }
        b = overshot ? start + 1 : (start + end) / 2 + 1;
    }
}

void CGlyphDispatcher::MergeBox(TRect32 box) {
    for (std::size_t i = 0; i < m_boxes.size();) {
        const TRect32& held = m_boxes[i].rect;
        if (CornerInside(held, box) || CornerInside(box, held)) {
            box = Bounding(held, box);
            m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;  // the joined box may now overlap a box passed before
            continue;
        }
        ++i;
    }
    if (m_boxes.size() == m_boxes.capacity())
        m_boxes.reserve(m_boxes.size() + kGrowBoxes);
    m_boxes.push_back({box, false});
}

int CGlyphDispatcher::NearestStave(const TRect32& box) const {
    const long x = (box.left + box.right) / 2;
    const long y = (box.top + box.bottom) / 2;
    int nearest = 0;
    long best = std::numeric_limits<long>::max();
    for (int k = 0; k < m_staves.count; ++k) {
        const TStaveEntry& entry = m_staves.entries[static_cast<std::size_t>(k)];
        const TStaveSample& first = entry.samples[0];
        const TStaveSample& last =
            entry.samples[static_cast<std::size_t>(std::clamp(entry.sampleCount, 1, kMaxSamples) - 1)];
        const auto middleOf = [](const TStaveSample& s) {
            return (s.y[0] + s.y[static_cast<std::size_t>(std::clamp(s.lineCount, 1, kMaxSampleLines) - 1)]) / 2;
        };
        long distance = 0;
        if (x < first.x) {
            const long dx = x - first.x;
            const long dy = y - middleOf(first);
            distance = dx * dx + dy * dy;
        } else if (x > last.x) {
            const long dx = x - last.x;
            const long dy = y - middleOf(last);
            distance = dx * dx + dy * dy;
        } else {
            const long dy = y - (middleOf(first) + middleOf(last)) / 2;
            distance = dy * dy;
        }
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

bool CGlyphDispatcher::TryBox(TRect32& box) {
    const int stave = NearestStave(box);
    if (m_rests && TryRest(box, stave))
        return true;
    if (m_noteHeads && TryNoteHeads(box, stave))
        return true;
    if ((m_flags & kArpeggios) && TryArpeggioPiece(box, stave))
        return true;
    if (m_matcher) {
        const TRect32 copy = box;
        if (m_matcher->Match(copy, stave))
            return true;
    }
    if ((m_flags & kMeasureRepeats) && m_measureRepeat->Test(stave, box)) {
        // A weak block leaves the builder to check that the measure holds nothing else. The box becomes the
        // block, so that the pieces of the sign inside it are taken with it.
        box = m_measureRepeat->Block();
        m_localizer.MeasureRepeats().AddData(stave, box, m_measureRepeat->Weak() ? 1 : 0);
        return true;
    }
    return false;
}

bool CGlyphDispatcher::TryRest(TRect32& box, int stave) {
    TRect32 attempt = box;
    int kind = 0;
    int score = 0;
    int taken = 0;
    std::ptrdiff_t joined = -1;
    while (m_rests->Recognize(attempt, stave, kind, score)) {
        box = attempt;
        taken = kind;
        if (joined >= 0)
            m_boxes[static_cast<std::size_t>(joined)].consumed = true;
        joined = -1;
        if (kind < CRestRecognizer::kEighth)
            break;
        // A flagged rest may have been cut apart at its flag: the first free box just above joins it.
        const int w = box.right - box.left + 1;
        const int h = box.bottom - box.top + 1;
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            const TRect32& r = m_boxes[i].rect;
            if (m_boxes[i].consumed || Contains(box, r))
                continue;
            if (r.left >= box.left - w / 2 && r.right <= box.right + w / 2 && r.bottom <= box.top &&
                box.top - r.bottom < h / 2) {
                joined = static_cast<std::ptrdiff_t>(i);
                break;
            }
        }
        if (joined < 0)
            break;
        attempt = Bounding(box, m_boxes[static_cast<std::size_t>(joined)].rect);
    }
    if (taken == 0)
        return false;
    try {
        m_localizer.GetStemTable(stave);
        m_localizer.Rests().AddRest(stave, box, taken);
    } catch (const CLocExc&) {
        // The box stays taken; the rest is lost with the stave that could not be served.
    }
    return true;
}

bool CGlyphDispatcher::TryNoteHeads(const TRect32& box, int stave) {
    try {
        const CStaveParams& params = m_localizer.GetStemTable(stave).Params();
        int result = 0;
        const TRect32 glyph{box.left, box.top, box.right + 1, box.bottom + 1};
        if (!m_noteHeads->LocateHeads(glyph, stave, result, params))
            return false;
        return m_headRows->AddHeadRow(stave, *m_noteHeads);
    } catch (const CLocExc&) {
        return false;
    }
}

bool CGlyphDispatcher::TryArpeggioPiece(TRect32& box, int stave) {
    int size = 0;
    try {
        size = m_localizer.GetStemTable(stave).Params().staveHeight;
    } catch (const CLocExc&) {
        return false;
    }
    // The test traces the line's two edges through a profile of one value per page column (left edges first,
    // then right edges): the traced height stays within half of it.
    TWavyRegion region{box.left, box.top, box.right + 1, box.bottom + 1};
    if (!IsArpeggioPiece(m_image, region, m_pageWidth, size / 4))
        return false;
    box = {region.left, region.top, region.right, region.bottom};
    m_localizer.Arpeggios().AddLine(box, stave);
    return true;
}

void CGlyphDispatcher::SinglePass() {
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        TBox& b = m_boxes[i];
        if (b.consumed || b.rect.right == b.rect.left || b.rect.bottom == b.rect.top)
            continue;
        TRect32 box = b.rect;
        if (TryBox(box))
            m_boxes[i].consumed = true;
    }
}

void CGlyphDispatcher::ConsumeInside(const TRect32& area) {
    for (TBox& b : m_boxes)
        if (!b.consumed && Contains(area, b.rect))
            b.consumed = true;
}

void CGlyphDispatcher::PairPass(const std::function<bool()>& cancelled) {
    std::erase_if(m_boxes, [](const TBox& b) { return b.consumed; });
    const int limit = 4 * m_meanSpace;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < m_boxes.size() && !m_boxes[i].consumed; ++j) {
            if (m_boxes[j].consumed)
                continue;
            const TRect32& a = m_boxes[i].rect;
            const TRect32& b = m_boxes[j].rect;
            if (Contains(a, b) || Contains(b, a))
                continue;
            const TRect32 pair = Bounding(a, b);
            if (pair.right - pair.left > limit || pair.bottom - pair.top > limit)
                continue;
            TRect32 taken = pair;
            if (!TryBox(taken))
                continue;
            m_boxes[i].consumed = true;
            m_boxes[j].consumed = true;
            ConsumeInside(pair);
            ConsumeInside(taken);
        }
        if (cancelled && cancelled())
            return;
    }
}

}  // namespace corv
