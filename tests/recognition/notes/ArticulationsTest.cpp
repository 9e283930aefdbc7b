// The articulation tests and their shape finders on drawn marks: wedges, arcs, accents, tenuto bars and down-bow
// brackets are found where they stand, and the shapes each finder must refuse (arms too short or unequal, a
// filled triangle, an arc without its dot, an accent pointing left, a bar across the window or too thick, a
// narrow bracket) are refused.

#include "recognition/notes/Articulations.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corv {
namespace {

using Draw = void (*)(test::CTestBitmap&);

// A stroke `thickness` pixels square along the segment.
void Stroke(test::CTestBitmap& page, double x0, double y0, double x1, double y1, int thickness) {
    // At least two samples per pixel of the longer axis, so rounding leaves no gap in a slanted
    // stroke. From (50, 62) to (38, 40) the longer axis is 22 and gives 45 steps. The added 1 also
    // keeps the division by `steps` valid when both ends coincide.
    const int steps = static_cast<int>(2 * std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int s = 0; s <= steps; ++s) {
        const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * s / steps));
        const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * s / steps));
        // The right and bottom bounds are exclusive. A thickness of 3 covers one pixel on either
        // side of x, while an even thickness leans left and up: 2 covers x - 1 and x.
        page.Fill(x - thickness / 2, y - thickness / 2, x - thickness / 2 + thickness, y - thickness / 2 + thickness);
    }
}

void Disc(test::CTestBitmap& page, double cx, double cy, double r) {
    // The casts cut towards zero, so one further pixel is tried on each side; the distance test
    // decides what is set. It measures from pixel centres, so a radius of 3.5 about a whole-number
    // centre gives a dot 6 pixels across, not 7.
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                page.Set(x, y, true);
}

// Half an elliptic ring about (cx, cy), the upper half when `up`.
void HalfRing(test::CTestBitmap& page, double cx, double cy, double rx, double ry, double thickness, bool up) {
    // The box reaches a whole thickness past the radii although the ring grows by only half of it,
    // so the cast to int cuts off no edge pixel.
    for (int y = static_cast<int>(cy - ry - thickness); y <= static_cast<int>(cy + ry + thickness); ++y)
        for (int x = static_cast<int>(cx - rx - thickness); x <= static_cast<int>(cx + rx + thickness); ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            // Only one side of the centre row is kept, which leaves the ring open towards that
            // row: an upper half has its mouth at the bottom, where the fermata cases put the dot.
            if ((up && dy > 0) || (!up && dy < 0))
                continue;
            // A pixel belongs to the ring when it is inside the ellipse widened by half the
            // thickness and outside the one narrowed by it. Radii 16 and 20 with thickness 3 give
            // 17.5 by 21.5 outside and 14.5 by 18.5 inside. Both radii must exceed half the
            // thickness, or the inner ellipse no longer exists.
            const double outer = (dx * dx) / ((rx + thickness / 2) * (rx + thickness / 2)) +
                                 (dy * dy) / ((ry + thickness / 2) * (ry + thickness / 2));
            const double inner = (dx * dx) / ((rx - thickness / 2) * (rx - thickness / 2)) +
                                 (dy * dy) / ((ry - thickness / 2) * (ry - thickness / 2));
            if (outer <= 1 && inner >= 1)
                page.Set(x, y, true);
        }
}

// The run-length image of a blank page of the size with `draw`'s strokes on it.
CRleImage DrawnImage(int width, int height, Draw draw) {
    // `Draw` is a plain function pointer, so the lambdas passed here cannot capture anything and
    // each case carries its coordinates as literals. The image is built last, from the finished
    // pixels.
    test::CTestBitmap page(width, height);
    draw(page);
    return test::BuildImage(page);
}

constexpr int kUnit = 10;       // a stave's line weight at 300 dpi
constexpr int kHeadWidth = 25;  // a filled head's width there

TEST(ArticulationsTest, WedgeTracer) {
    // Two strokes from the apex (50, apexY) to (leftX, endY) and (rightX, endY).
    const struct {
        const char* name;
        int apexY;
        int leftX;
        int rightX;
        int endY;
        int thickness;
        ApexAt apex;
        int unit;
        bool traced;
    } cases[] = {
        {"a v with its apex at the bottom", 62, 38, 62, 40, 3, ApexAt::Bottom, kUnit, true},
        {"a caret with its apex at the top", 40, 38, 62, 62, 3, ApexAt::Top, kUnit, true},
        {"a caret looked for with its apex at the bottom", 40, 38, 62, 62, 3, ApexAt::Bottom, kUnit, false},
        {"arms shorter than the unit", 62, 46, 54, 56, 2, ApexAt::Bottom, kUnit, false},
        {"arms of 10 rows with a small unit", 62, 42, 58, 54, 2, ApexAt::Bottom, 4, true},
    };
    // The arm heights include the stroke's thickness. Arms from row 62 to 56 drawn 2 thick cover
    // rows 55 to 62, 8 rows, and fail a unit of 10; those ending at 54 cover 10 rows and pass a
    // unit of 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(100, 100);
        Stroke(page, 50, c.apexY, c.leftX, c.endY, c.thickness);
        Stroke(page, 50, c.apexY, c.rightX, c.endY, c.thickness);
        const CRleImage image = test::BuildImage(page);
        TTransferBuffers buffers;
        TTracedMark mark;
        EXPECT_EQ(TraceWedge(image, {38, 30, 63, 75}, c.unit, kHeadWidth, buffers, c.apex, mark), c.traced ? 1 : 0);
        if (c.traced) {
            EXPECT_GT(mark.leftWidth, 0);
            EXPECT_GT(mark.rightWidth, 0);
            // These bounds come from the narrowest wedge that is traced, with arm ends at columns
            // 42 and 58, so they hold for the wider ones too.
            EXPECT_LE(mark.rect.left, 42);
            EXPECT_GE(mark.rect.right, 58);
        }
    }
}

// Arms of 6 and 10 rows are too unequal; a filled triangle is traced but its arms have no widths, so no test
// takes it for a marcato.
TEST(ArticulationsTest, UnequalArmsAndFilledTriangles) {
    TTransferBuffers buffers;
    TTracedMark mark;
    test::CTestBitmap unequal(100, 100);
    // With their thickness the arms cover rows 57 to 62 and 53 to 62. Both are longer than the
    // unit of 4 passed below, so only their inequality can refuse the shape.
    Stroke(unequal, 50, 62, 46, 58, 2);
    Stroke(unequal, 50, 62, 58, 54, 2);
    EXPECT_EQ(TraceWedge(test::BuildImage(unequal), {38, 30, 63, 75}, 4, kHeadWidth, buffers, ApexAt::Bottom, mark), 0);

    test::CTestBitmap filled(100, 120);
    // The triangle has the slope of the drawn wedges, one column per two rows: 23 pixels wide at
    // row 40 and a single pixel at row 62, its apex.
    for (int y = 40; y <= 62; ++y)
        filled.Fill(50 - (62 - y) / 2, y, 51 + (62 - y) / 2, y + 1);
    const CRleImage image = test::BuildImage(filled);
    // An assertion rather than an expectation, because `mark` is reused from the call above and
    // its widths say nothing about this shape unless it was traced.
    ASSERT_EQ(TraceWedge(image, {38, 30, 63, 75}, kUnit, kHeadWidth, buffers, ApexAt::Bottom, mark), 1);
    EXPECT_EQ(mark.leftWidth, -1);
    EXPECT_EQ(mark.rightWidth, -1);
    // The region ends at row 38 and the triangle starts at row 40, so it lies just below the stem,
    // where a marcato below would be looked for.
    const TMarkSearch search{{38, 0, 63, 38}, kUnit, kHeadWidth, 20, 38};
    TRect32 above;
    TRect32 below;
    EXPECT_EQ(TestMarcato(image, search, true, buffers, above, below), 0u);
}

TEST(ArticulationsTest, ArcTracerNeedsTheDot) {
    const struct {
        const char* name;
        Draw draw;
        ApexAt apex;
        int unit;
        bool traced;
    } cases[] = {
        {"a fermata above",
         [](test::CTestBitmap& p) {
             HalfRing(p, 50, 62, 16, 20, 3, true);
             Disc(p, 50, 58, 3.5);
         },
         ApexAt::Top, kUnit, true},
        {"a fermata below",
         [](test::CTestBitmap& p) {
             HalfRing(p, 50, 38, 16, 20, 3, false);
             Disc(p, 50, 42, 3.5);
         },
         ApexAt::Bottom, kUnit, true},
        {"an arc without a dot", [](test::CTestBitmap& p) { HalfRing(p, 50, 62, 16, 20, 3, true); }, ApexAt::Top, kUnit,
         false},
        {"a short arc with a dot and a large unit: half the unit is enough",
         [](test::CTestBitmap& p) {
             // This arc covers 13 rows, less than the unit of 20 but more than half of it, which
             // is what separates this case from a limit of one full unit.
             HalfRing(p, 50, 62, 13, 12, 3, true);
             Disc(p, 50, 58, 3.5);
         },
         ApexAt::Top, 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CRleImage image = DrawnImage(100, 100, c.draw);
        TTransferBuffers buffers;
        TTracedMark mark;
        EXPECT_EQ(TraceArc(image, {36, 25, 64, 80}, c.unit, kHeadWidth, buffers, c.apex, mark), c.traced ? 1 : 0);
        if (c.traced) {
            EXPECT_GT(mark.leftWidth, 0);
        }
    }
}

TEST(ArticulationsTest, AccentTracerFindsOnlyAWedgeOpeningToTheLeft) {
    const struct {
        const char* name;
        Draw draw;
        bool found;
    } cases[] = {
        {"an accent",
         [](test::CTestBitmap& p) {
             Stroke(p, 80, 50, 50, 40, 3);
             Stroke(p, 80, 50, 50, 60, 3);
         },
         true},
        {"a wedge opening to the right",
         [](test::CTestBitmap& p) {
             // The mirror image of the accent above, with the same size and window, so only the
             // direction of the opening can make the tracer refuse it.
             Stroke(p, 50, 50, 80, 40, 3);
             Stroke(p, 50, 50, 80, 60, 3);
         },
         false},
        {"a horizontal bar", [](test::CTestBitmap& p) { p.Fill(50, 48, 80, 52); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CRleImage image = DrawnImage(120, 100, c.draw);
        TTransferBuffers buffers;
        TRleRect accent;
        EXPECT_EQ(TraceAccent(image, {50, 30, 82, 70}, kUnit, kHeadWidth, buffers, accent), c.found ? 1 : 0);
        if (c.found) {
            // The strokes are 3 pixels thick and spread one pixel beyond their centre lines, and a
            // right or bottom edge lies one further, hence the tolerance of 2.
            EXPECT_NEAR(accent.right, 80, 2);
            EXPECT_NEAR(accent.top, 40, 2);
            EXPECT_NEAR(accent.bottom, 60, 2);
        }
    }
}

TEST(ArticulationsTest, TenutoBarFinder) {
    const struct {
        const char* name;
        Draw draw;
        TenutoSide side;
        bool found;
    } cases[] = {
        {"a bar below", [](test::CTestBitmap& p) { p.Fill(38, 50, 62, 54); }, TenutoSide::BelowStem, true},
        {"a bar above", [](test::CTestBitmap& p) { p.Fill(38, 50, 62, 54); }, TenutoSide::AboveStem, true},
        {"a bar crossing the whole window", [](test::CTestBitmap& p) { p.Fill(0, 50, 100, 54); }, TenutoSide::BelowStem,
         false},
        {"a bar thicker than two thirds of the unit", [](test::CTestBitmap& p) { p.Fill(38, 48, 62, 56); },
         TenutoSide::BelowStem, false},
        {"a bar narrower than three quarters of a head", [](test::CTestBitmap& p) { p.Fill(44, 50, 56, 54); },
         TenutoSide::BelowStem, false},
        {"a bar joined to a stroke at its corner",
         [](test::CTestBitmap& p) {
             // The second block sits on the bar's upper left end, sharing columns 38 and 39. The
             // bar alone is the one accepted in the first case, so the joined stroke is the reason
             // for the refusal.
             p.Fill(38, 50, 62, 54);
             p.Fill(20, 46, 40, 50);
         },
         TenutoSide::BelowStem, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CRleImage image = DrawnImage(100, 100, c.draw);
        TRleRect bar;
        // With a unit of 10 and a head of 25 the limits are about 6.7 rows of thickness and 18.75
        // columns of width. The accepted bar is 4 by 24; the refused ones are 8 rows thick or 12
        // columns wide.
        EXPECT_EQ(FindTenutoBar(image, {38, 42, 62, 62}, kUnit, kHeadWidth, c.side, bar), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_NEAR(bar.left, 38, 1);
            EXPECT_NEAR(bar.right, 62, 1);
        }
    }
}

TEST(ArticulationsTest, DownBowFinder) {
    const struct {
        const char* name;
        Draw draw;
        bool found;
    } cases[] = {
        {"a bracket",
         [](test::CTestBitmap& p) {
             p.Fill(30, 40, 61, 45);
             p.Fill(30, 40, 34, 60);
             p.Fill(57, 40, 61, 60);
         },
         true},
        {"a bracket narrower than a head",
         [](test::CTestBitmap& p) {
             // The bracket is 20 columns wide against a head of 25; the accepted one above is 31
             // wide and otherwise has the same bar and leg thickness.
             p.Fill(36, 40, 56, 45);
             p.Fill(36, 40, 40, 60);
             p.Fill(52, 40, 56, 60);
         },
         false},
        {"a bar without legs", [](test::CTestBitmap& p) { p.Fill(30, 40, 61, 45); }, false},
        {"a bracket with a stroke hanging from its middle",
         [](test::CTestBitmap& p) {
             p.Fill(30, 40, 61, 45);
             p.Fill(30, 40, 34, 60);
             p.Fill(57, 40, 61, 60);
             p.Fill(44, 40, 47, 60);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CRleImage image = DrawnImage(100, 100, c.draw);
        TRleRect bracket;
        // The window spans columns 35 to 55 while the accepted bracket spans 30 to 60, so both its
        // legs stand outside the window and have to be found from the bar.
        EXPECT_EQ(FindDownBow(image, {35, 20, 56, 80}, kHeadWidth, bracket), c.found ? 1 : 0);
        if (c.found) {
            // The rectangle starts one row above the first black row, 40, and ends one past the
            // last, 59.
            EXPECT_EQ(bracket.top, 39);
            EXPECT_EQ(bracket.bottom, 60);
        }
    }
}

TEST(ArticulationsTest, ChoosersPickByMode) {
    // Columns 10..14 below row 20 reach 2, 5, 5, 3, 0 rows deep; column 15 holds a run too long to count.
    test::CTestBitmap page(40, 60);
    const int depths[] = {2, 5, 5, 3, 0};
    // Each column starts at row 18, so all five have the same two black rows above row 20 and
    // differ only in how far they reach from there. Column 14, with depth 0, stops at row 19.
    for (int i = 0; i < 5; ++i)
        page.Fill(10 + i, 18, 11 + i, 20 + depths[i]);
    page.Fill(15, 0, 16, 60);
    const CRleImage image = test::BuildImage(page);
    const struct {
        const char* name;
        int x0;
        int x1;
        Choose mode;
        int column;
    } cases[] = {
        {"first best", 10, 15, Choose::FirstBest, 11},
        {"last best", 10, 15, Choose::LastBest, 12},
        {"last best when all are 0", 14, 15, Choose::LastBest, 15},
        {"centre out", 10, 14, Choose::CentreOut, 12},
        {"centre out over two columns", 10, 11, Choose::CentreOut, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both column bounds are inclusive. Columns 11 and 12 tie at 5 rows, which separates first
        // from last. Column 15 is 60 rows long, over the limit of 30, and counts as 0, so it ties
        // with column 14. Centre out starts from the middle column: 12 for 10 to 14, and 10 for
        // the pair 10 and 11, where it stays although column 11 reaches deeper.
        EXPECT_EQ(DeepestColumnBelow(image, c.x0, c.x1, 20, c.mode, 30), c.column);
    }
    // Columns 10 to 14 tie at two rows above row 20 and column 15 is over the limit, so the first
    // of them is taken.
    EXPECT_EQ(TallestColumnAbove(image, 10, 15, 20, Choose::FirstBest, 30), 10);
    // Rows 18 and 19 run unbroken from column 10 to 15; from row 20 on column 14 is white and the
    // run is shorter. The first and last best are therefore 18 and 19.
    EXPECT_EQ(RowOfLongestRight(image, 10, 18, 25, Choose::FirstBest, 30), 18);
    EXPECT_EQ(RowOfLongestRight(image, 10, 18, 25, Choose::LastBest, 30), 19);
    // Going left from column 13, rows 18 to 21 all reach column 10, whose black ends at row 21;
    // row 22 stops at column 11.
    EXPECT_EQ(RowOfLongestLeft(image, 13, 18, 25, Choose::LastBest, 30), 21);
    // With the bounds reversed there is no row to compare, and the starting bound comes back.
    EXPECT_EQ(RowOfLongestLeft(image, 13, 25, 18, Choose::FirstBest, 30), 25);
}

// A stem-up quarter note on a stave (lines 3 pixels thick, 20 apart, the top one at row 100) whose stem ends
// below the top line, and the six tests run on it in the finishing pass's order.
TEST(ArticulationsTest, SixTestsAtADrawnStem) {
    // The region is the stem's box united with the head's. The unit of 15 is the five lines of 3
    // pixels added up, and 101 and 181 are the middle rows of the outer lines.
    const TMarkSearch search{{88, 110, 114, 171}, 15, kHeadWidth, 101, 181};
    const struct {
        const char* name;
        Draw draw;
        unsigned flags;
    } cases[] = {
        {"a plain note", [](test::CTestBitmap&) {}, 0},
        {"a fermata high above the stave: its window ends at the top line, not at the stem",
         [](test::CTestBitmap& p) {
             HalfRing(p, 100, 36, 16, 20, 3, true);
             Disc(p, 100, 31, 3.5);
         },
         kMarkFermataAbove},
        {"a fermata below the stave",
         [](test::CTestBitmap& p) {
             HalfRing(p, 100, 196, 16, 20, 3, false);
             Disc(p, 100, 201, 3.5);
         },
         kMarkFermataBelow},
        {"staccato dots at both ends",
         [](test::CTestBitmap& p) {
             Disc(p, 100, 93, 4.5);
             // This dot starts at row 172, just under the head, which ends at row 170, and so lies
             // within the stave's lowest space.
             Disc(p, 100, 176, 4);
         },
         kMarkStaccatoAbove | kMarkStaccatoBelow},
        {"a tenuto above, across the top line's window", [](test::CTestBitmap& p) { p.Fill(89, 88, 113, 92); },
         kMarkTenutoAbove},
        {"an up-bow above",
         [](test::CTestBitmap& p) {
             Stroke(p, 100, 70, 89, 40, 3);
             Stroke(p, 100, 70, 111, 40, 3);
         },
         kMarkUpBow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(220, 300);
        test::DrawStave(page, 0, 220, 100, 20, 3);
        // The head is an ellipse 21 rows high about row 160.5, filled row by row from its half
        // width: 12 columns to each side in the middle row. The `max` keeps the square root's
        // argument from going negative.
        for (int y = 150; y < 171; ++y) {
            const double dy = (y + 0.5 - 160.5) / 10.5;
            const int half = static_cast<int>(12.5 * std::sqrt(std::max(0.0, 1 - dy * dy)));
            page.Fill(101 - half, y, 101 + half, y + 1);
        }
        page.Fill(111, 110, 114, 160);
        c.draw(page);
        const CRleImage image = test::BuildImage(page);
        TTransferBuffers buffers;
        TRect32 above;
        TRect32 below;
        // The tests share `above` and `below`, so after the chain the rectangles no longer tell
        // which test filled them; only the flags are compared.
        unsigned flags = TestFermata(image, search, buffers, above, below);
        flags |= TestBowings(image, search, buffers, above, below);
        flags |= TestAccent(image, search, buffers, above, below);
        flags |= TestMarcato(image, search, true, buffers, above, below);
        flags |= TestTenuto(image, search, buffers, above, below);
        // A fermata brings a dot of its own, so the staccato test runs only when none was found.
        if (!(flags & (kMarkFermataAbove | kMarkFermataBelow)))
            flags |= TestStaccato(image, search, buffers, above, below);
        // Equality of the whole set makes a further, false mark fail the case just as a missing
        // one does.
        EXPECT_EQ(flags, c.flags);
    }
}

// Regions at and beyond the page's edges give empty or clipped windows: no mark, nothing read outside the page.
TEST(ArticulationsTest, RegionsAtThePageEdges) {
    test::CTestBitmap page(60, 40);
    // The page is black throughout, so any part of a window that does fall on it meets ink, not
    // blank paper.
    page.Fill(0, 0, 60, 40);
    const CRleImage image = test::BuildImage(page);
    TTransferBuffers buffers;
    // In turn: a region far off the upper left, one past the lower right corner, one that fills
    // the page and leaves no room above or below, and one on the page with a unit, head width and
    // stave lines of 0.
    const TMarkSearch searches[] = {
        {{-200, -300, -100, -250}, 15, kHeadWidth, -280, -200},
        {{100, 50, 140, 90}, 15, kHeadWidth, 60, 80},
        {{0, 0, 60, 40}, 15, kHeadWidth, 0, 40},
        {{10, 5, 30, 35}, 0, 0, 0, 0},
    };
    for (const TMarkSearch& s : searches) {
        TRect32 above;
        TRect32 below;
        // The bitwise `|` does not stop at the first mark as `||` would, so all six tests run on
        // each region, the staccato test included.
        EXPECT_EQ(TestFermata(image, s, buffers, above, below) | TestBowings(image, s, buffers, above, below) |
                      TestAccent(image, s, buffers, above, below) | TestMarcato(image, s, true, buffers, above, below) |
                      TestTenuto(image, s, buffers, above, below) | TestStaccato(image, s, buffers, above, below),
                  0u);
    }
}

}  // namespace
}  // namespace corv
