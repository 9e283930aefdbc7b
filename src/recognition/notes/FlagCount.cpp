// The flags at the free end of a stem that carries no beam: how many hang from it and their common box.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace corv {

namespace {

// Measured in staff spaces.
constexpr double kFlagProbe = 0.45;  // the column right of the stem that crosses every flag
constexpr double kMinFlagThickness = 0.22;
constexpr double kFlagReach = 3.5;  // four flags hang at most this far from the stem end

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

// Thick black runs of column x from y0 towards y1 (either direction), each as the y of its middle; stave lines
// do not count.
int ThickRuns(const CRleImage& image, const CStaveParams& params, int x, int y0, int y1, int minRun, int maxRun,
              std::array<int, 8>& middles) {
    int found = 0;
    const int dir = y1 >= y0 ? 1 : -1;
    int y = y0;
    while ((dir > 0 ? y < y1 : y > y1) && found < static_cast<int>(middles.size())) {
        int s = 0;
        int e = 0;
        const int kind = image.GetColumnRun(y, x, s, e);
        if (e <= s)
            break;
        if (kind == kRunBlack && e - s >= minRun && e - s <= maxRun && !OnStaveLine(params, x, s, e))
            middles[static_cast<std::size_t>(found++)] = (s + e) / 2;
        y = dir > 0 ? e : s - 1;
    }
    return found;
}

}  // namespace

int CLocStem::CountFlags(const CRleImage& image, const CStaveParams& params) {
    const int s = Spacing(params);
    const int x = StemRect.right + static_cast<int>(kFlagProbe * s);
    const int minRun = std::max(2, static_cast<int>(kMinFlagThickness * s));
    const int endY = Direction == 0 ? StemRect.top : StemRect.bottom;
    const int inward = Direction == 0 ? 1 : -1;
    // Heads stop the walk: flags never reach past the head nearest the free end.
    int limit = endY + inward * static_cast<int>(kFlagReach * s);
    limit = Direction == 0 ? std::min(limit, NotesRect.top - s / 2) : std::max(limit, NotesRect.bottom + s / 2);
    std::array<int, 8> runs{};
    const int n = ThickRuns(image, params, x, endY - inward * (s / 4), limit, minRun, 2 * s, runs);
    // An eighth's flag leaves the stem end along the stem and crosses the probe column with its thinning tail,
    // up to one and a half spacings from the end.
    if (n == 0 || std::abs(runs[0] - endY) > (3 * s) / 2)
        return 0;
    int count = 1;
    while (count < n && count < 4 &&
           std::abs(runs[static_cast<std::size_t>(count)] - runs[static_cast<std::size_t>(count - 1)]) < (3 * s) / 2)
        ++count;
    StrokeRect = {StemRect.right, std::min(endY, runs[static_cast<std::size_t>(count - 1)]), StemRect.right + s,
                  std::max(endY, runs[static_cast<std::size_t>(count - 1)])};
    return count;
}

}  // namespace corv
