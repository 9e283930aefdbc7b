// Conflicts between neighbouring stems of a stave. After the note search two stem records can claim the same
// heads (a chord read from both of its sides), a stroke of an accidental or a flag can pass for a stem, and one
// stem's accidentals can lie on another's. The stem table's pair pass (CStemTable::ResolveStemPairs) asks these
// tests of every pair of stems whose bounds meet and removes the stem they name.

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CLocStem.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

// Rectangles that do not meet give an inverted result, with right below left or bottom below top;
// it is not turned into an empty one.
TRect32 Intersection(const TRect32& a, const TRect32& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Negative when there is a gap: columns 10 to 20 against 26 to 30 give -6, which fails a test
// against a positive minimum without a separate check for meeting.
int OverlapWidth(const TRect32& a, const TRect32& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left);
}

int OverlapHeight(const TRect32& a, const TRect32& b) {
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

int Length(const CLocStem& stem) {
    return stem.StemRect.bottom - stem.StemRect.top;
}

// A head without its accidental: no rectangle, kind -1, pass 0.
void ClearAccidental(TStemNote& note) {
    // The stem's bounds are not touched here; the callers update them once after their loop.
    note.accidental = {};
    note.accidentalKind = -1;
    note.accidentalPass = 0;
}

// The side a head of a stem pointing in `direction` belongs on: 1 left (an up stem), 0 right.
int ExpectedLeft(int direction) {
    return direction == 0 ? 1 : 0;
}

}  // namespace

// Removes the flagged entries and brings order, filled flag, bounds and dot tally into line with
// what is left. `drops` goes by entry index as it stands before the call. Marks made earlier by
// MatchHeads no longer fit afterwards and have to be made again.
void CLocStem::RemoveNotes(const std::array<bool, kNotes>& drops) {
    // Going down from the last entry keeps the flags of the entries still to be tested in place,
    // even when a drop moves later ones.
    for (int i = NoteCount - 1; i >= 0; --i)
        if (drops[static_cast<std::size_t>(i)])
            DropEntry(i);
    SortNoteHeads();
    // Without heads there is nothing to derive the flag from, and HasFilledHead keeps its old
    // value.
    if (NoteCount > 0) {
        HasFilledHead = 0;
        for (int i = 0; i < NoteCount; ++i)
            HasFilledHead |= m_notes[static_cast<std::size_t>(i)].filled;
    }
    UpdateBounds(true);
    TallyDots();
    UpdateBounds(false);
}

// Cuts the left one of two stems where an accidental of the right one lies on it, and drops the
// heads lost by the cut. Returns 1 when the left stem should go, with `out` 1 if that is this stem
// and 0 if it is `other`. On 0 both stay, though the left one may be shorter and have fewer heads.
int CLocStem::ClipByAccidental(CLocStem& other, int& out, const CStaveParams& params) {
    // Stems that share a column have no left and right one to tell apart.
    if (std::max(StemRect.left, other.StemRect.left) < std::min(StemRect.right, other.StemRect.right))
        return 0;
    const bool thisLeft = StemRect.left < other.StemRect.left;
    CLocStem& left = thisLeft ? *this : other;
    const CLocStem& right = thisLeft ? other : *this;
    out = thisLeft ? 1 : 0;
    const int h = params.staveHeight;
    const int step = (h + 4) / 8;
    bool touched = false;
    for (int k = 0; k < right.NoteCount; ++k) {
        const TStemNote& n = right.m_notes[static_cast<std::size_t>(k)];
        if (n.accidentalKind == -1 || !RectsMeet(n.accidental, left.StemRect))
            continue;
        touched = true;
        // A stem that begins above the accidental keeps its part above it; one that begins at or
        // below the accidental's top keeps the part underneath.
        const bool fromBelow = left.StemRect.top < n.accidental.top;
        if (fromBelow)
            left.StemRect.bottom = n.accidental.top;
        else
            left.StemRect.top = n.accidental.bottom;
        // Three quarters of the stave height, rounded: 30 rows for a height of 40. A shorter
        // remainder goes as a whole, so its heads need no sorting out.
        if (Length(left) < (3 * h + 2) / 4)
            return 1;
        std::array<bool, kNotes> drops{};
        for (int i = 0; i < left.NoteCount; ++i) {
            const TRect32& head = left.m_notes[static_cast<std::size_t>(i)].head;
            // The head lies wholly beyond the new end of the stem.
            const bool outside = fromBelow ? head.top >= left.StemRect.bottom : head.bottom <= left.StemRect.top;
            const bool onAccidental =
                OverlapWidth(head, n.accidental) >= step && OverlapHeight(head, n.accidental) >= step;
            drops[static_cast<std::size_t>(i)] = outside || onAccidental;
        }
        // Done for each accidental in turn, since the next one is tested against the stem as
        // already cut.
        left.RemoveNotes(drops);
    }
    // A stem that had no heads to begin with is reported only if an accidental really met it.
    return touched && left.NoteCount == 0 ? 1 : 0;
}

// Tests both stems in both roles: r is the one with flags, q the one whose heads may have been
// read from them. Returns 1 when q should go; on 0 q may still have lost heads.
int CLocStem::ClipByFlagStrokes(CLocStem& other, int& out, const CStaveParams& params) {
    const int h = params.staveHeight;
    for (int pass = 0; pass < 2; ++pass) {
        const CLocStem& r = pass == 0 ? *this : other;
        CLocStem& q = pass == 0 ? other : *this;
        // Set before the tests, so that either return of 1 below names q: 0 for `other`, 1 for
        // this stem. After a return of 0 the value means nothing.
        out = pass == 0 ? 0 : 1;
        if (r.StrokeCount <= 0 || !RectsMeet(q.NotesRect, r.StemRect))
            continue;
        const int offset = q.StemRect.left - r.StemRect.left;
        // A stroke close to the right of the flagged stem, pointing the same way and without heads
        // on its right, goes whole. For a stave height of 40 that is an offset of 1 to 12 columns.
        if (q.Direction == r.Direction && offset > 0 && offset < h / 3 && q.RightCount == 0)
            return 1;
        std::array<bool, kNotes> drops{};
        bool any = false;
        for (int i = 0; i < q.NoteCount; ++i) {
            const TStemNote& n = q.m_notes[static_cast<std::size_t>(i)];
            // Filled heads stay even on the flags; only open ones are taken for the space enclosed
            // by flag strokes.
            drops[static_cast<std::size_t>(i)] = !n.filled && RectsMeet(n.head, r.StrokeRect);
            any = any || drops[static_cast<std::size_t>(i)];
        }
        if (any)
            q.RemoveNotes(drops);
        if (q.NoteCount == 0)
            return 1;
    }
    return 0;
}

// Pairs this stem's heads inside `rect` with the other's. A mark of 1 is a head both stems read at
// the same position, 2 one that lies on a head of another position, 0 one without a partner.
// Returns 1 when there is at least one pair of either sort. The call is not a pure test: a missing
// accidental is copied across.
int CLocStem::MatchHeads(CLocStem& other, const TRect32& rect, std::array<int, kNotes>& marks,
                         std::array<int, kNotes>& otherMarks, int& shared, int& overlapping, int& lowest,
                         int& highest) {
    marks.fill(0);
    otherMarks.fill(0);
    shared = overlapping = 0;
    // Started the wrong way round so that the first shared head sets both; without a shared head
    // they stay 255 and 0.
    lowest = 255;
    highest = 0;
    try {
        for (int i = 0; i < NoteCount; ++i) {
            TStemNote& n = GetNote(i);
            if (!RectsMeet(n.head, rect))
                continue;
            const int w = n.head.right - n.head.left;
            const int hh = n.head.bottom - n.head.top;
            for (int j = 0; j < other.NoteCount; ++j) {
                TStemNote& o = other.GetNote(j);
                // The overlap must be a fifth of this head's width and a sixth of its height, both
                // rounded up: 3 columns and 2 rows for a head of 12 by 10.
                if (OverlapWidth(n.head, o.head) < (w + 4) / 5 || OverlapHeight(n.head, o.head) < (hh + 5) / 6)
                    continue;
                if (n.position != o.position) {
                    // Counts each head of this stem once, however many of the other's it lies on.
                    // The search goes on afterwards, and a later partner at the same position
                    // still turns the mark into 1.
                    overlapping += marks[static_cast<std::size_t>(i)] == 2 ? 0 : 1;
                    marks[static_cast<std::size_t>(i)] = 2;
                    otherMarks[static_cast<std::size_t>(j)] = 2;
                    continue;
                }
                marks[static_cast<std::size_t>(i)] = 1;
                otherMarks[static_cast<std::size_t>(j)] = 1;
                ++shared;
                lowest = std::min(lowest, n.position);
                highest = std::max(highest, n.position);
                // An accidental seen beside one of the two belongs to the head both read.
                if ((n.accidentalKind == -1) != (o.accidentalKind == -1)) {
                    // With the accidental on both records it survives whichever of the two stems
                    // is removed later.
                    TStemNote& bare = n.accidentalKind == -1 ? n : o;
                    const TStemNote& with = n.accidentalKind == -1 ? o : n;
                    bare.accidental = with.accidental;
                    bare.accidentalKind = with.accidentalKind;
                    bare.accidentalPass = with.accidentalPass;
                    (n.accidentalKind == -1 ? other : *this).UpdateBounds(true);
                }
                break;
            }
        }
    } catch (const CLocExc&) {
        return 0;
    }
    return shared > 0 || overlapping > 0 ? 1 : 0;
}

// Removes heads that cannot hang on one stem together, walking from the head end and comparing
// each head with the last one kept. With `marks`, unmarked heads are not removed; a null pointer
// puts every head to the test. Returns 1 when something was removed, possibly the last head.
int CLocStem::PruneHeadChain(const std::array<int, kNotes>* marks) {
    if (NoteCount == 0)
        return 0;
    const int expected = ExpectedLeft(Direction);
    std::array<bool, kNotes> drops{};
    // A single head has no neighbour to excuse the wrong side, and it goes whatever its mark says.
    if (NoteCount == 1) {
        if (m_notes[0].onLeft == expected)
            return 0;
        drops[0] = true;
    } else {
        SortNoteHeads();
        int last = -1;
        for (int k = 0; k < NoteCount; ++k) {
            // From the head end: the lowest head first on an up stem, the highest on a down stem.
            const int i = NoteOrderAt(Direction == 0 ? NoteCount - 1 - k : k);
            const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
            bool keep = n.onLeft == expected;
            // A dropped head does not become `last`, so the next one is measured against the head
            // before it.
            if (last >= 0) {
                const TStemNote& l = m_notes[static_cast<std::size_t>(last)];
                const int distance = std::abs(n.position - l.position);
                // Two heads at one position cannot both stay, neighbours must stand on opposite
                // sides, and farther heads return to the usual side. On an up stem, heads at
                // successive positions 4, 5 and 6 all stay if they stand left, right, left.
                keep = distance == 0 ? false : distance == 1 ? n.onLeft != l.onLeft : n.onLeft == expected;
            }
            if (keep)
                last = i;
            else
                drops[static_cast<std::size_t>(i)] = true;
        }
        // Heads outside the dispute are given back, though they took part in the chain as
        // neighbours.
        if (marks)
            for (int i = 0; i < NoteCount; ++i)
                if ((*marks)[static_cast<std::size_t>(i)] == 0)
                    drops[static_cast<std::size_t>(i)] = false;
        if (std::find(drops.begin(), drops.end(), true) == drops.end())
            return 0;
    }
    RemoveNotes(drops);
    // The remaining heads may speak for another direction, which the next round and EndScore then
    // work with.
    if (NoteCount > 0)
        DecideDirection();
    return 1;
}

// Rates from 0 to 2 how much the record looks like a real stem: one point for length, one for
// heads at one end with the stem running free at the other. For a stave height of 40 the length
// must exceed 23 rows, and the free end must exceed 10 rows while the head end stays under 10.
int CLocStem::EndScore(const CStaveParams& params, const CLocStem& other) const {
    const int h = params.staveHeight;
    const int a = (h + 2) / 4;
    const int above = NotesRect.top - StemRect.top;
    const int below = StemRect.bottom - NotesRect.bottom;
    int score = Length(*this) > (4 * h + 6) / 7 ? 1 : 0;
    const bool upShape = above > a && below < a && LeftCount >= RightCount;
    const bool downShape = above < a && below > a && RightCount >= LeftCount;
    // An up stem that runs on below its heads still gets the point when it meets the flags of a
    // down stem, which can account for the extra length.
    if (upShape || downShape)
        ++score;
    else if (Direction == 0 && other.Direction == 1 && other.StrokeCount > 0 && RectsMeet(other.StrokeRect, StemRect) &&
             below > a)
        ++score;
    return score;
}

// Shortens the stem to the given rows, never lengthening it, and drops the heads left beyond the
// ends. The return value tells of dropped heads, not of a changed length.
int CLocStem::ClipStem(int top, int bottom) {
    const TRect32 before = StemRect;
    StemRect.top = std::max(StemRect.top, top);
    StemRect.bottom = std::min(StemRect.bottom, bottom);
    if ((StemRect.top == before.top && StemRect.bottom == before.bottom) || NoteCount == 0)
        return 0;
    std::array<bool, kNotes> drops{};
    bool any = false;
    for (int i = 0; i < NoteCount; ++i) {
        const TRect32& head = m_notes[static_cast<std::size_t>(i)].head;
        // A head needs more than about a sixth of its height on the stem: one of 12 rows is
        // dropped with 2 rows on it and stays with 3.
        const int b = (head.bottom - head.top + 3) / 6;
        drops[static_cast<std::size_t>(i)] = head.top + b >= StemRect.bottom || head.bottom - b <= StemRect.top;
        any = any || drops[static_cast<std::size_t>(i)];
    }
    if (!any) {
        UpdateBounds(false);
        return 0;
    }
    RemoveNotes(drops);
    return 1;
}

// Looks from `from` towards `to`, both excluded, for the first break of at least two open rows in
// the columns of a stem. `first` is the break's end nearest to `from`, so first > last when
// searching upwards; both are -1 when nothing is found.
int CLocStem::FindEdgeGap(const CRleImage& image, int mode, int from, int to, int left, int right, int& first,
                          int& last) {
    first = last = -1;
    if (right <= left || from == to)
        return 0;
    const int dir = to > from ? 1 : -1;
    const int centre = (left + right) / 2;
    // The first pass wants rows white across the whole width. Only mode 0 adds the second, looser
    // pass, where the run at the left column has to be white past the centre or end by it.
    for (int pass = 0; pass < (mode == 0 ? 2 : 1); ++pass) {
        int runStart = -1;
        int runLength = 0;
        bool before = false;  // a row that does not count came first
        for (int y = from + dir; y != to; y += dir) {
            bool open = false;
            if (y >= 0 && y < image.Height() && left >= 0 && left < image.Width()) {
                int s = 0;
                int e = 0;
                const int kind = image.GetRowRun(left, y, s, e);
                open = pass == 0 ? kind == kRunWhite && e >= right : kind == kRunWhite ? e > centre : e <= centre;
            }
            if (!open) {
                // Open rows right at the start are skipped, because a break counts only after a
                // closed row. Leaving the loop here keeps runLength for the test below, which also
                // accepts a run that lasts up to `to`.
                if (runLength >= 2 && before)
                    break;
                runLength = 0;
                before = true;
                continue;
            }
            if (runLength++ == 0)
                runStart = y;
        }
        if (runLength >= 2 && before) {
            first = runStart;
            // Searching upwards from 50, closed rows 49 and 48 followed by open rows 47 to 45 give
            // first 47 and last 45.
            last = runStart + dir * (runLength - 1);
            return 1;
        }
    }
    return 0;
}

// Decides which of two stems owns the heads both have read. Returns 1 when one should be removed,
// `out` being 1 for this stem and 0 for `other`. A return of 0 leaves both in place, but heads,
// accidentals and stem ends may have changed on the way. The steps go from pruning to scores, then
// to breaks in the ink, and last to sharing out the heads.
int CLocStem::ResolveSharedHeads(CLocStem& other, int& out, const CRleImage& image, const CStaveParams& params) {
    if (!RectsMeet(NotesRect, other.NotesRect))
        return 0;
    try {
        std::array<int, kNotes> marks{};
        std::array<int, kNotes> otherMarks{};
        int shared = 0, overlapping = 0, lowest = 255, highest = 0;
        const auto match = [&] {
            return MatchHeads(other, Intersection(NotesRect, other.NotesRect), marks, otherMarks, shared, overlapping,
                              lowest, highest);
        };
        // Each pruning can change directions and makes the marks stale, so matching and pruning
        // repeat until neither stem loses a head. If the heads no longer match, the conflict is
        // over.
        for (int round = 0; round < kNotes; ++round) {
            if (!match())
                return 0;
            const int prunedThis = PruneHeadChain(&marks);
            if (NoteCount == 0) {
                out = 1;
                return 1;
            }
            const int prunedOther = other.PruneHeadChain(&otherMarks);
            if (other.NoteCount == 0) {
                out = 0;
                return 1;
            }
            if (!prunedThis && !prunedOther)
                break;
        }
        const int c = EndScore(params, other);
        const int d = other.EndScore(params, *this);
        // Heads that only lie on each other at different positions, with nothing else to tell the stems apart,
        // leave both: the stroke of an accidental beside a head passes every stem test, and the place alone would
        // as often remove the real stem as the stroke.
        if (c == d && shared == 0)
            return 0;
        if (Direction == other.Direction) {
            // On equal scores the left one of two up stems loses, and the right one of two down
            // stems: of up stems in columns 100 and 112, the one at 100 goes.
            bool thisLoses = c < d;
            if (c == d && other.StemRect.left == StemRect.left && Length(other) != Length(*this))
                // Two records of one stem starting in the same column, one a piece of the other (on a straightened
                // page a stem in steps is found once whole and once from a head in its middle): neither lies right
                // of the other, and the piece goes, else the heads only the whole stem reaches go with it.
                thisLoses = Length(*this) < Length(other);
            else if (c == d)
                thisLoses =
                    Direction == 0 ? other.StemRect.left >= StemRect.left : other.StemRect.left <= StemRect.left;
            CLocStem& loser = thisLoses ? *this : other;
            const int wrongSide = ExpectedLeft(loser.Direction) ? loser.RightCount : loser.LeftCount;
            // With its heads all on one side the loser goes whole; with heads on both sides it
            // stays and gives up one side only.
            if (wrongSide == 0 || wrongSide == loser.NoteCount) {
                out = thisLoses ? 1 : 0;
                return 1;
            }
            loser.RemoveSide(ExpectedLeft(loser.Direction) ? 1 : 0);
            return 0;
        }
        if (c != d) {
            const bool thisLoses = c < d;
            CLocStem& loser = thisLoses ? *this : other;
            // These marks still fit, as nothing has been removed since the last match. The loser
            // gives up its shared and its overlapping heads and goes only if no other is left.
            const std::array<int, kNotes>& loserMarks = thisLoses ? marks : otherMarks;
            std::array<bool, kNotes> drops{};
            for (int i = 0; i < loser.NoteCount; ++i)
                drops[static_cast<std::size_t>(i)] = loserMarks[static_cast<std::size_t>(i)] != 0;
            loser.RemoveNotes(drops);
            out = thisLoses ? 1 : 0;
            return loser.NoteCount == 0 ? 1 : 0;
        }
        // Two directions with equal scores: the stems of two voices.
        CLocStem& up = Direction == 0 ? *this : other;
        CLocStem& down = Direction == 0 ? other : *this;
        const auto oneHeadRule = [&](int& result) {
            if (NoteCount != 1 || other.NoteCount != 1)
                return false;
            // The shorter stem is named, this one on a tie, but it goes only when the heads are
            // not shared: two voices may meet on one head, and then both stems stay.
            out = Length(*this) <= Length(other) ? 1 : 0;
            result = shared == 1 ? 0 : 1;
            return true;
        };
        int result = 0;
        if (oneHeadRule(result))
            return result;
        if (shared == 0)
            return 0;
        const int reach = (params.staveHeight + 2) / 4;
        // While the up stem's foot lies below the down stem's top, the two strokes may have been
        // read as one; each is cut at a break in its ink.
        for (int round = 0; round < kNotes && up.StemRect.bottom > down.StemRect.top; ++round) {
            int upFirst = 0, upLast = 0, downFirst = 0, downLast = 0;
            const int upGap = FindEdgeGap(image, 0, up.StemRect.bottom, down.StemRect.top - reach, up.StemRect.left,
                                          up.StemRect.right, upFirst, upLast);
            const int downGap = FindEdgeGap(image, 0, down.StemRect.top, up.StemRect.bottom + reach, down.StemRect.left,
                                            down.StemRect.right, downFirst, downLast);
            if (!upGap && !downGap)
                break;
            // Both breaks were sought before either stem is cut, as each search takes its limit
            // from the other stem. The old ends are kept to see whether this round moved anything.
            const TRect32 upBefore = up.StemRect;
            const TRect32 downBefore = down.StemRect;
            // The upper row of the break becomes the exclusive bottom: a break over rows 47 to 45
            // leaves row 44 as the stem's last.
            if (upGap)
                up.ClipStem(up.StemRect.top, std::min(upFirst, upLast));
            // The down stem starts on the row after the break: rows 30 to 32 give a top of 33.
            if (downGap)
                down.ClipStem(std::max(downFirst, downLast) + 1, down.StemRect.bottom);
            for (CLocStem* stem : {&up, &down})
                if (stem->NoteCount == 0) {
                    out = stem == this ? 1 : 0;
                    return 1;
                }
            if (!match())
                return 0;
            for (CLocStem* stem : {this, &other}) {
                // No marks are passed, so after the cut every head has to fit the chain, shared or
                // not.
                stem->PruneHeadChain(nullptr);
                if (stem->NoteCount == 0) {
                    out = stem == this ? 1 : 0;
                    return 1;
                }
            }
            if (!match())
                return 0;
            if (oneHeadRule(result))
                return result;
            if (upBefore.bottom == up.StemRect.bottom && downBefore.top == down.StemRect.top)
                break;
        }
        // The shared heads go to one stem; the loser keeps only the one at the shared end nearest its own heads.
        const bool otherLoses = (other.Direction == 1 && NoteCount > 1) || other.NoteCount == 1;
        CLocStem& winner = otherLoses ? *this : other;
        CLocStem& loser = otherLoses ? other : *this;
        const std::array<int, kNotes>& winnerMarks = otherLoses ? marks : otherMarks;
        const std::array<int, kNotes>& loserMarks = otherLoses ? otherMarks : marks;
        // With shared positions 3, 5 and 7 and a down stem as loser, the extreme is 7: the loser
        // keeps 7 and gives up 3 and 5, while the winner gives up 7. Unmarked heads stay on both
        // sides.
        const int extreme = loser.Direction == 1 ? highest : lowest;
        std::array<bool, kNotes> winnerDrops{};
        std::array<bool, kNotes> loserDrops{};
        for (int i = 0; i < winner.NoteCount; ++i)
            winnerDrops[static_cast<std::size_t>(i)] = winnerMarks[static_cast<std::size_t>(i)] == 1 &&
                                                       winner.m_notes[static_cast<std::size_t>(i)].position == extreme;
        for (int i = 0; i < loser.NoteCount; ++i)
            loserDrops[static_cast<std::size_t>(i)] = loserMarks[static_cast<std::size_t>(i)] != 0 &&
                                                      loser.m_notes[static_cast<std::size_t>(i)].position != extreme;
        winner.RemoveNotes(winnerDrops);
        loser.RemoveNotes(loserDrops);
        // A stem that gave up its last head is no stem any more.
        for (CLocStem* stem : {&winner, &loser})
            if (stem->NoteCount == 0) {
                out = stem == this ? 1 : 0;
                return 1;
            }
        return 0;
    } catch (const CLocExc&) {
        return 0;
    }
}

// Clears accidentals of this stem only, so the order of the two stems in the call decides which
// one keeps its sign. The overlap must reach an eighth of the stave height across and a quarter
// down: 5 columns and 10 rows for a height of 40.
int CLocStem::ClearOverlappingAccidentals(const CLocStem& other, const CStaveParams& params) {
    const int h = params.staveHeight;
    bool changed = false;
    for (int j = 0; j < other.NoteCount; ++j) {
        const TStemNote& o = other.m_notes[static_cast<std::size_t>(j)];
        if (o.accidentalKind == -1)
            continue;
        for (int i = 0; i < NoteCount; ++i) {
            TStemNote& n = m_notes[static_cast<std::size_t>(i)];
            if (n.accidentalKind == -1 || OverlapWidth(n.accidental, o.accidental) < h / 8 ||
                OverlapHeight(n.accidental, o.accidental) < h / 4)
                continue;
            ClearAccidental(n);
            changed = true;
        }
    }
    if (changed)
        UpdateBounds(true);
    return changed ? 1 : 0;
}

// Returns 1 both when accidentals were cleared and when one proved to belong to its head; `out`
// tells the second case.
int CLocStem::ClearAccidentalsIn(const TRect32& rect, int& out) {
    out = 0;
    bool changed = false;
    for (int i = 0; i < NoteCount && out == 0; ++i) {
        TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        if (n.accidentalKind == -1 || !RectsMeet(n.accidental, rect))
            continue;
        // Nearer than one head width counts as the head's own: for a head from 60 to 72, an
        // accidental ending at 50 stays and one ending at 45 is cleared.
        if (n.head.left - n.accidental.right < n.head.right - n.head.left) {
            out = 1;  // the head's own accidental: the search stops, what was cleared before it stays cleared
        } else {
            ClearAccidental(n);
            changed = true;
        }
    }
    if (changed)
        UpdateBounds(true);
    return changed || out == 1 ? 1 : 0;
}

int CLocStem::ClearDotsIn(const TRect32& rect) {
    if (DotCount == 0)
        return 0;
    bool changed = false;
    for (int i = 0; i < NoteCount; ++i) {
        TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        if (n.dotCount == 0 || !RectsMeet(n.dots, rect))
            continue;
        const int width = n.dots.right - n.dots.left;
        const int covered = OverlapWidth(n.dots, rect);
        // What stays is the part left of the symbol; the dots in it are counted from its size: a dot is about
        // half the part's height wide and the gap after it about as wide again.
        TRect32 kept = n.dots;
        // Held within the dots' own columns, so a symbol starting left of them leaves a width of
        // 0, not a negative one.
        kept.right = std::max(n.dots.left, std::min(n.dots.right, rect.left));
        const int keptWidth = kept.right - kept.left;
        const int keptHeight = kept.bottom - kept.top;
        const int halfHeight = (keptHeight + 1) / 2;
        // A part 10 high and 20 wide has units of 5: (2 + 20) / 5 is 4, and (4 + 2) / 3 gives 2
        // dots. A width of 0 gives none.
        const int fit = halfHeight > 0 ? ((keptHeight / 4 + keptWidth) / halfHeight + 2) / 3 : 0;
        // A lone dot goes on any contact, and several go together once more than three quarters of
        // their width is covered.
        if (n.dotCount == 1 || 4 * covered > 3 * width || fit <= 0) {
            n.dotCount = 0;
            n.dots = {};
        } else {
            n.dots = kept;
            // The estimate can only lower the count, not add dots that were not found.
            n.dotCount = std::min(n.dotCount, fit);
        }
        changed = true;
    }
    // The stem's totals derive from its heads' dots and are made anew after a change.
    if (changed)
        TallyDots();
    return changed ? 1 : 0;
}

int CLocStem::ClearMarksNearLedgers(const TRect32& rect, const CStaveParams& params) {
    return CheckMarksAgainst(rect, params);
}

}  // namespace corv
