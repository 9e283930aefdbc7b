// The symbol matcher: growing a box to its glyph, the features, and the competition of the verifiers.

#include "recognition/localizers/CSymbolMatcher.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CGlyphMoments.h"
#include "recognition/localizers/CPageLocalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

// Slots of the verifiers in the order they are asked.
constexpr int kSlotPP = 2;
constexpr int kSlotP = 3;
constexpr int kSlotMP = 4;
constexpr int kSlotFP = 5;
constexpr int kSlotSFZ = 12;
constexpr int kSlotPed = 13;
constexpr int kSlotStar = 14;

int Spacing(const TSystemTable& staves, int stave) {
    return staves.entries[static_cast<std::size_t>(std::clamp(stave, 0, staves.count - 1))].spacing;
}

TStaveLines LinesAt(const TSystemTable& staves, int stave, int x) {
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, staves.entries[static_cast<std::size_t>(stave)]);
    return lines;
}

int BottomLine(const TStaveLines& lines) {
    return lines.y[static_cast<std::size_t>(std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1)];
}

// The probes of the growing: ink in column x between rows top and bottom (both included), ink in row y between
// columns left and right. A probe whose run is empty (outside the image) finds none.
bool LineHasInk(const CRleImage& image, bool column, int at, int from, int to) {
    int start = 0;
    int end = 0;
    const int kind = column ? image.GetColumnRun(from, at, start, end) : image.GetRowRun(from, at, start, end);
    if (start == end)
        return false;
    return kind == kRunBlack || (end <= to && end < (column ? image.Height() : image.Width()));
}

bool ColumnHasInk(const CRleImage& image, int x, int top, int bottom) {
    return LineHasInk(image, true, x, top, bottom);
}

bool RowHasInk(const CRleImage& image, int y, int left, int right) {
    return LineHasInk(image, false, y, left, right);
}

// True when a black run `width` pixels wide is a thin stroke on stave `entry`: narrower than a fifth of the staff
// space, or no wider than the stave's lines. At low resolutions a stem, drawn about as heavy as the lines, covers a
// part of a pixel more on each side and reaches a fifth of the staff space; it is still as thin as the lines.
bool IsThinStroke(int width, const TStaveEntry& entry) {
    const int lines = std::max(1, entry.samples[0].lineCount);
    const int lineWidth = (entry.typicalBlack + lines - 1) / lines;
    return width < 0.2 * entry.spacing || width <= lineWidth;
}

// True when the ink of row y between columns left and right is one thin black run (IsThinStroke): the run at or
// right of `left`, white from its end on past `right`. Sets `start` and `end` to the run.
bool LoneThinStroke(const CRleImage& image, int y, int left, int right, const TStaveEntry& entry, int& start,
                    int& end) {
    if (image.GetRowRun(left, y, start, end) != kRunBlack)
        image.GetRowRun(end, y, start, end);
    if (start == end || !IsThinStroke(end - start, entry))
        return false;
    int gapStart = 0;
    int gapEnd = 0;
    return image.GetRowRun(end, y, gapStart, gapEnd) != kRunBlack && gapEnd > right;
}

bool LoneThinStroke(const CRleImage& image, int y, int left, int right, const TStaveEntry& entry) {
    int start = 0;
    int end = 0;
    return LoneThinStroke(image, y, left, right, entry, start, end);
}

// The pixels of a thin stroke that comes down into the rectangle left .. right - 1, top .. bottom - 1 through its
// top and ends inside it apart from other ink (the end of a stem hanging from the stave above beside the glyph),
// one span per row. The row above the rectangle holds the stroke as a lone thin run: the row the top grow of the
// box stops at, so the stroke is no part of the glyph. Each row from the top holds it as a run at most a pixel
// wider than that one (a speck of noise on its edge), until a row is white below it. A stroke that widens into
// other ink (a stem on its own note head) belongs to what it joins, and one that runs through the whole rectangle
// ends nowhere in it: neither is left out, and the answer is empty.
std::vector<TInkSpan> StrokeFromAbove(const CRleImage& image, int left, int top, int right, int bottom,
                                      const TStaveEntry& entry) {
    std::vector<TInkSpan> spans;
    int start = 0;
    int end = 0;
    if (!LoneThinStroke(image, top - 1, left, right - 1, entry, start, end))
        return spans;
    const int widest = end - start + 1;
    for (int y = top; y < bottom; ++y) {
        int s = 0;
        int e = 0;
        if (image.GetRowRun((start + end) / 2, y, s, e) != kRunBlack || s == e)
            return spans;
        if (e - s > widest)
            break;
        spans.push_back({y, std::max(s, left), std::min(e, right)});
        start = s;
        end = e;
    }
    return {};
}

// True when the glyph of `box` (right and bottom its last column and row) hangs from a stem: a thin stroke comes
// down from at least a staff space above the box into its top and widens into the glyph's ink there. That ink is
// the stem's note (a head with its ledger lines, an accidental beside it), not a mark.
bool HangsFromStem(const CRleImage& image, const TRect32& box, const TStaveEntry& entry) {
    int start = 0;
    int end = 0;
    if (!LoneThinStroke(image, box.top - 1, box.left, box.right, entry, start, end))
        return false;
    const int x = (start + end) / 2;
    int from = 0;
    int to = 0;
    if (image.GetColumnRun(box.top - 1, x, from, to) != kRunBlack || from > box.top - 1 - entry.spacing)
        return false;
    const int widest = end - start + 1;
    for (int y = box.top; y <= box.bottom; ++y) {
        int s = 0;
        int e = 0;
        if (image.GetRowRun(x, y, s, e) != kRunBlack || s == e)
            return false;  // it ends free in the box
        if (e - s > widest)
            return true;
    }
    return false;
}

// The black pixels of row y between columns left and right (both included) that are not the stroke's.
int InkBesideStroke(const TBoxProfile& rows, int top, int y, const std::vector<TInkSpan>& stroke) {
    int count = rows.counts[static_cast<std::size_t>(y - top)];
    for (const TInkSpan& span : stroke)
        if (span.row == y)
            count -= span.right - span.left;
    return count;
}

// The letter beside `box` on side `dir` (+1 right, -1 left): the first column with ink over the box's rows at most
// `gap` columns from its edge, out along the columns holding ink over those rows, and up and down to the ink of
// those columns within half the box's height above and below it. False when no ink stands within the gap, or when
// it runs on past `widest` columns (a line, a beam or a hairpin), past that band (a barline) or is a thin upright
// stroke: that is no letter.
bool LetterBeside(const CRleImage& image, const TRect32& box, int dir, int gap, int widest, TRect32& letter) {
    int x = dir > 0 ? box.right + 1 : box.left - 1;
    for (int step = 0; !ColumnHasInk(image, x, box.top, box.bottom); ++step, x += dir)
        if (step >= gap)
            return false;
    int far = x;
    for (int width = 1; ColumnHasInk(image, far + dir, box.top, box.bottom); ++width, far += dir)
        if (width >= widest)
            return false;
    letter.left = std::min(x, far);
    letter.right = std::max(x, far);
    const int above = box.top - (box.bottom - box.top) / 2;
    const int below = box.bottom + (box.bottom - box.top) / 2;
    letter.top = above;
    letter.bottom = below;
    while (letter.top < letter.bottom && !RowHasInk(image, letter.top, letter.left, letter.right))
        ++letter.top;
    while (letter.bottom > letter.top && !RowHasInk(image, letter.bottom, letter.left, letter.right))
        --letter.bottom;
    // Ink that reaches on past the band (a barline, a stem), or a stroke thinner than a fifth of its height (a
    // stem's end, a scratch), is no letter.
    const int height = letter.bottom - letter.top + 1;
    return letter.top > above && letter.bottom < below && 5 * (letter.right - letter.left + 1) >= height;
}

// True when the glyph of `box` stands in a word of text (the letters of a title or a tempo word) rather than alone
// as a mark: beside it, a letter's spacing away, stands a letter of the same line of text, at least half as high,
// its top level with the glyph's top (the line's x-height: an r beside a p) or its foot level with the glyph's foot
// (the baseline: an s beside a b). A p beside a p, an m or an f that makes a two-letter mark is judged as that
// mark, over both letters, before this test.
bool StandsInWord(const CRleImage& image, const TRect32& box) {
    const int height = box.bottom - box.top + 1;
    const int level = std::max(2, height / 10);
    for (int dir : {-1, 1}) {
        TRect32 letter;
        if (!LetterBeside(image, box, dir, height / 3, 3 * height / 2, letter))
            continue;
        const bool sameTop = std::abs(letter.top - box.top) <= level;
        const bool sameFoot = std::abs(letter.bottom - box.bottom) <= level;
        if ((sameTop || sameFoot) && 2 * (letter.bottom - letter.top + 1) >= height)
            return true;
    }
    return false;
}

}  // namespace

CSymbolMatcher::CSymbolMatcher(const CRleImage& image, const TSystemTable& staves, CPageLocalizer& localizer,
                               bool pedals)
    : m_image(image), m_localizer(localizer), m_pedals(pedals), m_examined(localizer) {
    AttachVerifiers(staves);
}

void CSymbolMatcher::AttachVerifiers(const TSystemTable& staves) {
    m_staves = &staves;
    const std::array<CSymbol*, kVerifierCount> held = m_localizer.Verifiers();
    // The localizer lists the pedal marks first; they are asked last.
    std::copy(held.begin() + 2, held.end(), m_verifiers.begin());
    m_verifiers[kSlotPed] = held[0];
    m_verifiers[kSlotStar] = held[1];
    for (CSymbol* verifier : m_verifiers)
        verifier->SetStaves(&staves);
    m_threshold = kThreshold;
}

bool CSymbolMatcher::OverlapsFound(const TRect32& box) const {
    for (const CSymbol* verifier : m_verifiers) {
        TRect32 probe = box;
        if (verifier->FindCovering(probe))
            return true;
    }
    return false;
}

void CSymbolMatcher::ComputeFeatures(int left, int top, int right, int bottom, int stave) {
    CGlyphMoments moments(m_image);
    if (m_staves && stave >= 0 && stave < m_staves->count)
        moments.Compute(
            left, top, right, bottom,
            StrokeFromAbove(m_image, left, top, right, bottom, m_staves->entries[static_cast<std::size_t>(stave)]));
    else
        moments.Compute(left, top, right, bottom);
    const double invariants[] = {moments.HuInvariant1(), moments.HuInvariant2(), moments.HuInvariant3(),
                                 moments.HuInvariant4(), moments.HuInvariant5(), moments.HuInvariant6()};
    for (std::size_t k = 0; k < m_features.invariants.size(); ++k)
        m_features.invariants[k] = static_cast<int>(invariants[k] * 1000);
    m_features.black = moments.N();
}

void CSymbolMatcher::Compete(const TRect32& box, int stave, const TSymbolFeatures& features, int first, int last,
                             int& best, int& winner) const {
    for (int k = first; k <= last; ++k)
        Offer(m_verifiers[static_cast<std::size_t>(k)]->TestCandidate(box, stave, features), k, best, winner);
}

bool CSymbolMatcher::TryTwoLetterMark(const TRect32& box, int stave) {
    TRect32 wide = box;
    wide.left = 2 * box.left - box.right;
    GrowBox(wide, stave);  // whatever it reached
    CSymbolMatcher second(m_image, *m_staves, m_localizer, m_pedals);
    second.ComputeFeatures(wide.left, wide.top, wide.right, wide.bottom, stave);
    int best = kThreshold;
    int winner = -1;
    for (int k : {kSlotPP, kSlotMP, kSlotFP})
        Compete(wide, stave, second.m_features, k, k, best, winner);
    second.Release();
    if (winner < 0 || StandsInWord(m_image, wide))
        return false;
    m_verifiers[static_cast<std::size_t>(winner)]->AddBox(stave, wide);
    return true;
}

bool CSymbolMatcher::Match(const TRect32& box, int stave) {
    if (!m_staves || stave < 0 || stave >= m_staves->count)
        return false;
    if (m_examined.ContainsBox(box, stave) || OverlapsFound(box))
        return false;
    TRect32 grown = box;
    if (!GrowBox(grown, stave) || HangsFromStem(m_image, grown, m_staves->entries[static_cast<std::size_t>(stave)])) {
        m_examined.AddBox(stave, grown);
        return false;
    }
    if (OverlapsFound(grown))
        return false;
    m_examined.AddBox(stave, grown);
    ComputeFeatures(grown.left, grown.top, grown.right, grown.bottom, stave);

    int best = m_threshold;
    int winner = -1;
    Compete(grown, stave, m_features, 0, kSlotP, best, winner);
    if (winner == kSlotP && TryTwoLetterMark(grown, stave))
        return true;
    Compete(grown, stave, m_features, kSlotMP, kSlotSFZ, best, winner);
    if (m_pedals)
        Compete(grown, stave, m_features, kSlotPed, kSlotStar, best, winner);
    if (winner < 0 || best >= kThreshold || StandsInWord(m_image, grown))
        return false;
    m_verifiers[static_cast<std::size_t>(winner)]->AddBox(stave, grown);
    return true;
}

bool CSymbolMatcher::GrowBox(TRect32& box, int stave) const {
    if (!m_staves || m_staves->count <= 0 || stave < 0 || stave >= m_staves->count)
        return false;
    const TSystemTable& staves = *m_staves;
    const int sp = Spacing(staves, stave);
    const TStaveEntry& entry = staves.entries[static_cast<std::size_t>(stave)];
    const int limit = 4 * sp;
    const auto middle = [&box] { return (box.left + box.right) / 2; };
    const auto width = [&box] { return box.right - box.left + 1; };
    const auto height = [&box] { return box.bottom - box.top + 1; };

    // Far above the first stave or far below the last: not a mark of the music.
    const TStaveLines first = LinesAt(staves, 0, middle());
    if (box.bottom < first.y[0] - 4 * Spacing(staves, 0))
        return false;
    const int last = staves.count - 1;
    if (box.top > BottomLine(LinesAt(staves, last, middle())) + 4 * Spacing(staves, last))
        return false;

    // A box cut from a thin stroke that comes down from above (the end of a stem hanging from the stave, cut
    // where the space below the stave begins) starts where the glyph beside the stroke does: the rows holding the
    // stroke alone are rows the top grow below would not enter.
    if (RowHasInk(m_image, box.top - 1, box.left, box.right) &&
        LoneThinStroke(m_image, box.top, box.left, box.right, entry))
        while (box.top + 1 < box.bottom && LoneThinStroke(m_image, box.top, box.left, box.right, entry))
            ++box.top;

    // Tight on the left, then out to the ink on both sides and below.
    while (!ColumnHasInk(m_image, box.left, box.top, box.bottom))
        if (++box.left >= box.right)
            return false;
    const auto growRight = [&] {
        while (ColumnHasInk(m_image, box.right + 1, box.top, box.bottom))
            if (++box.right, width() > limit)
                return false;
        return true;
    };
    if (!growRight())
        return false;
    while (ColumnHasInk(m_image, box.left - 1, box.top, box.bottom))
        if (--box.left, width() > limit)
            return false;
    while (RowHasInk(m_image, box.bottom + 1, box.left, box.right))
        if (++box.bottom, height() > limit)
            return false;

    // Upwards, but not along a thin stroke that only touches the box (a stem or a slur's end).
    const auto growTop = [&] {
        for (;;) {
            const int y = box.top - 1;
            if (!RowHasInk(m_image, y, box.left, box.right) || LoneThinStroke(m_image, y, box.left, box.right, entry))
                return true;
            if (--box.top, height() > limit)
                return false;
        }
    };
    if (!growTop())
        return false;

    const int bottomLine = BottomLine(LinesAt(staves, stave, middle()));
    if (box.top < bottomLine && bottomLine < box.bottom)
        return false;  // across the stave's bottom line

    // A part standing apart above the glyph is left out. The end of a stroke that comes down from above into the
    // box (a stem beside the glyph's top) is no part of the glyph: its pixels count as white here.
    const TRect32 rowsOfBox{box.left, box.top, box.right + 1, box.bottom + 1};
    const TBoxProfile rows = RowProfileOf(m_image, rowsOfBox);
    const bool inImage =
        box.left >= 0 && box.top >= 0 && rowsOfBox.right <= m_image.Width() && rowsOfBox.bottom <= m_image.Height();
    const std::vector<TInkSpan> stroke =
        inImage ? StrokeFromAbove(m_image, rowsOfBox.left, rowsOfBox.top, rowsOfBox.right, rowsOfBox.bottom, entry)
                : std::vector<TInkSpan>{};
    const int upperHalf = (box.bottom - box.top) / 2;
    for (int i = std::min(upperHalf, static_cast<int>(rows.counts.size())) - 1; i >= 0; --i)
        if (InkBesideStroke(rows, rowsOfBox.top, rowsOfBox.top + i, stroke) == 0) {
            box.top += i;
            break;
        }
    while (box.top + 1 < box.bottom &&
           (!RowHasInk(m_image, box.top, box.left, box.right) ||
            (!stroke.empty() && InkBesideStroke(rows, rowsOfBox.top, box.top, stroke) == 0)))
        ++box.top;
    while (box.bottom - 1 > box.top && !RowHasInk(m_image, box.bottom, box.left, box.right))
        --box.bottom;

    if (!growRight())
        return false;
    while (!ColumnHasInk(m_image, box.right, box.top, box.bottom))
        if (--box.right <= box.left)
            return false;
    if (!growTop())
        return false;
    // The rows the top grew into may reach right of the rows below them (the hook of an f over its bar, the second
    // f of ff): out to them and up again, until the box holds the whole glyph.
    for (bool moved = true; moved;) {
        const TRect32 before = box;
        if (!growRight() || !growTop())
            return false;
        moved = box.right != before.right || box.top != before.top;
    }
    return box.bottom - box.top >= sp;
}

}  // namespace corv
