#pragma once
// The scale figures the long-symbol search is given for staves drawn as DrawStave(page, 100, 1500, top) draws them
// (spacing 20, lines 2 thick) and entered as StaveEntry(100, 1500, top) enters them.

#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"

#include <cstddef>
#include <vector>

namespace corv::test {

// One figure set per stave of `staves`, in table order: open-head width `headWidth` (filled heads two less),
// beam 8, stave height 80, the top line at the stave's first sample.
inline std::vector<TStaveFigures> DrawnStaveFigures(const TSystemTable& staves, int headWidth = 24) {
    std::vector<TStaveFigures> figures;
    for (int i = 0; i < staves.count; ++i) {
        const TStaveEntry& entry = staves.entries[static_cast<std::size_t>(i)];
        TStaveFigures f;
        f.valid = true;
        f.T = headWidth;
        f.W = headWidth - 2;
        f.B = 8;
        f.H = 80;
        f.s = f.d = 20;
        f.leftX = 100;
        f.rightX = 1500;
        f.y0 = entry.samples[0].y[0];
        f.splitFlags = entry.splitFlags;
        f.entry = &entry;
        figures.push_back(f);
    }
    return figures;
}

}  // namespace corv::test
