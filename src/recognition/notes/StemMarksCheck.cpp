// A stem's tenutos checked against a rectangle of a neighbour's lines, the beam rectangle of a stem, and the pass
// that checks the marks of each pair of neighbouring stems of a stave.

#include "recognition/notes/StemMarksCheck.h"

#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>

namespace corv {

namespace {

constexpr unsigned kTenutos = kMarkTenutoAbove | kMarkTenutoBelow;

// The tenutos of `stem` lying on the beams or the ledger lines of `other`.
int CheckAgainstLinesOf(CLocStem& stem, const CLocStem& other, const CStaveParams& params) {
    if ((stem.MarkFlags & kTenutos) == 0)
        return 0;
    int cleared = 0;
    cleared += stem.CheckMarksAgainst(other.BeamRect(), params);  // an empty rectangle clears nothing
    if (other.LedgerCount > 0)
        cleared += stem.CheckMarksAgainst(other.LedgerRect, params);
    return cleared;
}

}  // namespace

int CLocStem::CheckMarksAgainst(const TRect32& rect, const CStaveParams& params) {
    if ((MarkFlags & kTenutos) == 0 || IsRectEmpty32(rect))
        return 0;
    const int widen = (params.staveHeight + 5) / 10;
    const TRect32 near{rect.left, rect.top - widen, rect.right, rect.bottom + widen};
    const unsigned before = MarkFlags;
    if ((MarkFlags & kMarkTenutoBelow) && RectsMeet(MarkRects[MarkSlot(kMarkTenutoBelow)], near))
        MarkFlags &= ~kMarkTenutoBelow;
    if ((MarkFlags & kMarkTenutoAbove) && RectsMeet(MarkRects[MarkSlot(kMarkTenutoAbove)], near))
        MarkFlags &= ~kMarkTenutoAbove;
    return MarkFlags != before ? 1 : 0;
}

TRect32 CLocStem::BeamRect() const {
    TRect32 r;
    for (const TBeamLine& line : BeamLines)
        if (line.found)
            r = UnionRect32(r, line.Rect());
    return r;
}

int CheckMarksOfNeighbours(CStemTable& table) {
    const CStaveParams& params = table.Params();
    const int h = params.staveHeight;
    int cleared = 0;
    for (int i = 0; i < table.Count(); ++i) {
        CLocStem& a = table.GetStem(i);
        // The table runs right to left: the later stems lie further left, and the walk ends at the first one
        // ending farther than a stave height left of this one.
        for (int j = i + 1; j < table.Count(); ++j) {
            CLocStem& r = table.GetStem(j);
            if (r.BoundsRect.right < a.BoundsRect.left - h)
                break;
            cleared += CheckAgainstLinesOf(a, r, params);
            cleared += CheckAgainstLinesOf(r, a, params);
        }
    }
    return cleared;
}

}  // namespace corv
