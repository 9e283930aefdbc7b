// The flag count at the free end of a stem: the width profile along the stem's right edge, its cleaning, its
// peaks and the trace of each flag stroke.

#include "recognition/notes/FlagCount.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace corv {

namespace {

// Pixels: a profile entry that jumps farther from the one before it is where a stroke leaves the stem or a line
// crosses it, not part of a flag root's taper.
constexpr int kMaxProfileStep = 5;
// Consecutive rows without ink under the stroke that end its trace.
constexpr int kMissesEndingTrace = 3;

int At(const std::vector<int>& p, int i) {
    return p[static_cast<std::size_t>(i)];
}

// The sizes of the stave the acceptance of a flag is measured in.
struct TFlagStave {
    int height = 0;                      // H, top line to bottom line
    int lines = 5;                       // k, the line count of the stave's first sample
    int spacing = 0;                     // line spacing
    int minRows = 0;                     // a traced flag is longer than this
    int minExtent = 0;                   // and reaches at least this far right of the stem
    int slack = 0;                       // and stays this close to the stem's ends
    const TStaveEntry* entry = nullptr;  // the stave's lines, when known
    int lineThickness = 1;
};

// Whether row y lies on one of the stave's lines at column x: within half a line's thickness of its middle.
bool OnStaveLineRow(const TFlagStave& stave, int x, int y) {
    if (!stave.entry)
        return false;
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, *stave.entry);
    for (int k = 0; k < std::clamp(lines.lineCount, 0, kMaxSampleLines); ++k)
        if (std::abs(lines.y[static_cast<std::size_t>(k)] - y) <= std::max(1, stave.lineThickness / 2))
            return true;
    return false;
}

// Whether row y holds, at column x, a run longer than a flag stroke crosses a row in: a stave or ledger line.
bool IsLineRow(const CRleImage& image, int x, int y, int lineRun) {
    int s = 0;
    int e = 0;
    return y >= 0 && y < image.Height() && image.GetRowRun(x, y, s, e) == kRunBlack && e - s > lineRun;
}

TFlagStave FlagStave(const CStaveParams& params) {
    TFlagStave f;
    f.height = std::max(4, params.staveHeight);
    if (params.entry && params.entry->sampleCount > 0 && params.entry->samples[0].lineCount >= 2)
        f.lines = params.entry->samples[0].lineCount;
    f.spacing = params.entry && params.entry->spacing > 0 ? params.entry->spacing : f.height / (f.lines - 1);
    f.entry = params.entry;
    f.lineThickness = params.entry ? std::max(1, params.entry->typicalBlack / 5) : 1;
    if (f.lines < 4) {
        f.minRows = 4 * f.spacing / 5;
        f.minExtent = f.spacing / 2;
        f.slack = f.spacing;
    } else {
        f.minRows = f.height / f.lines;
        f.minExtent = f.height / (2 * f.lines - 2);
        f.slack = f.height / (f.lines - 1);
    }
    return f;
}

// For each row of [top, bottom): how far the black run holding column x reaches right of it, 0 where x is white.
std::vector<int> MeasureRightExtent(const CRleImage& image, int x, int top, int bottom) {
    std::vector<int> p;
    p.reserve(static_cast<std::size_t>(std::max(0, bottom - top)));
    for (int y = top; y < bottom; ++y) {
        int s = 0;
        int e = 0;
        p.push_back(image.GetRowRun(x, y, s, e) == kRunBlack ? std::max(0, e - std::max(x, s)) : 0);
    }
    return p;
}

// The next peak from `start`: climbs while the profile does not fall, then descends while it falls or, over a
// bump, while it is still above a third of the peak (a higher value on the way becomes the peak): once down
// there, the next rise is the root of the next flag. `end` gets where the descent stops.
// -1 when `start` is at the end of the profile.
int FindExtentPeak(const std::vector<int>& p, int start, int& end) {
    const int n = static_cast<int>(p.size());
    if (start >= n - 1)
        return -1;
    int i = start;
    while (i + 1 < n && At(p, i + 1) >= At(p, i))
        ++i;
    int peak = i;
    while (i + 1 < n) {
        const int next = At(p, i + 1);
        if (At(p, i) < next && (At(p, i) <= At(p, peak) / 3 + 1 || At(p, i) <= 1))
            break;
        ++i;
        if (next > At(p, peak))
            peak = i;
    }
    end = i;
    return peak;
}

// A flag's root narrows gently towards the stem end it leaves: from the peak towards that end no step may drop
// by more than half the width before it, until the width is down to half the peak or rises again.
bool IsTaperingPeak(int peak, const std::vector<int>& p, int hangDown) {
    const int n = static_cast<int>(p.size());
    const int step = hangDown ? -1 : 1;
    const int floor = std::max(At(p, peak) / 2, 1);
    int previous = At(p, peak);
    for (int i = peak + step; i >= 0 && i < n; i += step) {
        const int v = At(p, i);
        if (v > previous)
            return true;
        if (previous - v > std::max(previous / 2, 1))
            return false;
        if (v <= floor)
            return true;
        previous = v;
    }
    return true;
}

// Follows the stroke that leaves the stem at `peakRow` (reaching `peakWidth` right of the stem's last column)
// away from the stem end, row by row; true, with its box, when it is long and wide enough for a flag and stays
// near the stem.
bool TraceFlag(const CRleImage& image, const TRect32& stem, int peakRow, int peakWidth, const TFlagStave& stave,
               int hangDown, TRect32& box) {
    const int dir = hangDown ? 1 : -1;
    const int x0 = stem.right;  // the first column right of the stem
    // A flag's root stands well out of the stem; a stem edge that leans or steps by a pixel or two (a turned
    // page) makes a low ramp in the profile, no flag.
    if (2 * (peakWidth - 1) < stave.minExtent)
        return false;
    // A flag stroke crosses a row in well under a spacing; a longer run is a stave or ledger line, and a flag
    // traced along one would be a straight horizontal line.
    const int lineRun = 6 * stave.spacing / 5;
    int left = x0;
    int width = std::max(1, peakWidth - 1);
    int extent = std::max(0, peakWidth - 1);
    int traced = 0;  // rows up to the last one with ink under the stroke
    int unmatched = 0;
    int misses = 0;
    int lineRows = 0;  // the rows of a line across the stroke just before this row, 0 when the row before was none
    int y = peakRow;
    for (;;) {
        y += dir;
        if (y < 0 || y >= image.Height())
            break;
        // The trace may not run away past the stem's ends by more than the slack.
        if (y < stem.top - stave.slack || y >= stem.bottom + stave.slack)
            return false;
        const bool pastLine = lineRows > 0;  // the row before held a line across the stroke
        // Whether the row above or below `y` holds a line at column `x`.
        const auto besideLineAt = [&](int x) {
            return IsLineRow(image, x, y - 1, lineRun) || IsLineRow(image, x, y + 1, lineRun);
        };
        int s = 0;
        int e = 0;
        bool found = false;
        bool crossing = false;
        // The middle and the right end of the stroke; on the row past a line that crossed it also its left end:
        // on a page turned straight by shears a thin stroke may step a pixel sideways under the line, and a tail
        // curving back towards the stem then stands left of its middle.
        const int leftProbe = pastLine ? left : left + width - 1;
        for (const int probe : {left + width / 2, left + width - 1, leftProbe}) {
            if (image.GetRowRun(probe, y, s, e) != kRunBlack)
                continue;
            if (e - s > lineRun) {
                crossing = true;  // a stave line or a ledger line across the stroke
                continue;
            }
            // On a page turned straight by shears a stave line crosses the rows in steps: a row on a line holds
            // a piece of it shorter than a line run, which may join the stroke to its neighbour (a barline, the
            // next stem) and lead the trace away. A run on a line row reaching a stroke's width past the
            // stroke, on either side, is such a piece and is passed over as a crossing line.
            if ((e > left + 2 * width + 1 || s < left - width - 1) && OnStaveLineRow(stave, probe, y)) {
                crossing = true;
                continue;
            }
            // On a row where another probe met the line, a run that reaches into the stem is a piece of the
            // line's step beside the stem, parted from the rest by a notch, not the stroke the line covers.
            if (crossing && s < x0)
                continue;
            // On the row past a line a run narrower than half the stroke is a speck the line's steps leave, not
            // the stroke going on: it is passed over for the other probes.
            if (pastLine && 2 * (e - s) < width)
                continue;
            // A step may also lie on the row just past a line's rows, farther from its middle. A run there that
            // reaches a stroke's width past the stroke is clipped to that reach: the stroke is followed on its
            // own width and does not widen onto what the step joins it to. A run there that begins left of the
            // stroke and is more than twice as wide holds a step of the line on the stem's side, where the stroke
            // cannot be told from it: the row is passed over as one of the line's.
            const bool besideLine = besideLineAt(probe);
            if (besideLine && s < left && e - s > 2 * width + 1) {
                crossing = true;
                continue;
            }
            if (e > left + 2 * width + 1 && besideLine)
                e = left + 2 * width + 1;
            found = true;
            break;
        }
        // A flag leans away from the stem, and while a line covers it for a few rows its stroke moves on: on a
        // page turned straight by shears a line is a row thicker where it steps, and past it the stroke may start
        // right of its right end. The columns it may have moved to, a column for each row of the line, are looked
        // at nearest first; a run there that goes on along a step of the line is clipped to the stroke's width.
        for (int d = 1; !found && !crossing && d <= lineRows; ++d) {
            const int probe = left + width - 1 + d;
            if (image.GetRowRun(probe, y, s, e) != kRunBlack)
                continue;
            // The run must begin where the stroke moved to, right of its last column: one reaching back over
            // it is the line itself.
            if (s <= left + width - 1 || (e - s > lineRun && !besideLineAt(probe)))
                break;
            e = std::min(e, s + width + 1);
            found = true;
        }
        if (found) {
            s = std::max(s, x0);
            const int shift = 3 * (s - left);
            left += (shift + (shift >= 0 ? 2 : -2)) / 4;
            width = std::max(1, (3 * (e - s) + width) / 4);
            extent = std::max(extent, e - x0);
            unmatched += misses;
            misses = 0;
            traced = std::abs(y - peakRow);
        } else if (!crossing && ++misses >= kMissesEndingTrace) {
            break;
        }
        lineRows = crossing && !found ? lineRows + 1 : 0;
    }
    if (traced <= stave.minRows || 2 * unmatched > traced || extent < stave.minExtent)
        return false;
    box = hangDown ? TRect32{x0, peakRow, x0 + extent, peakRow + traced + 1}
                   : TRect32{x0, peakRow - traced, x0 + extent, peakRow + 1};
    return true;
}

// The next flag from `position` (moved on past the peak looked at) of the profile `p` measured from row `top`: 1 with
// its box, 0 for a peak that is no flag, -1 when the profile is done.
int NextFlag(const CRleImage& image, const TRect32& stem, int top, const std::vector<int>& p, int& position,
             const TFlagStave& stave, int hangDown, TRect32& box) {
    const int start = position;
    int end = position;
    const int peak = FindExtentPeak(p, start + 1, end);
    if (peak < 0) {
        position = static_cast<int>(p.size());
        return -1;
    }
    position = end;
    if (!IsTaperingPeak(peak, p, hangDown) || end == start || peak == 0)
        return 0;
    return TraceFlag(image, stem, top + peak, At(p, peak), stave, hangDown, box) ? 1 : 0;
}

}  // namespace

void CleanExtentProfile(std::vector<int>& p, int limit, bool clean) {
    const int n = static_cast<int>(p.size());
    auto at = [&](int i) -> int& { return p[static_cast<std::size_t>(i)]; };
    bool pastLine = false;  // the entry before was above the limit: a line across the stem
    for (int i = 0; i < n; ++i) {
        const bool line = at(i) > limit;
        if (line)
            at(i) = -1;
        if (i + 1 < n && at(i) >= 0 && std::abs(at(i + 1) - at(i)) > kMaxProfileStep) {
            // Right past a line, an entry reaching farther than the next by such a jump is the line's ragged edge
            // (a step of it on a page turned straight), not the root the next entry measures.
            if (pastLine && at(i) > at(i + 1)) {
                at(i) = -1;
                pastLine = false;
                continue;
            }
            pastLine = at(i + 1) > limit;
            at(i + 1) = -1;
            ++i;
            continue;
        }
        pastLine = line;
    }
    if (clean) {
        for (int i = 1; i + 1 < n; ++i)
            if (at(i) >= 0 && at(i - 1) < 0 && (at(i + 1) < 0 || 3 * at(i + 1) < 2 * at(i)))
                at(i) = -1;
        for (int i = n - 2; i >= 1; --i)
            if (at(i) >= 0 && at(i + 1) < 0 && (at(i - 1) < 0 || 3 * at(i - 1) < 2 * at(i)))
                at(i) = -1;
    }
    for (int i = 0; i < n;) {
        if (at(i) >= 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && at(j) < 0)
            ++j;
        const int a = i - 1;
        const int va = a >= 0 ? at(a) : 0;
        const int vb = j < n ? at(j) : 0;
        for (int k = i; k < j; ++k)
            at(k) = va + (vb - va) * (k - a) / (j - a);
        i = j;
    }
}

int CountFlags(const CRleImage& image, const TRect32& stem, const TRect32& heads, int hangDown, TRect32& box,
               const CStaveParams& params) {
    box = {};
    int top = std::max(0, stem.top);
    int bottom = std::min(image.Height(), stem.bottom);
    const TFlagStave stave = FlagStave(params);
    // The box of a head may end a row or two before its ink does: a quarter spacing off it, its fringe makes no
    // peak.
    if (!IsRectEmpty32(heads)) {
        if (hangDown)
            bottom = std::min(bottom, heads.top - stave.spacing / 4);
        else
            top = std::max(top, heads.bottom + stave.spacing / 4);
    }
    if (stem.right <= stem.left || bottom - top < 3)
        return 0;
    std::vector<int> p = MeasureRightExtent(image, stem.right - 1, top, bottom);
    const int limit = stave.lines == 5 ? stave.height / 5 : 4 * stave.spacing / 5;
    CleanExtentProfile(p, limit, true);
    const int n = static_cast<int>(p.size());
    int count = 0;
    for (int position = 0; position < n - 1 && count < kMaxFlags;) {
        TRect32 flag;
        const int found = NextFlag(image, stem, top, p, position, stave, hangDown, flag);
        if (found < 0)
            break;
        if (found > 0) {
            ++count;
            box = UnionRect32(box, flag);
        }
    }
    return count;
}

int CLocStem::CountFlags(const CRleImage& image, const CStaveParams& params) {
    // Flags hang only from stems of filled heads: an open head such a stem shows among its flags is a loop the
    // flags make with the stave lines, and the flags are searched past the filled heads only.
    TRect32 heads;
    for (int i = 0; i < NoteCount; ++i)
        if (GetNote(i).filled)
            heads = UnionRect32(heads, GetNote(i).head);
    const int count = corv::CountFlags(image, StemRect, heads, Direction == 0 ? 1 : 0, StrokeRect, params);
    if (count > 0) {
        if (Direction == 1)
            StrokeRect.bottom = StemRect.bottom;
        else
            StrokeRect.top = StemRect.top;
    }
    return count;
}

}  // namespace corv
