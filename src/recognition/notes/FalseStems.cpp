// False stems: strokes of signs that are no notes of the stave, with something beside them that passed the head
// tests. The kinds seen on engraved pages:
// - the spine of the clef at the start of the stave, whose loops and curls read as open heads;
// - the upright of a time signature's digit, much thicker than a stem, whose counter reads as an open head;
// - a stroke of an accidental beside the stem of the next note, whose window on the far side holds that stem and
//   its head: a head never has another stem inside it;
// - the stroke of a flat whose bowl holds another stroke (the left flat of a double flat): an open head never has
//   a stroke running through it past both its edges;
// - the small note of a tempo mark above the stave: it stands where a note of the stave would need a ledger line,
//   with no line near it, and is drawn smaller than the stave's notes.
// - an upright of the smaller C clef of a clef change inside the stave, whose curls read as open heads: the clef's
//   other upright stands close beside it, and one of the two is much thicker than a stem.
// A stem is false when it stands among the clef's strokes (within reach of where the stave's lines begin and not
// right of a clef located there), when its stroke is thicker than twice the stave's stems, when it is an upright
// of a clef inside the stave, or when none of its heads can be a note of the stave.

#include "recognition/notes/FalseStems.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace corv {

namespace {

// The clef stands inside this many spacings from where the stave's lines begin.
constexpr double kClefReach = 4.0;
// A head narrower than this share of the stave's typical head is a sign's small note.
constexpr double kSmallHead = 0.92;
// An unbeamed stem shorter than this many spacings belongs to a small note.
constexpr double kShortStem = 3.0;
// A clef's upright runs on less than this many spacings past the curls read as its heads.
constexpr double kClefOverhang = 2.0;

double Spacing(const CStaveParams& params) {
    return params.staveHeight / 4.0;
}

int LineThickness(const CStaveParams& params) {
    return params.entry ? std::max(1, params.entry->typicalBlack / 5) : 1;
}

// y of staff position `position` at x: steps of half a spacing from the stave's top line.
int YOfPosition(const CStaveParams& params, int x, int position) {
    const int topPosition = kBottomLinePosition + 8;
    return static_cast<int>(std::lround(params.TopLineAt(x) + (topPosition - position) * Spacing(params) / 2));
}

// Row y at x lies on a stave line or on a ledger line's place.
bool OnLinePosition(const CStaveParams& params, int x, int y) {
    const int thickness = LineThickness(params);
    for (int p = kBottomLinePosition - 24; p <= kBottomLinePosition + 32; p += 2)
        if (std::abs(YOfPosition(params, x, p) - y) <= thickness)
            return true;
    return false;
}

// A horizontal line at least `length` long through column x in rows top .. bottom - 1.
bool LineThrough(const CRleImage& image, int x, int top, int bottom, int length) {
    if (x < 0 || x >= image.Width())
        return false;
    for (int row = std::max(0, top); row < std::min(image.Height(), bottom); ++row) {
        int s = 0;
        int e = 0;
        if (image.GetRowRun(x, row, s, e) == kRunBlack && e - s >= length)
            return true;
    }
    return false;
}

// Whether the stave's top line begins right of column `limit`, looking left from x: the line is followed column by
// column, at the heights the stave's samples give, to the first gap of more than half a spacing (a clef, a barline
// or a brace joining the line at its start count with it; a line broken in the scan goes on).
bool LinesBeginAfter(const CRleImage& image, const CStaveParams& params, int x, int limit) {
    const int reach = LineThickness(params) + 1;
    const int longestBreak = std::max(reach, static_cast<int>(Spacing(params) / 2));
    int gap = 0;
    // A gap found left of `limit` still begins the line right of it while it is shorter than a break.
    for (int c = std::min(x, image.Width() - 1); c >= std::max(0, limit - longestBreak); --c) {
        TStaveLines lines;
        lines.x = c;
        InterpolateStaveLines(lines, *params.entry);
        const int y = lines.y[0];
        bool black = false;
        for (int row = std::max(0, y - reach); row <= std::min(image.Height() - 1, y + reach) && !black; ++row)
            black = image.IsBlack(c, row) != 0;
        gap = black ? 0 : gap + 1;
        if (gap > longestBreak)
            return c + gap > limit;
    }
    return limit - longestBreak < 0;
}

// A clef of `clefs` standing on the stave with its right edge between column `limit` and the stroke's left edge:
// the stroke stands past that clef, not among its strokes, wherever the stave's lines seem to begin. A page
// turned back straight whose edge cut into the stave's start shows the lines beginning at the cut, through the
// clef.
bool PastAClefBefore(const CStaveParams& params, const TRect32& stroke, int limit, std::span<const TRect32> clefs) {
    for (const TRect32& clef : clefs) {
        if (clef.right > stroke.left || clef.right <= limit)
            continue;
        const int middle =
            static_cast<int>(std::lround(params.TopLineAt((clef.left + clef.right) / 2) + params.staveHeight / 2.0));
        if (clef.top < middle && clef.bottom > middle)
            return true;
    }
    return false;
}

// A vertical stroke through the middle half of an open `head` that reaches past its top and its bottom by `reach`:
// the "head" is the bowl of another sign with a stroke inside it (the left flat of a double flat, whose bowl holds
// the right flat's stroke). An open head is white inside.
bool StrokeThrough(const CRleImage& image, const TRect32& head, int reach) {
    const int w = head.right - head.left;
    const int middle = (head.top + head.bottom) / 2;
    for (int x = std::max(0, head.left + w / 4); x <= std::min(image.Width() - 1, head.right - w / 4); ++x) {
        int s = 0;
        int e = 0;
        if (image.GetColumnRun(middle, x, s, e) == kRunBlack && s <= head.top - reach && e >= head.bottom + reach)
            return true;
    }
    return false;
}

// The middle value (the upper one of an even count), 0 for none; reorders `values`.
int Median(std::vector<int>& values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

}  // namespace

int CLocStem::MeasuredHeadWidth(int i, const CRleImage& image, const CStaveParams& params) const {
    const TStemNote& n = GetNote(i);
    const int centre = (n.head.left + n.head.right) / 2;
    const int limit = 2 * (n.head.right - n.head.left);  // a run this long is a line, not a head
    const int x = n.onLeft ? StemRect.left - 1 : StemRect.right;
    if (x < 0 || x >= image.Width())
        return 0;
    int widest = 0;
    for (int y = std::max(0, n.head.top); y < std::min(image.Height(), n.head.bottom); ++y) {
        if (OnLinePosition(params, centre, y))
            continue;
        int s = 0;
        int e = 0;
        if (image.GetRowRun(x, y, s, e) != kRunBlack || e - s >= limit)
            continue;
        widest = std::max(widest, n.onLeft ? StemRect.left - s : e - StemRect.right);
    }
    return widest;
}

int CLocStem::MeasuredStrokeWidth(const CRleImage& image, const CStaveParams& params) const {
    // The rows between the heads and the free end, a spacing short of that end (beams and flags start there),
    // off the stave lines; a white row counts as width 0.
    const int s = static_cast<int>(Spacing(params));
    const int x = (StemRect.left + StemRect.right) / 2;
    const int top = Direction == 0 ? StemRect.top + s : NotesRect.bottom;
    const int bottom = Direction == 0 ? NotesRect.top : StemRect.bottom - s;
    if (x < 0 || x >= image.Width() || NoteCount == 0)
        return 0;
    std::vector<int> widths;
    for (int y = std::max(0, top); y < std::min(image.Height(), bottom); ++y) {
        if (OnLinePosition(params, x, y))
            continue;
        int rs = 0;
        int re = 0;
        widths.push_back(image.GetRowRun(x, y, rs, re) == kRunBlack ? re - rs : 0);
    }
    if (static_cast<int>(widths.size()) < s / 2)
        return 0;
    return Median(widths);
}

bool CLocStem::IsClefUpright(const CRleImage& image, const CStaveParams& params, const TStaveNoteSizes& sizes) const {
    if (NoteCount == 0 || sizes.stemWidth <= 0 || StrokeCount != 0 || Ends[0].Beams() > 0 || Ends[1].Beams() > 0)
        return false;
    int left = 0;
    for (int i = 0; i < NoteCount; ++i) {
        const TStemNote& n = GetNote(i);
        if (n.filled)
            return false;
        left += n.onLeft;
    }
    if (left != 0 && left != NoteCount)
        return false;
    const double s = Spacing(params);
    if (std::max(NotesRect.top - StemRect.top, StemRect.bottom - NotesRect.bottom) >= kClefOverhang * s)
        return false;
    // Row by row off the lines: the stroke's own run, and the nearest black run on either side when it begins
    // less than half a spacing away and is no wider than a spacing (an upright, not a line or a beam).
    const int x = (StemRect.left + StemRect.right) / 2;
    const int nearest = static_cast<int>(s / 2);
    if (x < 0 || x >= image.Width())
        return false;
    std::vector<int> own;
    std::array<std::vector<int>, 2> beside;  // widths of the upright left and right
    for (int y = std::max(0, StemRect.top); y < std::min(image.Height(), StemRect.bottom); ++y) {
        int start = 0;
        int end = 0;
        if (OnLinePosition(params, x, y) || image.GetRowRun(x, y, start, end) != kRunBlack)
            continue;
        own.push_back(end - start);
        int gapStart = 0;
        int gapEnd = 0;
        int runStart = 0;
        int runEnd = 0;
        if (start > 0 && image.GetRowRun(start - 1, y, gapStart, gapEnd) == kRunWhite && gapStart > 0 &&
            start - gapStart < nearest && image.GetRowRun(gapStart - 1, y, runStart, runEnd) == kRunBlack &&
            runEnd - runStart <= s)
            beside[0].push_back(runEnd - runStart);
        if (end < image.Width() && image.GetRowRun(end, y, gapStart, gapEnd) == kRunWhite && gapEnd < image.Width() &&
            gapEnd - end < nearest && image.GetRowRun(gapEnd, y, runStart, runEnd) == kRunBlack &&
            runEnd - runStart <= s)
            beside[1].push_back(runEnd - runStart);
    }
    if (own.empty())
        return false;
    const int rows = static_cast<int>(own.size());
    const int ownWidth = Median(own);
    for (std::vector<int>& upright : beside) {
        if (2 * static_cast<int>(upright.size()) < rows)
            continue;
        if (std::max(ownWidth, Median(upright)) > 2 * sizes.stemWidth)
            return true;
    }
    return false;
}

bool CLocStem::IsFalseStem(const CRleImage& image, const CStaveParams& params, const CStemTable& table,
                           const TStaveNoteSizes& sizes, std::span<const TRect32> clefs) const {
    if (NoteCount == 0 || !params.entry || params.staveHeight <= 0)
        return false;
    const double s = Spacing(params);
    const int clefReach = StemRect.right - static_cast<int>(kClefReach * s);
    if (LinesBeginAfter(image, params, StemRect.left, clefReach) &&
        !PastAClefBefore(params, StemRect, clefReach, clefs))
        return true;
    const bool beamed = Ends[0].Beams() > 0 || Ends[1].Beams() > 0;
    if (!beamed && StrokeCount == 0 && sizes.stemWidth > 0 && MeasuredStrokeWidth(image, params) > 2 * sizes.stemWidth)
        return true;
    if (IsClefUpright(image, params, sizes))
        return true;
    const int topPosition = kBottomLinePosition + 8;
    for (int i = 0; i < NoteCount; ++i) {
        const TStemNote& n = GetNote(i);
        const int w = n.head.right - n.head.left;
        bool inside = false;
        for (int k = 0; k < table.Count() && !inside; ++k) {
            const CLocStem& other = table.GetStem(k);
            if (&other == this || other.NoteCount == 0 || other.StemRect.left < n.head.left + w / 4 ||
                other.StemRect.right > n.head.right - w / 4)
                continue;
            inside = other.StemRect.top < n.head.bottom && other.StemRect.bottom > n.head.top;
            for (int j = 0; j < other.NoteCount && !inside; ++j)
                inside = RectsMeet(other.GetNote(j).head, n.head);
        }
        if (inside || (!n.filled && StrokeThrough(image, n.head, static_cast<int>(s / 4))))
            continue;
        // A head of the neighbouring stave, or one inside the stave or on its first ledger line, is a note.
        const bool above = n.position >= topPosition + 2;
        const bool below = n.position <= kBottomLinePosition - 2;
        if (n.builderHint != 0 || (!above && !below) || sizes.headWidth <= 0)
            return false;
        // Standing free: no line (a ledger line, another stave's line) within half a spacing of the head.
        const int centre = (n.head.left + n.head.right) / 2;
        const int lineLength = std::max(w, sizes.headWidth) + static_cast<int>(s / 4);
        if (LineThrough(image, centre, n.head.top - static_cast<int>(s / 2), n.head.bottom + static_cast<int>(s / 2),
                        lineLength))
            return false;
        // Drawn smaller than the stave's notes: a narrower head, or a short stem with no beam.
        const bool narrow = MeasuredHeadWidth(i, image, params) < kSmallHead * sizes.headWidth;
        const bool shortStem = !beamed && StemRect.bottom - StemRect.top < kShortStem * s;
        if (!narrow && !shortStem)
            return false;
    }
    return true;
}

int RemoveFalseStems(CStemTable& table, const CRleImage& image, std::span<const TRect32> clefs) {
    const CStaveParams& params = table.Params();
    // The stave's typical head and stem: the medians of its filled heads' and its stems' widths on the page.
    std::vector<int> heads;
    std::vector<int> stems;
    for (int i = 0; i < table.Count(); ++i) {
        const CLocStem& stem = table.GetStem(i);
        for (int k = 0; k < stem.NoteCount; ++k)
            if (stem.GetNote(k).filled)
                heads.push_back(stem.MeasuredHeadWidth(k, image, params));
        if (const int width = stem.MeasuredStrokeWidth(image, params))
            stems.push_back(width);
    }
    const TStaveNoteSizes sizes{Median(heads), Median(stems)};
    return table.RemoveStemsWhere(
        [&](const CLocStem& stem) { return stem.IsFalseStem(image, params, table, sizes, clefs); });
}

}  // namespace corv
