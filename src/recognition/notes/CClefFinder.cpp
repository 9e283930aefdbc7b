// The clef searches: candidate windows cut from a column profile of the stave, scored by shape, and the
// decisions at a stave start and inside a measure.

#include "recognition/notes/CClefFinder.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/ClefFeatures.h"
#include "recognition/notes/PeakRuns.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace corv {

namespace {

// Scores above these make a clef: at a stave start the best shape above its own limit (G before F before C on
// equal scores), inside a measure any shape above the inner limit.
constexpr double kGStartLimit = 0.64;
constexpr double kFStartLimit = 0.66;
constexpr double kCStartLimit = 0.55;
constexpr double kInnerLimit = 0.86;
// Caps the list of first-pass G windows. Once it is full, further windows are still scored and may
// still be emitted, but they no longer keep the second pass away from their columns.
constexpr int kMaxFirstPassWindows = 40;

// The coordinates are narrowed to 16 bits without a check, so callers have to pass values that
// fit.
TRleRect Rect(int left, int top, int right, int bottom) {
    return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(right),
            static_cast<std::int16_t>(bottom)};
}

// An empty profile gives 0, so a search over no columns still gets a usable minimum.
int MinOf(std::span<const int> values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

// A shape needs both its own limit and no better rival. With g 0.65, f 0.66 and c 0, G loses to
// the higher f, F is not above 0.66, and the result is kClefNone. The percussion bars count only
// when all three scores are at or below their limits.
int ChooseStartClef(double g, double f, double c, int cKind, bool percussionBars) {
    if (g <= kGStartLimit && f <= kFStartLimit && c <= kCStartLimit)
        return percussionBars ? kClefPercussion : kClefNone;
    if (g > kGStartLimit && g >= f && g >= c)
        return kClefG;
    if (f > kFStartLimit && f >= c)
        return kClefF;
    if (c > kCStartLimit)
        return cKind;
    return kClefNone;
}

CClefFinder::CClefFinder(const CRleImage& image, TSystemTable& table, int unit)
    : m_image(image), m_table(table), m_unit(unit), m_scorer(image, table, unit) {
    m_profile.reserve(static_cast<std::size_t>(image.Width()));
}

// Both rectangles span the region's full width; they differ only in their rows, which are those of
// the outer stave lines at the region's left and right end. The table's cursor must already stand
// on the stave, because the interpolation works on the current one. The line count found at the
// left end picks the bottom line at both ends.
int CClefFinder::GetStaveEndRects(const TRleRect& region, TRleRect& left, TRleRect& right) const {
    TStaveLines atLeft;
    TStaveLines atRight;
    atLeft.x = region.left;
    atRight.x = region.right;
    InterpolateCurrentStaveLines(atLeft, m_table);
    InterpolateCurrentStaveLines(atRight, m_table);
    const int last = std::clamp(atLeft.lineCount, 1, kMaxSampleLines) - 1;
    left = Rect(region.left, atLeft.y[0], region.right, atLeft.y[last]);
    right = Rect(region.left, atRight.y[0], region.right, atRight.y[last]);
    // The mean of the two stave heights plus half a unit, rounded: heights of 80 and 80 with a
    // unit of 20 give (20 + 160 + 1) / 2 = 90.
    return (m_unit + (left.bottom - left.top) + (right.bottom - right.top) + 1) / 2;
}

// Turns profile columns, counted from search.left, into a page rectangle. `last` is inclusive and
// the rectangle's right side exclusive, hence the added 1.
TRleRect CClefFinder::CandidateWindow(const TRleRect& left, const TRleRect& right, const TRleRect& search, int first,
                                      int last) const {
    TRleRect window = Rect(search.left + first, search.top, search.left + last + 1, search.bottom);
    const int h = left.bottom - left.top;
    const int width = search.right - search.left;
    // On a tilted stave the window follows the stave's lines to where it starts.
    if (std::abs(right.top - left.top) > h / 8 && width > 0) {
        // Linear interpolation at the window's first column: with tops of 100 and 120, a search
        // 200 wide and first = 50, the top becomes 100 + 20 * 50 / 200 = 105. The bottom moves by
        // its own difference, so the window's height may change too.
        window.top = static_cast<std::int16_t>(left.top + (right.top - left.top) * first / width);
        window.bottom = static_cast<std::int16_t>(left.bottom + (right.bottom - left.bottom) * first / width);
    }
    return window;
}

void CClefFinder::MiddleBandProfile(const TRleRect& search, int h) {
    // The band runs from the second line to the fourth: a quarter of the stave in from its top and bottom line
    // where they stand at each column. On a stave that rises or falls along the search the lines cross a band of
    // fixed rows, and a column would count its second and fourth line's pixels or not by where it stands.
    const int width = search.right - search.left;
    m_profile.assign(static_cast<std::size_t>(std::max(width, 0)), 0);
    std::vector<int> stretch;
    const auto bandAt = [&](int i) {
        TStaveLines lines;
        lines.x = search.left + i;
        InterpolateCurrentStaveLines(lines, m_table);
        const int top = lines.y[0];
        const int bottom = lines.y[std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1];
        return std::pair{top + (h + 2) / 4, bottom - (h + 2) / 4};
    };
    // Neighbouring columns with the same band rows are profiled in one call, and each stretch is
    // copied to its place in the full-width buffer. As `end` starts one past `first`, every round
    // advances by at least a column.
    for (int first = 0; first < width;) {
        const auto rows = bandAt(first);
        int end = first + 1;
        while (end < width && bandAt(end) == rows)
            ++end;
        ClippedColumnProfile(m_image, Rect(search.left + first, rows.first, search.left + end, rows.second), stretch);
        std::copy(stretch.begin(), stretch.end(), m_profile.begin() + first);
        first = end;
    }
}

// The last entry that starts left of x wins, so `changes` has to be ordered from left to right. A
// change starting exactly at x does not count yet. The in-measure flag is masked off, which makes
// the result comparable with a plain start kind.
int ClefKindAt(int startKind, std::span<const TFoundClef> changes, int x) {
    int kind = startKind;
    for (const TFoundClef& change : changes)
        if (change.rect.left < x)
            kind = change.value & ~kClefInMeasure;
    return kind;
}

// Compares the space left over and under the tightened shape. In a window 80 rows high the two may
// differ by up to 19 rows for the middle kind; 10 rows above and 40 below differ by 30, and the
// smaller space above makes it the high kind.
int CClefKindOf(const TRleRect& tightened, const TRleRect& staveWindow) {
    const int above = tightened.top - staveWindow.top;
    const int below = staveWindow.bottom - tightened.bottom;
    if (std::abs(above - below) < (staveWindow.bottom - staveWindow.top + 2) / 4)
        return kClefCMiddle;
    return above < below ? kClefCHigh : kClefCLow;
}

// The overlap test looks at rectangles only, not at kind or score, so whichever clef was emitted
// first stays. The list of rectangles is optional, the vector of found clefs is not.
void CClefFinder::EmitClef(TEmit& emit, const TRleRect& rect, int value) {
    // The windows of neighbouring measures overlap past the barline: a clef found from both is kept once.
    for (const TFoundClef& clef : *emit.found)
        if (OverlapsHorizontally(clef.rect, rect) && rect.top < clef.rect.bottom && clef.rect.top < rect.bottom)
            return;
    if (emit.foundList)
        InsertFoundRect(rect, *emit.foundList);
    emit.found->push_back({rect, value & 0xFF});
}

// Works in two modes. Without `emit` it keeps the single highest score, the earlier window winning
// a tie, and leaves the limits to the caller. With `emit` it drops scores up to the inner limit
// and holds one pending window: overlapping windows compete for that place, the later one winning
// a tie, and a window elsewhere sends the pending one out first. The last pending window stays in
// `best`, so each search must emit it after its loop.
void CClefFinder::Accept(double score, const TRleRect& window, int kind, TBest& best, TEmit* emit) {
    if (!emit) {
        if (score > best.score)
            best = {score, window, kind};
        return;
    }
    if (score <= kInnerLimit)
        return;
    if (best.score < 0) {
        best = {score, window, kind};
    } else if (OverlapsHorizontally(window, best.window)) {
        if (score >= best.score)
            best = {score, window, kind};
    } else {
        EmitClef(*emit, best.window, best.kind | kClefInMeasure);
        best = {score, window, kind};
    }
}

// Scores each run above the threshold by itself and joined with up to `slots` earlier runs, since
// one clef may break into several peaks. `slots` must not exceed the three history entries. With h
// = 80, a run 100..130 is tried alone (30 lies within 20..80); an earlier run 60..85 is 15 columns
// away, so 60..130 is tried as well.
void PeakWindows(std::span<const int> profile, int threshold, int slots, int h,
                 const std::function<void(int first, int last)>& score) {
    const int count = static_cast<int>(profile.size());
    std::array<std::pair<int, int>, 3> history{{{-1, -1}, {-1, -1}, {-1, -1}}};  // newest first
    int index = -1;
    for (;;) {
        int last = 0;
        int peakIndex = 0;
        if (NextPeakRun(profile, count, threshold, index, last, peakIndex, false) < 0)
            break;
        const int first = index;
        const auto tryWindow = [&](int from) {
            if (last - from >= h / 4 && last - from <= h)
                score(from, last);
        };
        tryWindow(first);
        int start = first;
        for (int k = 0; k < slots; ++k) {
            const auto [slotFirst, slotLast] = history[k];
            // Stops at the first run that is unused, begins more than h before the current end, or
            // lies over h / 2 from the run joined before it. Older runs lie further left still, so
            // there is no use in going on.
            if (slotFirst < 0 || slotFirst < last - h || start - slotLast > h / 2)
                break;
            tryWindow(slotFirst);
            start = slotFirst;
        }
        for (int k = slots - 1; k > 0; --k)
            history[k] = history[k - 1];
        history[0] = {first, last};
        // The next peak search resumes from the end of this run; without this step it would start
        // again from the run's first column.
        index = last;
    }
}

void CClefFinder::SearchFClef(int stave, const TRleRect& left, const TRleRect& right, const TRleRect& search, int count,
                              TBest& best, TEmit* emit) {
    (void)stave;
    const int h = count;
    ClippedColumnProfile(m_image, search, m_profile);
    std::vector<int>& p = m_profile;
    const int width = static_cast<int>(p.size());
    if (width < 3 || h <= 0)
        return;
    // Smooths in place, so the left neighbour already holds its new value: 0, 8, 0 followed by
    // more zeros becomes 0, 4, 1 after one pass. The slope tests below use a fixed step of 3 and
    // rely on this damping of single-column noise. The buffer no longer holds true pixel counts
    // afterwards.
    for (int pass = 0; pass < 2; ++pass)
        for (int c = 1; c < width - 1; ++c)
            p[c] = (p[c - 1] + 2 * p[c] + p[c + 1] + 2) / 4;
    // At a stave start, weak columns at the left are skipped, but for no more than a third of the
    // search height, so a faint clef is not passed over entirely. Inside a measure the scan begins
    // at the first column.
    int leading = 0;
    if (!emit) {
        const int limit = std::min(width, (search.bottom - search.top) / 3);
        while (leading < limit && p[leading] <= (h + 2) / 4)
            ++leading;
    }
    const auto scoreWindow = [&](int first, int last) {
        TRleRect window = CandidateWindow(left, right, search, first, last);
        const double score = m_scorer.ScoreFClef(window, emit == nullptr);
        Accept(score, window, kClefF, best, emit);
    };

    // Segments: stretches of the smoothed profile between a rise and the fall after it, flat stretches
    // joining the segment they border.
    enum class Trend { None, Rising, Falling };
    std::array<std::pair<int, int>, 3> history{{{-1, -1}, {-1, -1}, {-1, -1}}};  // page columns, newest first
    int i = leading + 2;
    int previousStart = leading;
    int segmentStart = i;
    bool newSegment = true;
    while (i < width) {
        if (newSegment)
            segmentStart = i;
        int s = segmentStart;
        Trend trend = Trend::None;
        int mark = -1;
        int stop = width;
        for (int k = i; k < width; ++k) {
            const int v = p[k];
            // A slope is a change of at least 3 over two or three columns, so 10, 11, 13 counts as
            // rising although no single step reaches 3.
            const bool rising = (k >= 2 && v >= p[k - 2] + 3) || (k >= 3 && v >= p[k - 3] + 3);
            const bool falling = (k >= 2 && v <= p[k - 2] - 3) || (k >= 3 && v <= p[k - 3] - 3);
            if (rising) {
                if (trend == Trend::Falling) {
                    stop = k;
                    break;
                }
                trend = Trend::Rising;
                mark = -1;
            } else if (falling) {
                trend = Trend::Falling;
                mark = -1;
            } else {
                // Decides whether a flat column may shift the segment's start or close the
                // segment: either the start has already moved on from where this scan began, or
                // the profile is back near the height at which the previous segment started.
                const bool movable = s > i + 2 || (previousStart >= 0 && v < p[previousStart] + 3);
                if (movable) {
                    if (trend == Trend::None) {
                        mark = s = k;
                    } else if (trend == Trend::Falling && mark >= 0 && k - mark > 2) {
                        // The fall has levelled out. If the flat part began at column 40, this is
                        // reached at 43 and sets stop to 41, so the segment keeps just the first
                        // flat column.
                        stop = k - 2;
                        break;
                    } else if (mark < 0) {
                        mark = k;
                    } else if (k - mark > 2 && 3 * std::abs(v - p[s]) < k - mark) {
                        trend = Trend::None;
                        mark = s = k;
                    }
                }
                if (mark < 0)
                    mark = k;
            }
        }
        segmentStart = s;
        // Forces the scan at least one column forward; without it `i` could stay in place and the
        // outer loop would not end.
        stop = std::max(stop, i + 1);
        if (stop == s || (stop == s + 1 && stop >= width))
            break;
        // Too short to be a segment, below 9 columns for h = 80. The start is kept by leaving
        // newSegment false, so the next scan extends this stretch instead of opening a new one.
        if (stop < width && stop < s + h / 8 - 1) {
            i = stop;
            newSegment = false;
            continue;
        }
        const int first = s;
        const int last = stop - 1;
        scoreWindow(first, last);
        const int pageFirst = search.left + first;
        const int pageLast = search.left + last;
        // Joining all three earlier segments needs every gap to be narrow, at most 5 columns for h
        // = 80, while joining just the previous one allows 11. The history holds page columns,
        // hence the subtraction of search.left before scoring.
        const int gapLimit = (h + 8) / 16;
        if (history[2].first >= 0 && history[1].first - history[2].second <= gapLimit &&
            history[0].first - history[1].second <= gapLimit && pageFirst - history[0].second <= gapLimit)
            scoreWindow(history[2].first - search.left, last);
        if (history[0].first >= 0 && pageFirst - history[0].second <= h / 8 + 1)
            scoreWindow(history[0].first - search.left, last);
        history[2] = history[1];
        history[1] = history[0];
        history[0] = {pageFirst, pageLast};
        previousStart = first;
        i = stop;
        newSegment = true;
    }
    // Sends out the window that Accept still holds; without this the rightmost clef of the search
    // would be lost.
    if (emit && best.score >= 0)
        EmitClef(*emit, best.window, best.kind | kClefInMeasure);
}

// Runs two passes over the same columns: the first on the full stave height, the second on the
// lower part alone with a lower threshold. `count` is the smallest column count in the search,
// taken as the level that the peaks have to rise above.
void CClefFinder::SearchGClef(int stave, const TRleRect& left, const TRleRect& right, const TRleRect& search, int count,
                              TBest& best, TEmit* emit) {
    (void)stave;
    const int h = left.bottom - left.top;
    const int d = count;
    int threshold = (5 * h + 8) / 16 + (h < 30 ? 1 : 0);
    // For h = 80 and d = 10 the base of 25 is already above 10 + 12 = 22, then the cap (51 / 2) -
    // 1 = 24 applies, and the last cap of 10 + 11 + 5 = 26 changes nothing, leaving 24. With d of
    // 2 or less the base stands as it is.
    if (d > 2) {
        threshold = std::max(threshold, d + (h + 4) / 7);
        threshold = std::min(threshold, (5 * d + 1) / 2 - 1);
        const int q = (h - d) / 6;
        threshold = std::min(threshold, d + q + q / 2);
    }
    for (int pass = 1; pass <= 2; ++pass) {
        TBest passBest;
        // At a stave start both passes compete for the caller's one best. Inside a measure each
        // pass has its own pending window, emitted at the end of that pass.
        TBest& target = emit ? passBest : best;
        TRleRect profiled = search;
        if (pass == 2) {
            // Drops the upper five eighths of the rows: 50 of 80, leaving 30 to be counted. Just
            // the profile is cut; the candidate windows still take the full search height.
            profiled.top = static_cast<std::int16_t>(search.top + (5 * (search.bottom - search.top) + 4) / 8);
        }
        ClippedColumnProfile(m_image, profiled, m_profile);
        // Continues from the first pass's threshold: 24 becomes 23 / 2 - 2 = 9. The floor, also 9
        // for h = 80, and the minimum plus 1 keep it above the level that every column of the
        // lower band reaches.
        if (pass == 2)
            threshold = std::max({(threshold - 1) / 2 - 2, (h + 5) / 10 + 1, MinOf(m_profile) + 1});
        const std::vector<int> profile = m_profile;
        PeakWindows(profile, threshold, 2, h, [&](int first, int last) {
            TRleRect window = CandidateWindow(left, right, search, first, last);
            // The second pass looks for clefs that the first one missed, so a window over columns
            // already accepted is skipped before it is scored.
            if (emit && pass == 2)
                for (const TRleRect& accepted : emit->gAccepted)
                    if (OverlapsHorizontally(window, accepted))
                        return;
            const double score = m_scorer.ScoreGClef(window, emit == nullptr);
            if (emit && pass == 1 && score > kInnerLimit &&
                static_cast<int>(emit->gAccepted.size()) < kMaxFirstPassWindows)
                emit->gAccepted.push_back(window);
            Accept(score, window, kClefG, target, emit);
        });
        if (emit && passBest.score >= 0) {
            bool suppressed = false;
            if (pass == 2)
                for (const TRleRect& accepted : emit->gAccepted)
                    suppressed = suppressed || OverlapsHorizontally(passBest.window, accepted);
            else if (static_cast<int>(emit->gAccepted.size()) < kMaxFirstPassWindows)
                emit->gAccepted.push_back(passBest.window);
            if (!suppressed || pass == 1)
                EmitClef(*emit, passBest.window, kClefG | kClefInMeasure);
        }
    }
}

// Leaves the middle band's counts in m_profile, which the percussion test at a stave start reads
// afterwards.
void CClefFinder::SearchCClef(int stave, const TRleRect& left, const TRleRect& right, const TRleRect& search,
                              TBest& best, TEmit* emit) {
    (void)stave;
    const int h = left.bottom - left.top;
    const int threshold = (5 * h + 8) / 16;
    MiddleBandProfile(search, h);
    const std::vector<int> profile = m_profile;
    PeakWindows(profile, threshold, 3, h, [&](int first, int last) {
        const TRleRect staveWindow = CandidateWindow(left, right, search, first, last);
        // The scorer gets a copy that it may tighten to the shape. The untouched stave window
        // stays as the reference from which CClefKindOf measures the space above and below.
        TRleRect window = staveWindow;
        const double score = m_scorer.ScoreCClef(window);
        Accept(score, window, CClefKindOf(window, staveWindow), best, emit);
    });
    if (emit && best.score >= 0)
        EmitClef(*emit, best.window, best.kind | kClefInMeasure);
}

// Looks for two upright bars that run from the second line to the fourth. `profile` must hold the
// middle band's counts with entry 0 at search.left. With a stave 80 high, s is 20, a bar column
// needs 37 to 43 black pixels, and columns up to 8 apart belong to the same bar.
double CClefFinder::TestPercussionClef(const TRleRect& search, std::span<const int> profile, TRleRect& rect) const {
    const int y0 = search.top;
    const int s = (search.bottom - search.top) / 4;
    const int low = static_cast<int>(1.8 * s);
    const int high = static_cast<int>(2.2 * s);
    const int join = static_cast<int>(0.4 * s);
    // Follows the black run through the second line at this column and checks both its ends. With
    // s = 20 the run has to start 11 to 23 rows below the top line and end 57 to 69 rows below it,
    // so a stroke running on well past either line is refused.
    const auto spans = [&](int x) {
        int start = 0;
        int end = 0;
        if (m_image.GetColumnRun(y0 + s, x, start, end) != kRunBlack)
            return false;
        const int lastRow = end - 1;
        return start > y0 + s - static_cast<int>(0.5 * s) && start < y0 + s + static_cast<int>(0.2 * s) &&
               lastRow > y0 + 3 * s - static_cast<int>(0.2 * s) && lastRow < y0 + 3 * s + static_cast<int>(0.5 * s);
    };
    double score = 0;
    // Starting a full s to the left prevents a bar in the very first column from being paired with
    // one that does not exist.
    int bar = -s;
    for (int i = 0; i < static_cast<int>(profile.size()); ++i) {
        if (profile[i] <= low || profile[i] >= high)
            continue;
        if (i - bar <= join) {
            bar = i;
        } else if (i - bar < s) {
            score = spans(search.left + i) ? 0.5 : score;
            if (spans(search.left + bar))
                score += 0.5;
            rect = Rect(search.left + bar, y0 + s, search.left + i, y0 + 3 * s);
            if (score > 0)
                bar = i;
        } else {
            bar = i;
        }
    }
    return score;
}

int CClefFinder::RecognizeStaveStartClef(TRleRect& clefRect, int stave) {
    // The interpolation of the stave lines reads the table's current stave, so the cursor must be
    // set before any search runs.
    m_table.cursor = stave;
    const TStaveEntry& entry = m_table.entries[stave];
    const TStaveSample& sample = entry.samples[0];
    const int lines = std::clamp(sample.lineCount, 1, kMaxSampleLines);
    const int staveLeft = entry.leftX;
    const int top = sample.y[0];
    const int bottom = sample.y[lines - 1];
    const int h = bottom - top;
    if (h <= 0)
        return kClefNone;
    // For h = 80 the search begins 20 columns left of the stave and ends 90 columns right of its
    // start, held within the page.
    TRleRect search =
        Rect(std::max(0, staveLeft - (h + 2) / 4), top, std::min(staveLeft + (9 * h) / 8, m_image.Width() - 1), bottom);
    ClippedColumnProfile(m_image, search, m_profile);
    // The clef's first column: ink left of a white gap (a brace, a bracket, the system's barline) is not it.
    int candidate = -1;
    int blank = -1;
    for (int c = 0; c + 1 < static_cast<int>(m_profile.size()); ++c) {
        if (m_profile[c] > (h + 4) / 8 && candidate < 0)
            candidate = c;
        if (m_profile[c] < 2) {
            if (blank < 0)
                blank = c;
            else if (!(c - blank < (h + 8) / 16 && c >= (h + 2) / 3))
                candidate = -1;
        } else {
            blank = -1;
        }
    }
    if (candidate > 0)
        search.left = static_cast<std::int16_t>(search.left + candidate);
    if (search.right - search.left <= 0)
        return kClefNone;
    TRleRect left;
    TRleRect right;
    GetStaveEndRects(search, left, right);
    TBest f;
    TBest g;
    TBest c;
    SearchFClef(stave, left, right, search, h, f, nullptr);
    // The F search smoothed the buffer in place, so the raw counts are taken again before their
    // minimum goes to the G search.
    ClippedColumnProfile(m_image, search, m_profile);
    SearchGClef(stave, left, right, search, MinOf(m_profile), g, nullptr);
    SearchCClef(stave, left, right, search, c, nullptr);
    TRleRect bars;
    bool percussion = false;
    if (g.score <= kGStartLimit && f.score <= kFStartLimit && c.score <= kCStartLimit) {
        // The C search left the middle band's column counts in the profile buffer.
        percussion = TestPercussionClef(search, m_profile, bars) > 0;
    }
    const int kind = ChooseStartClef(g.score, f.score, c.score, c.kind, percussion);
    if (kind == kClefPercussion)
        clefRect = bars;
    else if (kind == kClefG)
        clefRect = g.window;
    else if (kind == kClefF)
        clefRect = f.window;
    else if (kind != kClefNone)
        clefRect = c.window;
    // The search began left of the stave, so the rectangle is trimmed to the stave's own start.
    // When no clef is found, clefRect is left untouched.
    if (kind != kClefNone && clefRect.left < staveLeft)
        clefRect.left = static_cast<std::int16_t>(staveLeft);
    return kind;
}

int CClefFinder::RecognizeInnerClefs(const TRleRect& region, TFoundRectList* foundList, int stave,
                                     std::vector<TFoundClef>& found) {
    m_table.cursor = stave;
    TRleRect left;
    TRleRect right;
    const int b = GetStaveEndRects(region, left, right);
    TRleRect window = Rect(region.left, (left.top + right.top) / 2, 0, (left.bottom + right.bottom) / 2);
    // Reaches past the region's right end by three eighths of b, 33 columns for b = 90, so that a
    // clef standing across that end is seen whole. The left side is set for the moment to profile
    // just the last b columns.
    window.right = static_cast<std::int16_t>(std::min(region.right + (3 * b) / 8, m_image.Width() - 1));
    window.left = static_cast<std::int16_t>(std::max<int>(region.left, window.right - b));
    ClippedColumnProfile(m_image, window, m_profile);
    // Columns of the stave's lines alone at the window's right end are no part of a clef.
    int lastKept = static_cast<int>(m_profile.size()) - 1;
    while (lastKept >= 0 && m_profile[lastKept] <= (b + 10) / 20)
        --lastKept;
    // The kept index counts from the temporary left side, so the right side has to be fixed before
    // the left goes back to the region's start.
    window.right = static_cast<std::int16_t>(window.left + lastKept + 1);
    window.left = region.left;
    if (window.right - window.left <= 0 || b <= 0)
        return 0;
    // The window's right end has moved, so the stave rows are taken again there; on a tilted stave
    // the old ones would belong to another column.
    GetStaveEndRects(window, left, right);
    TEmit emit{foundList, &found, {}};
    TBest f;
    TBest g;
    TBest c;
    // The three searches share one list of found clefs, and EmitClef refuses overlaps whatever
    // their kind, so their order decides: a place taken by an F clef stays closed to G and C. The
    // results come through `found`; the return value is 0 in every case.
    SearchFClef(stave, left, right, window, b, f, &emit);
    ClippedColumnProfile(m_image, window, m_profile);
    SearchGClef(stave, left, right, window, MinOf(m_profile), g, &emit);
    SearchCClef(stave, left, right, window, c, &emit);
    return 0;
}

}  // namespace corv
