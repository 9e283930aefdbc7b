#pragma once
// Stems drawn by hand for the tests of the stem passes: a stem record with heads beside it on a stave of line
// spacing 20 (heads 20 tall and 24 wide), and the few questions those tests ask of it.

#include "TestPages.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CLocStem.h"

#include <vector>

namespace corv::test {

constexpr int kStemTestStaveHeight = 80;  // line spacing 20

struct TDrawnHead {
    int position;
    int top;
    bool left = true;  // beside the stem on its left
    bool filled = true;
    int height = 20;
};

// A stem at x .. x + 3 from `top` to `bottom`, its heads 24 pixels wide beside it, stored in the given order;
// the heads are ordered and the bounds computed as the note search leaves them.
inline CLocStem DrawnStem(int x, int top, int bottom, const std::vector<TDrawnHead>& heads) {
    CLocStem stem;
    stem.Valid = 1;
    stem.StemRect = {x, top, x + 3, bottom};
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const TDrawnHead& h = heads[i];
        TStemNote& n = stem.GetNote(static_cast<int>(i));
        n.Init(h.position,
               h.left ? TRect32{x - 24, h.top, x, h.top + h.height} : TRect32{x + 3, h.top, x + 27, h.top + h.height});
        n.onLeft = h.left ? 1 : 0;
        n.filled = h.filled ? 1 : 0;
    }
    stem.NoteCount = static_cast<int>(heads.size());
    stem.SortNoteHeads();
    stem.UpdateBounds(true);
    return stem;
}

inline CStaveParams DrawnStaveParams() {
    CStaveParams params;
    params.staveHeight = kStemTestStaveHeight;
    return params;
}

// A page without ink, for the passes that look for no gap in a stem.
inline const CRleImage& BlankPage() {
    static const CRleImage image = BuildImage(CTestBitmap(400, 400));
    return image;
}

// The heads' positions in the stem's order, top first.
inline std::vector<int> Positions(const CLocStem& stem) {
    std::vector<int> out;
    for (int k = 0; k < stem.NoteCount; ++k)
        out.push_back(stem.GetNote(stem.NoteOrderAt(k)).position);
    return out;
}

}  // namespace corv::test
