#pragma once
// A drawn page of one stave with the stave parameters over it, for the tests of the line analysers that work
// under a stave.

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"

#include <optional>

namespace corv::test {

// A stave of spacing 20 with lines 2 thick at rows 200 .. 280 over columns 50 .. 550 on a 600 x 600 page; a column
// crossing only its lines holds 10 black pixels, so a thin line may be 5 thick. `image` is built by the test.
struct CStaveParamsPage {
    CStaveParamsPage() : bitmap(600, 600) {
        DrawStave(bitmap, 50, 550, 200);
        staves.count = 1;
        staves.entries[0] = StaveEntry(50, 550, 200);
        staves.entries[0].typicalBlack = 10;
        params.entry = &staves.entries[0];
    }

    CTestBitmap bitmap;
    TSystemTable staves;
    CStaveParams params;
    std::optional<CRleImage> image;
};

}  // namespace corv::test
