/*
 * Rebuilds text lines from recognised glyphs and keeps the measures that tell whether a further
 * glyph belongs to one. NewLine seeds the context, AddGlyph updates it glyph by glyph, and
 * Compatible and Follows test a candidate against the line without changing it. Gaps are measured
 * from the line's current right edge, so glyphs are expected from left to right.
 */
#include "ocr/CTextLineContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace corv {

namespace {

constexpr const char* kNotNormal = "* .,-_'";
constexpr const char* kMarks = "()?!/=:;#$&";
constexpr const char* kDescenders = "qypjgJQ";
constexpr const char* kCapitalShapes = "ABEFGHKMNRTY";
constexpr const char* kSmallMarks = "-_,.";
constexpr int kMinClusterHeight = 8;
constexpr int kMaxGap = 20;

// Two running clusters, low and high, of whole values (kept as T); `first` begins the high cluster.
template <typename T>
void UpdateClusters(T& low, int& lowCount, T& high, int& highCount, T value, bool gaps) {
    const auto mean = [](double total, int count) { return static_cast<T>(std::trunc(total / count)); };
    if (lowCount == 0 && highCount == 0) {
        high = value;
        highCount = 1;
        return;
    }
    // For gaps, a repeat of the first value does not open the low cluster; for heights it does.
    if (low == 0 && (!gaps || value != high)) {
        if (value > high) {
            low = high;
            high = value;
        } else {
            low = value;
        }
        ++lowCount;
    }
    const T d = high - low;
    // A value at least as far above high as high is above low starts a new high cluster, and the
    // two old ones merge into low. With low 20 (3 values), high 30 (1) and value 45, low becomes
    // 22 (4 values) and high 45 (1).
    if (value > high && d <= value - high) {
        low = lowCount == 0 ? high
                            : mean(static_cast<double>(lowCount) * low + static_cast<double>(highCount) * high,
                                   lowCount + highCount);
        lowCount += highCount;
        high = value;
        highCount = 1;
    } else if (value > high) {
        high = mean(static_cast<double>(highCount) * high + value, highCount + 1);
        ++highCount;
    } else if (value < low && d <= low - value) {
        high = mean(static_cast<double>(lowCount) * low + static_cast<double>(highCount) * high, lowCount + highCount);
        highCount = 2 * highCount;
        low = value;
        lowCount = 1;
    } else if (value < low || value - low < high - value) {
        low = lowCount == 0 ? value : mean(static_cast<double>(lowCount) * low + value, lowCount + 1);
        ++lowCount;
    } else {
        high = mean(static_cast<double>(highCount) * high + value, highCount + 1);
        ++highCount;
    }
}

}  // namespace

bool HoldsAnyOf(const std::string& text, const char* set) {
    return text.find_first_of(set, 0, std::strlen(set)) != std::string::npos;
}

CTextLineContext CTextLineContext::NewLine(const TTextResult& glyph, int number) {
    CTextLineContext context;
    context.number = number;
    context.lastGlyph = glyph;
    context.left = glyph.left;
    context.top = glyph.top;
    context.right = glyph.right;
    context.bottom = glyph.bottom;
    context.y1 = glyph.bottom;
    if (!HoldsAnyOf(glyph.text, kNotNormal)) {
        context.meanHeight = glyph.Height();
        context.meanWidth = glyph.Width();
        context.normalCount = 1;
        if (!HoldsAnyOf(glyph.text, kDescenders)) {
            context.x1 = (glyph.left + glyph.right) / 2;
            context.y1 = glyph.bottom;
        }
    }
    if (HoldsAnyOf(glyph.text, kCapitalShapes)) {
        context.capitalCount = 1;
        context.capitalTotal = glyph.Height();
    }
    return context;
}

double CTextLineContext::Baseline(double x) const {
    if (x2 != x1)
        return y1 + static_cast<double>(y2 - y1) * (x - x1) / (x2 - x1);
    return y1;
}

void CTextLineContext::ApostropheOrComma(TTextResult& glyph) const {
    const int h = glyph.Height();
    const int w = glyph.Width();
    const int c = (glyph.top + glyph.bottom) / 2;
    // e is the distance to the line's middle, and the mark must be nearer to an edge than that. In
    // a line from 100 to 140, a glyph from 98 to 110 has its centre at 104, 4 from the top and 16
    // from the middle: an apostrophe, if it is also narrow and short enough.
    const int e = std::abs(c - (bottom + top) / 2);
    char mark = 0;
    if (std::abs(c - top) < e)
        mark = '\'';
    else if (std::abs(c - bottom) < e)
        mark = ',';
    if (mark != 0 && w > 0 && static_cast<double>(h) / w >= 1.5 && h <= 0.8 * meanHeight) {
        glyph.text = std::string(1, mark);
        glyph.state = kTextAccepted;
    }
}

void CTextLineContext::AddGlyph(TTextResult& glyph) {
    // Runs before the rejection check, since it can give the glyph new text and the accepted
    // state.
    ApostropheOrComma(glyph);
    glyph.line = number;
    if (glyph.IsRejected()) {
        right = glyph.right;
        return;
    }
    const int h = glyph.Height();
    const int w = glyph.Width();
    lastGlyph = glyph;
    if (!HoldsAnyOf(glyph.text, kNotNormal) && !HoldsAnyOf(glyph.text, kMarks)) {
        UpdateHeights(h);
        if (!HoldsAnyOf(glyph.text, kDescenders)) {
            // The first point is replaced only while both x values are equal; otherwise the second
            // moves to the newest such glyph, so the baseline stretches with the line.
            if (x1 == x2) {
                x1 = (glyph.left + glyph.right) / 2;
                y1 = glyph.bottom;
            } else {
                x2 = (glyph.left + glyph.right) / 2;
                y2 = glyph.bottom;
            }
        }
    }
    // Must come before the right edge moves. Wide gaps count as 20, so that one large break cannot
    // swamp the clusters.
    if (glyph.left > right)
        UpdateGaps(std::min(glyph.left - right, kMaxGap));
    right = std::max(right, glyph.right);
    if (HoldsAnyOf(glyph.text, kCapitalShapes)) {
        ++capitalCount;
        capitalTotal += h;
    }
    // Thin letters and marks are kept out of the means. Top and bottom are taken from the newest
    // remaining glyph, so the box follows a sloping line.
    if (!HoldsAnyOf(glyph.text, "iIl* .,-_'") && h > 4) {
        const int n = normalCount;
        meanHeight = (h + n * meanHeight) / (n + 1);
        meanWidth = (n * meanWidth + w) / (n + 1);
        top = glyph.top;
        bottom = glyph.bottom;
        normalCount = n + 1;
    }
}

void CTextLineContext::UpdateHeights(int h) {
    if (h < kMinClusterHeight)
        return;
    UpdateClusters(lowHeight, lowCount, highHeight, highCount, h, false);
}

void CTextLineContext::UpdateGaps(double g) {
    UpdateClusters(smallGap, smallGapCount, largeGap, largeGapCount, g, true);
}

bool CTextLineContext::Compatible(const TTextResult& glyph) const {
    const int gh = glyph.Height();
    if (gh == 0)
        return false;
    const int lh = bottom - top;
    const double x = static_cast<double>(meanHeight) / gh;
    // The rows that must be shared: heights 30 and 40 give 10. Small marks need two fewer, so a
    // full stop 4 rows high, with 1 - 2 = -1, may even start one row below the line.
    int d = static_cast<int>(std::trunc(0.35 * std::min(gh, lh)));
    const bool marks = HoldsAnyOf(glyph.text, kSmallMarks) || HoldsAnyOf(lastGlyph.text, kSmallMarks);
    if ((x < 0.5 || x > 2) && glyph.left - right > 40 && !marks)
        return false;
    if (marks)
        d -= 2;
    return bottom >= glyph.top + d && glyph.bottom >= top + d;
}

bool CTextLineContext::Follows(const TTextResult& glyph) const {
    const int lh = bottom - top;
    const int gh = glyph.Height();
    // A mark taller than 19 rows must also start less than twice its own width after the line's
    // end.
    return glyph.right > right && glyph.bottom >= top && glyph.top < top && gh < 0.75 * lh &&
           (gh <= 19 || glyph.left - right < 2 * glyph.Width());
}

}  // namespace corv
