// The symbol matcher: growing a box to its glyph, the features, and the competition of the verifiers.

#include "recognition/localizers/CSymbolMatcher.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CGlyphMoments.h"
#include "recognition/localizers/CPageLocalizer.h"

#include <algorithm>
#include <cmath>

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

// True when the ink of row y between columns left and right is one black run narrower than a fifth of the staff
// space `sp`: the run at or right of `left`, white from its end on past `right`.
bool LoneThinStroke(const CRleImage& image, int y, int left, int right, int sp) {
    int start = 0;
    int end = 0;
    if (image.GetRowRun(left, y, start, end) != kRunBlack)
        image.GetRowRun(end, y, start, end);
    if (start == end || end - start >= 0.2 * sp)
        return false;
    int gapStart = 0;
    int gapEnd = 0;
    return image.GetRowRun(end, y, gapStart, gapEnd) != kRunBlack && gapEnd > right;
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

void CSymbolMatcher::ComputeFeatures(int left, int top, int right, int bottom) {
    CGlyphMoments moments(m_image);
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
    second.ComputeFeatures(wide.left, wide.top, wide.right, wide.bottom);
    int best = kThreshold;
    int winner = -1;
    for (int k : {kSlotPP, kSlotMP, kSlotFP})
        Compete(wide, stave, second.m_features, k, k, best, winner);
    second.Release();
    if (winner < 0)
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
    if (!GrowBox(grown, stave)) {
        m_examined.AddBox(stave, grown);
        return false;
    }
    if (OverlapsFound(grown))
        return false;
    m_examined.AddBox(stave, grown);
    ComputeFeatures(grown.left, grown.top, grown.right, grown.bottom);

    int best = m_threshold;
    int winner = -1;
    Compete(grown, stave, m_features, 0, kSlotP, best, winner);
    if (winner == kSlotP && TryTwoLetterMark(grown, stave))
        return true;
    Compete(grown, stave, m_features, kSlotMP, kSlotSFZ, best, winner);
    if (m_pedals)
        Compete(grown, stave, m_features, kSlotPed, kSlotStar, best, winner);
    if (winner < 0 || best >= kThreshold)
        return false;
    m_verifiers[static_cast<std::size_t>(winner)]->AddBox(stave, grown);
    return true;
}

bool CSymbolMatcher::GrowBox(TRect32& box, int stave) const {
    if (!m_staves || m_staves->count <= 0 || stave < 0 || stave >= m_staves->count)
        return false;
    const TSystemTable& staves = *m_staves;
    const int sp = Spacing(staves, stave);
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
        LoneThinStroke(m_image, box.top, box.left, box.right, sp))
        while (box.top + 1 < box.bottom && LoneThinStroke(m_image, box.top, box.left, box.right, sp))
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
            if (!RowHasInk(m_image, y, box.left, box.right) || LoneThinStroke(m_image, y, box.left, box.right, sp))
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

    // A part standing apart above the glyph is left out.
    const TBoxProfile rows = RowProfileOf(m_image, {box.left, box.top, box.right + 1, box.bottom + 1});
    const int upperHalf = (box.bottom - box.top) / 2;
    for (int i = std::min(upperHalf, static_cast<int>(rows.counts.size())) - 1; i >= 0; --i)
        if (rows.counts[static_cast<std::size_t>(i)] == 0) {
            box.top += i;
            break;
        }
    while (box.top + 1 < box.bottom && !RowHasInk(m_image, box.top, box.left, box.right))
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
