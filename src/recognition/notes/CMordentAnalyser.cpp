// The mordent search at a stem end: walking the stem's column, tracing a mark into column spans, cutting stave
// lines and crossing strokes, and the outline score that tells a wavy line from any other mark.

#include "recognition/notes/CMordentAnalyser.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

// Sizes in line spacings, so that the same values hold at every scan resolution.
constexpr double kReach = 2.7;      // how far beyond the stem end a mark may start
constexpr double kMaxWidth = 2.5;   // an engraved mordent is about 2 spacings wide
constexpr double kMaxHeight = 2.1;  // and about 1.3 high; taller marks are slurs, fermatas or text
constexpr double kLineSlack = 0.05;
constexpr double kAcceptScore = 0.89;
// A crossing stroke stands in the middle of the mark: its first column lies in this band of the columns.
constexpr double kStrokeBandFrom = 0.35;
constexpr double kStrokeBandTo = 0.6;
constexpr double kStrokeEndSlack = 0.05;  // of the mark's height: a stroke may fall short of one end by this
constexpr double kMergeLimit = 0.05;      // of a line spacing: extrema this close are one extremum with a notch

bool SameRect(const TRect32& a, const TRect32& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The middle x of an extremum.
int Middle(int firstX, int endX) {
    return (firstX + endX) / 2;
}

// 1 for three entries (three crests), a half for two or four, else nothing.
double CountScore(std::size_t entries) {
    if (entries == 3)
        return 1;
    return entries == 2 || entries == 4 ? 0.5 : 0;
}

}  // namespace

int CMordentAnalyser::Spacing() const {
    return m_params.entry ? m_params.entry->spacing : 0;
}

bool CMordentAnalyser::FindAtStemEnds(const TRect32& stemRect, int direction, bool keepTried) {
    m_state = kNothing;
    const int x = (stemRect.left + stemRect.right) / 2;
    bool found = false;
    if (direction <= 0 && SearchFromEnd(x, stemRect.top, -1)) {
        m_atTop = true;
        found = true;
    }
    if (!found && direction >= 0 && SearchFromEnd(x, stemRect.bottom, 1)) {
        m_atTop = false;
        found = true;
    }
    if (!keepTried)
        m_tried.clear();
    return found;
}

bool CMordentAnalyser::FindAtStemEndsOrRetry(const TRect32& searchRect, const TRect32& stemRect, int direction) {
    m_state = kNothing;
    const int x = (searchRect.left + searchRect.right) / 2;
    bool found = false;
    if (SearchFromEnd(x, searchRect.top, -1)) {
        m_atTop = true;
        found = true;
    } else if (SearchFromEnd(x, searchRect.bottom, 1)) {
        m_atTop = false;
        found = true;
    } else {
        // The stem's recorded end may stop short of its ink (or run past it); measure it again and search from
        // the end the stem direction names, when that moved it.
        TRect32 copy = stemRect;
        AdjustStemEnd(copy, direction);
        if (!SameRect(copy, stemRect))
            found = FindAtStemEnds(copy, direction, false);
    }
    m_tried.clear();
    return found;
}

bool CMordentAnalyser::SearchFromEnd(int x, int y0, int dir) {
    m_state = kNothing;
    m_rect = TRect32{x, y0, x, y0};
    const int s = Spacing();
    if (s <= 0 || x < 0 || x >= m_image.Width())
        return false;
    const int reach = static_cast<int>(kReach * s);
    const int lo = y0 - reach;
    const int hi = y0 + reach;
    int y = y0;
    for (;;) {
        const int next = NextRunStart(x, y, dir, lo, hi);
        if (next < 0 || next < lo || next > hi)
            return false;
        m_rect = TRect32{x, next, x, next};
        if (TraceOutline()) {
            if (!WasTried(m_rect)) {
                m_tried.push_back(m_rect);
                const bool stroke = RemoveCrossingStroke();
                const double score = OutlineScore();
                m_spans.clear();
                if (score >= kAcceptScore) {
                    m_state = stroke ? kCrossedWavy : kWavy;
                    return true;
                }
            }
            m_spans.clear();
        }
        y = next;
    }
}

int CMordentAnalyser::NextRunStart(int x, int y, int dir, int lo, int hi) const {
    y += dir;
    const int height = m_image.Height();
    if (y < 0 || y >= height)
        return -1;
    // Step over the black run holding y (if any), then over the white gap beyond it.
    for (int pass = 0; pass < 2; ++pass) {
        int start = 0;
        int end = 0;
        const int kind = m_image.GetColumnRun(y, x, start, end);
        if (pass == 0 && kind != kRunBlack)
            continue;
        if (dir < 0) {
            y = start - 1;
            if (y < lo)
                return -1;
        } else {
            y = end;
            if (y > hi)
                return -1;
        }
        if (y < 0 || y >= height)
            return -1;
    }
    return y;
}

bool CMordentAnalyser::TraceOutline() {
    m_spans.clear();
    int start = 0;
    int end = 0;
    if (m_image.GetColumnRun(m_rect.top, m_rect.left, start, end) != kRunBlack)
        return false;
    m_spans.push_back({static_cast<std::int16_t>(start), static_cast<std::int16_t>(end)});
    m_rect.top = start;
    m_rect.bottom = end;
    m_rect.right = m_rect.left;
    if (!TraceSide(-1) || !TraceSide(1) || m_rect.right - m_rect.left < Spacing()) {
        m_spans.clear();
        return false;
    }
    ++m_rect.right;
    return true;
}

bool CMordentAnalyser::TraceSide(int step) {
    const int s = Spacing();
    const int maxWidth = static_cast<int>(kMaxWidth * s);
    const int maxHeight = static_cast<int>(kMaxHeight * s);
    for (;;) {
        const TColumnSpan previous = step < 0 ? m_spans.front() : m_spans.back();
        const int x = (step < 0 ? m_rect.left : m_rect.right) + step;
        if (x < 0 || x >= m_image.Width())
            return true;
        // The run through the middle of the previous span, or else the black run just above or just below
        // the white gap there when it still overlaps the previous span's rows.
        const int probe = (previous.top + previous.bottom) / 2;
        int start = 0;
        int end = 0;
        if (m_image.GetColumnRun(probe, x, start, end) != kRunBlack) {
            const int gapStart = start;
            const int gapEnd = end;
            if (gapStart - 1 >= previous.top && gapStart - 1 < previous.bottom)
                m_image.GetColumnRun(gapStart - 1, x, start, end);
            else if (gapEnd >= previous.top && gapEnd < previous.bottom)
                m_image.GetColumnRun(gapEnd, x, start, end);
            else
                return true;
        }
        const TColumnSpan span{static_cast<std::int16_t>(start), static_cast<std::int16_t>(end)};
        if (IsLineCrossing(x, span))
            return true;
        if (step < 0) {
            m_spans.insert(m_spans.begin(), span);
            m_rect.left = x;
        } else {
            m_spans.push_back(span);
            m_rect.right = x;
        }
        m_rect.top = std::min<int>(m_rect.top, span.top);
        m_rect.bottom = std::max<int>(m_rect.bottom, span.bottom);
        if (m_rect.right - m_rect.left > maxWidth || m_rect.bottom - m_rect.top > maxHeight)
            return false;
    }
}

bool CMordentAnalyser::IsLineCrossing(int x, const TColumnSpan& span) const {
    if (!m_params.entry)
        return false;
    const TStaveEntry& entry = *m_params.entry;
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, entry);
    const int count = std::clamp(lines.lineCount, 1, kMaxSampleLines);
    if (span.bottom - span.top > entry.typicalBlack / count + static_cast<int>(kLineSlack * entry.spacing))
        return false;
    for (int i = 0; i < count; ++i) {
        if (span.top <= lines.y[i] && lines.y[i] < span.bottom)
            return true;
    }
    return false;
}

void CMordentAnalyser::AdjustStemEnd(TRect32& r, int dir) const {
    const int mid = (r.top + r.bottom) / 2;
    if (dir == -1)
        r.top = mid;
    else
        r.bottom = mid;
    for (int x = std::max(0, r.left); x < std::min(r.right, m_image.Width()); ++x) {
        int start = 0;
        int end = 0;
        if (m_image.GetColumnRun(mid, x, start, end) != kRunBlack)
            continue;
        if (dir == -1)
            r.top = std::min(r.top, start);
        else
            r.bottom = std::max(r.bottom, end);
    }
}

bool CMordentAnalyser::RemoveCrossingStroke() {
    const int n = static_cast<int>(m_spans.size());
    const int height = m_rect.bottom - m_rect.top;
    const int slack = static_cast<int>(kStrokeEndSlack * height);
    const auto touchesTop = [this](const TColumnSpan& c) { return c.top == m_rect.top; };
    const auto touchesBottom = [this](const TColumnSpan& c) { return c.bottom == m_rect.bottom; };
    const auto touches = [&](const TColumnSpan& c) { return touchesTop(c) || touchesBottom(c); };
    int i = static_cast<int>(kStrokeBandFrom * n);
    const int bandEnd = static_cast<int>(kStrokeBandTo * n);
    for (; i < bandEnd; ++i) {
        const TColumnSpan& c = m_spans[static_cast<std::size_t>(i)];
        if ((touchesTop(c) && c.bottom >= m_rect.bottom - slack) || (c.top <= m_rect.top + slack && touchesBottom(c)))
            break;
    }
    if (i >= bandEnd)
        return false;
    const auto at = [this](int c) -> TColumnSpan& { return m_spans[static_cast<std::size_t>(c)]; };
    // Left of the stroke the wavy line falls towards it: walk left over columns whose top does not rise.
    int k = i;
    while (k > 0 && (touches(at(k - 1)) || at(k - 1).top >= at(k).top))
        --k;
    while (k < i && at(k).top == at(k + 1).top && !touches(at(k + 1)))
        ++k;
    // Right of it the line climbs away: walk right over columns whose bottom does not sink.
    int m = i;
    while (m < n - 1 && (touches(at(m + 1)) || at(m + 1).bottom <= at(m).bottom))
        ++m;
    while (m > i && at(m).bottom == at(m - 1).bottom && !touches(at(m - 1)))
        --m;
    const auto top = static_cast<std::int16_t>((at(m).top + at(k).top) / 2);
    const auto bottom = static_cast<std::int16_t>((at(k).bottom + at(m).bottom) / 2);
    for (int c = k + 1; c < m; ++c)
        at(c) = {top, bottom};
    return true;
}

bool CMordentAnalyser::WasTried(const TRect32& r) const {
    return std::any_of(m_tried.begin(), m_tried.end(), [&](const TRect32& t) { return SameRect(t, r); });
}

CMordentAnalyser::TExtrema CMordentAnalyser::CollectExtrema(const std::vector<int>& edge, bool smallest) const {
    TExtrema out;
    const int n = static_cast<int>(edge.size());
    // A neighbour counts against a plateau when it lies beyond it in the sought direction.
    const auto beyond = [smallest](int neighbour, int value) {
        return smallest ? neighbour < value : neighbour > value;
    };
    int c = 0;
    while (c < n) {
        const int value = edge[static_cast<std::size_t>(c)];
        int first = c;
        while (first > 0 && edge[static_cast<std::size_t>(first - 1)] == value)
            --first;
        int last = c;
        while (last < n - 1 && edge[static_cast<std::size_t>(last + 1)] == value)
            ++last;
        const bool extremum = (first == 0 || !beyond(edge[static_cast<std::size_t>(first - 1)], value)) &&
                              (last == n - 1 || !beyond(edge[static_cast<std::size_t>(last + 1)], value));
        if (extremum) {
            out.push_back({static_cast<std::int16_t>(m_rect.left + first),
                           static_cast<std::int16_t>(m_rect.left + last + 1), value});
            c = last + 1;
        } else {
            ++c;
        }
    }
    return out;
}

void CMordentAnalyser::Neighbours(const TExtrema& y, const TContourExtremum& e, int& before, int& after) {
    before = -1;
    after = -1;
    for (std::size_t j = 0; j < y.size(); ++j) {
        if (y[j].endX <= e.firstX)
            before = static_cast<int>(j);
        if (after < 0 && y[j].firstX > e.endX - 1)
            after = static_cast<int>(j);
    }
}

void CMordentAnalyser::RemoveExtremum(TExtrema& x, TExtrema& y, std::size_t k) const {
    TExtrema* from = &x;
    TExtrema* against = &y;
    // An extremum of the one end column beside the one about to go is the artefact; it goes instead.
    for (int swaps = 0; swaps < 2; ++swaps) {
        TExtrema& a = *from;
        TExtrema& b = *against;
        if (b.empty())
            break;
        if (k == 0 && a[0].firstX == m_rect.left + 1 && b.front().endX == a[0].firstX) {
            std::swap(from, against);
            k = 0;
        } else if (k + 1 == a.size() && a[k].endX + 1 == m_rect.right && b.back().firstX == a[k].endX) {
            std::swap(from, against);
            k = from->size() - 1;
        } else {
            break;
        }
    }
    TExtrema& a = *from;
    TExtrema& b = *against;
    const TContourExtremum e = a[k];
    int before = -1;
    int after = -1;
    Neighbours(b, e, before, after);
    int nearer = -1;
    int farther = -1;
    if (before >= 0 && after >= 0) {
        const bool beforeNearer = std::abs(b[static_cast<std::size_t>(before)].y - e.y) <=
                                  std::abs(b[static_cast<std::size_t>(after)].y - e.y);
        nearer = beforeNearer ? before : after;
        farther = beforeNearer ? after : before;
    } else {
        farther = std::max(before, after);
    }
    if (farther >= 0) {
        TContourExtremum& f = b[static_cast<std::size_t>(farther)];
        int first = std::min(f.firstX, e.firstX);
        int end = std::max(f.endX, e.endX);
        if (nearer >= 0) {
            first = std::min<int>(first, b[static_cast<std::size_t>(nearer)].firstX);
            end = std::max<int>(end, b[static_cast<std::size_t>(nearer)].endX);
        }
        f.firstX = static_cast<std::int16_t>(first);
        f.endX = static_cast<std::int16_t>(end);
    }
    a.erase(a.begin() + static_cast<std::ptrdiff_t>(k));
    if (nearer >= 0)
        b.erase(b.begin() + nearer);
}

void CMordentAnalyser::MergeNarrow(TExtrema& x, TExtrema& y, bool byGap) const {
    if (x.size() < 2)
        return;
    const int s = Spacing();
    const int gapLimit = std::max(1, static_cast<int>(kMergeLimit * s));
    const int depthLimit = static_cast<int>(kMergeLimit * s);
    while (!x.empty()) {
        std::size_t found = x.size();
        for (std::size_t k = 0; k < x.size() && found == x.size(); ++k) {
            const TContourExtremum& e = x[k];
            if (e.endX - e.firstX > 1)
                continue;
            int before = -1;
            int after = -1;
            Neighbours(y, e, before, after);
            const auto near = [&](int j, bool leftSide) {
                if (j < 0)
                    return false;
                const TContourExtremum& o = y[static_cast<std::size_t>(j)];
                if (!byGap)
                    return std::abs(o.y - e.y) < depthLimit;
                return leftSide ? std::abs(o.endX - e.firstX) < gapLimit : std::abs(o.firstX - e.endX) < gapLimit;
            };
            const bool close = near(before, true) || near(after, false);
            if (close)
                found = k;
        }
        if (found == x.size())
            return;
        RemoveExtremum(x, y, found);
    }
}

double CMordentAnalyser::OutlineScore() const {
    std::vector<int> tops;
    std::vector<int> bottoms;
    for (const TColumnSpan& c : m_spans) {
        tops.push_back(c.top);
        bottoms.push_back(c.bottom);
    }
    TExtrema p = CollectExtrema(tops, true);
    TExtrema v = CollectExtrema(tops, false);
    TExtrema r = CollectExtrema(bottoms, true);
    TExtrema d = CollectExtrema(bottoms, false);
    MergeNarrow(p, v, true);
    MergeNarrow(v, p, true);
    MergeNarrow(p, v, false);
    MergeNarrow(v, p, false);
    MergeNarrow(r, d, true);
    MergeNarrow(d, r, true);
    MergeNarrow(r, d, false);
    MergeNarrow(d, r, false);

    const double counts[] = {CountScore(p.size()), CountScore(v.size()), CountScore(r.size()), CountScore(d.size())};
    if (*std::min_element(std::begin(counts), std::end(counts)) < 0.5)
        return 0;
    const double countScore = (counts[0] + counts[1] + counts[2] + counts[3]) / 4;

    // The two edges of a wavy line rise and fall in step, the lower edge a little ahead of the upper one
    // (the strokes falling to the right are the heavy ones). Weights in twentieths, so that sums are exact.
    const auto mid = [](const TContourExtremum& e) { return Middle(e.firstX, e.endX); };
    const auto before = [&](const TExtrema& a, std::size_t i, const TExtrema& b, std::size_t j, int weight) {
        return i < a.size() && j < b.size() && mid(a[i]) < mid(b[j]) ? weight : 0;
    };
    const auto overlap = [](const TContourExtremum& a, const TContourExtremum& b) {
        return (a.firstX >= b.firstX && a.firstX < b.endX) || (a.endX > b.firstX && a.endX <= b.endX);
    };
    // P[i] before D[j], or half the weight when the two overlap.
    const auto beforeOrOverlap = [&](std::size_t i, std::size_t j, int weight) {
        if (i >= p.size() || j >= d.size())
            return 0;
        if (mid(p[i]) < mid(d[j]))
            return weight;
        return overlap(p[i], d[j]) ? weight / 2 : 0;
    };
    int order = before(v, 0, p, 0, 1) + before(d, 0, r, 0, 2) + before(r, 0, p, 0, 2) + beforeOrOverlap(0, 1, 2) +
                before(d, 1, v, 1, 2) + before(v, 1, r, 1, 2) + before(r, 1, p, 1, 2) + beforeOrOverlap(1, 2, 2) +
                before(d, 2, v, 2, 2);
    if (d.size() >= 3 && r.size() >= 3)
        order += before(d, d.size() - 1, r, r.size() - 1, 2);
    if (v.size() >= 3 && p.size() >= 3)
        order += before(v, v.size() - 1, p, p.size() - 1, 1);
    if (order < 10)
        return 0;
    return 0.5 * order / 20 + 0.5 * countScore;
}

}  // namespace corv
