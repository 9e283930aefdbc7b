// Glyph moments: the black pixels of a rectangle, their raw and central moments and the invariants.

#include "recognition/localizers/CGlyphMoments.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cmath>

namespace corv {

namespace {

// x to the power n by repeated squaring; a negative n gives the reciprocal.
double Power(double x, int n) {
    if (n < 0)
        return 1.0 / Power(x, -n);
    double result = 1.0;
    // Each pass squares x and multiplies it in where n has a set bit: n = 3 takes x, then x
    // squared, giving x cubed. For n = 0 the loop is skipped and the result is 1, even for x = 0.
    while (n > 0) {
        if (n & 1)
            result *= x;
        x *= x;
        n >>= 1;
    }
    return result;
}

}  // namespace

void CGlyphMoments::Compute(int left, int top, int right, int bottom, const std::vector<TInkSpan>& leftOut) {
    // The raw moments are means over the ink, so the zeroth one is 1 by construction. It is set
    // even for an empty rectangle, which keeps the divisions below away from zero.
    m_m00 = 1.0;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    m_n = 0;
    m_ink.clear();
    // Column by column through the runs; the columns and rows outside the image hold no ink.
    for (int x = std::max(left, 0); x < std::min(right, m_image.Width()); ++x) {
        int y = std::max(top, 0);
        const int end = std::min(bottom, m_image.Height());
        while (y < end) {
            int runStart = 0;
            int runEnd = 0;
            const int kind = m_image.GetColumnRun(y, x, runStart, runEnd);
            // A run that does not reach past y would leave y where it is and loop forever, so the
            // column ends here.
            if (runEnd <= y)
                break;
            const int stop = std::min(runEnd, end);
            // Offsets count from the rectangle's own corner, not the clipped one: with left = -3,
            // image column 0 is stored as 3.
            if (kind == kRunBlack)
                for (int yy = y; yy < stop; ++yy)
                    m_ink.emplace_back(x - left, yy - top);
            y = stop;
        }
    }
    if (!leftOut.empty())
        std::erase_if(m_ink, [&](const std::pair<int, int>& pixel) {
            // The spans are in page pixels, so the corner is added back before comparing.
            const int x = left + pixel.first;
            const int y = top + pixel.second;
            return std::any_of(leftOut.begin(), leftOut.end(),
                               [x, y](const TInkSpan& s) { return s.row == y && s.left <= x && x < s.right; });
        });
    // The count must stand before the first RawMoment call, which returns 0 without ink and
    // divides by it.
    m_n = static_cast<int>(m_ink.size());
    m_xBar = RawMoment(1, 0) / m_m00;
    m_yBar = RawMoment(0, 1) / m_m00;
    m_m11 = RawMoment(1, 1);
    m_m20 = RawMoment(2, 0);
    m_m02 = RawMoment(0, 2);
    m_m03 = RawMoment(0, 3);
    m_m30 = RawMoment(3, 0);
    m_m12 = RawMoment(1, 2);
    m_m21 = RawMoment(2, 1);

    const double x = m_xBar;
    const double y = m_yBar;
    // The central moments follow from the raw ones without another walk over the ink. Two pixels
    // at dx 0.2 and 0.6 have mean 0.4 and m20 0.2, so mu20 = 0.2 - 0.16 = 0.04.
    m_mu20 = m_m20 - x * x * m_m00;
    m_mu02 = m_m02 - y * y * m_m00;
    m_mu11 = m_m11 - m_m00 * y * x;
    m_mu30 = m_m30 - 3 * x * m_m20 + 2 * m_m00 * x * x * x;
    m_mu03 = m_m03 - 3 * y * m_m02 + 2 * m_m00 * y * y * y;
    m_mu21 = m_m21 - y * m_m20 - 2 * x * m_m11 + 2 * m_m00 * x * x * y;
    m_mu12 = m_m12 - x * m_m02 - 2 * y * m_m11 + 2 * m_m00 * y * y * x;
}

double CGlyphMoments::RawMoment(int p, int q) {
    const int w = m_right - m_left;
    const int h = m_bottom - m_top;
    if (m_n == 0 || w < 2 || h < 2)
        return 0;
    // A rectangle of 3 by 4 pixels gives 2.5. The early return above leaves the previous radius in
    // place.
    m_radius = std::sqrt(static_cast<double>(h) * h + static_cast<double>(w) * w) * 0.5;
    double sum = 0;
    // Pairs are (column, row), so j goes with the width. The centre is rounded down to a whole
    // pixel, a shift that cancels out in the central moments.
    for (const auto& [j, i] : m_ink)
        sum += Power((j - w / 2) / m_radius, p) * Power((i - h / 2) / m_radius, q);
    return sum / m_n;
}

double CGlyphMoments::HuInvariant1() const {
    return m_mu20 + m_mu02;
}

double CGlyphMoments::HuInvariant2() const {
    const double d = m_mu20 - m_mu02;
    // Ink in a single row has only mu20, so this equals the first invariant; ink spread evenly in
    // both directions without a slant gives 0.
    return std::sqrt(d * d + 4 * m_mu11 * m_mu11);
}

double CGlyphMoments::HuInvariant3() const {
    const double a = m_mu30 - 3 * m_mu12;
    const double b = 3 * m_mu21 - m_mu03;
    return std::sqrt(a * a + b * b);
}

double CGlyphMoments::HuInvariant4() const {
    const double a = m_mu30 + m_mu12;
    const double b = m_mu21 + m_mu03;
    return std::sqrt(a * a + b * b);
}

double CGlyphMoments::HuInvariant5() const {
    const double a = m_mu30 - 3 * m_mu12;
    const double b = m_mu30 + m_mu12;
    const double c = 3 * m_mu21 - m_mu03;
    const double d = m_mu21 + m_mu03;
    // The sum can be negative, and the absolute value keeps the root defined; sums that differ
    // only in sign therefore give the same result.
    return std::sqrt(std::fabs(a * b * (b * b - 3 * d * d) + c * d * (3 * b * b - d * d)));
}

double CGlyphMoments::HuInvariant6() const {
    const double b = m_mu30 + m_mu12;
    const double d = m_mu21 + m_mu03;
    return std::sqrt(std::fabs((m_mu20 - m_mu02) * (b * b - d * d) + 4 * m_mu11 * b * d));
}

}  // namespace corv
