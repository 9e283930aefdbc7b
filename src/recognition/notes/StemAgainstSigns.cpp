// A stem's flags and heads settled against the signs the final passes find beside it: the strokes of a rest taken
// for flags, and the heads or accidentals of a chord that the key-signature reader read as a key.

#include "recognition/notes/CLocStem.h"

#include <algorithm>

namespace corv {

namespace {

bool Contains(const TRect32& outer, const TRect32& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

bool ContainsPoint(const TRect32& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

void CLocStem::TrimAgainstRest(const TRect32& rest) {
    if (StrokeCount <= 0 || !RectsMeet(StrokeRect, rest))
        return;
    // The flags share the rows of their rectangle evenly, from the free end inwards. The ones in the rows between
    // the free end and the rest stay; the others were the rest's own strokes.
    const int height = StrokeRect.bottom - StrokeRect.top;
    const int clearRows = Direction == 1 ? StrokeRect.bottom - std::max(rest.bottom, StrokeRect.top)
                                         : std::min(rest.top, StrokeRect.bottom) - StrokeRect.top;
    const int kept = height > 0 ? StrokeCount * std::max(clearRows, 0) / height : 0;
    if (kept == 0) {
        StrokeCount = 0;
        StrokeRect = {};
    } else {
        StrokeCount = kept;
        if (Direction == 1)
            StrokeRect.top = rest.bottom;
        else
            StrokeRect.bottom = rest.top;
    }
    UpdateBounds(false);
}

std::array<bool, CLocStem::kNotes> CLocStem::OwnAccidentals() const {
    // Printed accidentals stand close before the heads, in columns that touch one another; a sign farther off (a
    // key signature's accidental that the search took for one) is not the chord's. Column by column from the
    // heads leftwards, an accidental belongs when its right edge comes within its head's width of the chord's
    // left edge so far.
    std::array<bool, kNotes> own{};
    int edge = NotesRect.left;
    for (bool grown = true; grown;) {
        grown = false;
        for (int i = 0; i < NoteCount; ++i) {
            const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
            if (own[static_cast<std::size_t>(i)] || !n.used || n.accidentalKind == -1 ||
                n.accidental.right < edge - (n.head.right - n.head.left))
                continue;
            own[static_cast<std::size_t>(i)] = true;
            edge = std::min(edge, n.accidental.left);
            grown = true;
        }
    }
    return own;
}

bool CLocStem::DropNotesInside(const TRect32& rect, int& accidentals) {
    accidentals = 0;
    if (IsRectEmpty32(rect) || NoteCount == 0)
        return false;
    // The accidentals of this chord that the rectangle meets: when its middle lies among them, the rectangle was
    // read off them and is no sign of its own. The heads stay then.
    const std::array<bool, kNotes> own = OwnAccidentals();
    TRect32 met;
    for (int i = 0; i < NoteCount; ++i) {
        const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        if (own[static_cast<std::size_t>(i)] && RectsMeet(n.accidental, rect))
            met = UnionRect32(met, n.accidental);
    }
    if (ContainsPoint(met, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)) {
        accidentals = 1;
        return true;
    }
    // Heads lying wholly inside the rectangle are strokes of the sign. A stem left without heads was one of its
    // strokes too, and is handed over no more.
    std::array<bool, kNotes> drops{};
    bool any = false;
    for (int i = 0; i < NoteCount; ++i) {
        const TStemNote& n = m_notes[static_cast<std::size_t>(i)];
        drops[static_cast<std::size_t>(i)] = n.used && Contains(rect, n.head);
        any = any || drops[static_cast<std::size_t>(i)];
    }
    if (!any)
        return false;
    RemoveNotes(drops);
    if (NoteCount == 0)
        Valid = 0;
    return true;
}

}  // namespace corv
