// The split of a stem that carries two voices: an up stem of the upper voice meeting a down stem of the lower
// voice on one vertical line, which the stem finder delivers as one long stem with the heads of both.

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CLocStem.h"

#include <algorithm>
#include <vector>

namespace corv {

namespace {

// Halves are dropped, so heads with slightly different edges can share one centre row. Split
// sorts, compares and cuts by this row.
int Centre(const TStemNote& n) {
    return (n.head.top + n.head.bottom) / 2;
}

}  // namespace

// Ends[0] is the upper end of the stem and Ends[1] the lower. Beams at both ends settle the
// question at once; otherwise heads must stand on both sides of the stem and the stem must run on
// well past them at both ends.
int CLocStem::NeedsSplit(const CStaveParams& params) const {
    if (NoteCount < 2)
        return 0;
    if (Ends[0].Beams() > 0 && Ends[1].Beams() > 0)
        return 1;
    int left = 0;
    for (int i = 0; i < NoteCount; ++i)
        left += m_notes[static_cast<std::size_t>(i)].onLeft ? 1 : 0;
    // With a stave height of 40 the stem must run on at least 15 rows above NotesRect and 15 rows
    // below it.
    const int reach = (3 * params.staveHeight) / 8;
    return left > 0 && left < NoteCount && NotesRect.top - StemRect.top >= reach &&
                   StemRect.bottom - NotesRect.bottom >= reach
               ? 1
               : 0;
}

// Finishes a split whose rectangles are already cut: Split and SplitByKind set both StemRects
// first, because the new inner ends are read from them. `moves` is indexed by the head order
// before the move.
void CLocStem::MoveToLower(CLocStem& lower, const std::array<bool, kNotes>& moves) {
    lower.Ends[1] = Ends[1];
    lower.BeamLines[1] = BeamLines[1];
    lower.Ends[0].y = lower.StemRect.top;
    // Cleared only after `lower` has taken the lower end with its beams. The upper end stays with
    // this stem.
    Ends[1] = TStemEnd{};
    // The rectangle's bottom is exclusive, so the stem's last row is one less.
    Ends[1].y = StemRect.bottom - 1;
    BeamLines[1] = TBeamLine{};
    std::array<TStemNote, kNotes> kept{};
    int keptCount = 0;
    for (int i = 0; i < NoteCount; ++i) {
        const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        if (moves[static_cast<std::size_t>(i)]) {
            // The ends have already moved when this throws. SplitInto calls on a copy, so its own
            // stem keeps its state.
            if (lower.NoteCount >= kSearchNotes)
                throw CLocExc_NoEmptyNote();
            lower.m_notes[static_cast<std::size_t>(lower.NoteCount++)] = n;
        } else {
            kept[static_cast<std::size_t>(keptCount++)] = n;
        }
    }
    // Kept heads close up at the front in their old order, with blank slots behind them. The array
    // and its count change together, before the heads are sorted and the bounds renewed.
    m_notes = kept;
    NoteCount = keptCount;
    Direction = 0;
    lower.Direction = 1;
    for (CLocStem* stem : {this, &lower}) {
        stem->SortNoteHeads();
        stem->UpdateBounds(true);
    }
}

// Heads of mixed kinds are divided by kind; heads of one kind are divided at a row, taken from a
// unison or else from the closest pair of centres. Every refusal comes before the first write, so
// false leaves both stems as they were.
bool CLocStem::Split(CLocStem& lower) {
    if (NoteCount < 2)
        return false;
    int filled = 0;
    for (int i = 0; i < NoteCount; ++i)
        filled += m_notes[static_cast<std::size_t>(i)].filled ? 1 : 0;
    if (filled > 0 && filled < NoteCount)
        return SplitByKind(lower);
    // A unison of the two voices: two heads at one position; the right one belongs to the lower voice.
    int row = 0;
    int unisonRight = -1;
    for (int i = 1; i < NoteCount && unisonRight < 0; ++i) {
        for (int j = 0; j < i; ++j) {
            const TStemNote& a = m_notes[static_cast<std::size_t>(j)];
            const TStemNote& b = m_notes[static_cast<std::size_t>(i)];
            if (a.position != b.position)
                continue;
            // Rounding up lets a left head that sits one row below its partner stay: centres 101
            // and 100 give row 101, and 101 is not greater than 101.
            row = (Centre(a) + Centre(b) + 1) / 2;
            unisonRight = a.onLeft ? i : j;
            break;
        }
    }
    if (unisonRight < 0) {
        std::vector<int> centres;
        for (int i = 0; i < NoteCount; ++i)
            centres.push_back(Centre(m_notes[static_cast<std::size_t>(i)]));
        std::sort(centres.begin(), centres.end());
        std::size_t pair = 0;
        // Centres 100, 130 and 140 have gaps of 30 and 10, so the cut falls at row 135 and only
        // the head at 140 moves. Among equal gaps the uppermost wins.
        for (std::size_t k = 1; k + 1 < centres.size(); ++k)
            if (centres[k + 1] - centres[k] < centres[pair + 1] - centres[pair])
                pair = k;
        row = (centres[pair] + centres[pair + 1]) / 2;
    }
    // Either half would otherwise be left without a row of stem.
    if (row <= StemRect.top || row + 1 >= StemRect.bottom)
        return false;
    std::array<bool, kNotes> moves{};
    for (int i = 0; i < NoteCount; ++i)
        moves[static_cast<std::size_t>(i)] = i == unisonRight || Centre(m_notes[static_cast<std::size_t>(i)]) > row;
    lower.Reset();
    lower.Valid = 1;
    lower.CrossStaffMark = CrossStaffMark;
    lower.StemRect = StemRect;
    // The full rectangle is copied before this stem is shortened. A stem over rows 50 to 249 cut
    // at 135 becomes 50 to 134 and 136 to 249; the cut row belongs to neither.
    lower.StemRect.top = row + 1;
    StemRect.bottom = row;
    MoveToLower(lower, moves);
    return true;
}

// One kind of head stays and the other goes down, wherever the single heads lie. As in Split,
// false is returned before anything is written.
bool CLocStem::SplitByKind(CLocStem& lower) {
    int height = 0;
    TRect32 filledRect;
    TRect32 openRect;
    int filledLeft = 0, filledRight = 0, left = 0, right = 0;
    for (int i = 0; i < NoteCount; ++i) {
        const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        height += n.head.bottom - n.head.top;
        TRect32& into = n.filled ? filledRect : openRect;
        into = UnionRect32(into, n.head);
        (n.onLeft ? left : right) += 1;
        if (n.filled)
            (n.onLeft ? filledLeft : filledRight) += 1;
    }
    // The mean head height, rounded to nearest: heights 9 and 10 give 10.
    const int b = NoteCount > 0 ? (height + NoteCount / 2) / NoteCount : 0;
    if (IsRectEmpty32(filledRect) || IsRectEmpty32(openRect) || b <= 0)
        return false;
    bool filledMoves = false;
    // Left heads suit the upper voice's up stem, right heads the lower voice's down stem. Filled
    // heads stay if none is on the right or if they make up the whole left side; the mirrored
    // tests send them down. If neither side decides, the kind that reaches lower goes, and a tie
    // sends the filled heads.
    if (filledRight == 0 || filledLeft == left)
        filledMoves = false;
    else if (filledLeft == 0 || filledRight == right)
        filledMoves = true;
    else
        filledMoves = filledRect.bottom >= openRect.bottom;
    const TRect32& stays = filledMoves ? openRect : filledRect;
    const TRect32& goes = filledMoves ? filledRect : openRect;
    // Each stem ends half a head inside its own group, so the two may overlap or leave a gap. With
    // heads 10 high, a staying group ending at 140 gives a bottom of 135.
    const int upperBottom = stays.bottom - b / 2;
    const int lowerTop = goes.top + b / 2;
    if (upperBottom <= StemRect.top || lowerTop >= StemRect.bottom)
        return false;
    std::array<bool, kNotes> moves{};
    for (int i = 0; i < NoteCount; ++i)
        moves[static_cast<std::size_t>(i)] = (m_notes[static_cast<std::size_t>(i)].filled != 0) == filledMoves;
    lower.Reset();
    lower.Valid = 1;
    lower.CrossStaffMark = CrossStaffMark;
    lower.StemRect = StemRect;
    lower.StemRect.top = lowerTop;
    StemRect.bottom = upperBottom;
    MoveToLower(lower, moves);
    return true;
}

bool CLocStem::SplitInto(CLocStem& lower, const CRleImage& image, const CStaveParams& params) {
    // Working on a copy keeps this stem whole if Split refuses or throws; it is overwritten only
    // after both halves have been recounted.
    CLocStem upper = *this;
    if (!upper.Split(lower))
        return false;
    upper.RecountAfterSplit(image, params);
    lower.RecountAfterSplit(image, params);
    *this = upper;
    return true;
}

// Renews what was counted on the undivided stem, since each half now has only some of the heads
// and one of the outer ends.
void CLocStem::RecountAfterSplit(const CRleImage& image, const CStaveParams& params) {
    HasFilledHead = 0;
    for (int i = 0; i < NoteCount; ++i)
        HasFilledHead |= m_notes[static_cast<std::size_t>(i)].filled;
    TallyDots();
    // Cleared first, so that a half with beams or without a filled head does not keep the strokes
    // of the whole stem.
    StrokeCount = 0;
    StrokeRect = {};
    if (HasFilledHead && Ends[0].Beams() <= 0 && Ends[1].Beams() <= 0)
        StrokeCount = CountFlags(image, params);
    UpdateBounds(true);
}

}  // namespace corv
