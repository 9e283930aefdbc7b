// The sharing of stems between neighbouring staves and the choice of the stave that keeps a shared stem. All
// y values are taken at the stem's left edge, through each stave's own line slope.

#include "recognition/notes/StemSharing.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace corv {

namespace {

CStemTable* TableAt(const std::vector<CStemTable*>& tables, int stave) {
    if (stave < 0 || stave >= static_cast<int>(tables.size()))
        return nullptr;
    CStemTable* table = tables[static_cast<std::size_t>(stave)];
    return table && table->Params().setUp && table->Params().entry ? table : nullptr;
}

int TopLine(const CStemTable& table, int x) {
    return static_cast<int>(table.Params().TopLineAt(x));
}

int Height(const CStemTable& table) {
    return table.Params().staveHeight;
}

int BeamCount(const CLocStem& stem) {
    return std::max(stem.Ends[0].Beams(), stem.Ends[1].Beams());
}

// The end (0 top, 1 bottom) that holds all of a stem's beams; -1 when both ends or neither hold beams.
int BeamEnd(const CLocStem& stem) {
    const bool top = stem.Ends[0].Beams() > 0;
    const bool bottom = stem.Ends[1].Beams() > 0;
    return top == bottom ? -1 : (top ? 0 : 1);
}

// True when the stem of `lower` (in stave t) goes to the stave above (its copy `upper` in stave U).
bool GoesUp(const CLocStem& lower, const CLocStem& upper, const CStemTable& u, const CStemTable& t) {
    const int x = lower.StemRect.left;
    const int o = TopLine(u, x) + Height(u);  // bottom line of the stave above
    const int l = TopLine(t, x);              // top line of the stave below
    const int gap = l - o;
    const int h = (lower.NotesRect.top + lower.NotesRect.bottom) / 2;
    const int f = Height(t);
    // A stem that reaches into one of the staves goes to the one it reaches farther into.
    const TRect32& ext = lower.BoundsRect;
    if (o > ext.top || ext.bottom > l)
        return o - ext.top >= ext.bottom - l;
    if (h < o + gap / 4)
        return true;
    if (h >= l - gap / 4)
        return false;
    const int lowerBeams = BeamCount(lower);
    const int upperBeams = BeamCount(upper);
    if (lowerBeams == 0)
        return upperBeams > 0 || h <= (l + o + 1) / 2;
    if (upperBeams == 0)
        return false;
    // A note in the gap whose beams lie wholly at the stem's other end: the beams only tell where the stem
    // points, and the beam rules below would send a note beamed up from just above the lower stave to the stave
    // above (or one beamed down from just below the upper stave to the stave below). Its heads stand on one half
    // of the gap, and that half's stave keeps it.
    const int beamEnd = BeamEnd(lower);
    if (beamEnd >= 0 && beamEnd == BeamEnd(upper)) {
        const bool headsBelowMiddle = 2 * h > lower.StemRect.top + lower.StemRect.bottom;
        if (headsBelowMiddle == (beamEnd == 0))
            return h <= (l + o + 1) / 2;
    }
    const TRect32 lb = lower.BeamRect();
    const TRect32 xb = upper.BeamRect();
    const int bTop = std::min(lb.top, xb.top);
    const int bBottom = std::max(lb.bottom, xb.bottom);
    const int c = (gap + 1) / 2;
    const int a = (l + o + 1) / 2;
    const int half = f / 2;
    if (bBottom < l - half)
        return true;
    if (bTop > o + half)
        return false;
    if (l - lb.bottom <= xb.top - half / 2 - o)
        return false;
    if (xb.top - o <= l - half / 2 - lb.bottom)
        return true;
    if (lower.StemRect.bottom < o + c)
        return true;
    if (lower.StemRect.top > l - c)
        return false;
    if (lb.bottom > xb.bottom + half / 4 && h > a)
        return false;
    if (xb.top < lb.top - half / 4 && h < a)
        return true;
    if (lowerBeams == 1 && upperBeams == 1)
        return lower.NotesRect.top - o < l - lower.NotesRect.bottom;
    if (lowerBeams == 1)
        return true;
    if (upperBeams == 1)
        return false;
    const int lowerStep = (lb.bottom - lb.top) / std::max(1, lowerBeams - 1);
    const int upperStep = (xb.bottom - xb.top) / std::max(1, upperBeams - 1);
    return lowerStep >= upperStep;
}

// Stems of the lower stave t that still lie on a stem of the stave above once the shared copies have settled:
// heads on heads, heads on a stem or a stem through heads. Engraved notes of two staves never overlap, so the
// lower stave's record is a second reading of the upper one's note and leaves. Head positions count from each
// stave's own lines, so only the rectangles are compared.
int RemoveCollisions(CStemTable& u, CStemTable& t) {
    int removed = 0;
    for (int i = 0; i < t.Count(); ++i) {
        const CLocStem& j = t.GetStem(i);
        for (int k = 0; k < u.Count(); ++k) {
            const CLocStem& m = u.GetStem(k);
            const bool heads = RectsMeet(j.NotesRect, m.NotesRect);
            const bool onStem = RectsMeet(j.NotesRect, m.StemRect) || RectsMeet(j.StemRect, m.NotesRect);
            if (heads || onStem) {
                t.RemoveAt(i--);
                ++removed;
                break;
            }
        }
    }
    return removed;
}

// A tenuto read at one copy may be the beam of the other: each copy checks its marks against the other's beams.
void CheckMarksBothWays(CLocStem& a, CLocStem& b, const CStaveParams& aParams, const CStaveParams& bParams) {
    constexpr unsigned kTenuto = kMarkTenutoAbove | kMarkTenutoBelow;
    if ((a.MarkFlags & kTenuto) && BeamCount(b) > 0)
        a.CheckMarksAgainst(b.BeamRect(), aParams);
    if ((b.MarkFlags & kTenuto) && BeamCount(a) > 0)
        b.CheckMarksAgainst(a.BeamRect(), bParams);
}

}  // namespace

void CLocStem::MoveNotesTo(const CStaveParams& ownParams, CLocStem& other, const CStaveParams& otherParams,
                           int toLower) {
    if (ownParams.staveHeight <= 0 || otherParams.staveHeight <= 0)
        throw CLocExc_BadStaveParams();
    // Each copy searched the whole stem, but the heads nearer the kept copy's stave have already been judged
    // there (a head it dropped to a neighbouring stem stays dropped): only the heads on this copy's side of the
    // gap's middle are news to it. They are counted anew from the kept stave's lines, in half spaces from its
    // bottom line.
    const double step = otherParams.staveHeight / 8.0;
    std::vector<TStemNote> heads(other.m_notes.begin(), other.m_notes.begin() + other.NoteCount);
    bool moved = false;
    for (int i = 0; i < NoteCount; ++i) {
        TStemNote n = m_notes[static_cast<std::size_t>(i)];
        const int x = (n.head.left + n.head.right) / 2;
        const double centre = (n.head.top + n.head.bottom) / 2.0;
        const double ownTop = ownParams.TopLineAt(x);
        const double otherTop = otherParams.TopLineAt(x);
        const double middle = toLower ? (ownTop + ownParams.staveHeight + otherTop) / 2
                                      : (otherTop + otherParams.staveHeight + ownTop) / 2;
        const bool ownSide = toLower ? centre < middle : centre > middle;
        const bool known =
            std::any_of(heads.begin(), heads.end(), [&](const TStemNote& h) { return RectsMeet(h.head, n.head); });
        if (!ownSide || known)
            continue;
        n.position =
            kBottomLinePosition + static_cast<int>(std::lround((otherTop + otherParams.staveHeight - centre) / step));
        n.builderHint = 0;
        heads.push_back(n);
        moved = true;
    }
    if (static_cast<int>(heads.size()) > kSearchNotes)
        throw CLocExc_NoEmptyNote();
    if (moved) {
        // The head table keeps the left heads first, each side from the highest position down (SortNoteHeads).
        std::stable_sort(heads.begin(), heads.end(), [](const TStemNote& a, const TStemNote& b) {
            return a.onLeft != b.onLeft ? a.onLeft > b.onLeft : a.position > b.position;
        });
        other.m_notes.fill(TStemNote{});
        std::copy(heads.begin(), heads.end(), other.m_notes.begin());
        other.NoteCount = static_cast<int>(heads.size());
        if (std::any_of(heads.begin(), heads.end(), [](const TStemNote& h) { return h.filled; }))
            other.HasFilledHead = 1;
        // The end of this copy that faces its own stave: the beams there were seen by this copy's search.
        const std::size_t facing = toLower ? 0 : 1;
        if (other.Ends[facing].Beams() <= 0 && Ends[facing].Beams() > 0) {
            other.Ends[facing] = Ends[facing];
            other.BeamLines[facing] = BeamLines[facing];
        }
        other.StemRect.top = std::min(other.StemRect.top, StemRect.top);
        other.StemRect.bottom = std::max(other.StemRect.bottom, StemRect.bottom);
        other.SortNoteHeads();
        other.UpdateBounds(true);
        other.DecideDirection();
        other.TallyDots();
    }
    m_notes.fill(TStemNote{});
    m_noteOrder = NoOrder();
    NoteCount = 0;
    LeftCount = 0;
    RightCount = 0;
}

void ShareStems(const std::vector<CStemTable*>& tables) {
    const int count = static_cast<int>(tables.size());
    for (int i = 0; i < count; ++i) {
        CStemTable* table = TableAt(tables, i);
        if (!table)
            continue;
        CStemTable* above = TableAt(tables, i - 1);
        CStemTable* below = TableAt(tables, i + 1);
        // Copies carry the shared mark, so a copy is never shared again.
        for (int k = 0; k < table->Count(); ++k) {
            CLocStem& q = table->GetStem(k);
            if (q.CrossStaffMark)
                continue;
            const int x = q.StemRect.left;
            const int top = TopLine(*table, x);
            const int middle = top + Height(*table) / 2;
            if (above) {
                const int b = TopLine(*above, x) + Height(*above);
                const int mid = (top + b + 1) / 2;
                if (q.StemRect.top < mid && (q.StemRect.bottom < middle || q.StemRect.top < b + Height(*above) / 2)) {
                    above->InsertSorted(q);
                }
            }
            if (below) {
                const int bottom = top + Height(*table);
                const int nextTop = TopLine(*below, x);
                const int t = bottom + (3 * (nextTop - bottom) + 5) / 10;
                if (t < q.StemRect.bottom &&
                    (middle < q.StemRect.top || nextTop - Height(*below) / 2 < q.StemRect.bottom)) {
                    below->InsertSorted(q);
                }
            }
        }
    }
}

int ResolveSharedStems(const std::vector<CStemTable*>& tables) {
    int removed = 0;
    const int count = static_cast<int>(tables.size());
    for (int s = 1; s < count; ++s) {
        CStemTable* t = TableAt(tables, s);
        CStemTable* u = TableAt(tables, s - 1);
        if (!t || !u)
            continue;
        try {
            for (int i = 0; i < t->Count(); ++i) {
                CLocStem& lower = t->GetStem(i);
                if (!lower.CrossStaffMark)
                    continue;
                for (int j = 0; j < u->Count(); ++j) {
                    CLocStem& upper = u->GetStem(j);
                    if (!upper.CrossStaffMark || !RectsMeet(upper.StemRect, lower.StemRect))
                        continue;
                    // The two copies of one stem: one stave keeps it, with the heads both copies found.
                    CheckMarksBothWays(lower, upper, t->Params(), u->Params());
                    if (GoesUp(lower, upper, *u, *t)) {
                        lower.MoveNotesTo(t->Params(), upper, u->Params(), 0);
                        t->RemoveAt(i--);
                    } else {
                        upper.MoveNotesTo(u->Params(), lower, t->Params(), 1);
                        u->RemoveAt(j);
                    }
                    ++removed;
                    break;
                }
            }
            removed += RemoveCollisions(*u, *t);
        } catch (const CLocExc&) {
            // The stave keeps what it has; the next pair of staves goes on.
        }
    }
    return removed;
}

}  // namespace corv
