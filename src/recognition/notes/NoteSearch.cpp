// The search along one stem: the beams at its ends, the head windows beside it, the head tests, the choice of a
// consistent set of heads, their augmentation dots and the flags at the free end. All sizes derive from the
// stave's line spacing, so the same tests hold at every scan resolution.

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/ColumnRunAcross.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/DotFinder.h"
#include "recognition/notes/FuzzyScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

// Measured in staff spaces.
constexpr double kMinBeamThickness = 0.3;   // stave lines are about 0.1, beams 0.45 to 0.5
constexpr double kMaxBeamThickness = 0.75;  // a head beside a stem end is a full spacing tall
constexpr double kBeamProbe = 0.5;          // first column probed beside the stem
constexpr double kBeamReach = 1.6;          // a beam still stands this far from the stem; a flag does not
constexpr double kMaxBeamStack = 3.2;       // from the stem end, the deepest a third beam reaches

int BlackIn(const CRleImage& image, int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.Width());
    bottom = std::min(bottom, image.Height());
    int count = 0;
    for (int y = top; y < bottom; ++y)
        if (TRleLine line = image.RowLine(y))
            count += CRleImage::CountBlack(left, right, line);
    return count;
}

// The lines of the stave at x and their spacing; false when the stave has fewer than two lines there.
struct TLinesAt {
    std::array<int, kMaxSampleLines> y{};
    int count = 0;
    int spacing = 0;
    // y of staff position p: the printed lines inside the stave, steps of half a spacing outside it.
    int YOf(int p) const {
        const int topPosition = kBottomLinePosition + 2 * (count - 1);
        if (p >= kBottomLinePosition && p <= topPosition) {
            const int k = (topPosition - p) / 2;
            return (topPosition - p) % 2 == 0
                       ? y[static_cast<std::size_t>(k)]
                       : (y[static_cast<std::size_t>(k)] + y[static_cast<std::size_t>(k + 1)]) / 2;
        }
        if (p > topPosition)
            return y[0] - (p - topPosition) * spacing / 2;
        return y[static_cast<std::size_t>(count - 1)] + (kBottomLinePosition - p) * spacing / 2;
    }
    int TopPosition() const { return kBottomLinePosition + 2 * (count - 1); }
};

bool LinesAt(const CStaveParams& params, int x, TLinesAt& out) {
    if (!params.entry)
        return false;
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, *params.entry);
    out.count = std::clamp(lines.lineCount, 0, kMaxSampleLines);
    if (out.count < 2)
        return false;
    std::copy(lines.y.begin(), lines.y.end(), out.y.begin());
    out.spacing = (out.y[static_cast<std::size_t>(out.count - 1)] - out.y[0] + 2) / (out.count - 1);
    return out.spacing > 2;
}

int Spacing(const CStaveParams& params) {
    return std::max(3, params.entry ? params.entry->spacing : (params.staveHeight + 2) / 4);
}

// Thickness of the stave's lines: the entry's typical black count of a column across the stave holds five.
int LineThickness(const CStaveParams& params) {
    return params.entry ? std::max(1, params.entry->typicalBlack / 5) : 1;
}

// A run that is only a stave line: no thicker than two lines, its middle on one of the stave's lines at x.
bool OnStaveLine(const CStaveParams& params, int x, int start, int end) {
    TLinesAt lines;
    const int thickness = LineThickness(params);
    if (end - start > 2 * thickness || !LinesAt(params, x, lines))
        return false;
    const int middle = (start + end) / 2;
    for (int k = 0; k < lines.count; ++k)
        if (std::abs(lines.y[static_cast<std::size_t>(k)] - middle) <= thickness)
            return true;
    return false;
}

// The rows of a stave line inside the run start .. end - 1 of column x: a beam that touches a line makes one run with
// it (on a straightened page even where the engraver left a hair of white between them). One line at most: a head
// filling a space runs from the line above it to the line below, and stays a head's height without one of them.
int LineRowsIn(const CStaveParams& params, int x, int start, int end) {
    TLinesAt lines;
    if (!LinesAt(params, x, lines))
        return 0;
    const bool inside = std::any_of(lines.y.begin(), lines.y.begin() + lines.count,
                                    [&](int line) { return line >= start && line < end; });
    return inside ? LineThickness(params) : 0;
}

// The run of column x holding row y; a black run goes on across a speck of white inside it (a worn copy, a scan's
// noise): a single white row whose white is no more than two pixels wide along the row either, with black past it.
// The hair of white a straightened page may leave between a beam and a line or a beam beside it runs across them.
int InkRunAt(const CRleImage& image, int x, int y, int& start, int& end) {
    const int kind = image.GetColumnRun(y, x, start, end);
    if (kind != kRunBlack)
        return kind;
    const auto speck = [&](int row) {
        int s = 0;
        int e = 0;
        return image.GetColumnRun(row, x, s, e) == kRunWhite && e - s == 1 &&
               image.GetRowRun(x, row, s, e) == kRunWhite && e - s <= 2;
    };
    CarryColumnRunAcross(image, x, start, end, speck);
    return kind;
}

// Thick black runs of column x from y0 towards y1 (either direction), each as the y of its middle; stave lines
// do not count, alone or in the run of a beam that touches them.
int ThickRuns(const CRleImage& image, const CStaveParams& params, int x, int y0, int y1, int minRun, int maxRun,
              std::array<int, 8>& middles) {
    int found = 0;
    const int dir = y1 >= y0 ? 1 : -1;
    int y = y0;
    while ((dir > 0 ? y < y1 : y > y1) && found < static_cast<int>(middles.size())) {
        int s = 0;
        int e = 0;
        const int kind = InkRunAt(image, x, y, s, e);
        if (e <= s)
            break;
        const int thickness = kind == kRunBlack ? e - s - LineRowsIn(params, x, s, e) : 0;
        if (thickness >= minRun && thickness <= maxRun && !OnStaveLine(params, x, s, e))
            middles[static_cast<std::size_t>(found++)] = (s + e) / 2;
        y = dir > 0 ? e : s - 1;
    }
    return found;
}

// Whether the thick run of column x around row y reaches column `edge` (beside the stem) along its row nearest y
// off the stave lines. A row on a stave line runs on into every stem the line crosses: a stroke of a sign beside
// the stem that crosses a line (the bar of a sharp) joins the stem there without touching it.
bool RunJoinsStem(const CRleImage& image, const CStaveParams& params, int x, int y, int edge) {
    int top = 0;
    int bottom = 0;
    if (image.GetColumnRun(y, x, top, bottom) != kRunBlack)
        return false;
    TLinesAt lines;
    const bool known = LinesAt(params, x, lines);
    const int thickness = LineThickness(params);
    const auto onLine = [&](int row) {
        return known && std::any_of(lines.y.begin(), lines.y.begin() + lines.count,
                                    [&](int line) { return std::abs(line - row) <= thickness; });
    };
    for (int d = 0; d < bottom - top; ++d) {
        for (const int row : {y - d, y + d}) {
            if (row < top || row >= bottom || onLine(row))
                continue;
            int rs = 0;
            int re = 0;
            return image.GetRowRun(x, row, rs, re) == kRunBlack && (edge < x ? rs <= edge : re >= edge);
        }
    }
    return false;
}

}  // namespace

void CLocStem::AnalyseSides(const CRleImage& image, const CStaveParams& params) {
    const int s = Spacing(params);
    const int minRun = std::max(2, static_cast<int>(kMinBeamThickness * s));
    const int maxRun = static_cast<int>(kMaxBeamThickness * s);
    for (int end = 0; end < 2; ++end) {
        TStemEnd& e = Ends[static_cast<std::size_t>(end)];
        e = TStemEnd{};
        e.y = end == 0 ? StemRect.top : StemRect.bottom - 1;
        const int inward = end == 0 ? 1 : -1;
        const int limit = e.y + inward * static_cast<int>(kMaxBeamStack * s);
        for (int side = 0; side < 2; ++side) {
            const int near = side == 0 ? StemRect.left - 1 - static_cast<int>(kBeamProbe * s)
                                       : StemRect.right + static_cast<int>(kBeamProbe * s);
            int far = side == 0 ? StemRect.left - 1 - static_cast<int>(kBeamReach * s)
                                : StemRect.right + static_cast<int>(kBeamReach * s);
            std::array<int, 8> nearRuns{};
            std::array<int, 8> farRuns{};
            // Beams start at the stem end; the first must touch it within a third of a spacing.
            const int n = ThickRuns(image, params, near, e.y - inward * (s / 3), limit, minRun, maxRun, nearRuns);
            int farCount =
                n == 0 ? 0
                       : ThickRuns(image, params, far, e.y - inward * s, limit + inward * s, minRun, maxRun, farRuns);
            // Two stems a short beam joins may stand closer than the far column: it then lies on the other stem,
            // whose long run is no beam and whose head may pass for one. While the column meets a stem at the
            // beam's height it steps back towards this stem, past the other stem's width.
            const int back = side == 0 ? 1 : -1;
            for (int k = 0; n > 0 && k < s / 3; ++k) {
                int rs = 0;
                int re = 0;
                if (image.GetColumnRun(nearRuns[0], far, rs, re) != kRunBlack || re - rs <= maxRun)
                    break;  // no stem there
                far += back;
                farCount = ThickRuns(image, params, far, e.y - inward * s, limit + inward * s, minRun, maxRun, farRuns);
            }
            if (farCount == 0)
                continue;
            if (std::abs(nearRuns[0] - e.y) > (2 * s) / 3)
                continue;
            // A beam leaves the stem: its row at the near column runs on into the stem. The head of a
            // neighbouring note in a crowded group reaches the near column with white between it and the stem.
            if (!RunJoinsStem(image, params, near, nearRuns[0], side == 0 ? StemRect.left - 1 : StemRect.right + 1))
                continue;
            // The beam goes on at the far column at a height its slope allows; ink farther off is another symbol.
            const int farRun = *std::min_element(farRuns.begin(), farRuns.begin() + farCount, [&](int a, int b) {
                return std::abs(a - nearRuns[0]) < std::abs(b - nearRuns[0]);
            });
            if (std::abs(farRun - nearRuns[0]) > std::abs(far - near) / 2 + s / 3)
                continue;
            // A beam is one stroke from the near column to the far one; the two dots of a double-dotted note
            // beside the stem end stand apart, with white between them.
            if (!image.IsBlack((near + far) / 2, (nearRuns[0] + farRun) / 2))
                continue;
            int count = 1;
            while (count < n && std::abs(nearRuns[static_cast<std::size_t>(count)] -
                                         nearRuns[static_cast<std::size_t>(count - 1)]) < s)
                ++count;
            (side == 0 ? e.leftBeams : e.rightBeams) = count;
            (side == 0 ? e.yLeft : e.yRight) = nearRuns[static_cast<std::size_t>(count - 1)];
            e.step = count > 1 ? nearRuns[1] - nearRuns[0] : inward * (3 * s) / 4;
            e.slope = static_cast<double>(farRun - nearRuns[0]) / (far - near);
        }
    }
}

namespace {

// The width of the ink a window beside a stem holds: the black run through the window's centre column, from the
// window's edge at the stem (ink across the stem is another head's) to where the ink ends, past the far edge when
// the window cuts the head. Read at the centre row and a quarter of the height above and below it; the middle of
// the three, so that a stave line through the centre, or a stroke through one of the other rows, counts for nothing.
int InkWidth(const CRleImage& image, const TRect32& r, bool leftOfStem) {
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    const int h = r.bottom - r.top;
    std::array<int, 3> widths{};
    std::size_t k = 0;
    for (const int y : {cy - h / 4, cy, cy + h / 4}) {
        int s = 0;
        int e = 0;
        if (image.GetRowRun(cx, y, s, e) == kRunBlack)
            widths[k] = leftOfStem ? std::min(e, r.right) - s : e - std::max(s, r.left);
        ++k;
    }
    std::sort(widths.begin(), widths.end());
    return widths[1];
}

// The height of the ink a window holds: the black run down the window's centre column through its centre row,
// past the window's top or bottom when the window cuts the head.
int InkHeight(const CRleImage& image, const TRect32& r) {
    int s = 0;
    int e = 0;
    if (image.GetColumnRun((r.top + r.bottom) / 2, (r.left + r.right) / 2, s, e) != kRunBlack)
        return 0;
    return e - s;
}

// The second opinion on a window the head tests rejected (HeadTests.cpp), for the heads whose outline the
// window cuts: the filled-head test: ink about as tall and as wide as a head, most of the window's inner part
// black, with a centre column that is black too. `leftOfStem` is set for a window left of its stem.
double FilledHeadScore(const CRleImage& image, const TRect32& r, bool leftOfStem, const CStaveParams& params) {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 3 || h <= 3)
        return 0;
    // A head is nearly a spacing tall however the window cuts it; the thick bar of a sharp beside its upright,
    // filling a window between two lines drawn close, is about half that.
    if (4 * InkHeight(image, r) < 3 * (Spacing(params) - 2))
        return 0;
    const int total = BlackIn(image, r.left + 1, r.top, r.right - 2, r.bottom);
    if (0.975 * (w - 3) * h < total)
        return 1;
    if (total < (w - 3) * h / 2)
        return 0;
    const int mean = std::max(2, params.filledHeadWidth);
    std::array<TClefFeature, 4> f{{
        {1.15, 0.6, 1.55, 0.75, 1.3, 0, 0},  // relative width
        {0.5, 0.6, 1.0, 0.8, 1.0, 0, 0},     // central column fill
        {1.75, 0.7, 1.0, 0.88, 1.0, 0, 0},   // inner fill: a small slanted head loses its corners
        {1.0, 0.0, 1.0, 0.0, 1.0, 0, 0},     // result
    }};
    f[0].value = static_cast<double>(InkWidth(image, r, leftOfStem)) / mean;
    const int c0 = r.left + w / 4;
    const int c1 = r.right - w / 4;
    f[1].value = static_cast<double>(BlackIn(image, c0, r.top, c1, r.bottom)) / std::max(1, h * (c1 - c0));
    const int r0 = r.top + h / 8;
    const int r1 = r.bottom - h / 8;
    f[2].value = static_cast<double>(BlackIn(image, c0, r0, c1, r1)) / std::max(1, (r1 - r0) * (c1 - c0));
    return FuzzyScore(f);
}

// The open-head test: an outline around a white interior. Probes the middle column (black, white, black from top
// to bottom) and the two rows a quarter of the height from the centre, which stay clear of a stave line through
// the centre (black at both ends, white between). The line through a head on a line position is no part of the
// head's fill: a ledger line through a small head would fill it up. `leftOfStem` is set for a window left of its
// stem.
double OpenHeadScore(const CRleImage& image, const TRect32& r, bool onLine, bool leftOfStem,
                     const CStaveParams& params) {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 4 || h <= 4)
        return 0;
    int total = BlackIn(image, r.left + 1, r.top, r.right - 1, r.bottom);
    if (onLine)
        total = std::max(0, total - LineThickness(params) * (w - 2));
    const double fill = static_cast<double>(total) / ((w - 2) * h);
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    int s = 0;
    int e = 0;
    // The interior: a white run through the centre (beside the stave line on a line position).
    double interior = 0;
    for (const int probeY : {onLine ? cy - h / 4 : cy, onLine ? cy + h / 4 : cy})
        if (image.GetColumnRun(probeY, cx, s, e) == kRunWhite && s > r.top && e < r.bottom)
            interior = 1;
    int ringRows = 0;
    for (const int y : {cy - h / 4, cy + h / 4}) {
        // The stem may cover the head's outline on its side: the interior then ends at the window's edge. On the
        // far side the outline lies inside the window; white that reaches the far edge is the middle of a sign
        // wider than a head (a breve beside one of its bars), not a ring.
        const bool white = image.GetRowRun(cx, y, s, e) == kRunWhite;
        const int inner = white && (leftOfStem ? s > r.left && e <= r.right : s >= r.left && e < r.right);
        ringRows += inner ? 1 : 0;
    }
    std::array<TClefFeature, 4> f{{
        {1.0, 0.2, 0.9, 0.3, 0.75, fill, 0},
        {1.0, 0.0, 1.0, 1.0, 1.0, interior, 0},
        {1.0, 0.0, 2.0, 2.0, 2.0, static_cast<double>(ringRows), 0},
        {1.0, 0.0, 1.0, 0.0, 1.0, 0, 0},
    }};
    return FuzzyScore(f);
}

// The share of the window's pixels off the stave lines that are black: of two open-head windows half a step
// apart that score alike (a thin slanted open head, whose outline the window above also reads as a head between
// the line and the head's top), the one holding more of the head. Filled heads of a chord in thirds leave most
// ink to the window between them, so their ties keep the order by position.
double InkOffLines(const CRleImage& image, const TRect32& r, const CStaveParams& params) {
    TLinesAt lines;
    const bool haveLines = LinesAt(params, (r.left + r.right) / 2, lines);
    const int thickness = LineThickness(params);
    int black = 0;
    int area = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        bool onLine = false;
        for (int k = 0; haveLines && k < lines.count && !onLine; ++k)
            onLine = std::abs(lines.y[static_cast<std::size_t>(k)] - y) <= thickness;
        if (onLine)
            continue;
        black += BlackIn(image, r.left, y, r.right, y + 1);
        area += r.right - r.left;
    }
    return area > 0 ? static_cast<double>(black) / area : 0;
}

// A stroke in the left quarter of a window left of the stem that rises more than a staff space above the window:
// the stem of a flat whose bowl the window holds. A head's outline there ends within its own height, a space above
// at most where it touches the head of a third above.
bool StrokeRisesOnTheLeft(const CRleImage& image, const TRect32& r, const CStaveParams& params) {
    const int rise = r.top - Spacing(params);
    for (int x = r.left; x <= r.left + (r.right - r.left) / 4; ++x)
        for (int y = r.top; y < r.bottom; ++y) {
            int start = 0;
            int end = 0;
            if (image.GetColumnRun(y, x, start, end) != kRunWhite && start < rise)
                return true;
        }
    return false;
}

// An open head's interior lies round its middle: the white that the window's centre column crosses at the centre
// row reaches about as far above the centre as below it, so the centre row lies in the middle half of that run.
// Beside a wavy line closed off by a stem and a stave line the white lies only below (or above) the centre.
bool InteriorAroundTheCentre(const CRleImage& image, const TRect32& r) {
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    int s = 0;
    int e = 0;
    if (image.GetColumnRun(cy, cx, s, e) != kRunWhite)
        return false;
    const int quarter = (e - s) / 4;
    return cy >= s + quarter && cy < e - quarter;
}

// Least score of an open head in the second opinion: a slanted interior misses one of the three probes (0.83);
// the windows half a step off a head score 0.5 at most.
constexpr double kOpenHeadScore = 0.8;
constexpr double kSecondOpinionWeight = 0.5;

}  // namespace

bool CLocStem::TestWindow(const THeadWindow& w, const CRleImage& image, const CStaveParams& params, TStemNote& tested,
                          bool* byHeadTests) {
    TRect32 window = w.rect;
    const bool head = tested.TestHead(w.side == 0 ? 1 : 0, w.position, window, image, params) != 0;
    if (byHeadTests)
        *byHeadTests = head;
    if (head)
        return true;
    const bool onLine = (w.position - kBottomLinePosition) % 2 == 0;
    const double filled = FilledHeadScore(image, w.rect, w.side == 0, params);
    const double open = filled > 0.85 ? 0 : OpenHeadScore(image, w.rect, onLine, w.side == 0, params);
    if (filled <= 0.85 && open < kOpenHeadScore)
        return false;
    if (filled <= 0.85 && !onLine && !InteriorAroundTheCentre(image, w.rect))
        return false;
    if (w.side == 0 && StrokeRisesOnTheLeft(image, w.rect, params))
        return false;
    tested.Init(w.position, w.rect);
    tested.onLeft = w.side == 0 ? 1 : 0;
    tested.filled = filled > 0.85 ? 1 : 0;
    // Below every score the head tests accept with, so that a head they accepted keeps its place against a
    // shadow of it half a step off that only the second opinion took.
    tested.score = kSecondOpinionWeight * (tested.filled ? filled : open);
    return true;
}

namespace {

// Least share of the ink of the window between them that each end window of a run of three holds when the run is
// two touching heads; a shadow of one head holds about half.
constexpr double kTouchingHeadsInk = 0.85;

// Heads of a chord of thirds touch at low resolution, and the window between two of them, holding the lower half
// of one and the upper half of the other, scores at least as well as either head: the score-ordered choice of
// CleanHeads would keep the windows between the heads and drop the heads. Such a chord leaves an unbroken run of
// accepted windows on one side, one per staff position; when the run is of odd length and the head tests proper
// accepted both of its end windows (`byHeadTests`, by storage index), the heads stand at the ends and at every
// second position between them. A run of five or more is such a chord. A run of three may also be one head with its
// shadows half a step above and below it, told apart by the ink (`ink`, the share of black off the stave lines of
// each accepted window, by storage index): a shadow holds about half of the head, while each of two touching heads
// fills its window nearly as well as the window between them. Returns the windows of the other parity, by storage
// index.
std::array<bool, CLocStem::kNotes> StraddlingWindows(const CLocStem& stem,
                                                     const std::array<bool, CLocStem::kNotes>& byHeadTests,
                                                     const std::array<double, CLocStem::kNotes>& ink) {
    std::array<bool, CLocStem::kNotes> straddling{};
    for (const int side : {0, 1}) {
        std::array<int, CLocStem::kNotes> at{};  // the side's heads by position
        int count = 0;
        for (int i = 0; i < stem.NoteCount; ++i)
            if (stem.GetNote(i).onLeft == side)
                at[static_cast<std::size_t>(count++)] = i;
        const auto positionAt = [&](int k) { return stem.GetNote(at[static_cast<std::size_t>(k)]).position; };
        std::sort(at.begin(), at.begin() + count,
                  [&](int a, int b) { return stem.GetNote(a).position < stem.GetNote(b).position; });
        for (int first = 0; first < count;) {
            int last = first;
            while (last + 1 < count && positionAt(last + 1) == positionAt(last) + 1)
                ++last;
            const int length = last - first + 1;
            const auto entry = [&](int k) { return static_cast<std::size_t>(at[static_cast<std::size_t>(k)]); };
            const bool twoHeads = length == 3 && ink[entry(first)] >= kTouchingHeadsInk * ink[entry(first + 1)] &&
                                  ink[entry(last)] >= kTouchingHeadsInk * ink[entry(first + 1)];
            if ((length >= 5 || twoHeads) && length % 2 == 1 && byHeadTests[entry(first)] && byHeadTests[entry(last)])
                for (int k = first + 1; k < last; k += 2)
                    straddling[entry(k)] = true;
            first = last + 1;
        }
    }
    return straddling;
}

// Weight of the ink in a head's score: small enough never to reorder heads whose tests scored apart.
constexpr double kInkWeight = 0.0005;

}  // namespace

int CLocStem::FindHeads(const CRleImage& image, CStaveParams& params) {
    NoteCount = 0;
    LeftCount = RightCount = 0;
    if (PlaceHeadWindows(image, params) == 0)
        return 0;
    std::array<bool, kNotes> byTests{};  // per head: accepted by the head tests, not by the second opinion
    std::array<double, kNotes> ink{};    // per head: its window's share of black off the stave lines
    for (int k = 0; k < WindowCount; ++k) {
        if (NoteCount == kSearchNotes)
            break;  // fifteen heads, not sixteen, per stem
        const THeadWindow& w = Windows[static_cast<std::size_t>(k)];
        TStemNote tested;
        bool byHeadTests = false;
        if (!TestWindow(w, image, params, tested, &byHeadTests))
            continue;
        byTests[static_cast<std::size_t>(NoteCount)] = byHeadTests;
        ink[static_cast<std::size_t>(NoteCount)] = InkOffLines(image, w.rect, params);
        TStemNote& n = GetNote(NoteCount++);
        n.Init(w.position, tested.head);
        n.onLeft = tested.onLeft;
        n.filled = tested.filled;
        n.score = n.filled ? tested.score : tested.score + kInkWeight * InkOffLines(image, tested.head, params);
        ++(n.onLeft ? LeftCount : RightCount);
    }
    if (NoteCount > 0) {
        const std::array<bool, kNotes> straddling = StraddlingWindows(*this, byTests, ink);
        for (int i = NoteCount - 1; i >= 0; --i)
            if (straddling[static_cast<std::size_t>(i)])
                DropEntry(i);
        CleanHeads(params);
        ComputeNoteRects();
    }
    SortNoteHeads();
    return NoteCount;
}

void CLocStem::CleanHeads(const CStaveParams& params) {
    // Two heads at one staff position, one on each side (or of two kinds), near an end of the stem: only the head
    // on the side where a stem at that end carries its note stays, the right side at the top, the left at the
    // bottom. The heads are stored left first, so the earlier of such a pair is the left one.
    {
        std::array<bool, kNotes> drops{};
        for (int i = 0; i < NoteCount; ++i) {
            for (int j = i + 1; j < NoteCount; ++j) {
                const TStemNote& a = GetNote(i);
                const TStemNote& b = GetNote(j);
                if (a.position != b.position || (a.filled == b.filled && NoteCount != 2))
                    continue;
                const int h = a.head.bottom - a.head.top;
                const int m = (a.head.top + a.head.bottom) / 2;
                if (m < StemRect.top + h)
                    drops[static_cast<std::size_t>(a.onLeft ? i : j)] = true;
                if (m > StemRect.bottom - h)
                    drops[static_cast<std::size_t>(a.onLeft ? j : i)] = true;
            }
        }
        for (int i = NoteCount - 1; i >= 0; --i)
            if (drops[static_cast<std::size_t>(i)])
                DropEntry(i);
    }
    int filledHeads = 0;
    for (int i = 0; i < NoteCount; ++i)
        filledHeads += GetNote(i).filled ? 1 : 0;
    // An open head with a filled one a step above or below it on its side and another open head a step beyond:
    // the filled "head" is the two open heads' rims meeting across the line or space between them. When open
    // heads are not outnumbered, every filled head goes.
    if (NoteCount > 2 && NoteCount - filledHeads >= filledHeads) {
        bool openFilledOpen = false;
        for (int i = 0; i + 2 < NoteCount && !openFilledOpen; ++i) {
            const TStemNote& a = GetNote(i);
            const TStemNote& b = GetNote(i + 1);
            const TStemNote& c = GetNote(i + 2);
            openFilledOpen = !a.filled && b.filled && !c.filled && a.onLeft == b.onLeft && b.onLeft == c.onLeft &&
                             std::abs(a.position - b.position) == 1 && std::abs(c.position - b.position) == 1;
        }
        if (openFilledOpen) {
            RemoveNotesOfKind(0);
            filledHeads = 0;
        }
    }
    // The best heads first; a head within one staff position of a kept head on its side is a shadow of it, and
    // one at the kept head's position on the other side of a short stem too. Of an open and a filled head that
    // score alike, the kind most heads of the stem are wins, the filled one when the kinds are even.
    const int majorityFilled = filledHeads >= NoteCount - filledHeads ? 1 : 0;
    std::array<int, kNotes> order{};
    for (int i = 0; i < NoteCount; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.begin() + NoteCount, [this, majorityFilled](int a, int b) {
        const TStemNote& x = GetNote(a);
        const TStemNote& y = GetNote(b);
        if (std::abs(x.score - y.score) > 0.001)
            return x.score > y.score;
        if (x.filled != y.filled)
            return x.filled == majorityFilled;
        if (x.score != y.score)
            return x.score > y.score;  // the ink of two open heads decides
        return Direction == 0 ? x.position > y.position : x.position < y.position;
    });
    const bool shortStem = StemRect.bottom - StemRect.top < (7 * params.staveHeight + 2) / 4;
    std::array<bool, kNotes> kept{};
    for (int k = 0; k < NoteCount; ++k) {
        const int i = order[static_cast<std::size_t>(k)];
        const TStemNote& n = GetNote(i);
        bool keep = true;
        for (int j = 0; j < NoteCount && keep; ++j) {
            if (!kept[static_cast<std::size_t>(j)])
                continue;
            const TStemNote& o = GetNote(j);
            if (o.onLeft == n.onLeft && std::abs(o.position - n.position) <= 1)
                keep = false;
            if (o.onLeft != n.onLeft && o.position == n.position && shortStem)
                keep = false;
        }
        kept[static_cast<std::size_t>(i)] = keep;
    }
    for (int i = NoteCount - 1; i >= 0; --i)
        if (!kept[static_cast<std::size_t>(i)])
            DropEntry(i);
    // A stray bottom head: an open "head" right of the stem below a filled one, near the stem's bottom, is the
    // flag of a down stem.
    if (NoteCount >= 2) {
        int top = 0;
        int bottom = 0;
        bool filled = false;
        bool open = false;
        for (int i = 0; i < NoteCount; ++i) {
            const TStemNote& n = GetNote(i);
            top = n.position > GetNote(top).position ? i : top;
            bottom = n.position < GetNote(bottom).position ? i : bottom;
            (n.filled ? filled : open) = true;
        }
        const TStemNote& t = GetNote(top);
        const TStemNote& b = GetNote(bottom);
        const int h = b.head.bottom - b.head.top;
        if (filled && open && t.filled && !b.filled && !t.onLeft && !b.onLeft &&
            StemRect.bottom - b.head.bottom < std::min(2 * h, (StemRect.bottom - StemRect.top) / 2))
            DropEntry(bottom);
    }
    LeftCount = RightCount = 0;
    HasFilledHead = 0;
    for (int i = 0; i < NoteCount; ++i) {
        ++(GetNote(i).onLeft ? LeftCount : RightCount);
        HasFilledHead |= GetNote(i).filled;
    }
}

void CLocStem::FindDots(const CRleImage& image, const CStaveParams& params) {
    const int S = Spacing(params);
    const int a = std::max(S, HasFilledHead ? params.filledHeadWidth : params.openHeadWidth);
    const int smallest = std::max(2, a / 5);
    const int largest = 3 * a / 5 + 1;
    int taken = NotesRect.top - S;  // the lowest dot row a head above has taken
    for (int k = 0; k < NoteCount; ++k) {
        TStemNote& n = GetNote(NoteOrderAt(k));
        const int h = n.head.bottom - n.head.top;
        const int centre = (n.head.top + n.head.bottom) / 2;
        const bool onLine = (n.position - kBottomLinePosition) % 2 == 0;
        // A dot of a head on a line stands in the space above it, or in the lower voice in the space below; a
        // dot that a head above already took is not looked at again.
        const std::array<std::array<int, 2>, 2> boxes{{
            {onLine ? centre - h : n.head.top + h / 6, onLine ? centre - h / 6 : n.head.bottom - h / 6},
            {std::max(taken, centre + h / 6), std::max(taken, centre + h)},
        }};
        n.dotCount = 0;
        n.dots = {};
        for (int box = 0; box < (onLine ? 2 : 1) && n.dotCount == 0; ++box) {
            const int top = boxes[static_cast<std::size_t>(box)][0];
            const int bottom = boxes[static_cast<std::size_t>(box)][1];
            int x = std::max(NotesRect.right, StemRect.right) + a / 5;
            // A dot below stands wholly in its space.
            const int slack = box == 0 ? a / 5 : 0;
            for (int dot = 0; dot < 3; ++dot) {
                const int boxRight = std::min(image.Width(), x + 3 * a / 2);
                int found = -1;
                for (int c = x; c < boxRight && found < 0; ++c) {
                    for (int y = top; y < bottom; ++y) {
                        int s = 0;
                        int e = 0;
                        if (image.GetColumnRun(y, c, s, e) != kRunBlack)
                            continue;
                        // The box of a head on a line reaches the next line by its slack: a line is no dot.
                        if (OnStaveLine(params, c, s, e)) {
                            y = e;
                            continue;
                        }
                        // A dot is a small blob inside the box: its column run stays within it.
                        if (e - s >= smallest && e - s <= largest && s >= top - slack && e <= bottom + slack) {
                            found = c;
                            int right = c;
                            // Measured past the box: a head reaching into it is no dot.
                            while (right - c <= largest && image.IsBlack(right, (s + e) / 2))
                                ++right;
                            // A dot stands free: white right of it and above and below it over its width, and
                            // white left of it within a dot's width, so the end of a ledger line sticking out
                            // of the stem is no dot.
                            int left = c;
                            while (right - left <= largest && image.IsBlack(left - 1, (s + e) / 2))
                                --left;
                            int ms = s;
                            int me = e;
                            image.GetColumnRun((s + e) / 2, (c + right) / 2, ms, me);
                            // On a page turned straight by shears the rows of a dot are shifted in steps, and its
                            // lower or upper rows may reach a column or two past its middle row: the dot's right
                            // is where its rows reach, up to two columns past the middle row's.
                            int reach = right;
                            for (int row = ms; row < me; ++row) {
                                int rs = 0;
                                int re = 0;
                                if (image.GetRowRun((c + right) / 2, row, rs, re) == kRunBlack && re - rs <= largest)
                                    reach = std::max(reach, std::min(re, right + 2));
                            }
                            const bool free =
                                right - left <= largest && me - ms <= largest && DotStandsFree(image, c, reach, ms, me);
                            if (!free || right - c < smallest || right - c > largest) {
                                // The rest of a blob too wide for a dot (the bar of an equals sign) is no dot
                                // either: the search goes on past its whole run.
                                int rs = 0;
                                int re = 0;
                                if (image.GetRowRun(right, (s + e) / 2, rs, re) == kRunBlack)
                                    right = std::max(right, re);
                                found = -1;
                                c = right;
                                break;
                            }
                            const TRect32 d{c, s, right, e};
                            n.dots = n.dotCount == 0 ? d
                                                     : TRect32{n.dots.left, std::min(n.dots.top, s), right,
                                                               std::max(n.dots.bottom, e)};
                            ++n.dotCount;
                            x = right + 1;
                            break;
                        }
                        y = e;
                    }
                }
                if (found < 0)
                    break;
            }
        }
        if (n.dotCount > 0)
            taken = n.dots.bottom;
    }
    TallyDots();
}

int CLocStem::LocateNotes(const CRleImage& image, CStaveParams& params) {
    if (StemRect.left >= StemRect.right || StemRect.top >= StemRect.bottom)
        throw CLocExc_BadRect(StemRect.left, StemRect.top, StemRect.right, StemRect.bottom);
    AnalyseSides(image, params);
    return AnalyseNotes(image, params);
}

int CLocStem::AnalyseNotes(const CRleImage& image, CStaveParams& params) {
    if (StemRect.left >= StemRect.right || StemRect.top >= StemRect.bottom)
        throw CLocExc_BadRect(StemRect.left, StemRect.top, StemRect.right, StemRect.bottom);
    Valid = 0;
    if (FindHeads(image, params) == 0)
        return 0;
    FindAccidentals(image, params, 0);
    FindDots(image, params);
    if (NoteCount == 0)
        return 0;
    DecideDirection();
    // Heads belong at one end: at the bottom of an up stem, at the top of a down stem.
    const bool reachTop = NotesRect.top <= StemRect.top + (StemRect.bottom - StemRect.top) / 4;
    const bool reachBottom = NotesRect.bottom >= StemRect.bottom - (StemRect.bottom - StemRect.top) / 4;
    // Heads reaching the top of an up stem that runs on below them, or lying below the top of a down stem that
    // does not run on below them, sit at the wrong end however close the other end is.
    const bool upWrongEnd = NotesRect.top <= StemRect.top && StemRect.bottom > NotesRect.bottom;
    const bool downWrongEnd = NotesRect.top > StemRect.top && StemRect.bottom <= NotesRect.bottom;
    // Heads covering the stem from end to end leave it no free end: a letter's upright with its hooks. Without a
    // beam at either end, a note's stem also runs on past its heads at one end by at least the room a single head
    // leaves at the free end (a quarter of the stave height); heads that leave less at both ends lie along a
    // stroke of their own outline: a breve's side bar, the touching rims of a stack of whole notes.
    const int freeEnd = (params.staveHeight + 2) / 4;
    const bool beamed = Ends[0].Beams() > 0 || Ends[1].Beams() > 0;
    const bool noFreeEnd =
        (NotesRect.top <= StemRect.top && NotesRect.bottom >= StemRect.bottom) ||
        (!beamed && NotesRect.top - StemRect.top < freeEnd && StemRect.bottom - NotesRect.bottom < freeEnd);
    if (noFreeEnd || (Direction == 0 && (!reachBottom || upWrongEnd)) ||
        (Direction == 1 && (!reachTop || downWrongEnd))) {
        while (NoteCount > 0)
            DropEntry(NoteCount - 1);
        LeftCount = RightCount = 0;
        return 0;
    }
    StrokeCount = 0;
    StrokeRect = {};
    if (HasFilledHead && Ends[0].Beams() <= 0 && Ends[1].Beams() <= 0)
        StrokeCount = CountFlags(image, params);
    UpdateBounds(true);
    Valid = 1;
    return 1;
}

int CLocStem::SeparateFrom(CLocStem& other, const CRleImage& image, const CStaveParams& params) {
    // Two heads one staff position apart never lie on each other in engraving: a window that straddles the
    // heads of a third in two voices scores as a head too. Of two such heads, the one whose window one more
    // step away from the other head still holds a head moves there; when both or neither could, both stay.
    auto overlaps = [](const TRect32& a, const TRect32& b) {
        const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
        const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        return 2 * w >= std::min(a.right - a.left, b.right - b.left) &&
               3 * h >= std::min(a.bottom - a.top, b.bottom - b.top);
    };
    // The window of `stem` where head i would stand one step farther from `position`, or -1; the head the test
    // narrowed it to goes into shiftedHead (0 this stem, 1 the other).
    std::array<TRect32, 2> shiftedHead{};
    auto shiftedWindow = [&](const CLocStem& stem, int i, int position) {
        const TStemNote& n = stem.GetNote(i);
        const int target = n.position + (n.position - position);
        for (int k = 0; k < stem.NoteCount; ++k)
            if (stem.GetNote(k).position == target)
                return -1;
        for (int k = 0; k < stem.WindowCount; ++k) {
            const THeadWindow& w = stem.Windows[static_cast<std::size_t>(k)];
            if (w.position != target || w.side != (n.onLeft ? 0 : 1))
                continue;
            TStemNote tested;
            const bool head = TestWindow(w, image, params, tested) && tested.filled == n.filled;
            shiftedHead[&stem == this ? 0U : 1U] = tested.head;
            return head ? k : -1;
        }
        return -1;
    };
    int moved = 0;
    for (int i = 0; i < NoteCount; ++i) {
        for (int j = 0; j < other.NoteCount; ++j) {
            TStemNote& a = GetNote(i);
            TStemNote& b = other.GetNote(j);
            if (std::abs(a.position - b.position) != 1 || !overlaps(a.head, b.head))
                continue;
            const int wa = shiftedWindow(*this, i, b.position);
            const int wb = shiftedWindow(other, j, a.position);
            if ((wa < 0) == (wb < 0))
                continue;
            CLocStem& stem = wa >= 0 ? *this : other;
            TStemNote& n = wa >= 0 ? a : b;
            const THeadWindow& w = stem.Windows[static_cast<std::size_t>(wa >= 0 ? wa : wb)];
            n.position = w.position;
            n.head = shiftedHead[wa >= 0 ? 0U : 1U];
            stem.SortNoteHeads();
            stem.UpdateBounds(true);
            ++moved;
        }
    }
    return moved > 0 ? 1 : 0;
}

}  // namespace corv
