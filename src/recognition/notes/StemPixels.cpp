// The pixels of a located stem in the page's erase mask: the stem, its flags, its heads and their accidentals,
// each a little larger than measured so that no fringe of the symbol is left for the later searches. The staff
// lines under them are painted back by the mask afterwards.

#include "recognition/notes/CLocStem.h"

#include "recognition/driver/CEraseMask.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>

namespace corv {

namespace {

int StaffSpace(const CStaveParams& params) {
    return params.entry && params.entry->spacing > 0 ? params.entry->spacing : params.staveHeight / 4;
}

// A head grown by a quarter of its height above and below; an edge that then reaches just past a staff line
// (by less than a quarter staff space) goes back to that line, so that the growth does not eat into what lies
// beyond the line.
TRect32 HeadArea(const TRect32& head, const CStaveParams& params) {
    const int grow = (head.bottom - head.top) / 4;
    TRect32 area{head.left, head.top - grow, head.right, head.bottom + grow};
    if (!params.entry)
        return area;
    const int near = StaffSpace(params) / 4;
    TStaveLines lines;
    lines.x = (head.left + head.right) / 2;
    InterpolateStaveLines(lines, *params.entry);
    const int count = std::clamp(lines.lineCount, 0, kMaxSampleLines);
    for (int j = 0; j < count; ++j) {
        const int y = lines.y[static_cast<std::size_t>(j)];
        if (y >= area.top && y < head.top && y - area.top < near)
            area.top = y;
        // The bottom edge is exclusive: the line's row stays the last one erased.
        if (y >= head.bottom && y < area.bottom && area.bottom - 1 - y < near)
            area.bottom = y + 1;
    }
    return area;
}

}  // namespace

void CLocStem::Erase(CEraseMask& mask, int mode, const CStaveParams& params) const {
    const int heads = std::clamp(NoteCount, 0, kNotes);
    if (mode == 1) {
        for (int i = 0; i < heads; ++i) {
            const TStemNote& note = m_notes[static_cast<std::size_t>(i)];
            if (note.used && note.accidentalKind >= 0 && note.accidentalPass != 0)
                mask.EraseRect(note.accidental);
        }
        return;
    }
    const int side = std::max(2, StemRect.right - StemRect.left);
    const int quarter = StaffSpace(params) / 4;
    mask.EraseRect({StemRect.left - side, StemRect.top - quarter, StemRect.right + side, StemRect.bottom + quarter});
    if (StrokeCount > 0)
        mask.EraseRect(StrokeRect);
    for (int i = 0; i < heads; ++i) {
        const TStemNote& note = m_notes[static_cast<std::size_t>(i)];
        if (!note.used)
            continue;
        mask.EraseRect(HeadArea(note.head, params));
        if (note.accidentalKind >= 0)
            mask.EraseRect(note.accidental);
    }
}

}  // namespace corv
