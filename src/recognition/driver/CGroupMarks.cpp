// CBarlineFinder: the marks that group staves at the left edge of a system. A straight stroke crossing the gap
// between two staves left of the system's opening (a bracket's stroke or a group line) links them by stroke; a
// curved shape beside both staves and across their gap (a brace) links them by curve. The links are the stroke
// links (value 3) and curve links (value 5) of the stave entries: 0x04 joined to the next stave, 0x08 to the
// previous one.

#include "recognition/driver/CBarlineFinder.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cmath>

namespace corv {

namespace {

int Top(const TStaveEntry& e) {
    return e.samples[0].y[0];
}
int Bottom(const TStaveEntry& e) {
    return e.samples[0].y[std::clamp(e.samples[0].lineCount, 1, kMaxSampleLines) - 1];
}

}  // namespace

void CBarlineFinder::FindColumnSegments(TSegmentList& list, const std::vector<int>& profile, const TWindow& window,
                                        int startX, int threshold) const {
    auto count = [&](int x) {
        const int i = x - window.left;
        return i >= 0 && i < static_cast<int>(profile.size()) ? profile[i] : 0;
    };
    // A column on the falling shoulder of the segment's edge belongs to it.
    auto falling = [&](int x, int outward) {
        return count(x) > 0 && 2 * count(x) < count(x - outward) + count(x - 2 * outward);
    };
    int x = startX;
    while (static_cast<int>(list.segments.size()) < TSegmentList::kMaxSegments) {
        while (x >= window.left && count(x) < threshold)
            --x;
        if (x < window.left) {
            list.segments.push_back({window.left, window.left});
            return;
        }
        int right = x;
        while (right + 1 < window.right && falling(right + 1, 1))
            ++right;
        while (x >= window.left && count(x) >= threshold)
            --x;
        int left = x + 1;
        while (left - 1 >= window.left && falling(left - 1, -1))
            --left;
        list.segments.push_back({left, right + 1});
        x = left - 1;
    }
}

bool CBarlineFinder::TestCurve(const TWindow& window, const std::vector<int>& profile, int first, int last,
                               bool gap) const {
    const int g = window.bottom - window.top;
    TRleRect rect;
    SetRect16(rect, window.left, window.top, window.right, window.bottom);
    std::vector<int> bins;
    CRleImage::HeightCoverage(rect, first, last, profile, bins);
    if (bins.empty())
        return false;
    float slope = 0;
    float intercept = 0;
    float lineResidual = 0;
    const int fitted = m_image.FitLine(bins, static_cast<int>(bins.size()), slope, intercept, lineResidual);
    const float low = gap ? -0.5f : -0.55f;
    if (fitted > g / 4 && slope > low && slope < -0.1f) {
        const float e = std::fabs(intercept - static_cast<float>(bins.size() > 1 ? bins[1] : 0));
        if ((e < 4 && lineResidual < 4) || e + lineResidual < 8)
            return true;
    }
    float c0 = 0;
    float c1 = 0;
    float c2 = 0;
    float parabolaResidual = 0;
    const int bent = m_image.FitParabola(bins, static_cast<int>(bins.size()), c0, c1, c2, parabolaResidual);
    if (bent <= g / 4 || !(fitted == 0 || lineResidual > parabolaResidual))
        return false;
    if (!(c0 > 0 && c0 < 0.05f))
        return false;
    return gap ? (c1 > -1.2f && c1 < -0.12f && c2 > 10 && c2 < 40) : (c1 > -1.2f && c1 < -0.2f && c2 > 10 && c2 < 30);
}

bool CBarlineFinder::TestStaveCurve(const TWindow& window, const std::vector<int>& profile, int first, int last) const {
    return TestCurve(window, profile, first, last, false);
}

bool CBarlineFinder::TestGapCurve(const TWindow& window, const std::vector<int>& profile, int first, int last) const {
    return TestCurve(window, profile, first, last, true);
}

// Whether a strip holds a curve: its segments one by one, then, when none has the shape, everything from the
// segments found so far to the window's left edge, found again at a lower threshold.
bool CBarlineFinder::StripHasCurve(const TWindow& window, int threshold, int lowThreshold, bool gap,
                                   TSegmentList& list) const {
    TProfile profile;
    ColumnProfile(m_image, window, profile);
    const auto hasShape = [&](int first, int last) {
        return gap ? TestGapCurve(window, profile.counts, first, last)
                   : TestStaveCurve(window, profile.counts, first, last);
    };
    FindColumnSegments(list, profile.counts, window, window.right - 1, threshold);
    // A segment at the window's left edge is cut by the window, not a mark.
    std::erase_if(list.segments, [&](const TSegment& s) { return s.right <= window.left + 1; });
    for (std::size_t k = 0; k < list.segments.size(); ++k) {
        if (hasShape(list.segments[k].left, list.segments[k].right)) {
            list.curve = static_cast<int>(k);
            return true;
        }
    }
    TSegmentList second;
    const int from = list.segments.empty() ? window.right - 1 : list.segments.back().left - 1;
    FindColumnSegments(second, profile.counts, window, from, lowThreshold);
    std::erase_if(second.segments, [&](const TSegment& s) { return s.right <= window.left + 1; });
    if (second.segments.empty())
        return false;
    // Only what the second search found is tested: the strokes the first search passed over nearer the staves
    // (the system's opening line) are no part of the curve, and their full-height columns flattened its shape.
    const int left = second.segments.back().left;
    return hasShape(left, from + 1);
}

void CBarlineFinder::FindLeftGroupMarks(TSystemTable& table) {
    const int u = m_scale.unit;
    const int count = std::clamp(table.count, 0, kMaxStaves);
    std::array<bool, kMaxStaves> staveCurve{};
    std::array<bool, kMaxStaves> gapCurve{};
    std::array<TSegmentList, kMaxStaves> gaps{};
    for (int o = 0; o < count; ++o) {
        TStaveEntry& e = table.entries[o];
        e.strokeLinks = 0;
        e.curveLinks = {0, 0};
        const int x0 = e.samples[0].x;
        const int h = Bottom(e) - Top(e);
        const TWindow window = Clip(x0 - h, Top(e), x0 + u, Bottom(e));
        if (h <= 0 || window.left >= window.right || window.top >= window.bottom)
            continue;
        TSegmentList list;
        staveCurve[o] = StripHasCurve(window, h - (h + 4) / 8, (h + 2) / 4, false, list);
    }
    for (int o = 1; o < count; ++o) {
        const TStaveEntry& above = table.entries[o - 1];
        const TStaveEntry& e = table.entries[o];
        if (!(e.systemFlags & kSystemJoinedAbove))
            continue;
        const int x0 = std::max(above.samples[0].x, e.samples[0].x);
        const int h = std::max(Bottom(above) - Top(above), Bottom(e) - Top(e));
        const TWindow window = Clip(x0 - h, Bottom(above) + u, x0 + u, Top(e) - u);
        if (window.left >= window.right || window.top >= window.bottom)
            continue;
        const int g = window.bottom - window.top;
        gapCurve[o] = StripHasCurve(window, g - (g + 4) / 8, (g + 2) / 4, true, gaps[o]);
        if (gapCurve[o] && gaps[o].curve >= 0)
            gaps[o].segments.erase(gaps[o].segments.begin() + gaps[o].curve);
    }
    // Stroke links: the stroke nearest the staves is the system's opening barline when it stands at a stave's
    // left end; the bracket's or the group line's stroke is then the next one out.
    for (int o = 1; o < count; ++o) {
        TStaveEntry& above = table.entries[o - 1];
        TStaveEntry& e = table.entries[o];
        const std::vector<TSegment>& segments = gaps[o].segments;
        if (!(e.systemFlags & kSystemJoinedAbove) || segments.empty())
            continue;
        const int q = std::max((Bottom(e) - Top(e) + 2) / 4, (Bottom(above) - Top(above) + 2) / 4);
        const TSegment& nearest = segments[0];
        auto atLeft = [&](int x) { return std::abs(x - e.leftX) <= u || std::abs(x - above.leftX) <= u; };
        bool linked = false;
        if (atLeft(nearest.left) || atLeft(nearest.right)) {
            if (segments.size() > 1) {
                const TSegment& next = segments[1];
                const int width = next.right - next.left;
                linked = width >= 1 && width <= q && nearest.left - next.right <= q;
            }
        } else {
            const int width = nearest.right - nearest.left;
            linked = nearest.right <= std::min(e.leftX, above.leftX) && width >= 1 && width <= q;
        }
        if (linked) {
            above.strokeLinks |= kLinkBelow;
            e.strokeLinks |= kLinkAbove;
        }
    }
    for (int i = 1; i < count; ++i) {
        if (staveCurve[i - 1] && staveCurve[i] && gapCurve[i]) {
            table.entries[i - 1].curveLinks[0] |= kLinkBelow;
            table.entries[i].curveLinks[0] |= kLinkAbove;
        }
    }
}

}  // namespace corv
