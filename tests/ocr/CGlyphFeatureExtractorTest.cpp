// The 183 glyph features over hand-drawn 64 x 64 grids: the worked examples the trained tables depend on.
#include "ocr/CGlyphFeatureExtractor.h"

#include <gtest/gtest.h>

#include <functional>

namespace corv {
namespace {

// A picture whose grid the test draws; its raw window has the size the test gives.
class CGridPicture : public CPictureInterface {
public:
    CGridPicture(std::function<bool(int, int)> black, int rawWidth = 64, int rawHeight = 64)
        : m_black(std::move(black)), m_rawWidth(rawWidth), m_rawHeight(rawHeight) {}
    // The bounds test comes first, so the drawing functions only ever see coordinates from 0 to
    // 63. Outside the grid the answer is -1, distinct from white.
    int Pixel(int x, int y) const override {
        if (x < 0 || y < 0 || x >= kGridSize || y >= kGridSize)
            return -1;
        return m_black(x, y) ? 1 : 0;
    }
    // The raw size shows only while normalization is off; the pixels are the same in both modes.
    int Width() const override { return m_normalized ? kGridSize : m_rawWidth; }
    int Height() const override { return m_normalized ? kGridSize : m_rawHeight; }
    void SetNormalized(bool normalized) override { m_normalized = normalized; }

private:
    std::function<bool(int, int)> m_black;
    int m_rawWidth;
    int m_rawHeight;
    bool m_normalized = true;
};

// The order matters: the picture is set, then computed, then written out. The cast to int drops
// any fraction, so the tests compare whole numbers.
std::vector<int> Features(CPictureInterface& picture) {
    CGlyphFeatureExtractor extractor;
    extractor.SetPicture(&picture);
    extractor.Compute(0);
    CVector out(kFeatureCount);
    int rawWidth = 0;
    int rawHeight = 0;
    extractor.WriteVector(kFeatureCount, out, &rawWidth, &rawHeight);
    std::vector<int> values;
    for (int i = 0; i < kFeatureCount; ++i)
        values.push_back(static_cast<int>(out.GetAt(i)));
    return values;
}

std::vector<int> Slice(const std::vector<int>& f, int first, int count) {
    return {f.begin() + first, f.begin() + first + count};
}

using V = std::vector<int>;

TEST(CGlyphFeatureExtractorTest, WhiteGrid) {
    CGridPicture picture([](int, int) { return false; });
    const auto f = Features(picture);
    // Feature 0 is left out because it holds the aspect ratio, which is not 0 even for a blank
    // grid.
    for (int i = 1; i <= 118; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], 0) << "feature " << i;
    // A profile that meets no black reports the full grid size 64, not 0, which would mean black
    // right at the edge.
    EXPECT_EQ(Slice(f, 119, 32), V(32, 64));
    EXPECT_EQ(Slice(f, 151, 32), V(32, 0));
}

TEST(CGlyphFeatureExtractorTest, SinglePixel) {
    CGridPicture picture([](int x, int y) { return x == 10 && y == 20; });
    const auto f = Features(picture);
    // Its zone averages the run lengths over 256 pixels, and 1 / 256 rounds to 0. The direction
    // shares are percentages of the black pixels in a band, so one pixel already gives 100.
    EXPECT_EQ(Slice(f, 1, 4), V({1, 1, 1, 1}));
    // Pixel (10, 20) lies in column zone 0, row zone 1, horizontal band 1 and vertical band 0.
    EXPECT_EQ(Slice(f, 5 + 4 * 1, 4), V({0, 0, 0, 0}));
    EXPECT_EQ(Slice(f, 69 + 4 * 1, 4), V({100, 0, 0, 0}));
    EXPECT_EQ(Slice(f, 69, 4), V({0, 0, 0, 0}));
    EXPECT_EQ(Slice(f, 85, 4), V({100, 0, 0, 0}));
    EXPECT_EQ(f[117], 1);
    EXPECT_EQ(f[118], 1);
    // Each profile bin spans 8 lines and keeps the nearest black. Column 10 falls in bin 1 with 20
    // white pixels above and 63 - 20 = 43 below; row 20 falls in bin 2 with 10 to the left and 53
    // to the right.
    EXPECT_EQ(Slice(f, 119, 8), V({64, 20, 64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(Slice(f, 127, 8), V({64, 43, 64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(Slice(f, 135, 8), V({64, 64, 10, 64, 64, 64, 64, 64}));
    EXPECT_EQ(Slice(f, 143, 8), V({64, 64, 53, 64, 64, 64, 64, 64}));
}

TEST(CGlyphFeatureExtractorTest, AspectRatioOfTheRawWindow) {
    // The expected values fit ten times height over width, cut to an integer and capped at 99: 590
    // / 29 gives 20, 790 / 4 hits the cap, 290 / 59 gives 4.
    const struct {
        int rawWidth;
        int rawHeight;
        int expected;
    } cases[] = {{29, 59, 20}, {4, 79, 99}, {59, 29, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        CGridPicture picture([](int, int) { return false; }, c.rawWidth, c.rawHeight);
        EXPECT_EQ(Features(picture)[0], c.expected);
    }
}

TEST(CGlyphFeatureExtractorTest, BlackTopPixelMakesItsWholeProfileBinZero) {
    CGridPicture picture([](int x, int y) { return x == 3 && y == 0; });
    const auto f = Features(picture);
    EXPECT_EQ(Slice(f, 119, 8), V({0, 64, 64, 64, 64, 64, 64, 64}));
}

TEST(CGlyphFeatureExtractorTest, SolidGrid) {
    CGridPicture picture([](int, int) { return true; });
    CGlyphFeatureExtractor extractor;
    const auto f = Features(picture);
    EXPECT_EQ(Slice(f, 1, 4), V({64, 64, 64, 64}));
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(Slice(f, 69 + 4 * b, 4), V({100, 0, 0, 0})) << "band " << b;
    // Features keeps its extractor to itself, so a second run is needed to reach the direction
    // map.
    extractor.SetPicture(&picture);
    extractor.Compute(0);
    const CDirectionMap& map = extractor.GetDirectionMap();
    // Vertical and horizontal runs are both 64 everywhere, so this also fixes that a tie goes to
    // code 0.
    EXPECT_EQ(map.codeCount[0], 64 * 64);
    EXPECT_EQ(map.codeCount[1] + map.codeCount[2] + map.codeCount[3], 0);
}

TEST(CGlyphFeatureExtractorTest, VerticalBar) {
    CGridPicture picture([](int x, int) { return x >= 24 && x <= 39; });
    const auto f = Features(picture);
    EXPECT_EQ(Slice(f, 1, 4), V({64, 16, 16, 16}));
    for (int zx = 0; zx < 4; ++zx)
        for (int zy = 0; zy < 4; ++zy) {
            SCOPED_TRACE("zone " + std::to_string(zx) + "," + std::to_string(zy));
            // Half of a middle zone is black, so the averages are 64 * 128 / 256 = 32 and 16 * 128
            // / 256 = 8.
            V expected = zx == 0 || zx == 3 ? V({0, 0, 0, 0}) : V({32, 8, 8, 8});
            // The grid edge cuts diagonal runs short. In zone (1, 0) the down-right runs lose 84
            // in total, (2048 - 84) / 256 = 7.67, rounded to 8; the down-left ones lose 596,
            // giving 5.67, rounded to 6.
            if ((zx == 1 && zy == 0) || (zx == 2 && zy == 3))
                expected = {32, 8, 8, 6};
            if ((zx == 1 && zy == 3) || (zx == 2 && zy == 0))
                expected = {32, 8, 6, 8};
            EXPECT_EQ(Slice(f, 5 + 16 * zx + 4 * zy, 4), expected);
        }
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(Slice(f, 69 + 4 * b, 4), V({100, 0, 0, 0})) << "horizontal band " << b;
    EXPECT_EQ(Slice(f, 85, 16), V({0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0}));
    // These densities run row by row, unlike the zone features above, which go column by column.
    EXPECT_EQ(Slice(f, 101, 16), V({0, 50, 50, 0, 0, 50, 50, 0, 0, 50, 50, 0, 0, 50, 50, 0}));
    EXPECT_EQ(f[117], 64);
    EXPECT_EQ(f[118], 16);
    EXPECT_EQ(Slice(f, 119, 8), V({64, 64, 64, 0, 0, 64, 64, 64}));
    EXPECT_EQ(Slice(f, 127, 8), V({64, 64, 64, 0, 0, 64, 64, 64}));
    EXPECT_EQ(Slice(f, 135, 8), V(8, 24));
    EXPECT_EQ(Slice(f, 143, 8), V(8, 24));
    // Bins here are 4 lines wide, so columns 24 to 39 fill bins 6 to 9 exactly.
    EXPECT_EQ(Slice(f, 151, 16), V({0, 0, 0, 0, 0, 0, 64, 64, 64, 64, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(f, 167, 16), V(16, 16));
}

TEST(CGlyphFeatureExtractorTest, CVectorAssignAndCopy) {
    const double values[3] = {1.5, -2, 7};
    CVector a;
    a.Assign(3, values);
    CVector b(5);
    // The target starts longer than the source, so a count of 3 shows that copying replaces the
    // size too.
    b.Copy(a);
    EXPECT_EQ(b.GetCount(), 3);
    EXPECT_EQ(b.GetAt(2), 7);
    CVector zeros;
    zeros.Assign(2, nullptr);
    EXPECT_EQ(zeros.GetAt(1), 0);
    CVector empty;
    empty.Assign(0, values);
    EXPECT_EQ(empty.GetData(), nullptr);
}

}  // namespace
}  // namespace corv
