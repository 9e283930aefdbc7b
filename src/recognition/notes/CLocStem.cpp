// The head table of a stem: appending, removing and ordering heads, their bounds, the stem's direction and the
// dots its heads carry.

#include "recognition/notes/CLocStem.h"

#include "recognition/driver/CLocExc.h"

#include <algorithm>

namespace corv {

namespace {

// Grows `into` to cover `r` whatever either holds: the inverted starting rectangles of ComputeNoteRects rely on it.
void Grow(TRect32& into, const TRect32& r) {
    into = {std::min(into.left, r.left), std::min(into.top, r.top), std::max(into.right, r.right),
            std::max(into.bottom, r.bottom)};
}

}  // namespace

void TStemNote::Init(int notePosition, const TRect32& headRect) {
    Clear();
    used = 1;
    position = notePosition;
    head = headRect;
}

TStemNote& CLocStem::GetNote(int i) {
    // The limit is the table's size, not NoteCount, so that AppendNote can reach the first free
    // slot.
    if (i < 0 || i >= kNotes)
        throw CLocExc_BadNumNote(i);
    return m_notes[static_cast<std::size_t>(i)];
}

const TStemNote& CLocStem::GetNote(int i) const {
    if (i < 0 || i >= kNotes)
        throw CLocExc_BadNumNote(i);
    return m_notes[static_cast<std::size_t>(i)];
}

// A full table throws before anything is changed. Side counts and m_noteOrder are not touched
// here; SortNoteHeads works them out from the entries.
void CLocStem::AppendNote(int position, const TRect32& head) {
    if (NoteCount >= kNotes)
        throw CLocExc_NoEmptyNote();
    GetNote(NoteCount).Init(position, head);
    ++NoteCount;
    HeadAdded = 1;
    // The first head replaces the bounds instead of joining them, so a rectangle left from earlier
    // use cannot widen them. The stem and head rectangles are then set to the same box.
    BoundsRect = NoteCount == 1 ? head : UnionRect32(BoundsRect, head);
    NotesRect = BoundsRect;
    StemRect = BoundsRect;
    Valid = 1;
}

// Expects 0 <= i < NoteCount. Later entries move down one place, which keeps their relative order,
// and the freed last slot is cleared so that no copy stays behind. Side counts are the caller's
// business.
void CLocStem::DropEntry(int i) {
    for (int k = i; k + 1 < NoteCount; ++k)
        m_notes[static_cast<std::size_t>(k)] = m_notes[static_cast<std::size_t>(k + 1)];
    --NoteCount;
    m_notes[static_cast<std::size_t>(NoteCount)].Clear();
}

void CLocStem::RemoveNote(int i) {
    if (i < 0 || i >= NoteCount)
        throw CLocExc_BadNumNote(i);
    auto order = std::find(m_noteOrder.begin(), m_noteOrder.end(), i);
    if (order != m_noteOrder.end()) {
        std::move(order + 1, m_noteOrder.end(), order);
        m_noteOrder.back() = -1;
    }
    // The side has to be read before DropEntry, after which slot i holds the next head.
    if (m_notes[static_cast<std::size_t>(i)].onLeft)
        LeftCount = std::max(0, LeftCount - 1);
    else
        RightCount = std::max(0, RightCount - 1);
    DropEntry(i);
}

void CLocStem::RemoveNotesOfKind(int kind) {
    bool removed = false;
    for (int i = 0; i < NoteCount;) {
        const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        // Kind 0 removes the filled heads, any other kind the unfilled ones. After a drop `i`
        // stays put, because the next head has moved into this slot.
        if ((kind == 0) == (n.filled != 0)) {
            (n.onLeft ? LeftCount : RightCount) -= 1;
            DropEntry(i);
            removed = true;
        } else {
            ++i;
        }
    }
    LeftCount = std::max(0, LeftCount);
    RightCount = std::max(0, RightCount);
    if (removed)
        UpdateBounds(true);
}

// Relies on left heads being stored before right ones and on correct side counts. With 2 left and
// 3 right heads, removing side 0 moves entries 2 to 4 into 0 to 2, sets NoteCount to 3 and clears
// slots 3 and 4.
void CLocStem::RemoveSide(int side) {
    if ((side == 0 ? LeftCount : RightCount) == 0)
        return;
    const int oldCount = NoteCount;
    if (side == 0) {
        std::move(m_notes.begin() + LeftCount, m_notes.begin() + NoteCount, m_notes.begin());
        NoteCount -= LeftCount;
        LeftCount = 0;
    } else {
        NoteCount = LeftCount;
        RightCount = 0;
    }
    for (int k = NoteCount; k < oldCount; ++k)
        m_notes[static_cast<std::size_t>(k)].Clear();
    // One side alone is already stored in falling position, so its storage order is the sorted
    // order.
    for (int k = 0; k < kNotes; ++k)
        m_noteOrder[static_cast<std::size_t>(k)] = k < NoteCount ? k : -1;
    ComputeNoteRects();
    UpdateBounds(false);
}

void CLocStem::SortNoteHeads() {
    // Counted afresh from the onLeft flags, since appending does not keep the counts. The entries
    // stay where they are and only indices are ordered: left positions 6, 2 and right positions 6,
    // 3 give the order 2, 0, 3, 1.
    LeftCount = 0;
    for (int i = 0; i < NoteCount; ++i)
        LeftCount += m_notes[static_cast<std::size_t>(i)].onLeft ? 1 : 0;
    RightCount = NoteCount - LeftCount;
    // Both groups are stored in falling position (left first): merge them, the right head first on a tie.
    int l = 0;
    int r = LeftCount;
    int k = 0;
    while (l < LeftCount || r < NoteCount) {
        const bool takeRight = l >= LeftCount || (r < NoteCount && m_notes[static_cast<std::size_t>(r)].position >=
                                                                       m_notes[static_cast<std::size_t>(l)].position);
        m_noteOrder[static_cast<std::size_t>(k++)] = takeRight ? r++ : l++;
    }
    for (; k < kNotes; ++k)
        m_noteOrder[static_cast<std::size_t>(k)] = -1;
}

void CLocStem::ComputeNoteRects() {
    // Starting from the stem's rectangle turned inside out lets a head that touches the stem set
    // its own box: with a stem in columns 50 to 52, a head in 30 to 50 gives exactly 30 to 50.
    // Without heads the rectangle stays inverted.
    NotesRect = {StemRect.right, StemRect.bottom, StemRect.left, StemRect.top};
    NotesExtRect = NotesRect;
    for (int i = 0; i < NoteCount; ++i) {
        const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        if (!n.used)
            continue;
        Grow(NotesRect, n.head);
        if (n.accidentalKind != -1)
            Grow(NotesExtRect, n.accidental);
    }
    Grow(NotesExtRect, NotesRect);
    Grow(BoundsRect, NotesExtRect);
}

void CLocStem::UpdateBounds(bool recompute) {
    if (recompute && NoteCount > 0)
        ComputeNoteRects();
    // Built anew from the stem, so the bounds can shrink after a removal; ComputeNoteRects by
    // itself only grows them.
    BoundsRect = NoteCount > 0 ? UnionRect32(StemRect, NotesExtRect) : StemRect;
    if (DotCount > 0)
        BoundsRect.right = std::max(BoundsRect.right, DotsRight);
    BoundsRect = UnionRect32(BoundsRect, MarkRects[0]);
    if (StrokeCount > 0)
        BoundsRect = UnionRect32(BoundsRect, StrokeRect);
}

void CLocStem::DecideDirection() {
    const bool beamAtTop = Ends[0].leftBeams > 0 || Ends[0].rightBeams > 0;
    const bool beamAtBottom = Ends[1].leftBeams > 0 || Ends[1].rightBeams > 0;
    const bool longBelow = StemRect.bottom - NotesRect.bottom >= NotesRect.top - StemRect.top;
    // A beam at the top always gives 0, even with one at the bottom as well. Without beams, heads
    // only on the left give 0 and no left heads give 1; with both sides, the longer free part of
    // the stem decides and a tie gives 1. NotesRect and the side counts must be current.
    Direction = !beamAtTop && (beamAtBottom || LeftCount == 0 || (RightCount > 0 && longBelow)) ? 1 : 0;
}

void CLocStem::TallyDots() {
    std::array<int, 4> tally{};
    for (int i = 0; i < NoteCount; ++i) {
        const int d = m_notes[static_cast<std::size_t>(i)].dotCount;
        if (d >= 0 && d <= 3)
            ++tally[static_cast<std::size_t>(d)];
    }
    DotCount = 0;
    // The commonest count wins, and having no dots takes part as the starting choice, so a tie
    // goes to the smaller count: dots 1, 1, 0 give 1, but 1, 0 give 0.
    for (int d = 1; d <= 3; ++d)
        if (tally[static_cast<std::size_t>(d)] > tally[static_cast<std::size_t>(DotCount)])
            DotCount = d;
    if (DotCount == 0)
        return;
    DotsRight = NotesRect.right;
    for (int i = 0; i < NoteCount; ++i) {
        const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        // Heads with another dot count are passed over, so a stray dot does not stretch the
        // bounds.
        if (n.dotCount == DotCount)
            DotsRight = std::max(DotsRight, n.dots.right);
    }
    BoundsRect.right = std::max(BoundsRect.right, DotsRight);
}

}  // namespace corv
