// CBarlineFinder's system pass on drawn two-stave systems (300 dpi, spacing 20): a barline drawn through both
// staves and their gap is found on both staves even with music crowding it on one of them; a stroke that stands
// on one stave only and reaches into the gap (a stem rising to a beam between the staves) and an arpeggio across
// both staves are no barlines. On a lone stave a sign standing apart above a barline leaves it a barline.

#include "recognition/driver/CBarlineFinder.h"

#include "TestPages.h"
#include "imaging/RasterImage.h"
#include "recognition/driver/CPageRecognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

struct TBlock {
    int left, top, right, bottom;
};

// The x of the barlines found on `stave` right of the opening, kind 0 left out.
std::vector<int> BarlinesOf(const CPageRecognizer& recognizer, int stave) {
    std::vector<int> xs;
    const TBarlineBlock& found = recognizer.FoundBarlines()[stave];
    for (int k = 1; k < found.NextFree(); ++k)
        if (found[k].kind != 0 && found[k].left > 150)
            xs.push_back(found[k].left);
    return xs;
}

// The drawn page is recognised as one system of two staves, and both staves hold barlines at the drawn x (within
// 4 pixels) and no others.
void ExpectBarlinesOnBothStaves(const test::CTestBitmap& page, const std::vector<int>& drawn) {
    const RasterImage image = test::ToRaster(page);
    CPageRecognizer recognizer;
    ASSERT_EQ(recognizer.RecognizePage(image, false), PageResult::Recognised);
    ASSERT_EQ(recognizer.Systems().count, 2);
    for (int stave = 0; stave < 2; ++stave) {
        SCOPED_TRACE(stave);
        const std::vector<int> xs = BarlinesOf(recognizer, stave);
        ASSERT_EQ(xs.size(), drawn.size());
        for (std::size_t k = 0; k < drawn.size(); ++k)
            EXPECT_NEAR(xs[k], drawn[k], 4);
    }
}

TEST(CBarlineFinderTest, SystemBarlinesStandOnEveryStaveAndNowhereElse) {
    const struct {
        const char* name;
        std::vector<TBlock> music;  // drawn beside the barlines at 500, 900 and 1300
        int arpeggio = 0;           // x of an arpeggio from the upper stave's top to the lower one's bottom
    } cases[] = {
        {"barlines only", {}},
        // A whole rest hangs from the upper stave's second line just right of the barline at 900, a half rest
        // sits on the lower stave's middle line just left of it.
        {"rests against a barline", {{908, 220, 930, 230}, {872, 432, 894, 442}}},
        // Stems from the lower stave rise through the gap to a beam just below the upper stave, as in a beam
        // that crosses from one stave to the other: each stem crosses all of the gap but only one stave.
        {"stems to a beam across the gap",
         {{600, 292, 604, 466}, {660, 292, 664, 446}, {720, 292, 724, 456}, {600, 292, 724, 302}}},
        // The same beam from the upper stave down to just above the lower one.
        {"stems from above to a beam across the gap",
         {{1000, 217, 1004, 392}, {1060, 227, 1064, 392}, {1120, 237, 1124, 392}, {1000, 382, 1124, 392}}},
        // A wavy line through both staves and the gap, as straight and tall as a barline but for its swing.
        {"arpeggio across the system", {}, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(1800, 700);
        test::DrawTwoStaveSystem(page, {100, 500, 900, 1300, 1600});
        for (const TBlock& b : c.music)
            page.Fill(b.left, b.top, b.right, b.bottom);
        if (c.arpeggio != 0)
            test::DrawWavyLine(page, c.arpeggio, 195, 490, 2, 20);
        ExpectBarlinesOnBothStaves(page, {500, 900, 1300, 1600});
    }
}

// Barlines drawn on each stave alone, with only the opening and the closing barline through the whole system:
// the system pass keeps two barlines per stave, too few to stand for the staves, so each stave is searched
// again on its own and keeps its own barlines as well.
TEST(CBarlineFinderTest, AStaveWithFewSystemBarlinesIsSearchedOnItsOwn) {
    test::CTestBitmap page(1800, 700);
    test::DrawTwoStaveSystem(page, {100, 1600});
    for (int x : {500, 900, 1300})
        for (int top : {200, 400})
            page.Fill(x, top, x + 4, top + 83);
    ExpectBarlinesOnBothStaves(page, {500, 900, 1300, 1600});
}

// A lone stave's barline ends at its outer lines. A sign printed over a barline that stands apart from it (the
// upright stroke of a coda) leaves the barline one; a stroke that goes on from the top line upwards (a stem) is no
// barline, however tall.
TEST(CBarlineFinderTest, ALoneStavesBarlineKeepsASignStandingApartAboveIt) {
    test::CTestBitmap page(1800, 900);
    for (int top : {200, 600}) {
        test::DrawStave(page, 100, 1600, top);
        for (int x : {100, 500, 900, 1300, 1596})
            page.Fill(x, top, x + 4, top + 83);
        page.Fill(900, top - 60, 904, top - 8);     // over the barline at 900, eight rows clear of the top line
        page.Fill(1100, top - 14, 1104, top + 83);  // a stem through the stave and on above it
    }
    ExpectBarlinesOnBothStaves(page, {500, 900, 1300, 1596});
}

}  // namespace
}  // namespace corv
