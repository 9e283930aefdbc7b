// CStaveLineFollower: following stave lines outward across breaks and slants on drawn pages.

#include "recognition/driver/CStaveLineFollower.h"

#include "TestPages.h"
#include "recognition/driver/CStaveAssembler.h"

#include <gtest/gtest.h>

#include <string>

namespace corv {
namespace {

using test::CAnalysisPage;
using test::CTestBitmap;

TEST(CStaveLineFollowerTest, FollowsBreaksAndSlantsButNotSharpTurns) {
    const struct {
        const char* name;
        void (*draw)(CTestBitmap&);
        int minX, maxX, lastY;  // where the line's right end must land
    } cases[] = {
        {"a 3-pixel gap is crossed",
         [](CTestBitmap& b) {
             // The right bound of a fill is exclusive, so columns 1000 to 1002 stay white.
             b.Fill(400, 300, 1000, 302);
             b.Fill(1003, 300, 1400, 302);
         },
         1399, 1401, 300},
        {"a line falling one pixel every 200 pixels",
         [](CTestBitmap& b) {
             // Five flat steps on rows 300 to 304 make the slant, hence the expected last row 304.
             for (int x = 400; x < 1400; x += 200)
                 b.Fill(x, 300 + (x - 400) / 200, x + 200, 302 + (x - 400) / 200);
         },
         1399, 1401, 304},
        {"a slur leaving the line steeply is not followed",
         [](CTestBitmap& b) {
             // The stroke climbs one row every three columns from x 1000, so the line's end must
             // stay near 1000 instead of climbing with it.
             b.Fill(400, 300, 1000, 302);
             for (int x = 1000; x < 1300; ++x)
                 b.Fill(x, 300 - (x - 1000) / 3, x + 1, 302 - (x - 1000) / 3);
         },
         995, 1010, 300},
        {"a line reaching the page's right edge stays there", [](CTestBitmap& b) { b.Fill(400, 300, 1600, 302); }, 1600,
         1600, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAnalysisPage page;
        c.draw(page.bitmap);
        page.Build();
        TStaveRecord record;
        record.Header(kStaveFirstSlot) = 4;
        record.Header(kStaveEndSlot) = 5;
        // The seed covers only x 600 to 800 at row 300, leaving both ends to be followed. On the
        // slanted line the ink there starts at row 301, so that seed lies one row high.
        TLongRun run;
        run.x0 = run.xm1 = 600;
        run.x1 = run.xm2 = 800;
        run.y0 = run.y1 = run.ym = 300;
        CStaveAssembler::LineFromLongRun(record.slot[4], run, 0);
        // The case is selected by the word "edge" in its name; renaming it would skip this setup.
        if (std::string(c.name).find("edge") != std::string::npos)
            record.slot[4].w[24] = 1600;
        page.follower->ExtendStaveLines(record, 1, 1);
        const TStaveLine& line = record.slot[4];
        EXPECT_GE(line.LastX(), c.minX);
        EXPECT_LE(line.LastX(), c.maxX);
        EXPECT_NEAR(line.LastY(), c.lastY, 1);
        // The last argument selects the side, 1 for right and 0 for left. This call continues from
        // the record already extended to the right; the ink begins at x 400 in every case.
        page.follower->ExtendStaveLines(record, 1, 0);
        EXPECT_LE(record.slot[4].FirstX(), 401) << "followed to the left end too";
    }
}

}  // namespace
}  // namespace corv
