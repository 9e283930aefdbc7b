// The hand-over of a stem and its heads.

#include "recognition/localizers/StemHandOver.h"

#include "recognition/localizers/ISymbolHandOver.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CStemChunk.h"

#include <algorithm>
#include <cstdint>

namespace corv {

int StemDurationKind(const CLocStem& stem, int end) {
    if (stem.HeadAdded)
        return stem.BreveHeads ? CDurationChunk::kBreve : CDurationChunk::kWhole;
    if (!stem.HasFilledHead)
        return 3;
    const TStemEnd& e = stem.Ends[end == 0 ? 0 : 1];
    const int beams = std::max(e.leftBeams, e.rightBeams);
    // Six flags are read, but the score holds nothing shorter than five: such a stem is handed over as the
    // shortest value rather than refused by the builder with its heads.
    return std::min(4 + (beams > 0 ? beams : stem.StrokeCount), static_cast<int>(CDurationChunk::kShortestCode));
}

CStemArticulations StemArticulations(unsigned markFlags) {
    // Each byte's mark above and below; for the bowings the up-bow and the down-bow, both above the chord.
    const struct {
        int byte;
        unsigned above;
        unsigned below;
    } pairs[] = {
        {CStemArticulations::kStaccato, kMarkStaccatoAbove, kMarkStaccatoBelow},
        {CStemArticulations::kAccent, kMarkAccentAbove, kMarkAccentBelow},
        // The marcato (the wedge) is kept in byte 2.
        {CStemArticulations::kSoftAccent, kMarkMarcatoAbove, kMarkMarcatoBelow},
        {CStemArticulations::kTenuto, kMarkTenutoAbove, kMarkTenutoBelow},
        {CStemArticulations::kMordent, kMarkMordentAbove, kMarkMordentBelow},
        {CStemArticulations::kInvertedMordent, kMarkStrokeMordentAbove, kMarkStrokeMordentBelow},
        {CStemArticulations::kBowing, kMarkUpBow, kMarkDownBow},
    };
    CStemArticulations articulations;
    for (const auto& p : pairs) {
        std::int8_t value = 0;
        if (markFlags & p.above)
            value = p.byte == CStemArticulations::kBowing ? -2 : -1;
        if (markFlags & p.below)
            value = p.byte == CStemArticulations::kBowing ? -1 : 1;
        if (value != 0)
            articulations.bytes[static_cast<std::size_t>(p.byte)] = static_cast<std::uint8_t>(value);
    }
    return articulations;
}

int StemFermata(unsigned markFlags) {
    return (markFlags & kMarkFermataBelow) ? 1 : (markFlags & kMarkFermataAbove) ? -1 : 0;
}

int HandOverStem(CLocStem& stem, ISymbolHandOver& builder, int cursor, int staffSide, int end) {
    const int kind = StemDurationKind(stem, end);
    stem.SortNoteHeads();
    int x = stem.StemRect.left - 1;
    for (int k = 0; k < stem.NoteCount; ++k)
        x = std::min(x, stem.GetNote(stem.NoteOrderAt(k)).head.left);
    const bool up = stem.Direction == 0;
    const int event = builder.AddStemEvent(cursor, x, kind, stem.DotCount, up);
    if (event < 0)
        return -1;
    const TStemEnd& e = stem.Ends[end == 0 ? 0 : 1];
    if (e.leftBeams > e.rightBeams)
        builder.SetStemBeamSide(cursor, event, 0);
    else if (e.leftBeams < e.rightBeams)
        builder.SetStemBeamSide(cursor, event, 1);
    builder.SetStemArticulations(cursor, event, StemArticulations(stem.MarkFlags), StemFermata(stem.MarkFlags));
    TRect32 source = stem.StemRect;
    for (int k = 0; k < stem.NoteCount; ++k) {
        const TStemNote& n = stem.GetNote(stem.NoteOrderAt(k));
        TRect32 r = n.head;
        if (r.left >= stem.StemRect.left)
            r.left = stem.StemRect.left;
        if (r.right <= stem.StemRect.right)
            r.right = stem.StemRect.right;
        // A stem handed over from a neighbouring stave's cursor (a beam between the staves) keeps its heads that
        // lie in a stave beside its own where they stand: the two sides add up. A head two staves from the
        // cursor's stave cannot be told; it stays with the stem's stave.
        const int side = staffSide + n.builderHint;
        builder.AddNote(cursor, event, n.position, n.accidentalKind, side >= -1 && side <= 1 ? side : staffSide, r);
        const int centre = (n.head.top + n.head.bottom) / 2;
        if (up)
            source.bottom = std::min(source.bottom, centre);
        else
            source.top = std::max(source.top, centre);
    }
    builder.SetStemLength(cursor, event, up, source);
    stem.HandedOver = 1;
    return event;
}

}  // namespace corv
