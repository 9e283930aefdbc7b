// The accidentals in front of the heads of a located stem.

#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/HeadAccidentals.h"

#include <algorithm>
#include <array>
#include <vector>

namespace corv {

int CLocStem::FindAccidentals(const CRleImage& image, const CStaveParams& params, int pass) {
    return SearchAccidentals(image, params, pass, false);
}

// Heads that already have an accidental are passed over, so an earlier find is not replaced.
int CLocStem::RecheckNoteHeads(const CRleImage& image, const CStaveParams& params, int pass) {
    return SearchAccidentals(image, params, pass, true);
}

// The used heads are packed into arrays without holes, searched in one call and written back. The
// call works in place: a slot of `positions` goes in as the head's position and comes out as the
// accidental's kind, and its rectangle in `heads` becomes the accidental's.
int CLocStem::SearchAccidentals(const CRleImage& image, const CStaveParams& params, int pass, bool bareOnly) {
    if (params.entry == nullptr || NoteCount <= 0)
        return 0;
    std::array<TRleRect, kNotes> heads{};
    std::array<int, kNotes> positions{};
    // Skipped heads make slot and note number differ; this leads from a slot back to its note.
    std::array<int, kNotes> index{};
    int count = 0;
    for (int k = 0; k < kNotes && count < kNotes; ++k) {
        const int i = NoteOrderAt(k);
        if (i < 0)
            break;
        const TStemNote& n = GetNote(i);
        if (!n.used || (bareOnly && n.accidentalKind >= 0))
            continue;
        // A head right of the stem has the stem in front of it: the search ends at the stem.
        const int left = n.onLeft ? n.head.left : StemRect.left;
        SetRect16(heads[static_cast<std::size_t>(count)], left, n.head.top, n.head.right, n.head.bottom);
        positions[static_cast<std::size_t>(count)] = n.position;
        index[static_cast<std::size_t>(count)] = i;
        ++count;
    }
    std::vector<int> buffer;
    const auto n = static_cast<std::size_t>(count);
    // On failure no note has been touched yet, so the stem stays as it was.
    if (!CPageRecognizer::FindAccidentals(image, *params.entry, std::span(heads).first(n),
                                          std::span(positions).first(n), buffer))
        return 0;
    int found = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (positions[k] == kAccidentalNone)
            continue;
        TStemNote& note = GetNote(index[k]);
        TRleRectToRect(note.accidental, heads[k]);
        note.accidentalKind = positions[k];
        note.accidentalPass = pass;
        // The right edge is left alone, because an accidental stands in front of its head and
        // cannot widen the stem's bounds that way.
        BoundsRect.left = std::min(BoundsRect.left, note.accidental.left);
        BoundsRect.top = std::min(BoundsRect.top, note.accidental.top);
        BoundsRect.bottom = std::max(BoundsRect.bottom, note.accidental.bottom);
        ++found;
    }
    return found;
}

}  // namespace corv
