// The glyph dispatcher on drawn pages: where strips start, how boxes merge, the single pass and the pairs, the
// arpeggio-piece row, and a page without staves; and the recognition driver's own run on a recognised page.

#include "../notes/CorpusPage.h"
#include "VerifierPage.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"
#include "recognition/localizers/CGlyphDispatcher.h"
#include "recognition/localizers/CSignStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace corv {
namespace {

void DrawDisc(test::CVerifierPage& page, int cx, int cy, bool leftHalf = true, bool rightHalf = true) {
    for (int y = -12; y <= 12; ++y)
        for (int x = -12; x <= 12; ++x)
            if (x * x + y * y <= 144 && 4 * (std::abs(x) + std::abs(y)) <= 60 &&
                (x < 0   ? leftHalf
                 : x > 0 ? rightHalf
                         : false))
                page.bitmap.Fill(cx + x, cy + y, cx + x + 1, cy + y + 1);
}

TEST(CGlyphDispatcherTest, AColumnRiseOfThreeStartsNoStrip) {
    const struct {
        int height;
        std::size_t boxes;
    } cases[] = {{3, 0}, {4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        test::CVerifierPage page;
        page.bitmap.Fill(100, 400, 110, 400 + c.height);
        page.Build();
        CGlyphDispatcher dispatcher(*page.image, page.staves, page.localizer, true);
        dispatcher.CutBand({50, 300, 550, 600}, 40);
        EXPECT_EQ(dispatcher.Boxes().size(), c.boxes);
    }
}

// A bar wider than the window ends at the same column as a small block under it: the block's rise is followed by
// a fall that takes back more than it (the bar's end with it). The block is still cut into a box.
TEST(CGlyphDispatcherTest, AStripIsCutWhereTheFallOvershootsTheRise) {
    test::CVerifierPage page;
    page.bitmap.Fill(100, 400, 150, 412);
    page.bitmap.Fill(140, 420, 150, 425);
    page.Build();
    CGlyphDispatcher dispatcher(*page.image, page.staves, page.localizer, true);
    dispatcher.CutBand({50, 300, 550, 600}, 40);
    const auto& boxes = dispatcher.Boxes();
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const CGlyphDispatcher::TBox& b) {
        return b.rect.left <= 140 && b.rect.right >= 149 && b.rect.top <= 420 && b.rect.bottom >= 424;
    }));
}

TEST(CGlyphDispatcherTest, OverlappingBoxesBecomeTheirBoundingBox) {
    test::CVerifierPage page;
    page.Build();
    CGlyphDispatcher dispatcher(*page.image, page.staves, page.localizer, true);
    dispatcher.MergeBox({10, 10, 20, 20});
    dispatcher.MergeBox({40, 10, 50, 20});
    dispatcher.MergeBox({20, 20, 30, 30});  // its corner on the first box's corner: edges count
    ASSERT_EQ(dispatcher.Boxes().size(), 2u);
    const TRect32 joined = dispatcher.Boxes().back().rect;
    EXPECT_EQ(joined.left, 10);
    EXPECT_EQ(joined.bottom, 30);
    // A box joining both: one box is left, which then overlaps the other and joins it too.
    dispatcher.MergeBox({25, 15, 45, 16});
    ASSERT_EQ(dispatcher.Boxes().size(), 1u);
    EXPECT_EQ(dispatcher.Boxes()[0].rect.right, 50);
}

// A stem crossing the stave's bottom line and hanging below it, with a star beside it. The driver's run cuts the
// space below the stave clear of the line's ink: the stem's piece is grown as a thin stroke alone, not along the
// line to four spaces, a reach that, remembered as examined, would hide the star from the matcher.
TEST(CGlyphDispatcherTest, TheDriversSpacesLeaveTheStaffLinesOut) {
    test::CVerifierPage page;
    page.bitmap.Fill(80, 262, 83, 350);
    DrawDisc(page, 110, 330);
    page.bitmap.Fill(110, 318, 111, 343);  // the disc whole, its middle column too
    page.Build();
    CGlyphDispatcher dispatcher(*page.image, page.staves, page.localizer, true);
    dispatcher.SetFlags(CGlyphDispatcher::kDriverRun);
    dispatcher.Run();
    EXPECT_EQ(page.localizer.Verifiers()[1]->GetCount(), 1);
    for (const CGlyphDispatcher::TBox& box : dispatcher.Boxes())
        EXPECT_GT(box.rect.top, 282) << "a box holds the bottom line's rows 280 to 281";
}

// A whole star is taken in the single pass; a star cut in two by a white column is taken as a pair, when the
// pair fits in four mean spaces; halves too far apart stay.
TEST(CGlyphDispatcherTest, LeftoversAreTriedInPairsThatFitAndATakenBoxIsNotOfferedAgain) {
    test::CVerifierPage page;
    DrawDisc(page, 110, 330);
    DrawDisc(page, 300, 330, true, false);
    DrawDisc(page, 300, 330, false, true);
    DrawDisc(page, 450, 330, true, false);  // the halves of this one stand 90 pixels apart:
                                            // more than four spaces
    DrawDisc(page, 540, 330, false, true);
    page.Build();
    CGlyphDispatcher dispatcher(*page.image, page.staves, page.localizer, true);
    dispatcher.SetFlags(CGlyphDispatcher::kDriverRun);
    dispatcher.Run();
    const CSymbol& star = *page.localizer.Verifiers()[1];
    ASSERT_EQ(star.GetCount(), 2);
    std::vector<int> lefts{star.GetData(0).rect.left, star.GetData(1).rect.left};
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts[0], 98);
    EXPECT_EQ(lefts[1], 288);
    // After the pairing the taken boxes are gone or marked: what is left unconsumed is the two far halves.
    std::vector<int> left;
    for (const CGlyphDispatcher::TBox& box : dispatcher.Boxes())
        if (!box.consumed)
            left.push_back(box.rect.left);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int>{439, 541}));
}

TEST(CGlyphDispatcherTest, AWavyVerticalLineGoesToTheArpeggioCollector) {
    const struct {
        const char* name;
        double amplitude;
        double period;
        int lines;
    } cases[] = {
        {"an arpeggio's line", 3, 16, 1},
        {"a straight stroke", 0, 16, 0},
        {"waves longer than one and a half quarters of the stave", 3, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        test::DrawWavyLine(page.bitmap, 300, 190, 292, c.amplitude, c.period);
        page.Build();
        TRleBitmapDesc desc;
        desc.width = 600;
        desc.height = 600;
        page.localizer.SetStaveGeometry(0, page.staves.entries[0], desc, 20, 18);
        CGlyphDispatcher dispatcher(*page.image, page.staves, page.localizer, false);
        dispatcher.SetFlags(CGlyphDispatcher::kStaveBands | CGlyphDispatcher::kSpaceBands |
                            CGlyphDispatcher::kArpeggios);
        dispatcher.Run();
        ASSERT_EQ(page.localizer.Arpeggios().Count(), c.lines);
        if (c.lines == 0)
            continue;
        const TRect32 line = page.localizer.Arpeggios().Line(0).rect;
        EXPECT_LE(line.left, 300);
        EXPECT_GE(line.right, 300);
        EXPECT_LE(line.top, 200);
        EXPECT_GE(line.bottom, 280);
    }
}

TEST(CGlyphDispatcherTest, APageWithoutStavesIsLeftAlone) {
    test::CVerifierPage page;
    DrawDisc(page, 110, 330);
    page.Build();
    TSystemTable none;
    CGlyphDispatcher dispatcher(*page.image, none, page.localizer, true);
    dispatcher.Run();
    EXPECT_TRUE(dispatcher.Boxes().empty());
    EXPECT_EQ(page.localizer.Verifiers()[1]->GetCount(), 0);
}

// The page recognizer's run of the dispatcher, through its sign stage, on the page it recognised: the marks its
// stage's localizer is left with are those of a dispatcher made on the same image and staves with the driver's
// flags, and the page's pedal marks and dynamics are among them.
TEST(CGlyphDispatcherTest, TheRecognizersRunLeavesTheMarksInItsSignStage) {
    CPageRecognizer recognizer;
    CSignStage stage;
    recognizer.SetSignStage(&stage);
    ASSERT_EQ(test::RunCorpusPage("dynpiano-300", recognizer), PageResult::Recognised);
    const TSystemTable staves = recognizer.Systems();
    recognizer.RunGlyphDispatcher(staves);

    CPageLocalizer direct;
    direct.SetPageImage(&recognizer.Image());
    CGlyphDispatcher dispatcher(recognizer.Image(), staves, direct, true);
    dispatcher.SetFlags(CGlyphDispatcher::kDriverRun);
    dispatcher.Run();
    const auto held = stage.Localizer().Verifiers();
    const auto expected = direct.Verifiers();
    int marks = 0;
    for (std::size_t k = 0; k < held.size(); ++k) {
        ASSERT_EQ(held[k]->GetCount(), expected[k]->GetCount()) << "verifier " << k;
        for (int i = 0; i < held[k]->GetCount(); ++i) {
            const TRect32& a = held[k]->GetData(i).rect;
            const TRect32& b = expected[k]->GetData(i).rect;
            EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
                << "verifier " << k << " box " << i;
        }
        marks += held[k]->GetCount();
    }
    EXPECT_GT(held[0]->GetCount(), 0);  // press marks
    EXPECT_GT(marks, held[0]->GetCount() + held[1]->GetCount());
    stage.Localizer().Clear();
}

}  // namespace
}  // namespace corv
