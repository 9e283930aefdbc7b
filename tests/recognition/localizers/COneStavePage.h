#pragma once
// A drawn page of one stave (spacing 20, lines 2 thick, top line at row 200) over columns 50 .. 550 of a 600 by
// 600 page, with its stave table; and the same page with the stave parameters over it, for the line analysers
// that work under a stave.

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"

#include <optional>

namespace corv::test {

struct COneStavePage {
    COneStavePage() : bitmap(600, 600) {
        DrawStave(bitmap, 50, 550, 200);
        staves.count = 1;
        staves.entries[0] = StaveEntry(50, 550, 200);
    }

    CTestBitmap bitmap;
    TSystemTable staves;
};

// A column crossing only the stave's lines holds 10 black pixels, so a thin line may be 5 thick. `image` is built
// by the test.
struct CStaveParamsPage : COneStavePage {
    CStaveParamsPage() {
        staves.entries[0].typicalBlack = 10;
        params.entry = &staves.entries[0];
    }

    CStaveParams params;
    std::optional<CRleImage> image;
};

}  // namespace corv::test
