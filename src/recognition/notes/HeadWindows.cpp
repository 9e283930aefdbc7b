// Where heads may sit beside a stem: the stave and ledger lines crossing a strip on each side of the stem, read
// from the strip's row profile, and one candidate window per line and per space from the topmost listed line down
// to the stem's lower end, first on the left, then on the right. The head tests then run window by window in that
// order. A ledger line expected but not printed still counts as a line, so a head above it gets its window.

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

constexpr int kLineCapacity = TLineList::kCapacity;

// Spacing of the interpolated lines: from the first line to the last, or the carried word with fewer than two.
int LineSpacing(const TStaveLines& lines) {
    const int n = std::clamp(lines.lineCount, 0, kMaxSampleLines);
    if (n < 2)
        return lines.last;
    return (lines.y[static_cast<std::size_t>(n - 1)] - lines.y[0] + 2) / (n - 1);
}

// The staff position of stave line l (top line first): the bottom line of every stave stands at the bottom-line
// position, so the positions of the notes do not depend on the number of lines.
int StaveLinePosition(int lineCount, int l) {
    return kBottomLinePosition + 2 * (lineCount - 1 - l);
}

// Row profile peaks: only the local maxima stay, a plateau's peak moved to its middle row (counting a row beside it
// that is one pixel short of it); the first row and the rows of a rise that never falls again are cleared.
void KeepPeaks(std::vector<int>& profile) {
    const int n = static_cast<int>(profile.size());
    std::vector<int> peaks(profile.size(), 0);
    int i = 1;
    while (i < n) {
        int end = i;
        while (end + 1 < n && profile[static_cast<std::size_t>(end + 1)] == profile[static_cast<std::size_t>(i)])
            ++end;
        const int v = profile[static_cast<std::size_t>(i)];
        const bool rose = profile[static_cast<std::size_t>(i - 1)] < v;
        const bool falls = end + 1 < n && profile[static_cast<std::size_t>(end + 1)] < v;
        if (rose && falls) {
            // A row beside the plateau one pixel short of it belongs to the line: a step that turning a skewed
            // page straight left at the line's end. The peak goes to the middle of the line's rows with it.
            const auto part = [&](int row) { return profile[static_cast<std::size_t>(row)] >= v - 1; };
            const int first = part(i - 1) ? i - 1 : i;
            const int last = part(end + 1) ? end + 1 : end;
            peaks[static_cast<std::size_t>((first + last) / 2)] = v;
        }
        i = end + 1;
    }
    profile.swap(peaks);
}

// How far a line list stands from even spacing: over each pair of neighbouring lines, how much their distance
// differs from the stave's spacing.
int SpacingDeviation(const TLineList& list, int spacing) {
    int deviation = 0;
    for (int k = 1; k < std::clamp(list.count, 0, kLineCapacity); ++k)
        deviation += std::abs(list.y[static_cast<std::size_t>(k)] - list.y[static_cast<std::size_t>(k - 1)] - spacing);
    return deviation;
}

}  // namespace

int CLocStem::FindLinesBeside(const TRect32& strip, const TStaveLines& lines, TLineList& out, int capacity,
                              const TBeamZone& beams, const CRleImage& image, const CStaveParams& params) {
    out = TLineList{};
    out.ledgerRect = {strip.right, strip.bottom, strip.left, strip.top};  // inverted until a ledger line is found
    capacity = std::clamp(capacity, 0, kLineCapacity);
    const int lineCount = std::clamp(lines.lineCount, 0, kMaxSampleLines);
    const int w = strip.right - strip.left;
    if (w <= 3 || strip.bottom - strip.top <= 3 || lineCount < 1)
        return 0;
    const int S = LineSpacing(lines);
    if (S <= 2)
        return 0;
    const int first = lines.y[0];
    const int last = lines.y[static_cast<std::size_t>(lineCount - 1)];
    const int top = std::max(0, std::min(strip.top, last + S / 4));
    const int bottom = std::min(image.Height(), std::max(strip.bottom, first - S / 4));
    if (bottom - top < 2)
        return 0;
    std::vector<int> profile;
    int minimum = 0;
    int maximum = 0;
    int mean = 0;
    TRleRect rows;
    SetRect16(rows, strip.left, top, strip.right, bottom);
    profile.assign(static_cast<std::size_t>(bottom - top), 0);
    image.RowProfile(rows, minimum, maximum, mean, profile);
    profile.resize(static_cast<std::size_t>(bottom - top), 0);
    // Each row of a run of wide rows learns the run's length: a stave or ledger line is a short run, a head or a
    // beam a long one.
    std::vector<int> runs(profile.size(), 0);
    for (int i = 0; i < bottom - top;) {
        if (profile[static_cast<std::size_t>(i)] <= w / 2) {
            ++i;
            continue;
        }
        int end = i;
        while (end < bottom - top && profile[static_cast<std::size_t>(end)] > w / 2)
            ++end;
        std::fill(runs.begin() + i, runs.begin() + end, end - i);
        i = end;
    }
    KeepPeaks(profile);
    const int T = params.entry ? params.entry->typicalBlack : 0;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const int bonus = runs[i] < (2 * T + 6) / 5 ? (w + 3) / 6 : 0;
        if (profile[i] + bonus < (5 * w + 3) / 6)
            profile[i] = 0;
    }

    const bool zoneEmpty = beams.top > beams.bottom;
    int ledgers = 0;
    // One walk away from the stave: the strongest peak in the interval where the next ledger line is expected,
    // or the expected row when none is printed there. `dir` -1 walks upwards.
    auto walk = [&](int from, int dir, std::vector<int>& found) {
        int b = from;
        while (dir < 0 ? b - S >= top : b + S < bottom) {
            int lo = dir < 0 ? b - (4 * S / 3 + 1) : b + (3 * S + 2) / 4 - 1;
            int hi = dir < 0 ? b - ((3 * S + 2) / 4 - 1) : b + 4 * S / 3 + 1;
            lo = std::max(lo, top);
            hi = std::min(hi, bottom - 1);
            if (lo > hi)
                break;
            int best = -1;
            for (int y = lo; y <= hi; ++y)
                if (profile[static_cast<std::size_t>(y - top)] > 0 &&
                    (best < 0 ||
                     profile[static_cast<std::size_t>(y - top)] > profile[static_cast<std::size_t>(best - top)]))
                    best = y;
            int line = b + dir * S;
            if (best >= 0) {
                line = best;
                if (zoneEmpty || line < beams.top || line > beams.bottom) {
                    ++ledgers;
                    out.ledgerRect.left = strip.left;
                    out.ledgerRect.right = strip.right;
                    out.ledgerRect.top = std::min(out.ledgerRect.top, line);
                    out.ledgerRect.bottom = std::max(out.ledgerRect.bottom, line + 1);
                }
            }
            found.push_back(line);
            b = line;
        }
    };
    std::vector<int> above;
    std::vector<int> below;
    walk(first, -1, above);
    walk(last, 1, below);

    const int topLinePosition = StaveLinePosition(lineCount, 0);
    auto add = [&](int y, int position) {
        if (y < strip.top || y > strip.bottom || out.count >= capacity)
            return;
        out.y[static_cast<std::size_t>(out.count++)] = y;
        out.topPosition = std::max(out.count == 1 ? position : out.topPosition, position);
    };
    for (int k = static_cast<int>(above.size()) - 1; k >= 0; --k)
        add(above[static_cast<std::size_t>(k)], topLinePosition + 2 + 2 * k);
    for (int l = 0; l < lineCount; ++l)
        add(lines.y[static_cast<std::size_t>(l)], StaveLinePosition(lineCount, l));
    for (std::size_t k = 0; k < below.size(); ++k)
        add(below[k], kBottomLinePosition - 2 - 2 * static_cast<int>(k));
    out.ledgerCount = ledgers;
    return ledgers;
}

int CLocStem::PlaceHeadWindows(const CRleImage& image, const CStaveParams& params) {
    WindowCount = 0;
    if (!params.entry)
        return 0;
    TStaveLines lines;
    lines.x = (StemRect.left + StemRect.right + 1) / 2;
    InterpolateStaveLines(lines, *params.entry);
    const int spacing = LineSpacing(lines);
    const int headHeight = spacing - 2;
    const int width = params.filledHeadWidth * 9 / 8;
    if (width <= 2 || headHeight <= 2)
        return 0;
    const int step = (params.staveHeight + 4) / 8;
    int top = std::max(0, StemRect.top - step);
    int bottom = std::min(image.Height() - 1, StemRect.bottom + step);

    // The rows the beams at the stem ends take: a ledger line among them is a beam's edge.
    TBeamZone zone{bottom, top};
    for (const TStemEnd& end : Ends)
        for (int side = 0; side < 2; ++side)
            if ((side == 0 ? end.leftBeams : end.rightBeams) > 0) {
                const int outer = side == 0 ? end.yLeft : end.yRight;
                zone.top = std::min({zone.top, end.y, outer});
                zone.bottom = std::max({zone.bottom, end.y, outer});
            }

    const int c = (StemRect.left + StemRect.right) / 2;
    const int lastColumn = image.Width() - 1;
    const TRect32 leftStrip{std::max(0, c - (5 * width + 2) / 4 + 1), top,
                            std::min(lastColumn, c - 2 + (width + 2) / 4), bottom};
    const TRect32 rightStrip{std::max(0, c - (width + 2) / 4), top, std::min(lastColumn, c + (5 * width + 2) / 4),
                             bottom};
    TLineList left;
    TLineList right;
    const int leftLedgers = FindLinesBeside(leftStrip, lines, left, kLineCapacity, zone, image, params);
    const int rightLedgers = FindLinesBeside(rightStrip, lines, right, kLineCapacity, zone, image, params);
    // Of two lists alike in ledger lines and lines, the one whose lines stand more evenly: the bar of an accidental
    // beside the stem's top head passes for a ledger line a little off the one the head sits on.
    bool takeLeft = leftLedgers > rightLedgers || (leftLedgers == rightLedgers && left.count < right.count);
    if (leftLedgers == rightLedgers && left.count == right.count)
        takeLeft = SpacingDeviation(left, spacing) <= SpacingDeviation(right, spacing);
    const TLineList& chosen = takeLeft ? left : right;
    LedgerCount = chosen.ledgerCount;
    LedgerRect = chosen.ledgerCount > 0 ? chosen.ledgerRect : TRect32{};
    if (chosen.count == 0)
        return 0;

    // Heads never sit among the beams.
    const TStemEnd& upper = Ends[0];
    const TStemEnd& lower = Ends[1];
    if (upper.leftBeams > 0)
        top = std::max(top, upper.yLeft + upper.step / 2);
    if (upper.rightBeams > 0)
        top = std::max(top, upper.yRight + upper.step / 2);
    if (lower.leftBeams > 0)
        bottom = std::min(bottom, lower.yLeft + lower.step / 2);
    if (lower.rightBeams > 0)
        bottom = std::min(bottom, lower.yRight + lower.step / 2);

    auto place = [&](int side, int wTop, int wBottom, int position) {
        if (WindowCount == kWindows)
            throw CLocExc_NoEmptyNoteTry();
        THeadWindow& w = Windows[static_cast<std::size_t>(WindowCount++)];
        w.rect = side == 0 ? TRect32{std::max(0, StemRect.left - width), wTop, StemRect.left, wBottom}
                           : TRect32{StemRect.right, wTop, std::min(image.Width(), StemRect.right + width), wBottom};
        w.side = side;
        w.position = position;
    };
    const auto lineY = [&](int i) { return chosen.y[static_cast<std::size_t>(i)]; };
    try {
        for (int side = 0; side < 2; ++side) {
            int S = spacing;
            int height = headHeight;
            int position = chosen.topPosition;
            int i = 0;
            while (i < chosen.count && lineY(i) < top) {
                ++i;
                position -= 2;
            }
            if (i == chosen.count)
                continue;
            const int y0 = lineY(i);
            {
                const int spaceS = i > 0 ? y0 - lineY(i - 1) : S;
                const int spaceHeight = i > 0 ? spaceS - 2 : height;
                if (top < y0 - 3 * spaceS / 4)
                    place(side, y0 - spaceS / 2 - spaceHeight / 2, y0 - spaceS / 2 - spaceHeight / 2 + spaceHeight,
                          position + 1);
            }
            int centre = y0;
            if (top >= y0 - S / 4) {
                // The line itself lies above the search: start with the space below it.
                --position;
                const bool hasNext = i + 1 < chosen.count;
                const int nextS = hasNext ? lineY(i + 1) - y0 : S;
                centre = y0 + nextS / 2;
                if (hasNext)
                    height = (7 * nextS + 4) / 8;
            }
            while (centre < bottom - height / 4) {
                const int wTop = centre - height / 2;
                if (wTop + height >= image.Height())
                    break;
                place(side, wTop, wTop + height, position);
                --position;
                if ((chosen.topPosition - position) % 2 != 0) {
                    centre = lineY(i) + S / 2;
                    continue;
                }
                if (++i == chosen.count)
                    break;
                centre = lineY(i);
                if (i + 1 < chosen.count) {
                    S = lineY(i + 1) - lineY(i);
                    height = (7 * S + 4) / 8;
                }
            }
        }
    } catch (const CLocExc&) {
        // The 57th window, or any other trouble: the windows placed so far stand.
    }
    return WindowCount;
}

}  // namespace corv
