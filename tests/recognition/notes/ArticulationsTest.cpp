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
    const int steps = static_cast<int>(2 * std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int s = 0; s <= steps; ++s) {
        const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * s / steps));
        const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * s / steps));
        page.Fill(x - thickness / 2, y - thickness / 2, x - thickness / 2 + thickness, y - thickness / 2 + thickness);
    }
}

void Disc(test::CTestBitmap& page, double cx, double cy, double r) {
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                page.Set(x, y, true);
}

// Half an elliptic ring about (cx, cy), the upper half when `up`.
void HalfRing(test::CTestBitmap& page, double cx, double cy, double rx, double ry, double thickness, bool up) {
    for (int y = static_cast<int>(cy - ry - thickness); y <= static_cast<int>(cy + ry + thickness); ++y)
        for (int x = static_cast<int>(cx - rx - thickness); x <= static_cast<int>(cx + rx + thickness); ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            if ((up && dy > 0) || (!up && dy < 0))
                continue;
            const double outer = (dx * dx) / ((rx + thickness / 2) * (rx + thickness / 2)) +
                                 (dy * dy) / ((ry + thickness / 2) * (ry + thickness / 2));
            const double inner = (dx * dx) / ((rx - thickness / 2) * (rx - thickness / 2)) +
                                 (dy * dy) / ((ry - thickness / 2) * (ry - thickness / 2));
            if (outer <= 1 && inner >= 1)
                page.Set(x, y, true);
        }
}

constexpr int kUnit = 10;       // a stave's line weight at 300 dpi
constexpr int kHeadWidth = 25;  // a filled head's width there

TEST(ArticulationsTest, WedgeTracer) {
    const struct {
        const char* name;
        Draw draw;
        ApexAt apex;
        int unit;
        bool traced;
        bool separated;  // both arm widths above 0
    } cases[] = {
        {"a v with its apex at the bottom",
         [](test::CTestBitmap& p) {
             Stroke(p, 50, 62, 38, 40, 3);
             Stroke(p, 50, 62, 62, 40, 3);
         },
         ApexAt::Bottom, kUnit, true, true},
        {"a caret with its apex at the top",
         [](test::CTestBitmap& p) {
             Stroke(p, 50, 40, 38, 62, 3);
             Stroke(p, 50, 40, 62, 62, 3);
         },
         ApexAt::Top, kUnit, true, true},
        {"a caret looked for with its apex at the bottom",
         [](test::CTestBitmap& p) {
             Stroke(p, 50, 40, 38, 62, 3);
             Stroke(p, 50, 40, 62, 62, 3);
         },
         ApexAt::Bottom, kUnit, false, false},
        {"arms shorter than the unit",
         [](test::CTestBitmap& p) {
             Stroke(p, 50, 62, 46, 56, 2);
             Stroke(p, 50, 62, 54, 56, 2);
         },
         ApexAt::Bottom, kUnit, false, false},
        {"arms of 10 rows with a small unit",
         [](test::CTestBitmap& p) {
             Stroke(p, 50, 62, 42, 54, 2);
             Stroke(p, 50, 62, 58, 54, 2);
         },
         ApexAt::Bottom, 4, true, true},
        {"arms of 6 and 10 rows",
         [](test::CTestBitmap& p) {
             Stroke(p, 50, 62, 46, 58, 2);
             Stroke(p, 50, 62, 58, 54, 2);
         },
         ApexAt::Bottom, 4, false, false},
        {"a filled triangle",
         [](test::CTestBitmap& p) {
             for (int y = 40; y <= 62; ++y)
                 p.Fill(50 - (62 - y) / 2, y, 51 + (62 - y) / 2, y + 1);
         },
         ApexAt::Bottom, kUnit, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(100, 100);
        c.draw(page);
        const CRleImage image = test::BuildImage(page);
        TTransferBuffers buffers;
        TTracedMark mark;
        EXPECT_EQ(TraceWedge(image, {38, 30, 63, 75}, c.unit, kHeadWidth, buffers, c.apex, mark), c.traced ? 1 : 0);
        if (c.traced) {
            EXPECT_EQ(mark.leftWidth > 0 && mark.rightWidth > 0, c.separated);
            EXPECT_LE(mark.rect.left, 42);
            EXPECT_GE(mark.rect.right, 58);
        }
    }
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
        {"an arc without a dot", [](test::CTestBitmap& p) { HalfRing(p, 50, 62, 16, 20, 3, true); }, ApexAt::Top,
         kUnit, false},
        {"a short arc with a dot and a large unit: half the unit is enough",
         [](test::CTestBitmap& p) {
             HalfRing(p, 50, 62, 13, 12, 3, true);
             Disc(p, 50, 58, 3.5);
         },
         ApexAt::Top, 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(100, 100);
        c.draw(page);
        const CRleImage image = test::BuildImage(page);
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
             Stroke(p, 50, 50, 80, 40, 3);
             Stroke(p, 50, 50, 80, 60, 3);
         },
         false},
        {"a horizontal bar", [](test::CTestBitmap& p) { p.Fill(50, 48, 80, 52); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(120, 100);
        c.draw(page);
        const CRleImage image = test::BuildImage(page);
        TTransferBuffers buffers;
        TRleRect accent;
        EXPECT_EQ(TraceAccent(image, {50, 30, 82, 70}, kUnit, kHeadWidth, buffers, accent), c.found ? 1 : 0);
        if (c.found) {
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
        {"a bar crossing the whole window", [](test::CTestBitmap& p) { p.Fill(0, 50, 100, 54); },
         TenutoSide::BelowStem, false},
        {"a bar thicker than two thirds of the unit", [](test::CTestBitmap& p) { p.Fill(38, 48, 62, 56); },
         TenutoSide::BelowStem, false},
        {"a bar narrower than three quarters of a head", [](test::CTestBitmap& p) { p.Fill(44, 50, 56, 54); },
         TenutoSide::BelowStem, false},
        {"a bar joined to a stroke at its corner",
         [](test::CTestBitmap& p) {
             p.Fill(38, 50, 62, 54);
             p.Fill(20, 46, 40, 50);
         },
         TenutoSide::BelowStem, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(100, 100);
        c.draw(page);
        const CRleImage image = test::BuildImage(page);
        TRleRect bar;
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
        test::CTestBitmap page(100, 100);
        c.draw(page);
        const CRleImage image = test::BuildImage(page);
        TRleRect bracket;
        EXPECT_EQ(FindDownBow(image, {35, 20, 56, 80}, kHeadWidth, bracket), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_EQ(bracket.top, 39);
            EXPECT_EQ(bracket.bottom, 60);
        }
    }
}

TEST(ArticulationsTest, ChoosersPickByMode) {
    // Columns 10..14 below row 20 reach 2, 5, 5, 3, 0 rows deep; column 15 holds a run too long to count.
    test::CTestBitmap page(40, 60);
    const int depths[] = {2, 5, 5, 3, 0};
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
        EXPECT_EQ(DeepestColumnBelow(image, c.x0, c.x1, 20, c.mode, 30), c.column);
    }
    EXPECT_EQ(TallestColumnAbove(image, 10, 15, 20, Choose::FirstBest, 30), 10);
    EXPECT_EQ(RowOfLongestRight(image, 10, 18, 25, Choose::FirstBest, 30), 18);
    EXPECT_EQ(RowOfLongestRight(image, 10, 18, 25, Choose::LastBest, 30), 19);
    EXPECT_EQ(RowOfLongestLeft(image, 13, 18, 25, Choose::LastBest, 30), 21);
    EXPECT_EQ(RowOfLongestLeft(image, 13, 25, 18, Choose::FirstBest, 30), 25);
}

}  // namespace
}  // namespace corv
