// The horizontal line tracer: the thin line under a rectangle, its ends and its continuation over gaps.

#include "recognition/notes/CHorizontalLineTracer.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

// Decides whether ink near a rectangle below a stave forms a thin horizontal line, by following
// black runs out from the rectangle's centre column. The Test methods store the rectangle, reject
// it unless it lies below the stave, set the thickness tolerance and then call Measure, which
// fills m_line and may follow both ends. A hooked end leads to ContinueLine, which calls TestLine
// again on the next run of ink, so the line box, working box and end codes are overwritten and
// have to be saved or merged around that call. Init must come first, since the measuring methods
// use its pointers unchecked.
constexpr double kLineScore = 0.875;
constexpr double kShortLineScore = 0.2;

TRect32 Union(const TRect32& a, const TRect32& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

// Only the addresses are kept, so image and params must outlive the tracer's use of them. The gap
// list is emptied here and nowhere else: it gathers over all tests made until the next Init.
void CHorizontalLineTracer::Init(const CRleImage& image, const CStaveParams& params) {
    m_image = &image;
    m_params = &params;
    m_gaps.clear();
}

// At least 1 even without a stave entry, because MeasureLine divides by it.
int CHorizontalLineTracer::Spacing() const {
    return m_params && m_params->entry ? std::max(1, static_cast<int>(m_params->entry->spacing)) : 1;
}

void CHorizontalLineTracer::TakeRect(const TRect32& rect) {
    m_input = rect;
    m_current = rect;
}

void CHorizontalLineTracer::SetTolerance() {
    // The entry's empty-column count over its lines is one line's thickness: a thin line is at most two and a
    // half of those.
    const TStaveEntry& entry = *m_params->entry;
    // Dereferencing the entry is sound only after IsBelowStave has returned true, which is why the
    // callers test that first. With typicalBlack 7 over 5 lines the result is 3.5, cut to 3.
    const int lines = entry.samples[0].lineCount;
    m_tolerance = lines > 0 ? static_cast<int>(2.5 * entry.typicalBlack / lines) : 1;
}

bool CHorizontalLineTracer::IsBelowStave() const {
    if (!m_image || !m_params || !m_params->entry)
        return false;
    const TStaveEntry& entry = *m_params->entry;
    TStaveLines lines{};
    lines.x = (m_input.left + m_input.right) / 2;
    lines.lineCount = entry.samples[0].lineCount;
    // The count is tested again after the call because it indexes the last line's y below.
    if (lines.lineCount <= 0 || InterpolateStaveLines(lines, entry) == 0 || lines.lineCount <= 0)
        return false;
    return m_input.top > lines.y[static_cast<std::size_t>(lines.lineCount - 1)];
}

double CHorizontalLineTracer::MeasureLine() {
    const int x = (m_input.left + m_input.right) / 2;
    int start = 0;
    int end = 0;
    // Runs are half open: `end` is the first row past the run. For a white gap of rows 100 to 109
    // (start 100, end 110) a bottom at 103 gives 3 < 7 and takes row 99 above; at 105 the
    // distances tie and row 110 below is taken.
    if (m_image->GetColumnRun(m_input.bottom, x, start, end) != kRunBlack) {
        // The bottom lies in a gap: the black run nearer to it, above when the gap's start is nearer.
        const int y = m_input.bottom - start < end - m_input.bottom ? start - 1 : end;
        if (y < 0 || y >= m_image->Height() || x < 0 || x >= m_image->Width() ||
            m_image->GetColumnRun(y, x, start, end) != kRunBlack)
            return 0;
    }
    // Top and bottom come from the centre column alone; the loop widens only left and right, over
    // the row runs that pass through that column. The first of the widest rows becomes the
    // reference row for the thickness count.
    m_line = {x, start, x, end - 1};
    int reference = start;
    int widest = 0;
    for (int y = start; y < end; ++y) {
        int s = 0;
        int e = 0;
        if (m_image->GetRowRun(x, y, s, e) != kRunBlack)
            continue;
        m_line.left = std::min(m_line.left, s);
        m_line.right = std::max(m_line.right, e - 1);
        if (e - s > widest) {
            widest = e - s;
            reference = y;
        }
    }
    const int t = m_tolerance;
    int thin = 0;
    for (int column = m_line.left; column <= m_line.right; ++column) {
        int s = 0;
        int e = 0;
        if (m_image->GetColumnRun(reference, column, s, e) != kRunBlack)
            continue;
        // A column counts when its run is thin and also stays level with the centre column's run.
        // With a tolerance of 5 and a line in rows 200 to 203, a run in rows 199 to 203 counts,
        // while a stem in rows 180 to 203 does not.
        if (e - s <= t && (e - 1) - m_line.top <= t && m_line.bottom - s <= t)
            ++thin;
    }
    return std::min(1.0, thin / (4.0 * Spacing()));
}

// Looks at the white gap after the line's middle row and follows any ink that stands beside the
// line's top there. Nothing to follow makes a plain end, which is a success; ink reaching below
// the line, or of neither known shape, makes the end fail.
bool CHorizontalLineTracer::ExtendEnd(int end, int& code, int direction) {
    const int y = (m_current.top + m_current.bottom) / 2;
    int start = 0;
    int stop = 0;
    if (m_image->GetRowRun((m_current.left + m_current.right) / 2, y, start, stop) != kRunBlack)
        return false;
    const int beyond = direction > 0 ? stop : start - 1;
    if (beyond < 0 || beyond >= m_image->Width())
        return false;
    int gapStart = 0;
    int gapEnd = 0;
    if (m_image->GetRowRun(beyond, y, gapStart, gapEnd) == kRunBlack)
        return false;
    const int past = direction > 0 ? gapEnd : gapStart - 1;
    // Follow the vertical strokes across the gap from its first column, starting at the box's top row: a stroke
    // standing on the line's top where the middle row has ended already.
    int h = m_image->Height();
    int g = -1;
    int last = end;
    int track = m_current.top;
    bool followed = false;
    for (int x = beyond; direction > 0 ? x <= past : x >= past; x += direction) {
        if (x < 0 || x >= m_image->Width())
            break;
        int s = 0;
        int e = 0;
        if (m_image->GetColumnRun(track, x, s, e) != kRunBlack)
            break;
        h = std::min(h, s);
        g = std::max(g, e - 1);
        // The next column is probed at the middle of this run, so a slanting or curved stroke is
        // followed as it climbs.
        track = (s + e - 1) / 2;
        last = x;
        followed = true;
    }
    if (!followed) {
        code = kEndPlain;
        return true;
    }
    if (g > m_line.bottom)
        return false;
    if (direction > 0)
        m_line.right = m_current.right = last + 1;
    else
        m_line.left = m_current.left = last;
    const int t = m_tolerance;
    // A hook spans the whole gap up to the column where the middle row is black again, and is
    // taller than the tolerance; a stroke is as tall but stays within the tolerance of the old
    // end.
    if (last == past && h < y && g >= y - t && g - h > t) {
        code = kEndHook;
    } else if (std::abs(last - end) < t && g - h > t) {
        code = kEndStroke;
    } else {
        return false;
    }
    // Only m_line grows upwards. m_current keeps its top, so following the other end still reads
    // the line's own middle row and not one raised by this hook.
    m_line.top = std::min(m_line.top, h);
    return true;
}

double CHorizontalLineTracer::Measure(bool noEnds) {
    const double score = MeasureLine();
    m_current = m_line;
    if (noEnds) {
        m_leftCode = m_rightCode = kEndPlain;
        return score;
    }
    const double left = ExtendEnd(m_line.left, m_leftCode, -1) ? 1 : 0;
    const double right = ExtendEnd(m_line.right, m_rightCode, +1) ? 1 : 0;
    // One failed end caps the score at 0.75, below kLineScore. With both ends followed, 0.5 + 0.5
    // * 0.75 = 0.875 just passes, so the thin part must cover at least three of the four spacings.
    return 0.25 * left + 0.5 * score + 0.25 * right;
}

bool CHorizontalLineTracer::TestLine(const TRect32& rect, bool followLeft, bool followRight) {
    TakeRect(rect);
    if (!IsBelowStave())
        return false;
    SetTolerance();
    if (Measure(false) < kLineScore)
        return false;
    // Saved because continuing to the left runs TestLine on another piece, which overwrites
    // m_rightCode.
    const int rightCode = m_rightCode;
    if (followLeft && m_leftCode == kEndHook)
        ContinueLine(-1);
    if (followRight && rightCode == kEndHook)
        ContinueLine(+1);
    return true;
}

bool CHorizontalLineTracer::TestShortLine(const TRect32& rect) {
    TakeRect(rect);
    if (!IsBelowStave())
        return false;
    SetTolerance();
    return Measure(true) > kShortLineScore;
}

bool CHorizontalLineTracer::TestLineWithEnds(const TRect32& rect) {
    if (!TestLine(rect, true, true))
        return false;
    return m_leftCode != kEndPlain || m_rightCode != kEndPlain || !m_gaps.empty();
}

void CHorizontalLineTracer::ContinueLine(int direction) {
    const int x = direction > 0 ? m_line.right + 1 : m_line.left - 1;
    const int y = (m_current.top + m_current.bottom) / 2;
    if (x < 0 || x >= m_image->Width())
        return;
    int start = 0;
    int end = 0;
    if (m_image->GetRowRun(x, y, start, end) != kRunBlack)
        return;
    const TRect32 oldLine = m_line;
    const TRect32 oldCurrent = m_current;
    const int oldLeft = m_leftCode;
    const int oldRight = m_rightCode;
    // The piece takes its columns from the new run but its rows from the old line, so the centre
    // probe starts at the old line's height. It is followed only outwards, away from the line
    // already found.
    const TRect32 piece{start, oldLine.top, end - 1, oldLine.bottom};
    const bool taken = TestLine(piece, direction<0, direction> 0) || TestShortLine(piece);
    // Only a piece that carries the line further counts; anything else leaves the line as it was.
    const bool further = direction > 0 ? m_line.right > oldLine.right : m_line.left < oldLine.left;
    if (!taken || !further) {
        m_line = oldLine;
        m_current = oldCurrent;
        m_leftCode = oldLeft;
        m_rightCode = oldRight;
        return;
    }
    // Needs the piece's own box, so it must come before the union. Old right 300 and new left 320
    // record 310. Gaps found further out were pushed during the nested test, so they stand before
    // this one.
    m_gaps.push_back(direction > 0 ? (oldLine.right + m_line.left) / 2 : (m_line.right + oldLine.left) / 2);
    m_line = Union(oldLine, m_line);
}

}  // namespace corv
