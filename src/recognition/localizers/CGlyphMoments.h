#pragma once
// The shape of the ink in one rectangle of the page's run-length image: normalised central moments up to the
// third order and six combinations of them that stay the same when the glyph is mirrored or turned (the first
// two are the spread and the elongation of the ink). The symbol matcher compares them with the reference values
// of each dynamic and pedal mark. A short-lived value: built for one rectangle, queried and dropped.

#include <utility>
#include <vector>

namespace corv {

class CRleImage;

// Pixels of one row, columns left .. right - 1, that a glyph's moments leave out.
struct TInkSpan {
    int row = 0;
    int left = 0;
    int right = 0;
};

class CGlyphMoments {
public:
    explicit CGlyphMoments(const CRleImage& image) : m_image(image) {}

    // Fills every moment for the rectangle (page pixels, right and bottom exclusive). Pixels outside the image
    // count as white, and so do the pixels of `leftOut` (ink of another symbol reaching into the rectangle).
    void Compute(int left, int top, int right, int bottom, const std::vector<TInkSpan>& leftOut = {});
    // The raw moment of order (p, q) of the current rectangle: the mean over its black pixels of dx^p * dy^q, the
    // offsets from the rectangle's centre taken in units of half its diagonal (R, which this sets). 0 without ink
    // and for a rectangle less than two pixels wide or high.
    double RawMoment(int p, int q);

    // Valid after Compute: I1 the spread, I2 the elongation, I3 to I6 the skew terms (square roots taken).
    double HuInvariant1() const;
    double HuInvariant2() const;
    double HuInvariant3() const;
    double HuInvariant4() const;
    double HuInvariant5() const;
    double HuInvariant6() const;
    // The spread and the elongation under the names the head tests use.
    double Spread() const { return HuInvariant1(); }
    double Elongation() const { return HuInvariant2(); }
    // The black pixels of the rectangle.
    int N() const { return m_n; }
    double Radius() const { return m_radius; }

private:
    const CRleImage& m_image;
    double m_radius = 0;
    double m_xBar = 0;
    double m_yBar = 0;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_n = 0;
    double m_m00 = 0;
    double m_m11 = 0;
    double m_m20 = 0;
    double m_m02 = 0;
    double m_m03 = 0;
    double m_m30 = 0;
    double m_m12 = 0;
    double m_m21 = 0;
    double m_mu11 = 0;
    double m_mu20 = 0;
    double m_mu02 = 0;
    double m_mu12 = 0;
    double m_mu21 = 0;
    double m_mu30 = 0;
    double m_mu03 = 0;
    // The black pixels of the rectangle as offsets (column, row) from its top-left corner, gathered once by
    // Compute so that each raw moment walks the ink instead of probing every pixel again.
    std::vector<std::pair<int, int>> m_ink;
};

}  // namespace corv
