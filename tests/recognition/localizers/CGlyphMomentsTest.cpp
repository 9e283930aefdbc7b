// Glyph moments on drawn ink: the invariants of a glyph survive mirroring and a quarter turn, and the rectangles
// without ink, one pixel thin or reaching outside the page give the values the matcher relies on.

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CGlyphMoments.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

std::array<double, 6> Invariants(CGlyphMoments& m) {
    return {m.HuInvariant1(), m.HuInvariant2(), m.HuInvariant3(), m.HuInvariant4(), m.HuInvariant5(), m.HuInvariant6()};
}

// An irregular glyph in a 41 by 41 box: a stem, a bowl to its upper right and a foot, drawn by `put` so that
// the same shape can be mirrored or turned.
template <typename Put>
void DrawGlyph(Put put) {
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            const bool stem = x >= 4 && x < 10;
            const int dx = x - 22;
            const int dy = y - 12;
            const bool bowl = dx * dx + dy * dy <= 121 && dx * dx + dy * dy >= 36;
            const bool foot = y >= 36 && x < 20;
            if (stem || bowl || foot)
                put(x, y);
        }
}

TEST(CGlyphMomentsTest, AGlyphItsMirrorAndItsQuarterTurnShareTheInvariants) {
    CTestBitmap page(300, 100);
    DrawGlyph([&](int x, int y) { page.Fill(10 + x, 10 + y, 11 + x, 11 + y); });              // as drawn
    DrawGlyph([&](int x, int y) { page.Fill(110 + 40 - x, 10 + y, 111 + 40 - x, 11 + y); });  // mirrored
    DrawGlyph([&](int x, int y) { page.Fill(210 + 40 - y, 10 + x, 211 + 40 - y, 11 + x); });  // turned
    const CRleImage image = test::BuildImage(page);
    CGlyphMoments glyph(image);
    glyph.Compute(10, 10, 51, 51);
    const std::array<double, 6> base = Invariants(glyph);
    EXPECT_GT(base[0], 0.1);
    EXPECT_GT(base[2], 0.01);  // the glyph is skewed: the third-order terms are not empty
    for (int left : {110, 210}) {
        SCOPED_TRACE(left);
        CGlyphMoments other(image);
        other.Compute(left, 10, left + 41, 51);
        EXPECT_EQ(other.N(), glyph.N());
        const std::array<double, 6> values = Invariants(other);
        // Up to the whole-pixel placing of the rectangle's centre: within 0.005, five in the matcher's units.
        for (std::size_t k = 0; k < values.size(); ++k)
            EXPECT_NEAR(values[k], base[k], 0.005) << "invariant " << k + 1;
    }
}

TEST(CGlyphMomentsTest, ThinEmptyAndOutsideRectangles) {
    CTestBitmap page(100, 100);
    page.Fill(0, 0, 20, 20);  // ink in the top left corner, against both page edges
    page.Fill(50, 50, 60, 80);
    const CRleImage image = test::BuildImage(page);
    const struct {
        const char* what;
        TRect32 box;
        int black;
        bool moments;  // invariants expected to be non-zero
    } cases[] = {
        {"no ink", {30, 30, 45, 45}, 0, false},
        {"one pixel wide", {55, 50, 56, 80}, 30, false},
        {"one pixel high", {50, 60, 60, 61}, 10, false},
        {"partly outside the page counts the outside as white", {-10, -10, 20, 20}, 400, true},
        {"wholly outside", {-50, -50, -10, -10}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGlyphMoments m(image);
        m.Compute(c.box.left, c.box.top, c.box.right, c.box.bottom);
        EXPECT_EQ(m.N(), c.black);
        const std::array<double, 6> values = Invariants(m);
        if (!c.moments)
            for (double v : values)
                EXPECT_EQ(v, 0.0);
        else
            EXPECT_GT(values[0], 0.0);
    }
    // The part outside is white, not ink: the same ink placed at the box's corner inside the page.
    CGlyphMoments outside(image);
    outside.Compute(-10, -10, 20, 20);
    CTestBitmap shifted(100, 100);
    shifted.Fill(10, 10, 30, 30);
    const CRleImage shiftedImage = test::BuildImage(shifted);
    CGlyphMoments inside(shiftedImage);
    inside.Compute(0, 0, 30, 30);
    EXPECT_DOUBLE_EQ(outside.HuInvariant1(), inside.HuInvariant1());
    EXPECT_DOUBLE_EQ(outside.HuInvariant2(), inside.HuInvariant2());
}

// Pixels the caller leaves out (another symbol's ink reaching into the rectangle) count as white: the moments
// equal those of the page drawn without them, and only the rows and columns of each span are left out.
TEST(CGlyphMomentsTest, PixelsLeftOutCountAsWhite) {
    const auto draw = [](CTestBitmap& page, bool stroke) {
        DrawGlyph([&](int x, int y) { page.Fill(10 + x, 10 + y, 11 + x, 11 + y); });
        if (stroke)
            page.Fill(21, 5, 24, 15);  // a stroke into the glyph's top, beside its ink, rows 10 .. 14 inside
    };
    CTestBitmap with(100, 100);
    draw(with, true);
    CTestBitmap without(100, 100);
    draw(without, false);
    const CRleImage withImage = test::BuildImage(with);
    const CRleImage withoutImage = test::BuildImage(without);
    std::vector<TInkSpan> stroke;
    for (int y = 10; y < 15; ++y)
        stroke.push_back({y, 21, 24});
    CGlyphMoments left(withImage);
    left.Compute(10, 10, 51, 51, stroke);
    CGlyphMoments alone(withoutImage);
    alone.Compute(10, 10, 51, 51);
    EXPECT_EQ(left.N(), alone.N());
    const std::array<double, 6> a = Invariants(left);
    const std::array<double, 6> b = Invariants(alone);
    for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_DOUBLE_EQ(a[k], b[k]) << "invariant " << k + 1;
    // A span leaves out its own row only: the ink of the same columns in the other rows still counts.
    CGlyphMoments all(withImage);
    all.Compute(10, 10, 51, 51);
    int firstRow = 0;
    for (int x = 21; x < 24; ++x)
        firstRow += with.Get(x, 10) ? 1 : 0;
    CGlyphMoments kept(withImage);
    kept.Compute(10, 10, 51, 51, {{10, 21, 24}});
    EXPECT_EQ(firstRow, 3);
    EXPECT_EQ(kept.N(), all.N() - firstRow);
    EXPECT_GT(kept.N(), alone.N());
}

}  // namespace
}  // namespace corv
